// Pairan's refinement set-up on any keyword file: Read_GMX_Input, the pair tables, then
// Setup_Refinement (lsq_conditions block, GVARY/GFIX, VARY/FIX/EQUAL and restraint lines)
// and, for a modest model, the write-back of the vector and one G(r) with its Jacobian on
// short grids. Stops of the reader and of the set-up end in the stop hook (caught here).
#include <algorithm>
#include <cmath>

#include "fuzz/fuzz_units.h"
#include "lib/codes/refinement_vectors.h"
#include "platform/os/stop.h"
#include "tools/pairan/gmx_input.h"
#include "tools/pairan/model_gr.h"
#include "tools/pairan/pair_tables.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/phase_pdf.h"
#include "tools/pairan/refinement.h"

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
  const std::string path = fuzz::Scratch_File("refine_input.gmx", fuzz::Text(data, size));
  const std::string code = path.substr(0, path.size() - 4);
  pairan::Reset_PDF_Data();
  bool ok = false;
  try {
    pairan::Read_GMX_Input(code, "GMX", ok);
    if (!ok || !pairan::Set_Pair_Tables()) return 0;
    for (int f = 0; f < pairan::NPhase; ++f) {
      const gemlat::Cell_Type& cell = pairan::Cells[static_cast<std::size_t>(f)];
      const float amin = std::min({cell.Lengths[0], cell.Lengths[1], cell.Lengths[2]});
      if (!(amin >= 2.0f) || pairan::Cell_Atoms[static_cast<std::size_t>(f)].N_Atoms > 100 || !(cell.Direct_Volume < 1.0e4f))
        return 0;
    }
    for (auto& pat : pairan::Patterns) {
      pat.RMin = 1.0f;
      pat.DR = 0.05f;
      pat.RMax = 4.0f;
      pat.NPoints = 61;
      pat.R.resize(61);
      for (int k = 0; k < 61; ++k) pat.R[static_cast<std::size_t>(k)] = 1.0f + 0.05f * static_cast<float>(k);
      pat.G_Obs.assign(61, 0.0f);
      pat.Sigma.assign(61, 1.0f);
      pat.QMax = std::min(pat.QMax, 60.0f);
    }
    pairan::RMin_All = 0.0f;
    pairan::RMax_All = 4.0f;
    bool refine = false;
    std::string error;
    if (!pairan::Setup_Refinement(refine, error, -1)) {
      FUZZ_CHECK(!error.empty());
      return 0;
    }
    FUZZ_CHECK(pairan::Lsq_Conditions.nfree == gemlat::Ref_Count);
    FUZZ_CHECK(pairan::VARY_Lines.size() <= 50u && pairan::GVARY_Lines.size() <= 50u);
    if (!pairan::Model_Codes_Valid()) return 0;
    FUZZ_CHECK(pairan::Apply_Refined_Vector("v"));
    const int n = gemlat::Ref_Count;
    if (n < 1 || n > 60) return 0;
    gemlat::Matrix<float> J(static_cast<std::size_t>(pairan::Total_Points()), static_cast<std::size_t>(n));
    pairan::Calc_Gr_And_Derivatives(&J);
    for (const auto& pat : pairan::Patterns) FUZZ_CHECK(static_cast<int>(pat.G_Calc.size()) == pat.NPoints);
  } catch (const Stopped&) {
  }
  return 0;
}
