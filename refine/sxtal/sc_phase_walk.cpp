/*
 * Turns a pattern and a phase number into what a walk over reflection slots works with: the block
 * of slots, the phase's terms, and the reflection, wavelength and use of an observation. Blocks
 * are stacked downward from the top slot by the reflection counts of the phases, and the
 * half-wavelength companions lie below them all. For extinction, the terms of a phase are read
 * once and then applied entry by entry. That step reads FF and REFS and writes CORR, so FF has to
 * be filled first.
 */
#include "refine/sxtal/sc_phase_walk.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/reflections/extinction_correction.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_code.h"
#include "refine/reflections/reflection_merging.h"
#include "refine/pcr/run_files.h"

namespace rivano {

namespace {

bool Valid(int n, int p) { return n >= 1 && n <= NPATT && p >= 1 && p <= NPHT; }

// The top slot is the dimension limit cut to the length of IREFS. It is 0 while IREFS is not
// allocated, and Sc_Phase_Block then gives an empty block, First 1 and Last 0.
int Max_Reflt() {
  const auto& ra = Dims().Arrays.Reflection_Arrays;
  const std::int64_t lim = Dims().Dimension_Limits.MaxREFLX;
  return ra.IREFS.Allocated() ? static_cast<int>(std::min<std::int64_t>(lim, ra.IREFS.Extent(0))) : 0;
}

bool Slot_In(const Real_Array& a, int j, int n) {
  return a.Allocated() && j >= 1 && j <= a.Extent(0) && n >= 1 && n <= a.Extent(1);
}

float PPV(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.V(p, s, n) : 0.0f;
}
int PPN(int p, int s, int n) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  return n <= pp.patterns ? pp.N(p, s, n) : 0;
}

// A negative isotropic extinction of the phase (the value of the control file: the cycles
// raise a shifted one themselves) becomes 1e-5 in the model and in the walk's terms, in the
// list of refined values when it is refined, and the run says so, once.
// [bound: ext1-floor]
void Raise_Extinction_Of_Walk(Sc_Extinction_Terms& e) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (e.n > pp.patterns) return;
  float& v = pp.V(e.p, phase_slot::Extinction, e.n);
  // The old value is formatted before it is overwritten, because the message quotes it.
  const std::string was = fortio::Format("(G12.5)", v);
  v = 1.0e-5f;
  // The walk's own copy is raised too; otherwise the next entry would hand the negative value to
  // Calc_Extinction again and the message would repeat.
  e.Phase.Ext[0] = 1.0e-5f;
  auto& par = Dims().Arrays.Refinable_Parameters;
  const int k = pp.N(e.p, phase_slot::Extinction, e.n);
  if (k >= 1 && par.VALX.Allocated() && k <= par.VALX.Extent(0) - 1) par.VALX(k) = 1.0e-5f;
  const std::string text = fortio::Format("(A,I3,A,I3,A)", " => WARNING: the extinction Ext1 of phase", e.p,
                                          " in pattern", e.n, " is negative (") +
                           std::string(ftext::Trim(ftext::Adjustl(was))) + "): the isotropic correction uses 1.E-5";
  Write_Screen_Line(text);
  units::Write_Record(7, text);
}

}  // namespace

// The sign of the code is ignored, so -3 and 3 read the same table entry; a magnitude above 24
// gives slot 1.
int Scale_Slot_Of_Code(int c) {
  c = std::abs(c);
  return c <= 24 ? Scale_Set_Slot[static_cast<std::size_t>(c)] : 1;
}

Sc_Block Sc_Phase_Block(int n, int p) {
  Sc_Block b;
  if (!Valid(n, p)) return b;
  const Pcr_Model& m = Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  Int_State& st = Integrated_Intensities();
  long long s = 0, total = 0;
  // s adds the counts up to and including phase p. With 1000 slots and phases of 300 and 200
  // observations, phase 1 gets slots 701 to 1000 and phase 2 gets 501 to 700.
  for (int q = 1; q <= nph; ++q) {
    const int c = std::max(st(q, n).Phase_Reflection_Count, 0);
    if (q <= p) s += c;
    total += c;
  }
  const int max_reflt = Max_Reflt();
  // The sums are kept in 64 bits and cut at both ends, so counts larger than the arrays cannot
  // give a slot below 1 or above max_reflt.
  const long long base = std::max(0LL, static_cast<long long>(max_reflt) - s);
  b.First = static_cast<int>(base) + 1;
  b.Last = static_cast<int>(std::min<long long>(base + std::max(st(p, n).Phase_Reflection_Count, 0), max_reflt));
  b.Total = static_cast<int>(std::min<long long>(total, max_reflt));
  b.Atom_Offset = m.Atom_Offset(p);
  return b;
}

Sc_Phase_Terms Sc_Phase_Terms_Of(int n, int p) {
  Sc_Phase_Terms t;
  if (!Valid(n, p)) return t;
  for (int k = 0; k < 6; ++k) t.Metric[static_cast<std::size_t>(k)] = PPV(p, 6 + k, n);
  t.Kappa = PPV(p, 35, n);
  t.Kappa_Number = PPN(p, 35, n);
  t.Half_Wavelength = t.Kappa_Number != 0 || t.Kappa > 0.0001f;
  t.Lambda = Integrated_Intensities()(p, n).Lambda;
  t.Own_Wavelength = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)].Pp[static_cast<std::size_t>(n - 1)].Jtyp == -1;
  return t;
}

// Column 5 of REFS holds an observation's own wavelength; a slot or pattern outside the array
// falls back to the wavelength of the phase.
float Sc_Observation_Lambda(const Sc_Phase_Terms& t, int n, int i) {
  if (!t.Own_Wavelength) return t.Lambda;
  const Real_Array& refs = Dims().Arrays.Reflection_Arrays.REFS;
  if (!refs.Allocated() || i < 1 || i > refs.Extent(0) || n < 1 || n > refs.Extent(2)) return t.Lambda;
  return refs(i, 5, n);
}

namespace {

// The six coefficients give 1/d^2 with whole cross terms, and a quarter of it is
// (sin(theta)/lambda)^2. With a first coefficient of 0.04 and H = (1, 0, 0) the result is 0.01, so
// s = 0.1.
inline float S2_Of(const std::array<float, 6>& m, const std::array<float, 3>& H) {
  return (m[0] * H[0] * H[0] + m[1] * H[1] * H[1] + m[2] * H[2] * H[2] + m[3] * H[1] * H[2] + m[4] * H[0] * H[2] +
          m[5] * H[0] * H[1]) /
         4.0f;
}

}  // namespace

Sc_Reflection Sc_Reflection_Of(int n, int i, int p, const Sc_Phase_Terms& t) {
  Sc_Reflection r;
  const auto& ra = Dims().Arrays.Reflection_Arrays;
  if (!Valid(n, p) || !ra.IREFS.Allocated() || i < 1 || i > ra.IREFS.Extent(0) || n > ra.IREFS.Extent(1)) return r;
  const Reflection_Code_Fields f = Decode_Reflection_Code(ra.IREFS(i, n));
  r.hkl = {f.h, f.k, f.l};
  r.Ivk = ra.IHKL(i, n);
  r.H = {static_cast<float>(f.h), static_cast<float>(f.k), static_cast<float>(f.l)};
  // IHKL counts the propagation vectors from 1. Indices (1, 0, 2) with the vector (0, 0, 0.5) give
  // H = (1, 0, 2.5); a number past the end of the list leaves H at the integer indices.
  if (r.Ivk >= 1) {
    const auto& kv = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)].Propagation_Vectors;
    if (static_cast<std::size_t>(r.Ivk) <= kv.size())
      for (std::size_t c = 0; c < 3; ++c) r.H[c] += kv[static_cast<std::size_t>(r.Ivk - 1)][c];
  }
  r.S2 = S2_Of(t.Metric, r.H);
  return r;
}

// The whole vector is doubled, its propagation part included: hkl (1, 0, 2) with H = (1, 0, 2.5)
// becomes hkl (2, 0, 4) with H = (2, 0, 5). Ivk is carried over unchanged.
Sc_Reflection Sc_Companion_Of(const Sc_Reflection& r, const Sc_Phase_Terms& t) {
  Sc_Reflection c = r;
  for (std::size_t k = 0; k < 3; ++k) {
    c.hkl[k] = 2 * r.hkl[k];
    c.H[k] = 2.0f * r.H[k];
  }
  c.S2 = S2_Of(t.Metric, c.H);
  return c;
}

// The cluster test comes first, so a negative value is a member even when it is not usable.
// Without clusters it only meets the threshold: with o = -3 and sigma = 2, an rmub of 0 excludes
// it and an rmub of -2 (threshold -4) lets it count.
Sc_Use Sc_Observation_Use(float o, float sigma, float rmub, bool clusters, bool usable) {
  if (o < 0.0f && clusters) return Sc_Use::Cluster_Member;
  if (o < rmub * sigma || !usable) return Sc_Use::Excluded;
  return Sc_Use::Counted;
}

// With 1000 slots and 500 observations the blocks reach down to slot 501, the first companion
// takes slot 499 and the second 498.
int Sc_Companion_Slot(int total, int t) {
  const long long j = static_cast<long long>(Max_Reflt()) - total - t;
  return j >= 1 ? static_cast<int>(j) : 0;
}

void Sc_Companion_Extinction_Terms(const Sc_Extinction_Terms& e, int i, int j) {
  auto& refs = Dims().Arrays.Reflection_Arrays.REFS;
  const int n = e.n;
  if (!e.Valid || !refs.Allocated() || n < 1 || n > refs.Extent(2)) return;
  if (i < 1 || j < 1 || i > refs.Extent(0) || j > refs.Extent(0)) return;
  const float half = 0.5f;
  // The cube of one half is 0.125, and Jtyp -1 makes it 0.0625; an iPow of magnitude 2 or more
  // takes precedence over both and copies column 1 unchanged.
  float factor = half * half * half;
  if (std::abs(e.Phase.iPow) >= 2) factor = 1.0f;
  else if (e.Phase.Jtyp == -1) factor *= half;
  refs(j, 1, n) = refs(i, 1, n) * factor;
  refs(j, 2, n) = refs(i, 2, n);
  refs(j, 3, n) = refs(i, 3, n);
}

// Reads the phase's terms anew for a single entry. A raised parameter survives in the model, not
// in the local terms, so a walk over many entries does better to hold the terms itself.
void Sc_Extinction(int n, int j, int p, const std::array<float, 3>& H, float s2, float lambda,
                   std::span<float> deriv) {
  Sc_Extinction_Terms e = Sc_Extinction_Terms_Of(n, p);
  Sc_Extinction(e, j, H, s2, lambda, deriv);
}

Sc_Extinction_Terms Sc_Extinction_Terms_Of(int n, int p) {
  Sc_Extinction_Terms e;
  e.n = n;
  e.p = p;
  if (!Valid(n, p)) return e;
  e.Valid = true;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  Extinction_Input& in = e.Phase;
  if (ph.Minus_K == 'Y' && Commands_Of(p).Eff_Moment) in.Effective_Moment_Nvk = std::abs(ph.Nvk);
  in.Jtyp = ph.Pp[static_cast<std::size_t>(n - 1)].Jtyp;
  in.iPow = Integrated_Intensities()(p, n).iPow;
  in.Model = Profile_Of(p).Ext_Model;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (n <= pp.patterns)
    for (int k = 0; k < 6; ++k) {
      in.Ext[static_cast<std::size_t>(k)] = pp.V(p, phase_slot::Extinction + k, n);
      in.Ext_Number[static_cast<std::size_t>(k)] = pp.N(p, phase_slot::Extinction + k, n);
    }
  return e;
}

void Sc_Extinction(Sc_Extinction_Terms& e, int j, const std::array<float, 3>& H, float s2, float lambda,
                   std::span<float> deriv) {
  auto& ra = Dims().Arrays.Reflection_Arrays;
  const int n = e.n, p = e.p;
  if (!e.Valid || !Slot_In(ra.FF, j, n) || !Slot_In(ra.CORR, j, n)) return;
  // The entry's values go into a copy, so nothing of one reflection remains in the shared terms
  // when the next is handled.
  Extinction_Input in = e.Phase;
  in.F = ra.FF(j, n);
  if (ra.REFS.Allocated() && j <= ra.REFS.Extent(0) && n <= ra.REFS.Extent(2)) {
    in.Q = ra.REFS(j, 1, n);
    in.A = ra.REFS(j, 2, n);
    in.B = ra.REFS(j, 3, n);
    in.Tof_Correction = ra.REFS(j, 6, n);
  }
  in.Satellite = ra.IHKL.Allocated() && ra.IHKL(j, n) != 0;
  in.H = H;
  in.S2 = s2;
  in.Lambda = lambda;
  const Extinction_Result r = Calc_Extinction(in);
  ra.CORR(j, n) = r.CORR;
  if (r.Ext1_Raised) Raise_Extinction_Of_Walk(e);
  // The derivatives are divided by CORR, so a CORR of 0 leaves deriv untouched, as an empty span
  // does.
  if (deriv.empty() || !(r.CORR != 0.0f)) return;
  for (int k = 0; k < 6; ++k) {
    const int q = in.Ext_Number[static_cast<std::size_t>(k)];
    if (q >= 1 && static_cast<std::size_t>(q) <= deriv.size())
      deriv[static_cast<std::size_t>(q - 1)] = r.Deriv[static_cast<std::size_t>(k)] / r.CORR;
  }
}

void Merge_Fourier_File_Reflections() {
  const Pcr_Model& m = Pcr_Model_State();
  if (m.Head.Nph < 1 || m.Head.NPATT < 1) return;
  constexpr int fourier_unit = 9;
  // Records still buffered for the unit are written out before the merge is given the file.
  units::Flush(fourier_unit);
  const Phase_Record& first = m.Phases[0];
  Merge_Equivalent_Reflections(fourier_unit, Run_File_Code(), first.Space_Group, first.Cell, pcr::Pat(1).Job != 0);
  units::Close(fourier_unit);
}

}  // namespace rivano
