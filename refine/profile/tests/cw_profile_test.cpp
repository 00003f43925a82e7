#include "refine/profile/cw_profile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "refine/pcr/pcr_model.h"
#include "refine/profile/cw_model_map.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {
namespace {

// What each refined parameter (1..npar, at [v - 1]) of the phase acts on in a pattern with
// the phase's shape, from the model's codes alone; parameters of no profile quantity are
// intensity parameters, and a parameter met in two roles keeps the first. The quantities
// that the peaks store with their derivatives must be these.
std::vector<Width_Factor> Profile_Factor_Classes(const Cw_Phase& ph, const Cw_Pattern& pat, int npar) {
  using WF = Width_Factor;
  std::vector<Width_Factor> c(static_cast<std::size_t>(npar > 0 ? npar : 0), WF::Intensity);
  std::vector<char> set(c.size(), 0);
  auto mark = [&](const Refined_Term& r, WF q) {
    if (r.number < 1 || r.number > npar) return;
    const auto v = static_cast<std::size_t>(r.number - 1);
    if (set[v]) return;
    set[v] = 1;
    c[v] = q;
  };
  const int npr = ph.Npr;
  for (Cw_Slot s : {Cw_Slot::U, Cw_Slot::V, Cw_Slot::W, Cw_Slot::U2, Cw_Slot::V2, Cw_Slot::W2})
    mark(ph[s], WF::Gauss_Width);
  for (Cw_Slot s : {Cw_Slot::Cell_A, Cw_Slot::Cell_B, Cw_Slot::Cell_C, Cw_Slot::Cell_D,
                    Cw_Slot::Cell_E, Cw_Slot::Cell_F})
    mark(ph[s], WF::Cell);
  for (const auto& k : ph.Kvec)
    for (const auto& r : k) mark(r, WF::Cell);
  for (const Refined_Term* r : {&pat.Zero, &pat.SyCos, &pat.SySin, &pat.Lambda}) mark(*r, WF::Position);
  if (ph.Ph_Shift)
    for (Cw_Slot s : {Cw_Slot::Zero_ph, Cw_Slot::SyCos_ph, Cw_Slot::SySin_ph}) mark(ph[s], WF::Position);
  if (ph.Shift_Model)
    for (const auto& r : ph.Shift) mark(r, WF::Position);
  mark(ph[Cw_Slot::Asy1], WF::Asym_Fa);
  mark(ph[Cw_Slot::Asy3], WF::Asym_Fa);
  mark(ph[Cw_Slot::Asy2], WF::Asym_Fb);
  mark(ph[Cw_Slot::Asy4], WF::Asym_Fb);
  switch (npr) {
    case 7:
      mark(ph[Cw_Slot::GauSiz], WF::Gauss_Width);
      for (const auto& r : ph.Strain) mark(r, WF::Strain);
      mark(ph[Cw_Slot::Xi], WF::Xi);
      mark(ph[Cw_Slot::X], WF::X_Tan);
      mark(ph[Cw_Slot::Y], WF::Lorentz);
      if (ph.Size_Active)
        for (const auto& r : ph.Size) mark(r, WF::Lorentz);
      mark(ph[Cw_Slot::SL], WF::Asym_SL);
      mark(ph[Cw_Slot::DL], WF::Asym_DL);
      break;
    case 11:
      for (Cw_Slot s : {Cw_Slot::Ur, Cw_Slot::Vr, Cw_Slot::Wr}) mark(ph[s], WF::Right_Width);
      mark(ph[Cw_Slot::GauSiz], WF::Both_Widths);
      for (const auto& r : ph.Strain) mark(r, WF::Both_Widths);
      // The S_L and D_L slots widen the low side below 90 degrees and the high side above.
      mark(ph[Cw_Slot::SL], WF::Gauss_Width);
      mark(ph[Cw_Slot::DL], WF::Right_Width);
      for (Cw_Slot s : {Cw_Slot::Shape1, Cw_Slot::X, Cw_Slot::Xi}) mark(ph[s], WF::Eta);
      for (Cw_Slot s : {Cw_Slot::Etar0, Cw_Slot::Xr}) mark(ph[s], WF::Eta_Right);
      break;
    default:
      mark(ph[Cw_Slot::GauSiz], WF::Gauss_Width);
      for (const auto& r : ph.Strain) mark(r, WF::Gauss_Width);
      break;
  }
  switch (npr) {
    case 4:
      mark(ph[Cw_Slot::Shape1], WF::Eta);
      mark(ph[Cw_Slot::X], WF::Triple_X);
      mark(ph[Cw_Slot::Y], WF::Triple_Y);
      mark(ph[Cw_Slot::SL], WF::Triple_Sep);
      mark(ph[Cw_Slot::DL], WF::Triple_Y);
      break;
    case 5:
    case 12:
      for (Cw_Slot s : {Cw_Slot::Shape1, Cw_Slot::X, Cw_Slot::Xi}) mark(ph[s], WF::Eta);
      if (npr == 12) {
        mark(ph[Cw_Slot::SL], WF::Asym_SL);
        mark(ph[Cw_Slot::DL], WF::Asym_DL);
      }
      break;
    case 6:
      for (Cw_Slot s : {Cw_Slot::Shape1, Cw_Slot::X, Cw_Slot::Y}) mark(ph[s], WF::Pearson_M);
      break;
    default:
      break;
  }
  return c;
}

// The refined values of the fixture, numbered 1..NP in this order.
enum P {
  Scale = 1, U, V, W, GauSiz, X, Y, Shape1, Xi, Asy1, Asy2, Asy3, Asy4, SL, DL, Ur, Vr, Wr,
  Etar0, Xr, Zero, SyCos, SySin, Biso, Strain1, Size1, Zero_ph, Cell_A, Cell_E, NP
};
const char* const kNames[NP] = {"", "Scale", "U", "V", "W", "GauSiz", "X", "Y", "Shape1", "Xi",
                                "Asy1", "Asy2", "Asy3", "Asy4", "SL", "DL", "Ur", "Vr", "Wr",
                                "Etar0", "Xr", "Zero", "SyCos", "SySin", "Biso", "Strain1",
                                "Size1", "Zero_ph", "Cell_A", "Cell_E"};
using Values = std::array<double, NP>;

struct Shape_Case {
  std::string name;
  int npr;
  std::map<int, double> values;   // the shape's own values beside the common ones
  // Extra tolerance for a parameter whose count the code computes less smoothly than its
  // derivative: relative (the axial-divergence profile integrates on a grid that moves with
  // the position, S_L and D_L) or in units of the count (the Pearson VII normalisation
  // interpolates a table in m).
  std::map<int, double> loose_rel = {};
  std::map<int, double> loose_abs = {};
};

// Three reflections of a triclinic cell near 30, 37 and 43 degrees; strain and size terms
// proportional to their parameter; B_iso in the intensity; Lorentz-polarisation at the
// current angle.
struct Model {
  Cw_Pattern pat;
  std::vector<Cw_Phase> phases{1};
  std::vector<Cw_Reflection> refl;
  std::vector<Cw_Peak> peaks;
  int npr = 0;

  void Set(const Values& q, int shape) {
    npr = shape;
    Cw_Phase& ph = phases[0];
    ph = Cw_Phase{};
    ph.Npr = shape;
    ph.Ph_Shift = true;
    ph.Size_Active = true;
    auto set = [&](Cw_Slot s, int n) { ph[s] = {static_cast<float>(q[n]), n, 1.0f}; };
    set(Cw_Slot::Scale, Scale);
    set(Cw_Slot::U, U);
    set(Cw_Slot::V, V);
    set(Cw_Slot::W, W);
    set(Cw_Slot::GauSiz, GauSiz);
    set(Cw_Slot::X, X);
    set(Cw_Slot::Y, Y);
    set(Cw_Slot::Shape1, Shape1);
    set(Cw_Slot::Xi, Xi);
    set(Cw_Slot::Asy1, Asy1);
    set(Cw_Slot::Asy2, Asy2);
    set(Cw_Slot::Asy3, Asy3);
    set(Cw_Slot::Asy4, Asy4);
    set(Cw_Slot::SL, SL);
    set(Cw_Slot::DL, DL);
    set(Cw_Slot::Ur, Ur);
    set(Cw_Slot::Vr, Vr);
    set(Cw_Slot::Wr, Wr);
    set(Cw_Slot::Etar0, Etar0);
    set(Cw_Slot::Xr, Xr);
    set(Cw_Slot::Zero_ph, Zero_ph);
    set(Cw_Slot::Cell_A, Cell_A);
    set(Cw_Slot::Cell_E, Cell_E);
    ph[Cw_Slot::Cell_B].value = 0.0560f;
    ph[Cw_Slot::Cell_C].value = 0.0575f;
    ph[Cw_Slot::Cell_D].value = 0.0010f;
    ph[Cw_Slot::Cell_F].value = 0.0005f;
    ph.Strain[0] = {static_cast<float>(q[Strain1]), Strain1, 1.0f};
    ph.Size[0] = {static_cast<float>(q[Size1]), Size1, 1.0f};
    pat = Cw_Pattern{};
    pat.Lambda1 = 1.5406f;
    pat.AsyLim = 90.0f;
    pat.Wdt = 20.0f;
    pat.Zero = {static_cast<float>(q[Zero]), Zero, 1.0f};
    pat.SyCos = {static_cast<float>(q[SyCos]), SyCos, 1.0f};
    pat.SySin = {static_cast<float>(q[SySin]), SySin, 1.0f};
    refl.clear();
    const int hkl[3][3] = {{1, 1, 0}, {1, 1, 1}, {2, 0, 0}};
    for (int i = 0; i < 3; ++i) {
      Cw_Reflection r;
      r.h = hkl[i][0];
      r.k = hkl[i][1];
      r.l = hkl[i][2];
      r.Multiplicity = 2.0f + static_cast<float>(i);
      const float rs = 0.4f + 0.3f * static_cast<float>(i), rf = 0.8f - 0.2f * static_cast<float>(i);
      r.Micro.S = static_cast<float>(q[Strain1]) * rs;
      r.Micro.dS[0] = rs;
      r.Micro.FS = static_cast<float>(q[Size1]) * rf;
      r.Micro.dFS[0] = rf;
      refl.push_back(r);
    }
    const double biso = q[Biso];
    const Cw_Intensity_Function inten = [biso](int i, const Cw_Reflection&, float s2,
                                               std::vector<std::pair<int, float>>& dI) {
      const float F2 = (1000.0f + 300.0f * static_cast<float>(i)) * std::exp(-2.0f * static_cast<float>(biso) * s2);
      dI.push_back({Biso, -2.0f * s2 * F2});
      return F2;
    };
    const Cw_Angle_Factor lp = [](const Cw_Reflection&, float s, float c, float tt) {
      const float c2 = std::cos(tt / 57.29578f);
      return (1.0f + c2 * c2) / (s * s * c);
    };
    peaks.assign(refl.size(), Cw_Peak{});
    Cw_Cycle_Flags flags;
    for (std::size_t i = 0; i < refl.size(); ++i)
      Calc_Peaks_Cw(static_cast<int>(i), refl[i], pat, phases, inten, lp, true, peaks[i], flags, 0);
  }
  float Count(float x, std::span<float> d) {
    return Calc_Profile_Cw(x, 0, 2, 1, pat, phases, refl, peaks, d).yc;
  }
};

Values Common() {
  Values q{};
  q[Scale] = 0.8;
  q[U] = 0.03;
  q[V] = -0.012;
  q[W] = 0.008;
  q[GauSiz] = 0.001;
  q[Asy1] = 0.03;
  q[Asy2] = 0.01;
  q[Asy3] = 0.02;
  q[Asy4] = -0.01;
  q[Zero] = 0.02;
  q[SyCos] = 0.01;
  q[SySin] = -0.015;
  q[Biso] = 0.6;
  q[Strain1] = 0.004;
  q[Zero_ph] = -0.01;
  q[Cell_A] = 0.0567;
  q[Cell_E] = -0.0008;
  return q;
}

class CwShapeDerivatives : public ::testing::TestWithParam<Shape_Case> {};

// Every analytic derivative of the calculated count against central differences of the
// count itself, at points on both flanks of every peak. The cell coefficients and the
// wavelength move the widths and the Lorentz-polarisation factor too, which the least squares
// leave out: they are checked below against the position derivative.
TEST_P(CwShapeDerivatives, AgreeWithCentralDifferences) {
  const Shape_Case& c = GetParam();
  Reset_Peak_Shapes();
  Values q = Common();
  for (const auto& [k, v] : c.values) q[k] = v;
  Model m;
  m.Set(q, c.npr);
  std::vector<float> xs;
  for (const auto& pk : m.peaks)
    for (float dx : {-0.17f, -0.07f, -0.025f, 0.031f, 0.08f, 0.19f}) xs.push_back(pk.T_B + dx);
  for (float x : xs) {
    Reset_Peak_Shapes();
    m.Set(q, c.npr);
    std::vector<float> d(NP - 1, 0.0f);
    const float y = m.Count(x, d);
    ASSERT_FALSE(Peak_Shapes().Error) << Peak_Shapes().Error_Message;
    for (int k = 1; k < NP; ++k) {
      if (k == Cell_A || k == Cell_E) continue;
      // Positions are single precision near 40 degrees: their steps stay well above 1e-5.
      const bool pos = k == Zero || k == SyCos || k == SySin || k == Zero_ph;
      // The axial-divergence integral moves its grid with S_L and D_L: larger steps.
      const bool axial = (c.npr == 7 || c.npr == 12) && (k == SL || k == DL);
      const double h = pos ? 1e-3 : axial ? 0.02 * std::abs(q[k]) : q[k] != 0.0 ? 0.005 * std::abs(q[k]) : 1e-4;
      Values qp = q, qm = q;
      qp[k] += h;
      qm[k] -= h;
      Model mp, mm;
      mp.Set(qp, c.npr);
      const float yp = mp.Count(x, {});
      mm.Set(qm, c.npr);
      const float ym = mm.Count(x, {});
      const double fd = (static_cast<double>(yp) - ym) / (2 * h);
      const auto lr = c.loose_rel.find(k);
      const auto la = c.loose_abs.find(k);
      const double tol = (lr != c.loose_rel.end() ? lr->second : 0.01) * std::abs(fd) +
                         3e-6 * std::abs(y) / h + 1e-6 +
                         (la != c.loose_abs.end() ? la->second * std::abs(y) : 0.0);
      EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fd, tol)
          << c.name << ": " << kNames[k] << " at x " << x << " (y " << y << ")";
    }
  }
}

// A cell coefficient acts on the count through the position: its derivative is the zero
// shift's times dT/dA (the factor of its stored entry, twice the position derivative, is
// halved).
TEST_P(CwShapeDerivatives, CellCoefficientsActThroughThePosition) {
  const Shape_Case& c = GetParam();
  Values q = Common();
  for (const auto& [k, v] : c.values) q[k] = v;
  q[X] = q[Xr] = 0.0;  // no mixing or exponent that follows 2theta
  if (c.npr == 6) q[Y] = 0.0;
  Model m;
  for (int i = 0; i < 3; ++i) {
    for (int k : {Cell_A, Cell_E}) {
      const double h = 2e-5;
      Values qp = q, qm = q;
      qp[k] += h;
      qm[k] -= h;
      Model mp, mm;
      mp.Set(qp, c.npr);
      mm.Set(qm, c.npr);
      const double dT = (static_cast<double>(mp.peaks[static_cast<std::size_t>(i)].T_B) -
                         mm.peaks[static_cast<std::size_t>(i)].T_B) / (2 * h);
      Reset_Peak_Shapes();
      m.Set(q, c.npr);
      // One reflection alone at the point.
      const float x = m.peaks[static_cast<std::size_t>(i)].T_B + 0.04f;
      std::vector<float> d(NP - 1, 0.0f);
      Calc_Profile_Cw(x, i, i, 1, m.pat, m.phases, m.refl, m.peaks, d);
      const double want = d[Zero - 1] * dT;
      EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], want, 2e-3 * std::abs(want) + 1e-3)
          << c.name << " " << kNames[k] << " reflection " << i;
    }
  }
}

// A point's count and derivatives are those of the reflections whose window holds it: the
// reflections of its range beyond their windows, before or after it in the range, and the
// points evaluated before it change nothing, bit for bit, whatever the shape.
TEST_P(CwShapeDerivatives, ReflectionsBeyondTheirWindowLeaveThePointAlone) {
  const Shape_Case& c = GetParam();
  Values q = Common();
  for (const auto& [k, v] : c.values) q[k] = v;
  Model m;
  m.Set(q, c.npr);
  m.pat.Wdt = 2.0f;   // the three peaks, some 6 degrees apart, no longer reach each other
  for (int i = 0; i < 3; ++i) {
    const Cw_Peak& pk = m.peaks[static_cast<std::size_t>(i)];
    for (float z : {-1.2f, -0.3f, 0.0f, 0.45f, 1.5f}) {
      const float x = pk.T_B + z * pk.H;
      Reset_Peak_Shapes();
      std::vector<float> alone(NP - 1, 0.0f), among(NP - 1, 0.0f);
      const float y_alone = Calc_Profile_Cw(x, i, i, 1, m.pat, m.phases, m.refl, m.peaks, alone).yc;
      ASSERT_FALSE(Peak_Shapes().Error) << Peak_Shapes().Error_Message;
      // The state another point left: the far side of another peak.
      const Cw_Peak& other = m.peaks[static_cast<std::size_t>((i + 1) % 3)];
      std::vector<float> scratch(NP - 1, 0.0f);
      Calc_Profile_Cw(other.T_B + 0.7f * other.H, 0, 2, 1, m.pat, m.phases, m.refl, m.peaks, scratch);
      const float y_among = Calc_Profile_Cw(x, 0, 2, 1, m.pat, m.phases, m.refl, m.peaks, among).yc;
      EXPECT_EQ(y_among, y_alone) << c.name << " reflection " << i << " at " << z << " widths";
      for (int k = 1; k < NP; ++k)
        EXPECT_EQ(among[static_cast<std::size_t>(k - 1)], alone[static_cast<std::size_t>(k - 1)])
            << c.name << ": " << kNames[k] << ", reflection " << i << " at " << z << " widths";
    }
  }
}

// A pass of values alone gives every point the count of the pass with derivatives, to the
// bit: every shape (the axial pseudo-Voigts by their own road, the others by the general one),
// on both flanks of each peak, beyond the windows, with the asymmetry on some peaks only, and
// with axial lengths that vanish (the plain pseudo-Voigt).
TEST_P(CwShapeDerivatives, ValuesAloneAreTheCountsOfThePassWithDerivatives) {
  const Shape_Case& c = GetParam();
  for (bool lengths : {true, false})
    for (float asylim : {90.0f, 40.0f, 0.0f}) {
      Values q = Common();
      for (const auto& [k, v] : c.values) q[k] = v;
      if (!lengths) q[SL] = q[DL] = 0.0;
      Model m;
      m.Set(q, c.npr);
      m.pat.AsyLim = asylim;
      for (int i = 0; i < 3; ++i) {
        const Cw_Peak& pk = m.peaks[static_cast<std::size_t>(i)];
        for (float z : {-30.0f, -2.5f, -0.6f, -0.1f, 0.0f, 0.2f, 0.9f, 3.0f, 25.0f}) {
          const float x = pk.T_B + z * pk.H;
          Reset_Peak_Shapes();
          std::vector<float> d(NP - 1, 0.0f);
          const float full = Calc_Profile_Cw(x, 0, 2, 1, m.pat, m.phases, m.refl, m.peaks, d).yc;
          const float plain = Calc_Profile_Cw(x, 0, 2, 1, m.pat, m.phases, m.refl, m.peaks, {}).yc;
          const float alone = Calc_Profile_Cw_Value(x, 0, 2, 1, m.pat, m.phases, m.refl, m.peaks).yc;
          ASSERT_FALSE(Peak_Shapes().Error) << Peak_Shapes().Error_Message;
          EXPECT_EQ(std::bit_cast<std::uint32_t>(alone), std::bit_cast<std::uint32_t>(full))
              << c.name << " reflection " << i << " at " << z << " widths, AsyLim " << asylim << " lengths " << lengths;
          EXPECT_EQ(std::bit_cast<std::uint32_t>(plain), std::bit_cast<std::uint32_t>(full)) << c.name;
        }
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CwShapeDerivatives,
    ::testing::Values(
        Shape_Case{"gauss", 0, {}}, Shape_Case{"lorentz", 1, {}},
        Shape_Case{"mod1_lorentz", 2, {}}, Shape_Case{"mod2_lorentz", 3, {}},
        Shape_Case{"triple_pv", 4, {{Shape1, 0.4}, {X, 0.12}, {Y, 0.15}, {SL, 0.02}, {DL, 0.1}}},
        Shape_Case{"pseudo_voigt", 5, {{Shape1, 0.2}, {X, 0.004}, {Xi, 2.5}}},
        Shape_Case{"pearson7", 6, {{Shape1, 1.5}, {X, 0.5}, {Y, 0.05}},
                   {}, {{Shape1, 0.03}, {X, 0.1}, {Y, 0.35}}},
        Shape_Case{"tch_axial", 7, {{X, 0.05}, {Y, 0.03}, {Xi, 0.3}, {Size1, 0.02}, {SL, 0.02}, {DL, 0.012}},
                   {{Zero, 0.05}, {SyCos, 0.05}, {SySin, 0.05}, {Zero_ph, 0.05}, {SL, 0.05}, {DL, 0.08}}},
        Shape_Case{"split_pv", 11, {{Shape1, 0.3}, {X, 0.002}, {Xi, 1.5}, {Etar0, 0.4}, {Xr, 0.003},
                                    {Ur, 0.05}, {Vr, -0.01}, {Wr, 0.012}, {SL, 0.0005}}},
        Shape_Case{"axial_pv", 12, {{Shape1, 0.2}, {X, 0.004}, {Xi, 2.0}, {SL, 0.02}, {DL, 0.012}},
                   {{Zero, 0.05}, {SyCos, 0.05}, {SySin, 0.05}, {Zero_ph, 0.05}, {SL, 0.05}, {DL, 0.08}}}),
    [](const auto& info) { return info.param.name; });

TEST(CwPeaks, UnreachableAndInactiveReflectionsContributeNothing) {
  Reset_Peak_Shapes();
  Model m;
  Values q = Common();
  m.Set(q, 0);
  Cw_Reflection far = m.refl[0];
  far.h = 9;
  far.k = 9;  // sin^2 theta > 1
  Cw_Peak pk = m.peaks[0];
  Cw_Cycle_Flags flags;
  Calc_Peaks_Cw(0, far, m.pat, m.phases, nullptr, nullptr, true, pk, flags, 0);
  EXPECT_FALSE(pk.Computed);
  EXPECT_TRUE(pk.Stored.empty());
  // A stale stored column of an uncomputed reflection inside the point's range is not used.
  const float x = m.peaks[0].T_B;
  std::vector<float> d(NP - 1, 0.0f);
  const float y0 = m.Count(x, d);
  m.peaks[0].Computed = false;
  std::vector<float> d2(NP - 1, 0.0f);
  const float y1 = m.Count(x, d2);
  EXPECT_LT(y1, 0.01f * y0);
  EXPECT_EQ(d2[Scale - 1] * 0.0f, 0.0f);
  m.phases[0].Active = false;
  Calc_Peaks_Cw(0, m.refl[0], m.pat, m.phases, nullptr, nullptr, true, pk, flags, 0);
  EXPECT_FALSE(pk.Computed);
}

// The instrumental terms of the resolution data act on each reflection alone: GGI joins
// HG^2, CCI joins HL of the TCH shape, and SL_I and DL_I join the phase's axial-divergence
// lengths at the point.
TEST(CwPeaks, InstrumentalTermsOfTheResolutionData) {
  for (int shape : {7, 12}) {
    Reset_Peak_Shapes();
    Model m;
    m.Set(Common(), shape);
    auto peaks_of = [](const Model& mm) {
      std::vector<Cw_Peak> out(mm.refl.size());
      Cw_Cycle_Flags flags;
      for (std::size_t i = 0; i < mm.refl.size(); ++i)
        Calc_Peaks_Cw(static_cast<int>(i), mm.refl[i], mm.pat, mm.phases, nullptr, nullptr, false, out[i], flags, 0);
      return out;
    };
    const std::vector<Cw_Peak> plain = peaks_of(m);
    Model w = m;
    w.refl[1].GGI = 0.002f;
    w.refl[1].CCI = 0.01f;
    const std::vector<Cw_Peak> wide = peaks_of(w);
    EXPECT_NEAR(wide[1].HG * wide[1].HG, plain[1].HG * plain[1].HG + 0.002f, 1e-6f) << shape;
    EXPECT_NEAR(wide[1].HL, plain[1].HL + (shape == 7 ? 0.01f : 0.0f), 1e-6f) << shape;
    EXPECT_EQ(wide[0].HG, plain[0].HG);
    EXPECT_EQ(wide[2].HL, plain[2].HL);
    Model a = m, b = m;
    a.refl[1].SL_I = 0.01f;
    a.refl[1].DL_I = 0.005f;
    b.phases[0][Cw_Slot::SL].value += 0.01f;
    b.phases[0][Cw_Slot::DL].value += 0.005f;
    a.peaks = peaks_of(a);
    b.peaks = peaks_of(b);
    const float x = plain[1].T_B - 0.3f * plain[1].H;
    const float ya = Calc_Profile_Cw(x, 1, 1, 1, a.pat, a.phases, a.refl, a.peaks, {}).yc;
    const float y0 = Calc_Profile_Cw(x, 1, 1, 1, m.pat, m.phases, m.refl, peaks_of(m), {}).yc;
    EXPECT_EQ(ya, Calc_Profile_Cw(x, 1, 1, 1, b.pat, b.phases, b.refl, b.peaks, {}).yc) << shape;
    EXPECT_NE(ya, y0) << shape;
  }
}

// A job code with no structure factor gives no intensity (not the one the reflection held)
// and is counted for the cycle's warning.
TEST(CwPeaks, JobCodesWithoutAStructureFactorGiveNoIntensity) {
  for (int jbt : {0, 1, -1, 2, -2, 3, -3, 4, 5, -5, 6, -6, 10, -10, 15, -15}) EXPECT_TRUE(Cw_Job_Has_Intensity(jbt)) << jbt;
  for (int jbt : {-4, 7, -7, 8, 9, 11}) EXPECT_FALSE(Cw_Job_Has_Intensity(jbt)) << jbt;
  Reset_Peak_Shapes();
  Model m;
  m.Set(Common(), 0);
  Cw_Peak pk = m.peaks[0];
  ASSERT_GT(pk.FF, 0.0f);
  m.phases[0].Jbt = 7;
  Cw_Cycle_Flags flags;
  const Cw_Intensity_Function one = [](int, const Cw_Reflection&, float, std::vector<std::pair<int, float>>&) { return 5.0f; };
  Calc_Peaks_Cw(0, m.refl[0], m.pat, m.phases, one, nullptr, true, pk, flags, 0);
  EXPECT_EQ(pk.FF, 0.0f);
  EXPECT_EQ(flags.No_Structure_Factor, 1);
}

TEST(CwPeaks, NegativeWidthsAreFixedAndFlagged) {
  Reset_Peak_Shapes();
  Model m;
  Values q = Common();
  q[U] = q[V] = q[W] = q[GauSiz] = 0.0;
  q[Strain1] = 0.0;
  q[Y] = -0.1;
  m.Set(q, 7);
  Cw_Peak pk;
  Cw_Cycle_Flags flags;
  m.phases[0][Cw_Slot::W].value = -0.01f;
  Calc_Peaks_Cw(0, m.refl[0], m.pat, m.phases, nullptr, nullptr, false, pk, flags, 0);
  EXPECT_EQ(pk.HG, 1.0e-10f);
  EXPECT_EQ(pk.HL, 1.0e-10f);
  EXPECT_EQ(flags.hg_flag, -1);
  EXPECT_EQ(flags.hl_flag, -1);
}

// A Gaussian width fixed at 1.0e-10 (HG^2 < 0) does not move with the terms of HG^2: the
// count does not depend on them, and their derivatives are zero, not the 1/HG of the square
// root (which gave derivatives some 1e9 too large and froze U, V, W at a false minimum). The
// Lorentzian terms keep theirs. All are checked against central differences of the count.
TEST(CwPeaks, ClampedGaussianWidthGivesItsTermsNoDerivative) {
  Values q = Common();
  q[W] = -0.05;     // HG^2 < 0 at every reflection, whatever the small steps below
  q[X] = 0.05;
  q[Y] = 0.03;
  q[Xi] = 0.3;
  q[Size1] = 0.02;
  q[SL] = 0.02;
  q[DL] = 0.012;
  Model m;
  Reset_Peak_Shapes();
  m.Set(q, 7);
  for (const Cw_Peak& pk : m.peaks) {
    ASSERT_TRUE(pk.HG_Clamped);
    ASSERT_GT(pk.HL, 0.01f);
  }
  for (const Cw_Peak& pk : m.peaks)
    for (float dx : {-0.09f, -0.03f, 0.02f, 0.07f}) {
      const float x = pk.T_B + dx;
      Reset_Peak_Shapes();
      m.Set(q, 7);
      std::vector<float> d(NP - 1, 0.0f);
      const float y = m.Count(x, d);
      ASSERT_GT(y, 0.0f);
      for (int k : {U, V, W, GauSiz, Strain1, X, Y, Size1, Scale}) {
        const double h = 0.005 * std::abs(q[k]);
        Values qp = q, qm = q;
        qp[k] += h;
        qm[k] -= h;
        Model mp, mm;
        mp.Set(qp, 7);
        mm.Set(qm, 7);
        const double fd = (static_cast<double>(mp.Count(x, {})) - mm.Count(x, {})) / (2 * h);
        const double tol = 0.01 * std::abs(fd) + 3e-6 * std::abs(y) / h + 1e-6;
        EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fd, tol) << kNames[k] << " at x " << x;
      }
      for (int k : {U, V, W, GauSiz}) EXPECT_EQ(d[static_cast<std::size_t>(k - 1)], 0.0f) << kNames[k];
    }
}

// Each clamp of the profile, a width fixed at 1.0e-10 when its square or its sum comes out
// negative and the asymmetry factor A held at 1.0e-4, taken across its edge by one value:
// the counts just inside and just outside differ by no more than that step times the larger
// of the two slopes, and the derivatives of every refined value agree with central
// differences of the count on either side of the edge (a clamped quantity moves with none of
// its terms; a Lorentzian width fixed at 1.0e-10 still had the derivatives of X and Y).
struct Clamp_Case {
  std::string name;
  int npr;
  std::map<int, double> values;   // beside the common ones: the clamped quantity is 0 at k = edge
  int k;                          // the value that takes the quantity across its edge
  // The edge of k for the point x (the width clamps: 0), and whether the quantity is clamped.
  std::function<double(const Model&, float x)> edge;
  std::function<bool(const Model&, float x)> clamped;
  // The points: near the peaks, or the one point on the high side whose asymmetry the case
  // clamps.
  std::function<std::vector<float>(const Model&)> points;
};

std::vector<float> Flank_Points(const Model& m) {
  std::vector<float> xs;
  for (const Cw_Peak& pk : m.peaks)
    for (float dx : {-0.06f, -0.02f, 0.0f, 0.015f, 0.05f}) xs.push_back(static_cast<float>(pk.T_B) + dx);
  return xs;
}

// The Berar-Baldinozzi sum at x from the reflection nearest x, and the value of Asy1 that
// brings A = 1 - sum to its floor there.
float Asymmetry_Z(const Model& m, float x, const Cw_Peak*& pk) {
  pk = &m.peaks[1];
  return (x - static_cast<float>(pk->T_B + m.pat.Zero.value + m.pat.SyCos.value * pk->Cos_Shift +
                                 m.pat.SySin.value * pk->Sin_Shift + m.phases[0][Cw_Slot::Zero_ph].value +
                                 m.phases[0][Cw_Slot::SyCos_ph].value * pk->Cos_Shift +
                                 m.phases[0][Cw_Slot::SySin_ph].value * pk->Sin_Shift)) /
         pk->H;
}
double Asymmetry_Edge(const Model& m, float x) {
  const Cw_Peak* pk = nullptr;
  const float z = Asymmetry_Z(m, x, pk);
  float Fa = 0.0f, Fb = 0.0f;
  Calc_Asymmetry_Functions(z, Fa, Fb);
  const Cw_Phase& ph = m.phases[0];
  const double rest = (ph[Cw_Slot::Asy2].value * Fb) / pk->Tan_Th +
                      (ph[Cw_Slot::Asy3].value * Fa + ph[Cw_Slot::Asy4].value * Fb) / pk->Tan_2Th;
  return (1.0 - 1.0e-4 - rest) * pk->Tan_Th / Fa;
}

TEST(CwPeaks, EveryClampIsContinuousAndItsDerivativesFollowTheCount) {
  auto widths_at_zero = [](const Model&, float) { return 0.0; };
  auto hg = [](const Model& m, float) { return m.peaks[0].HG_Clamped; };
  auto hl = [](const Model& m, float) { return m.peaks[0].HL_Clamped; };
  const std::vector<Clamp_Case> cases = {
      // HG^2 = W alone: U, V, GauSiz and the strain 0.
      {"tch_gaussian", 7, {{U, 0.0}, {V, 0.0}, {GauSiz, 0.0}, {Strain1, 0.0}, {X, 0.05}, {Y, 0.03}, {Size1, 0.01}},
       W, widths_at_zero, hg, Flank_Points},
      // HL = Y / cos(theta): X, xi and the size 0.
      {"tch_lorentzian_y", 7, {{X, 0.0}, {Xi, 0.0}, {Size1, 0.0}}, Y, widths_at_zero, hl, Flank_Points},
      // HL = X tan(theta) + the size term.
      {"tch_lorentzian_x", 7, {{Y, 0.0}, {Xi, 0.0}, {Size1, 0.0}}, X, widths_at_zero, hl, Flank_Points},
      {"pseudo_voigt_gaussian", 5,
       {{U, 0.0}, {V, 0.0}, {GauSiz, 0.0}, {Strain1, 0.0}, {Shape1, 0.3}, {X, 0.002}, {Xi, 0.0}},
       W, widths_at_zero, hg, Flank_Points},
      // The high-side width of the split pseudo-Voigt: HR^2 = Wr alone.
      {"split_pv_high_side", 11,
       {{GauSiz, 0.0}, {Strain1, 0.0}, {Ur, 0.0}, {Vr, 0.0}, {DL, 0.0}, {Shape1, 0.3}, {Etar0, 0.4}, {Xi, 0.0}},
       Wr, widths_at_zero, hl, Flank_Points},
      // A = 1 - (Asy1 Fa + ...) / tan(theta) at its floor, at a point on the low side.
      {"asymmetry_factor", 0, {{Asy2, 0.0}, {Asy4, 0.0}}, Asy1, Asymmetry_Edge,
       [](const Model& m, float x) {
         const Cw_Peak* pk = nullptr;
         const float z = Asymmetry_Z(m, x, pk);
         float Fa = 0.0f, Fb = 0.0f;
         Calc_Asymmetry_Functions(z, Fa, Fb);
         const Cw_Phase& ph = m.phases[0];
         return 1.0f - (ph[Cw_Slot::Asy1].value * Fa + ph[Cw_Slot::Asy2].value * Fb) / pk->Tan_Th -
                    (ph[Cw_Slot::Asy3].value * Fa + ph[Cw_Slot::Asy4].value * Fb) / pk->Tan_2Th < 1.0e-4f;
       },
       [](const Model& m) { return std::vector<float>{static_cast<float>(m.peaks[1].T_B) + 0.7f * m.peaks[1].H}; }},
  };
  for (const Clamp_Case& c : cases) {
    SCOPED_TRACE(c.name);
    Values q = Common();
    for (const auto& [k, v] : c.values) q[k] = v;
    Model m;
    Reset_Peak_Shapes();
    m.Set(q, c.npr);
    for (const float x : c.points(m)) {
      SCOPED_TRACE(x);
      const double b = c.edge(m, x);
      // The asymmetry case sweeps A from 1.7e-4 down to -0.7e-4, across 0 and its floor.
      const double eps = c.k == Asy1 ? 6.0e-6 * std::abs(b) : 2.0e-5;
      auto count_at = [&](double v, std::vector<float>& d, bool& is_clamped) {
        Values qv = q;
        qv[c.k] = v;
        Reset_Peak_Shapes();
        Model mv;
        mv.Set(qv, c.npr);
        is_clamped = c.clamped(mv, x);
        d.assign(NP - 1, 0.0f);
        return static_cast<double>(mv.Count(x, d));
      };
      // The side of the edge that clamps: below it for the widths, above it for Asy1.
      const double out_dir = c.k == Asy1 ? 1.0 : -1.0;
      // From 20 steps inside to 20 steps outside: each step moves the count by no more than
      // the step times the larger slope at its ends (twice that where a width's square root
      // starts from 0).
      const auto kk = static_cast<std::size_t>(c.k - 1);
      std::vector<float> d_prev;
      double y_prev = 0.0;
      for (int i = -20; i <= 20; ++i) {
        std::vector<float> d;
        bool cl = false;
        const double y = count_at(b + out_dir * i * eps, d, cl);
        if (i == -20) ASSERT_FALSE(cl);
        if (i == 20) ASSERT_TRUE(cl);
        if (i > -20) {
          const double slope = std::max(std::abs(d_prev[kk]), std::abs(d[kk]));
          EXPECT_LE(std::abs(y - y_prev), 2.5 * eps * slope + 4e-6 * std::abs(y) + 1e-6)
              << "step " << i << ": count " << y_prev << " then " << y;
        }
        y_prev = y;
        d_prev = d;
      }
      // The derivatives on either side, central differences that stay on that side.
      for (const double side : {-1.0, 1.0}) {
        const double v = b + side * 50.0 * eps;
        std::vector<float> d;
        bool cl = false;
        const double y = count_at(v, d, cl);
        EXPECT_EQ(cl, side == out_dir);
        for (int k : {U, V, W, GauSiz, X, Y, Xi, Size1, Strain1, Ur, Vr, Wr, Asy1, Asy3, Scale}) {
          const bool own = k == c.k;
          const double h = own || q[k] == 0.0 ? eps : 0.002 * std::abs(q[k]);
          bool c1 = false, c2 = false;
          std::vector<float> dd;
          Values qp = q, qm = q;
          qp[c.k] = qm[c.k] = v;
          qp[k] += h;
          qm[k] -= h;
          auto count_of = [&](const Values& qq, bool& clp) {
            Reset_Peak_Shapes();
            Model mv;
            mv.Set(qq, c.npr);
            clp = c.clamped(mv, x);
            return static_cast<double>(mv.Count(x, {}));
          };
          const double fd = (count_of(qp, c1) - count_of(qm, c2)) / (2 * h);
          if (c1 != c2) continue;   // a step of another value across the edge
          const double tol = 0.02 * std::abs(fd) + 3e-6 * std::abs(y) / h + 1e-6;
          EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], fd, tol) << kNames[k] << (side == out_dir ? " clamped" : " free");
        }
      }
    }
  }
}

TEST(CwPeaks, IntensityFactorFollowsTheCurrentAngle) {
  Reset_Peak_Shapes();
  Model m;
  Values q = Common();
  m.Set(q, 0);
  const float lp0 = m.peaks[0].Intensity_Factor;
  q[Cell_A] *= 0.994;  // a cell 0.3 % longer
  m.Set(q, 0);
  const float lp1 = m.peaks[0].Intensity_Factor;
  EXPECT_NE(lp0, lp1);
  const float s = std::sin(m.peaks[0].T_B / 2 / 57.29578f), c = std::cos(m.peaks[0].T_B / 2 / 57.29578f);
  const float c2 = std::cos(m.peaks[0].T_B / 57.29578f);
  EXPECT_NEAR(lp1, 2.0f * (1 + c2 * c2) / (s * s * c), 1e-3f * lp1);
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// The factor class fixed once per cycle for each refined parameter is the quantity that the
// reflections' stored entries carry for it.
TEST_P(CwShapeDerivatives, FactorClassesMatchTheStoredQuantities) {
  const Shape_Case& c = GetParam();
  Reset_Peak_Shapes();
  Values q = Common();
  for (const auto& [k, v] : c.values) q[k] = v;
  Model m;
  m.Set(q, c.npr);
  const std::vector<Width_Factor> classes = Profile_Factor_Classes(m.phases[0], m.pat, NP - 1);
  for (const Cw_Peak& pk : m.peaks)
    for (const Stored_Derivative& e : pk.Stored)
      EXPECT_EQ(static_cast<int>(classes[static_cast<std::size_t>(e.number - 1)]), static_cast<int>(e.quantity))
          << c.name << " " << kNames[e.number];
}

// A peak moves with the values that place it by less than a unit in the last place of its
// angle (4e-6 degrees at 40): the count at a point on a flank follows the zero shift in steps
// of 1e-7 degrees as its derivative says, with and without derivatives, instead of standing
// still and then jumping by a whole unit of the angle.
TEST_P(CwShapeDerivatives, CountFollowsPositionChangesBelowTheAnglesLastPlace) {
  const Shape_Case& c = GetParam();
  Values q = Common();
  for (const auto& [k, v] : c.values) q[k] = v;
  Reset_Peak_Shapes();
  Model m;
  m.Set(q, c.npr);
  const float x = static_cast<float>(m.peaks[1].T_B) + 0.03f;
  std::vector<float> d(NP - 1, 0.0f);
  const double y0 = m.Count(x, d);
  const double slope = d[Zero - 1];
  ASSERT_GT(std::abs(slope) * 4.0e-6, 100.0 * 6.0e-8 * std::abs(y0)) << c.name << ": the point is not on a flank";
  const double step = 1.0e-7;
  double worst = 0.0;
  for (int k = 1; k <= 40; ++k) {
    Values qk = q;
    qk[Zero] += k * step;
    for (const bool with_derivatives : {true, false}) {
      Reset_Peak_Shapes();
      Model mk;
      mk.Set(qk, c.npr);
      std::vector<float> dk(with_derivatives ? NP - 1 : 0, 0.0f);
      const double moved = static_cast<double>(mk.Count(x, dk)) - y0;
      // The zero itself in single precision: what it moved by, not k steps.
      const double dz = static_cast<double>(static_cast<float>(qk[Zero])) - static_cast<double>(static_cast<float>(q[Zero]));
      worst = std::max(worst, std::abs(moved - slope * dz) / (std::abs(slope) * 40.0 * step));
    }
  }
  // Within a tenth of the whole move and a few units of the count's last place. The range and
  // weights of the axial-divergence quadrature follow the angle in single precision: a
  // quarter of the move there (a whole unit of the angle, twice the move, before).
  const double allowed = c.npr == 7 || c.npr == 12 ? 0.25 : 0.1;
  EXPECT_LT(worst, allowed + 8.0 * 6.0e-8 * std::abs(y0) / (std::abs(slope) * 40.0 * step)) << c.name;
}

TEST(CwModelMap, PhaseValuesNumbersAndMultipliersFromTheModel) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.Size_For(1);
  auto& rec = Pcr_Model_State().Phases[1];
  rec.Pp[0].Npr = 7;
  rec.Pp[0].Ph_Shift = 1;
  pp.V(2, 1, 1) = 0.5f;   // Scale
  pp.N(2, 1, 1) = 3;
  pp.C(2, 1, 1) = 1.0f;
  pp.V(2, 33, 1) = 0.2f;  // LorStr: xi
  pp.N(2, 33, 1) = 7;
  pp.C(2, 33, 1) = -0.5f;
  pp.V(2, 42, 1) = 0.01f;  // D_L
  pp.V(2, 96, 1) = 0.03f;  // phase SyCos
  const Cw_Phase ph = Cw_Phase_From_Model(2, 1);
  EXPECT_EQ(ph.Npr, 7);
  EXPECT_TRUE(ph.Ph_Shift);
  EXPECT_EQ(ph[Cw_Slot::Scale].value, 0.5f);
  EXPECT_EQ(ph[Cw_Slot::Scale].number, 3);
  EXPECT_EQ(ph[Cw_Slot::Xi].number, 7);
  EXPECT_EQ(ph[Cw_Slot::Xi].mult, -0.5f);
  EXPECT_EQ(ph[Cw_Slot::DL].value, 0.01f);
  EXPECT_EQ(ph[Cw_Slot::DL].number, 0);
  EXPECT_EQ(ph[Cw_Slot::SyCos_ph].value, 0.03f);
  const std::vector<Width_Factor> c = Profile_Factor_Classes(ph, Cw_Pattern{}, 8);
  EXPECT_EQ(c[2], Width_Factor::Intensity);
  EXPECT_EQ(c[6], Width_Factor::Xi);
  pp.Clear();
  rec = Phase_Record{};
}

}  // namespace
}  // namespace rivano
