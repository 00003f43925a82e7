#include "refine/output/grace_file.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Grace_File(int, int, float, int) { Report_Not_Written("Grace project"); }

}  // namespace rivano
