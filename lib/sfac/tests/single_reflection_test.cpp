// |F|^2 of one reflection and its derivatives, checked against central differences of
// |F|^2 itself.
#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/sfac/single_reflection.h"
#include "lib/sfac/structure_factors.h"
#include "lib/sfac/tests/sfac_test_support.h"

namespace gemlat {
namespace {

// Three atoms in P 21 21 21: an anisotropic iron, an oxygen and a silicon.
Atom_List_Type Acentric_Atoms() {
  Atom_List_Type atoms = testing::Atoms({{"Fe1", "Fe", "Fe", {0.11f, 0.23f, 0.37f}, 1.0f, 0.0f},
                                          {"O1", "O", "O", {0.41f, 0.07f, 0.19f}, 0.8f, 0.9f},
                                          {"Si1", "Si", "Si", {0.27f, 0.61f, 0.03f}, 1.0f, 0.5f}});
  atoms.Atoms[0].Th_Type = "aniso";
  atoms.Atoms[0].U = {0.004f, 0.006f, 0.008f, 0.001f, -0.0005f, 0.0007f};
  return atoms;
}

// The eleven parameters of an atom as the derivative routine orders them.
float& Parameter(Atom_Type& a, int p) {
  if (p < 3) return a.X[static_cast<std::size_t>(p)];
  if (p == 3) return a.Occ;
  if (p == 4) return a.Biso;
  return a.U[static_cast<std::size_t>(p - 5)];
}
void Set_Code(Atom_Type& a, int p, int code, float mult) {
  if (p < 3) {
    a.X_Code[static_cast<std::size_t>(p)] = code;
    a.X_Mult[static_cast<std::size_t>(p)] = mult;
  } else if (p == 3) {
    a.Occ_Code = code;
    a.Occ_Mult = mult;
  } else if (p == 4) {
    a.Biso_Code = code;
    a.Biso_Mult = mult;
  } else {
    a.U_Code[static_cast<std::size_t>(p - 5)] = code;
    a.U_Mult[static_cast<std::size_t>(p - 5)] = mult;
  }
}

// Every parameter of every atom gets its own code; the check compares each entry with
// the central difference of F2 over that parameter. For an isotropic atom the betas are
// differentiated at zero anisotropy: the difference makes it anisotropic with +-h.
void Check_Derivatives(const std::string& mode, const std::function<float(const Atom_List_Type&)>& f2_of,
                       const std::function<void(Atom_List_Type&, std::vector<float>&)>& derivs, Atom_List_Type atoms,
                       bool betas_too) {
  const int nat = atoms.N_Atoms;
  int code = 0;
  for (int j = 0; j < nat; ++j)
    for (int p = 0; p < 11; ++p)
      if (p < 5 || betas_too) Set_Code(atoms.Atoms[static_cast<std::size_t>(j)], p, ++code, 1.0f);
  std::vector<float> d(static_cast<std::size_t>(code), 0.0f);
  derivs(atoms, d);
  code = 0;
  for (int j = 0; j < nat; ++j)
    for (int p = 0; p < 11; ++p) {
      if (!(p < 5 || betas_too)) continue;
      ++code;
      const float h = p < 3 ? 4e-3f : (p == 3 ? 2e-2f : (p == 4 ? 0.1f : 1e-3f));
      // Central differences at h and h/2, combined so that the h^2 terms cancel: a step
      // large enough that the single-precision noise of F2 stays small beside the change.
      auto central = [&](float step) {
        Atom_List_Type up = atoms, down = atoms;
        Atom_Type& u = up.Atoms[static_cast<std::size_t>(j)];
        Atom_Type& w = down.Atoms[static_cast<std::size_t>(j)];
        if (p >= 5 && u.Th_Type != "aniso") {
          u.Th_Type = w.Th_Type = "aniso";
          u.U = w.U = {};
        }
        Parameter(u, p) += step;
        Parameter(w, p) -= step;
        return (static_cast<double>(f2_of(up)) - f2_of(down)) / (2.0 * step);
      };
      const double numeric = (4.0 * central(h / 2) - central(h)) / 3.0;
      const double analytic = d[static_cast<std::size_t>(code - 1)];
      const double noise = 4e-6 * f2_of(atoms) / h;
      EXPECT_NEAR(analytic, numeric, 1e-3 * std::fabs(numeric) + noise + 1e-3)
          << mode << " atom " << j + 1 << " parameter " << p;
    }
}

TEST(SingleReflection, DerivativesOfHklAreThoseOfCentralDifferences) {
  const Space_Group_Type g = testing::Group("P 21 21 21");
  const Atom_List_Type atoms = Acentric_Atoms();
  for (const char* radiation : {"X", "E", "N"}) {
    Setup_Structure_Factor_Tables(atoms, radiation[0] == 'X' ? "XRA" : (radiation[0] == 'E' ? "ELE" : "NUC"),
                                  1.5406f);
    ASSERT_FALSE(SF_Error) << SF_Error_Message;
    for (const char* mode : {"S", "P"})
      for (const Vec3i hkl : {Vec3i{1, 2, 3}, Vec3i{3, 1, 2}, Vec3i{2, 0, 1}}) {
        const float s2 = 0.02f + 0.003f * static_cast<float>(hkl[0] * hkl[0] + hkl[1] + hkl[2]);
        auto f2_of = [&](const Atom_List_Type& a) {
          float f2 = 0;
          Calc_Structure_Factor_Hkl(mode, radiation, hkl, s2, a, g, f2);
          return f2;
        };
        auto derivs = [&](Atom_List_Type& a, std::vector<float>& d) {
          float f2 = 0;
          Calc_Structure_Factor_Hkl(mode, radiation, hkl, s2, a, g, f2, &d);
        };
        SCOPED_TRACE(std::string(radiation) + mode + " " + std::to_string(hkl[0]) + std::to_string(hkl[1]) +
                     std::to_string(hkl[2]));
        Check_Derivatives(mode, f2_of, derivs, atoms, true);
      }
  }
}

TEST(SingleReflection, DerivativesOfTabulatedReflections) {
  const Space_Group_Type g = testing::Group("P 21 21 21");
  Atom_List_Type atoms = Acentric_Atoms();
  Reflection_List_Type refs = testing::Reflections({{1, 2, 3, 0.31f, 0, 0}, {2, 1, 1, 0.22f, 0, 0}});
  Prepare_Reflist_SF_Tables(refs, atoms, g, "XRA", 1.5406f);
  ASSERT_FALSE(SF_Error) << SF_Error_Message;
  for (int r = 1; r <= 2; ++r) {
    const float s = refs.Reflections[static_cast<std::size_t>(r - 1)].SinTh_Lda;
    auto f2_of = [&](const Atom_List_Type& a) {
      // Occupancy and Biso are read from TOcc: the table follows the atoms.
      Fill_TOcc_Table(refs, a);
      float f2 = 0;
      Calc_Structure_Factor_Ref("S", "XRA", r, s * s, a, g, f2);
      return f2;
    };
    auto derivs = [&](Atom_List_Type& a, std::vector<float>& d) {
      Fill_TOcc_Table(refs, a);
      float f2 = 0;
      Calc_Structure_Factor_Ref("S", "XRA", r, s * s, a, g, f2, &d);
    };
    Check_Derivatives("S", f2_of, derivs, atoms, true);
  }
}

TEST(SingleReflection, SignsAndSharedCodes) {
  const Space_Group_Type g = testing::Group("P 21 21 21");
  Atom_List_Type atoms = Acentric_Atoms();
  Setup_Structure_Factor_Tables(atoms, "XRA", 1.5406f);
  const Vec3i hkl{1, 2, 3};
  float f2 = 0;
  std::vector<float> one(1, 0.0f), two(2, 0.0f);
  // x of atom 1 with a positive and with a negative multiplier.
  atoms.Atoms[0].X_Code[0] = 1;
  atoms.Atoms[0].X_Mult[0] = 1.0f;
  Calc_Structure_Factor_Hkl("S", "X", hkl, 0.1f, atoms, g, f2, &one);
  atoms.Atoms[0].X_Mult[0] = -0.5f;
  Calc_Structure_Factor_Hkl("S", "X", hkl, 0.1f, atoms, g, f2, &two);
  EXPECT_EQ(two[0], -one[0]);
  // Two parameters on one code add their terms.
  std::vector<float> a(1, 0.0f), b(1, 0.0f), both(1, 0.0f);
  Atom_List_Type only_x = Acentric_Atoms(), only_y = Acentric_Atoms(), xy = Acentric_Atoms();
  only_x.Atoms[0].X_Code[0] = 1;
  only_y.Atoms[1].X_Code[1] = 1;
  xy.Atoms[0].X_Code[0] = 1;
  xy.Atoms[1].X_Code[1] = 1;
  Calc_Structure_Factor_Hkl("S", "X", hkl, 0.1f, only_x, g, f2, &a);
  Calc_Structure_Factor_Hkl("S", "X", hkl, 0.1f, only_y, g, f2, &b);
  Calc_Structure_Factor_Hkl("S", "X", hkl, 0.1f, xy, g, f2, &both);
  EXPECT_FLOAT_EQ(both[0], a[0] + b[0]);
  // A code past the caller's vector is left out rather than written past its end.
  Atom_List_Type far = Acentric_Atoms();
  far.Atoms[0].Occ_Code = 5;
  std::vector<float> small(2, 0.0f);
  Calc_Structure_Factor_Hkl("S", "X", hkl, 0.1f, far, g, f2, &small);
  EXPECT_EQ(small, std::vector<float>(2, 0.0f));
  // An atom of zero occupancy has a finite occupancy derivative.
  Atom_List_Type empty_site = Acentric_Atoms();
  empty_site.Atoms[1].Occ = 0.0f;
  empty_site.Atoms[1].Occ_Code = 1;
  std::vector<float> occ(1, 0.0f);
  Calc_Structure_Factor_Hkl("S", "X", hkl, 0.1f, empty_site, g, f2, &occ);
  EXPECT_TRUE(std::isfinite(occ[0]));
  EXPECT_NE(occ[0], 0.0f);
}

TEST(SingleReflection, ModesRadiationsAndCentring) {
  // Centrosymmetric at the origin without anomalous terms: B = 0, F2 = A1^2.
  const Space_Group_Type rutile = testing::Group("P 42/m n m");
  const Atom_List_Type ti_o =
      testing::Atoms({{"Ti", "Ti", "Ti", {0, 0, 0}, 0.125f, 0.4f}, {"O", "O", "O", {0.3f, 0.3f, 0}, 0.25f, 0.5f}});
  Setup_Structure_Factor_Tables(ti_o, "XRA");
  float single = 0, powder = 0;
  std::complex<float> f;
  Calc_Structure_Factor_Hkl("S", "X", {1, 1, 0}, 0.0237f, ti_o, rutile, single, nullptr, &f);
  Calc_Structure_Factor_Hkl("p", "X", {1, 1, 0}, 0.0237f, ti_o, rutile, powder);
  EXPECT_EQ(f.imag(), 0.0f);
  EXPECT_FLOAT_EQ(single, f.real() * f.real());
  EXPECT_FLOAT_EQ(powder, single) << "without dispersion the powder quantity is |F|^2";
  // With dispersion (Cu): B = A2, and the powder quantity differs from |F|^2 only in
  // acentric groups.
  Setup_Structure_Factor_Tables(ti_o, "XRA", 1.54f);
  Calc_Structure_Factor_Hkl("S", "X", {1, 1, 0}, 0.0237f, ti_o, rutile, single, nullptr, &f);
  EXPECT_GT(std::fabs(f.imag()), 0.0f);
  // "x" in lower case, or "XRA" whole, is no radiation: F2 comes from f'' alone.
  float anomalous_only = 0, xra = 0;
  Calc_Structure_Factor_Hkl("S", "x", {1, 1, 0}, 0.0237f, ti_o, rutile, anomalous_only, nullptr, &f);
  Calc_Structure_Factor_Hkl("S", "XRA", {1, 1, 0}, 0.0237f, ti_o, rutile, xra);
  EXPECT_EQ(anomalous_only, xra);
  EXPECT_EQ(f.real(), 0.0f);
  EXPECT_GT(anomalous_only, 0.0f);
  EXPECT_LT(anomalous_only, single);

  // I 4/m m m (Centred 2, centring count 2): K = 4, for f and f'' alike, against the same
  // atoms summed over the full group in P 1.
  const Space_Group_Type i4 = testing::Group("I 4/m m m");
  ASSERT_EQ(i4.Centred, 2);
  ASSERT_EQ(i4.Num_Lattice, 2);
  const Atom_List_Type one_fe = testing::Atoms({{"Fe", "Fe", "Fe", {0.1f, 0.2f, 0.3f}, 1.0f, 0.3f}});
  Setup_Structure_Factor_Tables(one_fe, "XRA", 1.54f);
  std::complex<float> fi;
  Calc_Structure_Factor_Hkl("S", "X", {1, 0, 1}, 0.05f, one_fe, i4, single, nullptr, &fi);
  Atom_List_Type full;
  full.Allocated = true;
  for (int k = 0; k < i4.Multiplicity; ++k) {
    const Sym_Oper_Type& op = i4.Operators[static_cast<std::size_t>(k)];
    Atom_Type a = one_fe.Atoms[0];
    for (int r = 0; r < 3; ++r)
      a.X[static_cast<std::size_t>(r)] = static_cast<float>(op.Rot[static_cast<std::size_t>(r)][0]) * 0.1f +
                                         static_cast<float>(op.Rot[static_cast<std::size_t>(r)][1]) * 0.2f +
                                         static_cast<float>(op.Rot[static_cast<std::size_t>(r)][2]) * 0.3f +
                                         op.Tr[static_cast<std::size_t>(r)];
    full.Atoms.push_back(a);
  }
  full.N_Atoms = static_cast<int>(full.Atoms.size());
  const Space_Group_Type p1 = testing::Group("P 1");
  Setup_Structure_Factor_Tables(full, "XRA", 1.54f);
  std::complex<float> fp;
  Calc_Structure_Factor_Hkl("S", "X", {1, 0, 1}, 0.05f, full, p1, single, nullptr, &fp);
  ASSERT_GT(std::abs(fp), 1.0f);
  EXPECT_NEAR(fi.real(), fp.real(), 1e-3f * std::abs(fp));
  EXPECT_NEAR(fi.imag(), fp.imag(), 1e-3f * std::abs(fp));
}

// The electron factor of 000 divides by s^2 = 0: it takes the neutral-atom limit instead.
TEST(SingleReflection, ElectronFactorOfTheOriginIsFinite) {
  const Space_Group_Type g = testing::Group("P 1");
  const Atom_List_Type o = testing::Atoms({{"O", "O", "O", {0.1f, 0.2f, 0.3f}, 1.0f, 0.5f}});
  Setup_Structure_Factor_Tables(o, "ELE");
  float f2 = 0;
  Calc_Structure_Factor_Hkl("S", "E", {0, 0, 0}, 0.0f, o, g, f2);
  // 0.023934 times the sum of a_m b_m of oxygen.
  const double lim = 0.023934 * (3.0485 * 13.2771 + 2.2868 * 5.7011 + 1.5463 * 0.3239 + 0.867 * 32.9089);
  EXPECT_NEAR(std::sqrt(f2), lim, 1e-4 * lim);
  // Close to the origin the formula tends to the limit plus the term of the small charge
  // that the coefficients leave (Z - f0(0) = 0.0006 for oxygen).
  Calc_Structure_Factor_Hkl("S", "E", {0, 0, 0}, 1e-3f, o, g, f2);
  const double charge = 0.023934 * (8.0 - (0.2508 + 3.0485 + 2.2868 + 1.5463 + 0.867)) / 1e-3;
  EXPECT_NEAR(std::sqrt(f2), lim + charge, 2e-2 * lim);
  // The list builder gives the 000 reflection the same factor.
  Reflection_List_Type refs = testing::Reflections({{0, 0, 0, 0.0f, 0, 0}, {1, 0, 0, 0.1f, 0, 0}});
  Setup_Reflection_SF_Tables(refs, o, g, "ELE");
  ASSERT_FALSE(SF_Error);
  EXPECT_NEAR(AF0(1, 1), lim, 1e-4 * lim);
  Calc_Structure_Factors_Reflist(o, g, refs, "ELE");
  EXPECT_TRUE(std::isfinite(refs.Reflections[0].Fc));
}

}  // namespace
}  // namespace gemlat
