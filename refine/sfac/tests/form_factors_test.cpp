#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "lib/reflections/reflections.h"
#include "refine/sfac/form_factors.h"

namespace rivano {
namespace {

using cd = std::complex<double>;

Strf_Species Carbonish() {
  Strf_Species s;
  s.Coeff = {2.31, 20.84, 1.02, 10.21, 1.59, 0.57, 0.87, 51.65, 0.22};
  s.Z = 6;
  s.Dfp = 0.02;
  s.Dfpp = 0.01;
  return s;
}

gemlat::Cell_Type Cell(float a, float b, float c, float al, float be, float ga) {
  gemlat::Cell_Type cell;
  gemlat::Set_Cell_From_Params({a, b, c}, {al, be, ga}, cell);
  return cell;
}

M3 Orth_Cr_Of(const gemlat::Cell_Type& c) {
  M3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = c.Orth_Cr_cel[i][j];
  return m;
}

Slot_Array Object_Slots(const std::string& typ) {
  Slot_Array s{};
  if (typ == "ANOM") {
    s[18] = 0.3;
    s[19] = 1.7;
  } else if (typ == "SPHS") {
    s[18] = 1.4;
    s[19] = 0.8;
  } else if (typ == "SPHE1" || typ == "SPHE2") {
    s[18] = 2.1;
    s[19] = 1.3;
    s[20] = typ == "SPHE1" ? 1 : 2;
  } else if (typ == "CYLI") {
    s[18] = 1.2;
    s[19] = 2.5;
    s[20] = 3.1;
    s[28] = 0.7;
    s[29] = 1.4;
  } else if (typ == "PARA") {
    s[18] = 1.1;
    s[19] = 0.6;
    s[20] = 1.9;
    s[21] = 2.2;
    s[22] = 1.3;
    s[23] = 0.8;
    s[28] = 1.2;
    s[29] = -0.4;
  } else if (typ == "ELLI") {
    s[18] = 1.0;
    s[19] = 1.8;
    s[20] = 2.6;
    s[21] = 1.6;
    s[28] = 0.9;
    s[29] = -0.3;
    s[30] = 0.5;
  }
  s[25] = 0.4;   // Phi
  s[26] = 1.1;   // Th.
  s[27] = -0.7;  // Chi
  return s;
}

std::string Kind(const std::string& t) { return t.substr(0, 4); }

// Every slot derivative of g against central differences, for every kind, at general
// directions and at directions along an object's axis.
TEST(ObjectFormFactor, SlotDerivativesAgreeWithCentralDifferences) {
  const gemlat::Cell_Type cell = Cell(5.2f, 6.1f, 7.3f, 90, 104, 90);
  const M3 oc = Orth_Cr_Of(cell);
  const Strf_Species sp = Carbonish();
  for (const std::string typ : {"ANOM", "SPHS", "SPHE1", "SPHE2", "CYLI", "PARA", "ELLI"}) {
    for (const auto& h : {std::array<double, 3>{1, 2, -1}, std::array<double, 3>{3, 0, 1}}) {
      SCOPED_TRACE(typ + " h " + std::to_string(h[0]) + std::to_string(h[1]) + std::to_string(h[2]));
      const Slot_Array s0 = Object_Slots(typ);
      const double ss = 0.07;
      Slot_Array dr{}, di{};
      const Form_Factor_Value g = Calc_Object_Form_Factor(Kind(typ), sp, 0, oc, s0, ss, h, &dr, &di);
      EXPECT_TRUE(std::isfinite(g.re));
      for (int p = 19; p <= 31; ++p) {
        const auto k = static_cast<std::size_t>(p - 1);
        if (p == 21 && typ.rfind("SPHE", 0) == 0) continue;   // the profile code
        // The cylinder's Bessel functions are the library's single-precision ones: its values
        // move in steps of some 1e-7 of themselves, and its differences take a wider step.
        const bool cyl = typ == "CYLI";
        const double hstep = (cyl ? 1e-3 : 1e-6) * std::max(1.0, std::abs(s0[k]));
        const double tol = cyl ? 2e-4 : 1e-6;
        auto at = [&](double d) {
          Slot_Array s = s0;
          s[k] += d;
          return Calc_Object_Form_Factor(Kind(typ), sp, 0, oc, s, ss, h, nullptr, nullptr);
        };
        const Form_Factor_Value a = at(hstep), b = at(-hstep);
        const double nr = (a.re - b.re) / (2 * hstep), ni = (a.im - b.im) / (2 * hstep);
        EXPECT_NEAR(dr[k], nr, tol * std::max(1.0, std::abs(nr))) << "slot " << p;
        EXPECT_NEAR(di[k], ni, tol * std::max(1.0, std::abs(ni))) << "slot " << p;
      }
    }
  }
}

TEST(ObjectFormFactor, LimitsAlongAxesAndAtTheOrigin) {
  const gemlat::Cell_Type cell = Cell(5, 5, 5, 90, 90, 90);
  const M3 oc = Orth_Cr_Of(cell);
  const Strf_Species sp = Carbonish();
  // Spheres of unit scale tend to 1 at Q -> 0, whatever the profile.
  for (const std::string typ : {"SPHE1", "SPHE2"}) {
    Slot_Array s = Object_Slots(typ);
    s[19] = 1;
    EXPECT_NEAR(Calc_Object_Form_Factor("SPHE", sp, 0, oc, s, 0.0, {0, 0, 0}, nullptr, nullptr).re, 1.0, 1e-15);
    EXPECT_NEAR(Calc_Object_Form_Factor("SPHE", sp, 0, oc, s, 1e-9, {0, 0, 1}, nullptr, nullptr).re, 1.0, 1e-6);
    s[18] = 0;   // radius 0: the value at x = 0
    EXPECT_EQ(Calc_Object_Form_Factor("SPHE", sp, 0, oc, s, 0.1, {0, 0, 1}, nullptr, nullptr).re, 1.0);
  }
  // Objects with their axis along c seen along and nearly along it: continuous, neither
  // 0 (cylinder) nor 1 (box).
  for (const std::string typ : {"CYLI", "PARA"}) {
    SCOPED_TRACE(typ);
    Slot_Array s = Object_Slots(typ);
    s[25] = s[26] = s[27] = 0;
    const double ss = 0.04;   // |h| = 1/(2 sqrt(ss)) ... h = (0, 0, 2) on a 5 A cell
    const double on = Calc_Object_Form_Factor(typ, sp, 0, oc, s, ss, {0, 0, 2}, nullptr, nullptr).re;
    const double near = Calc_Object_Form_Factor(typ, sp, 0, oc, s, ss, {1e-5, 0, 2}, nullptr, nullptr).re;
    EXPECT_NEAR(on, near, 1e-6 * std::abs(on));
    EXPECT_GT(std::abs(on), 1e-3);
    // Across the axis too.
    const double across = Calc_Object_Form_Factor(typ, sp, 0, oc, s, ss, {2, 0, 0}, nullptr, nullptr).re;
    const double across_near = Calc_Object_Form_Factor(typ, sp, 0, oc, s, ss, {2, 1e-5, 1e-5}, nullptr, nullptr).re;
    EXPECT_NEAR(across, across_near, 1e-6 * std::max(1.0, std::abs(across)));
    // At Q -> 0 the amplitude is the size: pi R^2 L per part (cylinder), 8abc (box).
    const double zero = Calc_Object_Form_Factor(typ, sp, 0, oc, s, 0.0, {0, 0, 0}, nullptr, nullptr).re;
    const double expect = typ == "CYLI" ? 3.141592653589793 * s[20] * (s[28] * s[18] * s[18] + s[29] * s[19] * s[19])
                                        : 8 * (s[28] * s[18] * s[19] * s[20] + s[29] * s[21] * s[22] * s[23]);
    EXPECT_NEAR(zero, expect, 1e-12 * std::abs(expect));
  }
  // An ellipsoid with nu = 1 is three spheres: the angles do not matter.
  Slot_Array e = Object_Slots("ELLI");
  e[21] = 1;
  const double g1 = Calc_Object_Form_Factor("ELLI", sp, 0, oc, e, 0.05, {1, 1, 0}, nullptr, nullptr).re;
  e[25] = 2.0;
  e[26] = -0.3;
  e[27] = 0.9;
  EXPECT_NEAR(Calc_Object_Form_Factor("ELLI", sp, 0, oc, e, 0.05, {1, 1, 0}, nullptr, nullptr).re, g1, 1e-12);
  // ANOM: the derivatives are exactly 1; other types are point atoms with zero derivatives.
  Slot_Array dr{}, di{};
  Calc_Object_Form_Factor("ANOM", sp, 0, oc, Object_Slots("ANOM"), 0.05, {1, 0, 0}, &dr, &di);
  EXPECT_EQ(dr[18], 1.0);
  EXPECT_EQ(di[19], 1.0);
  for (const std::string typ : {"MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT", "XXXX"}) {
    dr.fill(5);
    di.fill(5);
    const Form_Factor_Value g = Calc_Object_Form_Factor(typ, sp, 0, oc, Object_Slots("CYLI"), 0.05, {1, 0, 0}, &dr, &di);
    EXPECT_EQ(g.re, 1.0);
    EXPECT_EQ(g.im, 0.0);
    for (int p = 0; p < Atom_Slots; ++p) EXPECT_EQ(dr[static_cast<std::size_t>(p)] + di[static_cast<std::size_t>(p)], 0.0);
  }
}

// On a hexagonal cell the scattering vector of h' = (1, 0, 0) is a*, 30 degrees off a: a box
// with its edges along the Cartesian axes sees the direction of a*.
TEST(ObjectFormFactor, DirectionOfTheReciprocalVector) {
  const gemlat::Cell_Type cell = Cell(4.0f, 4.0f, 6.0f, 90, 90, 120);
  const M3 oc = Orth_Cr_Of(cell);
  Slot_Array s = Object_Slots("PARA");
  s[25] = s[26] = s[27] = 0;   // box axes along x, y, z
  s[29] = 0;                   // one box
  const double ss = 0.25 / (4.0 * 4.0 * 0.75);   // d(100) = a sin 60
  const gemlat::Vec3f u = gemlat::Calc_Unit_Cartesian_Hkl(gemlat::Vec3f{1, 0, 0}, cell);
  // The matrix applied to h' as if it were a direct-space vector points elsewhere.
  std::array<double, 3> w{oc[0][0], oc[1][0], oc[2][0]};
  const double wl = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  ASSERT_GT(std::abs(w[0] / wl - u[0]) + std::abs(w[1] / wl - u[1]), 0.1);
  const double Q = 12.566370614359172 * std::sqrt(ss);
  auto sinc = [](double y) { return y == 0 ? 1.0 : std::sin(y) / y; };
  const double expect = s[28] * 8 * s[18] * s[19] * s[20] * sinc(Q * s[18] * u[0]) * sinc(Q * s[19] * u[1]) *
                        sinc(Q * s[20] * u[2]);
  EXPECT_NEAR(Calc_Object_Form_Factor("PARA", Carbonish(), 0, oc, s, ss, {1, 0, 0}, nullptr, nullptr).re, expect,
              1e-5 * std::abs(expect));
}

TEST(ObjectFormFactor, SetupListing) {
  Slot_Array s = Object_Slots("CYLI");
  s[0] = 0.25;
  const std::vector<std::string> L = Object_Setup_Listing("Tube", "CYLI", s);
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[0], "Form factor option");
  EXPECT_EQ(L[1], std::string(52, '='));
  EXPECT_EQ(L[2].rfind(" ==> Tube   0.25000", 0), 0u);
  EXPECT_NE(L[2].find("Height=   3.10000"), std::string::npos);
  EXPECT_NE(L[2].find("Th.=   1.10000   Phi=   0.40000   Chi=  -0.70000"), std::string::npos);
  EXPECT_EQ(Object_Setup_Listing("Ell", "ELLI", Object_Slots("ELLI"))[2].find("D.sh3") != std::string::npos, true);
  EXPECT_TRUE(Object_Setup_Listing("X", "SPHE", s).empty());
}

Sash_Definition Sash(bool ylmp, std::vector<std::array<int, 3>> idx) {
  Sash_Definition d;
  d.Ylmp = ylmp;
  d.N = static_cast<int>(idx.size());
  for (std::size_t i = 0; i < idx.size(); ++i) d.Index[i] = idx[i];
  d.M = M3{{{0.8, 0.6, 0}, {-0.6, 0.8, 0}, {0, 0, 1}}};
  return d;
}

TEST(SashFormFactor, SphericalTermAndOddTerms) {
  const gemlat::Cell_Type cell = Cell(4.5f, 5.5f, 6.5f, 90, 90, 120);
  const Strf_Species sp = Carbonish();
  Slot_Array s{};
  s[18] = 0.9;
  s[19] = 1.6;
  s[20] = 1.0;
  const Sash_Definition y00 = Sash(true, {{0, 0, 1}});
  const double ss = 0.06;
  const double f = sp.Coeff[0] * std::exp(-sp.Coeff[1] * ss) + sp.Coeff[2] * std::exp(-sp.Coeff[3] * ss) +
                   sp.Coeff[4] * std::exp(-sp.Coeff[5] * ss) + sp.Coeff[6] * std::exp(-sp.Coeff[7] * ss) +
                   sp.Coeff[8] + sp.Dfp;
  const double x = 12.566370614359172 * std::sqrt(ss) * s[18];
  for (const auto& h : {std::array<double, 3>{1, 0, 0}, std::array<double, 3>{1, 2, 3}}) {
    const Form_Factor_Value g = Calc_Sash_Form_Factor(y00, sp, 0, cell, s, ss, h, nullptr, nullptr);
    EXPECT_NEAR(g.re, s[19] * f * std::sin(x) / x, 2e-7 * f);
    EXPECT_NEAR(g.im, s[19] * sp.Dfpp * std::sin(x) / x, 2e-7);
  }
  const Form_Factor_Value g0 = Calc_Sash_Form_Factor(y00, sp, 0, cell, s, 1e-12, {1, 0, 0}, nullptr, nullptr);
  EXPECT_NEAR(g0.re, s[19] * (sp.Coeff[0] + sp.Coeff[2] + sp.Coeff[4] + sp.Coeff[6] + sp.Coeff[8] + sp.Dfp), 1e-5);
  // A pure l = 1 density with a real amplitude gives a purely imaginary form factor.
  Strf_Species real = sp;
  real.Dfpp = 0;
  const Form_Factor_Value g1 = Calc_Sash_Form_Factor(Sash(true, {{1, 0, 1}}), real, 0, cell, s, ss, {1, 1, 2}, nullptr, nullptr);
  EXPECT_EQ(g1.re, 0.0);
  EXPECT_GT(std::abs(g1.im), 1e-3);
}

TEST(SashFormFactor, SlotDerivativesAgreeWithCentralDifferences) {
  const gemlat::Cell_Type cell = Cell(4.5f, 5.5f, 6.5f, 90, 95, 120);
  const Strf_Species sp = Carbonish();
  // Terms not in order of l: the Bessel functions are taken up to the largest.
  for (const Sash_Definition& def : {Sash(true, {{2, 1, 1}, {0, 0, 1}, {3, 2, 0}, {1, 1, 1}}),
                                     Sash(false, {{4, 1, 0}, {0, 1, 0}, {6, 1, 0}})}) {
    Slot_Array s{};
    s[18] = 0.7;
    s[19] = 1.2;
    for (int i = 0; i < def.N; ++i) s[static_cast<std::size_t>(20 + i)] = 0.5 - 0.3 * i;
    const std::array<double, 3> h{1, -2, 3};
    const double ss = 0.09;
    for (int jtyp : {0, 4}) {
      Slot_Array dr{}, di{};
      Calc_Sash_Form_Factor(def, sp, jtyp, cell, s, ss, h, &dr, &di);
      for (int p = 19; p <= 20 + def.N; ++p) {
        const auto k = static_cast<std::size_t>(p - 1);
        const double st = 1e-6;
        Slot_Array a = s, b = s;
        a[k] += st;
        b[k] -= st;
        const Form_Factor_Value ga = Calc_Sash_Form_Factor(def, sp, jtyp, cell, a, ss, h, nullptr, nullptr);
        const Form_Factor_Value gb = Calc_Sash_Form_Factor(def, sp, jtyp, cell, b, ss, h, nullptr, nullptr);
        EXPECT_NEAR(dr[k], (ga.re - gb.re) / (2 * st), 1e-6 * std::max(1.0, std::abs(dr[k]))) << p;
        EXPECT_NEAR(di[k], (ga.im - gb.im) / (2 * st), 1e-6 * std::max(1.0, std::abs(di[k]))) << p;
      }
    }
  }
}

// The form factors inside the nuclear structure factor: an acentric phase with a SASH atom
// carrying odd terms and an oriented cylinder; the intensity is the average of |F(h)|^2
// and |F(-h)|^2 and its form-factor slot derivatives agree with central differences.
TEST(FormFactorsInStructureFactor, FriedelAverageAndDerivatives) {
  const gemlat::Cell_Type cell = Cell(5.0f, 5.0f, 7.0f, 90, 90, 90);
  Strf_Phase ph;
  ph.Ops.resize(2);
  ph.Ops[1].R = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};   // a fourfold axis along c
  ph.Ops[1].t = {0, 0, 0.25};
  ph.Species = {Carbonish()};
  Strf_Atom a1, a2, a3;
  a1.Species = -1;
  a1.Slot[0] = 0.1;
  a1.Slot[1] = 0.2;
  a1.Slot[2] = 0.3;
  a1.Slot[3] = 0.5;
  a1.Slot[4] = 1.0;
  a1.Slot[18] = 0.6;
  a1.Slot[19] = 1.1;
  a1.Slot[20] = 0.8;
  a1.Slot[21] = 0.45;
  a1.N_t = 2;
  a2 = a1;
  a2.Slot = Object_Slots("CYLI");
  a2.Slot[0] = 0.6;
  a2.Slot[1] = 0.1;
  a2.Slot[2] = 0.7;
  a2.Slot[3] = 0.3;
  a2.Slot[4] = 0.5;
  a3.Species = 1;
  a3.Slot[0] = 0.35;
  a3.Slot[1] = 0.8;
  a3.Slot[2] = 0.05;
  a3.Slot[4] = 1;
  ph.Atoms = {a1, a2, a3};
  Strf_Form_Factors model;
  model.Atoms = {{"SASH", 1, 1}, {"CYLI", 1, 0}, {"", 0, 0}};
  model.Sash = {Sash(true, {{0, 0, 1}, {1, 0, 1}})};
  model.Cell = cell;
  model.Orth_Cr = Orth_Cr_Of(cell);
  ph.Form_Factor = Make_Form_Factor(ph, model);
  const std::array<double, 3> h{1, 2, 3};
  const double ss = 0.25 * (1.0 / 25 + 4.0 / 25 + 9.0 / 49);
  // F(h) from its definition.
  auto direct = [&](std::array<double, 3> hh) {
    cd F = 0;
    for (std::size_t j = 0; j < ph.Atoms.size(); ++j) {
      const Strf_Atom& at = ph.Atoms[j];
      double f, fpp;
      Scattering_Amplitude(ph, at, ss, f, fpp);
      for (const Strf_Operator& o : ph.Ops) {
        std::array<double, 3> r{};
        for (int c = 0; c < 3; ++c) r[c] = hh[0] * o.R[0][c] + hh[1] * o.R[1][c] + hh[2] * o.R[2][c];
        const double phi = Two_Pi_Strf * (r[0] * at.Slot[0] + r[1] * at.Slot[1] + r[2] * at.Slot[2] +
                                          hh[0] * o.t[0] + hh[1] * o.t[1] + hh[2] * o.t[2]);
        Form_Factor_Value g;
        if (at.Species < 0) g = ph.Form_Factor(static_cast<int>(j), r, ss, nullptr, nullptr);
        F += at.Slot[4] * std::exp(-ss * at.Slot[3]) * cd(f, fpp) * cd(g.re, g.im) * std::polar(1.0, phi);
      }
    }
    return F;
  };
  std::vector<double> d(ph.Atoms.size() * Atom_Slots);
  const Strf_Result r = Calc_Strf_Nuclear_Slots(ph, h, ss, 0, 0, d);
  const cd Fp = direct(h), Fm = direct({-h[0], -h[1], -h[2]});
  ASSERT_GT(std::abs(std::norm(Fp) - std::norm(Fm)), 1e-4);
  EXPECT_NEAR(r.fc2, 0.5 * (std::norm(Fp) + std::norm(Fm)), 1e-9 * r.fc2);
  for (std::size_t j = 0; j < 2; ++j) {
    for (int p : {19, 20, 21, 22, 26, 27, 28, 29, 30}) {
      const auto k = static_cast<std::size_t>(p - 1);
      if (j == 0 && p > 22) continue;
      // Atom 1 is the cylinder of single-precision Bessel functions (a wider step).
      const double x = ph.Atoms[j].Slot[k], st = j == 1 ? 1e-3 : 1e-6;
      ph.Atoms[j].Slot[k] = x + st;
      const double up = Calc_Strf_Nuclear_Slots(ph, h, ss, 0, 0, {}).fc2;
      ph.Atoms[j].Slot[k] = x - st;
      const double dn = Calc_Strf_Nuclear_Slots(ph, h, ss, 0, 0, {}).fc2;
      ph.Atoms[j].Slot[k] = x;
      const double num = (up - dn) / (2 * st);
      EXPECT_NEAR(d[j * Atom_Slots + k], num, (j == 1 ? 2e-4 : 1e-5) * std::max(1.0, std::abs(num)))
          << "atom " << j << " slot " << p;
    }
  }
}

}  // namespace
}  // namespace rivano
