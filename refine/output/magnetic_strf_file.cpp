#include "refine/output/magnetic_strf_file.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Magnetic_Strf_File(int, int, int) { Report_Not_Written("Magnetic structure-factor"); }

}  // namespace rivano
