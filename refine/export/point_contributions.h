// The point-contribution listing of pattern n (.spr): every point at a reflection of the
// profile-matching phases with its intensities and the contribution of every reflection of
// the last such phase, for a later annealing run to read back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Point_Contributions(int n, int points);

std::vector<std::string> Point_Contribution_Lines(int n, int points);

// The file name: the pattern's .spr name as it stands when it holds a full stop, else with
// ".spr" added.
std::string Point_Contribution_File_Name(int n);

}  // namespace rivano
