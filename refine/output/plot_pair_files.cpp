#include "refine/output/plot_pair_files.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Plot_Pair_Free(int, int, float, float) { Report_Not_Written("Plot-pair (.pl1/.pl2)"); }

void Write_Plot_Pair_Integer(int, int, float, float) { Report_Not_Written("Plot-pair (.pl1/.pl2)"); }

void Write_Plot_Pair_Real(int, int, float, float) { Report_Not_Written("Plot-pair (.pl1/.pl2)"); }

}  // namespace rivano
