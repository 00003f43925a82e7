#include "refine/output/igor_file.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Igor_File(int, int, int, int) { Report_Not_Written("IGOR profile"); }

}  // namespace rivano
