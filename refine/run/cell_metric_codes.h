// The cell of a phase is refined through its reciprocal metric: a code on a length or an angle
// refines the term of g* in its slot, and the direct lengths and angles are those of the
// inverse. Where the coded terms do not span the metric, a length or an angle coded 0 moves
// with the others; the set-up warns of every such cell.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace rivano {

// The direct cell parameters (a, b, c, alpha, beta, gamma; 0 to 5) that a refinement of the
// reciprocal-metric terms moves though they are not refined: `cell` the direct cell in
// angstroms and degrees, `number` and `multiplier` the parameter number (0: fixed) and the
// multiplier of each of the six terms g*11, g*22, g*33, 2g*23, 2g*13, 2g*12.
std::vector<int> Uncoded_Cell_Values_That_Move(const std::array<float, 6>& cell, const std::array<int, 6>& number,
                                               const std::array<float, 6>& multiplier);

// The warning for a cell whose codes leave the values `moving` free to move (empty when none
// does): which are coded, which not, and what to code as well.
std::string Cell_Metric_Warning(int phase, int pattern, const std::array<float, 6>& cell, const std::array<int, 6>& number,
                                const std::array<float, 6>& multiplier);

// The warning of every cell of phase p, in every pattern the phase contributes to, on the
// screen and in the listing. The values it names, and what they start from, are kept for
// Note_Moved_Cell_Values (a call for phase 1 forgets those of an earlier run).
void Write_Cell_Metric_Warnings(int p);

// The closing lines of the values coded 0 that the warnings named and that the run moved:
// each is written with the value it ends at, not the one the file gave.
void Note_Moved_Cell_Values();

}  // namespace rivano
