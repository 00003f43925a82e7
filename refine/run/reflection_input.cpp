/*
 * Chooses where the reflections of one phase in one pattern come from and hands the work to the
 * matching generator or reader. The single-crystal calculation (Cry 4) is settled first and
 * bypasses Irf; otherwise Irf selects the branch. Set-up records are built from the model, and a
 * changed space-group symbol or ATZ value is copied back into it afterwards. The place of a
 * phase's reflections follows from the counts of the phases before it, so those counts must
 * already be right when a later phase is handled.
 */
#include "refine/run/reflection_input.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "platform/text/fixed_text.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/symmetry_constraints.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/run/model_generation.h"
#include "refine/run/reflection_listing.h"
#include "refine/sxtal/raw_intensities.h"

namespace rivano {

namespace {

// Turns a 1-based number into an array index; i must be at least 1, since 0 would wrap to a huge
// unsigned value.
std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

int Max_Reflections() { return static_cast<int>(Dims().Dimension_Limits.MaxREFLX); }

// Isy not 0: the generation may have replaced "P 1" ... "R 1" by the centric symbol, and
// the model keeps the change.
void Keep_Symbol(Phase_Record& ph, const std::string& symbol) {
  if (ph.Isy != 0) ph.Space_Group_Symbol = std::string(ftext::Trim(symbol));
}

void Progress(const char* pattern_text, int n, const char* phase_text, int p) {
  Write_Screen_Values(pattern_text, n, 0.0f, 1);
  Write_Screen_Values(phase_text, p, 0.0f, 1);
}

// The extinction terms of the reflections a single-crystal calculation generated for phase
// p, from their sin(theta)/lambda, the phase's wavelength and cell. A time-of-flight or Laue
// pattern takes its terms per reflection elsewhere.
void Calculation_Extinction_Terms(int p, const Dmin_Setup& d, int max_reflt) {
  if (pcr::Pat(1).Uni == 10 || Pcr_Model_State().Phases[Z(p)].Pp[0].Jtyp == -1) return;
  int before = 0;
  // The range is counted down from the upper end of the list, phase 1 last. With max_reflt 1000,
  // 100 reflections in phase 1 and 50 in phase 2, phase 2 has before 100 and so takes 851 to 900.
  // A negative count is taken as 0.
  for (int q = 1; q < p; ++q) before += std::max(Integrated_Intensities()(q, 1).Phase_Reflection_Count, 0);
  const int count = std::max(Integrated_Intensities()(p, 1).Phase_Reflection_Count, 0);
  const int last = max_reflt - before;
  Set_Calculation_Extinction_Terms(p, last - count + 1, last, d.Lambda, d.Cell.Direct_Volume, Profile_Of(p).Ext_Model);
}

}  // namespace

void Phase_Reflection_Input(int p, int n) {
  if (p < 1 || p > lim::NPHT || n < 1 || n > lim::NPATT) return;
  Pcr_Model& m = Pcr_Model_State();
  Phase_Record& ph = m.Phases[Z(p)];
  const int max_reflt = Max_Reflections();

  if (m.Head.Cry == 4) {
    // The calculation settings of the control file stand for the header of a data file.
    const Run_Tail& tail = Restraints_Tail().Tail;
    Int_Phase_Data& id = Integrated_Intensities()(p, n);
    // A tail wavelength of 0 or less leaves the one already held in the phase's data in place.
    if (tail.Lambda > 0.0f) id.Lambda = tail.Lambda;
    id.Itypdata = tail.itypd;
    id.iPow = tail.ipow;
    id.UB_Mat = tail.UB_Given ? 1 : 0;
    if (tail.UB_Given)
      for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) id.UB[i][j] = tail.UB[i][j];
    Integrated_Intensities().Polarp = tail.Polarp;
    Integrated_Intensities().Polarm = tail.Polarm;
    // A limit of 0.001 or less counts as not given by the user.
    const bool user_dmin = Dlim()[Z(p)][0] > 0.001f;
    Dmin_Setup d = Dmin_From_Model(p, user_dmin);
    Generate_Reflections_Dmin(d, max_reflt, p);
    // Comes after the generation, because its range is worked out from the reflection counts.
    Calculation_Extinction_Terms(p, d, max_reflt);
    return;
  }

  const int irf = ph.Irf[Z(n)];
  const bool in_use = pcr::Files(n).Flag == 1;
  switch (irf) {
    case 0:
    case -1:
      if (!in_use) return;
      Progress("Generating reflections for pattern: ", n, "                      Phase number: ", p);
      {
        Generation_Setup g = Generation_From_Model(n, p);
        Generate_Reflections_Laue(g, n, max_reflt, p);
        Keep_Symbol(ph, g.Phase.Symbol);
      }
      return;
    case 1:
    case 2:
    case -2:
    case 3:
    case -3:
      if (!in_use) return;
      if (irf == 1)
        Progress(" => Reading reflections for pattern: ", n, "                       Phase number: ", p);
      else
        Progress("Reading reflections for pattern: ", n, "                   Phase number: ", p);
      {
        Reflection_File_Setup r = Reflection_File_From_Model(n, p);
        Read_Reflection_List(r, n, max_reflt, p);
        ph.ATZ = r.ATZ;
      }
      return;
    case 4:
    case -4:
      if (pcr::Pat(n).Uni == 10) {
        Read_Raw_Intensities(n, p);
      } else {
        Int_Setup s = Integrated_Intensities_From_Model(n, p);
        Read_Integrated_Intensities(n, p, s);
      }
      return;
    default:
      Show_Stop_Warning_Box(" Illegal IRF value ", true);
      return;
  }
}

void Refresh_Integrated_Phase_Terms(int n) {
  if (n < 1 || n > lim::NPATT) return;
  const Pcr_Model& m = Pcr_Model_State();
  for (int p = 1; p <= std::clamp(m.Head.Nph, 0, lim::NPHT); ++p) {
    const Phase_Record& ph = m.Phases[Z(p)];
    if (std::abs(ph.Irf[Z(n)]) != 4) continue;
    std::vector<std::array<float, 3>> k = ph.Propagation_Vectors;
    // Vectors stored beyond Nvk are left out of the copy, and an Nvk of 0 or less leaves none; the
    // model itself is not changed.
    if (k.size() > static_cast<std::size_t>(std::max(ph.Nvk, 0))) k.resize(static_cast<std::size_t>(std::max(ph.Nvk, 0)));
    Refresh_Integrated_Cell_Terms(n, p, Phase_Cell_From_Model(n, p), k);
  }
}

void Write_Reflection_Listing(int p, int n) {
  if (p < 1 || p > lim::NPHT || n < 1 || n > lim::NPATT) return;
  int last = 0;
  // With 40 reflections in phase 1 and 25 in phase 2, phase 2 gets last 65 and first 41. A phase
  // without reflections gets a first one above its last, which the listing takes as nothing to
  // write.
  for (int j = 1; j <= p; ++j) last += Reflection_Count()(j, n);
  const int first = last - Reflection_Count()(p, n) + 1;
  Write_Reflection_Listing(p, n, first, last);
}

}  // namespace rivano
