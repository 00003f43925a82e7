#include "refine/export/drawing_input.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Drawing_Input(int) { Report_Not_Written("Structure-drawing input"); }

}  // namespace rivano
