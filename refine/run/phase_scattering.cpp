#include "refine/run/phase_scattering.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/patterns/reader_support.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/run/initial_form_factors.h"
#include "refine/run/model_generation.h"
#include "refine/sfac/model_strf.h"
#include "refine/run/pattern_run_flags.h"
#include "refine/run/reflection_input.h"
#include "refine/model/scattering_tables.h"
#include "refine/sxtal/laue_wavelengths.h"

namespace rivano {

namespace {

std::array<Pattern_Profile_Setup, NPATT>& Profiles() {
  static std::array<Pattern_Profile_Setup, NPATT> p{};
  return p;
}

bool Valid_Irf(int irf) { return irf >= -4 && irf <= 4; }

// A reflection of a pattern's list: phase, indices, wavelength and propagation vector.
using Entry_Key = std::tuple<int, int, int, int, int, int>;

// The reflections that the last generation of each pattern's list found out of its range but
// that were kept: one that leaves is taken out when it is found out of the range twice in a
// row (a reflection at the edge of the range would otherwise go and come back with each
// small change of the cell or the widths, and of the halved shifts of a retried cycle).
std::array<std::set<Entry_Key>, NPATT>& Leaving() {
  static std::array<std::set<Entry_Key>, NPATT> l;
  return l;
}

// The Irf with which the set-up of the run generated the reflections of each phase in each
// pattern (0 or -1; 1 for a list it did not generate). The closing checks turn the Irf of a
// profile-matching phase into 2, that of the reflection file the run writes.
constexpr int Not_Generated = 1;
std::array<std::array<int, NPATT>, NPHT>& Generated_Irf() {
  static std::array<std::array<int, NPATT>, NPHT> g{};
  return g;
}

// A profile-matching phase with a fixed scale that has atoms starts its free intensities in
// the pattern from the squared structure factors of its atoms (reflections first to last of
// the pattern's arrays). The scattering species of the pattern must be set.
void Start_From_Calculated_Intensities(int p, int n, int first, int last) {
  Strf_Phase view;
  Strf_Phase_From_Model(p, n, view);
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  // The reciprocal metric: 1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k.
  std::array<double, 6> G{};
  for (int i = 0; i < 6; ++i) G[static_cast<std::size_t>(i)] = pp.V(p, phase_slot::Cell + i, n);
  auto& r = Dims().Arrays.Reflection_Arrays;
  for (int i = std::max(first, 1); i <= last; ++i) {
    const Reflection_Code_Fields f = Decode_Reflection_Code(r.IREFS(i, n));
    std::array<double, 3> v{static_cast<double>(f.h), static_cast<double>(f.k), static_cast<double>(f.l)};
    const int kv = r.IHKL(i, n);
    if (kv >= 1 && static_cast<std::size_t>(kv) <= ph.Propagation_Vectors.size())
      for (std::size_t c = 0; c < 3; ++c) v[c] += ph.Propagation_Vectors[static_cast<std::size_t>(kv - 1)][c];
    const double q = G[0] * v[0] * v[0] + G[1] * v[1] * v[1] + G[2] * v[2] * v[2] + G[3] * v[1] * v[2] +
                     G[4] * v[0] * v[2] + G[5] * v[0] * v[1];
    r.FF(i, n) = static_cast<float>(Calc_Strf_Nuclear(view, v, 0.25 * q, 0.0, 0.0, {}).fc2);
  }
}

// The width and cell terms of phase p in pattern n that the generation of its reflections
// reads, from the model's current values.
void Prepare_Phase_Generation(int p, int n) {
  Pcr_Model& m = Pcr_Model_State();
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  auto& pp = m.Phase_Pattern_Parameters;
  const auto ni = static_cast<std::size_t>(n - 1);
  Pattern_Profile_Setup& prof = Pattern_Profile(n);
  const bool own_lambda2 = pcr::Inst(n).Ratio_Sign == 1;
  for (int k = 0; k < 3; ++k) {
    prof.UVW[0][static_cast<std::size_t>(k)] = pp.V(p, phase_slot::U + k, n);
    prof.UVW[1][static_cast<std::size_t>(k)] =
        own_lambda2 ? pp.V(p, phase_slot::Lambda2_Widths + k, n) : pp.V(p, phase_slot::U + k, n);
  }
  if (ph.Pp[ni].Npr == 7) {
    prof.X = pp.V(p, phase_slot::X_Tan, n);
    prof.Y = pp.V(p, phase_slot::Y_Cos, n);
  }
  Microstructure_Work& w = Microstructure_Terms();
  w.Matrix = {};
  for (int k = 0; k < 3; ++k)
    w.Matrix[static_cast<std::size_t>(k)][static_cast<std::size_t>(k)] = pp.V(p, phase_slot::Cell + k, n);
  w.P9 = pp.V(p, phase_slot::Cell + 3, n);
  w.P10 = pp.V(p, phase_slot::Cell + 4, n);
  w.P11 = pp.V(p, phase_slot::Cell + 5, n);
}

// The entries first .. last of phase p in pattern n, the range of the phase in the pattern's
// arrays as counted.
void Phase_Entry_Range(int p, int n, int& first, int& last) {
  last = 0;
  for (int j = 1; j <= p; ++j) last += Reflection_Count()(j, n);
  first = last - Reflection_Count()(p, n) + 1;
}

// The intensity factors of the entries of phase p in pattern n take their multiplicities.
void Weight_By_Multiplicity(int p, int n) {
  int first = 0, last = 0;
  Phase_Entry_Range(p, n, first, last);
  auto& r = Dims().Arrays.Reflection_Arrays;
  for (int i = std::max(first, 1); i <= last; ++i) r.REFS(i, 3, n) *= static_cast<float>(r.MLT(i, n));
}

}  // namespace

Pattern_Profile_Setup& Pattern_Profile(int n) { return Profiles()[static_cast<std::size_t>(n - 1)]; }
void Reset_Pattern_Profiles() { Profiles().fill(Pattern_Profile_Setup{}); }

Microstructure_Work& Microstructure_Terms() {
  static Microstructure_Work w;
  return w;
}

int Anomalous_Column_Of(float lambda) {
  static constexpr float lines[5] = {2.28962f, 1.93597f, 1.54051f, 0.70926f, 0.556363f};
  for (int k = 0; k < 5; ++k)
    if (lambda + 0.1f > lines[k]) return k + 1;
  return 6;
}

void Set_Working_Range(float thmin, float thmax, const float (*excluded)[2], int nex, float& low, float& high) {
  float lo = thmin, hi = thmax;
  if (nex > 0) {
    if (thmin >= excluded[0][0] && thmin < excluded[0][1]) lo = excluded[0][1];
    if (thmax > excluded[nex - 1][0] && thmax <= excluded[nex - 1][1]) hi = excluded[nex - 1][0];
  }
  if (high - low < 0.01f * thmax) {
    low = lo;
    high = hi;
  }
  if (low <= 0.0f || low < lo) low = lo;
  if (high <= 0.0f || high > hi) high = hi;
}

void Setup_Phase_Scattering(int p) {
  Pcr_Model& m = Pcr_Model_State();
  const Run_Header& h = m.Head;
  Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const int npatt = std::min(h.NPATT, NPATT);
  for (int n = 1; n <= npatt; ++n) {
    const auto ni = static_cast<std::size_t>(n - 1);
    int& generated = Generated_Irf()[static_cast<std::size_t>(p - 1)][ni];
    generated = Not_Generated;
    if (p == 1) Leaving()[ni].clear();
    if (ph.Phase_Contribution[ni] == 0) continue;
    const int irf = ph.Irf[ni];
    if (h.Cry != 4 && (irf == 0 || irf == -1) && pcr::Files(n).Flag == 1) generated = irf;
    if (h.Cry != 4 && !Valid_Irf(irf)) {
      Show_Stop_Warning_Box(" Illegal IRF value ", true);
      return;
    }
    Pattern_Profile_Setup& prof = Pattern_Profile(n);
    Prepare_Phase_Generation(p, n);

    Phase_Reflection_Input(p, n);

    const Observed_Pattern_Values& obs = Pattern_Readers()(n);
    const auto& ex = pcr::Inst(n).Excluded;
    const int nex = std::min<int>(static_cast<int>(ex.size()), 30);
    float regions[30][2] = {};
    for (int k = 0; k < nex; ++k) {
      regions[k][0] = ex[static_cast<std::size_t>(k)][0];
      regions[k][1] = ex[static_cast<std::size_t>(k)][1];
    }
    Set_Working_Range(obs.THMIN, obs.THMAX, regions, nex, prof.Low, prof.High);

    const int ajtyp = std::abs(ph.Pp[ni].Jtyp);
    int column;
    if ((ajtyp == 0 || ajtyp == 2 || ajtyp == 4) && std::abs(irf) == 4) {
      const float lambda = Integrated_Intensities()(p, n).Lambda;
      column = Anomalous_Column_Of(lambda > 0.0f ? lambda : pcr::Inst(n).Lambda[0]);
    } else {
      const int own = Run_Flags(n).Anomalous_Column;
      column = own > 0 ? own : Anomalous_Column_Of(pcr::Inst(n).Lambda[0]);
    }
    column = std::min(column, 5);

    int first = 0, last = 0;
    Phase_Entry_Range(p, n, first, last);

    const int ajbt = std::abs(ph.Jbt);
    if (!(ajbt == 3 || (ajbt == 2 && ph.Nat == 0))) {
      Setup_Scattering_Species(n, p, ph.Nat, std::abs(pcr::Pat(n).Nsc), column, ajtyp);
      if (ajbt == 2 && (irf == 0 || irf == -1)) Start_From_Calculated_Intensities(p, n, first, last);
    }

    Write_Initial_Magnetic_Form_Factors(p, n);
    if (pcr::Pat(n).Ls1 == 1) Write_Reflection_Listing(p, n);
    Weight_By_Multiplicity(p, n);
  }
}

namespace {

Entry_Key Key_Of(const Reflection_Arrays_Type& a, int e, int n) {
  const Reflection_Code_Fields f = Decode_Reflection_Code(a.IREFS(e, n));
  return {f.phase, f.h, f.k, f.l, f.wavelength, a.IHKL(e, n)};
}

int Entry_Count(int n) {
  int total = 0;
  for (int p = 1; p <= NPHT; ++p) total += std::max(Reflection_Count()(p, n), 0);
  return total;
}

// Whether the list of pattern n is generated again: a powder run, the pattern refined and
// of a profile kind, a phase with free intensities, every contributing phase's list
// generated by the set-up.
bool List_Generated_Again(int n, bool every_phase) {
  const Pcr_Model& m = Pcr_Model_State();
  if (m.Head.Cry != 0 || n < 1 || n > std::min(m.Head.NPATT, NPATT)) return false;
  const Pattern_Header& h = pcr::Pat(n);
  if (pcr::Files(n).Flag != 1 || h.Int || (h.Uni != 0 && h.Uni != 1 && h.Uni != 2) || std::abs(h.Job) >= 2) return false;
  bool free = false;
  for (int p = 1; p <= std::clamp(m.Head.Nph, 0, NPHT); ++p) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    if (ph.Phase_Contribution[static_cast<std::size_t>(n - 1)] == 0) continue;
    if (Generated_Irf()[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(n - 1)] == Not_Generated) return false;
    free = free || (std::abs(ph.Jbt) == 2 && !ph.Phase_Inactive) || (every_phase && !ph.Phase_Inactive);
  }
  return free;
}

}  // namespace

Reflection_List_Change Generate_Reflection_List_Again(int n, int cycle, bool every_phase) {
  Reflection_List_Change change;
  Reflection_Arrays_Type& a = Dims().Arrays.Reflection_Arrays;
  if (!List_Generated_Again(n, every_phase) || !a.REFS.Allocated() || n > a.REFS.Extent(2)) return change;
  Pcr_Model& m = Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, NPHT);
  const int old_total = Entry_Count(n);
  // The entries listed now: those beyond the counts hold nothing the run reads.
  const Pattern_Reflections_Copy old = Copy_Pattern_Reflections(a, n, old_total);
  std::multimap<Entry_Key, int> was;
  std::vector<float> old_ff(static_cast<std::size_t>(old_total) + 1, 0.0f);
  for (int e = 1; e <= old_total; ++e) {
    was.emplace(Key_Of(a, e, n), e);
    old_ff[static_cast<std::size_t>(e)] = a.FF(e, n);
  }
  for (int p = 1; p <= NPHT; ++p) Reflection_Count()(p, n) = 0;
  {
    reader::Quiet_Listing quiet;
    const int max_reflt = static_cast<int>(Dims().Dimension_Limits.MaxREFLX);
    for (int p = 1; p <= nph; ++p) {
      Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
      if (ph.Phase_Contribution[static_cast<std::size_t>(n - 1)] == 0) continue;
      Prepare_Phase_Generation(p, n);
      Generation_Setup g = Generation_From_Model(n, p);
      g.Phase.Irf = Generated_Irf()[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(n - 1)];
      Generate_Reflections_Laue(g, n, max_reflt, p);
      int first = 0, last = 0;
      Phase_Entry_Range(p, n, first, last);
      if (std::abs(ph.Jbt) == 2 && ph.Nat > 0) Start_From_Calculated_Intensities(p, n, first, last);
      Weight_By_Multiplicity(p, n);
    }
  }
  // The reflections of the new list matched to the old one.
  const int total = Entry_Count(n);
  change.New_Entry.assign(static_cast<std::size_t>(old_total), 0);
  std::vector<int> from(static_cast<std::size_t>(total) + 1, 0);
  for (int e = 1; e <= total; ++e) {
    const Entry_Key k = Key_Of(a, e, n);
    const auto it = was.find(k);
    const int p = std::get<0>(k);
    if (it == was.end()) {
      if (p >= 1 && p <= NPHT) ++change.Came[static_cast<std::size_t>(p - 1)];
      continue;
    }
    from[static_cast<std::size_t>(e)] = it->second;
    change.New_Entry[static_cast<std::size_t>(it->second - 1)] = e;
    was.erase(it);
  }
  for (const auto& [k, e] : was) {
    const int p = std::get<0>(k);
    if (p >= 1 && p <= NPHT) ++change.Left[static_cast<std::size_t>(p - 1)];
  }
  // Only the lists of the phases with free intensities decide (every phase with every_phase):
  // the other phases' lists reach beyond the ends of the pattern by a whole peak window, and a
  // reflection at that edge adds nothing to the pattern.
  auto free = [&](int p) {
    return p >= 1 && p <= nph && (every_phase || std::abs(m.Phases[static_cast<std::size_t>(p - 1)].Jbt) == 2);
  };
  std::set<Entry_Key> leaving;
  for (const auto& [k, e] : was)
    if (free(std::get<0>(k))) leaving.insert(k);
  std::set<Entry_Key>& pending = Leaving()[static_cast<std::size_t>(n - 1)];
  const bool confirmed = cycle == 0 || every_phase || std::includes(pending.begin(), pending.end(), leaving.begin(), leaving.end());
  bool came = false;
  for (int p = 1; p <= nph; ++p) came = came || (free(p) && change.Came[static_cast<std::size_t>(p - 1)] > 0);
  if (!came && (leaving.empty() || !confirmed)) {
    Restore_Pattern_Reflections(a, old);
    pending = std::move(leaving);
    change = Reflection_List_Change{};
    return change;
  }
  pending.clear();
  // The free intensities of the reflections that stay are theirs.
  for (int e = 1; e <= total; ++e) {
    const int o = from[static_cast<std::size_t>(e)];
    if (o < 1) continue;
    const int p = Decode_Reflection_Code(a.IREFS(e, n)).phase;
    if (p >= 1 && p <= nph && std::abs(m.Phases[static_cast<std::size_t>(p - 1)].Jbt) == 2) a.FF(e, n) = old_ff[static_cast<std::size_t>(o)];
  }
  change.Rebuilt = true;
  for (int p = 1; p <= nph; ++p) {
    const int came = change.Came[static_cast<std::size_t>(p - 1)], left = change.Left[static_cast<std::size_t>(p - 1)];
    if (came == 0 && left == 0) continue;
    const std::string when = cycle > 0 ? fortio::Format("(A,I4)", " at cycle", cycle) : std::string(" at the final values");
    const std::string line =
        fortio::Format("(A,I3,A,I3,A,A,A,I5,A,I5,A,I6,A)", " => Phase", p, " in pattern#", n,
                       ": the reflection list is generated again with the refined cell", when, ":", came,
                       " reflection(s) came into the range of the pattern,", left, " left it;",
                       Reflection_Count()(p, n), " listed now");
    Write_Screen_Line(line);
    if (units::Inquire_Unit(7).opened) units::Write_Record(7, line);
  }
  return change;
}

bool Close_Phase_Setup() {
  bool laue = false;
  for (const Pattern_Header& pat : pcr::H().Pat) laue = laue || pat.Uni == 10;
  if (laue) Assign_Laue_Wavelengths();
  Decode_Refinement_Codes();
  if (gemlat::FindFMT_Error_Code > 0) {
    Write_Screen_Line(" => W A R N I N G : error after modifying codes! ");
    return false;
  }
  return true;
}

}  // namespace rivano
