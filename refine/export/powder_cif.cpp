#include "refine/export/powder_cif.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Powder_Cif_Blocks(const std::string&, int) { Report_Not_Written("Powder CIF"); }

}  // namespace rivano
