// The propagation vectors and soft constraints of a phase.
#pragma once

namespace rivano {

void Write_Propagation_Vectors(int p);

}  // namespace rivano
