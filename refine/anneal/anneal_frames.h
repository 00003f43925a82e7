// The structure frames of the annealing search, asked for by Ls2 of pattern 1: with 4 or 5
// the file simann.lmv (unit 30) is rewritten with the current structure after every Monte
// Carlo cycle, and closed, so that the 3D viewer may reread it meanwhile; with 6 every
// cycle appends a frame of the atoms' orbits to the run's .snl file (unit 97).
#pragma once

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

// The lines of the current structure of a phase described by symmetry modes for the viewer:
// title, space group, cell, box, one line per atom at its mode-displaced position with its
// viewer directives (a colour name after COLOR turned into its R G B values), then the
// bond, connectivity and polyhedron directives. Empty for a phase without atoms.
std::vector<std::string> Current_Structure_Lines(int phase);

}  // namespace rivano
