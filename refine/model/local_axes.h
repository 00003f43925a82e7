// The local Cartesian frame of a multipolar atom from "atom information": two axis indices
// and four atom labels of the phase.
#pragma once

#include <string_view>

#include "lib/math/math_types.h"

namespace rivano {

// Fills matrix (column k = local axis k in the Cartesian frame of the phase's cell) from
// the line "a b L1 L2 L3 L4": axis a runs along L1->L2, the axis 6-a-b is normal to the
// plane of L1->L2 and L3->L4, axis b completes the frame. A line that cannot be used
// (bad or equal indices, a missing word, a label that names no atom of the phase,
// coincident atoms or parallel directions) gives the unit matrix and a warning on the
// listing (none when warn is false: the frame built again between cycles says nothing the
// set-up did not say). atom_offset is the number of atoms of the phases before phase p; only
// the first line_length characters of the line are read.
void Set_Local_Axes_From_Atoms(int atom_offset, int p, std::string_view line, gemlat::Mat3f& matrix,
                               int line_length, bool warn = true);

}  // namespace rivano
