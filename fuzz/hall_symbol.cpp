// The Hall-symbol analyser on each line of the input.
#include "fuzz/fuzz_units.h"
#include "fuzz/symbol_checks.h"
#include "lib/symmetry/hall_symbols.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"

// At most eight lines are tried, each from a reset symmetry state; a symbol the analyser refuses
// is passed over, and the operators of an accepted one go to Check_Symbol_Analysis.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  for (const std::string& line : fuzz::Lines(fuzz::Text(data, size), 8)) {
    gemlat::Reset_Symmetry_State();
    int system = 0, centred = 0, lattice = 0, n_ops = 0, n_gen = 0;
    std::vector<gemlat::Mat3i> rot;
    std::vector<gemlat::Vec3f> tr;
    std::string bravais;
    gemlat::Vec3f centre{};
    gemlat::Read_Hall_Symbol(system, centred, lattice, n_ops, rot, tr, bravais, centre, n_gen, line);
    // Refusal is reported through this shared flag, not a return value, so it is tested before the
    // outputs are judged.
    if (gemlat::Symmetry_Error) continue;
    fuzz::Check_Symbol_Analysis(system, centred, lattice, n_ops, rot, tr);
    FUZZ_CHECK(n_gen >= 0);
  }
  return 0;
}
