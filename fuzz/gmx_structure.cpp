// Read_Structure_File in the "gmx" mode on the input taken as the lines of a file
// (phases 1 and 2), and the structure read written back; then the same lines read as a
// molecular crystal, with its molecule blocks, and written back.
#include "fuzz/structure_checks.h"
#include "lib/io/gmx_molecules.h"
#include "lib/molecules/molecule_types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Read_Structure_Input(data, size, "gmx");
  const std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 4000);
  gemlat::File_Line_List_Type list;
  list.Nlines = static_cast<int>(lines.size());
  for (const std::string& l : lines) list.Line.push_back(l.substr(0, 256) + std::string(l.size() < 256 ? 256 - l.size() : 0, ' '));
  if (list.Nlines == 0) return 0;
  for (int phase : {1, 2}) {
    gemlat::Molecular_Crystal_Type crystal;
    gemlat::Read_Molecular_Crystal_File("fuzz-input", crystal, "gmx", phase, nullptr, &list);
    FUZZ_CHECK(gemlat::Structure_IO_Message.size() == gemlat::kStructure_IO_Message_Len);
    FUZZ_CHECK(crystal.N_Free >= 0 && static_cast<std::size_t>(crystal.N_Free) <= crystal.Atoms.size());
    FUZZ_CHECK(crystal.N_Mol >= 0 && static_cast<std::size_t>(crystal.N_Mol) <= crystal.Mol.size());
    for (int k = 0; k < crystal.N_Mol; ++k) {
      const gemlat::Molecule_Type& m = crystal.Mol[static_cast<std::size_t>(k)];
      FUZZ_CHECK(gemlat::Molecule_Arrays_Hold(m, m.N_Atoms));
    }
    if (gemlat::Structure_IO_Error) continue;
    if (units::Open(71, fuzz::Scratch_Dir() + "/out_mol.gmx", {.status = "replace"}) == 0) {
      gemlat::Write_GMX_Molecular(71, crystal, "fuzz");
      units::Close(71);
    }
  }
  return 0;
}
