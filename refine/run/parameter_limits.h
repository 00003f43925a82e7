// Fixed-structure phases, parameter limits, search conditions, parameter names and
// the list of refined parameters; ends with the end-of-preliminaries line.
#pragma once

namespace rivano {

void Setup_Parameter_Limits();

}  // namespace rivano
