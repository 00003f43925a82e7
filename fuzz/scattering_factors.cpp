// Scattering data from outside text: the additional scattering-factor lines of a structure
// file, and atoms whose chemical and scattering symbols come from the input (the first
// words of the lines), through the species builder and the tables of the structure-factor
// module. A refused input leaves an empty set or the module's error; an accepted one gives
// finite structure factors.
#include <cmath>
#include <complex>

#include "fuzz/fuzz_support.h"
#include "lib/sfac/scattering_sets.h"
#include "lib/sfac/single_reflection.h"
#include "lib/sfac/structure_factors.h"
#include "lib/symmetry/space_groups.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 32);
  gemlat::Scattering_Set_Type extra;
  bool ok = false;
  std::string message;
  gemlat::Read_Additional_Scattering_Factors(lines, extra, ok, message);
  if (!ok) {
    FUZZ_CHECK(extra.Species_Count == 0 && extra.Br.empty());
    FUZZ_CHECK(!message.empty());
  } else {
    FUZZ_CHECK(extra.Species_Count >= 0 && extra.Species_Count <= gemlat::Max_Additional_Factors);
    FUZZ_CHECK(static_cast<int>(extra.Species_Symbol.size()) == extra.Species_Count);
    for (const std::string& s : extra.Species_Symbol) FUZZ_CHECK(s.size() == 6);
  }

  // Atoms named by the input: chemical symbol and scattering symbol from the words of
  // each line.
  static gemlat::Space_Group_Type group;
  if (group.Multiplicity == 0) gemlat::Set_SpaceGroup("P 21 21 21", group);
  gemlat::Atom_List_Type atoms;
  atoms.Allocated = true;
  for (std::size_t i = 0; i < lines.size() && i < 6; ++i) {
    gemlat::Atom_Type a;
    const std::string& l = lines[i];
    a.Chem_Symbol = (l + "  ").substr(0, 2);
    a.Sfac_Symbol = (l.size() > 2 ? l.substr(2) : std::string()) + "    ";
    a.Sfac_Symbol.resize(4);
    a.X = {0.1f * static_cast<float>(i), 0.2f, 0.3f};
    a.Occ = 1.0f;
    a.Biso = 0.5f;
    atoms.Atoms.push_back(a);
  }
  atoms.N_Atoms = static_cast<int>(atoms.Atoms.size());
  gemlat::Scattering_Set_Type species;
  gemlat::Build_Scattering_Species(atoms, species, ok, message, 1.54f, std::nullopt, &extra);
  if (ok) {
    std::complex<float> fn, fx, fe;
    gemlat::Calc_Structure_Factors_Hkl_Set({1, 2, 3}, 0.1f, atoms, group, species, fn, fx, fe);
    FUZZ_CHECK(std::isfinite(fn.real()) && std::isfinite(fx.real()) && std::isfinite(fe.real()));
  }
  gemlat::Reflection_List_Type refs;
  refs.Reflections.resize(2);
  refs.Reflections[0].Hkl = {0, 0, 0};
  refs.Reflections[1].Hkl = {1, 2, 3};
  refs.Reflections[1].SinTh_Lda = 0.3f;
  refs.Num_Reflections = 2;
  for (const char* mode : {"XRA", "ELE", "NUC"}) {
    gemlat::Setup_Reflection_SF_Tables(refs, atoms, group, mode, 1.54f);
    gemlat::Calc_Structure_Factors_Reflist(atoms, group, refs, mode, 1.54f);
    if (!gemlat::SF_Error) {
      for (const auto& r : refs.Reflections) FUZZ_CHECK(std::isfinite(r.Fc));
    } else {
      FUZZ_CHECK(!gemlat::SF_Tables_Ready);
    }
    gemlat::Setup_Structure_Factor_Tables(atoms, mode, 1.54f);
    float f2 = 0;
    gemlat::Calc_Structure_Factor_Hkl("S", std::string(1, mode[0]), {0, 0, 0}, 0.0f, atoms, group, f2);
    FUZZ_CHECK(std::isfinite(f2));
  }
  return 0;
}
