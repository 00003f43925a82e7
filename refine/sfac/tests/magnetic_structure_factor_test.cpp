/*
 * Tests the magnetic structure-factor routines in two ways: intensities are recomputed from the
 * definition by plain sums over atoms and operators in Cartesian axes, and analytic derivatives
 * are compared with central differences. Builder functions return a fresh phase, a test adjusts
 * it, and preparation turns the atom slots into moment vectors kept in the phase. The derivative
 * checks therefore clear Moments_Prepared, or Current for the mode phases, after each change, so
 * that the vectors are built anew. Slots are indexed from 0 in the code but numbered from 1 in the
 * derivative lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "refine/sfac/magnetic_structure_factor.h"
#include "refine/sfac/mode_structure_factor.h"

namespace rivano {
namespace {

using cd = std::complex<double>;

// Crystal-to-Cartesian matrix of a cell (a along x, b in the xy plane).
M3 Cr_Orth(const std::array<double, 6>& c) {
  const double d = Deg_To_Rad_Strf;   // the routines turn degrees with this factor
  const double ca = std::cos(c[3] * d), cb = std::cos(c[4] * d), cg = std::cos(c[5] * d), sg = std::sin(c[5] * d);
  const double v = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  // The columns are the cell edges in Cartesian axes. v is the volume of a cell with these angles
  // and unit edges, so c[2] * v / sg is the height of the third edge above the ab plane.
  return M3{{{c[0], c[1] * cg, c[2] * cb}, {0, c[1] * sg, c[2] * (ca - cb * cg) / sg}, {0, 0, c[2] * v / sg}}};
}

// Inverse by cofactors; the determinant must not be zero. Taking the indices cyclically puts the
// sign into the order of the products, so no alternating factor is needed: for i = 0, j = 1 the
// numerator is m[2][1] * m[0][2] - m[2][2] * m[0][1], which is already the negated minor. The rows
// i1, i2 come from j and the columns from i, which does the transposition.
M3 Inverse(const M3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
    }
  return r;
}

// Takes the coefficients in the usual order of a magnetic form factor, three amplitude and
// exponent pairs and then the constant. The last two entries of Coeff stay zero.
Strf_Species J0(double A, double a, double B, double b, double C, double c, double D) {
  Strf_Species s;
  s.Coeff = {A, a, B, b, C, c, D, 0, 0};
  return s;
}

// Slots 0 to 2 are the position, 3 the isotropic displacement, 4 the occupancy, 5 to 10 the moment
// parameters, 11 the magnetic phase in cycles and 12 to 17 the anisotropic terms. The six moment
// values have no fixed meaning here: depending on the job they are read as components, as moduli
// with angles or as the parameters of a helix.
Mag_Atom Magnetic_Atom(double x, double y, double z, std::array<double, 6> mom, double magph) {
  Mag_Atom a;
  a.Slot[0] = x;
  a.Slot[1] = y;
  a.Slot[2] = z;
  a.Slot[3] = 0.4;
  a.Slot[4] = 0.9;
  for (int i = 0; i < 6; ++i) a.Slot[static_cast<std::size_t>(5 + i)] = mom[static_cast<std::size_t>(i)];
  a.Slot[11] = magph;
  a.Slot[12] = 0.003;
  a.Slot[13] = 0.005;
  a.Slot[14] = 0.002;
  a.Slot[15] = 0.0007;
  a.Slot[16] = -0.0004;
  a.Slot[17] = 0.0009;
  return a;
}

// A monoclinic phase (P 1 21/m 1 ordered as 1, 2y, -1, m) with two magnetic-matrix sets,
// two propagation vectors (the second the negative of the first) and two atoms.
Strf_Mag_Phase Monoclinic() {
  Strf_Mag_Phase ph;
  ph.Cell = {5.1, 6.3, 4.7, 90, 101.5, 90};
  ph.Orth_Cr = Inverse(Cr_Orth(ph.Cell));
  // Operator 0 is left at its default. Direct_Perp treats index 0 as the identity without reading
  // it, so the identity has to stay first.
  ph.Ops.resize(4);
  ph.Ops[1].R = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  ph.Ops[1].t = {0, 0.5, 0};
  ph.Ops[2].R = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  ph.Ops[3].R = {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
  ph.Ops[3].t = {0, 0.5, 0};
  // Two operators are summed in the ordinary cases. The inversion and the mirror, with columns 2
  // and 3 of the matrix tables, come in when the centre carries time reversal, for which the table
  // of cases gives four operators.
  ph.Nsym = 2;
  ph.MagMat = 2;
  // One row for each magnetic set, picked by Mag - 1, and one column for each operator.
  // Matrix_Phase has the same layout and holds cycles, which are multiplied by two pi together
  // with the atom's own phase.
  ph.Matrix_Code = {{1, 3, -1, -3}, {1, -3, 2, 4}};
  ph.Matrix_Phase = {{0.0, 0.25, 0.0, 0.1}, {0.0, -0.15, 0.3, 0.0}};
  ph.Nvk = 2;
  ph.Minus_K_Added = true;
  ph.K_Equiv = {0, 0};
  // K scales the vector Mhv and K2 the intensity, so K2 has to be the square of K for the two to
  // agree: 2 and 4 here.
  ph.K = 2;
  ph.K2 = 4;
  ph.Species = {J0(0.4, 14.0, 0.6, 5.0, -0.02, 1.5, 0.02), J0(0.3, 12.0, 0.65, 4.2, 0.03, 0.9, 0.02)};
  ph.Atoms = {Magnetic_Atom(0.12, 0.25, 0.31, {1.5, -0.7, 0.9, 0.4, 1.1, -0.3}, 0.17),
              Magnetic_Atom(0.61, 0.08, 0.77, {-0.4, 1.3, 0.5, 0.8, -0.2, 0.6}, -0.08)};
  ph.Atoms[1].Mag = 2;
  ph.Atoms[1].Species = 2;
  // Vek -1 places this atom in vector 1 and also in its partner. Atom 0 keeps the default, and the
  // comparison with Direct_Perp, which does not look at Vek, expects both atoms to count for
  // either vector.
  ph.Atoms[1].Vek = -1;
  return ph;
}

// |M_perp|^2 of a vector M along the unit axes, through Cartesian vectors.
double Perp_Cartesian(const Strf_Mag_Phase& ph, const C3& M, const std::array<double, 3>& H, double ss) {
  // The result is |M|^2 - |M.q|^2 with q the unit scattering vector: a moment along q gives 0, one
  // at right angles keeps its full square. H must not be zero, because the vector is divided by
  // its length.
  const M3 A = Cr_Orth(ph.Cell);
  const M3 B = Inverse(A);   // rows are the reciprocal vectors in the Cartesian frame
  std::array<cd, 3> mc{};
  // M is given along axes of unit length, while the columns of A have the lengths of the cell
  // edges. Dividing column i by edge i makes it a unit vector before the components are summed.
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 3; ++i) mc[r] += A[r][i] / ph.Cell[i] * M[i];
  std::array<double, 3> q{};
  for (int r = 0; r < 3; ++r) q[r] = H[0] * B[0][r] + H[1] * B[1][r] + H[2] * B[2][r];
  const double qn = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
  // Catches a caller whose ss does not belong to H. ss is a quarter of the squared reciprocal
  // length: for an edge of 5 and H = (1, 0, 0) the square is 0.04 and ss is 0.01.
  EXPECT_NEAR(qn * qn, 4 * ss, 1e-9 * qn * qn);
  cd dot = 0;
  double m2 = 0;
  for (int r = 0; r < 3; ++r) {
    dot += mc[r] * q[r] / qn;
    m2 += std::norm(mc[r]);
  }
  return m2 - std::norm(dot);
}

// |M_perp|^2 through Cartesian vectors, and M, from the definition: the sum over atoms
// and operators of p h_k T M_{s,m} (R - i s' I) exp(i theta).
double Direct_Perp(const Strf_Mag_Phase& ph, int nop, int cenp, double hk, double sk, double sp,
                   const std::array<double, 3>& H, double ss, C3* Mout) {
  C3 M{};
  for (const Mag_Atom& at : ph.Atoms) {
    if (at.N_t == 0 || at.N_t == 2) continue;
    // The smaller constant is half of the other. With cenp 2 the cosine below is doubled, so for
    // Jbt 10 or -10 the halved constant cancels that factor, while other centric jobs keep it.
    const double c0 = (std::abs(ph.Jbt) == 10 && cenp == 2) ? 0.134771004319191 : 0.269542008638382;
    const double p = c0 * at.Slot[4] * std::exp(-ss * at.Slot[3]) * Magnetic_Form_Factor(ph, at.Species, ss);
    for (int s = 0; s < nop; ++s) {
      std::array<double, 3> h = H;
      double tau = 0;
      if (s > 0) {
        const auto& o = ph.Ops[static_cast<std::size_t>(s)];
        // Uses H as a row vector times R, since H.(Rx + t) = (H R).x + H.t. The translation part
        // tau therefore takes the untransformed H, and the anisotropic factor below takes the
        // transformed h.
        for (int c = 0; c < 3; ++c) h[c] = H[0] * o.R[0][c] + H[1] * o.R[1][c] + H[2] * o.R[2][c];
        tau = H[0] * o.t[0] + H[1] * o.t[1] + H[2] * o.t[2];
      }
      const double* b = &at.Slot[12];
      const double q = b[0] * h[0] * h[0] + b[1] * h[1] * h[1] + b[2] * h[2] * h[2] +
                       2 * (b[3] * h[0] * h[1] + b[4] * h[0] * h[2] + b[5] * h[1] * h[2]);
      const auto m = static_cast<std::size_t>(at.Mag - 1);
      // The constant 6.2831855 lies about 2e-7 above the exact two pi, which moves theta by that
      // much for each cycle. The comparison of Mhv asks for 1e-10, so replacing it by a more exact
      // value would show. sk gives the sign with which the magnetic phases enter.
      const double th = 6.2831855 * (sk * (ph.Matrix_Phase[m][static_cast<std::size_t>(s)] + at.Slot[11]) + tau +
                                     h[0] * at.Slot[0] + h[1] * at.Slot[1] + h[2] * at.Slot[2]);
      const M3 Mm = Proper_Rotation_Matrix(ph.Matrix_Code[m][static_cast<std::size_t>(s)]);
      // With a centre, the atoms at x and -x give exp(i theta) + exp(-i theta) = 2 cos(theta),
      // which is real. This is why the test can ask for an imaginary part of exactly zero in the
      // centric cases.
      const cd e = std::exp(-q) * (cenp == 1 ? std::polar(1.0, th) : cd(cenp * std::cos(th), 0));
      for (int i = 0; i < 3; ++i) {
        cd v = 0;
        // sp is the sign of the imaginary moment and is kept apart from sk, because the chirality
        // switch turns only this one. A centric sum uses the real vector alone.
        for (int c = 0; c < 3; ++c) v += Mm[i][c] * (cenp == 1 ? cd(at.R[c], -sp * at.I[c]) : cd(at.R[c], 0));
        M[i] += p * hk * e * v;
      }
    }
  }
  // Mout receives the sum without K and before projection, whereas the returned intensity already
  // contains K2. Callers multiply Mout by K themselves.
  if (Mout) *Mout = M;
  return ph.K2 * Perp_Cartesian(ph, M, H, ss);
}

// Gives ss as a quarter of the squared length of the reciprocal vector, worked out from the cell
// edges and angles and not from Orth_Cr.
double Ss_Of(const Strf_Mag_Phase& ph, const std::array<double, 3>& H) {
  const M3 B = Inverse(Cr_Orth(ph.Cell));
  double s = 0;
  for (int r = 0; r < 3; ++r) {
    const double q = H[0] * B[0][r] + H[1] * B[1][r] + H[2] * B[2][r];
    s += q * q;
  }
  return s / 4;
}

TEST(MagneticStructureFactor, MatchesCartesianDefinition) {
  const std::array<double, 3> H{1.5, 2, -1};   // satellite h + k with k = (1/2, 0, 0)
  // The first fields after the name are the settings handed to the routine: vector number, Cen,
  // Jbt, the time reversal of the centre and the chirality switch. The others are what the
  // definition needs for the same case: hk, the signs sk and sp, the number of operators and the
  // factor of the centre. Both groups must be changed together.
  struct Case {
    std::string name;
    int nu, cen, jbt, tr;
    bool chir;
    double hk, sk, sp;
    int nop, cenp;
  } cases[] = {
      {"first vector", 1, 1, 1, 1, false, 0.5, -1, -1, 2, 1},
      {"appended negative", 2, 1, 1, 1, false, 0.5, 1, 1, 2, 1},
      {"chirality switch", 2, 1, 1, 1, true, 0.5, 1, -1, 2, 1},
      {"centric", 1, 2, 1, 1, false, 0.5, -1, -1, 2, 2},
      {"centric Jbt 10 halves the constant", 1, 2, 10, 1, false, 0.5, -1, -1, 2, 2},
      {"centre with time reversal", 1, 2, 10, -1, false, 0.5, -1, -1, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Strf_Mag_Phase ph = Monoclinic();
    ph.Cen = c.cen;
    ph.Jbt = c.jbt;
    ph.Centre_Time_Reversal = c.tr;
    ph.Derivatives = false;
    Mag_Domain dom;
    dom.Chirality_Switch = c.chir;
    const double ss = Ss_Of(ph, H);
    Mag_Result r = Calc_Strf_Magnetic(ph, H, ss, c.nu, &dom, {});
    // The reference starts from a fresh phase and is prepared explicitly, so nothing left behind
    // by the call above can reach it. Centre_Time_Reversal is not set again, because its effect
    // reaches Direct_Perp through nop and cenp.
    ph = Monoclinic();
    ph.Cen = c.cen;
    ph.Jbt = c.jbt;
    Prepare_Magnetic_Phase(ph, Moment_Kind::Components);
    C3 M{};
    const double ref = Direct_Perp(ph, c.nop, c.cenp, c.hk, c.sk, c.sp, H, ss, &M);
    EXPECT_NEAR(r.fc2, ref, 1e-9 * std::max(1.0, ref));
    // Without a clearly non-zero reference, two vanishing results would count as agreement.
    EXPECT_GT(ref, 1e-3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(r.Mhv[i].real(), ph.K * M[i].real(), 1e-10);
      EXPECT_NEAR(r.Mhv[i].imag(), ph.K * M[i].imag(), 1e-10);
      if (c.cenp == 2) {
        EXPECT_EQ(r.Mhv[i].imag(), 0.0);
      }
    }
  }
}

// Checks three separate rules: how spherical parameters become a vector, which atoms take part for
// a given vector number, and how preparation reduces a refined magnetic phase.
TEST(MagneticStructureFactor, MomentsAndSelection) {
  // Spherical moments: Rm 2 along theta 90, phi 0 in a cubic cell lie along a.
  Strf_Mag_Phase ph;
  ph.Jbt = -1;
  ph.Cell = {4.2, 4.2, 4.2, 90, 90, 90};
  ph.Orth_Cr = Inverse(Cr_Orth(ph.Cell));
  ph.Ops.resize(1);
  ph.Matrix_Code = {{1}};
  ph.Matrix_Phase = {{0}};
  // All amplitudes are zero and the constant is 1, so the form factor does not fall off with ss.
  ph.Species = {J0(0, 0, 0, 0, 0, 0, 1)};
  ph.Atoms = {Magnetic_Atom(0, 0, 0, {2, 0, 90, 0, 0, 0}, 0)};
  Prepare_Magnetic_Phase(ph, Moment_Kind::Spherical);
  EXPECT_NEAR(ph.Atoms[0].R[0], 2, 1e-7);
  EXPECT_NEAR(ph.Atoms[0].R[1], 0, 1e-7);
  EXPECT_NEAR(ph.Atoms[0].R[2], 0, 1e-7);
  // A moment along the scattering vector gives no intensity but its full Mhv.
  ph.Derivatives = false;
  std::fill(ph.Atoms[0].Slot.begin() + 12, ph.Atoms[0].Slot.begin() + 18, 0.0);
  Mag_Result r = Calc_Strf_Magnetic(ph, {1, 0, 0}, Ss_Of(ph, {1, 0, 0}), 0, nullptr, {});
  EXPECT_NEAR(r.fc2, 0.0, 1e-12);
  // Only fc2 is projected at right angles to the scattering vector. Mhv keeps the parallel
  // component, so it must stay large although the intensity vanishes.
  EXPECT_GT(std::abs(r.Mhv[0]), 0.1);

  // Atoms of vector 1 (Vek 1), of 1 and its partner (Vek -1), and without moment (N_t 2).
  Strf_Mag_Phase m = Monoclinic();
  m.Derivatives = false;
  m.Atoms[0].Vek = 1;
  const std::array<double, 3> H{1.5, 2, -1};
  const double ss = Ss_Of(m, H);
  const double both = Calc_Strf_Magnetic(m, H, ss, 1, nullptr, {}).fc2;
  const double partner = Calc_Strf_Magnetic(m, H, ss, 2, nullptr, {}).fc2;
  m.Atoms[0].N_t = 2;
  // The atom has been changed after a call that had already prepared the phase, so preparation is
  // requested again.
  m.Moments_Prepared = false;
  const double second_only = Calc_Strf_Magnetic(m, H, ss, 1, nullptr, {}).fc2;
  EXPECT_NE(both, second_only);
  m.Atoms[0].N_t = 1;
  m.Atoms[1].N_t = 0;
  // Atom 0 belongs to vector 1 alone and atom 1 is switched off, which leaves no contribution to
  // vector 2. The sum is empty, so the result is compared with zero exactly.
  EXPECT_EQ(Calc_Strf_Magnetic(m, H, ss, 2, nullptr, {}).fc2, 0.0);   // atom 1 is vector 1 only
  EXPECT_GT(partner, 0.0);

  // A refined magnetic phase keeps its fractional part, sign kept.
  Strf_Mag_Phase f = Monoclinic();
  f.Atoms[0].Slot[11] = 1.3;
  f.Atoms[0].Number[11] = 7;
  // The negative value shows that the reduction cuts towards zero: -1.3 becomes -0.3. Rounding
  // down would give 0.7 instead.
  f.Atoms[1].Slot[11] = -1.3;
  f.Atoms[1].Number[11] = 8;
  Prepare_Magnetic_Phase(f, Moment_Kind::Components);
  EXPECT_NEAR(f.Atoms[0].Slot[11], 0.3, 1e-12);
  EXPECT_NEAR(f.Atoms[1].Slot[11], -0.3, 1e-12);
}

TEST(MagneticStructureFactor, DomainsOfIdentityChangeNothing) {
  Strf_Mag_Phase ph = Monoclinic();
  ph.Derivatives = false;
  const std::array<double, 3> H{1.5, 2, -1};
  const double ss = Ss_Of(ph, H);
  const double plain = Calc_Strf_Magnetic(ph, H, ss, 1, nullptr, {}).fc2;
  for (char mode : {'T', 'N'}) {
    Mag_Domain d;
    // Matrix keeps its default here, so this test also relies on the default being the identity,
    // in both modes.
    d.Has_Matrix = true;
    d.Mode = mode;
    EXPECT_NEAR(Calc_Strf_Magnetic(ph, H, ss, 1, &d, {}).fc2, plain, 1e-12);
  }
  // A twin matrix in mode T is the plain call on the transformed indices.
  Mag_Domain t;
  t.Has_Matrix = true;
  t.Mode = 'T';
  // Turns (1.5, 2, -1) into (-1.5, 2, 1). This is a half turn about b, which keeps reciprocal
  // lengths in a monoclinic cell, so the same ss is valid for both calls.
  t.Matrix = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
  EXPECT_NEAR(Calc_Strf_Magnetic(ph, H, ss, 1, &t, {}).fc2,
              Calc_Strf_Magnetic(ph, {-1.5, 2, 1}, ss, 1, nullptr, {}).fc2, 1e-12);
}

// ---- derivatives against central differences, every slot of every atom

struct Mag_Deriv_Case {
  std::string name;
  // Applied to a fresh Monoclinic phase, a default domain and vector number 1 before the analytic
  // call. It may change all three.
  std::function<void(Strf_Mag_Phase&, Mag_Domain&, int&)> set;
  // The routine under test. An empty span asks for the value alone, which is how the shifted
  // evaluations of the central difference use it.
  std::function<Mag_Result(Strf_Mag_Phase&, const std::array<double, 3>&, double, int,
                           const Mag_Domain*, std::span<double>)> call;
  std::vector<int> slots;   // 1-based
};

// Plain, Helix and Basis give the three routines one common signature, so that a case can name its
// routine as data.
Mag_Result Plain(Strf_Mag_Phase& p, const std::array<double, 3>& h, double ss, int nu, const Mag_Domain* d,
                 std::span<double> ds) {
  return Calc_Strf_Magnetic(p, h, ss, nu, d, ds);
}
Mag_Result Helix(Strf_Mag_Phase& p, const std::array<double, 3>& h, double ss, int nu, const Mag_Domain* d,
                 std::span<double> ds) {
  return Calc_Strf_Magnetic_Helix(p, h, ss, nu, d, ds);
}
Mag_Result Basis(Strf_Mag_Phase& p, const std::array<double, 3>& h, double ss, int nu, const Mag_Domain* d,
                 std::span<double> ds) {
  return Calc_Strf_Magnetic_Basis(p, h, ss, nu, d, ds);
}

// A basis-function description on the monoclinic operators: three functions, the second
// imaginary, with imaginary parts.
void Make_Basis(Strf_Mag_Phase& ph, Mag_Domain&, int&) {
  // The unnamed domain and vector arguments are not used; they make the function fit
  // Mag_Deriv_Case::set, and the cases that combine it with other settings call it first.
  ph.Isy = -2;
  ph.N_Bas = 3;
  ph.Coef_Imag_Flag = {0, 1, 0};
  ph.BASR.assign(2, {});
  ph.BASI.assign(2, {});
  for (int m = 0; m < 2; ++m)
    for (int s = 0; s < 2; ++s) {
      // Indexed by set, operator and function, each entry holding three components. The numbers
      // depend on all three indices, so that mixing them up changes the result: set 1, operator 1,
      // function 2 gives (0.7, 0.3, 0.4) for the real part and (0.1, -0.35, 0.15) for the
      // imaginary one.
      std::vector<std::array<double, 3>> r, i;
      for (int u = 0; u < 3; ++u) {
        r.push_back({0.3 * (u + 1) - 0.2 * s, 0.5 - 0.1 * m * u, 0.2 * s + 0.1 * u});
        i.push_back({0.1 * s, -0.2 * u + 0.05 * m, 0.15});
      }
      ph.BASR[static_cast<std::size_t>(m)].push_back(r);
      ph.BASI[static_cast<std::size_t>(m)].push_back(i);
    }
  // With N_Bas at 3 these coefficients lie beyond the functions in use. The cases still list slots
  // 13 to 15, so the analytic derivative has to agree with the numeric one there too.
  for (auto& a : ph.Atoms) {
    a.Slot[12] = 0.4;    // C7..C9 live in slots 13..15 (beta slots of other jobs)
    a.Slot[13] = -0.7;
    a.Slot[14] = 0.2;
  }
}

// Every listed slot (1-based) of every atom: dslot against central differences of the
// value that fc2_of(phase) gives with the slot moved (the phase re-prepared).
int Check_Slot_Derivatives(const Strf_Mag_Phase& ph, const std::vector<double>& dslot, const std::vector<int>& slots,
                           const std::function<double(Strf_Mag_Phase&)>& fc2_of) {
  // Returns how many slots had a numeric derivative above 1e-6 in size, which lets a caller reject
  // a comparison made up of zeros. dslot holds Atom_Slots values for each atom, one atom after the
  // other.
  int nonzero = 0;
  for (std::size_t j = 0; j < ph.Atoms.size(); ++j)
    for (int p : slots) {
      const auto sp = static_cast<std::size_t>(p - 1);
      const double x = ph.Atoms[j].Slot[sp];
      // The step grows with the value but never falls below 1e-6: an angle of 140 moves by 1.4e-4,
      // a slot holding 0 by 1e-6.
      const double h = 1e-6 * std::max(1.0, std::abs(x));
      auto at = [&](double v) {
        // Works on a copy, so the shifts do not add up from slot to slot. The flag must be
        // cleared, since the copy also brings along moment vectors made from the unshifted slots.
        Strf_Mag_Phase q = ph;
        q.Atoms[j].Slot[sp] = v;
        q.Moments_Prepared = false;
        return fc2_of(q);
      };
      const double num = (at(x + h) - at(x - h)) / (2 * h);
      // The tolerance is absolute for derivatives below 1 and relative above, because the error of
      // the difference quotient grows with the size of the derivative.
      EXPECT_NEAR(dslot[j * Atom_Slots + sp], num, 2e-6 * std::max(1.0, std::abs(num)))
          << "atom " << j + 1 << " slot " << p;
      if (std::abs(num) > 1e-6) ++nonzero;
    }
  return nonzero;
}

class MagneticDerivatives : public ::testing::TestWithParam<Mag_Deriv_Case> {};

TEST_P(MagneticDerivatives, AgreeWithCentralDifferences) {
  const Mag_Deriv_Case& c = GetParam();
  Strf_Mag_Phase ph = Monoclinic();
  Mag_Domain dom;
  int nu = 1;
  c.set(ph, dom, nu);
  const std::array<double, 3> H{1.5, 2, -1};
  const double ss = Ss_Of(ph, H);
  std::vector<double> d(ph.Atoms.size() * Atom_Slots);
  // Cleared after the case has made its changes, so that the analytic call builds its moments from
  // the final slots and settings.
  ph.Moments_Prepared = false;
  const double f0 = c.call(ph, H, ss, nu, &dom, d).fc2;
  // A vanishing intensity would make the derivatives small as well and the comparison empty, so
  // the test stops here in that case.
  ASSERT_GT(f0, 1e-4);
  const int nonzero = Check_Slot_Derivatives(ph, d, c.slots, [&](Strf_Mag_Phase& q) {
    return c.call(q, H, ss, nu, &dom, {}).fc2;
  });
  // Zeros on both sides would pass each single comparison; this asks for at least five slots that
  // really move the intensity.
  EXPECT_GT(nonzero, 4);
}

const std::vector<int> All_18{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

// The name of each case becomes part of the test name, so names must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MagneticDerivatives,
    ::testing::Values(
        Mag_Deriv_Case{"components", [](Strf_Mag_Phase&, Mag_Domain&, int&) {}, Plain, All_18},
        Mag_Deriv_Case{"appended_negative_chirality",
                       [](Strf_Mag_Phase&, Mag_Domain& d, int& nu) {
                         nu = 2;
                         d.Chirality_Switch = true;
                       },
                       Plain, All_18},
        Mag_Deriv_Case{"centric", [](Strf_Mag_Phase& p, Mag_Domain&, int&) { p.Cen = 2; }, Plain, All_18},
        Mag_Deriv_Case{"centre_time_reversal",
                       [](Strf_Mag_Phase& p, Mag_Domain&, int&) {
                         // These three settings belong together: the centre then no longer doubles
                         // the real part, and all four operators are summed with their own
                         // matrices and phases.
                         p.Jbt = 10;
                         p.Cen = 2;
                         p.Centre_Time_Reversal = -1;
                       },
                       Plain, All_18},
        Mag_Deriv_Case{"spherical",
                       [](Strf_Mag_Phase& p, Mag_Domain&, int&) {
                         p.Jbt = -1;
                         p.Atoms[0].Slot[5] = 2.2;
                         p.Atoms[0].Slot[6] = 35;
                         p.Atoms[0].Slot[7] = 70;
                         p.Atoms[0].Slot[8] = 0.0;   // a zero modulus keeps its derivative
                         p.Atoms[0].Slot[9] = 20;
                         p.Atoms[0].Slot[10] = 100;
                         // Atom 1 receives new angles only. Its moduli stay at -0.4 and 0.8 from
                         // Monoclinic, so a negative modulus is covered as well.
                         p.Atoms[1].Slot[6] = 140;
                         p.Atoms[1].Slot[7] = 25;
                         p.Atoms[1].Slot[9] = -60;
                         p.Atoms[1].Slot[10] = 45;
                       },
                       Plain, All_18},
        Mag_Deriv_Case{"zero_occupancy",
                       [](Strf_Mag_Phase& p, Mag_Domain&, int&) { p.Atoms[1].Slot[4] = 0.0; }, Plain, All_18},
        Mag_Deriv_Case{"domain_matrix_and_shift",
                       [](Strf_Mag_Phase&, Mag_Domain& d, int&) {
                         d.Has_Matrix = true;
                         // A quarter turn about the third axis, written row by row. Combined with
                         // the shift, it brings the extra phase of the domain into the derivatives
                         // of the complex sum.
                         d.Matrix = {0, 1, 0, -1, 0, 0, 0, 0, 1};
                         d.Has_Shift = true;
                         d.Shift = {0.1, 0.25, -0.05};
                       },
                       Plain, All_18},
        Mag_Deriv_Case{"helix",
                       [](Strf_Mag_Phase& p, Mag_Domain&, int&) {
                         // For a helix slot 5 is Mr, slot 6 is Mi and slots 7 to 9 are the three
                         // angles in degrees. The zeros in this case and the next make sure that
                         // the derivative is not obtained by dividing by the amplitude.
                         p.Atoms[0].Slot[5] = 2.0;
                         p.Atoms[0].Slot[6] = 1.4;
                         p.Atoms[0].Slot[7] = 30;
                         p.Atoms[0].Slot[8] = 50;
                         p.Atoms[0].Slot[9] = 70;
                         p.Atoms[1].Slot[5] = 1.0;
                         p.Atoms[1].Slot[6] = 0.0;   // a zero Mi keeps its derivative
                         p.Atoms[1].Slot[7] = -20;
                         p.Atoms[1].Slot[8] = 110;
                         p.Atoms[1].Slot[9] = 35;
                       },
                       Helix, All_18},
        Mag_Deriv_Case{"helix_zero_mr",
                       [](Strf_Mag_Phase& p, Mag_Domain&, int&) {
                         p.Atoms[0].Slot[5] = 0.0;   // a zero Mr keeps its derivative
                         p.Atoms[0].Slot[6] = 1.4;
                         p.Atoms[0].Slot[7] = 30;
                         p.Atoms[0].Slot[8] = 50;
                         p.Atoms[0].Slot[9] = 70;
                       },
                       Helix, All_18},
        Mag_Deriv_Case{"helix_centre_time_reversal",
                       [](Strf_Mag_Phase& p, Mag_Domain&, int&) {
                         p.Jbt = 10;
                         p.Cen = 2;
                         p.Centre_Time_Reversal = -1;
                         p.Atoms[0].Slot[7] = 30;
                         p.Atoms[0].Slot[8] = 50;
                         p.Atoms[0].Slot[9] = 70;
                       },
                       Helix, All_18},
        Mag_Deriv_Case{"basis", Make_Basis, Basis, {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15}},
        Mag_Deriv_Case{"basis_minus_k_chirality",
                       [](Strf_Mag_Phase& p, Mag_Domain& d, int& nu) {
                         Make_Basis(p, d, nu);
                         nu = 2;
                         d.Chirality_Switch = true;
                       },
                       Basis, {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15}},
        Mag_Deriv_Case{"basis_centric",
                       [](Strf_Mag_Phase& p, Mag_Domain& d, int& nu) {
                         Make_Basis(p, d, nu);
                         p.Cen = 2;
                       },
                       Basis, {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15}},
        Mag_Deriv_Case{"basis_domain_shift",
                       [](Strf_Mag_Phase& p, Mag_Domain& d, int& nu) {
                         Make_Basis(p, d, nu);
                         d.Has_Matrix = true;
                         d.Matrix = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
                         d.Has_Shift = true;
                         d.Shift = {0.5, 0, 0.25};
                       },
                       Basis, {1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15}}),
    [](const ::testing::TestParamInfo<Mag_Deriv_Case>& i) { return i.param.name; });

// Fixes the orientation of the helix frame, which the derivative cases cannot do: they would also
// pass with a wrong but consistently used frame.
TEST(MagneticStructureFactor, HelixFrameAtZeroAngles) {
  Strf_Mag_Phase ph;
  ph.Cell = {4, 4, 4, 90, 90, 90};
  ph.Orth_Cr = Inverse(Cr_Orth(ph.Cell));
  ph.Atoms = {Magnetic_Atom(0, 0, 0, {2, 1, 0, 0, 0, 0}, 0)};
  Prepare_Magnetic_Phase(ph, Moment_Kind::Helix);
  // chi = phi = theta = 0: u along x, v along y.
  EXPECT_NEAR(ph.Atoms[0].R[0], 2, 1e-7);
  EXPECT_NEAR(ph.Atoms[0].R[1], 0, 1e-7);
  // Mi appears as the imaginary vector along the second axis, at right angles to the real vector
  // that carries Mr.
  EXPECT_NEAR(ph.Atoms[0].I[1], 1, 1e-7);
  EXPECT_NEAR(ph.Atoms[0].I[0], 0, 1e-7);
}

TEST(MagneticStructureFactor, BasisEdgeCases) {
  Strf_Mag_Phase ph = Monoclinic();
  Mag_Domain none;
  int nu = 1;
  Make_Basis(ph, none, nu);
  ph.Derivatives = false;
  const std::array<double, 3> H{1.5, 2, -1};
  const double ss = Ss_Of(ph, H);
  const double plain = Calc_Strf_Magnetic_Basis(ph, H, ss, 1, nullptr, {}).fc2;
  EXPECT_GT(plain, 1e-4);
  Mag_Domain t;
  t.Has_Matrix = true;
  t.Mode = 'T';
  EXPECT_NEAR(Calc_Strf_Magnetic_Basis(ph, H, ss, 1, &t, {}).fc2, plain, 1e-12);
  // Without imaginary parts and imaginary coefficients, the chirality switch changes nothing.
  for (auto& set : ph.BASI)
    for (auto& op : set)
      for (auto& v : op) v = {0, 0, 0};
  // Both sources of an imaginary part have to go: the imaginary parts of the functions, cleared
  // above, and the coefficients flagged as imaginary. If either stayed, the switch could change
  // the intensity.
  ph.Coef_Imag_Flag = {0, 0, 0};
  Mag_Domain chir;
  chir.Chirality_Switch = true;
  EXPECT_NEAR(Calc_Strf_Magnetic_Basis(ph, H, ss, 1, &chir, {}).fc2,
              Calc_Strf_Magnetic_Basis(ph, H, ss, 1, nullptr, {}).fc2, 1e-12);
  // A set number beyond the phase's sets, or a count of functions beyond nine, is safe.
  ph.Atoms[0].Mag = 7;
  ph.N_Bas = 40;
  // No value is compared here; the call merely has to return with these out-of-range counts.
  EXPECT_NO_FATAL_FAILURE(Calc_Strf_Magnetic_Basis(ph, H, ss, 1, nullptr, {}));
}

// A list of reflections on several threads gives, bit for bit, the values and
// derivatives of one thread.
TEST(MagneticStructureFactor, ThreadsGiveTheResultsOfOneThread) {
  Strf_Mag_Phase ph = Monoclinic();
  Prepare_Magnetic_Phase(ph, Moment_Kind::Components);
  std::vector<std::array<double, 3>> h;
  std::vector<double> ss;
  std::vector<int> nu;
  for (int i = 0; i < 60; ++i) {
    // The remainders by 4, 3 and 5 repeat together only after 60 steps, so the 60 reflections are
    // all different. Entry 7, used below, is (3.5, 2, 1) with vector number 2.
    h.push_back({0.5 + i % 4, 1.0 + i % 3, -1.0 + i % 5});
    ss.push_back(Ss_Of(ph, h.back()));
    nu.push_back(1 + i % 2);
  }
  const std::size_t row = ph.Atoms.size() * Atom_Slots;
  std::vector<Mag_Result> one(h.size()), four(h.size());
  // One row of atoms times slots for each reflection, stored one after the other, so that each
  // reflection has its own stretch of the array.
  std::vector<double> d1(h.size() * row), d4(h.size() * row);
  Magnetic_Strf_List(ph, Moment_Kind::Components, h, ss, nu, one, d1, 1);
  Magnetic_Strf_List(ph, Moment_Kind::Components, h, ss, nu, four, d4, 4);
  for (std::size_t i = 0; i < h.size(); ++i) {
    // Exact equality is intended: a sum whose order depended on the number of threads would differ
    // in the last digits.
    EXPECT_EQ(one[i].fc2, four[i].fc2);
    EXPECT_EQ(one[i].Mhv, four[i].Mhv);
  }
  EXPECT_EQ(d1, d4);
  EXPECT_GT(one[7].fc2, 0.0);
}

// The annealing variants: the refinement's values with the form factors of the table,
// also for a centre carrying time reversal.
TEST(MagneticStructureFactor, AnnealVariantsGiveTheRefinementValues) {
  const std::array<double, 3> H{1.5, 2, -1};
  for (int tr : {1, -1}) {
    Strf_Mag_Phase ph = Monoclinic();
    ph.Jbt = 10;
    ph.Cen = 2;
    ph.Centre_Time_Reversal = tr;
    ph.Derivatives = false;
    const double ss = Ss_Of(ph, H);
    // One form factor for each species, with species 1 at index 0. The values must belong to the
    // same ss as the reflection.
    const std::vector<double> ff{Magnetic_Form_Factor(ph, 1, ss), Magnetic_Form_Factor(ph, 2, ss)};
    const double ref = Calc_Strf_Magnetic(ph, H, ss, 1, nullptr, {}).fc2;
    EXPECT_EQ(Calc_Strf_Magnetic_Anneal(ph, H, ss, 1, nullptr, ff).fc2, ref);
    // The amplitude is linear in the form factors and the intensity quadratic, so halving both
    // gives a quarter. Halving just one species would not give a simple ratio.
    const std::vector<double> half{0.5 * ff[0], 0.5 * ff[1]};
    EXPECT_NEAR(Calc_Strf_Magnetic_Anneal(ph, H, ss, 1, nullptr, half).fc2, 0.25 * ref, 1e-12);
    Mag_Domain none;
    int nu = 1;
    Make_Basis(ph, none, nu);
    EXPECT_EQ(Calc_Strf_Magnetic_Basis_Anneal(ph, H, ss, 1, nullptr, ff).fc2,
              Calc_Strf_Magnetic_Basis(ph, H, ss, 1, nullptr, {}).fc2);
  }
}

// ---- the cone

Strf_Mag_Phase Cone_Phase() {
  Strf_Mag_Phase ph;
  ph.Jbt = 5;
  ph.Cell = {5.0, 5.5, 6.0, 90, 95, 90};
  ph.Orth_Cr = Inverse(Cr_Orth(ph.Cell));
  ph.Nvk = 2;
  ph.K_Equiv = {0, 0};
  ph.Species = {J0(0.4, 14.0, 0.6, 5.0, -0.02, 1.5, 0.02)};
  for (int j = 0; j < 3; ++j) {
    Mag_Atom a;
    // Clears the slots first, so that the ones not set below, among them the anisotropic terms,
    // are zero whatever the defaults are.
    a.Slot = {};
    a.Slot[0] = 0.1 + 0.3 * j;
    a.Slot[1] = 0.2 + 0.11 * j;
    a.Slot[2] = 0.05 + 0.27 * j;
    a.Slot[3] = 0.5;
    a.Slot[4] = 1.0;
    // The moments are 2.5, 2.0 and 1.5, the half angles 30, 40 and 50 degrees and the phases 0,
    // 0.1 and 0.2 cycles. Differing values keep the atoms distinguishable in the sums; slots 8 and
    // 9 are shared by all three.
    a.Slot[5] = 2.5 - 0.5 * j;
    a.Slot[6] = 30 + 10 * j;
    a.Slot[7] = 0.1 * j;
    a.Slot[8] = 40;
    a.Slot[9] = 65;
    ph.Atoms.push_back(a);
  }
  return ph;
}

TEST(MagneticCone, DerivativesAgreeWithCentralDifferences) {
  const std::array<int, 3> h0{1, 1, 0};
  for (int nu : {0, 1, 2}) {
    SCOPED_TRACE(nu);
    Strf_Mag_Phase ph = Cone_Phase();
    ph.Atoms[1].Slot[4] = 0.0;   // zero occupancy and
    ph.Atoms[2].Slot[5] = 0.0;   // zero moment keep their derivatives
    // Vector number 0 is the fundamental, with H equal to h0. The numbers 1 and 2 are the
    // satellites on either side, h0 + k and h0 - k with k = (0.3, 0, 0.2).
    std::array<double, 3> H{1, 1, 0};
    if (nu == 1) H = {1.3, 1, 0.2};
    if (nu == 2) H = {0.7, 1, -0.2};
    const double ss = 0.25 * (H[0] * H[0] / 25 + H[1] * H[1] / 30.25 + H[2] * H[2] / 36);
    std::vector<double> d(ph.Atoms.size() * Atom_Slots);
    const double f0 = Calc_Strf_Magnetic_Cone(ph, h0, H, ss, nu, d).fc2;
    ASSERT_GT(f0, 1e-5);
    // The returned count is not tested, since zero derivatives are expected for some slots: a
    // fundamental, for instance, does not depend on the phase in slot 7.
    Check_Slot_Derivatives(ph, d, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, [&](Strf_Mag_Phase& q) {
      return Calc_Strf_Magnetic_Cone(q, h0, H, ss, nu, {}).fc2;
    });
  }
}

TEST(MagneticCone, HalfAngleSplitsFundamentalAndSatellite) {
  Strf_Mag_Phase ph = Cone_Phase();
  ph.Derivatives = false;
  // With a half angle of 0 the moments lie on the cone axis, so everything goes into the
  // fundamental and the satellite vanishes. At 90 degrees they lie in the plane and the roles are
  // exchanged.
  for (auto& a : ph.Atoms) a.Slot[6] = 0;
  const std::array<int, 3> h0{1, 0, 1};
  const double ss = 0.05;
  EXPECT_GT(Calc_Strf_Magnetic_Cone(ph, h0, {1, 0, 1}, ss, 0, {}).fc2, 1e-4);
  EXPECT_NEAR(Calc_Strf_Magnetic_Cone(ph, h0, {1.2, 0, 1}, ss, 1, {}).fc2, 0.0, 1e-20);
  for (auto& a : ph.Atoms) a.Slot[6] = 90;
  // The bound is wider than the one for the satellite above: the sine of 0 is exactly zero, but
  // the cosine of 90 degrees is zero only to rounding.
  EXPECT_NEAR(Calc_Strf_Magnetic_Cone(ph, h0, {1, 0, 1}, ss, 0, {}).fc2, 0.0, 1e-12);
  EXPECT_GT(Calc_Strf_Magnetic_Cone(ph, h0, {1.2, 0, 1}, ss, 1, {}).fc2, 1e-4);
  // A fundamental does not see the atom phases.
  const double f = Calc_Strf_Magnetic_Cone(ph, h0, {1, 0, 1}, ss, 0, {}).fc2;
  ph.Atoms[1].Slot[7] = 0.37;
  EXPECT_EQ(Calc_Strf_Magnetic_Cone(ph, h0, {1, 0, 1}, ss, 0, {}).fc2, f);
  Strf_Mag_Phase empty = Cone_Phase();
  empty.Atoms.clear();
  EXPECT_EQ(Calc_Strf_Magnetic_Cone(empty, h0, {1, 0, 1}, ss, 0, {}).fc2, 0.0);
}

// ---- phases described by a magnetic space group

// C 2'/m' on monoclinic axes: 1, 2y', -1, my' and the same with (1/2, 1/2, 0). The moment
// rotation of an operator is its time sign times det(R) R.
Strf_Mag_Phase Magnetic_Group_Phase() {
  // Ops and Moment_Rot are filled side by side and must keep the same order; entry 4 * c + s
  // belongs to centring c and operator s.
  Strf_Mag_Phase ph;
  ph.Jbt = 10;
  ph.Isy = 2;
  ph.Cell = {5.6, 6.9, 4.8, 90, 97.0, 90};
  ph.Orth_Cr = Inverse(Cr_Orth(ph.Cell));
  const std::array<std::array<std::array<int, 3>, 3>, 4> R{{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                                                           {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
                                                           {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}},
                                                           {{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}}};
  const int time[4] = {1, -1, 1, -1};
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 4; ++s) {
      Strf_Operator o;
      o.R = R[static_cast<std::size_t>(s)];
      o.t = {0.5 * c, 0.5 * c, 0};
      ph.Ops.push_back(o);
      const double det = s == 0 || s == 2 ? (s == 0 ? 1 : -1) : (s == 1 ? 1 : -1);
      M3 S{};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) S[i][j] = time[s] * det * o.R[i][j];
      ph.Moment_Rot.push_back(S);
    }
  ph.K = 1;
  ph.Species = {J0(0.4, 14.0, 0.6, 5.0, -0.02, 1.5, 0.02)};
  Strf_Species fe, o;
  // Dfp serves as the nuclear scattering amplitude of a species, as the direct sum in the first
  // test below shows.
  fe.Dfp = 9.45;
  o.Dfp = 5.803;
  ph.Nuclear_Species = {fe, o};
  // Atom 0 has y = 0 and so lies on the mirror my', which reverses the b component; its moment
  // therefore has none. Atom 1 is in a general position and may point anywhere.
  ph.Atoms = {Magnetic_Atom(0.13, 0.0, 0.27, {1.8, 0.0, -0.9, 0, 0, 0}, 0),
              Magnetic_Atom(0.31, 0.22, 0.64, {0.4, 1.1, 0.7, 0, 0, 0}, 0),
              Magnetic_Atom(0.42, 0.5, 0.11, {0, 0, 0, 0, 0, 0}, 0)};
  // N_t 3 marks an atom with both a nuclear and a magnetic contribution, N_t 2 one with the
  // nuclear contribution alone.
  ph.Atoms[0].N_t = 3;
  ph.Atoms[1].N_t = 3;
  ph.Atoms[2].N_t = 2;   // oxygen: no moment
  ph.Atoms[0].Nuclear_Species = 1;
  ph.Atoms[1].Nuclear_Species = 1;
  ph.Atoms[2].Nuclear_Species = 2;
  return ph;
}

TEST(NuclearMagneticStructureFactor, ValuesAndClassCodes) {
  const std::array<double, 3> H{1, 1, 2};
  Strf_Mag_Phase ph = Magnetic_Group_Phase();
  ph.Derivatives = false;
  const double ss = Ss_Of(ph, H);
  const Nuc_Mag_Result r = Calc_Strf_Nuclear_Magnetic(ph, H, ss, 2, nullptr, {});
  // Both parts from their definitions over the eight operators.
  cd Fn = 0;
  C3 Fm{};
  for (const Mag_Atom& at : ph.Atoms) {
    const double b = ph.Nuclear_Species[static_cast<std::size_t>(at.Nuclear_Species - 1)].Dfp;
    const double W = std::exp(-ss * at.Slot[3]) * at.Slot[4];
    const double p = 0.26954200863838196 * W * Magnetic_Form_Factor(ph, at.Species, ss);
    for (std::size_t m = 0; m < ph.Ops.size(); ++m) {
      const auto& o = ph.Ops[m];
      std::array<double, 3> h{};
      // The same convention as in Direct_Perp: the row vector H times R for the position, and the
      // original H with the translation. The nuclear sum takes no time sign, as that is contained
      // in Moment_Rot.
      for (int c = 0; c < 3; ++c) h[c] = H[0] * o.R[0][c] + H[1] * o.R[1][c] + H[2] * o.R[2][c];
      const double* be = &at.Slot[12];
      const double T = std::exp(-(be[0] * h[0] * h[0] + be[1] * h[1] * h[1] + be[2] * h[2] * h[2] +
                                  2 * (be[3] * h[0] * h[1] + be[4] * h[0] * h[2] + be[5] * h[1] * h[2])));
      const double phi = 6.2831855 * (h[0] * at.Slot[0] + h[1] * at.Slot[1] + h[2] * at.Slot[2] +
                                      H[0] * o.t[0] + H[1] * o.t[1] + H[2] * o.t[2]);
      const cd e = std::polar(T, phi);
      Fn += b * W * e;
      if (at.N_t != 3) continue;
      // The moment in crystallographic components, rotated, and back.
      for (int i = 0; i < 3; ++i) {
        double v = 0;
        // The integer matrices act on components measured in cell edges. Slots 5 to 7 are along
        // axes of unit length, so they are divided by the edge before the rotation and multiplied
        // by it afterwards.
        for (int c = 0; c < 3; ++c) v += ph.Moment_Rot[m][i][c] * at.Slot[static_cast<std::size_t>(5 + c)] / ph.Cell[c];
        Fm[i] += p * e * v * ph.Cell[i];
      }
    }
  }
  EXPECT_TRUE(r.Nuclear_Formed);
  EXPECT_NEAR(r.Nuc.A, Fn.real(), 1e-9);
  EXPECT_NEAR(r.Nuc.B, Fn.imag(), 1e-9);
  EXPECT_NEAR(r.fc2_nuc, std::norm(Fn), 1e-8);
  EXPECT_NEAR(r.fc2_mag, Perp_Cartesian(ph, Fm, H, ss), 1e-9);
  EXPECT_GT(r.fc2_mag, 1e-3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::abs(r.Mhv[i] - Fm[i]), 0.0, 1e-10);

  // The last integer selects the parts: 0 nuclear, 1 magnetic, 2 both. The exact comparisons below
  // require each part to come out the same whether or not the other one is formed with it.
  const Nuc_Mag_Result m = Calc_Strf_Nuclear_Magnetic(ph, H, ss, 1, nullptr, {});
  EXPECT_FALSE(m.Nuclear_Formed);
  EXPECT_EQ(m.fc2_nuc, 0.0);
  EXPECT_EQ(m.fc2_mag, r.fc2_mag);
  const Nuc_Mag_Result n = Calc_Strf_Nuclear_Magnetic(ph, H, ss, 0, nullptr, {});
  EXPECT_EQ(n.fc2_mag, 0.0);
  EXPECT_EQ(n.Mhv[0], cd(0, 0));
  EXPECT_EQ(n.fc2_nuc, r.fc2_nuc);
  // Mag_Only takes precedence over the code and suppresses the nuclear part even when both are
  // asked for.
  ph.Mag_Only = true;
  EXPECT_FALSE(Calc_Strf_Nuclear_Magnetic(ph, H, ss, 2, nullptr, {}).Nuclear_Formed);
  // A moment along the scattering vector gives no magnetic intensity.
  Strf_Mag_Phase one = Magnetic_Group_Phase();
  one.Derivatives = false;
  one.Ops.resize(1);
  one.Moment_Rot.resize(1);
  one.Atoms.resize(1);
  one.Cell = {5, 5, 5, 90, 90, 90};
  one.Atoms[0].Slot[5] = 2;
  one.Atoms[0].Slot[6] = 0;
  one.Atoms[0].Slot[7] = 0;
  EXPECT_NEAR(Calc_Strf_Nuclear_Magnetic(one, {1, 0, 0}, 0.01, 1, nullptr, {}).fc2_mag, 0.0, 1e-12);
}

// An atom whose nuclear species is not in the list (0, negative or beyond the list) adds
// nothing to the nuclear part and keeps its moment: the same as an atom of a species of zero
// amplitude, values and derivatives; the preparation counts such atoms.
TEST(NuclearMagneticStructureFactor, AtomsOutsideTheSpeciesListHaveNoNuclearAmplitude) {
  const std::array<double, 3> H{1, 1, 2};
  // The reference uses a listed species of zero amplitude for atoms 0 and 2. Atom 1 still
  // scatters, and atom 0 keeps its moment, so both intensities stay non-zero.
  Strf_Mag_Phase zero = Magnetic_Group_Phase();
  zero.Nuclear_Species.push_back(Strf_Species{});   // species 3: no amplitude
  zero.Atoms[0].Nuclear_Species = 3;
  zero.Atoms[2].Nuclear_Species = 3;
  const double ss = Ss_Of(zero, H);
  std::vector<double> dz(zero.Atoms.size() * Atom_Slots);
  const Nuc_Mag_Result want = Calc_Strf_Nuclear_Magnetic(zero, H, ss, 2, nullptr, dz);
  ASSERT_GT(want.fc2_nuc, 1e-3);
  ASSERT_GT(want.fc2_mag, 1e-3);
  EXPECT_EQ(zero.Unknown_Nuclear_Species, 0);
  // These lists have two species, so 3 is the first number beyond the end, although the same
  // number was valid in the reference. Atoms 0 and 2 are the ones affected, hence the expected
  // count of 2.
  for (int bad : {0, -1, 3, 9}) {
    Strf_Mag_Phase ph = Magnetic_Group_Phase();
    ph.Atoms[0].Nuclear_Species = bad;
    ph.Atoms[2].Nuclear_Species = bad;
    std::vector<double> d(ph.Atoms.size() * Atom_Slots);
    const Nuc_Mag_Result r = Calc_Strf_Nuclear_Magnetic(ph, H, ss, 2, nullptr, d);
    EXPECT_EQ(ph.Unknown_Nuclear_Species, 2) << bad;
    EXPECT_NEAR(r.fc2_nuc, want.fc2_nuc, 1e-12 * want.fc2_nuc) << bad;
    EXPECT_NEAR(r.fc2_mag, want.fc2_mag, 1e-12 * want.fc2_mag) << bad;
    for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], dz[i], 1e-9 * (1 + std::abs(dz[i]))) << bad << " " << i;
  }
}

struct Nm_Case {
  std::string name;
  // A negative jbt makes the slots spherical; code selects the parts as in the value test, 1 for
  // magnetic and 2 for both.
  int jbt, cen, code;
  bool domain, twin;
};

class NuclearMagneticDerivatives : public ::testing::TestWithParam<Nm_Case> {};

TEST_P(NuclearMagneticDerivatives, AgreeWithCentralDifferences) {
  const Nm_Case& c = GetParam();
  Strf_Mag_Phase ph = Magnetic_Group_Phase();
  ph.Jbt = c.jbt;
  ph.Cen = c.cen;
  if (c.jbt < 0) {
    ph.Atoms[0].Slot[5] = 1.9;
    ph.Atoms[0].Slot[6] = 40;
    ph.Atoms[0].Slot[7] = 65;
    ph.Atoms[1].Slot[5] = 0.0;   // a zero modulus keeps its angle-free derivative
    ph.Atoms[1].Slot[6] = 120;
    ph.Atoms[1].Slot[7] = 30;
  }
  Mag_Domain dom;
  if (c.domain) {
    dom.Has_Matrix = true;
    dom.Matrix = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    dom.Has_Shift = true;
    dom.Shift = {0.5, 0.0, 0.25};
  }
  if (c.twin) {
    dom.Has_Matrix = true;
    // Mode 'T' applies the matrix to the indices, so (1, 1, 2) becomes (1, -1, -2).
    dom.Mode = 'T';
    dom.Matrix = {1, 0, 0, 0, -1, 0, 0, 0, -1};
  }
  const std::array<double, 3> H{1, 1, 2};
  const double ss = Ss_Of(ph, H);
  std::vector<double> d(ph.Atoms.size() * Atom_Slots);
  // The derivatives are compared with those of the sum of both intensities, so ds has to contain
  // the nuclear and magnetic terms together.
  auto total = [&](Strf_Mag_Phase& q, std::span<double> ds) {
    const Nuc_Mag_Result r = Calc_Strf_Nuclear_Magnetic(q, H, ss, c.code, &dom, ds);
    return r.fc2_nuc + r.fc2_mag;
  };
  ph.Moments_Prepared = false;
  ASSERT_GT(total(ph, d), 1e-4);
  // Slots 9 to 12, the second moment vector and the magnetic phase, are left out; they are zero in
  // this phase, which has no propagation vector.
  Check_Slot_Derivatives(ph, d, {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18},
                         [&](Strf_Mag_Phase& q) { return total(q, {}); });
}

INSTANTIATE_TEST_SUITE_P(Cases, NuclearMagneticDerivatives,
                         ::testing::Values(Nm_Case{"components_both_parts", 10, 1, 2, false, false},
                                           Nm_Case{"spherical_both_parts", -10, 1, 2, false, false},
                                           Nm_Case{"centric_magnetic_only", 10, 2, 1, false, false},
                                           Nm_Case{"centric_both_parts", 10, 2, 2, false, false},
                                           Nm_Case{"domain_with_shift", 10, 1, 2, true, false},
                                           Nm_Case{"twin_indices", -10, 1, 2, false, true}),
                         [](const ::testing::TestParamInfo<Nm_Case>& i) { return i.param.name; });

// ---- structural and magnetic modes on a magnetic space group

Strf_Mode_Magnetic_Phase Mode_Magnetic_Phase() {
  // Labels follow the order of the atoms and connect the vectors to them. Each vector starts with
  // the number of its amplitude, counted from 1, and ends with a coefficient and the three
  // components.
  Strf_Mode_Magnetic_Phase m;
  m.Base = Magnetic_Group_Phase();
  m.Labels = {"Fe1", "Fe2", "O1"};
  m.Vectors = {{1, "Fe1", "GM1+", 1.0, {0.01, 0, 0.02}}, {2, "O1", "GM2+", 0.5, {0, 0.03, 0}},
               {2, "Fe2", "GM2+", 1.0, {0.02, -0.01, 0.0}}};
  m.Mag_Vectors = {{1, "Fe1", "mGM1+", 1.0, {0.1, 0, 0.05}}, {2, "Fe2", "mGM2+", 0.8, {0, 0.12, 0}},
                   {1, "O1", "mGM1+", 1.0, {1, 1, 1}},     // no moment on O1: moves nothing
                   {5, "Fe2", "mGM3+", 1.0, {1, 0, 0}}};   // no such amplitude: ignored
  // An amplitude holds its value, the number of its refined parameter, also counted from 1, and a
  // multiplier that scales the derivative stored for that parameter.
  m.Amplitudes = {{0.3, 20, 1.0}, {-0.2, 21, 0.5}};
  m.Mag_Amplitudes = {{0.7, 22, 1.0}, {1.1, 23, -1.0}};
  return m;
}

TEST(ModesMagnetic, ZeroAmplitudesGiveTheReferenceStructure) {
  Strf_Mode_Magnetic_Phase m = Mode_Magnetic_Phase();
  for (auto& a : m.Amplitudes) a.Value = 0;
  for (auto& a : m.Mag_Amplitudes) a.Value = 0;
  m.Base.Derivatives = false;
  const std::array<double, 3> H{1, 1, 2};
  const double ss = Ss_Of(m.Base, H);
  const Nuc_Mag_Result r = Calc_Strf_Modes_Magnetic(m, H, ss, 2, nullptr, {});
  Strf_Mag_Phase ref = Magnetic_Group_Phase();
  ref.Derivatives = false;
  const Nuc_Mag_Result e = Calc_Strf_Nuclear_Magnetic(ref, H, ss, 2, nullptr, {});
  EXPECT_NEAR(r.fc2_nuc, e.fc2_nuc, 1e-12);
  EXPECT_NEAR(r.fc2_mag, e.fc2_mag, 1e-12);
  // Just the vector that names amplitude 5 counts as ignored. The one on O1 has a valid amplitude
  // and is not counted, although it moves nothing.
  EXPECT_EQ(m.Ignored_Vectors, 1);
  // An amplitude of 0.2 on a vector Mx = 1 of a 5 A cell adds Coeff muB along a.
  Strf_Mode_Magnetic_Phase a = Mode_Magnetic_Phase();
  a.Base.Cell[0] = 5;
  a.Mag_Vectors = {{1, "Fe1", "mGM1+", 0.6, {1, 0, 0}}};
  a.Mag_Amplitudes = {{0.2, 0, 1.0}};
  Prepare_Mode_Magnetic(a);
  // The amplitude 0.2 times the component 1 times the edge 5 gives 1, and the coefficient 0.6
  // brings that to 0.6. It is added to the 1.8 of the reference, which stays in Base while the sum
  // goes to Built.
  EXPECT_NEAR(a.Built.Atoms[0].R[0], 1.8 + 0.6, 1e-12);
  EXPECT_EQ(a.Built.Atoms[2].R[0], 0.0);   // N_t 2: no moment
}

TEST(ModesMagnetic, AmplitudeDerivativesAgreeWithCentralDifferences) {
  Strf_Mode_Magnetic_Phase m = Mode_Magnetic_Phase();
  // Fe2 gives its moment as modulus and angles (slot 12 above 1): the magnetic modes leave
  // it alone and its slots 6..8 take their own derivatives.
  m.Base.Atoms[1].Slot[11] = 2.0;
  m.Base.Atoms[1].Slot[5] = 1.7;
  m.Base.Atoms[1].Slot[6] = 35;
  m.Base.Atoms[1].Slot[7] = 60;
  for (int p = 5; p < 8; ++p) {
    // Gives the three slots the parameter numbers 35, 36 and 37, clear of the amplitudes at 20 to
    // 23 and within the 40 entries of the derivative array.
    m.Base.Atoms[1].Number[static_cast<std::size_t>(p)] = 30 + p;
    m.Base.Atoms[1].Multiplier[static_cast<std::size_t>(p)] = 1;
  }
  const std::array<double, 3> H{1, 1, 2};
  const double ss = Ss_Of(m.Base, H);
  std::vector<float> deriv(40, 0.0f);
  Calc_Strf_Modes_Magnetic(m, H, ss, 2, nullptr, deriv);
  // Takes the phase by value and clears Current, so the structure is built again from the shifted
  // amplitude and m itself keeps its state.
  auto total = [&](Strf_Mode_Magnetic_Phase q) {
    q.Current = false;
    q.Base.Derivatives = false;
    const Nuc_Mag_Result r = Calc_Strf_Modes_Magnetic(q, H, ss, 2, nullptr, {});
    return r.fc2_nuc + r.fc2_mag;
  };
  // value must refer to a member of m, because total copies m after each shift. It is put back
  // before returning, so the checks do not influence one another. The multiplier turns the slope
  // of the value into that of the parameter: for number 21 it is halved before being compared with
  // deriv[20].
  auto check = [&](double& value, double mult, int number) {
    const double x = value, st = 1e-6;
    value = x + st;
    const double up = total(m);
    value = x - st;
    const double dn = total(m);
    value = x;
    const double num = mult * (up - dn) / (2 * st);
    EXPECT_NEAR(deriv[static_cast<std::size_t>(number - 1)], num, 1e-3 * std::max(1.0, std::abs(num))) << number;
    return num;
  };
  check(m.Amplitudes[0].Value, 1.0, 20);
  check(m.Amplitudes[1].Value, 0.5, 21);
  EXPECT_GT(std::abs(check(m.Mag_Amplitudes[0].Value, 1.0, 22)), 1e-3);
  EXPECT_EQ(deriv[22], 0.0f);   // amplitude 2 acts only on Fe2, which is spherical
  for (int p = 5; p < 8; ++p) check(m.Base.Atoms[1].Slot[static_cast<std::size_t>(p)], 1.0, 30 + p);
}

}  // namespace
}  // namespace rivano
