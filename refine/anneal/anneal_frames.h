// The structure frames of the annealing search, asked for by Ls2 of pattern 1: with 4 or 5
// the file simann.lmv (unit 30) is rewritten with the current structure after every Monte
// Carlo cycle, and closed, so that the 3D viewer may reread it meanwhile; with 6 every
// cycle appends a frame of the atoms' orbits to the run's .snl file (unit 97).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace rivano {

inline constexpr int Viewer_Frame_Unit = 30;

// The heading of a phase's frames in the .snl file (Ls2 6).
void Write_Snl_Header(int phase);

// The frame of the current structure of the phase that Ls2 asks for, if any. simann.lmv is
// written beside its final name and renamed over it when complete, so that the viewer never
// reads a half-written file.
void Write_Structure_Frame(int phase, int atom_offset);

// The magnetic part of a frame of a magnetic phase (job codes +-1, +-5, +-10) in the .snl
// file: the operators (first frame of the phase in a search), then every magnetic atom and
// its copies in the cell with the Fourier components of the moment and their phase.
std::vector<std::string> Magnetic_Structure_Lines(int phase, int atom_offset);
// A new search writes the operators of each phase, and the atom labels, again.
void Reset_Magnetic_Structure_Lines();

// A point reduced into the cell, 0 <= p < 0.99999 for each coordinate, and the whole shift
// T with p = x + T; a coordinate that is not finite is kept, with no shift.
void Reduce_Into_Cell(const std::array<float, 3>& x, std::array<float, 3>& p, std::array<int, 3>& shift);

// The lines of the current structure of a phase described by symmetry modes for the viewer:
// title, space group, cell, box, one line per atom at its mode-displaced position with its
// viewer directives (a colour name after COLOR turned into its R G B values), then the
// bond, connectivity and polyhedron directives. Empty for a phase without atoms.
std::vector<std::string> Current_Structure_Lines(int phase);

}  // namespace rivano
