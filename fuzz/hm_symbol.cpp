// The Hermann-Mauguin analyser and the full-to-short symbol reduction on each line.
#include "fuzz/fuzz_units.h"
#include "fuzz/symbol_checks.h"
#include "lib/symmetry/hm_symbols.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"

// Up to eight lines are each reduced, then the line as given and its reduced form are analysed
// separately, so a refusal of one does not stop the other from being checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  for (const std::string& line : fuzz::Lines(fuzz::Text(data, size), 8)) {
    gemlat::Reset_Symmetry_State();
    std::string reduced = gemlat::Reduce_Full_HM_Symbol(line);
    // Reduction may add one character at most: 7 may become 8, not 9.
    FUZZ_CHECK(reduced.size() <= line.size() + 1);
    // The cast makes both pointers const, as the braced list needs a single element type.
    for (const std::string* s : {&line, static_cast<const std::string*>(&reduced)}) {
      gemlat::Reset_Symmetry_State();
      int system = 0, centred = 0, lattice = 0, n_ops = 0;
      std::vector<gemlat::Mat3i> rot;
      std::vector<gemlat::Vec3f> tr;
      std::string bravais;
      gemlat::Read_HM_Symbol(system, centred, lattice, n_ops, rot, tr, bravais, *s);
      if (gemlat::Symmetry_Error) continue;
      fuzz::Check_Symbol_Analysis(system, centred, lattice, n_ops, rot, tr);
    }
  }
  return 0;
}
