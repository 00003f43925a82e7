// The profile block of a phase for every pattern it contributes to (shift models,
// microstructure, cell constraints, local frames).
#pragma once

namespace rivano {

void Write_Phase_Profile_Block(int p);

}  // namespace rivano
