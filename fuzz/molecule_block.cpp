// The molecule readers: the input lines as lines in memory and as a file, then the free
// atoms of the same file. A molecule read is printed and taken through the conversions
// its description allows; a refused one must not claim atoms it does not hold.
#include "fuzz/fuzz_units.h"
#include "lib/cell/cell_types.h"
#include "lib/molecules/molecule_atom_lists.h"
#include "lib/molecules/molecule_conversions.h"
#include "lib/molecules/molecule_reading.h"
#include "lib/molecules/molecule_report.h"

namespace {

// Called after every read, refused or not. The array, count and message-length checks hold in both
// cases; a name, a known coordinate type and at least one atom are asked for only when the error
// flag is clear.
void Check_Molecule(const gemlat::Molecule_Type& m) {
  FUZZ_CHECK(gemlat::Molecule_Arrays_Hold(m, m.N_Atoms));
  FUZZ_CHECK(m.N_Atoms >= 0);
  FUZZ_CHECK(gemlat::Molecules_Error_Message.size() == 150);
  if (gemlat::Molecules_Error) return;
  FUZZ_CHECK(m.N_Atoms >= 1 && m.Molecule_Name.size() == 80);
  FUZZ_CHECK(m.Coordinates_Type == "C" || m.Coordinates_Type == "F" || m.Coordinates_Type == "S" ||
             m.Coordinates_Type == "Z");
}

void Exercise(const gemlat::Molecule_Type& m) {
  static const gemlat::Cell_Type cell = [] {
    gemlat::Cell_Type c;
    gemlat::Set_Cell_From_Params({7.0f, 8.0f, 9.0f}, {90.0f, 100.0f, 90.0f}, c);
    return c;
  }();
  gemlat::Write_Molecule_Info(m);
  // The flag is cleared before each target type, because a refused conversion sets it and the
  // check below reads it: a refusal must give an empty list, a success as many atoms as the
  // molecule has.
  for (const char* want : {"C", "F", "S", "Z"}) {
    gemlat::Reset_Molecules_Error();
    gemlat::Atom_List_Type list;
    gemlat::Molecule_to_Atom_List(m, list, want, &cell);
    FUZZ_CHECK(gemlat::Molecules_Error ? list.N_Atoms == 0 : list.N_Atoms == m.N_Atoms);
    FUZZ_CHECK(list.Atoms.size() >= static_cast<std::size_t>(list.N_Atoms));
  }
  std::string formula(40, ' ');
  float weight = 0;
  gemlat::Calc_Formula_Molecule(m, formula, &weight);
  FUZZ_CHECK(formula.size() == 40);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  const auto lines = fuzz::Lines(fuzz::Text(data, size), 80);
  gemlat::Molecule_Type m;
  int first = 1;
  const int last = static_cast<int>(lines.size());
  // The reader moves first through the 1-based inclusive range, and the increment steps past the
  // line it stopped on. With 5 lines, a read that leaves first at 5 makes it 6 and the loop ends.
  while (first <= last) {
    const int before = first;
    gemlat::Read_Molecule_From_Lines(lines, first, last, m);
    FUZZ_CHECK(first >= before - 1 && first <= last + 1);
    Check_Molecule(m);
    if (!gemlat::Molecules_Error) Exercise(m);
    ++first;
  }

  std::string file;
  for (const auto& l : lines) file += l + "\n";
  constexpr int lun = 35;
  if (units::Open(lun, fuzz::Scratch_File("molecule.txt", file)) != 0) return 0;
  // Up to four molecules are read one after another from the same unit, stopping at the first
  // error.
  for (int k = 0; k < 4; ++k) {
    gemlat::Read_Molecule_From_File(lun, m);
    Check_Molecule(m);
    if (gemlat::Molecules_Error) break;
  }
  // Without the rewind the free atoms would be read from where the last molecule read stopped, not
  // from the top.
  units::Rewind(lun);
  std::vector<gemlat::Atom_Type> atoms;
  int count = 0;
  gemlat::Read_Free_Atoms_From_File(lun, atoms, count);
  FUZZ_CHECK(atoms.size() <= lines.size());
  if (!gemlat::Molecules_Error) gemlat::Write_Free_Atoms_Info(atoms, count);
  units::Close(lun);
  return 0;
}
