// Structure factors of known structures against an independent calculation: the values
// are cctbx's direct summation (over the full group, with the library's own f0
// coefficients, f', f'' and scattering lengths given to it), electrons by the Mott-Bethe
// formula on the same f0. Occupancies are cctbx's scatterer weights (occupancy times site
// multiplicity over the general multiplicity).
#include <unistd.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/sfac/single_reflection.h"
#include "lib/sfac/structure_factors.h"
#include "lib/sfac/tests/sfac_test_support.h"

namespace gemlat {
namespace {

using testing::Atom_Spec;
using testing::Ref_Case;

// One structure with its expected amplitudes. The same entry drives both the list calculation and
// the single-reflection one, so mode and radiation must name the same radiation: both results are
// compared with the same re and im.
struct Reference {
  const char* name;
  const char* group;
  const char* group_mode;      // nullptr: a Hermann-Mauguin symbol
  // The fifth value of an atom is its occupancy as site multiplicity over general multiplicity: Ti
  // of rutile sits on 2 of 16 positions, giving 0.125, and Na of NaCl on 4 of 192, giving 1/48.
  std::vector<Atom_Spec> atoms;
  // The entries are initialised by position, so each one spells out "false, {}" here although
  // these are the defaults; mode and the members after it would otherwise shift.
  bool aniso_first = false;    // first atom with the betas below, Biso 0
  std::array<float, 6> betas{};
  const char* mode;            // list mode
  const char* radiation;       // single-reflection radiation letter
  float lambda = 0;            // 0: none
  // Indices, sin(theta)/lambda (not its square), then the real and imaginary parts of F. For 1 1 0
  // of rutile with a = 4.5937 the third value is 0.5 * sqrt(2) / 4.5937 = 0.15393.
  std::vector<Ref_Case> refs;
};

// Built once on first use. The rutile test picks entries 1, 2 and 3 by position (X-rays, neutrons,
// electrons), so a new structure belongs after these; put before them it would shift those
// indices.
const std::vector<Reference>& References() {
  static const std::vector<Reference> r = {
      {"NaCl_xrays", "F m -3 m", nullptr,
       {{"Na", "Na", "Na", {0, 0, 0}, 1.0f / 48, 1.0f}, {"Cl", "Cl", "Cl", {0.5f, 0.5f, 0.5f}, 1.0f / 48, 1.2f}},
       false, {}, "XRA", "X", 0,
       {{1, 1, 1, 0.1535506f, -17.358156, 0},
        {2, 0, 0, 0.1773050f, 82.435229, 0},
        {2, 2, 0, 0.2507471f, 67.978660, 0},
        {3, 1, 1, 0.2940270f, -9.350500, 0},
        {4, 2, 0, 0.3964660f, 46.067658, 0},
        {5, 3, 1, 0.5244752f, -8.208027, 0}}},
      {"rutile_xrays", "P 42/m n m", nullptr,
       {{"Ti", "Ti", "Ti", {0, 0, 0}, 0.125f, 0.42f}, {"O", "O", "O", {0.3048f, 0.3048f, 0}, 0.25f, 0.55f}},
       false, {}, "XRA", "X", 0,
       {{1, 1, 0, 0.1539297f, 37.544555, 0},
        {1, 0, 1, 0.2010121f, 24.090878, 0},
        {2, 0, 0, 0.2176894f, 14.389084, 0},
        {1, 1, 1, 0.2285892f, -17.726813, 0},
        {2, 1, 1, 0.2963014f, 29.736236, 0},
        {3, 1, 0, 0.3441972f, 19.143927, 0},
        {0, 0, 2, 0.3379863f, 36.935869, 0}}},
      {"rutile_neutrons", "P 42/m n m", nullptr,
       {{"Ti", "Ti", "Ti", {0, 0, 0}, 0.125f, 0.42f}, {"O", "O", "O", {0.3048f, 0.3048f, 0}, 0.25f, 0.55f}},
       false, {}, "NUC", "N", 0,
       {{1, 1, 0, 0.1539297f, -0.419730, 0},
        {1, 0, 1, 0.2010121f, -1.442342, 0},
        {2, 0, 0, 0.2176894f, -2.420169, 0},
        {1, 1, 1, 0.2285892f, -1.998447, 0},
        {2, 1, 1, 0.2963014f, -0.086250, 0},
        {3, 1, 0, 0.3441972f, -1.284687, 0},
        {0, 0, 2, 0.3379863f, 1.524459, 0}}},
      {"rutile_electrons", "P 42/m n m", nullptr,
       {{"Ti", "Ti", "Ti", {0, 0, 0}, 0.125f, 0.42f}, {"O", "O", "O", {0.3048f, 0.3048f, 0}, 0.25f, 0.55f}},
       false, {}, "ELE", "E", 0,
       {{1, 1, 0, 0.1539297f, 9.716019, 0},
        {1, 0, 1, 0.2010121f, 5.096702, 0},
        {2, 0, 0, 0.2176894f, 2.359563, 0},
        {1, 1, 1, 0.2285892f, -4.499663, 0},
        {2, 1, 1, 0.2963014f, 5.620723, 0},
        {3, 1, 0, 0.3441972f, 2.834127, 0},
        {0, 0, 2, 0.3379863f, 7.344424, 0}}},
      // Cu K-alpha1: f' and f'' of Si 0.244, 0.33 and of O 0.047, 0.032 from the tables.
      {"quartz_cu_anomalous", "P 32 2 1", nullptr,
       {{"Si", "Si", "Si", {0.4697f, 0, 0}, 1.0f, 0.5f}, {"O", "O", "O", {0.4135f, 0.2669f, 0.1191f}, 1.0f, 0.8f}},
       false, {}, "XRA", "X", 1.5406f,
       {{1, 0, 0, 0.1175148f, -27.712484, -0.654368},
        {1, 0, 1, 0.1495569f, -1.460597, 3.396632},
        {-1, 0, -1, 0.1495569f, -2.211271, -2.963230},
        {1, 1, 2, 0.2750624f, -28.402351, 4.980534},
        {-1, -1, -2, 0.2750624f, -28.415193, -6.369856},
        {2, 0, 3, 0.3636712f, 52.511396, 1.866534},
        {1, 2, 1, 0.3243850f, 11.086041, -17.204218}}},
      // Origin choice 1: the inversion centre at 1/4 1/4 1/4 (Centred 0).
      {"pnnn_origin1", "P 2 2 -1n", "HAL",
       {{"Fe", "Fe", "Fe", {0.1f, 0.2f, 0.3f}, 1.0f, 0.7f}, {"O", "O", "O", {0.35f, 0.05f, 0.4f}, 1.0f, 0.9f}},
       false, {}, "XRA", "X", 0,
       {{1, 0, 0, 0.0819672f, 0, 0},
        {1, 1, 0, 0.1074298f, 14.833223, 0},
        {1, 1, 1, 0.1231671f, 0, -104.031987},
        {2, 1, 0, 0.1780366f, 0, 0},
        {1, 2, 3, 0.2422179f, -81.199285, 0},
        {0, 0, 2, 0.1204819f, -129.881350, 0},
        {3, 2, 1, 0.2887676f, -29.562644, 0}}},
      {"pnnn_origin1_aniso", "P 2 2 -1n", "HAL",
       {{"Fe", "Fe", "Fe", {0.1f, 0.2f, 0.3f}, 1.0f, 0.0f}, {"O", "O", "O", {0.35f, 0.05f, 0.4f}, 1.0f, 0.9f}},
       true, {0.004f, 0.006f, 0.008f, 0.001f, -0.0005f, 0.0007f}, "XRA", "X", 0,
       {{1, 0, 0, 0.0819672f, 0, 0},
        {1, 1, 0, 0.1074298f, 14.951465, 0},
        {1, 1, 1, 0.1231671f, 0, -103.440136},
        {2, 1, 0, 0.1780366f, 0, 0},
        {1, 2, 3, 0.2422179f, -77.149919, 0},
        {0, 0, 2, 0.1204819f, -126.709466, 0},
        {3, 2, 1, 0.2887676f, -29.511905, 0}}},
  };
  return r;
}

// Both parts share one tolerance taken from the modulus of the reference, so a part that should
// vanish beside a large one gets the same room. For F = 82.435 it is 0.002 + 0.00165 = 0.00365;
// for an extinct reflection the absolute 0.002 remains.
void Expect_Near(double re, double im, double want_re, double want_im, const std::string& where) {
  const double tol = 2e-3 + 2e-5 * std::hypot(want_re, want_im);
  EXPECT_NEAR(re, want_re, tol) << where;
  EXPECT_NEAR(im, want_im, tol) << where;
}

// Each structure is computed twice, through the list tables and reflection by reflection, and both
// are held to the same reference. A failed ASSERT ends the whole test, so the structures after it
// are not run.
TEST(ReferenceStructures, ListAndSingleReflectionAgreeWithCctbx) {
  for (const Reference& c : References()) {
    SCOPED_TRACE(c.name);
    const Space_Group_Type g = testing::Group(c.group, c.group_mode);
    // With Centred 0 the sine sums cannot be dropped: 1 1 1 is purely imaginary here, -104.03i.
    // The prefix matches the isotropic and the anisotropic entry alike.
    if (std::string(c.name).find("pnnn") == 0) {
      EXPECT_EQ(g.Centred, 0) << "the centre lies off the origin";
    }
    Atom_List_Type atoms = testing::Atoms(c.atoms);
    if (c.aniso_first) {
      atoms.Atoms[0].Th_Type = "aniso";
      atoms.Atoms[0].U = c.betas;
    }
    Reflection_List_Type refs = testing::Reflections(c.refs);
    // A wavelength of 0 is passed as absent, which leaves f' and f'' at zero; only the quartz
    // entry has dispersion terms.
    const std::optional<float> lambda = c.lambda > 0 ? std::optional<float>(c.lambda) : std::nullopt;
    // The set-up is explicit for each structure because the recorded table sizes cannot tell the
    // three rutile entries apart: atoms, reflections and group agree, only the radiation differs.
    Setup_Reflection_SF_Tables(refs, atoms, g, c.mode, lambda);
    ASSERT_FALSE(SF_Error) << SF_Error_Message;
    Calc_Structure_Factors_Reflist(atoms, g, refs, c.mode, lambda);
    // This rewrites the shared AFP with plain per-atom values, where the list set-up may have
    // multiplied them by a centring factor. It therefore comes after the list sums, whose results
    // already stand in refs, and before the single-reflection calls.
    Setup_Structure_Factor_Tables(atoms, c.mode, lambda);
    ASSERT_FALSE(SF_Error) << SF_Error_Message;
    for (std::size_t i = 0; i < c.refs.size(); ++i) {
      const Ref_Case& rc = c.refs[i];
      // Relies on the list keeping the order of c.refs.
      const Reflection_Type& r = refs.Reflections[i];
      const std::string where = std::to_string(rc.h) + " " + std::to_string(rc.k) + " " + std::to_string(rc.l);
      Expect_Near(r.F_Real, r.F_Imag, rc.re, rc.im, "list " + where);
      EXPECT_NEAR(r.Fc, std::hypot(rc.re, rc.im), 2e-3 + 2e-5 * std::hypot(rc.re, rc.im));
      // The range is half open, so the direction -i, as for 1 1 1 of pnnn_origin1, has to appear
      // as 270 and not as -90.
      EXPECT_GE(r.Phase, 0.0f);
      EXPECT_LT(r.Phase, 360.0f);
      float f2 = 0;
      std::complex<float> f;
      Calc_Structure_Factor_Hkl("S", c.radiation, {rc.h, rc.k, rc.l}, rc.s * rc.s, atoms, g, f2, nullptr, &f);
      Expect_Near(f.real(), f.imag(), rc.re, rc.im, "single " + where);
      // The tolerance is relative for strong reflections, about 6.8 at F^2 = 6796, and the added 1
      // keeps it at 0.001 where F is zero.
      EXPECT_NEAR(f2, rc.re * rc.re + rc.im * rc.im, 1e-3 * (1 + rc.re * rc.re + rc.im * rc.im));
    }
  }
}

// The scattering set gives the three amplitudes at once; with the tabulated data of each
// species they are the X-ray (without dispersion), neutron and Mott-Bethe numerators.
TEST(ReferenceStructures, ScatteringSetAmplitudesOfRutile) {
  const Reference& xr = References()[1];
  // Holds the same indices in the same order as the X-ray entry, so refs[i] is one reflection in
  // both; the electron entry is used in the same way.
  const Reference& nu = References()[2];
  const Space_Group_Type g = testing::Group(xr.group);
  Atom_List_Type atoms = testing::Atoms(xr.atoms);
  Scattering_Set_Type set;
  bool ok = false;
  std::string msg;
  Build_Scattering_Species(atoms, set, ok, msg);
  ASSERT_TRUE(ok) << msg;
  for (std::size_t i = 0; i < xr.refs.size(); ++i) {
    const Ref_Case& rc = xr.refs[i];
    std::complex<float> fn, fx, fe;
    // The indices are passed as reals because this routine also takes points between the nodes.
    Calc_Structure_Factors_Hkl_Set({static_cast<float>(rc.h), static_cast<float>(rc.k), static_cast<float>(rc.l)},
                                   rc.s * rc.s, atoms, g, set, fn, fx, fe);
    Expect_Near(fx.real(), fx.imag(), rc.re, rc.im, "x-rays");
    Expect_Near(fn.real(), fn.imag(), nu.refs[i].re, nu.refs[i].im, "neutrons");
    // Z - f0 is the Mott-Bethe amplitude without its constant and the division by s^2.
    const double fe_ref = References()[3].refs[i].re * (rc.s * rc.s) / 0.023934;
    // For 1 1 0 the reference is 9.716 * 0.02369 / 0.023934 = 9.619. The imaginary part is zero
    // because rutile has its centre at the origin.
    Expect_Near(fe.real(), fe.imag(), fe_ref, 0.0, "electrons");
  }
  // A point between the nodes has an amplitude of its own.
  std::complex<float> fn, fx, fe;
  Calc_Structure_Factors_Hkl_Set({0.5f, 0, 0}, 0.01f, atoms, g, set, fn, fx, fe);
  // There is no reference value for this point; the check only asks for a finite, non-zero
  // amplitude.
  EXPECT_TRUE(std::isfinite(fx.real()) && std::abs(fx) > 0.0f);
}

}  // namespace
}  // namespace gemlat
