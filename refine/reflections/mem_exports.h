// The input files of the outside maximum-entropy program: per phase a data file with the
// cell, the space group and the grid, whose reflection lines the caller writes, and per
// pattern a preference file with fixed answers except the kind of data.
#pragma once

#include <array>
#include <string>

namespace rivano {

struct Mem_Setup {
  std::string Code;                // the run's code of files
  std::string Title;               // the control file's title
  std::array<float, 6> Cell{};     // a, b, c, alpha, beta, gamma of the phase
  int Space_Group_Number = 0;
  int Reflection_Count = 0;        // Phase_Reflection_Count of the phase in the pattern
  int Job = 0;                     // of the pattern
};

// Opens code_dys.mem on a free unit, writes its head and returns the unit (open, for the
// caller's reflection lines), or -1 with a screen line when the file cannot be created.
int Write_Mem_Data_File(const Mem_Setup& s);
// Writes code_dys.prf whole and closes it; false when it cannot be created.
bool Write_Mem_Preferences(const Mem_Setup& s);

// 2 for the space groups with two origin choices, else 1.
int Mem_Origin_Choice(int space_group_number);

}  // namespace rivano
