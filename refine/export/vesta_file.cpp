#include "refine/export/vesta_file.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Vesta_File(std::string_view, int) { Report_Not_Written("VESTA"); }

}  // namespace rivano
