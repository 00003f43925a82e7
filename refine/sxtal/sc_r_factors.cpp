#include "refine/sxtal/sc_r_factors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sxtal/sc_intensities.h"
#include "refine/sxtal/sc_phase_walk.h"

namespace rivano {

namespace {

constexpr std::size_t kCells = static_cast<std::size_t>(NPHT) * NPATT;
std::array<Sc_Factors, kCells>& Factors() {
  static std::array<Sc_Factors, kCells> f{};
  return f;
}
std::array<int, NPHT>& Npar() {
  static std::array<int, NPHT> a{};
  return a;
}
bool Valid(int n, int p) { return n >= 1 && n <= NPATT && p >= 1 && p <= NPHT; }

float PPV(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.V(p, s, n) : 0.0f;
}

// 100 a / b, 0 when b is not positive.
float Percent(double a, double b) { return b > 0.0 ? static_cast<float>(100.0 * a / b) : 0.0f; }
float Percent_Sqrt(double a, double b) { return b > 0.0 ? static_cast<float>(100.0 * std::sqrt(a / b)) : 0.0f; }

struct Sums {
  double d = 0, dF = 0, wd2 = 0, wF2 = 0;
};

}  // namespace

const Sc_Factors& Sc_R_Factors_Of(int p, int n) {
  static const Sc_Factors none{};
  return Valid(n, p) ? Factors()[static_cast<std::size_t>(p - 1) * NPATT + static_cast<std::size_t>(n - 1)] : none;
}

int& Sc_Npar_Phase(int p) {
  static int none = 0;
  if (p < 1 || p > NPHT) return none = 0;
  return Npar()[static_cast<std::size_t>(p - 1)];
}

void Reset_Sc_R_Factors() {
  Factors().fill(Sc_Factors{});
  Npar().fill(0);
}

void Calc_Sc_R_Factors(int n, int p, int mode, int plot_arg) {
  (void)plot_arg;
  if (!Valid(n, p)) return;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.FF.Allocated() || n > ra.FF.Extent(1)) return;
  const Integer_Array& iww = Dims().Arrays.Pattern_Arrays.IWW;
  auto iww_of = [&](int i) {
    return iww.Allocated() && i <= iww.Extent(0) && n <= iww.Extent(1) ? std::abs(iww(i, n)) : 0;
  };
  const Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const Int_Phase_Data& id = Integrated_Intensities()(p, n);
  const auto& pp = ph.Pp[static_cast<std::size_t>(n - 1)];
  const float rmub = pp.RMu[1], rmuc = pp.RMu[2];
  float& chi2_intens = Sc_Chi2_Intens(p, n);
  const bool rescale = rmuc > 0.9f && chi2_intens > 0.1f;
  const int iwg = pcr::Pat(n).Iwg;
  const bool flipping = id.Itypdata == 2;
  const bool satellites = ph.Nvk != 0;

  const Sc_Block b = Sc_Phase_Block(n, p);
  const Sc_Phase_Terms t = Sc_Phase_Terms_Of(n, p);
  // Twin fractions: the last domain takes what the others leave.
  const int nd = std::max(ph.N_Domains, 0);
  std::array<float, 25> fraction{};
  if (nd >= 1) {
    float sum = 0.0f;
    for (int k = 1; k < std::min(nd, 24); ++k) sum += fraction[static_cast<std::size_t>(k)] = PPV(p, Scale_Slot_Of_Code(k + 1), n);
    if (nd <= 24) fraction[static_cast<std::size_t>(nd)] = 1.0f - sum;
  }
  const float s0 = PPV(p, 1, n);
  // Companions of the phases before this one: each phase has its own range.
  int companions = 0;
  for (int q = 1; q < p; ++q) {
    const Sc_Block bq = Sc_Phase_Block(n, q);
    if (!Sc_Phase_Terms_Of(n, q).Half_Wavelength) continue;
    if (std::abs(m.Phases[static_cast<std::size_t>(q - 1)].Irf[static_cast<std::size_t>(n - 1)]) != 4 && m.Head.Cry != 4) continue;
    for (int i = bq.Last; i >= bq.First; --i) companions += iww_of(i) != 0;
  }

  Sums all, fund, sat;
  Sc_Factors f;
  double G = 0.0;
  for (int i = b.Last; i >= b.First; --i) {
    const int icod = std::abs(ra.ICOD(i, n));
    float s = nd >= 1 ? (icod <= nd ? s0 * fraction[static_cast<std::size_t>(icod)] : 0.0f) : PPV(p, Scale_Slot_Of_Code(icod), n);
    if (flipping) s = 1.0f;
    double I = 0.0;
    if (icod != 0 || t.Half_Wavelength) {
      if (icod == 0) s = PPV(p, Scale_Slot_Of_Code(iww_of(i)), n);
      double L = 0.0;
      if (t.Half_Wavelength && iww_of(i) != 0) {
        const int j = Sc_Companion_Slot(b.Total, ++companions);
        if (j >= 1) L = static_cast<double>(s) * t.Kappa * ra.CORR(j, n) * ra.FF(j, n);
      }
      I = static_cast<double>(s) * ra.CORR(i, n) * ra.FF(i, n) + L;
    }
    G += I;
    const float o = ra.FOBS(i, n), sigma = ra.SIGM(i, n);
    if (o < 0.0f && id.iPow != 0) continue;   // a member of the cluster closed further on
    if (o < rmub * sigma || icod == 0 || (nd >= 1 && icod > nd)) {
      G = 0.0;
      continue;
    }
    const double delta = o - G;
    Sc_Variance v = Sc_Observation_Variance(iwg, n, o, sigma, static_cast<float>(G), ra.REFS(i, 4, n), id.Mean_Variance);
    if (rescale) v.V *= chi2_intens;
    v.V = std::max(v.V, 1e-10f);
    const double w = v.q / v.V;
    const double x = flipping ? o - 1.0 : o;
    const double dF = std::fabs(std::sqrt(std::max(0.0f, o)) - std::sqrt(std::fabs(G)));
    Sums& part = ra.IHKL(i, n) == 0 ? fund : sat;
    for (Sums* sm : {&all, &part}) {
      sm->d += std::fabs(delta);
      sm->dF += dF;
      sm->wd2 += w * delta * delta;
      sm->wF2 += w * x * x;
    }
    f.Max_Delta_Sigma = std::max(f.Max_Delta_Sigma, static_cast<float>(std::fabs(delta) * std::sqrt(w)));
    ++f.Used;
    G = 0.0;
  }

  f.RF2 = Percent(all.d, id.All.SumF2);
  f.RF = Percent(all.dF, id.All.SumF);
  f.RF2w = Percent_Sqrt(all.wd2, all.wF2);
  const int dof = id.Nobs - Sc_Npar_Phase(p);
  f.Chi2 = dof > 0 ? static_cast<float>(all.wd2 / dof) : 0.0f;
  if (satellites) {
    if (id.Fundamental.SumF > 1.0) {
      f.RF2_Fund = Percent(fund.d, id.Fundamental.SumF2);
      f.RF_Fund = Percent(fund.dF, id.Fundamental.SumF);
      f.RF2w_Fund = Percent_Sqrt(fund.wd2, fund.wF2);
    }
    if (id.Satellite.SumF > 1.0) {
      f.RF2_Sat = Percent(sat.d, id.Satellite.SumF2);
      f.RF_Sat = Percent(sat.dF, id.Satellite.SumF);
      f.RF2w_Sat = Percent_Sqrt(sat.wd2, sat.wF2);
    }
  }
  Sc_Factors& kept = Factors()[static_cast<std::size_t>(p - 1) * NPATT + static_cast<std::size_t>(n - 1)];
  // The largest normalised difference of the cycle report stays with its own pattern and phase.
  const float max_report = mode == 0 ? f.Max_Delta_Sigma : kept.Max_Delta_Sigma;
  kept = f;
  kept.Max_Delta_Sigma = max_report;
  chi2_intens = f.Chi2;
}

}  // namespace rivano
