#include "refine/run/cycle_microstructure.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/run/model_generation.h"

namespace rivano {

namespace {

// The kept models of one phase in one pattern.
struct Phase_Models {
  Microstructure_Models Models;
  bool Shift_Model = false;
  bool Filled = false;
};

Phase_Models* Kept(int pattern, int phase) {
  static std::array<std::unique_ptr<Phase_Models>, static_cast<std::size_t>(lim::NPHT) * lim::NPATT> store;
  if (pattern < 1 || pattern > lim::NPATT || phase < 1 || phase > lim::NPHT) return nullptr;
  auto& slot = store[static_cast<std::size_t>(phase - 1) * lim::NPATT + static_cast<std::size_t>(pattern - 1)];
  if (!slot) slot = std::make_unique<Phase_Models>();
  return slot.get();
}

// Shift1 is the first of the phase's shift terms, the coefficients Ti follow from the fourth.
constexpr std::size_t kFirstCoefficientTerm = 3;

// The number of second-order terms of a Laue-class shift form (0 for a model without one):
// its terms come second order first, then fourth order, packed, while the coefficients keep
// their places, second order from T1 and fourth order from T7.
int Second_Order_Terms(int mods) {
  switch (mods) {
    case 101: return 6;
    case 102: case -102: return 4;
    case 103: return 3;
    case 104: case 105: case 106: case 107: case 108: case 109: case 110: case 111: case 112: return 2;
    case 113: case 114: return 1;
    default: return 0;
  }
}

// The shift record of a model on the phase's shift terms.
void Place_Shift_Derivatives(int mods, const std::array<float, Strain_Derivs>& d, std::array<float, 24>& ddT) {
  if (mods == 1 || mods == -1 || mods == 2) {
    ddT[0] = d[0];
    return;
  }
  if (mods >= -10 && mods <= -2) {
    // Condition i shifts by its coefficient Ti.
    for (std::size_t i = 0; i < 10; ++i) ddT[kFirstCoefficientTerm + i] = d[i];
    return;
  }
  const int second = Second_Order_Terms(mods);
  if (second == 0) return;
  for (std::size_t j = 0; j < 21; ++j) {
    if (d[j] == 0.0f) continue;
    const std::size_t c = j < static_cast<std::size_t>(second) ? j : 6 + (j - static_cast<std::size_t>(second));
    if (c < 21) ddT[kFirstCoefficientTerm + c] = d[j];
  }
}

}  // namespace

Cw_Microstructure Reflection_Microstructure(const Microstructure_Models& m, bool shift_model, const Cw_Phase& ph,
                                            const Cw_Reflection& r, float lambda, float fhasen) {
  Cw_Microstructure mi;
  const Reflection_Vector v = Vector_Of<Cw_Slot>(r, ph);
  if (!(v.Q > 0.0f)) return mi;
  // The shift's abscissa term: tan(theta) in a 2theta pattern, where a reflection the
  // wavelength does not reach gets nothing, and d in time of flight and energy (their
  // wavelength reaches every reflection).
  float T = 0.0f;
  if (m.Shift.Uni == 1 || m.Shift.Uni == 2) {
    T = 1.0f / std::sqrt(v.Q);
  } else {
    const float sin2 = v.Q * lambda * lambda / 4.0f;
    if (!(sin2 < 1.0f)) return mi;
    T = std::sqrt(sin2 / (1.0f - sin2));
  }
  const auto [A, B, C, D, E, F] = v.G;
  const Metric_Matrix GR = {{{A, F, E}, {0.0f, B, D}, {0.0f, 0.0f, C}}};
  const int iw = r.K == 2 ? 2 : 1;
  std::array<float, Strain_Derivs> d{};

  STRAIN(m.Strain, std::max(r.Entry, 1), v.h, v.k, v.l, mi.S, v.Q, GR, d);
  std::copy_n(d.begin(), mi.dS.size(), mi.dS.begin());

  Calc_Size_Broadening(m.Size, iw, v.h, v.k, v.l, mi.FS, v.Q, GR, v.kv ? r.Kvec : 0, d);
  std::copy_n(d.begin(), mi.dFS.size(), mi.dFS.begin());

  if (shift_model) {
    Calc_Anisotropic_Shift(m.Shift, iw, v.h, v.k, v.l, T, mi.dT, v.Q, GR, fhasen, d);
    Place_Shift_Derivatives(m.Shift.ModS, d, mi.ddT);
  }
  return mi;
}

void Set_Phase_Microstructure(int pattern, int phase, Cw_Phase& ph) {
  ph.Shift_Model = false;
  ph.Size_Active = false;
  ph.Axial_Size = 0;
  ph.Recip_Axes = {};
  Phase_Models* k = Kept(pattern, phase);
  if (!k) return;
  k->Filled = false;
  const Phase_Record& rec = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
  const Phase_Profile_Record& pr = Profile_Of(phase);
  k->Models.Strain = Strain_Model_From_Model(pattern, phase);
  k->Models.Size = Size_Model_From_Model(pattern, phase);
  k->Models.Shift = Shift_Model_From_Model(pattern, phase);
  k->Filled = true;
  // The shift line is there with Sol; its model may still be none.
  k->Shift_Model = rec.Sol != 0 && pr.ModS != 0;
  ph.Shift_Model = k->Shift_Model;
  ph.Size_Active = pr.Size_Model != 0 || rec.Str == 2 || rec.Str == 3;
  const int axis = Commands_Of(phase).Layer_Axis;
  if (axis >= 1 && axis <= 3) {
    ph.Axial_Size = axis;
    // a*^2, b*^2, c*^2 are the diagonal of the reciprocal metric.
    ph.Recip_Axes = {std::sqrt(std::max(ph[Cw_Slot::Cell_A].value, 0.0f)),
                     std::sqrt(std::max(ph[Cw_Slot::Cell_B].value, 0.0f)),
                     std::sqrt(std::max(ph[Cw_Slot::Cell_C].value, 0.0f))};
  }
}

void Set_Reflection_Microstructure(int pattern, int phase, const Cw_Phase& ph, Cw_Reflection& r) {
  r.Micro = Cw_Microstructure{};
  const Phase_Models* k = Kept(pattern, phase);
  if (!k || !k->Filled) return;
  const Pattern_Instrument& in = pcr::Inst(pattern);
  // The second wavelength of a pattern without one is the first, as the peak routine has it.
  const float lambda = r.K == 2 && in.Lambda[1] > 0.0f ? in.Lambda[1] : in.Lambda[0];
  float fhasen = 0.0f;
  Real_Array& fh = Dims().Arrays.Reflection_Arrays.FHASEN;
  if (k->Shift_Model && k->Models.Shift.ModS == 2 && fh.Allocated() && r.Entry >= 1 && r.Entry <= fh.Extent(0) &&
      pattern <= fh.Extent(1))
    fhasen = fh(r.Entry, pattern);
  r.Micro = Reflection_Microstructure(k->Models, k->Shift_Model, ph, r, lambda, fhasen);
}

}  // namespace rivano
