// Atom lines of structure files: one "ATOM label species x y z [Biso occ moment charge]"
// line into an Atom_Type, the optional anisotropic line that follows it ("U_IJ", "B_IJ"
// or "BETA" and six values), every atom of a range of lines into an atom list, and the
// atoms of a range as a list of named points. Errors go to the Structure_IO state.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/math/math_types.h"

namespace gemlat {

// A list of named points: point j (1-based) is Name[j-1], Tag[j-1], Xyz[j-1].
struct Point_List_Type {
  int Np = 0;
  std::vector<std::string> Name;   // 12 characters each
  std::vector<int> Tag;
  std::vector<Vec3f> Xyz;
};

// One atom line. Clears the error state; on failure the atom holds what was read so far.
// Numbers beyond the seventh are read and not used; a word among them that is no number is
// refused (what follows it would take its default). With the line's number in its file the
// message is " => Line N (atom LABEL): " and the cause.
void Read_Atom_Line(std::string_view line, Atom_Type& atom, int line_number = 0);

// One anisotropic line into the atom; kind is "u_ij", "b_ij" or "beta" and becomes the
// atom's U_Type even when the line fails. Exactly six numbers are required. With the line's
// number the message names it, the atom and the cause.
void Read_Atom_Aniso_Line(std::string_view line, Atom_Type& atom, std::string_view kind, int line_number = 0);

// Every atom line of lines first..last (columns 1-4 reading "ATOM" in any case), each with
// the anisotropic line that may follow it, into atoms; a line that fails (no coordinates, a
// word that is no number, a value that is not a finite number, a broken anisotropic line)
// ends the scan with its error naming the line (its index in lines) and the atom, the atoms
// before it stored. The array is grown when the caller made it too small.
// N_Atoms is the number stored.
void Read_Atoms_From_Lines(std::span<const std::string> lines, int first, int last,
                           Atom_List_Type& atoms);

// Every atom line of first..last as a point named by its label (12 characters), tag 0, up
// to a line that fails, which ends the scan with its error. The arrays are grown when
// needed.
void Read_Point_List_From_Lines(std::span<const std::string> lines, int first, int last,
                                Point_List_Type& points);

namespace io_detail {

// An anisotropic atom's tensor (and its deviations, in the same convention) turned to
// betas when it holds U or B values; its U_Type becomes "beta".
void Convert_Atom_Tensor_To_Beta(Atom_Type& atom, const Cell_Type& cell);

}  // namespace io_detail

}  // namespace gemlat
