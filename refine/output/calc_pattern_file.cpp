#include "refine/output/calc_pattern_file.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Calc_Pattern_File(int, float) { Report_Not_Written("Calculated-pattern"); }

}  // namespace rivano
