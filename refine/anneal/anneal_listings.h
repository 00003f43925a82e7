// The lines the searches write about their parameters and their progress, for the screen,
// the listing (.out, unit 7), the summary (.sum, unit 8) and the annealing files: .anl
// (unit 99, one line per temperature), .cfg (unit 98, one line per Monte Carlo cycle).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

inline constexpr int Snl_Unit = 97;
inline constexpr int Cfg_Unit = 98;
inline constexpr int Anl_Unit = 99;
inline constexpr int Anneal_File_Columns = 46;   // parameters on the .anl and .cfg lines

// The 8-character name of a parameter number.
std::string Short_Parameter_Name(int P);

// Blocks of at most eight selected parameters (numbers P, in limits-block order): for
// each block a line of names (2X then 1X,A8 each), a line of numbers (2X then I9 each)
// and one line per row of values (2X then F9.4 each).
std::vector<std::string> Parameter_Blocks(const std::vector<int>& P, const std::vector<std::vector<float>>& rows,
                                          bool names = true);

// The screen, or the listing and the summary, or all three.
void Search_Screen(std::string_view line);
void Search_Listings(std::string_view line);
void Search_All(std::string_view line);

// Writes a line to an annealing file when it is open.
void Search_File_Line(int unit, std::string_view line);

// The final report of an annealed phase whose moments are given in spherical components
// (Jbt < 0): the crystallographic components of the real and imaginary parts of each atom's
// Fourier coefficient, with its magnetic phase, on the listing; the components of the real
// parts of the magnetic atoms, with their deviations from the search's spread of the angles
// and moduli, go to the magnetisation store that the structure files read.
void Write_Anneal_Moment_Coefficients(int pattern, int phase);

}  // namespace rivano
