#include "refine/output/anomalous_difference_plot.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Anomalous_Difference_Plot(int, int, int, int) { Report_Not_Written("Anomalous-difference plot"); }

}  // namespace rivano
