// Geometric restraints of the refinement: distances (DFIX), bond angles (AFIX) and
// torsion angles (TFIX), each tying a group of atoms of the asymmetric unit (atoms after
// the first possibly moved by a symmetry code "_n.abc") to a target with a sigma.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

template <int N>
struct Restraint_Type {
  float Obs = 0.0f;
  float Calc = 0.0f;
  float Sigma = 0.0f;
  std::array<int32_t, N> Atoms{};
  std::array<std::string, N - 1> Sym_Codes{};   // 8 characters each, blank for none
};
using Distance_Restraint_Type = Restraint_Type<2>;
using Angle_Restraint_Type = Restraint_Type<3>;
using Torsion_Restraint_Type = Restraint_Type<4>;

// Entries 1..N of each list are the restraints stored (entry i is [i - 1]). The lists
// grow as lines are read, so lines that were not counted beforehand (the DFIX and AFIX
// lines of a keyword file beside its restraint files) are kept too.
extern std::vector<Distance_Restraint_Type> Dist_Restraints;
extern std::vector<Angle_Restraint_Type> Angle_Restraints;
extern std::vector<Torsion_Restraint_Type> Torsion_Restraints;
extern int32_t N_Dist_Restraints, N_Angle_Restraints, N_Torsion_Restraints;

// Empties the three lists and reserves room for the restraints the line lists hold; the
// per-list counts of DFIX, AFIX and TFIX lines are returned. The number of restraints
// each phase actually stores is the difference of the N counts around its reading.
void Allocate_Restraints_Lists(const std::vector<File_Line_List_Type>& lists,
                               std::vector<int>& dfix_lines, std::vector<int>& afix_lines,
                               std::vector<int>& tfix_lines);
void Allocate_Restraints_Lists_File(const File_Line_List_Type& list);

// One restraint line without its keyword. When a space group is given, every symmetry
// code must name one of its operators.
void Read_DFIX_Line(std::string_view text, const Atom_List_Type& atoms,
                    const Space_Group_Type* spg = nullptr);
void Read_AFIX_Line(std::string_view text, const Atom_List_Type& atoms,
                    const Space_Group_Type* spg = nullptr);
void Read_TFIX_Line(std::string_view text, const Atom_List_Type& atoms,
                    const Space_Group_Type* spg = nullptr);

}  // namespace gemlat
