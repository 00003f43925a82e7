// Stage of the run set-up: filled by the run set-up.
#include "refine/run/pattern_conditions.h"


namespace rivano {

void Write_Data_File_Lines() {}

void Write_Pattern_Conditions() {}

}  // namespace rivano
