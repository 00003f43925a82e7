#include "refine/export/phase_atom_file.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Phase_Atom_File(int, int) { Report_Not_Written("Phase atom"); }

}  // namespace rivano
