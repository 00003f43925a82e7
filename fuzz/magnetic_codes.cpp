// FIX, VARY and EQUAL lines on three magnetic atoms (one without a propagation vector) and
// chiral domains, then the listing and the write-back. Every code left names a parameter.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "lib/codes/atom_codes.h"
#include "lib/codes/listings.h"
#include "lib/codes/magnetic_codes.h"
#include "lib/codes/write_back.h"

// Reads refinement codes from the input into a small hand-built model, holds them to the parameter
// count, then takes the same model through the listing and the write-back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  gemlat::File_Line_List_Type file;
  for (std::string l : fuzz::Lines(fuzz::Text(data, size), 24)) {
    // Short lines are padded to 256, longer ones keep their full length.
    l.resize(std::max<std::size_t>(l.size(), 256), ' ');
    file.Line.push_back(l);
  }
  file.Nlines = static_cast<int>(file.Line.size());
  gemlat::Clear_Code_Holders();
  gemlat::Allocate_Refinement_Vectors(50);
  gemlat::Magnetic_Atom_List_Type atoms;
  atoms.N_Atoms = 3;
  atoms.Atoms.resize(3);
  const char* labels[] = {"Fe1       ", "Fe2       ", "Mn3       "};
  for (int i = 0; i < 3; ++i) {
    atoms.Atoms[static_cast<std::size_t>(i)].Label = labels[i];
    // Gives N_Sk of 1, 2 and 0 for the three atoms.
    atoms.Atoms[static_cast<std::size_t>(i)].N_Sk = i < 2 ? 1 + i : 0;
  }
  gemlat::Magnetic_Domain_Type d;
  d.Num_Domains = 2;
  d.Chirality = true;
  d.Lab[0] = {"dom1      ", "dom1b     "};
  d.Lab[1] = {"dom2      ", "dom2b     "};
  gemlat::Read_Magnetic_Refinement_Codes(file, 1, file.Nlines, atoms, d);
  // Ref_Count is read at each call, so the bound is the count the reader left; 0 passes too.
  auto ok = [](int c) { FUZZ_CHECK(c >= 0 && c <= gemlat::Ref_Count); };
  // Goes through all kMax_Mag_Sk slots, beyond the atom's N_Sk, so a bad code in an unused slot is
  // caught as well.
  for (const auto& a : atoms.Atoms)
    for (int k = 0; k < gemlat::kMax_Mag_Sk; ++k) {
      for (int c : a.Rk_Code[static_cast<std::size_t>(k)]) ok(c);
      for (int c : a.Ik_Code[static_cast<std::size_t>(k)]) ok(c);
      ok(a.Mphask_Code[static_cast<std::size_t>(k)]);
      for (int c : a.Cbas_Code[static_cast<std::size_t>(k)]) ok(c);
    }
  // These codes are held as floats; rounding takes 2.9999 to 3, where a plain cast would give 2.
  for (const auto& row : d.Pop_Param)
    for (float c : row) ok(static_cast<int>(std::lround(c)));
  gemlat::Magnetic_Structure_Type s;
  gemlat::Write_Refinable_Parameters_Magnetic(atoms, d, s, 6);
  gemlat::Apply_Refined_Values_Magnetic(atoms, "v", s, d);
  FUZZ_CHECK(!gemlat::Codes_Error);
  return 0;
}
