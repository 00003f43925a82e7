#include "refine/export/p1_magnetic_cif.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_P1_Mcif(int, int) { Report_Not_Written("P1 magnetic CIF"); }

}  // namespace rivano
