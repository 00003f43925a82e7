// Stage of the run set-up: filled by the run set-up.
#include "refine/run/laue_wavelengths.h"

namespace rivano {

void Assign_Laue_Wavelengths() {}

}  // namespace rivano
