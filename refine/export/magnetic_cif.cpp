#include "refine/export/magnetic_cif.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Magnetic_Cif(const std::string&, int, int) { Report_Not_Written("Magnetic CIF"); }

}  // namespace rivano
