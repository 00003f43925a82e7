/*
 * Computes a model G(r) and the transform of measured data on one r grid, both held in the single
 * Current_PDF that Cur returns. Callers fill the grid, atoms, weights and tensors first;
 * Update_PDF then decodes the packed pair words, places a Gaussian at each usable distance and
 * turns the sum into a scaled G_Calc, damped and band-limited on request. Calc_All_Gaussians adds
 * Gaussians from tables to the same G_Calc, and Transform fills G_Data from f(Q). Set_Pair_Tensors
 * works on the table it is given, not on that state.
 */
#include "tools/pairan/current_pdf.h"

#include <cmath>
#include <complex>

#include "lib/math/general_maths.h"
#include "lib/reflections/fourier_transforms.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/units/units.h"
#include "tools/pairan/lattice_translations.h"
#include "tools/pairan/phase_pdf.h"

namespace pairan {

int N_Window = 0;

namespace {

// These are 2 sqrt(ln 2 / pi) and 4 ln 2, which give G unit area and make h its full width at half
// maximum: at x = h/2 the exponent is -0.693, which halves the peak.
constexpr float kGauss_Norm = 0.93943727f;
constexpr float kGauss_Exp = 2.7725887f;

void Time_Line(const char* what, double seconds) {
  if (!Show_Cpu_Times) return;
  float factor = 1.0f;
  std::string unit;
  Set_Time_Unit(static_cast<float>(seconds), factor, unit);
  units::Write_Record(units::STDOUT_UNIT, fortio::Format("(A,F10.2,A)", std::string(what), static_cast<float>(seconds) * factor, unit));
}

float G(float x, float h) { return kGauss_Norm / h * std::exp(-kGauss_Exp * x * x / (h * h)); }

void Transform(const std::vector<std::vector<float>>& data, bool matrix) {
  Current_PDF& c = Cur();
  const double t0 = osys::Cpu_Seconds();
  units::Write_Record(units::STDOUT_UNIT, " => Fourier transforming the data... please be patient!");
  const std::size_t nq = data.size();
  c.G_Data.assign(static_cast<std::size_t>(std::max(0, c.Npts)), 0.0f);
  if (nq < 2 || data[0].size() < 2) return;
  // The step between the first two rows stands for all of them, so the Q values must be evenly
  // spaced.
  const float dq = data[1][0] - data[0][0];
  const float qlast = data[nq - 1][0];
  // Update_PDF cuts at QMax. With termination on and QMax below 0.1, the last Q of the data
  // becomes that cut, which counts only for updates made after this transform.
  if (c.Termination && c.QMax < 0.1f) c.QMax = qlast;
  std::vector<float> q(nq), a(nq);
  for (std::size_t k = 0; k < nq; ++k) {
    q[k] = data[k][0];
    a[k] = q[k] * dq * data[k][1];
  }
  // The window depends on r as well as on Q, so it cannot be folded into a[k] beforehand. Far from
  // Modif[2] the exponential vanishes and delta is 2 pi / qlast; with the default Modif, delta at
  // r = 0 is 0.05 of that.
  auto window = [&](float qv, float r) -> float {
    if (!c.Modif_On) return 1.0f;
    const float delta = (6.2831855f / qlast) * (1.0f - c.Modif[0] * std::exp(-2.7725887f * (r - c.Modif[2]) * (r - c.Modif[2]) / c.Modif[1]));
    const float x = qv * delta;
    if (std::fabs(x) < 1e-4f) return 1.0f;   // the limit of the sphere transform
    return 3.0f * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  };
  if (matrix) {
    const std::vector<std::vector<float>> qr = Outer_Product(q, c.R);
    for (int l = 0; l < c.Npts; ++l) {
      float s = 0.0f;
      for (std::size_t k = 0; k < nq; ++k) s += a[k] * (window(q[k], c.R[static_cast<std::size_t>(l)]) * std::sin(qr[k][static_cast<std::size_t>(l)]));
      c.G_Data[static_cast<std::size_t>(l)] = static_cast<float>(2.0 / 3.141592653589793 * s);
    }
  } else {
    for (int l = 0; l < c.Npts; ++l) {
      const float r = c.R[static_cast<std::size_t>(l)];
      float s = 0.0f;
      for (std::size_t k = 0; k < nq; ++k) s += a[k] * (window(q[k], r) * std::sin(q[k] * r));
      c.G_Data[static_cast<std::size_t>(l)] = static_cast<float>(2.0 / 3.141592653589793 * s);
    }
  }
  Time_Line(" => CPU-time used to calculate FT: ", osys::Cpu_Seconds() - t0);
}

}  // namespace

Current_PDF& Cur() {
  // Every caller gets this same object, so what one calculation stores the next one finds or
  // overwrites.
  static Current_PDF c;
  return c;
}

std::vector<float> Gaussian_Profile(std::span<const float> x, float h) {
  std::vector<float> g(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) g[i] = G(x[i], h);
  N_Window = static_cast<int>(x.size());
  return g;
}

void Calc_Gaussian_Profile(std::span<const float> x, float h, std::vector<float>& g) { g = Gaussian_Profile(x, h); }

void Update_PDF() {
  Current_PDF& c = Cur();
  const double t0 = osys::Cpu_Seconds();
  const int n = c.Npts;
  // Cleared before the test below, so an incomplete state yields zeros and not the previous curve.
  c.G_Calc.assign(static_cast<std::size_t>(std::max(0, n)), 0.0f);
  if (!c.Atoms_A || !c.Atoms_B || n <= 0 || c.DR <= 0.0f) return;
  const int kinds = std::min<int>(c.N_Kinds, static_cast<int>(Pairs_PDF.Kinds.size()));
  for (int b = 0; b < kinds; ++b) {
    const Pair_Kind_Type& kind = Pairs_PDF.Kinds[static_cast<std::size_t>(b)];
    const float wb = b < static_cast<int>(c.Kind_Weights.size()) ? c.Kind_Weights[static_cast<std::size_t>(b)] : 0.0f;
    const std::array<float, 6> T = b < static_cast<int>(c.Kind_Tensors.size()) ? c.Kind_Tensors[static_cast<std::size_t>(b)]
                                                                                : std::array<float, 6>{};
    for (std::int64_t word : kind.Words) {
      const auto [i, j, t, m] = Unpack_Pair(word);
      // The indices in a pair word count from 1; a word that points outside an atom list or the
      // translation table is passed over.
      if (i < 1 || i > c.Atoms_A->N_Atoms || j < 1 || j > c.Atoms_B->N_Atoms || t < 1 ||
          t > static_cast<int>(Lattice_Translations.size()))
        continue;
      const float w = static_cast<float>(m) * wb;
      const auto& xa = c.Atoms_A->Atoms[static_cast<std::size_t>(i - 1)].X;
      const auto& xb = c.Atoms_B->Atoms[static_cast<std::size_t>(j - 1)].X;
      const Translation& tr = Lattice_Translations[static_cast<std::size_t>(t - 1)];
      const float d3[3] = {xa[0] - xb[0] + tr[0], xa[1] - xb[1] + tr[1], xa[2] - xb[2] + tr[2]};
      float cc[3], dd = 0.0f;
      for (int r = 0; r < 3; ++r) {
        cc[r] = c.Cr_Orth[r][0] * d3[0] + c.Cr_Orth[r][1] * d3[1] + c.Cr_Orth[r][2] * d3[2];
        dd += cc[r] * cc[r];
      }
      const float d = std::sqrt(dd);
      if (!(d > 0.0f)) continue;
      // The fractional difference is divided by the Cartesian length, so u is in general no unit
      // vector. T has to be in the form Set_Pair_Tensors builds, with entries ordered 11, 22, 33,
      // 12, 13, 23.
      const float u[3] = {d3[0] / d, d3[1] / d, d3[2] / d};
      const float s2 = T[0] * u[0] * u[0] + T[1] * u[1] * u[1] + T[2] * u[2] * u[2] +
                       2.0f * (T[3] * u[0] * u[1] + T[4] * u[0] * u[2] + T[5] * u[1] * u[2]);
      // Scales the variance with distance: positive Delta1 and Delta2 narrow close pairs, QBroad
      // widens distant ones. With Delta2 = 2 alone and d = 2, f = 1 - 2/4 = 0.5.
      const float f = 1.0f - c.Delta1 / d - c.Delta2 / (d * d) + c.QBroad * c.QBroad * d * d;
      if (!(s2 * f > 0.0f)) continue;   // no real width: no contribution
      const float sigma = std::sqrt(s2 * f);
      // The factor 2.35482 = 2 sqrt(2 ln 2) turns sigma into the full width G takes; pairs at or
      // below RCut are also scaled by SRatio.
      const float h = d > c.RCut ? 2.35482f * sigma : 2.35482f * c.SRatio * sigma;
      // Visits only grid points within about 2.12 h, where the Gaussian has dropped to some 4e-6
      // of its peak. With RMin = 0, DR = 0.01, d = 2 and h = 0.1, the positions 179.8 and 222.2
      // give lo = 180 and hi = 222. A window wholly off the grid ends with hi < lo and adds
      // nothing.
      const int lo = std::max(1, static_cast<int>(std::lround((d - 2.12f * h - c.RMin) / c.DR + 1.0f)));
      const int hi = std::min(n, static_cast<int>(std::lround((d + 2.12f * h - c.RMin) / c.DR + 1.0f)));
      N_Window = std::max(hi - lo + 1, 0);
      for (int q = lo; q <= hi; ++q) c.G_Calc[static_cast<std::size_t>(q - 1)] += w * G(c.R[static_cast<std::size_t>(q - 1)] - d, h);
    }
  }
  const double four_pi = 12.566370614359172;
  for (int q = 0; q < n; ++q) {
    const double r = c.R[static_cast<std::size_t>(q)];
    // The pair sum is taken per atom and divided by r, and the next line subtracts the
    // mean-density term 4 pi rho r. At r = 0 the first term is set to 0 to avoid dividing by zero.
    const double first = (r > 0.0 && c.N_Cell_Atoms > 0) ? c.G_Calc[static_cast<std::size_t>(q)] / c.N_Cell_Atoms / r : 0.0;
    c.G_Calc[static_cast<std::size_t>(q)] = static_cast<float>((first - four_pi * c.Number_Density * r) * c.Scale);
    if (c.QDamp > 0.0f) c.G_Calc[static_cast<std::size_t>(q)] *= std::exp(-0.5f * (c.QDamp * static_cast<float>(r)) * (c.QDamp * static_cast<float>(r)));
  }
  if (c.Termination) {
    const int len = 2 * n - 1;
    std::vector<gemlat::Complex_F> z(static_cast<std::size_t>(len), {0.0f, 0.0f});
    for (int q = 0; q < n; ++q) z[static_cast<std::size_t>(q)] = {c.G_Calc[static_cast<std::size_t>(q)], 0.0f};
    const float prod = c.QMax * c.DR * static_cast<float>(len);
    const int kc = static_cast<int>(std::ceil(static_cast<double>(prod) / 6.283185307179586));
    z = gemlat::Calc_FFT_Rank1(z);
    // Clears the bins, counted from 1, from the one at QMax to its mirror image; this symmetry
    // keeps the back transform of a real curve real. With n = 1000, DR = 0.01 and QMax = 20, len
    // is 1999, kc = ceil(63.6) = 64 and bins 64 to 1937 are cleared.
    const int lo = std::max(kc, 1), hi = std::min(2 * n - kc + 1, len);
    for (int q = lo; q <= hi; ++q) z[static_cast<std::size_t>(q - 1)] = {0.0f, 0.0f};
    z = gemlat::Calc_FFT_Rank1(z, nullptr, true);
    for (int q = 0; q < n; ++q) c.G_Calc[static_cast<std::size_t>(q)] = z[static_cast<std::size_t>(q)].real();
  }
  Time_Line(" => CPU-time used to update PDF: ", osys::Cpu_Seconds() - t0);
}

void Set_Pair_Tensors(const gemlat::Atom_List_Type& atoms, const gemlat::Cell_Type& cell, Pair_Table_Type& table) {
  const int nat = atoms.N_Atoms;
  for (int i = 0; i < nat; ++i)
    for (int j = i; j < nat; ++j) {
      if (static_cast<std::size_t>(i) >= table.Index.size() || static_cast<std::size_t>(j) >= table.Index[static_cast<std::size_t>(i)].size())
        continue;
      const int kind = table.Index[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      // Kinds count from 1, and a pair whose kind is outside the table is skipped. When several
      // pairs share a kind, the tensor of the last one stays.
      if (kind < 1 || kind > static_cast<int>(table.Tensors.size())) continue;
      const auto& ui = atoms.Atoms[static_cast<std::size_t>(i)].U;
      const auto& uj = atoms.Atoms[static_cast<std::size_t>(j)].U;
      float u[3][3] = {{ui[0] + uj[0], ui[3] + uj[3], ui[4] + uj[4]},
                       {ui[3] + uj[3], ui[1] + uj[1], ui[5] + uj[5]},
                       {ui[4] + uj[4], ui[5] + uj[5], ui[2] + uj[2]}};
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) u[k][l] *= cell.Recip_Lengths[k] * cell.Recip_Lengths[l];
      float tmp[3][3]{}, t[3][3]{};
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l)
          for (int q = 0; q < 3; ++q) tmp[k][l] += cell.GD[k][q] * u[q][l];
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l)
          for (int q = 0; q < 3; ++q) t[k][l] += tmp[k][q] * cell.GD[q][l];
      table.Tensors[static_cast<std::size_t>(kind - 1)] = {t[0][0], t[1][1], t[2][2], t[0][1], t[0][2], t[1][2]};
    }
}

void Calc_All_Gaussians(const std::vector<std::vector<float>>& dist, const std::vector<std::vector<float>>& width,
                        std::span<const float> type_weight, const std::vector<std::vector<int>>& mult,
                        std::span<const int> count) {
  Current_PDF& c = Cur();
  const double t0 = osys::Cpu_Seconds();
  const int n = c.Npts;
  // Grown but not cleared: the Gaussians add to what G_Calc already holds, so a caller who wants a
  // fresh curve has to zero it first.
  if (static_cast<int>(c.G_Calc.size()) < n) c.G_Calc.resize(static_cast<std::size_t>(std::max(0, n)), 0.0f);
  for (std::size_t m = 0; m < count.size() && m < dist.size() && m < width.size() && m < mult.size() && m < type_weight.size(); ++m)
    for (int k = 0; k < count[m] && k < static_cast<int>(dist[m].size()); ++k) {
      const float D = dist[m][static_cast<std::size_t>(k)], H = width[m][static_cast<std::size_t>(k)];
      if (!(H > 0.0f) || n <= 0) continue;
      const float w = static_cast<float>(mult[m][static_cast<std::size_t>(k)]) * type_weight[m];
      const int lo = std::max(1, gemlat::Locate_Real_N(c.R, n, D - 5.0f * H));
      const int hi = std::min(n, gemlat::Locate_Real_N(c.R, n, D + 5.0f * H));
      for (int q = lo; q <= hi; ++q) c.G_Calc[static_cast<std::size_t>(q - 1)] += w * G(c.R[static_cast<std::size_t>(q - 1)] - D, H);
    }
  if (c.Timing) Time_Line(" => CPU-time used to calculate all gaussians: ", osys::Cpu_Seconds() - t0);
}

std::array<int, 4> Unpack_Pair(std::int64_t w) {
  // Bits 0-9 and 10-19 hold the atom indices, 20-39 the translation and 40-53 the multiplicity, so
  // an atom index cannot exceed 1023. The word 3 + 5 * 2^10 + 2 * 2^20 + 4 * 2^40 unpacks to {3,
  // 5, 2, 4}.
  return {static_cast<int>(w & 1023), static_cast<int>((w >> 10) & 1023), static_cast<int>((w >> 20) & 1048575),
          static_cast<int>((w >> 40) & 16383)};
}

std::vector<std::array<int, 4>> Unpack_Pair_List(std::span<const std::int64_t> words) {
  std::vector<std::array<int, 4>> out;
  out.reserve(words.size());
  for (std::int64_t w : words) out.push_back(Unpack_Pair(w));
  return out;
}

std::vector<std::vector<float>> Outer_Product(std::span<const float> a, std::span<const float> b) {
  std::vector<std::vector<float>> m(a.size(), std::vector<float>(b.size()));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) m[i][j] = a[i] * b[j];
  return m;
}

void Fourier_Transform_Data(const std::vector<std::vector<float>>& data) { Transform(data, false); }
void Fourier_Transform_Data_Matrix(const std::vector<std::vector<float>>& data) { Transform(data, true); }

}  // namespace pairan
