// The profile block of a phase for every pattern it contributes to (shift models,
// microstructure, cell constraints, local frames).
#pragma once

#include "lib/math/math_types.h"

namespace rivano {

// Writes the block of phase p for each pattern it contributes to; on the way it stores the
// cell volume of the phase in each pattern, moves a refined March-Dollase parameter of
// exactly 1 to 0.999, builds the local frames of the phase's multipolar atoms (first
// pattern only) and keeps copies of the phase's Cartesian frame matrices.
void Write_Phase_Profile_Block(int p);

// Cell volume of phase p in pattern n, as last computed.
float& Phase_Cell_Volume(int p, int n);

// The Cartesian frame matrices of phase p's cell: Cr_Orth_cel, Orth_Cr_cel and its transpose.
struct Phase_Frame_Matrices {
  gemlat::Mat3f Cr_Orth{}, Orth_Cr{}, Orth_Cr_T{};
};
Phase_Frame_Matrices& Phase_Frames(int p);

// Copies the frames of phase p from its cell as it stands: called by the set-up, and again
// whenever the cycles change the cell (its shifts, or a model put back by the step control),
// before anything reads the frames.
void Refresh_Phase_Frames(int p);

// The local-frame matrix of frame record k (1-based) of the run's atoms.
gemlat::Mat3f& Local_Frame_Matrix(int k);

// Builds the local frames of phase p's multipolar atoms again, as the set-up built them
// (from each frame record's axis and angle in the phase's cell, or from the positions of the
// atoms its line names), from the cell and positions as they stand, without a listing: the
// passes call it before they read the frames, since the cycles refine the cell and the
// positions and the step control puts back models of other values.
void Refresh_Local_Frames(int p);

}  // namespace rivano
