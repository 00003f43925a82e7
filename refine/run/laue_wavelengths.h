// The observed wavelengths of the reflections of Laue patterns.
#pragma once

namespace rivano {

void Assign_Laue_Wavelengths();

}  // namespace rivano
