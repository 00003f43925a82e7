// FIX, VARY and EQUAL lines on a molecule and on a molecular crystal (two free atoms and two
// molecules), then their listings and write-back. Every code left names a parameter.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "lib/codes/atom_codes.h"
#include "lib/codes/listings.h"
#include "lib/codes/molecule_codes.h"
#include "lib/codes/write_back.h"
#include "lib/symmetry/space_groups.h"

namespace {

// The record is set up for the number of labels first, since the loop then writes its arrays by
// index. Atoms step by 0.05 in x and share y and z: with shift 0.1 the third atom is at 0.2, 0.3,
// 0.3.
void Fill(gemlat::Molecule_Type& m, std::vector<const char*> labels, float shift) {
  gemlat::Init_Molecule_Record(m, static_cast<int>(labels.size()));
  for (std::size_t j = 0; j < labels.size(); ++j) {
    m.Atom_Label[j] = gemlat::Fixed_Text(labels[j], 20);
    m.Atom_Coords[j] = {0.1f + 0.05f * static_cast<float>(j), 0.2f + shift, 0.3f};
    m.Occ[j] = 1.0f;
    m.Biso[j] = 1.0f;
  }
}

// Each code must lie between 0 and Ref_Count, where 0 names no parameter. Ref_Count is global, so
// this has to run before the vectors are allocated again for another read.
void Check_Molecule(const gemlat::Molecule_Type& m) {
  auto ok = [](int c) { FUZZ_CHECK(c >= 0 && c <= gemlat::Ref_Count); };
  for (int i = 0; i < m.N_Atoms; ++i) {
    for (int c : m.Coord_Param[static_cast<std::size_t>(i)]) ok(c);
    ok(m.Biso_Param[static_cast<std::size_t>(i)]);
    ok(m.Occ_Param[static_cast<std::size_t>(i)]);
  }
  for (int c : m.Centre_Param) ok(c);
  for (int c : m.Orient_Param) ok(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static const gemlat::Space_Group_Type spg = [] {
    gemlat::Space_Group_Type g;
    gemlat::Set_SpaceGroup("P 21/c", g);
    return g;
  }();
  gemlat::File_Line_List_Type file;
  for (std::string l : fuzz::Lines(fuzz::Text(data, size), 24)) {
    // Short lines are padded with blanks to 256 characters and longer ones keep their length: 10
    // becomes 256, 300 stays 300.
    l.resize(std::max<std::size_t>(l.size(), 256), ' ');
    file.Line.push_back(l);
  }
  file.Nlines = static_cast<int>(file.Line.size());

  // The holders and vectors are global and outlive a call, so they are set up again before the
  // first read of each input.
  gemlat::Clear_Code_Holders();
  gemlat::Allocate_Refinement_Vectors(40);
  gemlat::Molecule_Type mol;
  Fill(mol, {"C1", "O1", "N1"}, 0.0f);
  gemlat::Read_Refinement_Codes_Molecule(file, 1, file.Nlines, mol, spg);
  Check_Molecule(mol);
  gemlat::Write_Refinable_Parameters_Molecule(mol, 6);
  gemlat::Apply_Refined_Values_Molecule(mol, "v");
  FUZZ_CHECK(!gemlat::Codes_Error);

  // The same lines are now read a second time, for the crystal, with newly allocated vectors; the
  // checks on the single molecule are finished by then.
  gemlat::Allocate_Refinement_Vectors(60);
  gemlat::Molecular_Crystal_Type c;
  c.SpG = spg;
  c.N_Free = 2;
  c.Atoms.resize(2);
  c.Atoms[0].Label = gemlat::Fixed_Text("O1", 20);
  c.Atoms[1].Label = gemlat::Fixed_Text("Fe1", 20);
  c.Atoms[0].X = {0.11f, 0.27f, 0.33f};
  c.Atoms[1].X = {0.31f, 0.17f, 0.43f};
  c.N_Mol = 2;
  c.Mol.resize(2);
  Fill(c.Mol[0], {"C1", "C2", "N1"}, 0.0f);
  // The label C1 is in both molecules, so a line can name an atom that is not unique. The shift
  // keeps the two apart, at y 0.2 and 0.3.
  Fill(c.Mol[1], {"C1", "O2", "C3", "H1"}, 0.1f);
  gemlat::Read_Refinement_Codes_MolCrystal(file, 1, file.Nlines, c);
  auto ok = [](int code) { FUZZ_CHECK(code >= 0 && code <= gemlat::Ref_Count); };
  for (const auto& a : c.Atoms) {
    for (int v : a.X_Code) ok(v);
    for (int v : a.U_Code) ok(v);
    ok(a.Occ_Code);
    ok(a.Biso_Code);
  }
  for (const auto& m : c.Mol) Check_Molecule(m);
  gemlat::Write_Refinable_Parameters_MolCrystal(c, 6);
  gemlat::Apply_Refined_Values_MolCrystal(c, "s");
  FUZZ_CHECK(!gemlat::Codes_Error);
  return 0;
}
