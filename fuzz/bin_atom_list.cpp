// The binary atom list read from outside bytes, then its report in both table forms.
#include "fuzz/fuzz_units.h"
#include "lib/cell/atom_report.h"
#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  gemlat::Reset_Atoms_Error();
  gemlat::Atom_List_Type list;
  bool ok = false;
  fuzz::Read_Stream(33, fuzz::Text(data, size), [&](int u) { gemlat::Read_Bin_Atom_List(list, u, ok); });
  if (!ok) {
    FUZZ_CHECK(list.N_Atoms == 0 || static_cast<std::size_t>(list.N_Atoms) <= list.Atoms.size());
    return 0;
  }
  FUZZ_CHECK(list.N_Atoms >= 0 && static_cast<std::size_t>(list.N_Atoms) <= list.Atoms.size());
  FUZZ_CHECK(list.N_Atoms * static_cast<std::size_t>(gemlat::kAtom_Bin_Group_Bytes) + 4 <= size);
  gemlat::Write_Atom_List_Info(list, 0, 6);
  gemlat::Write_Atom_List_Info(list, 1, 6);
  // With a cell, the anisotropic parameters get their other forms and eigen-analysis.
  static const gemlat::Cell_Type cell = [] {
    gemlat::Cell_Type c;
    gemlat::Set_Cell_From_Params({5.1f, 6.2f, 7.3f}, {90.0f, 101.5f, 90.0f}, c);
    return c;
  }();
  gemlat::Write_Atom_List_Info(list, 0, 6, &cell);
  return 0;
}
