// Pairan's keyword file: Read_GMX_Input on the input as code.gmx of the scratch directory,
// then the pair tables and, for a modest cell, the G(r) of phase 1 on a short grid. Fatal
// value errors of the reader end in the stop hook (caught here).
#include <cmath>

#include "fuzz/fuzz_units.h"
#include "platform/os/stop.h"
#include "tools/pairan/gmx_input.h"
#include "tools/pairan/pair_tables.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/phase_pdf.h"

namespace {

struct Stopped {};

void Set_Up() {
  static const bool done = [] {
    fuzz::Quiet_Output();
    units::Set_Input_Source([](std::string&) { return false; });
    osys::Set_Stop_Hook([](int) { throw Stopped{}; });
    pairan::Show_Cpu_Times = false;
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Set_Up();
  const std::string path = fuzz::Scratch_File("pdf_input.gmx", fuzz::Text(data, size));
  const std::string code = path.substr(0, path.size() - 4);
  pairan::Reset_PDF_Data();
  bool ok = false;
  try {
    pairan::Read_GMX_Input(code, "GMX", ok);
    if (!ok) return 0;
    FUZZ_CHECK(pairan::NPatt >= 1 && pairan::NPatt <= pairan::kMax_Patterns);
    FUZZ_CHECK(pairan::NPhase >= 1 && pairan::NPhase <= pairan::kMax_Phases);
    FUZZ_CHECK(static_cast<int>(pairan::Patterns.size()) == pairan::NPatt);
    FUZZ_CHECK(static_cast<int>(pairan::Phases.size()) == pairan::NPhase);
    // A grid read runs upwards, whichever end of its range the line gave first.
    for (const pairan::PDF_Pattern& p : pairan::Patterns) FUZZ_CHECK(p.NPoints <= 0 || p.RMin <= p.RMax);
    if (!pairan::Set_Pair_Tables()) return 0;
    const gemlat::Cell_Type& cell = pairan::Cells[0];
    const float amin = std::min({cell.Lengths[0], cell.Lengths[1], cell.Lengths[2]});
    if (!(amin >= 2.0f) || pairan::Cell_Atoms[0].N_Atoms > 200 || !(cell.Direct_Volume < 1.0e5f))
      return 0;
    pairan::PDF_Pattern& pat = pairan::Patterns[0];
    pat.RMin = 1.0f;
    pat.DR = 0.05f;
    pat.RMax = 4.0f;
    pat.NPoints = 61;
    pat.R.resize(61);
    for (int k = 0; k < 61; ++k) pat.R[static_cast<std::size_t>(k)] = 1.0f + 0.05f * static_cast<float>(k);
    if (pairan::Compute_Phase_PDF(1, 1, pat))
      FUZZ_CHECK(pat.G_Calc.size() == 61u);
  } catch (const Stopped&) {
  }
  return 0;
}
