// The inputs of a density reconstruction for phase 1: the charge-flipping program's file
// (the code and ".spf") and the maximum-entropy analysis file ("edma.input"), with the cell
// content from the species of pattern n.
#pragma once

#include <string>
#include <vector>

namespace rivano {

void Write_Superflip_Input(int n);
void Write_Edma_Input(int n);

std::vector<std::string> Superflip_Input_Lines(int n);
std::vector<std::string> Edma_Input_Lines(int n);

}  // namespace rivano
