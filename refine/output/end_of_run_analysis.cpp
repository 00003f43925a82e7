/*
 * Gathers the final state of one pattern into plain records and hands them to the writers of the
 * end-of-run outputs. Points and reflections come from the run's shared arrays, phase values from
 * the control-file model, and per-phase sums from the end-of-run tables. Pattern, phase, point and
 * reflection numbers start at 1, so they drop by one wherever a zero-based vector is indexed.
 * Counts are cut to what the arrays hold before a loop reads them. Numbers outside the limits give
 * an empty or zero result, or no output, instead of an error.
 */
#include "refine/output/end_of_run_analysis.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/profile/peak_shapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/text/fixed_text.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/analysis_indicators.h"
#include "refine/lsq/phase_contributions.h"
#include "refine/lsq/refinement_analysis.h"
#include "refine/lsq/refined_cell.h"
#include "refine/output/end_of_run.h"
#include "refine/output/point_background.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/profile/cw_model_map.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/run/model_generation.h"
#include "refine/lsq/pattern_statistics.h"
#include "refine/pcr/run_files.h"
#include "refine/lsq/bragg_r_factors.h"
#include "refine/pcr/pcr_io.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/sfac/structure_factor_store.h"
#include "refine/pcr/resolution_file.h"

namespace rivano {

namespace {

// k starts at 1 and is not checked here: k = 0 would wrap to a huge index, so callers test the
// range or loop from 1. The result refers to the live model, not to a copy.
Phase_Record& Phase(int k) { return Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)]; }

bool Active(int n) { return pcr::Files(n).Flag != 0; }

// True when phase k has a nonzero contribution in at least one active pattern. The reflection
// loops count with this test, not with the contribution to their own pattern, so a phase absent
// from pattern n but present in another one still counts its reflections there.
bool Contributes_Anywhere(int k) {
  const int npatt = std::clamp(pcr::H().NPATT, 0, NPATT);
  for (int m = 1; m <= npatt; ++m)
    if (Active(m) && Phase(k).Phase_Contribution[static_cast<std::size_t>(m - 1)] != 0) return true;
  return false;
}

// Tests against the fixed capacities NPHT and NPATT, not against the numbers of phases and
// patterns in the current run.
bool In_Range(int p, int n) { return p >= 1 && p <= NPHT && n >= 1 && n <= NPATT; }

}  // namespace

// n must already be in range, because it goes straight into the lookups. Apart from nph the record
// holds references, so it shows later changes to the run's state. The clamp on nph keeps loops
// over phases inside the phase slots.
End_Of_Run_Pattern End_Of_Run_Pattern_Of(int n) {
  auto& arr = Dims().Arrays;
  return {pcr::Pat(n), pcr::Inst(n), Pattern_Readers()(n), arr.Pattern_Arrays, arr.Reflection_Arrays,
          std::clamp(pcr::H().Nph, 0, NPHT)};
}

// Fills the analysis record in the order settings, points, reflections, phases, then takes the
// statistics, and only then starts the writer. The writer gets the later blocks as a callback,
// since they need the record it works out itself.
void Write_End_Of_Run_Analysis(int n, int npar, const std::vector<float>* held_background) {
  if (n < 1 || n > NPATT) return;
  auto& st = End_Of_Run();
  const auto& head = pcr::H();
  const auto [pat, inst, obs, pa, ra, nph] = End_Of_Run_Pattern_Of(n);
  const auto un = static_cast<std::size_t>(n - 1);

  Analysis_Pattern a;
  a.n = n;
  a.NPAR = npar;
  a.Uni = pat.Uni;
  a.Constant_Step = obs.Constant_Step_Flag != 0;
  a.Thmin = obs.THMIN;
  a.Step = obs.STEP;
  a.Lambda1 = inst.Lambda[0];
  for (const auto& e : inst.Excluded) a.Excluded.emplace_back(e[0], e[1]);
  a.Wdt = inst.Wdt;
  a.Dum = head.Dum;
  a.Zero = pcr::PG().V(global_slot::Zero, n);
  a.SyCos = pcr::PG().V(global_slot::SyCos, n);
  a.SySin = pcr::PG().V(global_slot::SySin, n);
  a.Cos_Two_Theta = pat.Cos_Shift_Form();
  a.G = inst.Dtt1_Total;
  a.Dc = inst.Dtt2_Total;
  a.Zero_i = pat.Res != 0 ? Resolution_Files()(n).Tof.Zero_i : 0.0f;
  a.Rpa = head.Rpa;
  a.MaxREFLX = Dims().Dimension_Limits.MaxREFLX;

  // The point loop reads six arrays, so one that is not allocated, or a pattern column beyond Y or
  // KR, means no points at all. The analysis is then still written, with npts = 0.
  const bool points = pa.Y.Allocated() && pa.YC.Allocated() && pa.VAR.Allocated() && pa.BK.Allocated() &&
                      pa.TXV.Allocated() && pa.KR.Allocated() && n <= pa.Y.Extent(1) && n <= pa.KR.Extent(1);
  const int npts = points ? std::clamp(obs.NPTS, 0, static_cast<int>(pa.Y.Extent(0))) : 0;
  // The caller's backgrounds are used only if there is exactly one per point kept: with npts =
  // 4000, a vector of 3999 values is passed over and the backgrounds are worked out here.
  const std::vector<float>* held =
      held_background && held_background->size() == static_cast<std::size_t>(npts) ? held_background : nullptr;
  // Declared outside the condition because the reference below may bind to it and is read
  // throughout the point loop.
  std::vector<float> own_background;
  if (!held) own_background = Get_Point_Backgrounds(n, npts);
  const std::vector<float>& background = held ? *held : own_background;
  const auto room = static_cast<std::size_t>(npts);
  for (auto* v : {&a.Y, &a.VAR, &a.YC, &a.BK}) v->reserve(room);
  a.KR.reserve(room);
  // With a constant step the positions follow from Thmin and Step, so TXV stays empty in the
  // record.
  if (!a.Constant_Step) a.TXV.reserve(room);
  for (int i = 1; i <= npts; ++i) {
    // At this point YC holds the calculated pattern with its background.
    const float b = background[static_cast<std::size_t>(i - 1)];
    a.Y.push_back(pa.Y(i, n));
    a.VAR.push_back(pa.VAR(i, n));
    // The record keeps the calculated pattern and its background apart: a YC of 130 over a
    // background of 30 is stored as 100 and 30.
    a.YC.push_back(pa.YC(i, n) - b);
    a.BK.push_back(b);
    a.KR.push_back(pa.KR(i, n));
    if (!a.Constant_Step) a.TXV.push_back(pa.TXV(i, n));
  }
  // Reflections lie one after another in the arrays, so the counts add up to the last index to
  // read. Counts of 120 and 40 give 160; a phase that contributes nowhere adds nothing, and a
  // negative count is taken as 0.
  int nref = 0;
  for (int p = 1; p <= nph; ++p)
    if (Contributes_Anywhere(p)) nref += std::max(Reflection_Count()(p, n), 0);
  const bool refl = ra.IREFS.Allocated() && ra.REFS.Allocated() && n <= ra.IREFS.Extent(1);
  nref = refl ? std::min(nref, static_cast<int>(ra.IREFS.Extent(0))) : 0;
  for (int W = 1; W <= nref; ++W) {
    const auto f = Decode_Reflection_Code(ra.IREFS(W, n));
    a.Refl.push_back({f.phase, f.wavelength, ra.REFS(W, 1, n), ra.REFS(W, 2, n), ra.REFS(W, 4, n)});
  }
  // Idle phases get an entry too, so that Phases[k - 1] is phase k. The callback below relies on
  // this when it goes back to the model with the same k.
  for (int p = 1; p <= nph; ++p) {
    const auto up = static_cast<std::size_t>(p - 1);
    Analysis_Phase q;
    q.Irf = Phase(p).Irf[un];
    q.Idle = !Contributes_Anywhere(p);
    q.Reflection_Count = std::max(Reflection_Count()(p, n), 0);
    const Cw_Phase cw = Cw_Phase_From_Model(p, n);
    q.Zero_Ph = cw[Cw_Slot::Zero_ph].value;
    q.SyCos_Ph = cw[Cw_Slot::SyCos_ph].value;
    q.SySin_Ph = cw[Cw_Slot::SySin_ph].value;
    // The end-of-run tables are indexed by pattern first, then by phase.
    q.A = st.Chi2_Int[un][up];
    q.B = st.R_Bragg[un][up];
    q.C = st.R_F[un][up];
    q.D = st.Sum_Obs[un][up];
    a.Phases.push_back(q);
  }
  Take_Pattern_Statistics(a);
  a.Npts_Bragg = Pattern_Stats(n).B.N;

  // The later blocks: phase indicators, standard deviations, correlations and advice.
  auto more = [&](const Analysis_Pattern& p, const Analysis_Record& r) {
    // Joins the pattern record p, the writer's results r and the live model. The captures are
    // references to locals of the enclosing function, so the callback must not be kept after that
    // function returns.
    Pattern_Analysis x;
    x.Uni = p.Uni;
    x.Lambda1 = p.Lambda1;
    x.G = p.G;
    x.Rpa = p.Rpa;
    x.Scor = p.Scor;
    x.Npts_Bragg = p.Npts_Bragg;
    x.Chi2nu = p.chi2nu;
    x.Chi2B = p.chi2B;
    x.Nglob = r.Nglob;
    x.Nprof = r.Nprof;
    x.Nint = r.Nint;
    x.E = r.E;
    x.Hstep = r.Hstep;
    // Element 0 is dropped, so the first real entry moves to index 0: {0, 5, 7} becomes {5, 7}.
    // The size test yields an empty result for a vector of one element or none, where begin() + 1
    // could pass the end.
    x.Nocc.assign(r.Nocc.size() > 1 ? r.Nocc.begin() + 1 : r.Nocc.end(), r.Nocc.end());
    x.Ndist.assign(r.Ndist.size() > 1 ? r.Ndist.begin() + 1 : r.Ndist.end(), r.Ndist.end());
    x.PO = r.PO;
    x.wR = r.wR;
    x.Job = pat.Job;
    for (int k = 1; k <= static_cast<int>(p.Phases.size()); ++k) {
      const auto uk = static_cast<std::size_t>(k - 1);
      Phase_Analysis ph;
      ph.Contribution = Phase(k).Phase_Contribution[un];
      ph.Irf = p.Phases[uk].Irf;
      ph.Nsym = Phase(k).Nsym;
      ph.Volume = Refined_Cell_Volume(k, n).V;
      // The result vectors may be shorter than the phase list. A phase beyond their end gets 0
      // here, and keeps its initial Enref, Hmin and Tmin further down.
      ph.Frac = uk < r.frac.size() ? r.frac[uk] : 0.0f;
      ph.Nintdp = uk < r.Nintdp.size() ? r.Nintdp[uk] : 0;
      ph.Nprofp = uk < r.Nprofp.size() ? r.Nprofp[uk] : 0;
      ph.Nref = uk < r.Nref.size() ? r.Nref[uk] : 0;
      if (uk < r.Enref.size()) ph.Enref = r.Enref[uk];
      if (uk < r.Hmin.size()) ph.Hmin = r.Hmin[uk];
      if (uk < r.Tmin.size()) ph.Tmin = r.Tmin[uk];
      ph.A = p.Phases[uk].A;
      x.Phases.push_back(ph);
    }
    // The order matters: ind goes through the indicators before the standard deviations use it,
    // and the advice needs the value returned by the correlation block.
    std::vector<Phase_Indicators> ind;
    Write_Phase_Indicators(x, ind);
    Write_Standard_Deviation_Analysis(x, ind);
    const int wsc = Write_Correlated_Parameters(x);
    Write_Refinement_Advice(x, wsc);
  };
  Write_Refinement_Analysis(a, more);
}

Rf_Pattern End_Of_Run_Rf_Pattern(int n) {
  Rf_Pattern p;
  // Number stays 0 through the early returns and becomes n only once the needed arrays are known
  // to be there, so callers can test it for success.
  p.Number = 0;
  // Phase 1 is only a filler here; the test is about n.
  if (!In_Range(1, n)) return p;
  const auto [pat, inst, obs, pa, ra, nph] = End_Of_Run_Pattern_Of(n);
  if (!pa.TXV.Allocated() || !pa.BK.Allocated() || !pa.KR.Allocated() || !ra.IREFS.Allocated() ||
      !ra.REFS.Allocated() || !ra.FF.Allocated() || !ra.CORR.Allocated() || n > pa.TXV.Extent(1) ||
      n > ra.IREFS.Extent(1))
    return p;
  p.Number = n;
  // A value other than 1 or 2 is handled as 0, the case that keeps the asymmetry limit and the
  // angular shifts.
  p.Uni = pat.Uni == 1 || pat.Uni == 2 ? pat.Uni : 0;
  p.Wdt = inst.Wdt;
  p.RLIM = inst.AsyLim;
  p.Zero = pcr::PG().V(global_slot::Zero, n);
  p.SyCos = pcr::PG().V(global_slot::SyCos, n);
  p.SySin = pcr::PG().V(global_slot::SySin, n);
  p.Cos2theta_Shift = pat.Cos_Shift_Form();
  if (p.Uni != 0) {
    // Time of flight and energy: positions from the second-order coefficient (with the
    // resolution zero for time of flight), no asymmetry, the wavelength factor the cycles
    // left for the bank.
    p.RLIM = 0.0f;
    p.SyCos = p.SySin = 0.0f;
    p.Calib_1 = inst.Dtt2_Total;
    if (p.Uni == 1) {
      p.Calib_2 = pat.Res != 0 ? Resolution_Files()(n).Tof.Zero_i : 0.0f;
      if (n <= Shape_Max_Patterns) p.Tof_Lambda_Factor = Peak_Shapes().Tof_Lambda_Factor[static_cast<std::size_t>(n - 1)];
    }
  }
  for (const auto& e : inst.Excluded) p.Excluded.emplace_back(e[0], e[1]);
  p.Constant_Step = obs.Constant_Step_Flag != 0;
  p.X0 = obs.THMIN;
  p.Step = obs.STEP;
  p.Ymax_Obs = obs.Y_Max;
  // BK holds the final background by now: it is added as it stands.
  p.Background = Point_Background{};
  p.MaxREFLX = Dims().Dimension_Limits.MaxREFLX;
  const int npts = std::clamp(obs.NPTS, 0, static_cast<int>(pa.TXV.Extent(0)));
  for (int i = 1; i <= npts; ++i) {
    p.TXV.push_back(pa.TXV(i, n));
    p.BK.push_back(pa.BK(i, n));
    p.KR.push_back(pa.KR(i, n));
  }
  int nref = 0;
  for (int q = 1; q <= nph; ++q)
    if (Contributes_Anywhere(q)) nref += std::max(Reflection_Count()(q, n), 0);
  nref = std::min(nref, static_cast<int>(ra.IREFS.Extent(0)));
  for (int W = 1; W <= nref; ++W) {
    const auto f = Decode_Reflection_Code(ra.IREFS(W, n));
    Rf_Reflection r;
    // The code is unpacked and packed again through Encode_Irefs, so the record holds the form
    // made by that function and not the raw array value.
    r.IREFS = Encode_Irefs(f.phase, f.wavelength, f.h, f.k, f.l);
    for (int c = 0; c < 6; ++c) r.REFS[static_cast<std::size_t>(c)] = ra.REFS(W, c + 1, n);
    r.FF = ra.FF(W, n);
    r.CORR = ra.CORR(W, n);
    // These arrays are optional, unlike those tested at the top: where one is not allocated, the
    // field keeps its initial value.
    if (ra.IHKL.Allocated()) r.IHKL = ra.IHKL(W, n);
    if (ra.HALFL.Allocated()) r.HALFL = ra.HALFL(W, n);
    if (ra.SL_I.Allocated()) r.SL_I = ra.SL_I(W, n);
    if (ra.DL_I.Allocated()) r.DL_I = ra.DL_I(W, n);
    if (ra.GAM.Allocated()) r.GAM = ra.GAM(W, n);
    r.Magnetic_Part = Magnetic_Part(W, n);
    p.Refl.push_back(r);
  }
  for (int q = 1; q <= nph; ++q) {
    const Cw_Phase ph = Cw_Phase_From_Model(q, n);
    Rf_Phase o;
    // This looks at pattern n alone, while the reflection count above includes phases that
    // contribute to some other active pattern.
    o.In_Pattern = Phase(q).Phase_Contribution[static_cast<std::size_t>(n - 1)] != 0;
    o.Irf = Phase(q).Irf[static_cast<std::size_t>(n - 1)];
    // A phase's own Npr wins over the pattern's; 0 means it has none, so a phase with 0 in a
    // pattern with 7 gets 7.
    o.Npr = ph.Npr != 0 ? ph.Npr : pat.Npr;
    o.Jbt = Phase(q).Jbt;
    Set_Rf_Shape_Terms(o, ph);
    o.Shift_Const = ph[Cw_Slot::Zero_ph].value;
    o.Shift_Cos = ph[Cw_Slot::SyCos_ph].value;
    o.Shift_Sin = ph[Cw_Slot::SySin_ph].value;
    p.Phases.push_back(o);
  }
  return p;
}

void Write_End_Of_Run_Phase_Contributions(int n, int k, int code) {
  if (!In_Range(k, n)) return;
  const auto& pat = pcr::Pat(n);
  Rf_Pattern p = End_Of_Run_Rf_Pattern(n);
  // Nothing is written when the record came back empty.
  if (p.Number != n) return;
  const std::string file = Phase_Contribution_File_Name(std::string(ftext::Trim(Pcr_Context().Code)), k, n,
                                                        Run_Files().Per_Pattern_Names);
  Write_Phase_Contributions(p, k, code == -1, file, pat.Ipr, Phase(k).Phase_Name);
}

void Fill_Microstructure_Models(int p, int n, Strain_Model_Data& st, Size_Model_Data& sz) {
  // Both results are reset before the checks, so an early return leaves initial models and not
  // what the caller's objects held before.
  st = Strain_Model_Data{};
  sz = Size_Model_Data{};
  if (!In_Range(p, n) || n > Pcr_Model_State().Phase_Pattern_Parameters.patterns) return;
  // The phase's own cell, not the constrained cell of the pattern that generation takes.
  st = Strain_Model_From_Model(n, p, Phase(p).Cell);
  sz = Size_Model_From_Model(n, p, Phase(p).Cell);
}

Size_Strain_Phase_Data Size_Strain_Data_Of(int p, int n, const Metric_Matrix& gr) {
  Size_Strain_Phase_Data d;
  if (!In_Range(p, n)) return d;
  auto& par = Dims().Arrays.Refinable_Parameters;
  // Turns a refined term into value, deviation and name. The deviation is the parameter's own,
  // scaled by the term's multiplier without its sign: 0.002 with a multiplier of -0.5 gives 0.001.
  // A term whose number is not positive keeps the initial deviation and name.
  auto value = [&](const Refined_Term& t) {
    Sigma_Value v;
    v.Value = t.value;
    if (t.number > 0 && par.SVALX.Allocated() && t.number < par.SVALX.Extent(0)) {
      v.Sigma = std::abs(par.SVALX(t.number) * t.mult);
      // The sum is one past the last valid index: with a lower bound of 1 and 50 names, numbers up
      // to 50 pass.
      if (par.NAMPAR.Allocated() && t.number < par.NAMPAR.Extent(0) + par.NAMPAR.Lower())
        v.Name = std::string(ftext::Trim(par.NAMPAR(t.number).View()));
    }
    return v;
  };
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  auto slot = [&](int s) {
    Refined_Term t{};
    if (n <= pp.patterns) {
      // A stored multiplier of 0 is read as 1, as it would otherwise turn the deviation of a
      // numbered parameter into 0.
      const float m = pp.C(p, s, n);
      t = {pp.V(p, s, n), pp.N(p, s, n), m == 0.0f ? 1.0f : m};
    }
    return value(t);
  };
  const Cw_Phase cw = Cw_Phase_From_Model(p, n);
  d.Cell_Constants = Refined_Cell(p, n);
  d.Cell = Phase(p).Cell;
  d.GR = gr;
  d.Uni = pcr::Pat(n).Uni;
  d.Lambda1 = pcr::Inst(n).Lambda[0];
  d.GauSiz = value(cw[Cw_Slot::GauSiz]);
  d.Y = value(cw[Cw_Slot::Y]);
  d.U = value(cw[Cw_Slot::U]);
  d.X = value(cw[Cw_Slot::X]);
  d.Xi = value(cw[Cw_Slot::Xi]);
  d.P4 = slot(4);
  d.P47 = slot(47);
  d.P49 = slot(49);
  for (int i = 0; i < 9; ++i) d.Q[static_cast<std::size_t>(i)] = value(cw.Size[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 15; ++i) d.P[static_cast<std::size_t>(i)] = value(cw.Strain[static_cast<std::size_t>(i)]);
  Fill_Microstructure_Models(p, n, d.Strain, d.Size);
  d.Space_Group = Phase(p).Space_Group;
  return d;
}

float Special_Reflection_Shift(int p, int n, int j) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (!In_Range(p, n) || j < 1 || n > pp.patterns) return 0.0f;
  // Special reflections take five slots apiece, and the shift is the third: with a base of 100,
  // reflection 2 gives 100 + 5 + 3 = 108. The sum is done in 64 bits so that a large j cannot
  // overflow before the limit test.
  const long long slot = static_cast<long long>(Special_Reflection_Base(p, n)) + 5LL * (j - 1) + 3;
  if (slot < 1 || slot > lim::MPAR) return 0.0f;
  return pp.V(p, static_cast<int>(slot), n);
}

// A phase or pattern outside the limits gives 0.
int Integrated_Data_Kind(int k, int n) {
  if (!In_Range(k, n)) return 0;
  // The type of data of the phase's integrated-intensity file (2: flipping ratios), not the
  // phase's radiation code.
  return Integrated_Intensities()(k, n).Itypdata;
}

}  // namespace rivano
