// The data-file lines, the title and the conditions of every pattern at the head of the
// run report, and the intensity-correction tables of the patterns.
#pragma once

namespace rivano {

void Write_Data_File_Lines();
void Write_Pattern_Conditions();

}  // namespace rivano
