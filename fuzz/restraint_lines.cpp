// DFIX, AFIX and TFIX lines (first word the keyword) on a four-atom list of a group of
// two operators: every stored restraint names atoms of the list and operators of the group.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "lib/codes/refinement_vectors.h"
#include "lib/codes/restraints.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static const gemlat::Space_Group_Type spg = [] {
    gemlat::Space_Group_Type g;
    gemlat::Set_SpaceGroup("P -1", g);
    return g;
  }();
  gemlat::Atom_List_Type atoms;
  for (const char* l : {"C1", "C2", "O1", "N1"}) {
    gemlat::Atom_Type a;
    a.Label = gemlat::Fixed_Text(l, 20);
    atoms.Atoms.push_back(a);
  }
  atoms.N_Atoms = 4;
  std::vector<gemlat::File_Line_List_Type> files(1);
  const std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 24);
  for (std::string l : lines) {
    // The loop variable is a copy, so the padding to 256 blanks stays out of lines; a 30-character
    // line gains 226 blanks, and one already longer than 256 keeps its full length.
    l.resize(std::max<std::size_t>(l.size(), 256), ' ');
    files[0].Line.push_back(l);
  }
  files[0].Nlines = static_cast<int>(files[0].Line.size());
  std::vector<int> d, a, t;
  // Runs on the same lines before any of them is read, since the readers below store into the
  // shared lists.
  gemlat::Allocate_Restraints_Lists(files, d, a, t);
  for (std::string l : lines) {
    std::string word;
    gemlat::Cut_First_Word(l, nullptr, &word);
    // A prefix test, so DFIXED also counts as DFIX; every word that matches neither prefix, an
    // empty one included, goes to the TFIX reader.
    if (word.rfind("DFIX", 0) == 0) gemlat::Read_DFIX_Line(l, atoms, &spg);
    else if (word.rfind("AFIX", 0) == 0) gemlat::Read_AFIX_Line(l, atoms, &spg);
    else gemlat::Read_TFIX_Line(l, atoms, &spg);
  }
  auto check = [&](const auto& list, int n) {
    FUZZ_CHECK(n == static_cast<int>(list.size()));
    for (const auto& r : list) {
      // Atom numbers count from 1, and the 4 must follow the number of labels in the list above.
      for (int at : r.Atoms) FUZZ_CHECK(at >= 1 && at <= 4);
      for (const std::string& c : r.Sym_Codes) {
        FUZZ_CHECK(c.size() == 8);
        // An all-blank code names no operator and is accepted as it is.
        if (c.find_first_not_of(' ') == std::string::npos) continue;
        // Zero lies outside the accepted range, so a code that leaves op unset fails the check.
        int op = 0;
        gemlat::Vec3f tr{};
        gemlat::Read_Symmetry_Code(c, op, tr);
        FUZZ_CHECK(op >= 1 && op <= spg.Multiplicity);
      }
    }
  };
  check(gemlat::Dist_Restraints, gemlat::N_Dist_Restraints);
  check(gemlat::Angle_Restraints, gemlat::N_Angle_Restraints);
  check(gemlat::Torsion_Restraints, gemlat::N_Torsion_Restraints);
  return 0;
}
