#include "refine/run/phase_scattering.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "lib/text/text_utilities.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/run/initial_form_factors.h"
#include "refine/sfac/model_strf.h"
#include "refine/run/pattern_run_flags.h"
#include "refine/run/reflection_input.h"
#include "refine/model/scattering_tables.h"
#include "refine/sxtal/laue_wavelengths.h"

namespace rivano {

namespace {

std::array<Pattern_Profile_Setup, NPATT>& Profiles() {
  static std::array<Pattern_Profile_Setup, NPATT> p{};
  return p;
}

bool Valid_Irf(int irf) { return irf >= -4 && irf <= 4; }

// A profile-matching phase with a fixed scale that has atoms starts its free intensities in
// the pattern from the squared structure factors of its atoms (reflections first to last of
// the pattern's arrays). The scattering species of the pattern must be set.
void Start_From_Calculated_Intensities(int p, int n, int first, int last) {
  Strf_Phase view;
  Strf_Phase_From_Model(p, n, view);
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  // The reciprocal metric: 1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k.
  std::array<double, 6> G{};
  for (int i = 0; i < 6; ++i) G[static_cast<std::size_t>(i)] = pp.V(p, phase_slot::Cell + i, n);
  auto& r = Dims().Arrays.Reflection_Arrays;
  for (int i = std::max(first, 1); i <= last; ++i) {
    const Reflection_Code_Fields f = Decode_Reflection_Code(r.IREFS(i, n));
    std::array<double, 3> v{static_cast<double>(f.h), static_cast<double>(f.k), static_cast<double>(f.l)};
    const int kv = r.IHKL(i, n);
    if (kv >= 1 && static_cast<std::size_t>(kv) <= ph.Propagation_Vectors.size())
      for (std::size_t c = 0; c < 3; ++c) v[c] += ph.Propagation_Vectors[static_cast<std::size_t>(kv - 1)][c];
    const double q = G[0] * v[0] * v[0] + G[1] * v[1] * v[1] + G[2] * v[2] * v[2] + G[3] * v[1] * v[2] +
                     G[4] * v[0] * v[2] + G[5] * v[0] * v[1];
    r.FF(i, n) = static_cast<float>(Calc_Strf_Nuclear(view, v, 0.25 * q, 0.0, 0.0, {}).fc2);
  }
}

}  // namespace

Pattern_Profile_Setup& Pattern_Profile(int n) { return Profiles()[static_cast<std::size_t>(n - 1)]; }
void Reset_Pattern_Profiles() { Profiles().fill(Pattern_Profile_Setup{}); }

Microstructure_Work& Microstructure_Terms() {
  static Microstructure_Work w;
  return w;
}

int Anomalous_Column_Of(float lambda) {
  static constexpr float lines[5] = {2.28962f, 1.93597f, 1.54051f, 0.70926f, 0.556363f};
  for (int k = 0; k < 5; ++k)
    if (lambda + 0.1f > lines[k]) return k + 1;
  return 6;
}

void Set_Working_Range(float thmin, float thmax, const float (*excluded)[2], int nex, float& low, float& high) {
  float lo = thmin, hi = thmax;
  if (nex > 0) {
    if (thmin >= excluded[0][0] && thmin < excluded[0][1]) lo = excluded[0][1];
    if (thmax > excluded[nex - 1][0] && thmax <= excluded[nex - 1][1]) hi = excluded[nex - 1][0];
  }
  if (high - low < 0.01f * thmax) {
    low = lo;
    high = hi;
  }
  if (low <= 0.0f || low < lo) low = lo;
  if (high <= 0.0f || high > hi) high = hi;
}

void Setup_Phase_Scattering(int p) {
  Pcr_Model& m = Pcr_Model_State();
  const Run_Header& h = m.Head;
  Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  auto& pp = m.Phase_Pattern_Parameters;
  const int npatt = std::min(h.NPATT, NPATT);
  for (int n = 1; n <= npatt; ++n) {
    const auto ni = static_cast<std::size_t>(n - 1);
    if (ph.Phase_Contribution[ni] == 0) continue;
    const int irf = ph.Irf[ni];
    if (h.Cry != 4 && !Valid_Irf(irf)) {
      Show_Stop_Warning_Box(" Illegal IRF value ", true);
      return;
    }
    Pattern_Profile_Setup& prof = Pattern_Profile(n);
    const bool own_lambda2 = pcr::Inst(n).Ratio_Sign == 1;
    for (int k = 0; k < 3; ++k) {
      prof.UVW[0][static_cast<std::size_t>(k)] = pp.V(p, phase_slot::U + k, n);
      prof.UVW[1][static_cast<std::size_t>(k)] =
          own_lambda2 ? pp.V(p, phase_slot::Lambda2_Widths + k, n) : pp.V(p, phase_slot::U + k, n);
    }
    if (ph.Pp[ni].Npr == 7) {
      prof.X = pp.V(p, phase_slot::X_Tan, n);
      prof.Y = pp.V(p, phase_slot::Y_Cos, n);
    }
    Microstructure_Work& w = Microstructure_Terms();
    w.Matrix = {};
    for (int k = 0; k < 3; ++k)
      w.Matrix[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)] = pp.V(p, phase_slot::Cell + k, n);
    w.P9 = pp.V(p, phase_slot::Cell + 3, n);
    w.P10 = pp.V(p, phase_slot::Cell + 4, n);
    w.P11 = pp.V(p, phase_slot::Cell + 5, n);

    Phase_Reflection_Input(p, n);

    const Observed_Pattern_Values& obs = Pattern_Readers()(n);
    const auto& ex = pcr::Inst(n).Excluded;
    const int nex = std::min<int>(static_cast<int>(ex.size()), 30);
    float regions[30][2] = {};
    for (int k = 0; k < nex; ++k) {
      regions[k][0] = ex[static_cast<std::size_t>(k)][0];
      regions[k][1] = ex[static_cast<std::size_t>(k)][1];
    }
    Set_Working_Range(obs.THMIN, obs.THMAX, regions, nex, prof.Low, prof.High);

    const int ajtyp = std::abs(ph.Pp[ni].Jtyp);
    int column;
    if ((ajtyp == 0 || ajtyp == 2 || ajtyp == 4) && std::abs(irf) == 4) {
      const float lambda = Integrated_Intensities()(p, n).Lambda;
      column = Anomalous_Column_Of(lambda > 0.0f ? lambda : pcr::Inst(n).Lambda[0]);
    } else {
      const int own = Run_Flags(n).Anomalous_Column;
      column = own > 0 ? own : Anomalous_Column_Of(pcr::Inst(n).Lambda[0]);
    }
    column = std::min(column, 5);

    int last = 0;
    for (int j = 1; j <= p; ++j) last += Reflection_Count()(j, n);
    const int first = last - Reflection_Count()(p, n) + 1;

    const int ajbt = std::abs(ph.Jbt);
    if (!(ajbt == 3 || (ajbt == 2 && ph.Nat == 0))) {
      Setup_Scattering_Species(n, p, ph.Nat, std::abs(pcr::Pat(n).Nsc), column, ajtyp);
      if (ajbt == 2 && (irf == 0 || irf == -1)) Start_From_Calculated_Intensities(p, n, first, last);
    }

    Write_Initial_Magnetic_Form_Factors(p, n);
    if (pcr::Pat(n).Ls1 == 1) Write_Reflection_Listing(p, n);
    auto& r = Dims().Arrays.Reflection_Arrays;
    for (int i = std::max(first, 1); i <= last; ++i) r.REFS(i, 3, n) *= static_cast<float>(r.MLT(i, n));
  }
}

bool Close_Phase_Setup() {
  bool laue = false;
  for (const Pattern_Header& pat : pcr::H().Pat) laue = laue || pat.Uni == 10;
  if (laue) Assign_Laue_Wavelengths();
  Decode_Refinement_Codes();
  if (gemlat::FindFMT_Error_Code > 0) {
    Write_Screen_Line(" => W A R N I N G : error after modifying codes! ");
    return false;
  }
  return true;
}

}  // namespace rivano
