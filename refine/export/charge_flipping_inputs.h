// The charge-flipping and maximum-entropy inputs of pattern n.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Superflip_Input(int n);
void Write_Edma_Input(int n);

}  // namespace rivano
