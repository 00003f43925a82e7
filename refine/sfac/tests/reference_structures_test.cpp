// Structure factors of four known structures against values computed independently with
// cctbx (direct summation, the same Gaussian form factors, f', f'', B and U), committed as
// literals: quartz with anomalous scattering (F(h) and F(-h)), rock salt with neutrons,
// rutile with anisotropic displacements, corundum R -3 c on hexagonal axes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/space_group_types.h"
#include "lib/symmetry/space_groups.h"
#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {
namespace {

// Every operator of the group (K = 1): the sums need no symmetry factor.
std::vector<Strf_Operator> All_Operators(const std::string& symbol) {
  gemlat::Space_Group_Type spg;
  gemlat::Set_SpaceGroup(symbol, spg);
  std::vector<Strf_Operator> ops;
  // The whole list is taken over, centring translations included: the 192 operators of F m -3 m
  // are 48 point operations times 4 lattice points. An atom on a special position is therefore met
  // several times, and its occupancy has to make up for that.
  for (int s = 0; s < spg.Multiplicity; ++s) {
    const auto& o = spg.Operators[static_cast<std::size_t>(s)];
    Strf_Operator op;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) op.R[i][j] = o.Rot[i][j];
      op.t[i] = o.Tr[i];
    }
    ops.push_back(op);
  }
  return ops;
}

// Takes the amplitudes and the exponents as two lists and interleaves them into the order of
// Coeff: a1, b1, a2, b2, a3, b3, a4, b4, c. Mixing up the two orders would still compile, since
// all are plain doubles.
Strf_Species Gaussian(std::array<double, 4> a, std::array<double, 4> b, double c, double fp = 0, double fpp = 0) {
  Strf_Species s;
  s.Coeff = {a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3], c};
  s.Dfp = fp;
  s.Dfpp = fpp;
  return s;
}

// At s = 0 the exponentials are 1, so amplitudes plus constant give the electron count: 6.2915 +
// 3.0353 + 1.9891 + 1.541 + 1.1407 = 13.9976 for silicon. This is a quick check after editing a
// coefficient.
Strf_Species Si(double fp = 0, double fpp = 0) {
  return Gaussian({6.2915, 3.0353, 1.9891, 1.541}, {2.4386, 32.3337, 0.6785, 81.6937}, 1.1407, fp, fpp);
}
Strf_Species O(double fp = 0, double fpp = 0) {
  return Gaussian({3.0485, 2.2868, 1.5463, 0.867}, {13.2771, 5.7011, 0.3239, 32.9089}, 0.2508, fp, fpp);
}
Strf_Species Ti() { return Gaussian({9.7595, 7.3558, 1.6991, 1.9021}, {7.8508, 0.5, 35.6338, 116.105}, 1.2807); }
Strf_Species Al() { return Gaussian({6.4202, 1.9002, 1.5936, 1.9646}, {3.0387, 0.7426, 31.5472, 85.0886}, 1.1151); }

// Slots 0 to 2 take the fractional coordinates, 3 the isotropic B, 4 the occupancy and 12 to 17
// the betas, the fourth of which is the 12 term.
Strf_Atom Atom(int species, std::array<double, 3> r, double b, double occ, std::array<double, 6> beta = {}) {
  Strf_Atom a;
  a.Species = species;
  for (int i = 0; i < 3; ++i) a.Slot[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)];
  a.Slot[3] = b;
  a.Slot[4] = occ;
  for (int i = 0; i < 6; ++i) a.Slot[static_cast<std::size_t>(12 + i)] = beta[static_cast<std::size_t>(i)];
  // Set for isotropic atoms too: their betas are zero and leave the displacement to B, while the
  // rutile atoms have B = 0 and leave it to the betas.
  a.N_t = 2;
  return a;
}

// Expected real part A and imaginary part B at index h. The field ss is 1/(4 d^2): for (2,0,0) of
// a cubic cell with a = 5.64 it is 1/5.64^2 = 0.03144.
struct Reference {
  std::array<double, 3> h;
  double ss, A, B;
};

// The phase comes by value, so the switches set here do not reach the caller, which may change its
// own copy and call again, as the rock salt test does.
void Check(Strf_Phase ph, const std::vector<Reference>& refs, std::size_t multiplicity) {
  ASSERT_EQ(ph.Ops.size(), multiplicity);
  ph.Derivatives = false;
  ph.Irf = 4;   // |F(h)|^2 of the reflection itself, so that F(h) and F(-h) are both seen
  for (const Reference& r : refs) {
    const Strf_Result s = Calc_Strf_Nuclear(ph, r.h, r.ss, 0, 0, {});
    // The tolerance follows the size of the whole structure factor, so a part expected to be 0 is
    // not held to an absolute 2e-5 beside a large one: 52.828 allows about 0.001 on both parts.
    const double tol = 2e-5 * std::max(1.0, std::abs(r.A) + std::abs(r.B));
    EXPECT_NEAR(s.A, r.A, tol) << r.h[0] << " " << r.h[1] << " " << r.h[2];
    EXPECT_NEAR(s.B, r.B, tol) << r.h[0] << " " << r.h[1] << " " << r.h[2];
  }
}

// With real form factors F(-h) would be the conjugate of F(h). The f'' terms break this: for
// (1,0,1) the real part goes from -1.9414 to -1.9558 and the imaginary part from 3.3792 to
// -3.3709.
TEST(ReferenceStructures, QuartzWithAnomalousScattering) {
  Strf_Phase ph;
  ph.Ops = All_Operators("P 32 2 1");
  ph.Species = {Si(0.0817, 0.0704), O(0.0492, 0.0322)};
  ph.Atoms = {Atom(1, {0.4697, 0, 0}, 0.5, 1.0), Atom(2, {0.4135, 0.2669, 0.1191}, 0.9, 1.0)};
  Check(ph,
        {{{1, 0, 1}, 0.0223504148221, -1.941364003, 3.379197896},
         {{-1, 0, -1}, 0.0223504148221, -1.955789221, -3.370869492},
         {{2, 1, 3}, 0.173567970919, -17.43855068, -17.06075732},
         {{-2, -1, -3}, 0.173567970919, -17.78931218, 16.698945},
         {{1, 1, 2}, 0.0756087780482, -28.06947985, 5.437982177},
         {{-1, -1, -2}, 0.0756087780482, -27.99127194, -5.872069423}},
        6);
}

TEST(ReferenceStructures, RockSaltNeutrons) {
  Strf_Phase ph;
  ph.Ops = All_Operators("F m -3 m");
  ph.Species.resize(2);
  ph.Species[0].Dfp = 3.63;    // scattering lengths, fm
  ph.Species[1].Dfp = 9.577;
  // Both sites have a symmetry of order 48, so 192 operators times 1/48 leave 4 atoms of each
  // kind. Hence (1,1,1) gives 4 (3.63 - 9.577) = -23.788 and (2,0,0) gives 4 (3.63 + 9.577) =
  // 52.828.
  ph.Atoms = {Atom(1, {0, 0, 0}, 0, 1.0 / 48), Atom(2, {0.5, 0.5, 0.5}, 0, 1.0 / 48)};
  Check(ph,
        {{{1, 1, 1}, 0.0235777878376, -23.788, 0},
         {{2, 0, 0}, 0.0314370504502, 52.828, 0},
         {{2, 2, 0}, 0.0628741009004, 52.828, 0},
         {{3, 1, 1}, 0.086451888738, -23.788, 0}},
        192);
  // With B = 1 A^2 on both sites (a = 5.6402 A): |F(111)| = 23.23 fm.
  for (Strf_Atom& a : ph.Atoms) a.Slot[3] = 1.0;
  // Each value is the earlier one times exp(-B ss): 23.788 exp(-0.023576) = 23.2337.
  Check(ph,
        {{{1, 1, 1}, 0.023576115743, -23.23372903, 0},
         {{2, 0, 0}, 0.0314348209907, 51.19319, 0},
         {{2, 2, 0}, 0.0628696419814, 49.6089715, 0},
         {{3, 1, 1}, 0.0864457577245, -21.81800221, 0}},
        192);
}

TEST(ReferenceStructures, RutileWithAnisotropicDisplacements) {
  Strf_Phase ph;
  ph.Ops = All_Operators("P 42/m n m");
  ph.Species = {Ti(), O()};
  // The 16 operators times 0.125 and 0.25 leave 2 titanium and 4 oxygen atoms in the cell.
  ph.Atoms = {Atom(1, {0, 0, 0}, 0, 0.125,
                   {0.0061729348711536776, 0.0061729348711536776, 0.009919561794175275, 0.000187058632459202, 0, 0}),
              Atom(2, {0.3053, 0.3053, 0}, 0, 0.25,
                   {0.0066405814523016835, 0.0066405814523016835, 0.010370450966637785, -0.0021511742732808273, 0, 0})};
  Check(ph,
        {{{1, 1, 0}, 0.0236912525641, 37.41620221, 0},
         {{1, 0, 1}, 0.0403985166854, 24.01538822, 0},
         {{2, 1, 1}, 0.0877810218136, 29.7539197, 0},
         {{3, 1, 0}, 0.118456262821, 18.90134136, 0},
         {{2, 2, 1}, 0.12331790066, -5.252982684, 0}},
        16);
}

TEST(ReferenceStructures, CorundumOnHexagonalAxes) {
  Strf_Phase ph;
  ph.Ops = All_Operators("R -3 c");
  ph.Species = {Al(), O()};
  // The 36 operators contain the three rhombohedral centring points; times 1/3 and 1/2 they leave
  // 12 aluminium and 18 oxygen atoms in the hexagonal cell.
  ph.Atoms = {Atom(1, {0, 0, 0.3521}, 0.3, 1.0 / 3), Atom(2, {0.3064, 0, 0.25}, 0.35, 0.5)};
  Check(ph,
        {{{0, 1, 2}, 0.0206433116927, -46.46627326, 0},
         {{1, 0, 4}, 0.0384193955019, -81.48034407, 0},
         {{1, 1, 0}, 0.0441538512689, 59.88639991, 0},
         {{1, 1, 3}, 0.0574859141258, 73.81517606, 0},
         {{0, 2, 4}, 0.0825732467708, -91.6060609, 0},
         {{1, 1, 6}, 0.0974821026964, 101.6026359, 0}},
        36);
}

}  // namespace
}  // namespace rivano
