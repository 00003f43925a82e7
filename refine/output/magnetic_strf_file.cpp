/*
 * Turns the reflections of one phase into two texts: a table of magnetic structure factors with
 * their projected vectors, and a merged reflection listing with an agreement factor.
 * Write_Magnetic_Strf_File drives both, the table only for pattern 1 and on request, the listing
 * whenever its file opens. Both builders pick reflections by decoding the phase from the packed
 * code, and form the scattering vector in the same helper. They read the shared reflection arrays
 * and the phase records without changing them.
 */
#include "refine/output/magnetic_strf_file.h"

#include <algorithm>
#include <cmath>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/run_files.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_commands.h"
#include "refine/output/reflection_files.h"
#include "refine/reflections/reflection_code.h"

namespace rivano {

namespace {

// The listing goes to this unit once Open_End_Of_Run_File has reported success; the two must agree
// on the number.
constexpr int Hkl_Unit = 16;

// Limits a reflection count to what the code array can hold, and gives 0 when the array is not
// allocated or has no column for pattern n.
int Reflections_Of(int n, int nref) {
  auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!ra.IREFS.Allocated() || n > ra.IREFS.Extent(1)) return 0;
  return std::clamp(nref, 0, static_cast<int>(ra.IREFS.Extent(0)));
}

// (h, k, l) + k_nu, or the integer indices for a fundamental reflection.
std::array<float, 3> Scattering_Vector(const Phase_Record& ph, const Reflection_Code_Fields& f, int nu) {
  std::array<float, 3> h = {static_cast<float>(f.h), static_cast<float>(f.k), static_cast<float>(f.l)};
  // nu counts from 1. A value of 0 or one past the stored vectors leaves the integer indices as
  // they are; (1, 0, 0) with a vector (0, 0, 0.5) becomes (1, 0, 0.5).
  if (ph.Nvk > 0 && nu >= 1 && nu <= static_cast<int>(ph.Propagation_Vectors.size()))
    for (std::size_t j = 0; j < 3; ++j) h[j] += ph.Propagation_Vectors[static_cast<std::size_t>(nu - 1)][j];
  return h;
}

}  // namespace

std::vector<std::string> Magnetic_Strf_Lines(int n, int nref, int k) {
  std::vector<std::string> o;
  // A phase number out of range gives no lines at all, not even the heading, whereas the pattern
  // number is clamped.
  if (k < 1 || k > NPHT) return o;
  n = std::clamp(n, 1, NPATT);
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  auto& ra = Dims().Arrays.Reflection_Arrays;
  nref = Reflections_Of(n, nref);
  o.push_back("   Magnetic structure factor and Magnetic Interaction vector from Rivano  ");
  o.push_back("   They are calculated per a volume corresponding to the conventional crystallographic cell");
  o.emplace_back();
  o.push_back("                                                  Real-Magnetic Structure Factor      Imag-Magnetic "
              "Structure Factor       Real-Magnetic Interaction Vector    Imag-Magnetic Interaction Vector");
  o.push_back("   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz         MIx         MIy   "
              "      MIz           MpRx        MpRy        MpRz        MpIx        MpIy        MpIz        d-spacing");
  const std::array<float, 3> a = {ph.Cell.Lengths[0], ph.Cell.Lengths[1], ph.Cell.Lengths[2]};
  const bool mhv = ra.Mhv.Allocated();
  for (int i = 1; i <= nref; ++i) {
    const Reflection_Code_Fields f = Decode_Reflection_Code(ra.IREFS(i, n));
    if (f.phase != k) continue;
    const int nu = ph.Nvk == 0 ? 0 : ra.IHKL(i, n);
    const std::array<float, 3> H = Scattering_Vector(ph, f, nu);
    std::array<std::complex<float>, 3> m{};
    // The vector stays zero when Mhv is not allocated or is shorter than the reflection list, so
    // the row is still written. Mhv has no pattern index, unlike the other reflection arrays here.
    if (mhv && i <= ra.Mhv.Extent(1))
      for (int j = 0; j < 3; ++j) m[static_cast<std::size_t>(j)] = ra.Mhv(j + 1, i);
    const float d = Reflection_D_Spacing(i, n);
    std::array<float, 3> u{}, e{};
    // Scaling the scattering vector by the d-spacing gives u, and GR applied to u gives e, the
    // same direction in the form that can be subtracted from v / a.
    for (std::size_t j = 0; j < 3; ++j) u[j] = d * H[j];
    for (std::size_t j = 0; j < 3; ++j)
      for (std::size_t q = 0; q < 3; ++q) e[j] += ph.Cell.GR[j][q] * u[q];
    // Removes from v its part along the scattering vector. With a = (5, 5, 5), a diagonal GR of
    // 0.04, H = (1, 0, 0) and d = 5, u is (5, 0, 0) and e is (0.2, 0, 0); then v = (2, 1, 0) gives
    // s = 2 and the result (0, 1, 0).
    auto perp = [&](const std::array<float, 3>& v) {
      float s = 0.0f;
      // A zero cell length contributes nothing here instead of dividing by zero.
      for (std::size_t j = 0; j < 3; ++j) s += (a[j] != 0.0f ? v[j] / a[j] : 0.0f) * u[j];
      std::array<float, 3> p{};
      for (std::size_t j = 0; j < 3; ++j) p[j] = a[j] * ((a[j] != 0.0f ? v[j] / a[j] : 0.0f) - s * e[j]);
      return p;
    };
    const std::array<float, 3> re = {m[0].real(), m[1].real(), m[2].real()}, im = {m[0].imag(), m[1].imag(), m[2].imag()};
    // The projection is linear with real coefficients, so the real and imaginary parts can be
    // treated separately.
    const auto pr = perp(re), pi = perp(im);
    o.push_back(fortio::Format("(4I4,2X,3F9.4,6F12.5,2X,6F12.5,2X,F12.5)", f.h, f.k, f.l, nu, H[0], H[1], H[2], re[0], re[1],
                               re[2], im[0], im[1], im[2], pr[0], pr[1], pr[2], pi[0], pi[1], pi[2], d));
  }
  return o;
}

// Selects the reflections of phase k, orders them within equal positions, merges near-equal
// neighbours, then sums RF2 over the merged entries and prints them. The ordering must come before
// the merging, which compares only adjacent entries.
std::vector<std::string> Magnetic_Reflection_Lines(int n, int nref, int k) {
  std::vector<std::string> o;
  if (k < 1 || k > NPHT) return o;
  n = std::clamp(n, 1, NPATT);
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  auto& ra = Dims().Arrays.Reflection_Arrays;
  nref = Reflections_Of(n, nref);
  const std::string title = ftext::Fixed(ftext::Trimmed(ph.Phase_Name), 30);
  o.push_back(fortio::Format("(A,I3,1X,A30)", "! Phase No: ", k, title));
  // Selection and position groups, each reordered by decreasing calculated F2.
  std::vector<int> sel;
  for (int i = 1; i <= nref; ++i)
    if (Decode_Reflection_Code(ra.IREFS(i, n)).phase == k && ra.FF(i, n) >= 0.001f) sel.push_back(i);
  // A group holds the positions within 0.001 of its first member, not of the previous one, so a
  // chain of small steps cannot stretch it. Sorting by calculated value brings mergeable
  // reflections together, and the stable sort keeps ties in their earlier order.
  for (std::size_t g = 0; g < sel.size();) {
    std::size_t e = g + 1;
    while (e < sel.size() && std::abs(ra.REFS(sel[e], 2, n) - ra.REFS(sel[g], 2, n)) <= 0.001f) ++e;
    std::stable_sort(sel.begin() + static_cast<std::ptrdiff_t>(g), sel.begin() + static_cast<std::ptrdiff_t>(e),
                     [&](int x, int y) { return ra.FF(x, n) > ra.FF(y, n); });
    g = e;
  }
  // One printed line: r is the reflection whose indices and position stand for the whole merged
  // run, and obs and calc are sums over that run.
  struct Entry {
    int r = 0, mult = 0;
    double obs = 0, calc = 0;
  };
  std::vector<Entry> merged;
  int c = 0;
  double so = 0, sc = 0;
  for (std::size_t u = 0; u < sel.size(); ++u) {
    const int i = sel[u];
    ++c;
    sc += ra.FF(i, n);
    so += ra.BSFA(i, n);
    bool close = u + 1 == sel.size();
    if (!close) {
      const int nx = sel[u + 1];
      const float fu = ra.FF(i, n), fn = ra.FF(nx, n);
      // A run ends where the position rises by 0.001 or the calculated values differ by 0.1
      // percent of their mean. Values 100 and 100.05 differ by about 0.05 percent and merge; 100
      // and 101 do not.
      close = ra.REFS(nx, 2, n) - ra.REFS(i, 2, n) >= 0.001f || (fn + fu != 0.0f && 200.0f * std::abs(fu - fn) / (fn + fu) >= 0.1f);
    }
    if (close) {
      // The last reflection of the run supplies the indices and the multiplicity, which is
      // multiplied by the number merged: three reflections with 4 give 12.
      merged.push_back({i, c * ra.MLT(i, n), so, sc});
      c = 0;
      so = sc = 0;
    }
  }
  const auto& obs = Pattern_Readers()(n);
  const auto& inst = pcr::Inst(n);
  const float zero =
      n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::Zero, n) : 0.0f;
  const float thmin = obs.NPTS > 0 ? obs.THMIN : inst.Thmin, thmax = obs.NPTS > 0 ? obs.THMAX : inst.Thmax;
  const int nex = std::min<int>(std::max(pcr::Pat(n).Nex, 0), static_cast<int>(inst.Excluded.size()));
  // Tells whether an entry enters RF2: its shifted position must lie strictly inside the range and
  // outside every excluded region, whose limits count as excluded. The same test sets the remark
  // on each printed line, so sum and remarks agree.
  auto counts = [&](const Entry& e) {
    const float p = ra.REFS(e.r, 2, n) + zero;
    if (!(p > thmin && p < thmax)) return false;
    for (int j = 0; j < nex; ++j)
      if (inst.Excluded[static_cast<std::size_t>(j)][0] <= p && p <= inst.Excluded[static_cast<std::size_t>(j)][1]) return false;
    return true;
  };
  double num = 0, den = 0;
  for (const Entry& e : merged)
    if (counts(e)) {
      // Observed 100 and 50 against calculated 90 and 55 give 15 / 150, printed as 10.00.
      num += std::abs(e.calc - e.obs);
      den += e.obs;
    }
  // With nothing to sum, the divisor becomes 1 and RF2 prints as 0.
  if (den < 1.0e-20) den = 1.0;
  o.push_back(fortio::Format("(2I8,F8.2,A,F6.2)", static_cast<int>(merged.size()), obs.Numor, obs.TSAMP,
                             " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = ", static_cast<float>(100.0 * num / den)));
  // The blank has the 17 characters of the remark, which keeps all records equally long.
  const std::string excluded = "Excluded from RF2", blank(17, ' ');
  if (ph.Nvk == 0) {
    o.push_back("   h   k   k  Mult       F2(obs)      F2(calc)     d-spacing");
    for (const Entry& e : merged) {
      const Reflection_Code_Fields f = Decode_Reflection_Code(ra.IREFS(e.r, n));
      o.push_back(fortio::Format("(3I4,I5,2F14.3,F12.5,3X,A)", f.h, f.k, f.l, e.mult, static_cast<float>(e.obs),
                                 static_cast<float>(e.calc), Reflection_D_Spacing(e.r, n), counts(e) ? blank : excluded));
    }
  } else {
    o.push_back(fortio::Format("(A,I3)", " Number of propagation vectors:", ph.Nvk));
    o.push_back("          Kx        Ky        Kz ");
    for (int v = 1; v <= ph.Nvk && v <= static_cast<int>(ph.Propagation_Vectors.size()); ++v) {
      const auto& kv = ph.Propagation_Vectors[static_cast<std::size_t>(v - 1)];
      o.push_back(fortio::Format("(I3,2X,3F10.5)", v, kv[0], kv[1], kv[2]));
    }
    o.push_back("   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     d-spacing");
    for (const Entry& e : merged) {
      const Reflection_Code_Fields f = Decode_Reflection_Code(ra.IREFS(e.r, n));
      const int nu = ra.IHKL(e.r, n);
      const std::array<float, 3> H = Scattering_Vector(ph, f, nu);
      o.push_back(fortio::Format("(4I4,I5,2F14.3,2X,3F8.4,F12.5,3X,A)", f.h, f.k, f.l, nu, e.mult, static_cast<float>(e.obs),
                                 static_cast<float>(e.calc), H[0], H[1], H[2], Reflection_D_Spacing(e.r, n), counts(e) ? blank : excluded));
    }
  }
  return o;
}

void Write_Magnetic_Strf_File(int n, int reflections, int k) {
  if (k < 1 || k > NPHT) return;
  if (n == 1 && Commands_Of(k).Save_Mag_Strf) {
    // The I2 field writes phase 3 with a leading blank; removing it makes the name end in
    // _ph3.mstf.
    const std::string name = ftext::Trimmed(
        gemlat::Remove_Blanks(ftext::Trimmed(Pcr_Context().Code) + "_ph" + fortio::Format("(I2)", k) + ".mstf"));
    int unit = 0;
    gemlat::Get_Free_Logical_Unit(unit);
    units::Open_Options o;
    o.status = "replace";
    o.action = "write";
    // A failure here only puts a message on the screen, and the listing below is still attempted.
    if (unit > 0 && units::Open(unit, name, o) == 0) {
      units::Write_Records(unit, Magnetic_Strf_Lines(n, reflections, k));
      units::Close(unit);
    } else {
      Write_Screen_Line(" => The magnetic structure-factor file " + name + " cannot be opened: it is not written");
    }
  }
  const std::vector<std::string> lines = Magnetic_Reflection_Lines(n, reflections, k);
  if (!Open_End_Of_Run_File(10, n, k)) return;
  units::Write_Records(Hkl_Unit, lines);
  units::Close(Hkl_Unit);
}

}  // namespace rivano
