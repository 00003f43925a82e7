/*
 * Computes the model G(r) of the patterns by adding one Gaussian per atom pair and lattice
 * translation and, when a matrix is given, its derivatives by the refined parameters in the same
 * pass. Both public calculations run one engine, which reads the program-wide phases, cells, atoms
 * and pair tables and writes G_Calc and N_Gauss. It goes from phase to pattern to pair; the pair
 * sums are then normalised, enveloped and added over the phases. Scale and termination filter come
 * last because they act on that total. The tables must be filled, and the matrix sized, before a
 * call.
 */
#include "tools/pairan/model_gr.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "lib/reflections/fourier_transforms.h"
#include "tools/pairan/cell_rule.h"
#include "tools/pairan/current_pdf.h"
#include "tools/pairan/lattice_translations.h"
#include "tools/pairan/pair_histogram.h"
#include "tools/pairan/pdf_stops.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/size_envelope.h"

namespace pairan {

// The non-atomic parameters of the full model, laid out as Pattern_Param and Phase_Param index
// them. The basic calculation takes its own list as an argument, with a shorter block per phase.
gemlat::NonAtomic_Parameter_List_Type NonAtomic_Params;

namespace {

constexpr double kB_To_U = 0.012665148;      // 1/(8 pi^2)
// 2 sqrt(2 ln 2), the full width at half maximum of a Gaussian over its standard deviation.
constexpr double kFwhm_Sigma = 2.35482;
// Half width of the point window in full widths at half maximum. At its edge the Gaussian is down
// to exp(-2.7726 * 2.15^2), about 3e-6 of its peak.
constexpr float kWindow = 2.15f;
constexpr double kGauss_Exp = 2.7725887;     // 4 ln2
constexpr double kFour_Pi = 12.566370614359172;
constexpr double kTwo_Pi = 6.283185307179586;
constexpr double kDeg = 0.017453292519943295;

using M3 = std::array<std::array<double, 3>, 3>;
using V3 = std::array<double, 3>;

V3 Mul(const M3& m, const V3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}
double Dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The symmetric matrix of (11, 22, 33, 12, 13, 23).
M3 Sym(const std::array<double, 6>& u) {
  return {{{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}}};
}

// y^T T_n y for the unit tensor of component n (0..5: 11, 22, 33, 12, 13, 23).
double Component_Form(const V3& y, int n) {
  switch (n) {
    case 0: return y[0] * y[0];
    case 1: return y[1] * y[1];
    case 2: return y[2] * y[2];
    // An off-diagonal component stands twice in the symmetric tensor, hence the factor 2.
    case 3: return 2.0 * y[0] * y[1];
    case 4: return 2.0 * y[0] * y[2];
    default: return 2.0 * y[1] * y[2];
  }
}

// Dot products of the cell axes, angles in degrees. For a = b = 4 and gamma = 120 the entry (0, 1)
// is 4 * 4 * (-0.5) = -8.
M3 Metric(double a, double b, double c, double al, double be, double ga) {
  const double ca = std::cos(al * kDeg), cb = std::cos(be * kDeg), cg = std::cos(ga * kDeg);
  return {{{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}}};
}

M3 Inverse(const M3& m) {
  M3 r{};
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  // A singular metric gives the zero matrix instead of infinities. The reciprocal lengths taken
  // from it are then zero, which the divisions by astar further down test for.
  if (det == 0.0) return r;
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return r;
}

// One derivative contribution of a pair: raw(col, k) += cw g_k + w (cd g_k a_k + cs g_k D_k),
// g_k the unit Gaussian, w the pair weight, a_k = dln g/dd and D_k = 2 dln g/dln s^2 at
// fixed d.
struct Item {
  int col;
  // cw is the derivative of the pair weight itself and multiplies the bare Gaussian; cd and cs are
  // relative changes and get the weight w through ga and gd_k.
  double cw, cd, cs;
};

struct Coded {
  int col = -1;        // column from 0, -1 when the entry is not refined
  double mult = 0.0;
};

Coded Code_Of(const gemlat::NonAtomic_Parameter_Type& e, int ncols, bool signed_value = false) {
  Coded c;
  if (e.Code >= 1 && e.Code <= ncols) {
    c.col = e.Code - 1;
    c.mult = e.Multiplier;
    // The derivative is then by the magnitude of the entry: d|v|/dv is -1 for a negative v, so the
    // multiplier changes sign.
    if (signed_value && e.Value < 0.0f) c.mult = -c.mult;
  }
  return c;
}

// The same rule as Code_Of for the codes an atom carries with its coordinates, occupancy and
// thermal parameters.
Coded Field(int code, float mult, int ncols) {
  Coded c;
  if (code >= 1 && code <= ncols) {
    c.col = code - 1;
    c.mult = mult;
  }
  return c;
}

}  // namespace

// p counts from 0 and k from 1: scale, damping, broadening. The broadening of the second pattern
// is at 3 * 1 + 3 - 1 = 5.
int Pattern_Param(int p, int k) { return 3 * p + k - 1; }
// k counts from 1: fraction, Delta1, Delta2, six cell entries, diameter, sharpening. With two
// patterns the first cell entry of the second phase is at 6 + 11 + 4 - 1 = 20. NPatt has to equal
// the size of Patterns, which the engine uses for its length check.
int Phase_Param(int h, int k) { return 3 * NPatt + 11 * h + k - 1; }

// The number of rows a derivative matrix needs to hold all patterns one after the other. A
// negative point count adds nothing, as in the engine's row offsets.
int Total_Points() {
  int n = 0;
  for (const auto& p : Patterns) n += std::max(0, p.NPoints);
  return n;
}

// A range whose translations a pair calculation cannot take ends the run, as a calculation
// of the G(r) alone does.
void Refuse_Too_Many_Translations(int ntr) {
  if (ntr > kMax_Pair_Translation) Terminate_With_Message(Check_Pair_Word_Fields(0, 0, ntr, 0));
}

// Removes from y, in place, the Fourier components at and beyond about qmax. The n points are
// padded with zeros to 2n - 1, transformed, cut and transformed back. The operation is linear, so
// derivative columns can go through it just as G does.
void Termination_Filter(std::vector<double>& y, float qmax, float dr) {
  const int n = static_cast<int>(y.size());
  if (n <= 0) return;
  const int len = 2 * n - 1;
  std::vector<gemlat::Complex_F> c(static_cast<std::size_t>(len), {0.0f, 0.0f});
  for (int k = 0; k < n; ++k) c[static_cast<std::size_t>(k)] = {static_cast<float>(y[static_cast<std::size_t>(k)]), 0.0f};
  c = gemlat::Calc_FFT_Rank1(c);
  const float prod = qmax * static_cast<float>(len) * dr;
  const double kd = std::ceil(static_cast<double>(prod) / kTwo_Pi);
  // First index to clear, from 1. With n = 1000, dr = 0.02 and qmax = 25 it is ceil(25 * 1999 *
  // 0.02 / 2 pi) = 160, and 160..1841 are cleared. Above n the cutoff lies beyond what the step dr
  // resolves, and y comes back unchanged but for rounding.
  if (kd <= static_cast<double>(n)) {
    // Indices K .. 2n - K + 1 (from 1) of an array of 2n - 1: kept inside the array, so
    // that K = 1 (or less) clears everything and nothing is written past its end.
    const int kk = static_cast<int>(kd);
    const int lo = std::max(kk, 1), hi = std::min(2 * n - kk + 1, len);
    for (int q = lo; q <= hi; ++q) c[static_cast<std::size_t>(q - 1)] = {0.0f, 0.0f};
  }
  c = gemlat::Calc_FFT_Rank1(c, nullptr, true);
  // The cleared band is symmetric (from 0, index K - 1 mirrors 2n - K), so the result stays real
  // up to rounding and the imaginary part can be dropped. The padded tail is dropped too.
  for (int k = 0; k < n; ++k) y[static_cast<std::size_t>(k)] = c[static_cast<std::size_t>(k)].real();
}

namespace {

// The full model, or the basic one: no sharpening, no size envelope, nine non-atomic
// entries per phase, translations and distance window (0.5 A) of each pattern, point
// window of 2.12 widths not clamped into the grid.
void Model_Engine(gemlat::Matrix<float>* jac, const gemlat::NonAtomic_Parameter_List_Type& list, bool basic) {
  N_Gauss = 0;
  const int npat = static_cast<int>(Patterns.size());
  const int nph = static_cast<int>(Phases.size());
  const int ncols = jac ? static_cast<int>(jac->cols()) : 0;
  // A null matrix, or one without columns, asks for G alone; the derivative work is then skipped.
  const bool with_d = jac != nullptr && ncols > 0;
  const int per_phase = basic ? 9 : 11;
  // The list is used as a whole or not at all: when it is too short for the patterns and phases,
  // entry() hands out the empty entry for each index. The codes held by the atoms do not depend on
  // it.
  const bool have_list = list.NPar >= 3 * npat + per_phase * nph &&
                         static_cast<int>(list.Par.size()) >= 3 * npat + per_phase * nph;
  static const gemlat::NonAtomic_Parameter_Type none{};
  auto entry = [&](int idx) -> const gemlat::NonAtomic_Parameter_Type& {
    return have_list && idx >= 0 ? list.Par[static_cast<std::size_t>(idx)] : none;
  };
  // Entry k of phase h; -1 for the size and sharpening entries the basic model lacks.
  auto phase_param = [&](int h, int k) {
    if (!basic) return Phase_Param(h, k);
    return k <= 9 ? 3 * npat + 9 * h + k - 1 : -1;
  };
  const float window = basic ? 2.12f : kWindow;

  // First matrix row of each pattern; the patterns follow each other in order, and one without
  // points takes no rows.
  std::vector<int> offset(static_cast<std::size_t>(npat) + 1, 0);
  for (int p = 0; p < npat; ++p)
    offset[static_cast<std::size_t>(p) + 1] = offset[static_cast<std::size_t>(p)] + std::max(0, Patterns[static_cast<std::size_t>(p)].NPoints);

  // Per pattern: unscaled G and unscaled columns [col][k].
  std::vector<std::vector<double>> gu(static_cast<std::size_t>(npat));
  // Each pattern's columns lie one after the other: column c, point k is at c * np + k. They are
  // summed in double and become float when they are copied to the matrix.
  std::vector<std::vector<double>> ju(static_cast<std::size_t>(npat));
  std::vector<std::vector<double>> envq(static_cast<std::size_t>(npat));
  for (int p = 0; p < npat; ++p) {
    PDF_Pattern& pat = Patterns[static_cast<std::size_t>(p)];
    const int np = std::max(0, pat.NPoints);
    pat.G_Calc.assign(static_cast<std::size_t>(np), 0.0f);
    // Makes R long enough for the raw pointer taken from it below. Points added here have r = 0,
    // for which the divisions by r are skipped.
    if (pat.R.size() < static_cast<std::size_t>(np)) pat.R.resize(static_cast<std::size_t>(np), 0.0f);
    gu[static_cast<std::size_t>(p)].assign(static_cast<std::size_t>(np), 0.0);
    if (with_d) ju[static_cast<std::size_t>(p)].assign(static_cast<std::size_t>(np) * static_cast<std::size_t>(ncols), 0.0);
    auto& eq = envq[static_cast<std::size_t>(p)];
    eq.assign(static_cast<std::size_t>(np), 1.0);
    if (pat.QDamp > 0.0f)
      for (int k = 0; k < np; ++k) {
        // Gaussian damping in r: with QDamp = 0.03 at r = 20, q is 0.6 and the factor exp(-0.18) =
        // 0.84.
        const double q = static_cast<double>(pat.QDamp) * pat.R[static_cast<std::size_t>(k)];
        eq[static_cast<std::size_t>(k)] = std::exp(-0.5 * q * q);
      }
  }

  const bool any_sharp = !basic && std::any_of(Sharp_Active.begin(), Sharp_Active.end(), [](bool b) { return b; });
  std::vector<Item> items;
  std::vector<double> g, ga, gd_k, raw;
  std::vector<float> offsets;

  for (int h = 0; h < nph; ++h) {
    const std::size_t hi = static_cast<std::size_t>(h);
    const PDF_Phase_Type& phase = Phases[hi];
    const gemlat::Cell_Type& cell = Cells[hi];
    const gemlat::Space_Group_Type& spg = Space_Groups[hi];
    gemlat::Atom_List_Type& asym = Asym_Atoms[hi];
    const gemlat::Atom_List_Type& cella = Cell_Atoms[hi];
    const int na = asym.N_Atoms, nc = cella.N_Atoms;
    const std::vector<int>* parents = hi < Atom_Parent_Index.size() ? &Atom_Parent_Index[hi] : nullptr;
    const std::vector<int>* ops = hi < Atom_Op_Index.size() ? &Atom_Op_Index[hi] : nullptr;
    const double multip = spg.Multiplicity;
    const double sc[3] = {static_cast<double>(std::max(1, phase.Supercell[0])),
                          static_cast<double>(std::max(1, phase.Supercell[1])),
                          static_cast<double>(std::max(1, phase.Supercell[2]))};
    // Atoms per unit cell, while the cell atoms fill the super-cell: 32 atoms in a 2 x 2 x 2
    // super-cell give 4.
    const double n_unit = static_cast<double>(nc) / (sc[0] * sc[1] * sc[2]);
    const bool exponent = Sharp_Model[hi].rfind("EXPONENT", 0) == 0;
    const double S = phase.Sharp_Factor;
    // A single phase counts fully whatever its stored concentration is.
    const double x_h = nph == 1 ? 1.0 : static_cast<double>(phase.Concentration);

    // Site fractions: a pair reads the parent's as well as its own.
    std::vector<double> f_site(static_cast<std::size_t>(na), 0.0);
    // Occ of an asymmetric atom includes its site fraction Mult / Multiplicity, and dividing by
    // the fraction gives the occupancy of the site. Occ = 0.25 with Mult 48 of 192 is a full site.
    for (int i = 0; i < na; ++i)
      f_site[static_cast<std::size_t>(i)] = multip > 0.0 ? asym.Atoms[static_cast<std::size_t>(i)].Mult / multip : 0.0;

    const M3 GD = Metric(cell.Lengths[0], cell.Lengths[1], cell.Lengths[2], cell.Angles[0], cell.Angles[1], cell.Angles[2]);
    const M3 GR = Inverse(GD);
    const V3 astar = {std::sqrt(std::max(0.0, GR[0][0])), std::sqrt(std::max(0.0, GR[1][1])), std::sqrt(std::max(0.0, GR[2][2]))};

    // Non-atomic codes of the phase.
    Coded c_d1, c_d2, c_sh, c_size, c_xf;
    std::array<Coded, 6> c_cell{};
    bool any_cell = false;
    if (with_d) {
      c_xf = Code_Of(entry(phase_param(h, 1)), ncols);
      c_d1 = Code_Of(entry(phase_param(h, 2)), ncols);
      c_d2 = Code_Of(entry(phase_param(h, 3)), ncols);
      // Each cell entry's derivative goes to the parameter that moves it: a length that
      // follows a to a's, an angle the system fixes to none (its value is reset).
      const Cell_Rule rule = Phase_Cell_Rule(spg);
      for (int m = 0; m < 6; ++m) {
        const int from = rule.source[static_cast<std::size_t>(m)];
        c_cell[static_cast<std::size_t>(m)] = from < 0 ? Coded{} : Code_Of(entry(phase_param(h, 4 + from)), ncols);
        any_cell = any_cell || c_cell[static_cast<std::size_t>(m)].col >= 0;
      }
      c_size = Code_Of(entry(phase_param(h, 10)), ncols);
      c_sh = Code_Of(entry(phase_param(h, 11)), ncols);
    }
    // Derivatives of the metric and of the reciprocal lengths by the six cell parameters
    // (angles per degree).
    std::array<M3, 6> dG{};
    std::array<V3, 6> dastar{};
    if (any_cell) {
      const double a = cell.Lengths[0], b = cell.Lengths[1], c = cell.Lengths[2];
      const double al = cell.Angles[0] * kDeg, be = cell.Angles[1] * kDeg, gm = cell.Angles[2] * kDeg;
      const double ca = std::cos(al), cb = std::cos(be), cg = std::cos(gm);
      const double sa = std::sin(al), sb = std::sin(be), sg = std::sin(gm);
      dG[0] = {{{2 * a, b * cg, c * cb}, {b * cg, 0, 0}, {c * cb, 0, 0}}};
      dG[1] = {{{0, a * cg, 0}, {a * cg, 2 * b, c * ca}, {0, c * ca, 0}}};
      dG[2] = {{{0, 0, a * cb}, {0, 0, b * ca}, {a * cb, b * ca, 2 * c}}};
      dG[3] = {{{0, 0, 0}, {0, 0, -b * c * sa * kDeg}, {0, -b * c * sa * kDeg, 0}}};
      dG[4] = {{{0, 0, -a * c * sb * kDeg}, {0, 0, 0}, {-a * c * sb * kDeg, 0, 0}}};
      dG[5] = {{{0, -a * b * sg * kDeg, 0}, {-a * b * sg * kDeg, 0, 0}, {0, 0, 0}}};
      for (int m = 0; m < 6; ++m) {
        // dG* = -G* dG G*; da*_k = dG*_kk / (2 a*_k).
        M3 t{};
        for (int r = 0; r < 3; ++r)
          for (int q = 0; q < 3; ++q) {
            double s = 0.0;
            for (int l = 0; l < 3; ++l) s += GR[r][l] * dG[static_cast<std::size_t>(m)][l][q];
            t[r][q] = s;
          }
        for (int k = 0; k < 3; ++k) {
          double s = 0.0;
          for (int l = 0; l < 3; ++l) s += t[k][l] * GR[l][k];
          dastar[static_cast<std::size_t>(m)][k] = astar[k] > 0.0 ? -s / (2.0 * astar[k]) : 0.0;
        }
      }
    }

    // d ln V / dp of the six cell parameters: V^2 = det GD.
    std::array<double, 6> dlnv{};
    // From d ln det GD = trace(GR dG), halved for V. For a right-angled cell with a = 5 the a
    // entry is 0.5 * 0.04 * 10 = 0.2, that is 1/a.
    for (int m = 0; any_cell && m < 6; ++m) {
      double tr = 0.0;
      for (int r = 0; r < 3; ++r)
        for (int l = 0; l < 3; ++l) tr += GR[r][l] * dG[static_cast<std::size_t>(m)][l][r];
      dlnv[static_cast<std::size_t>(m)] = 0.5 * tr;
    }
    // A density counted from the atoms moves with their occupancies and the cell volume.
    const bool dens_atoms = phase.Mass_Density < 0.0f;
    const double v_unit = static_cast<double>(cell.Direct_Volume) / (sc[0] * sc[1] * sc[2]);

    int ntr = 0;
    std::vector<Translation> trans;
    // The pair windows reach beyond each pattern's r range by the cell's diagonal, bounded by
    // the range (0.5 A in the basic model); the translations are those that can bring a pair
    // into the widest of them.
    const float diagonal = Longest_Cell_Diagonal(cell);
    const float scf[3] = {static_cast<float>(sc[0]), static_cast<float>(sc[1]), static_cast<float>(sc[2])};
    float margin = 0.0f;
    if (!basic) {
      // The full model makes one list per phase, wide enough for the widest pattern; each pattern
      // then applies its own distance limits to it.
      const Pair_Reach reach = Pair_Vector_Reach(asym, cella, scf, RMax_All + Pair_Window_Margin(diagonal, RMax_All));
      Calc_Lattice_Translations(cell, RMin_All, RMax_All, ntr, trans, nullptr, &reach);
      // Must come before the translations are used: when there are too many, ntr is an estimate
      // and trans holds (0,0,0) alone, so a loop up to ntr would run past its end.
      Refuse_Too_Many_Translations(ntr);
    }

    for (int p = 0; p < npat; ++p) {
      PDF_Pattern& pat = Patterns[static_cast<std::size_t>(p)];
      const int np = std::max(0, pat.NPoints);
      if (np == 0) continue;
      // Without a pair table for this pattern and phase the pair loop is skipped, and the phase
      // adds its density term alone.
      const Pair_Table_Type* table = static_cast<std::size_t>(p) < Pair_Tables.size() && hi < Pair_Tables[static_cast<std::size_t>(p)].size()
                                         ? &Pair_Tables[static_cast<std::size_t>(p)][hi] : nullptr;
      const float* R = pat.R.data();
      if (basic) {
        margin = 0.5f;
        const Pair_Reach reach = Pair_Vector_Reach(asym, cella, scf, pat.RMax + margin);
        Calc_Lattice_Translations(cell, pat.RMin, pat.RMax, ntr, trans, nullptr, &reach);
        Refuse_Too_Many_Translations(ntr);
      } else {
        // With a diagonal of 7 and RMax = 20 the pairs are taken up to 27; with a diagonal of 40
        // the margin stops at 20 and they are taken up to 40.
        margin = Pair_Window_Margin(diagonal, pat.RMax);
      }
      // The floor of 0.1 leaves out the zero distance of an atom to itself and keeps the divisions
      // by d and d2 below finite.
      const double lo = std::max(static_cast<double>(pat.RMin) - margin, 0.1), hi_r = static_cast<double>(pat.RMax) + margin;
      const double lo2 = lo * lo, hi2 = hi_r * hi_r;
      const double qb = pat.QBroad;
      Coded c_qb;
      if (with_d) c_qb = Code_Of(entry(Pattern_Param(p, 3)), ncols, true);
      std::vector<double> psum(static_cast<std::size_t>(np), 0.0);
      // raw holds one phase in one pattern, before normalisation, and has to start from zero for
      // each such pair of loops.
      if (with_d) raw.assign(static_cast<std::size_t>(np) * static_cast<std::size_t>(ncols), 0.0);

      for (int i = 0; table && i < na; ++i) {
        const gemlat::Atom_Type& ai = asym.Atoms[static_cast<std::size_t>(i)];
        const double fi = f_site[static_cast<std::size_t>(i)];
        const double oi = fi > 0.0 ? ai.Occ / fi : 0.0;
        const V3 xi = {ai.X[0] / sc[0], ai.X[1] / sc[1], ai.X[2] / sc[2]};
        for (int j = 0; j < nc; ++j) {
          const gemlat::Atom_Type& aj = cella.Atoms[static_cast<std::size_t>(j)];
          const int par = parents && j < static_cast<int>(parents->size()) ? (*parents)[static_cast<std::size_t>(j)] : 0;
          // Parent indices count from 0, the operators and the pair kinds below from 1. A cell
          // atom whose parent is outside the asymmetric list is left out, since the pair table and
          // the codes are looked up by parent.
          if (par < 0 || par >= na) continue;
          const int kind = table->Index[static_cast<std::size_t>(par)][static_cast<std::size_t>(i)];
          if (kind < 1 || kind > static_cast<int>(table->Weights.size())) continue;
          const gemlat::Atom_Type& ap = asym.Atoms[static_cast<std::size_t>(par)];
          const double A = table->Weights[static_cast<std::size_t>(kind - 1)];
          // Weight of the pair: sites of atom i times its occupancy, the scattering weight of the
          // kind and the occupancy of the cell atom. The occupancy derivatives below are this
          // product with one factor differentiated, so the two must be changed together.
          const double w = ai.Mult * oi * A * aj.Occ;
          const bool iso = ai.Th_Type.rfind("isotr", 0) == 0 && aj.Th_Type.rfind("isotr", 0) == 0;
          const int op = ops && j < static_cast<int>(ops->size()) ? (*ops)[static_cast<std::size_t>(j)] : 1;
          M3 rot{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
          if (op >= 1 && op <= static_cast<int>(spg.Operators.size()))
            for (int r = 0; r < 3; ++r)
              for (int q = 0; q < 3; ++q) rot[r][q] = spg.Operators[static_cast<std::size_t>(op - 1)].Rot[r][q];
          M3 Ustar{}, W{};
          if (!iso) {
            std::array<double, 6> us{};
            // The two atoms' tensors are added before scaling. W = GD U* GD then gives the mean
            // square width along the pair as dl W dl / d2, and it is built once per pair since no
            // translation changes it.
            for (int n = 0; n < 6; ++n) us[static_cast<std::size_t>(n)] = static_cast<double>(ai.U[static_cast<std::size_t>(n)]) + aj.U[static_cast<std::size_t>(n)];
            Ustar = Sym(us);
            for (int r = 0; r < 3; ++r)
              for (int q = 0; q < 3; ++q) Ustar[r][q] *= astar[r] * astar[q];
            M3 t{};
            for (int r = 0; r < 3; ++r)
              for (int q = 0; q < 3; ++q)
                for (int l = 0; l < 3; ++l) t[r][q] += GD[r][l] * Ustar[l][q];
            for (int r = 0; r < 3; ++r)
              for (int q = 0; q < 3; ++q)
                for (int l = 0; l < 3; ++l) W[r][q] += t[r][l] * GD[l][q];
          }
          const double u2_iso = (static_cast<double>(ai.Biso) + aj.Biso) * kB_To_U;
          // Sharpening is limited to flagged pairs whose cell atom comes from the first operator.
          const bool sharp_candidate =
              any_sharp && op == 1 && hi < Sharp_Pairs.size() && static_cast<std::size_t>(j) < Sharp_Pairs[hi].size() &&
              static_cast<std::size_t>(i) < Sharp_Pairs[hi][static_cast<std::size_t>(j)].size() &&
              Sharp_Pairs[hi][static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];

          for (int t = 0; t < ntr; ++t) {
            const Translation& tr = trans[static_cast<std::size_t>(t)];
            const V3 dl = {tr[0] + static_cast<double>(aj.X[0]) - xi[0], tr[1] + static_cast<double>(aj.X[1]) - xi[1],
                           tr[2] + static_cast<double>(aj.X[2]) - xi[2]};
            const V3 gdl = Mul(GD, dl);
            const double d2 = Dot(dl, gdl);
            if (d2 < lo2 || d2 > hi2) continue;
            const double d = std::sqrt(d2);
            double u2 = u2_iso;
            V3 wdl{};
            if (!iso) {
              wdl = Mul(W, dl);
              u2 = Dot(dl, wdl) / d2;
            }
            // The first translation is (0,0,0), so t == 0 means both atoms in the same cell; the
            // periodic images of a flagged pair keep their normal width. This depends on the order
            // of the translation list.
            const bool sharp = t == 0 && sharp_candidate;
            double sf = 1.0, q = 0.0, sfd = 0.0;
            if (sharp) {
              if (exponent) {
                // The exponential form narrows close pairs most: sf = 1 - exp(-S d) tends to 1 at
                // long distance. The other form is the constant factor S, with no slope in d.
                q = std::exp(-S * d);
                sf = 1.0 - q;
                sfd = S * q;
              } else {
                sf = S;
              }
            }
            // Delta1 and Delta2 narrow the near pairs, and the broadening term widens the far
            // ones. Large deltas at short d can turn phi negative; the pair is then skipped, as
            // the square root below needs s2 >= 0.
            const double phi = 1.0 - phase.Delta1 / d - phase.Delta2 / d2 + qb * qb * d2;
            if (u2 < 0.0 || phi < 0.0) continue;
            const double s2 = sf * sf * u2 * phi;
            // Standard deviation to full width: two atoms of Biso 0.5 with phi = 1 give u2 =
            // 0.01267, s = 0.1125 and a width of 0.265.
            double gam = kFwhm_Sigma * std::sqrt(s2);
            if (d < phase.RCut) gam *= phase.SRatio;
            // A pair of no width has no Gaussian.
            if (!(gam > 0.0) || !std::isfinite(gam)) continue;
            // Counts the pair before its point window is known, so the basic model also counts
            // pairs it drops just below.
            ++N_Gauss;
            const float dfl = static_cast<float>(d), hfl = static_cast<float>(gam);
            // Window limits as point numbers from 1. With RMin = 1, DR = 0.01, d = 2.5 and a width
            // of 0.2 they are (2.5 - 0.43 - 1) / 0.01 + 1 = 108 and 194.
            int k1 = static_cast<int>(std::lround((dfl - window * hfl - pat.RMin) / pat.DR + 1.0f));
            int k2 = static_cast<int>(std::lround((dfl + window * hfl - pat.RMin) / pat.DR + 1.0f));
            if (basic) {
              k1 = std::max(k1, 1);
              k2 = std::min(k2, np);
              if (k2 < k1) continue;
            } else {
              // Clamping both ends leaves at least one point, so a pair whose window misses the
              // grid still adds its tail to the nearest end point, where the basic model drops it.
              k1 = std::clamp(k1, 1, np);
              k2 = std::clamp(k2, 1, np);
            }
            const double gb = kGauss_Exp / (gam * gam);
            const int len = k2 - k1 + 1;
            // The unit-area Gaussian of the pair at the offsets of its window.
            offsets.resize(static_cast<std::size_t>(len));
            for (int k = k1; k <= k2; ++k) offsets[static_cast<std::size_t>(k - k1)] = R[k - 1] - dfl;
            const std::vector<float> profile = Gaussian_Profile(offsets, hfl);
            g.assign(profile.begin(), profile.end());
            for (int k = k1; k <= k2; ++k) psum[static_cast<std::size_t>(k - 1)] += w * g[static_cast<std::size_t>(k - k1)];
            if (!with_d) continue;

            // Gradients of the pair by the fractional separation.
            const V3 gdv = {gdl[0] / d, gdl[1] / d, gdl[2] / d};   // dd/dDelta
            // dphi/dd. Together with the slope of the sharpening factor it gives hd = d ln s / dd.
            // The SRatio factor is constant and drops out of the logarithm.
            const double phid = phase.Delta1 / d2 + 2.0 * phase.Delta2 / (d2 * d) + 2.0 * qb * qb * d;
            const double hd = (sf != 0.0 ? sfd / sf : 0.0) + phid / (2.0 * phi);
            V3 sv = {hd * gdv[0], hd * gdv[1], hd * gdv[2]};       // d ln s / dDelta
            // With anisotropic atoms the width also turns with the direction of the pair: this is
            // half the gradient of ln(dl W dl / d2). u2 is above zero here because pairs of no
            // width were skipped.
            if (!iso)
              for (int r = 0; r < 3; ++r) sv[r] += (wdl[r] - u2 * gdl[r]) / (d2 * u2);
            items.clear();
            auto along = [&](int col, double m, const V3& u) {
              items.push_back({col, 0.0, m * Dot(gdv, u), m * Dot(sv, u)});
            };
            const Coded ci[3] = {Field(ai.X_Code[0], ai.X_Mult[0], ncols), Field(ai.X_Code[1], ai.X_Mult[1], ncols),
                                 Field(ai.X_Code[2], ai.X_Mult[2], ncols)};
            const Coded cp[3] = {Field(ap.X_Code[0], ap.X_Mult[0], ncols), Field(ap.X_Code[1], ap.X_Mult[1], ncols),
                                 Field(ap.X_Code[2], ap.X_Mult[2], ncols)};
            for (int a = 0; a < 3; ++a) {
              if (ci[a].col >= 0) {
                V3 u{};
                // The separation is cell atom minus atom i, and xi is divided by the super-cell
                // factor: with sc = 2 a step of 0.01 in x moves it by -0.005.
                u[a] = -1.0 / sc[a];
                along(ci[a].col, ci[a].mult, u);
              }
              if (cp[a].col >= 0) {
                // Moving the parent moves its image along column a of the rotation. If atom i is
                // its own parent, both entries go to the same column and add up.
                const V3 u = {rot[0][a] / sc[0], rot[1][a] / sc[1], rot[2][a] / sc[2]};
                along(cp[a].col, cp[a].mult, u);
              }
            }
            const Coded oc_i = Field(ai.Occ_Code, ai.Occ_Mult, ncols), oc_p = Field(ap.Occ_Code, ap.Occ_Mult, ncols);
            if (oc_i.col >= 0 && fi > 0.0) items.push_back({oc_i.col, oc_i.mult * ai.Mult / fi * A * aj.Occ, 0.0, 0.0});
            const double fp = f_site[static_cast<std::size_t>(par)];
            // The cell atom's occupancy is taken as the parent's Occ over the parent's site
            // fraction, hence the 1 / fp in place of aj.Occ.
            if (oc_p.col >= 0 && fp > 0.0) items.push_back({oc_p.col, oc_p.mult * ai.Mult * oi * A / fp, 0.0, 0.0});
            if (iso) {
              const Coded bi = Field(ai.Biso_Code, ai.Biso_Mult, ncols), bp = Field(ap.Biso_Code, ap.Biso_Mult, ncols);
              if (bi.col >= 0) items.push_back({bi.col, 0.0, 0.0, bi.mult * kB_To_U / (2.0 * u2)});
              if (bp.col >= 0) items.push_back({bp.col, 0.0, 0.0, bp.mult * kB_To_U / (2.0 * u2)});
            } else {
              const V3 yi = {astar[0] * gdl[0], astar[1] * gdl[1], astar[2] * gdl[2]};
              const V3 yp = {rot[0][0] * yi[0] + rot[1][0] * yi[1] + rot[2][0] * yi[2],
                             rot[0][1] * yi[0] + rot[1][1] * yi[1] + rot[2][1] * yi[2],
                             rot[0][2] * yi[0] + rot[1][2] * yi[1] + rot[2][2] * yi[2]};
              for (int n = 0; n < 6; ++n) {
                const Coded ui = Field(ai.U_Code[static_cast<std::size_t>(n)], ai.U_Mult[static_cast<std::size_t>(n)], ncols);
                const Coded up = Field(ap.U_Code[static_cast<std::size_t>(n)], ap.U_Mult[static_cast<std::size_t>(n)], ncols);
                // u2 is y U y / d2, so d ln s = du2 / (2 u2) leaves the form over 2 d2 u2. yp is
                // yi taken through the transposed rotation, so that the parent's own components
                // are used.
                if (ui.col >= 0) items.push_back({ui.col, 0.0, 0.0, ui.mult * Component_Form(yi, n) / (2.0 * d2 * u2)});
                if (up.col >= 0) items.push_back({up.col, 0.0, 0.0, up.mult * Component_Form(yp, n) / (2.0 * d2 * u2)});
              }
            }
            if (c_qb.col >= 0) items.push_back({c_qb.col, 0.0, 0.0, c_qb.mult * qb * d2 / phi});
            if (c_d1.col >= 0) items.push_back({c_d1.col, 0.0, 0.0, -c_d1.mult / (2.0 * d * phi)});
            if (c_d2.col >= 0) items.push_back({c_d2.col, 0.0, 0.0, -c_d2.mult / (2.0 * d2 * phi)});
            if (sharp && c_sh.col >= 0 && sf != 0.0)
              items.push_back({c_sh.col, 0.0, 0.0, c_sh.mult * (exponent ? d * q : 1.0) / sf});
            if (any_cell) {
              for (int m = 0; m < 6; ++m) {
                const Coded& cc = c_cell[static_cast<std::size_t>(m)];
                if (cc.col < 0) continue;
                const V3 dgd = Mul(dG[static_cast<std::size_t>(m)], dl);
                // The fractional separation stays fixed when the cell changes, so d moves through
                // the metric alone: d^2 = dl GD dl.
                const double dd = Dot(dl, dgd) / (2.0 * d);
                double cs = hd * dd;
                if (!iso) {
                  // Delta^T dW Delta, W = GD U* GD with U* = A U A.
                  const V3 usg = Mul(Ustar, gdl);
                  // The first part is the change of the two GD factors. The loop below adds the
                  // change of U* through the reciprocal lengths, after dividing these out of Ustar
                  // to get back the plain U.
                  double form = 2.0 * Dot(dgd, usg);
                  const V3& da = dastar[static_cast<std::size_t>(m)];
                  for (int r = 0; r < 3; ++r)
                    for (int l = 0; l < 3; ++l) {
                      if (astar[r] <= 0.0 || astar[l] <= 0.0) continue;
                      const double u_rl = Ustar[r][l] / (astar[r] * astar[l]);
                      form += gdl[r] * u_rl * (da[r] * astar[l] + astar[r] * da[l]) * gdl[l];
                    }
                  const double du2 = form / d2 - 2.0 * u2 * dd / d;
                  cs += du2 / (2.0 * u2);
                }
                items.push_back({cc.col, 0.0, cc.mult * dd, cc.mult * cs});
              }
            }
            if (items.empty()) continue;
            // g_k a_k and g_k D_k over the window.
            ga.resize(static_cast<std::size_t>(len));
            gd_k.resize(static_cast<std::size_t>(len));
            for (int k = 0; k < len; ++k) {
              const double x = R[k1 - 1 + k] - d;
              // 2 gb is 1 / s^2, so alpha = x / s^2 is d ln g / dd, and alpha * x - 1 = x^2 / s^2
              // - 1 is d ln g / d ln s.
              const double alpha = 2.0 * gb * x;
              ga[static_cast<std::size_t>(k)] = w * g[static_cast<std::size_t>(k)] * alpha;
              gd_k[static_cast<std::size_t>(k)] = w * g[static_cast<std::size_t>(k)] * (alpha * x - 1.0);
            }
            for (const Item& it : items) {
              double* col = raw.data() + static_cast<std::size_t>(it.col) * static_cast<std::size_t>(np) + (k1 - 1);
              for (int k = 0; k < len; ++k)
                col[k] += it.cw * g[static_cast<std::size_t>(k)] + it.cd * ga[static_cast<std::size_t>(k)] +
                          it.cs * gd_k[static_cast<std::size_t>(k)];
            }
          }
        }
      }

      // Normalisation, envelopes and the phase's columns.
      std::vector<double> es(static_cast<std::size_t>(np), 1.0), des(static_cast<std::size_t>(np), 0.0);
      if (!basic && phase.Diameter > 0.001f) {
        std::vector<float> e(static_cast<std::size_t>(np)), de(static_cast<std::size_t>(np));
        Size_Envelope(std::span<const float>(R, static_cast<std::size_t>(np)), phase.Diameter, phase.NSize, e, de);
        for (int k = 0; k < np; ++k) {
          es[static_cast<std::size_t>(k)] = e[static_cast<std::size_t>(k)];
          des[static_cast<std::size_t>(k)] = de[static_cast<std::size_t>(k)];
        }
      }
      const double dens = phase.Number_Density;
      const auto& eq = envq[static_cast<std::size_t>(p)];
      auto& G = gu[static_cast<std::size_t>(p)];
      std::vector<double> pg(static_cast<std::size_t>(np));
      for (int k = 0; k < np; ++k) {
        const double r = R[k];
        const double first = (r > 0.0 && n_unit > 0.0) ? psum[static_cast<std::size_t>(k)] / (n_unit * r) : 0.0;
        // psum / (n_unit r) is the pair part, and the straight line -4 pi rho0 r is taken off it.
        // pg stays free of fraction and envelopes because the size and fraction columns below need
        // it that way.
        pg[static_cast<std::size_t>(k)] = first - kFour_Pi * dens * r;
        G[static_cast<std::size_t>(k)] += eq[static_cast<std::size_t>(k)] * x_h * pg[static_cast<std::size_t>(k)] * es[static_cast<std::size_t>(k)];
      }
      if (!with_d) continue;
      auto& J = ju[static_cast<std::size_t>(p)];
      for (int c = 0; c < ncols; ++c) {
        const double* rc = raw.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(np);
        double* jc = J.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(np);
        for (int k = 0; k < np; ++k) {
          const double r = R[k];
          if (r > 0.0 && n_unit > 0.0)
            jc[k] += eq[static_cast<std::size_t>(k)] * x_h * es[static_cast<std::size_t>(k)] * rc[k] / (n_unit * r);
        }
      }
      if (dens_atoms) {
        // d(-4 pi rho0 r): occupancies through the count of atoms, the cell through 1/V.
        auto add_r = [&](const Coded& cc, double factor) {
          double* jc = J.data() + static_cast<std::size_t>(cc.col) * static_cast<std::size_t>(np);
          for (int k = 0; k < np; ++k)
            jc[k] += cc.mult * factor * eq[static_cast<std::size_t>(k)] * x_h * es[static_cast<std::size_t>(k)] * R[k];
        };
        for (int i = 0; i < na && v_unit > 0.0; ++i) {
          const gemlat::Atom_Type& a = asym.Atoms[static_cast<std::size_t>(i)];
          const Coded oc = Field(a.Occ_Code, a.Occ_Mult, ncols);
          // rho0 is the sum of Occ * Multiplicity over the unit-cell volume, so each refined
          // occupancy adds -4 pi Multiplicity / V times r.
          if (oc.col >= 0) add_r(oc, -kFour_Pi * multip / v_unit);
        }
        // rho0 goes as 1/V, so its derivative is -rho0 d ln V, and the two minus signs make the
        // factor positive.
        for (int m = 0; any_cell && m < 6; ++m)
          if (c_cell[static_cast<std::size_t>(m)].col >= 0) add_r(c_cell[static_cast<std::size_t>(m)], kFour_Pi * dens * dlnv[static_cast<std::size_t>(m)]);
      }
      if (!basic && c_size.col >= 0 && phase.Diameter > 0.001f) {
        double* jc = J.data() + static_cast<std::size_t>(c_size.col) * static_cast<std::size_t>(np);
        for (int k = 0; k < np; ++k)
          jc[k] += c_size.mult * eq[static_cast<std::size_t>(k)] * x_h * des[static_cast<std::size_t>(k)] * pg[static_cast<std::size_t>(k)];
      }
      // The last phase's fraction is 1 minus the others: each earlier fraction moves it.
      if (nph >= 2) {
        if (h < nph - 1 && c_xf.col >= 0) {
          double* jc = J.data() + static_cast<std::size_t>(c_xf.col) * static_cast<std::size_t>(np);
          for (int k = 0; k < np; ++k)
            jc[k] += c_xf.mult * eq[static_cast<std::size_t>(k)] * es[static_cast<std::size_t>(k)] * pg[static_cast<std::size_t>(k)];
        }
        // Runs when the last phase is reached, because the terms need its pg and envelope. The
        // last phase's own fraction code is not used.
        if (h == nph - 1)
          for (int f = 0; f < nph - 1; ++f) {
            const Coded cx = Code_Of(entry(phase_param(f, 1)), ncols);
            if (cx.col < 0) continue;
            double* jc = J.data() + static_cast<std::size_t>(cx.col) * static_cast<std::size_t>(np);
            for (int k = 0; k < np; ++k)
              jc[k] -= cx.mult * eq[static_cast<std::size_t>(k)] * es[static_cast<std::size_t>(k)] * pg[static_cast<std::size_t>(k)];
          }
      }
    }
  }

  // Scale, damping, filter.
  for (int p = 0; p < npat; ++p) {
    PDF_Pattern& pat = Patterns[static_cast<std::size_t>(p)];
    const int np = std::max(0, pat.NPoints);
    if (np == 0) continue;
    auto& G = gu[static_cast<std::size_t>(p)];
    const double scale = pat.Scale;
    if (with_d) {
      auto& J = ju[static_cast<std::size_t>(p)];
      // G is still unscaled here: the scale column is G itself, while the other columns need the
      // factor. Scaling G before this block would count the scale twice.
      for (double& v : J) v *= scale;
      const Coded cs = Code_Of(entry(Pattern_Param(p, 1)), ncols);
      if (cs.col >= 0)
        for (int k = 0; k < np; ++k) J[static_cast<std::size_t>(cs.col) * static_cast<std::size_t>(np) + k] += cs.mult * G[static_cast<std::size_t>(k)];
      const Coded cq = Code_Of(entry(Pattern_Param(p, 2)), ncols, true);
      if (cq.col >= 0 && pat.QDamp > 0.0f)
        for (int k = 0; k < np; ++k) {
          const double r = pat.R[static_cast<std::size_t>(k)];
          // d/dq exp(-(q r)^2 / 2) = -q r^2 times the damping, which G already contains.
          J[static_cast<std::size_t>(cq.col) * static_cast<std::size_t>(np) + k] -= cq.mult * scale * G[static_cast<std::size_t>(k)] * pat.QDamp * r * r;
        }
    }
    for (double& v : G) v *= scale;
    if (pat.Termination) Termination_Filter(G, pat.QMax, pat.DR);
    for (int k = 0; k < np; ++k) pat.G_Calc[static_cast<std::size_t>(k)] = static_cast<float>(G[static_cast<std::size_t>(k)]);
    if (!with_d) continue;
    auto& J = ju[static_cast<std::size_t>(p)];
    std::vector<double> col(static_cast<std::size_t>(np));
    const std::size_t rows = jac->rows();
    for (int c = 0; c < ncols; ++c) {
      std::copy_n(J.begin() + static_cast<std::ptrdiff_t>(c) * np, np, col.begin());
      // The columns get the same cut as G, so that they remain the derivatives of the filtered
      // curve.
      if (pat.Termination) Termination_Filter(col, pat.QMax, pat.DR);
      for (int k = 0; k < np; ++k) {
        const std::size_t row = static_cast<std::size_t>(offset[static_cast<std::size_t>(p)] + k);
        // The rows of a matrix shorter than the total point count are filled as far as they go;
        // rows beyond the last point keep their old values.
        if (row < rows) (*jac)(row, static_cast<std::size_t>(c)) = static_cast<float>(col[static_cast<std::size_t>(k)]);
      }
    }
  }
}

}  // namespace

// The full model with the shared parameter list. Null gives G_Calc alone; otherwise the number of
// columns sets the highest code that counts as refined.
void Calc_Gr_And_Derivatives(gemlat::Matrix<float>* jac) { Model_Engine(jac, NonAtomic_Params, false); }

// The list must follow the basic layout: three entries per pattern, then nine per phase. With two
// patterns the first cell entry of the second phase is at 6 + 9 + 4 - 1 = 18, not 20. It
// overwrites the same G_Calc and N_Gauss as the full model.
void Calc_Gr_And_Derivatives_Basic(const gemlat::NonAtomic_Parameter_List_Type& list, gemlat::Matrix<float>* jac) {
  Model_Engine(jac, list, true);
}

}  // namespace pairan
