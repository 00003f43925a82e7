/*
 * Sums broadened pair distances into a calculated G(r) and keeps each pair for a histogram.
 * Compute_Phase_PDF reads the phase's cell, atoms and pair table from shared arrays, refills the
 * shared translation list, and walks asymmetric atom, cell atom and translation in three nested
 * loops. Add_Gaussian collects the peaks in one sum, which is normalised and multiplied by the
 * envelopes only after the last pair; the termination filter then works on that finished curve.
 * The pair tables, atom lists and parent indices must be filled before the call.
 */
#include "tools/pairan/phase_pdf.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "lib/reflections/fourier_transforms.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/units/units.h"
#include "tools/pairan/lattice_translations.h"
#include "tools/pairan/pair_histogram.h"
#include "tools/pairan/size_envelope.h"

namespace pairan {

bool Show_Cpu_Times = true;

namespace {

constexpr float kB_To_U = 0.012665148f;     // 1/(8 pi^2)
constexpr float kFwhm_Sigma = 2.35482f;
// Half-width of the summed window in units of the FWHM: at 2.15 h the Gaussian has fallen to
// exp(-2.7725887 * 2.15^2), about 2.7e-6 of its peak.
constexpr float kWindow = 2.15f;
constexpr float kGauss_Norm = 0.93943727f;  // 2 sqrt(ln2/pi)
constexpr float kGauss_Exp = 2.7725887f;    // 4 ln2
constexpr double kFour_Pi = 12.566370614359172;
constexpr double kTwo_Pi = 6.283185307179586;

int Nint(float x) { return static_cast<int>(std::lround(x)); }

void Cpu_Line(const char* what, double seconds) {
  if (!Show_Cpu_Times) return;
  float factor = 1.0f;
  std::string unit;
  Set_Time_Unit(static_cast<float>(seconds), factor, unit);
  units::Write_Record(units::STDOUT_UNIT,
                      fortio::Format("(A,F10.2,A)", std::string(what),
                                     static_cast<float>(seconds) * factor, unit));
}

// Adds w times the unit-area Gaussian of FWHM h centred on rho at the points i1..i2 (from
// 1). On a uniform grid of step dr the exponentials come from a product recurrence in
// double precision, started afresh from the point's own r every 32 points; otherwise
// (dr 0) each point has its own exponential.
void Add_Gaussian(float* c, const float* r, int i1, int i2, float rho, float h, float w, float dr) {
  const float a = kGauss_Norm / h;
  const float b = kGauss_Exp / (h * h);
  // Up to eight points are summed directly, the recurrence being of little use there; an empty
  // range (i2 < i1) also comes here and adds nothing.
  if (dr <= 0.0f || i2 - i1 < 8) {
    for (int q = i1; q <= i2; ++q) {
      const float x = r[q - 1] - rho;
      c[q - 1] += w * (a * std::exp(-b * x * x));
    }
    return;
  }
  const double bd = static_cast<double>(b), d = static_cast<double>(dr);
  // From x to x + d the Gaussian changes by exp(-b(2xd + d^2)), and that ratio itself changes by
  // the constant exp(-2bd^2). With b = 1, d = 0.1 and x = 0, g runs 1, exp(-0.01), exp(-0.04), as
  // exp(-x^2) does at 0, 0.1 and 0.2.
  const double step = std::exp(-2.0 * bd * d * d);
  const double wa = static_cast<double>(w) * static_cast<double>(a);
  // Starting again from r[q0 - 1] keeps rounding in the products, and small departures of the grid
  // from dr, from building up along a wide peak.
  for (int q0 = i1; q0 <= i2; q0 += 32) {
    const int q1 = std::min(i2, q0 + 31);
    const double x = static_cast<double>(r[q0 - 1]) - static_cast<double>(rho);
    double g = std::exp(-bd * x * x);
    double ratio = std::exp(-bd * (2.0 * x * d + d * d));
    for (int q = q0; q <= q1; ++q) {
      c[q - 1] += static_cast<float>(wa * g);
      g *= ratio;
      ratio *= step;
    }
  }
}

}  // namespace

void Set_Time_Unit(float t, float& factor, std::string& unit) {
  // The rounded time picks the unit but the caller scales the unrounded one: 59.6 s rounds to 60
  // and is shown as 0.99 minutes.
  const long n = std::lround(t);
  if (n < 60) {
    factor = 1.0f;
    unit = " seconds";
  } else if (n > 3600) {
    factor = 0.00027777778f;
    unit = " hours";
  } else {
    factor = 0.016666668f;
    unit = " minutes";
  }
}

// Besides the outputs named in the header, this sets Occ_Mult of the phase's asymmetric atoms.
// When it returns false, G_Calc is already zeroed and the translations are replaced, while
// Pairs_PDF has not been rebuilt.
bool Compute_Phase_PDF(int ipat, int iph, PDF_Pattern& pat, std::string* error) {
  double t0 = osys::Cpu_Seconds();
  const std::size_t ph_i = static_cast<std::size_t>(iph - 1);
  PDF_Phase_Type& phase = Phases[ph_i];
  const gemlat::Cell_Type& cell = Cells[ph_i];
  const gemlat::Space_Group_Type& spg = Space_Groups[ph_i];
  gemlat::Atom_List_Type& asym = Asym_Atoms[ph_i];
  const gemlat::Atom_List_Type& cella = Cell_Atoms[ph_i];
  const Pair_Table_Type& table = Pair_Tables[static_cast<std::size_t>(ipat - 1)][ph_i];
  const int np = pat.NPoints;
  N_Gauss = 0;
  pat.G_Calc.assign(static_cast<std::size_t>(std::max(0, np)), 0.0f);
  if (pat.R.size() < pat.G_Calc.size()) pat.R.resize(pat.G_Calc.size(), 0.0f);

  // Damping and size envelopes.
  std::vector<float> damp(static_cast<std::size_t>(std::max(0, np)), 1.0f);
  // The factor is exp(-(QDamp r)^2 / 2): QDamp 0.05 at r = 20 gives exp(-0.5), about 0.61. Without
  // a positive QDamp it stays 1.
  if (pat.QDamp > 0.0f)
    for (int k = 0; k < np; ++k) {
      const float q = pat.QDamp * pat.R[static_cast<std::size_t>(k)];
      damp[static_cast<std::size_t>(k)] = std::exp(-0.5f * q * q);
    }
  std::vector<float> env(static_cast<std::size_t>(std::max(0, np)), 1.0f);
  if (phase.Diameter > 0.001f)
    Size_Envelope(std::span<const float>(pat.R.data(), static_cast<std::size_t>(np)),
                  phase.Diameter, phase.NSize, env);

  // With a super-cell the cell is the super-cell while the asymmetric atoms keep their
  // unit-cell coordinates: they are placed in the super-cell's frame, and the pair sum is
  // divided by the atoms of one unit cell (those the site multiplicities count).
  const float sc[3] = {static_cast<float>(std::max(1, phase.Supercell[0])),
                       static_cast<float>(std::max(1, phase.Supercell[1])),
                       static_cast<float>(std::max(1, phase.Supercell[2]))};
  // The pair window: the r range and a margin beyond it (the cell's diagonal, bounded by the
  // range); the translations are those that can bring a pair into it.
  const float margin = Pair_Window_Margin(Longest_Cell_Diagonal(cell), pat.RMax);
  // The floor of 0.1 drops an atom's pair with itself at distance zero, and so keeps the divisions
  // by rho further down away from zero.
  const float rlo = std::max(pat.RMin - margin, 0.1f);
  const float rhi = pat.RMax + margin;
  const float rlo2 = rlo * rlo, rhi2 = rhi * rhi;
  const Pair_Reach reach = Pair_Vector_Reach(asym, cella, sc, rhi);
  Calc_Lattice_Translations(cell, pat.RMin, pat.RMax, N_Translations, Lattice_Translations, nullptr, &reach);

  const int na = asym.N_Atoms, nc = cella.N_Atoms;
  // Needs the translation count just computed, and has to pass before the loops start, since the
  // pairs they record carry these indices into the histogram.
  const std::string field_error = Check_Pair_Word_Fields(nc, na, N_Translations, phase.NPairs);
  if (!field_error.empty()) {
    if (error) *error = field_error;
    return false;
  }

  const bool any_sharp = std::any_of(Sharp_Active.begin(), Sharp_Active.end(),
                                     [](bool b) { return b; });
  const bool exponent = Sharp_Model[ph_i].rfind("EXPONENT", 0) == 0;
  const std::vector<int>* ops = ph_i < Atom_Op_Index.size() ? &Atom_Op_Index[ph_i] : nullptr;
  const std::vector<int>* parents =
      ph_i < Atom_Parent_Index.size() ? &Atom_Parent_Index[ph_i] : nullptr;
  const float multip = static_cast<float>(spg.Multiplicity);
  const float* R = pat.R.data();

  std::vector<float> csum(static_cast<std::size_t>(std::max(0, np)), 0.0f);
  // The recurrence assumes equal steps, so every r must lie within a thousandth of a step of RMin
  // + k DR; one point off the grid turns it off for the whole pattern.
  bool uniform = np > 1 && pat.DR > 0.0f;
  for (int k = 0; uniform && k < np; ++k)
    uniform = std::fabs(R[k] - (pat.RMin + static_cast<float>(k) * pat.DR)) <= 1.0e-3f * pat.DR;
  std::vector<Recorded_Pair> pairs;   // grows as pairs are found
  // Atoms of one unit cell: 32 atoms in a 2 x 2 x 2 super-cell give 4.
  const float n_unit = static_cast<float>(nc) / (sc[0] * sc[1] * sc[2]);
  for (int i = 0; i < na; ++i) {
    gemlat::Atom_Type& ai = asym.Atoms[static_cast<std::size_t>(i)];
    // Unit-cell fractions become super-cell fractions: x = 0.5 along a doubled axis is 0.25.
    const float xi[3] = {ai.X[0] / sc[0], ai.X[1] / sc[1], ai.X[2] / sc[2]};
    // Occ carries the site's share of the general multiplicity, and dividing by that share gives
    // the plain occupancy. Mult 4 in a group of multiplicity 8 has the share 0.5, so Occ 0.5
    // stands for a full site, oi = 1.
    const float fi = multip > 0.0f ? static_cast<float>(ai.Mult) / multip : 0.0f;
    ai.Occ_Mult = fi;
    const float oi = fi > 0.0f ? ai.Occ / fi : 0.0f;
    for (int j = 0; j < nc; ++j) {
      const gemlat::Atom_Type& aj = cella.Atoms[static_cast<std::size_t>(j)];
      const int k = parents && j < static_cast<int>(parents->size())
                        ? (*parents)[static_cast<std::size_t>(j)] : 0;
      if (k < 0 || k >= na) continue;
      // Kinds count from 1 and select the pair's weight; a kind outside the weight table leaves
      // the pair out of both the sum and the histogram.
      const int kind = table.Index[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)];
      if (kind < 1 || kind > static_cast<int>(table.Weights.size())) continue;
      const float w = static_cast<float>(ai.Mult) * oi *
                      table.Weights[static_cast<std::size_t>(kind - 1)] * aj.Occ;
      const bool iso = ai.Th_Type.rfind("isotr", 0) == 0 && aj.Th_Type.rfind("isotr", 0) == 0;
      // The mean-square displacements of both atoms add up: B = 0.5 for each gives u2 = 0.01267.
      float u2_iso = (ai.Biso + aj.Biso) * kB_To_U;
      float T[3][3]{};
      // One anisotropic atom is enough to take this branch. The summed U (order 11, 22, 33, 12,
      // 13, 23) is scaled by the reciprocal lengths and multiplied by GD on both sides, so that a
      // fractional direction e gives the displacement along the pair as e T e. T does not depend
      // on the translation and is built once per atom pair.
      if (!iso) {
        float ut[3][3];
        const std::array<float, 6>& ui = ai.U;
        const std::array<float, 6>& uj = aj.U;
        const float s[6] = {ui[0] + uj[0], ui[1] + uj[1], ui[2] + uj[2],
                            ui[3] + uj[3], ui[4] + uj[4], ui[5] + uj[5]};
        ut[0][0] = s[0]; ut[1][1] = s[1]; ut[2][2] = s[2];
        ut[0][1] = ut[1][0] = s[3];
        ut[0][2] = ut[2][0] = s[4];
        ut[1][2] = ut[2][1] = s[5];
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) ut[r][c] *= cell.Recip_Lengths[r] * cell.Recip_Lengths[c];
        float tmp[3][3]{};
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) {
            float v = 0.0f;
            for (int q = 0; q < 3; ++q) v += cell.GD[r][q] * ut[q][c];
            tmp[r][c] = v;
          }
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) {
            float v = 0.0f;
            for (int q = 0; q < 3; ++q) v += tmp[r][q] * cell.GD[q][c];
            T[r][c] = v;
          }
      }
      // Sharpening is limited to cell atoms whose operator index is 1 and whose pair is marked in
      // Sharp_Pairs; below, it applies to the first translation of the list alone.
      const bool sharp_candidate =
          any_sharp && ops && j < static_cast<int>(ops->size()) &&
          (*ops)[static_cast<std::size_t>(j)] == 1 && ph_i < Sharp_Pairs.size() &&
          static_cast<std::size_t>(j) < Sharp_Pairs[ph_i].size() &&
          static_cast<std::size_t>(i) < Sharp_Pairs[ph_i][static_cast<std::size_t>(j)].size() &&
          Sharp_Pairs[ph_i][static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
      for (int t = 0; t < N_Translations; ++t) {
        const Translation& tr = Lattice_Translations[static_cast<std::size_t>(t)];
        const float d[3] = {tr[0] + aj.X[0] - xi[0], tr[1] + aj.X[1] - xi[1],
                            tr[2] + aj.X[2] - xi[2]};
        float rho2 = 0.0f;
        for (int r = 0; r < 3; ++r) {
          const float c = cell.Cr_Orth_cel[r][0] * d[0] + cell.Cr_Orth_cel[r][1] * d[1] +
                          cell.Cr_Orth_cel[r][2] * d[2];
          rho2 += c * c;
        }
        // Comparing squares spares the root for the many translations that fall outside the
        // window.
        if (rho2 < rlo2 || rho2 > rhi2) continue;
        const float rho = std::sqrt(rho2);
        float u2 = u2_iso;
        if (!iso) {
          const float e[3] = {d[0] / rho, d[1] / rho, d[2] / rho};
          u2 = 0.0f;
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) u2 += e[r] * T[r][c] * e[c];
        }
        float m = 1.0f;
        if (t == 0 && sharp_candidate)
          m = exponent ? 1.0f - std::exp(-phase.Sharp_Factor * rho) : phase.Sharp_Factor;
        // Width factor: QBroad widens the peak with distance, while Delta1 and Delta2 narrow it at
        // short range. Delta2 = 2 at rho = 2 takes off 2/4, so s = 0.5 and the width shrinks to
        // 0.71 of its value. A negative s or u2 has no real root, and the pair is dropped.
        const float s = 1.0f + rho2 * pat.QBroad * pat.QBroad - phase.Delta1 / rho -
                        phase.Delta2 / rho2;
        if (u2 < 0.0f || s < 0.0f) continue;
        float h = kFwhm_Sigma * std::sqrt(m * m * u2 * s);
        if (rho < phase.RCut) h *= phase.SRatio;
        // A pair of no width has no Gaussian: it is left out like a pair of negative width.
        if (!(h > 0.0f) || !std::isfinite(h)) continue;
        if (np > 0 && pat.DR > 0.0f) {
          // Points count from 1. RMin 1, DR 0.01, rho 3 and h 0.2 give the points 158 to 244.
          // After the clamping, a pair centred beyond either end still adds its tail to the end
          // points.
          int i1 = Nint((rho - kWindow * h - pat.RMin) / pat.DR + 1.0f);
          if (i1 < 2) i1 = 1;
          i1 = std::min(i1, np);
          int i2 = Nint((rho + kWindow * h - pat.RMin) / pat.DR + 1.0f);
          i2 = std::min(i2, np);
          i2 = std::max(i2, 1);
          Add_Gaussian(csum.data(), R, i1, i2, rho, h, w, uniform ? pat.DR : 0.0f);
        }
        // Counted and recorded even when its window misses the grid, so the histogram also holds
        // pairs from the margin.
        ++N_Gauss;
        pairs.push_back({kind, rho, ai.Mult, h, i + 1, j + 1, t + 1});
      }
    }
  }

  const double dens = static_cast<double>(phase.Number_Density);
  const float cs = phase.Concentration * pat.Scale;
  for (int k = 0; k < np; ++k) {
    const float r = R[k];
    const float first = (r > 0.0f && nc > 0) ? csum[static_cast<std::size_t>(k)] / n_unit / r : 0.0f;
    // The baseline 4 pi rho0 r is the term of a uniform density: density 0.05 at r = 10 takes off
    // 6.28.
    const float g = static_cast<float>(static_cast<double>(first) - kFour_Pi * dens * static_cast<double>(r));
    pat.G_Calc[static_cast<std::size_t>(k)] =
        damp[static_cast<std::size_t>(k)] * cs * g * env[static_cast<std::size_t>(k)];
  }

  if (pat.Termination && np > 0) {
    // Padding with np - 1 zeros keeps the end of the curve from wrapping round onto its start in
    // the transform.
    const int n2 = 2 * np - 1;
    std::vector<gemlat::Complex_F> c(static_cast<std::size_t>(n2), {0.0f, 0.0f});
    for (int k = 0; k < np; ++k) c[static_cast<std::size_t>(k)] = {pat.G_Calc[static_cast<std::size_t>(k)], 0.0f};
    c = gemlat::Calc_FFT_Rank1(c);
    // Index, from 1, of the first term to remove. QMax 20, DR 0.02 and np 1000 give n2 = 1999 and
    // ncut = 128, so terms 128 to 1873 are zeroed. The band is symmetric, which keeps the curve
    // real after the way back. An ncut above np means that QMax lies beyond what the step
    // resolves, and nothing is cut.
    const double ncut_d = std::ceil(static_cast<double>(pat.QMax) * pat.DR * n2 / kTwo_Pi);
    if (ncut_d <= np) {
      // The removed band runs from ncut to its mirror 2N - ncut + 1, kept inside the array.
      const int ncut = static_cast<int>(ncut_d);
      const int lo = std::max(ncut, 1), hi = std::min(2 * np - ncut + 1, n2);
      for (int q = lo; q <= hi; ++q) c[static_cast<std::size_t>(q - 1)] = {0.0f, 0.0f};
    }
    c = gemlat::Calc_FFT_Rank1(c, nullptr, true);
    for (int k = 0; k < np; ++k) pat.G_Calc[static_cast<std::size_t>(k)] = c[static_cast<std::size_t>(k)].real();
  }

  double t1 = osys::Cpu_Seconds();
  Cpu_Line(" => CPU-time used to calculate PDF: ", t1 - t0);
  t0 = t1;
  Build_Pair_Histogram(pairs, phase.Write_Pairs, phase.NPairs, pat.DR, Pairs_PDF);
  if (phase.Write_Pairs) Cpu_Line(" => CPU-time used to construct Pairs_PDF histogram: ", osys::Cpu_Seconds() - t0);
  return true;
}

}  // namespace pairan
