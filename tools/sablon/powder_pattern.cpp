/*
 * Turns a crystal structure and a set of measuring conditions into a calculated powder diffraction
 * pattern, a data file and a text listing. Calculate_Powder_Pattern drives the run: it fills the
 * shared Calculation_State with the job's own structure or a randomised supercell, makes the
 * reflections, computes their structure factors, and spreads each integrated intensity over the
 * 2theta grid. The steps depend on their order, since reflections need the final cell and group,
 * and structure factors need the library's global scattering tables. Failures come back as a
 * return value of 1 with a message.
 */
#include "tools/sablon/powder_pattern.h"

#include <chrono>
#include <cmath>
#include <complex>
#include <random>

#include "lib/cell/atom_report.h"
#include "lib/cell/cell_io.h"
#include "lib/math/general_maths.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/sfac/single_reflection.h"
#include "lib/sfac/structure_factors.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_group_report.h"
#include "lib/symmetry/space_groups.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_faults.h"
#include "platform/units/units.h"
#include "tools/sablon/profile_functions.h"

namespace sablon {

namespace {

constexpr float kDeg = 57.29578f;
// While this is empty the supercell is seeded from the clock, so two runs give different atoms; a
// hook returning a fixed number makes them repeatable.
std::function<std::uint32_t()> Seed_Hook;

}  // namespace

// Computes R B R^T for a symmetric tensor stored as 11, 22, 33, 12, 13, 23, with each off-diagonal
// term held once. For R = diag(-1, 1, -1) the 12 and 23 terms change sign and the other four stay
// as they are.
std::array<float, 6> Rotated_Beta(const std::array<float, 6>& b, const gemlat::Mat3i& r) {
  const float B[3][3] = {{b[0], b[3], b[4]}, {b[3], b[1], b[5]}, {b[4], b[5], b[2]}};
  float out[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l)
          out[i][j] += static_cast<float>(r[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]) * B[k][l] *
                       static_cast<float>(r[static_cast<std::size_t>(j)][static_cast<std::size_t>(l)]);
  return {out[0][0], out[1][1], out[2][2], out[0][1], out[0][2], out[1][2]};
}

// Judges the group by its operators and not by its symbol. The fast sum takes atoms exactly as
// listed, so a further operator, lattice translation or shift would be lost there.
bool Is_Plain_P1(const gemlat::Space_Group_Type& g) {
  if (g.Multiplicity != 1 || g.Operators.size() != 1 || g.Num_Lattice > 1 || g.Centred == 2) return false;
  const auto& op = g.Operators[0];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (op.Rot[i][j] != (i == j ? 1 : 0)) return false;
  return op.Tr[0] == 0.0f && op.Tr[1] == 0.0f && op.Tr[2] == 0.0f;
}

// Direct sum over the atoms without symmetry. Sines and cosines are computed once per atom, axis
// and index, and each reflection then multiplies three table entries. The scattering tables must
// already be set up for this atom list. Each refusal comes before the first write to refl, so
// after false the caller can still use the general route on the same list.
bool Fast_P1_Structure_Factors(const gemlat::Atom_List_Type& atoms, bool neutrons,
                               gemlat::Reflection_List_Type& refl) {
  const int na = atoms.N_Atoms;
  // AFP and AFPP are read by atom index below, so they must cover all na atoms.
  if (na <= 0 || static_cast<int>(gemlat::AFP.size()) < na || static_cast<int>(gemlat::AFPP.size()) < na) return false;
  // An atom whose displacement type is neither "aniso" nor starts with "isotr" sends the whole
  // list to the general route.
  for (const auto& a : atoms.Atoms)
    if (a.Th_Type != "aniso" && a.Th_Type.rfind("isotr", 0) != 0) return false;
  int hmax[3] = {0, 0, 0};
  for (const auto& r : refl.Reflections)
    for (int a = 0; a < 3; ++a) hmax[a] = std::max(hmax[a], std::abs(r.Hkl[a]));
  // Bounds the memory: at index 2000 a row has 4001 complex values for one atom on one axis.
  for (int a = 0; a < 3; ++a)
    if (hmax[a] > 2000) return false;
  // exp(2 pi i h x) of every atom for h = -hmax..hmax along each axis.
  std::vector<std::complex<float>> table[3];
  for (int a = 0; a < 3; ++a) {
    // One row of w entries per atom, with index h stored at h + hmax. For hmax = 3, w is 7, h = -3
    // sits at 0, h = 0 at 3 and h = 3 at 6.
    const int w = 2 * hmax[a] + 1;
    table[a].resize(static_cast<std::size_t>(na) * static_cast<std::size_t>(w));
    for (int j = 0; j < na; ++j) {
      const double x = static_cast<double>(atoms.Atoms[static_cast<std::size_t>(j)].X[static_cast<std::size_t>(a)]);
      for (int h = -hmax[a]; h <= hmax[a]; ++h) {
        // The phase is formed in double because h x grows with h: near h = 2000 it can exceed
        // 12000 radians, where neighbouring floats lie about 0.001 apart.
        const double ph = 6.283185307179586 * static_cast<double>(h) * x;
        table[a][static_cast<std::size_t>(j) * static_cast<std::size_t>(w) + static_cast<std::size_t>(h + hmax[a])] =
            {static_cast<float>(std::cos(ph)), static_cast<float>(std::sin(ph))};
      }
    }
  }
  // Atoms of one scattering kind, displacement and occupancy share their factor.
  struct Kind { int species; float fp, fpp, biso, occ; };
  std::vector<Kind> kinds;
  std::vector<int> kind_of(static_cast<std::size_t>(na));
  for (int j = 0; j < na; ++j) {
    const auto& at = atoms.Atoms[static_cast<std::size_t>(j)];
    const int sp = j < static_cast<int>(gemlat::Atom_Species_Index.size()) ? gemlat::Atom_Species_Index[static_cast<std::size_t>(j)] : 0;
    // Neutron factors use only fp, so the species is set to 0 and does not split atoms that
    // scatter alike.
    const Kind k{neutrons ? 0 : sp, gemlat::AFP[static_cast<std::size_t>(j)], gemlat::AFPP[static_cast<std::size_t>(j)], at.Biso, at.Occ};
    std::size_t q = 0;
    // Exact float comparison is enough, because supercell copies of one atom carry identical Biso
    // and Occ. A small difference would only add a kind, not change the sum.
    while (q < kinds.size() && !(kinds[q].species == k.species && kinds[q].fp == k.fp && kinds[q].fpp == k.fpp &&
                                 kinds[q].biso == k.biso && kinds[q].occ == k.occ))
      ++q;
    if (q == kinds.size()) kinds.push_back(k);
    kind_of[static_cast<std::size_t>(j)] = static_cast<int>(q);
  }
  // Real and anomalous parts of each kind's factor (w = occupancy x Debye-Waller).
  std::vector<float> freal(kinds.size()), fanom(kinds.size());
  const int w0 = 2 * hmax[0] + 1, w1 = 2 * hmax[1] + 1, w2 = 2 * hmax[2] + 1;
  for (auto& r : refl.Reflections) {
    // (sin(theta)/lambda)^2, the argument of both the form factor and the isotropic displacement
    // factor.
    const float s2 = r.SinTh_Lda * r.SinTh_Lda;
    for (std::size_t q = 0; q < kinds.size(); ++q) {
      const Kind& k = kinds[q];
      float f = 0.0f;
      if (neutrons) {
        f = k.fp;
      } else if (k.species >= 1 && k.species <= static_cast<int>(gemlat::Species_C.size())) {
        const std::size_t e = static_cast<std::size_t>(k.species - 1);
        f = gemlat::Species_C[e];
        // Four Gaussians on top of the constant term; at s2 = 0 the sum is the constant plus the
        // four A values.
        for (int m = 0; m < 4; ++m) f += gemlat::Species_A[e][static_cast<std::size_t>(m)] * std::exp(-gemlat::Species_B[e][static_cast<std::size_t>(m)] * s2);
        f += k.fp;
      }
      const float t = k.occ * std::exp(-k.biso * s2);
      freal[q] = f * t;
      fanom[q] = k.fpp * t;
    }
    std::complex<float> s1{0.0f, 0.0f}, sa{0.0f, 0.0f};
    const std::size_t o0 = static_cast<std::size_t>(r.Hkl[0] + hmax[0]), o1 = static_cast<std::size_t>(r.Hkl[1] + hmax[1]),
                      o2 = static_cast<std::size_t>(r.Hkl[2] + hmax[2]);
    const float h1 = static_cast<float>(r.Hkl[0]), h2 = static_cast<float>(r.Hkl[1]), h3 = static_cast<float>(r.Hkl[2]);
    for (int j = 0; j < na; ++j) {
      const std::size_t jj = static_cast<std::size_t>(j);
      // The product of the three axis terms is exp(2 pi i (h x + k y + l z)).
      std::complex<float> e = table[0][jj * static_cast<std::size_t>(w0) + o0] * table[1][jj * static_cast<std::size_t>(w1) + o1] *
                              table[2][jj * static_cast<std::size_t>(w2) + o2];
      const gemlat::Atom_Type& at = atoms.Atoms[jj];
      if (at.Th_Type == "aniso") {
        const auto& b = at.U;
        // The beta tensor works directly on the indices, so s2 does not appear. The factor 2 is
        // there because each off-diagonal term is stored once, in the order Rotated_Beta returns.
        e *= std::exp(-(b[0] * h1 * h1 + b[1] * h2 * h2 + b[2] * h3 * h3 + 2.0f * b[3] * h1 * h2 +
                        2.0f * b[4] * h1 * h3 + 2.0f * b[5] * h2 * h3));
      }
      const std::size_t q = static_cast<std::size_t>(kind_of[jj]);
      s1 += freal[q] * e;
      sa += fanom[q] * e;
    }
    // A powder sees h and -h alike: the two parts add in intensity (the library's powder sum).
    r.Fc = std::sqrt(std::norm(s1) + std::norm(sa));
    // The complex amplitude is s1 + i sa, while Fc holds the powder sum, so Fc need not equal the
    // modulus of F_Real and F_Imag. With s1 = 3 and sa = 4i, Fc is 5 but the amplitude is 3 - 4 =
    // -1.
    r.F_Real = s1.real() - sa.imag();
    r.F_Imag = s1.imag() + sa.real();
    r.Phase = std::atan2(r.F_Imag, r.F_Real) * kDeg;
  }
  return true;
}

// The single state shared by the steps of a run. It is built on the first call and keeps its
// results until the next run overwrites them.
Calculation_State& Calculation() {
  static Calculation_State st;
  return st;
}

// Passing an empty function brings back the clock seed.
void Set_Supercell_Seed_Hook(std::function<std::uint32_t()> hook) { Seed_Hook = std::move(hook); }

// Expands the job's atoms to the full content of one cell, repeats that N1 x N2 x N3 times and
// shifts each copy at random. It replaces the cell, group and atoms of the shared state and leaves
// the job itself unchanged.
void Generate_Supercell_Atoms() {
  const Sablon_Job& j = Job();
  Calculation_State& st = Calculation();
  // Largest shift along each axis, as a fraction of the subcell. RandomB is the full side of the
  // box: 0.2 on an axis of 10 gives 0.01, so an atom moves at most 0.1 either way.
  st.Hx = 0.5f * j.RandomB / j.Cell.Lengths[0];
  st.Hy = 0.5f * j.RandomB / j.Cell.Lengths[1];
  st.Hz = 0.5f * j.RandomB / j.Cell.Lengths[2];
  gemlat::Set_Cell_From_Params({j.Cell.Lengths[0] * static_cast<float>(j.N1), j.Cell.Lengths[1] * static_cast<float>(j.N2),
                                j.Cell.Lengths[2] * static_cast<float>(j.N3)},
                               j.Cell.Angles, st.Cell);
  // Stays in force after this function returns; Calculate_Powder_Pattern puts the default back
  // once the reflection list is made.
  gemlat::Set_Math_Tolerance(0.0011f);
  // One atom of the complete subcell content, with X still in subcell fractions.
  struct Position {
    gemlat::Vec3f X;
    std::string Sym, Sfac;
    float Biso, Occ;
    bool Aniso;
    std::array<float, 6> Beta;   // of the supercell's axes
  };
  std::vector<Position> content;
  const float general = static_cast<float>(j.Spg.Multiplicity);
  const float n[3] = {static_cast<float>(j.N1), static_cast<float>(j.N2), static_cast<float>(j.N3)};
  for (const auto& a : j.Atoms.Atoms) {
    int m = 0;
    std::vector<gemlat::Vec3f> orbit;
    std::vector<int> op;
    gemlat::Get_Orbit(a.X, j.Spg, m, orbit, &op);
    const int site = gemlat::Get_Site_Multiplicity(a.X, j.Spg);
    // The stored occupancy carries the ratio of site to general multiplicity. It is taken out here
    // because each image becomes an atom of its own: 0.5 on a 4-fold site of a group with 8 gives
    // 0.5 x 8 / 4 = 1.
    const float occ = site > 0 ? a.Occ * general / static_cast<float>(site) : a.Occ;
    const bool aniso = a.Th_Type == "aniso";
    for (int k = 0; k < m; ++k) {
      Position p{orbit[static_cast<std::size_t>(k)], a.Chem_Symbol, a.Sfac_Symbol, a.Biso, occ, aniso, {}};
      if (aniso) {
        // The tensor of the image R x + t is R beta R^T; on the supercell's axes (index H_i of
        // the supercell = N_i h_i) each component ij is divided by N_i N_j.
        const std::size_t o = static_cast<std::size_t>(std::max(op.size() > static_cast<std::size_t>(k) ? op[static_cast<std::size_t>(k)] : 1, 1) - 1);
        // Operator numbers count from 1. A missing or zero number falls back to the first
        // operator, and one beyond the list to the identity, which leaves the tensor unrotated.
        p.Beta = Rotated_Beta(a.U, o < j.Spg.Operators.size() ? j.Spg.Operators[o].Rot : gemlat::Mat3i{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
        static constexpr int ij[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
        // With N1 = 2 and N2 = 3, component 11 is divided by 4 and component 12 by 6.
        for (int c = 0; c < 6; ++c) p.Beta[static_cast<std::size_t>(c)] /= n[ij[c][0]] * n[ij[c][1]];
      }
      content.push_back(std::move(p));
    }
  }
  // Independent random shifts leave no symmetry between the atoms, so each one is listed
  // explicitly.
  gemlat::Set_SpaceGroup("P 1", st.Spg);
  const int total = j.N1 * j.N2 * j.N3 * static_cast<int>(content.size());
  gemlat::Allocate_Atom_List(total, st.Atoms);
  const std::uint32_t seed = Seed_Hook ? Seed_Hook()
                                       : static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> uni(0.0f, 1.0f);
  int q = 0;
  for (int i1 = 0; i1 < j.N1; ++i1)
    for (int i2 = 0; i2 < j.N2; ++i2)
      for (int i3 = 0; i3 < j.N3; ++i3)
        for (const Position& p : content) {
          // Three numbers are drawn per atom in a fixed order. Changing the loop order or the
          // number of draws gives other atoms for the same seed.
          const float r1 = uni(gen), r2 = uni(gen), r3 = uni(gen);
          gemlat::Atom_Type& a = st.Atoms.Atoms[static_cast<std::size_t>(q++)];
          // A draw of 0.5 means no shift. With N1 = 2, i1 = 1 and x = 0.25 the supercell
          // coordinate is then 1.25 / 2 = 0.625. Results slightly below 0 or above 1 are not
          // wrapped; whole-number indices give the same phase either way.
          a.X = {(static_cast<float>(i1) + p.X[0] + (2.0f * r1 - 1.0f) * st.Hx) / static_cast<float>(j.N1),
                 (static_cast<float>(i2) + p.X[1] + (2.0f * r2 - 1.0f) * st.Hy) / static_cast<float>(j.N2),
                 (static_cast<float>(i3) + p.X[2] + (2.0f * r3 - 1.0f) * st.Hz) / static_cast<float>(j.N3)};
          // The subcell indices count from 0, and atoms with the same symbol in one subcell get
          // the same label.
          a.Label = ftext::Trimmed_Both(p.Sym) + fortio::Format("(A,3I2.2)", std::string("_"), i1, i2, i3);
          a.Chem_Symbol = p.Sym;
          // The scattering symbol as read (an ion's form factor).
          a.Sfac_Symbol = ftext::Trimmed_Both(p.Sfac).empty() ? p.Sym : p.Sfac;
          a.Biso = p.Biso;
          a.Occ = p.Occ;
          a.Mult = 1;
          if (p.Aniso) {
            a.Th_Type = "aniso";
            a.U_Type = "beta";
            a.U = p.Beta;
          }
        }
  st.Atoms.N_Atoms = total;
}

// Multiplicity x |F|^2 / V x Lorentz factor, with polarisation for X-rays. c.Recip_Volume must be
// set before the call.
float Integrated_Intensity(const Pattern_Conditions_Type& c, const gemlat::Reflection_Type& r) {
  const float st = r.SinTh_Lda * c.Lambda;
  // The negated test also sends a NaN to 0, and it keeps cos(theta) from being zero in the
  // division below.
  if (!(st < 1.0f)) return 0.0f;
  const float ct = std::sqrt(std::fabs(1.0f - st * st));
  // For sin(theta) = 0.5 this is 0.5 / (0.866 x 0.25) = 2.31; the X-ray polarisation factor is
  // then (1 + 0.25) / 2 = 0.625, giving 1.44.
  float lp = 0.5f / (ct * st * st);
  if (c.Job == 0) {
    const float c2t = 1.0f - 2.0f * st * st;   // cos(2theta)
    lp *= 0.5f * (1.0f + c2t * c2t);
  }
  return static_cast<float>(r.Mult) * c.Recip_Volume * r.Fc * r.Fc * lp;
}

// Lays an equidistant 2theta grid and adds one pseudo-Voigt peak per reflection. On a width error
// it returns 1 with the peaks added so far still in the pattern.
int Build_Pattern_Profile(const Pattern_Conditions_Type& c, const gemlat::Reflection_List_Type& refl,
                          gemlat::Diffraction_Pattern_Type& pattern, std::string& message) {
  if (!(c.Step > 0.0f) || !(c.Thmax > c.Thmin)) {
    message = "The 2theta range needs a positive step and Thmax above Thmin";
    return 1;
  }
  // The 1 counts both end points, and the extra 0.02 keeps the last one when the division rounds
  // just below a whole number: 99.99999 still gives 101 points.
  const double npts = std::floor(static_cast<double>((c.Thmax - c.Thmin) / c.Step) + 1.02);
  // Tested while still a double, since a huge count would not fit the int below.
  if (npts > 5.0e6) {
    message = "The 2theta range holds too many points";
    return 1;
  }
  const int n = static_cast<int>(npts);
  gemlat::Allocate_Diffraction_Pattern(pattern, n);
  pattern.title =
      (ftext::Trimmed_Both(c.Title) + "  => lambda,Ls,Gs: " + fortio::Format("(F7.4,2F7.1)", c.Lambda, c.Ls, c.Gs))
          .substr(0, 180);
  pattern.scattering_variable = "2-Theta";
  pattern.legend_y = "Calculated Pattern";
  pattern.xmin = c.Thmin;
  // The last grid point, which need not be Thmax: 10 to 20.05 in steps of 0.1 ends at 20.
  pattern.xmax = c.Thmin + static_cast<float>(n - 1) * c.Step;
  pattern.step = c.Step;
  pattern.tsample = pattern.tsetting = 300.0f;
  // Multiplying by the index avoids the rounding error that repeated addition of the step would
  // build up.
  for (int i = 0; i < n; ++i) pattern.x[static_cast<std::size_t>(i)] = c.Thmin + static_cast<float>(i) * c.Step;
  std::fill(pattern.ycalc.begin(), pattern.ycalc.end(), 0.0f);
  // Size broadening lambda / L in degrees, still to be divided by cos(theta). A larger size gives
  // a narrower peak.
  const float gsize = c.Lambda * kDeg / c.Gs, lsize = c.Lambda * kDeg / c.Ls;
  for (int r = 0; r < refl.Num_Reflections; ++r) {
    const gemlat::Reflection_Type& ref = refl.Reflections[static_cast<std::size_t>(r)];
    const float st = ref.SinTh_Lda * c.Lambda;
    if (st >= 1.0f) continue;   // beyond the wavelength's reach
    const float ct = std::sqrt(std::fabs(1.0f - st * st));
    const float tt = st / ct;
    const float two_theta = 2.0f * std::asin(st) * kDeg;
    // Squared Gaussian width. The size term enters squared because Gaussian widths add in squares,
    // whereas the Lorentzian terms below add directly. A negative V can pull the sum below zero,
    // which would have no square root.
    const float hg2 = c.U * tt * tt + c.V * tt + c.W + gsize * gsize / (ct * ct);
    if (!(hg2 >= 0.0f)) {
      message =
          "The Gaussian width is not defined at 2theta = " + ftext::Trimmed_Both(fortio::Format("(F10.3)", two_theta)) +
          ": U tan^2 + V tan + W (with the size term) is negative there; check U, V and W";
      return 1;
    }
    const float hg = std::sqrt(hg2);
    const float hl = lsize / ct + c.X * tt;
    float h = 0.0f, eta = 0.0f;
    TCH_Width_And_Mixing(hg, hl, h, eta);
    if (!(h > 0.0f) || !std::isfinite(h)) {
      message = "The peak width is zero or not defined at 2theta = " +
                ftext::Trimmed_Both(fortio::Format("(F10.3)", two_theta));
      return 1;
    }
    // Distance at which a peak is cut off, in peak widths. It grows with the Lorentzian share
    // because those tails fall off slowly: eta = 0.43 gives k = 4 and 45 widths, or 4.5 degrees
    // each side for a width of 0.1.
    const int k = static_cast<int>(std::lround(10.0f * eta));
    const float range = k <= 2 ? 25.0f : (k <= 5 ? 45.0f : (k <= 7 ? 60.0f : 90.0f));
    // Grid positions count from 1, hence q - 1 in the loop. The clamps hold a window that runs
    // past either end inside the arrays.
    int i1 = gemlat::Locate_Real_N(pattern.x, n, two_theta - range * h);
    int i2 = gemlat::Locate_Real_N(pattern.x, n, two_theta + range * h);
    i1 = std::max(i1, 1);
    i2 = std::min(i2, n);
    const float intensity = Integrated_Intensity(c, ref);
    const float p[2] = {h, eta};
    for (int q = i1; q <= i2; ++q)
      pattern.ycalc[static_cast<std::size_t>(q - 1)] +=
          intensity * Calc_Pseudo_Voigt(pattern.x[static_cast<std::size_t>(q - 1)] - two_theta, p);
  }
  return 0;
}

// Runs the whole calculation and writes both files. It also stores Sinthl_Max and Recip_Volume in
// the job's conditions. The data file is written first, so it stays in place if the listing then
// fails.
int Calculate_Powder_Pattern(std::string& message) {
  Sablon_Job& j = Job();
  Calculation_State& st = Calculation();
  Pattern_Conditions_Type& c = j.Cond;
  if (j.Atoms.N_Atoms <= 0) {
    message = "No atoms was defined!";
    return 1;
  }
  if (!(c.Lambda > 0.0f)) {
    message = "Problem reading wavelength value!";
    return 1;
  }
  if (!(c.Step > 0.0f)) {
    message = "The step of the pattern must be positive";
    return 1;
  }
  if (j.Supercell) {
    Generate_Supercell_Atoms();
  } else {
    // Working on copies lets the later steps read the same state in both cases, while the listing
    // can still print the job's own cell and group.
    st.Cell = j.Cell;
    st.Spg = j.Spg;
    st.Atoms = j.Atoms;
  }
  c.Sinthl_Max = Max_Sinthl(c);
  const int maxref = gemlat::Estimate_Num_Reflections(c.Sinthl_Max, st.Cell.Direct_Volume);
  // The estimate is doubled and raised by 100 to leave room in the list, even when it comes out as
  // zero.
  gemlat::Generate_Reflection_List(st.Cell, st.Spg, true, 0.0f, c.Sinthl_Max, 's', std::max(maxref, 1) * 2 + 100,
                                   st.Reflections);
  // Placed before the test for an empty list, so that the early return does not leave the
  // supercell tolerance behind.
  if (j.Supercell) gemlat::Set_Math_Tolerance_Default();
  if (st.Reflections.Num_Reflections <= 0) {
    // A flat pattern says nothing: the group (a list of operators whose Laue class has no
    // reciprocal unit, say) or the range gave no reflection.
    message = "No reflection is generated up to sin(theta)/lambda " +
              ftext::Trimmed_Both(fortio::Format("(F8.5)", c.Sinthl_Max)) + " with the space group " +
              ftext::Trimmed_Both(st.Spg.HM_Symbol) + " (Laue class " + ftext::Trimmed_Both(st.Spg.Laue_Class) +
              ", " + std::to_string(st.Spg.Multiplicity) + " operators): nothing is calculated";
    return 1;
  }
  // The flag is global to the library; without this reset an error from an earlier run would be
  // reported again.
  gemlat::SF_Error = false;
  // The wavelength is passed for X-rays because their anomalous terms depend on it.
  if (c.Job == 1)
    gemlat::Setup_Structure_Factor_Tables(st.Atoms, "NUC");
  else
    gemlat::Setup_Structure_Factor_Tables(st.Atoms, "XRA", c.Lambda);
  if (gemlat::SF_Error) {
    message = ftext::Trimmed_Both(gemlat::SF_Error_Message);
    return 1;
  }
  const std::string rad = c.Job == 1 ? "N" : "X";
  // The fast routine runs only for a plain P 1 group. If it declines, the loop below fills the
  // same four fields of each reflection.
  if (Is_Plain_P1(st.Spg) && Fast_P1_Structure_Factors(st.Atoms, c.Job == 1, st.Reflections)) {
    // done: the supercell's structure factors by phase tables
  } else
  for (auto& r : st.Reflections.Reflections) {
    float f2 = 0.0f;
    std::complex<float> f;
    gemlat::Calc_Structure_Factor_Hkl("P", rad, r.Hkl, r.SinTh_Lda * r.SinTh_Lda, st.Atoms, st.Spg, f2, nullptr, &f);
    r.Fc = std::sqrt(f2);
    r.F_Real = f.real();
    r.F_Imag = f.imag();
    r.Phase = std::atan2(f.imag(), f.real()) * kDeg;
  }
  if (gemlat::SF_Error) {
    message = ftext::Trimmed_Both(gemlat::SF_Error_Message);
    return 1;
  }
  // Taken from the state's cell, so a supercell uses its own larger volume, matching structure
  // factors summed over all its atoms.
  c.Recip_Volume = 1.0f / st.Cell.Direct_Volume;
  if (Build_Pattern_Profile(c, st.Reflections, st.Pattern, message) != 0) return 1;

  // Data file.
  const gemlat::Diffraction_Pattern_Type& pat = st.Pattern;
  std::string data =
      ftext::Trimmed_Both(pat.title) + "\n" + fortio::Format("(3F10.4)", c.Thmin, c.Step, c.Thmax) + "\n";
  // The background goes into this copy only; the pattern kept in the state stays without it.
  std::vector<float> y(pat.ycalc.begin(), pat.ycalc.begin() + pat.npts);
  for (float& v : y) v += c.Background;
  fortio::Append_Records(data, "(8F16.4)", y);
  const std::string out_name = ftext::Trimmed_Both(j.Output_File).empty() ? ftext::Trimmed_Both(j.Code) + "_sablon.dat"
                                                                          : ftext::Trimmed_Both(j.Output_File);
  if (!osys::Write_File_Atomically(out_name, data)) {
    message = "The file " + out_name + " could not be written: " + osys::Last_Error();
    return 1;
  }
  // Listing, written through unit 21; it takes the old one's place when it is written whole.
  const std::string listing = ftext::Trimmed_Both(j.Code) + ".powder";
  if (units::Open_Replacement(21, listing, {.action = "write"}) != 0) {
    message = "The file " + listing + " could not be written: " + units::Last_Message();
    return 1;
  }
  const int u = 21;
  for (const char* l : {"", "", "              ------ PROGRAM: POWDER PATTERN CALCULATION  ------",
                        "                     ---- Version 0.1 April-2009----",
                        "    ***********************************************************************",
                        "    * Calculates powder diffraction patterns from a *.GMX or a *.CIF file *",
                        "    ***********************************************************************"})
    units::Write_Record(u, l);
  // The job's original cell and group; for a supercell the enlarged cell follows further down.
  gemlat::Write_Cell_Metrics(j.Cell, u);
  gemlat::Write_SpaceGroup_Info(j.Spg, u);
  if (j.Supercell) {
    units::Write_Record(u, "");
    units::Write_Record(u, " -- SUPERCELL Calculations, atoms randomly generated around ideal positions");
    units::Write_Record(u, " -- The Effective Space Group after atom ramdomization is 'P 1' ");
    units::Write_Record(u, fortio::Format("(A,F8.4)", std::string(" -- Box side for atom generation in angstroms: "), j.RandomB));
    units::Write_Record(u, fortio::Format("(A,I3,A,I3,A,I3)", std::string("    SuperCell : "), j.N1, std::string(" x "), j.N2,
                                          std::string(" x "), j.N3));
    units::Write_Record(u, fortio::Format("(A,3F9.5)", std::string("    Fractional (Subcell) Box Values for atom generation: "),
                                          st.Hx, st.Hy, st.Hz));
    gemlat::Write_Cell_Metrics(st.Cell, u);
    units::Write_Record(u, "");
    units::Write_Record(u, "    THE LIST OF RAMDOMLY GENERATED ATOMS IS GIVEN BELOW .... ");
    gemlat::Write_Atom_List_Info(st.Atoms, 0, u);
  }
  units::Write_Record(u, "");
  units::Write_Record(u, c.Job == 0 ? " => CALCULATION OF X-RAY POWDER DIFFRACTION PATTERN "
                                    : " => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN");
  units::Write_Record(u, " => Integrated intensities: m |F|^2 / V x Lorentz factor 1/(2 sin^2(Theta) cos(Theta))");
  units::Write_Record(u, c.Job == 0 ? " => Polarisation factor: (1 + cos^2(2Theta))/2 (unpolarised beam, no monochromator)"
                                    : " => Polarisation factor: none (neutrons)");
  units::Write_Record(u, fortio::Format("(A,4F10.5)", std::string(" => Resolution parameters UVWX: "), c.U, c.V, c.W, c.X));
  units::Write_Record(u, fortio::Format("(A,F10.5)", std::string(" => Lambda: "), c.Lambda));
  units::Write_Record(u, fortio::Format("(A,F10.5,A)", std::string(" => Background level: "), c.Background, std::string(" counts")));
  units::Write_Record(u, fortio::Format("(A,2F10.2)", std::string(" => Lorentzian and Gaussian sizes: "), c.Ls, c.Gs));
  units::Write_Record(u, fortio::Format("(A,3F10.5)", std::string(" => 2Theta range and step: "), c.Thmin, c.Step, c.Thmax));
  units::Write_Record(u, fortio::Format("(A,F10.5)", std::string(" => Maximum sin(Theta)/Lambda (for generating reflections): "),
                                        c.Sinthl_Max));
  if (j.Reflections_List) gemlat::Write_Structure_Factors_List(u, st.Reflections, c.Job == 1 ? "NUC" : "XRA");
  // Results of the single record writes are not tested above, so a failed write is reported here,
  // with the message of the first failure when one was recorded.
  if (units::Close(u) != 0) {
    const auto failed = units::First_Write_Failure();
    message = "The file " + listing + " could not be written: " + (failed ? failed->message : units::Last_Message());
    return 1;
  }
  return 0;
}

}  // namespace sablon
