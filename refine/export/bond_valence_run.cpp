#include "refine/export/bond_valence_run.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Bond_Valence_Gmx(int) { Report_Not_Written("Bond-valence structure"); }

}  // namespace rivano
