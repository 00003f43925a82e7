// FIX and VARY lines on a small atom list in a cubic group (general site, x,x,x and the
// origin). Every code left is a parameter that exists and every parameter is held.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "lib/codes/atom_codes.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"

// Runs the code reader over the input's lines on three fresh atoms, then checks the codes left in
// them against the global parameter count. The space group is built once and shared by later
// inputs. The count itself is checked first, since it sizes the table of held codes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static const gemlat::Space_Group_Type spg = [] {
    gemlat::Space_Group_Type g;
    gemlat::Set_SpaceGroup("P m -3 m", g);
    return g;
  }();
  gemlat::Atom_List_Type atoms;
  const char* labels[] = {"Fe1", "O1", "Ni"};
  const gemlat::Vec3f sites[] = {{0.1f, 0.2f, 0.3f}, {0.2f, 0.2f, 0.2f}, {0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    gemlat::Atom_Type a;
    a.Label = gemlat::Fixed_Text(labels[i], 20);
    a.X = sites[i];
    a.Occ = 1.0f;
    a.U = {0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f};
    atoms.Atoms.push_back(a);
  }
  atoms.N_Atoms = 3;
  gemlat::Allocate_Refinement_Vectors(20);
  gemlat::File_Line_List_Type file;
  for (std::string l : fuzz::Lines(fuzz::Text(data, size), 24)) {
    // Only lengthens: a line of 10 characters gains 246 blanks, one of 300 stays whole.
    l.resize(std::max<std::size_t>(l.size(), 256), ' ');
    file.Line.push_back(l);
  }
  file.Nlines = static_cast<int>(file.Line.size());
  gemlat::Read_Refinement_Codes(file, 1, file.Nlines, atoms, spg);
  FUZZ_CHECK(gemlat::Ref_Count >= 0 && gemlat::Ref_Count <= gemlat::Ref_Capacity);
  // Slot 0 takes zero codes and is not looked at below, so a count of 3 needs four slots.
  std::vector<int> held(static_cast<std::size_t>(gemlat::Ref_Count) + 1, 0);
  auto check = [&](int code) {
    FUZZ_CHECK(code >= 0 && code <= gemlat::Ref_Count);
    held[static_cast<std::size_t>(code)] = 1;
  };
  for (const gemlat::Atom_Type& a : atoms.Atoms) {
    for (int c : a.X_Code) check(c);
    for (int c : a.U_Code) check(c);
    check(a.Occ_Code);
    check(a.Biso_Code);
  }
  // With a count of 3 and only codes 1 and 3 on the atoms, held[2] stays 0 and this fails.
  for (int p = 1; p <= gemlat::Ref_Count; ++p) FUZZ_CHECK(held[static_cast<std::size_t>(p)]);
  return 0;
}
