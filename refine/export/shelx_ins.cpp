#include "refine/export/shelx_ins.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Shelx_Ins(int) { Report_Not_Written("SHELX instruction"); }

}  // namespace rivano
