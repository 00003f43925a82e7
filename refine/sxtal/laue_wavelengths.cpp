/*
 * Builds the lists of unique reflections of the phases in Laue patterns and links the observations
 * to them. Assign_Laue_Wavelengths finds the phases that take part and their common
 * sin(theta)/lambda range, sizes and fills the lists in the shared Laue_Data object, and then
 * calls Write_Wavelength_Histogram for each pattern. That function searches the lists, so they
 * must exist first. It stores the matches in KR and resets the per-observation arrays, which
 * afterwards describe the pattern handled last.
 */
#include "refine/sxtal/laue_wavelengths.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "lib/math/general_maths.h"
#include "lib/reflections/reflection_generation.h"
#include "lib/reflections/reflections.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_code.h"

namespace rivano {

namespace {

constexpr const char* Histogram_File = "exp_wavelength_histogram.dat";

// Turns a number counted from 1 into a vector index. Zero must not be passed, since the cast would
// make it a huge index.
std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

int Number_Of_Phases() { return std::clamp(pcr::H().Nph, 0, NPHT); }
int Number_Of_Patterns() { return std::clamp(pcr::H().NPATT, 0, NPATT); }

// Grows a per-observation array to at least n elements (new elements zero).
template <class T>
void Grow(std::vector<T>& v, int n) {
  if (n > 0 && v.size() < static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n));
}

}  // namespace

// The one shared instance, created at the first call. Reset_Laue_Data assigns to the same object,
// so references to it stay valid, but pointers into its vectors, such as those from Stl_List, do
// not.
Laue_Data_Type& Laue_Data() {
  static Laue_Data_Type d;
  return d;
}

void Reset_Laue_Data() { Laue_Data() = Laue_Data_Type{}; }

void Assign_Laue_Wavelengths() {
  Laue_Data_Type& L = Laue_Data();
  Pcr_Model& m = Pcr_Model_State();
  const int nph = Number_Of_Phases();
  const int npat = Number_Of_Patterns();

  // 1, 2. The phases that take part and the common sin(theta)/lambda range.
  L.Laue_Phase_Used.fill(0);
  L.Laue_Ordinal.fill(0);
  L.Laue_Nuniq.fill(0);
  // The largest cell and the lowest multiplicity are taken over all phases, also those that take
  // no part, so that one estimate can size every list.
  float vmax = 0.0f;
  int mmin = INT32_MAX;
  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = m.Phases[Z(p)];
    vmax = std::max(vmax, ph.Cell.Direct_Volume);
    mmin = std::min(mmin, ph.Space_Group.Multiplicity);
  }
  if (nph == 0) mmin = 1;
  // Starting values that the first contributing phase replaces as long as its limits lie inside 0
  // to 50. A phase takes part if at least one pattern with Uni 10 has a contribution from it.
  float smin = 50.0f, smax = 0.0f;
  for (int p = 1; p <= nph; ++p) {
    const Phase_Record& ph = m.Phases[Z(p)];
    for (int n = 1; n <= npat; ++n) {
      if (ph.Phase_Contribution[Z(n)] == 0 || pcr::Pat(n).Uni != 10) continue;
      L.Laue_Phase_Used[Z(p)] = 1;
      smin = std::min(smin, pcr::Inst(n).Thmin);
      smax = std::max(smax, pcr::Inst(n).Thmax);
    }
  }
  L.Laue_Nphases = 0;
  for (int p = 1; p <= nph; ++p)
    if (L.Laue_Phase_Used[Z(p)] != 0) L.Laue_Ordinal[Z(p)] = ++L.Laue_Nphases;

  // 3. The size of each list.
  int nmax = L.Laue_Nphases > 0 ? gemlat::Estimate_Num_Reflections(smax, vmax, &smin, &mmin) : 0;
  nmax = std::max(nmax, 0);
  // The product is formed in long long so that it cannot overflow before the test. An estimate of
  // 1500000 passes with two phases (3000000) and stops with three (4500000).
  if (static_cast<long long>(nmax) * L.Laue_Nphases > Laue_Uniq_Limit) {
    Write_Screen_Values(" => Unique reflections expected for the Laue patterns:", nmax, 0.0f, 1);
    Write_Stop_Detail(" => Check the cells and the SinTheta/L(max) of the Laue patterns");
    Show_Stop_Warning_Box(" Too many unique reflections for the Laue patterns ", true);
    return;
  }

  // 4, 5. The lists, one per phase that takes part, in phase order.
  L.Uniq_Extent = nmax;
  // Each list gets nmax places whatever its real length; Laue_Nuniq says how many are filled, and
  // the rest stay zero.
  const std::size_t total = static_cast<std::size_t>(nmax) * static_cast<std::size_t>(L.Laue_Nphases);
  L.Laue_Uniq_Hkl.assign(total, {0, 0, 0});
  L.Laue_Uniq_Ivk.assign(total, 0);
  L.Laue_Uniq_Stl.assign(total, 0.0f);
  L.Laue_Uniq_Used.assign(total, 0);
  std::vector<gemlat::Reflection_Entry_Type> work(static_cast<std::size_t>(nmax));
  int largest = 0;
  for (int p = 1; p <= nph; ++p) {
    const int k = L.Laue_Ordinal[Z(p)];
    if (k == 0 || nmax == 0) continue;
    const Phase_Record& ph = m.Phases[Z(p)];
    int count = 0;
    gemlat::Generate_Reflections_Sorted(ph.Cell, ph.Space_Group, true, smin, smax, 's', count, work);
    // Keeps the count within the work buffer and within the phase's share of the lists, so one
    // list cannot run into the next.
    count = std::clamp(count, 0, nmax);
    L.Laue_Nuniq[Z(p)] = count;
    largest = std::max(largest, count);
    for (int j = 1; j <= count; ++j) {
      const gemlat::Reflection_Entry_Type& e = work[Z(j)];
      L.Uniq_Hkl(j, k) = {e.Hkl[0], e.Hkl[1], e.Hkl[2]};
      L.Uniq_Stl(j, k) = e.SinTh_Lda;
    }
  }

  // 6.
  L.F2_Extent = largest;
  L.Laue_Uniq_F2.assign(static_cast<std::size_t>(largest) * static_cast<std::size_t>(L.Laue_Nphases), 0.0f);

  // 7.
  for (int n = 1; n <= npat; ++n) Write_Wavelength_Histogram(n);
}

void Write_Wavelength_Histogram(int ipat) {
  if (ipat < 1 || ipat > NPATT) return;
  Laue_Data_Type& L = Laue_Data();
  Pcr_Model& m = Pcr_Model_State();
  const Pattern_Instrument& in = pcr::Inst(ipat);
  Int_State& st = Integrated_Intensities();
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  Integer_Array& kr = Dims().Arrays.Pattern_Arrays.KR;
  const bool arrays = a.IREFS.Allocated() && ipat <= a.IREFS.Extent(1);
  const bool kr_ok = kr.Allocated() && ipat <= kr.Extent(1);
  const bool code_ph = a.Code_ph.Allocated() && ipat <= a.Code_ph.Extent(1);
  const int max_reflt =
      arrays ? static_cast<int>(std::min<std::int64_t>(Dims().Dimension_Limits.MaxREFLX, a.IREFS.Extent(0))) : 0;

  // 1. The wavelength grid of the pattern.
  L.Wavelength_Histogram.fill(0);
  const float lmin = in.Lambda_min, lmax = in.Lambda_max;
  // 100 points have 99 intervals, so both limits are grid points: 0.80 to 2.78 gives a step of
  // 0.02.
  const float step = (lmax - lmin) / 99.0f;
  for (int i = 0; i < 100; ++i) L.Wavelength_Grid[static_cast<std::size_t>(i)] = lmin + static_cast<float>(i) * step;

  // 2. The correction arrays: one element per observation, reset.
  L.Laue_Nobs = std::max(st(1, ipat).Phase_Reflection_Count, 0);
  Grow(L.Laue_Obs_Lambda, L.Laue_Nobs);
  Grow(L.Laue_Obs_Flux, L.Laue_Nobs);
  Grow(L.Laue_Obs_Eff, L.Laue_Nobs);
  Grow(L.Laue_Obs_Ext, L.Laue_Nobs);
  Grow(L.Laue_Obs_Abs, L.Laue_Nobs);
  Grow(L.Laue_Obs_Hkl, L.Laue_Nobs);
  // 1 is the neutral value of a factor. The whole vectors are filled, including elements beyond
  // Laue_Nobs left by a larger pattern.
  for (auto* v : {&L.Laue_Obs_Flux, &L.Laue_Obs_Eff, &L.Laue_Obs_Ext, &L.Laue_Obs_Abs})
    std::fill(v->begin(), v->end(), 1.0f);
  std::fill(L.Laue_Obs_Hkl.begin(), L.Laue_Obs_Hkl.end(), std::array<int, 3>{0, 0, 0});

  // 3, 4. The observations of each phase, linked to the unique reflections of its list.
  int unassigned = 0, assigned = 0;
  const bool friedel = true;
  const bool simulation = pcr::H().Cry == 4;
  int o = 0;   // observations of the earlier phases
  for (int p = 1; p <= Number_Of_Phases(); ++p) {
    const int count = std::max(st(p, ipat).Phase_Reflection_Count, 0);
    // The offset must advance before the test that skips a phase, because skipped phases occupy
    // slots too.
    const int first = o;
    o += count;
    const Phase_Record& ph = m.Phases[Z(p)];
    const int nuniq = L.Laue_Nuniq[Z(p)];
    const int k = L.Laue_Ordinal[Z(p)];
    if (!(std::abs(ph.Irf[Z(ipat)]) == 4 || simulation) || nuniq == 0 || k == 0) continue;
    const std::span<const float> stl(L.Stl_List(k), static_cast<std::size_t>(nuniq));
    const float delta = in.Delta_SinT_Lamb;
    // Observations fill the arrays from the top down in phase order. With max_reflt = 1000 and
    // counts of 300 and 200, phase 1 has slots 1000 to 701 and phase 2 has 700 to 501.
    const int top = max_reflt - first;
    const int bottom = std::max(max_reflt - first - count + 1, 1);
    for (int j = top; arrays && j >= bottom; --j) {
      if (a.IHKL(j, ipat) != 0) continue;
      if (!code_ph || a.Code_ph(j, ipat) != p) continue;
      const Reflection_Code_Fields f = Decode_Reflection_Code(a.IREFS(j, ipat));
      const float lambda = a.REFS(j, 5, ipat);
      const float s = a.REFS(j, 4, ipat);
      // The clamp puts a wavelength outside the grid into the first or last bin, so every
      // observation that gets this far is counted.
      const int b = std::clamp(gemlat::Locate_Real_N(L.Wavelength_Grid, 100, lambda), 1, 100);
      ++L.Wavelength_Histogram[Z(b)];
      // Only list entries within delta of the observed s are tested for equivalence, which relies
      // on the list being ordered by s. The limits are clamped to the list, and the first
      // equivalent entry is taken.
      const int lo = std::max(gemlat::Locate_Real_N(stl, nuniq, s - delta), 1);
      const int hi = std::min(gemlat::Locate_Real_N(stl, nuniq, s + delta), nuniq);
      const gemlat::Vec3i hkl{f.h, f.k, f.l};
      int found = 0;
      for (int i = lo; i <= hi; ++i) {
        const std::array<int, 3>& u = L.Uniq_Hkl(i, k);
        if (gemlat::Is_Hkl_Equivalent(hkl, {u[0], u[1], u[2]}, ph.Space_Group, &friedel)) {
          found = i;
          break;
        }
      }
      // Also written when nothing matched, so that a number from an earlier use of the slot cannot
      // remain.
      if (kr_ok && j <= kr.Extent(0)) kr(j, ipat) = found;
      if (found != 0) {
        L.Set_Uniq_Used(found, k);
        ++assigned;
      } else {
        ++unassigned;
      }
    }
    // The marks are not cleared between patterns, so a reflection already observed in an earlier
    // pattern does not count as unmeasured here. The percentage cannot divide by zero, since
    // phases with an empty list were skipped above.
    int unmeasured = 0;
    for (int i = 1; i <= nuniq; ++i)
      if (!L.Uniq_Used(i, k)) ++unmeasured;
    units::Write(6, "(A,I5)", " => Unassigned   reflections: ", unassigned);
    units::Write(6, "(A,I5)", " => Assigned     reflections: ", assigned);
    units::Write(6, "(A,I5)", " => Non measured reflections: ", unmeasured);
    units::Write(6, "(A,F8.3)", " => Non measured reflections% ",
                 static_cast<float>(unmeasured) * 100.0f / static_cast<float>(nuniq));
  }

  // 5. The histogram file.
  const int unit = units::Free_Unit(20);
  units::Open_Options opt;
  opt.status = "replace";
  opt.action = "write";
  // A failure here loses only the file; the links in KR and the histogram in memory are already
  // complete.
  if (unit < 1 || units::Open(unit, Histogram_File, opt) != 0) {
    Write_Screen_Line(std::string(" => Error opening the file ") + Histogram_File);
    return;
  }
  units::Write(unit, "(3F12.5,A)", lmin, step, lmax, "  !  Histogram of observed wavelengths");
  units::Write(unit, "(10I8)", L.Wavelength_Histogram);
  units::Close(unit);
}

}  // namespace rivano
