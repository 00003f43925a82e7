#include "refine/export/structure_cif.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Structure_Cif(const std::string&, int, int) { Report_Not_Written("Structure CIF"); }

}  // namespace rivano
