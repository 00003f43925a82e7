#include "refine/export/magnetic_domain_viewer_files.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Magnetic_Domain_Files(int) { Report_Not_Written("Magnetic-domain viewer"); }

}  // namespace rivano
