// Stage of the run set-up: filled by the run set-up.
#include "refine/run/restraints_output_options.h"


namespace rivano {

void Write_Linear_Restraints() {}

void Write_Output_Options() {}

}  // namespace rivano
