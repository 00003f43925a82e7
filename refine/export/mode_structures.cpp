#include "refine/export/mode_structures.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Mode_Structures(int, int) { Report_Not_Written("Symmetry-mode structure"); }

}  // namespace rivano
