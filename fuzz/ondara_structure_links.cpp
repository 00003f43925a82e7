// Ondara's structure-links file (.enl): the lines of the input as the nodes and links of
// a small structure (three atoms, the operators of P -1).
#include "fuzz/fuzz_units.h"
#include "lib/symmetry/space_groups.h"
#include "tools/ondara/isosurface_view.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static gemlat::Space_Group_Type spg;
  static gemlat::Atom_List_Type atoms;
  if (atoms.N_Atoms == 0) {
    gemlat::Set_SpaceGroup("P -1", spg);
    atoms.N_Atoms = 3;
    atoms.Atoms.resize(3);
    atoms.Atoms[1].X = {0.25f, 0.5f, 0.1f};
    atoms.Atoms[2].X = {0.5f, 0.5f, 0.5f};
  }
  ondara::Structure_Nodes n;
  std::string message;
  const auto lines = fuzz::Lines(fuzz::Text(data, size), 400);
  if (ondara::Parse_Bond_File(lines, atoms, spg, n, message)) {
    FUZZ_CHECK(n.Nnodes == static_cast<int>(lines.size()) - 1);
    FUZZ_CHECK(n.Links.size() == static_cast<std::size_t>(n.Nnodes) && n.Node_Frac.size() == n.Links.size());
    for (const auto& l : n.Links) {
      FUZZ_CHECK(l.size() <= 10);
      for (int j : l) FUZZ_CHECK(j >= 1 && j <= n.Nnodes);
    }
  } else {
    FUZZ_CHECK(lines.size() < 2 || !message.empty());
  }
  return 0;
}
