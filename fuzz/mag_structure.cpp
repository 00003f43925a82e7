// The mag_structure block of a GMX file from outside text; after a success the counts stay
// within the records.
#include "fuzz/fuzz_units.h"
#include "lib/cell/cell_types.h"
#include "lib/magnetic/mag_structure_block.h"
#include "lib/magnetic/magnetic_groups.h"

using namespace gemlat;

// Parses the input's lines as a magnetic block against one fixed monoclinic cell, with fresh
// structure, atom, domain and group objects for each input, and holds the resulting counts to
// their limits unless the parser raised Mag_Error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  File_Line_List_Type f;
  f.Line = fuzz::Lines(fuzz::Text(data, size), 400);
  // Each line ends up exactly 256 long: a 10-character one gains 246 blanks, a 300-character one
  // loses its last 44.
  for (auto& l : f.Line) l.resize(256, ' ');
  f.Nlines = static_cast<int>(f.Line.size());
  static const Cell_Type cell = [] {
    Cell_Type c;
    Set_Cell_From_Params({5, 6, 7}, {90, 100, 90}, c);
    return c;
  }();
  int first = 0, last = 0;
  Magnetic_Structure_Type s;
  Magnetic_Atom_List_Type atoms;
  Magnetic_Domain_Type d;
  Shubnikov_Group_Type g;
  Read_Mag_Structure_Block(f, first, last, s, atoms, &g, &d, &cell);
  if (Mag_Error) return 0;
  FUZZ_CHECK(s.Num_Kvec >= 0 && s.Num_Kvec <= Max_Mag_Kvec);
  FUZZ_CHECK(d.Num_Domains >= 1 && d.Num_Domains <= Max_Mag_Domains);
  FUZZ_CHECK(s.Num_Ops <= static_cast<int>(s.Sym_Ops.size()));
  for (const auto& a : atoms.Atoms) FUZZ_CHECK(a.N_Sk >= 0 && a.N_Sk <= kMax_Mag_Sk);
  return 0;
}
