/*
 * Gathers what the reflection generation needs from the run's global state: the phase and pattern
 * records, parameter slots, observed data and resolution files. Generation_From_Model is the
 * centre: it fills the pattern and phase parts and attaches the shift, strain, size and
 * preferred-orientation models built by the functions above it. The reflection-file set-up wraps
 * that result, while the dmin and integrated-intensity set-ups draw on the same sources directly.
 * The records are partly views: they point into shared arrays and into a store of sample models
 * with one place per phase and pattern, so a later call for the same pair changes what an earlier
 * record sees.
 */
#include "refine/run/model_generation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/absorption_coefficients.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/symmetry_constraints.h"
#include "refine/pcr/resolution_file.h"
#include "refine/run/observed_data.h"
#include "refine/run/phase_scattering.h"
#include "refine/pcr/run_files.h"

namespace rivano {

namespace {

// Turns a number counted from 1 into an index from 0. A zero would wrap to a huge index, so
// numbers must be in range before they get here.
std::size_t Z(int i) { return static_cast<std::size_t>(i - 1); }

Phase_Record& Phase_Of(int phase) { return Pcr_Model_State().Phases[Z(phase)]; }

// The range test of the set-up functions that return a default record for a pattern or phase
// outside the limits.
bool Valid(int pattern, int phase) {
  return pattern >= 1 && pattern <= lim::NPATT && phase >= 1 && phase <= lim::NPHT;
}

// The slot value of the phase in the pattern, 0 outside the array the reader sized.
float Slot(int phase, int slot, int pattern) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (pattern > pp.patterns) return 0.0f;
  return pp.V(phase, slot, pattern);
}

float Global(int slot, int pattern) {
  auto& pg = pcr::PG();
  if (pattern > pg.patterns) return 0.0f;
  return pg.V(slot, pattern);
}

// The observed column of a pattern as a span of its points.
std::span<const float> Column(Real_Array& a, int pattern, int npts) {
  // The span is a view, not a copy: it holds just as long as the array keeps its storage. Its
  // length is cut to the array's first extent, and a column that does not exist gives an empty
  // span.
  if (!a.Allocated() || npts <= 0 || pattern > a.Extent(1)) return {};
  const auto n = static_cast<std::size_t>(std::min<std::int64_t>(npts, a.Extent(0)));
  return {&a(1, pattern), n};
}

// The propagation vectors as stored (the negatives follow when the minus-k flag is set).
std::vector<std::array<float, 3>> Vectors_Of(const Phase_Record& ph) {
  // The list is shortened to Nvk but never padded: Nvk = 3 with two stored vectors gives two, and
  // a negative Nvk gives none.
  std::vector<std::array<float, 3>> k = ph.Propagation_Vectors;
  const auto n = static_cast<std::size_t>(std::max(ph.Nvk, 0));
  if (k.size() > n) k.resize(n);
  return k;
}

// The run's reflection file of the phase in the pattern, as the open of option 6 finds it
// (the unit is closed again: the readers open the file themselves). When none of its names
// opens, the first one, so that the reader's message names the file the run looks for.
std::string Run_Reflection_File(int pattern, int phase) {
  // The open is used as a search for the name, so its result must be read before the error is
  // cleared below.
  Open_Run_File(6, pattern, phase);
  std::string name;
  if (!Run_Files().Open_Error) {
    name = Run_Files().Run_File_Name;
  } else if (pcr::Pat(pattern).Int) {
    name = Data_File_Name(pattern) + Data_File_Extension(pattern);
  } else {
    name = Run_File_Code() + std::to_string(phase) + Run_Files().Pattern_Name_Suffix + ".hkl";
  }
  units::Close(15);
  // A failed search is no error of the run; left set, the flag could be taken for the failure of a
  // later open.
  Clear_Open_Error();
  return name;
}

// The sample models of one phase in one pattern that a generation record points to.
struct Sample_Models {
  Shift_Model_Data Shift;
  Strain_Model_Data Strain;
  Size_Model_Data Size;
  PO_Settings PO;
};

// A pair's models are created on first use and then stay at the same address until the program
// ends, which the pointers in the generation records rely on. The index runs over patterns first:
// if NPATT were 4, phase 2 with pattern 3 would take place 1 * 4 + 2 = 6.
Sample_Models& Models_Of(int pattern, int phase) {
  static std::array<std::unique_ptr<Sample_Models>, static_cast<std::size_t>(lim::NPHT) * lim::NPATT> store;
  auto& slot = store[Z(phase) * lim::NPATT + Z(pattern)];
  if (!slot) slot = std::make_unique<Sample_Models>();
  return *slot;
}

// A phase slot (or a pattern slot) with its parameter number and multiplier while the codes
// are decoded; the value alone otherwise.
Refined_Value Refined_Slot(int phase, int slot, int pattern) {
  Refined_Value v;
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  if (pattern > pp.patterns) return v;
  v.Value = pp.V(phase, slot, pattern);
  if (Codes_Decoded) {
    v.Number = pp.N(phase, slot, pattern);
    v.Multiplier = pp.C(phase, slot, pattern);
  }
  return v;
}

// The counterpart of Refined_Slot for the parameters of a whole pattern; a pattern beyond the
// array gives the default value.
Refined_Value Refined_Global(int slot, int pattern) {
  Refined_Value v;
  auto& pg = pcr::PG();
  if (pattern > pg.patterns) return v;
  v.Value = pg.V(slot, pattern);
  if (Codes_Decoded) {
    v.Number = pg.N(slot, pattern);
    v.Multiplier = pg.C(slot, pattern);
  }
  return v;
}

// The conversion constant of the pattern's abscissa that the broadening routines scale by.
float Pattern_Dtt1(int pattern) {
  // Abscissa kinds other than 1 and 2 get 0, whatever the instrument record holds.
  const Pattern_Header& h = pcr::Pat(pattern);
  return (h.Uni == 1 || h.Uni == 2) ? pcr::Inst(pattern).Dtt1_Total : 0.0f;
}

// The pattern's units of a peak-shift or size model: the abscissa kind, the wavelengths,
// the conversion constant and the pattern's third global term.
template <class Model>
void Set_Pattern_Units(Model& md, int pattern) {
  md.Uni = pcr::Pat(pattern).Uni;
  md.Lambda = pcr::Inst(pattern).Lambda;
  md.Dtt1 = Pattern_Dtt1(pattern);
  md.Global_3 = Global(global_slot::Dtt2, pattern);
}

}  // namespace

// Prefers the constrained cell of this pattern and falls back on the phase's own cell when one of
// its six values is not positive or they make no valid cell. The numbers are not checked here, so
// the caller must pass valid ones.
gemlat::Cell_Type Phase_Cell_From_Model(int pattern, int phase) {
  const Phase_Record& ph = Phase_Of(phase);
  const std::array<float, 6>& c = ph.Constrained_Cell[Z(pattern)];
  if (c[0] > 0.0f && c[1] > 0.0f && c[2] > 0.0f && c[3] > 0.0f && c[4] > 0.0f && c[5] > 0.0f) {
    gemlat::Cell_Type cell;
    // The metrics error is shared: it is cleared first so that the test sees this cell's result,
    // and cleared again afterwards so that a refused cell does not look like an error to later
    // code.
    gemlat::Reset_Metrics_Error();
    gemlat::Set_Cell_From_Params({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
    const bool ok = !gemlat::Metrics_Error && cell.Direct_Volume > 0.0f;
    gemlat::Reset_Metrics_Error();
    if (ok) return cell;
  }
  return ph.Cell;
}

// Six consecutive slots hold the terms in the order 11, 22, 33, 23, 13, 12. They go into the
// diagonal and the upper triangle; the lower triangle is not filled, so readers must not expect a
// symmetric matrix.
Metric_Matrix Phase_Metric_From_Model(int pattern, int phase) {
  Metric_Matrix GR{};
  GR[0][0] = Slot(phase, phase_slot::Cell, pattern);
  GR[1][1] = Slot(phase, phase_slot::Cell + 1, pattern);
  GR[2][2] = Slot(phase, phase_slot::Cell + 2, pattern);
  GR[1][2] = Slot(phase, phase_slot::Cell + 3, pattern);
  GR[0][2] = Slot(phase, phase_slot::Cell + 4, pattern);
  GR[0][1] = Slot(phase, phase_slot::Cell + 5, pattern);
  return GR;
}

Shift_Model_Data Shift_Model_From_Model(int pattern, int phase) {
  Shift_Model_Data sh;
  if (!Valid(pattern, phase)) return sh;
  const Phase_Profile_Record& pr = Profile_Of(phase);
  sh.ModS = pr.ModS;
  sh.Shift1 = Slot(phase, phase_slot::Shift, pattern);
  for (int i = 0; i < 21; ++i) sh.T[static_cast<std::size_t>(i)] = Slot(phase, phase_slot::Laue_Shift + i, pattern);
  sh.Shift_Axis_Vector = {pr.Shift_Axis[0], pr.Shift_Axis[1], pr.Shift_Axis[2]};
  sh.Shift_Axis_Length2 = pr.Shift_Axis[3];
  // A negative ModS is also the number of conditions: -4 copies four. Outside -10 to -2 the list
  // stays empty.
  if (pr.ModS <= -2 && pr.ModS >= -10) {
    for (int i = 0; i < -pr.ModS; ++i) {
      const auto& c = pr.Shift_Conditions[static_cast<std::size_t>(i)];
      sh.Conditions.push_back(c);
      // Conditions with all of the first three integers zero are kept in the list and counted as
      // well.
      if (c[0] == 0 && c[1] == 0 && c[2] == 0) ++sh.Zero_Conditions;
    }
  }
  Set_Pattern_Units(sh, pattern);
  return sh;
}

Strain_Model_Data Strain_Model_From_Model(int pattern, int phase) {
  // The test must come before the cell is fetched, because Phase_Cell_From_Model indexes the phase
  // and pattern without a check.
  if (!Valid(pattern, phase)) return {};
  return Strain_Model_From_Model(pattern, phase, Phase_Cell_From_Model(pattern, phase));
}

// The cell comes from the caller, so a strain model can be built for a cell other than the one now
// in the model; the shorter overload passes the model's own.
Strain_Model_Data Strain_Model_From_Model(int pattern, int phase, const gemlat::Cell_Type& cell) {
  Strain_Model_Data st;
  if (!Valid(pattern, phase)) return st;
  const Phase_Record& ph = Phase_Of(phase);
  const Phase_Profile_Record& pr = Profile_Of(phase);
  st.Str = ph.Str;
  st.Strain_Model = pr.Strain_Model;
  st.Laue = ph.Laue;
  for (int i = 0; i < 15; ++i) st.P[static_cast<std::size_t>(i)] = Slot(phase, phase_slot::Strain + i, pattern);
  st.Cell = cell;
  st.Axial_Strain_Vector = {pr.Strain_Axis[0], pr.Strain_Axis[1], pr.Strain_Axis[2]};
  st.Axial_Strain_Length2 = pr.Strain_Axis[3];
  st.Uni = pcr::Pat(pattern).Uni;
  st.Dtt1 = Pattern_Dtt1(pattern);
  st.MaxREFLT = static_cast<int>(Dims().Dimension_Limits.MaxREFLX);
  return st;
}

Size_Model_Data Size_Model_From_Model(int pattern, int phase) {
  if (!Valid(pattern, phase)) return {};
  return Size_Model_From_Model(pattern, phase, Phase_Cell_From_Model(pattern, phase));
}

Size_Model_Data Size_Model_From_Model(int pattern, int phase, const gemlat::Cell_Type& cell) {
  Size_Model_Data sz;
  if (!Valid(pattern, phase)) return sz;
  const Phase_Record& ph = Phase_Of(phase);
  const Phase_Profile_Record& pr = Profile_Of(phase);
  sz.Str = ph.Str;
  sz.Size_Model = pr.Size_Model;
  // The first of the nine size terms sits one past Size_Base, so Q[0] comes from Size_Base + 1 and
  // Q[8] from Size_Base + 9.
  for (int i = 0; i < 9; ++i) sz.Q[static_cast<std::size_t>(i)] = Slot(phase, phase_slot::Size_Base + 1 + i, pattern);
  sz.Size_Axis_Vector = {pr.Size_Axis[0], pr.Size_Axis[1], pr.Size_Axis[2]};
  sz.Size_Axis_Length2 = pr.Size_Axis[3];
  // As with the shift model, the negated number is the count of conditions, here two to nine. The
  // count of null conditions is taken from the profile record instead of being counted in the
  // loop.
  if (pr.Size_Model <= -2 && pr.Size_Model >= -9) {
    for (int i = 0; i < -pr.Size_Model; ++i) {
      const auto& c = pr.Size_Conditions[static_cast<std::size_t>(i)];
      sz.Conditions.push_back(Size_Condition{c.s, c.n});
    }
    sz.Zero_Conditions = pr.Null_Size_Conditions;
  }
  sz.Cell = cell;
  Set_Pattern_Units(sz, pattern);
  return sz;
}

// Collects the intensity corrections of one phase in one pattern: preferred orientation,
// microabsorption, extinction and absorption, with the symmetry rotations. Values that can be
// refined travel with their parameter number and multiplier once the codes are decoded; others are
// plain numbers.
PO_Settings PO_Settings_From_Model(int pattern, int phase) {
  PO_Settings po;
  if (!Valid(pattern, phase)) return po;
  po.Phase = phase;
  po.Pattern = pattern;
  const Phase_Record& ph = Phase_Of(phase);
  const Phase_Profile_Record::Per_Pattern& ppr = Profile_Of(phase).Pp[Z(pattern)];
  const Pattern_Header& h = pcr::Pat(pattern);
  const Pattern_Instrument& in = pcr::Inst(pattern);
  po.NORI = h.Nor;
  po.Bover = Refined_Slot(phase, phase_slot::Bov, pattern);
  po.Pref1 = Refined_Slot(phase, phase_slot::Pref1, pattern);
  po.Pref2 = Refined_Slot(phase, phase_slot::Pref2, pattern);
  // The clamp bounds the loop over the axes below, which indexes fixed places in both records.
  po.naxes = std::clamp(ppr.naxes, 0, 5);
  po.N_Int_steps = ppr.N_Int_steps;
  // The single direction of the phase goes in first. With Nor of 2 or more and at least one axis,
  // the loop below replaces it.
  po.Axes[0].P = ph.Pp[Z(pattern)].Pr;
  po.Axes[0].Norm = ppr.Pr_Length;
  if (h.Nor >= 2) {
    for (int i = 0; i < po.naxes; ++i) {
      PO_Axis& a = po.Axes[static_cast<std::size_t>(i)];
      const auto& d = ppr.Pref_hkl[static_cast<std::size_t>(i)];
      a.P = {d[0], d[1], d[2]};
      a.Norm = d[3];
      // Each axis owns two neighbouring slots, r and then f: i = 0 reads Multi_Axial_Base + 2 and
      // + 3, i = 1 reads + 4 and + 5.
      const Refined_Value r = Refined_Slot(phase, phase_slot::Multi_Axial_Base + 2 * (i + 1), pattern);
      const Refined_Value f = Refined_Slot(phase, phase_slot::Multi_Axial_Base + 2 * (i + 1) + 1, pattern);
      a.r = r.Value;
      a.r_Number = r.Number;
      a.r_Mult = r.Multiplier;
      a.f = f.Value;
      a.f_Number = f.Number;
      a.f_Mult = f.Multiplier;
    }
  }
  po.P0_mabs = Refined_Global(global_slot::Microabsorption, pattern);
  po.Cp_mabs = Refined_Global(global_slot::Microabsorption + 1, pattern);
  po.Tau_mabs = Refined_Global(global_slot::Microabsorption + 2, pattern);
  po.Lambda_rat = Refined_Global(global_slot::Ratio, pattern);
  // The first wavelength is the reference with factor 1; the second takes its weight from the
  // instrument record.
  po.Wavelength_Factor = {1.0f, in.Weight[1]};
  po.MORE = in.MORE;
  po.Ilo = h.Ilo;
  po.Job = h.Job;
  po.Extinc = Refined_Slot(phase, phase_slot::Tof_Extinction, pattern);
  po.ABSCOR1 = Refined_Slot(phase, phase_slot::Tof_Absorption, pattern);
  po.ABSCOR2 = Refined_Slot(phase, phase_slot::Tof_Absorption + 1, pattern);
  po.Iabscor = in.Iabscor;
  po.Tof_2SinTh = Global(global_slot::Bank_Angle, pattern);
  // The cylinder absorption models take the coefficients of the pattern's bank, whose sin(theta)
  // is half the 2 sin(theta) held for it.
  if (h.Uni == 1 && (in.Iabscor == 2 || in.Iabscor == 4)) {
    // The calculation must run just before the coefficients are fetched, as the fetch takes no
    // bank and returns what was last computed. A held value of 1.4 passes sin(theta) = 0.7.
    Calc_Absorption_Coefficients(0.5f * po.Tof_2SinTh);
    po.Absorption_Coefficients = Cylinder_Absorption_Coefficients();
  }
  const gemlat::Cell_Type cell = Phase_Cell_From_Model(pattern, phase);
  // A cell without a positive volume counts as volume 1, so that the field is never zero or
  // negative.
  po.Volume = cell.Direct_Volume > 0.0f ? cell.Direct_Volume : 1.0f;
  const gemlat::Space_Group_Type& G = ph.Space_Group;
  // The rotation parts alone are copied, in the order of the group's operators; Reduced_Ops below
  // refers to that order.
  for (const gemlat::Sym_Oper_Type& op : G.Operators) {
    Rotation_Matrix r{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) r[i][j] = op.Rot[i][j];
    po.Rotations.push_back(r);
  }
  po.Reduced_Ops = G.Num_Reduced_Ops;
  po.Centro = G.Centred == 1 ? 1 : 2;
  po.Fixed_Operators = ph.Isy != 0;
  return po;
}

// Builds the full input of the reflection generation. The result holds pointers and spans into the
// run's state, so it must be used while that state stands, and not kept across another call for
// the same pattern and phase.
Generation_Setup Generation_From_Model(int pattern, int phase) {
  Generation_Setup g;
  if (!Valid(pattern, phase)) return g;
  Pcr_Model& m = Pcr_Model_State();
  const Pattern_Header& h = pcr::Pat(pattern);
  const Pattern_Instrument& in = pcr::Inst(pattern);
  const Phase_Record& ph = Phase_Of(phase);
  const Phase_Record::Per_Pattern& pp = ph.Pp[Z(pattern)];
  const Observed_Pattern_Values& obs = Pattern_Readers()(pattern);
  const Resolution_Data& res = Resolution_Files()(pattern);
  const bool with_res = h.Res != 0;
  const Tof_Resolution& tof = res.Tof;

  // ---- the pattern
  Generation_Pattern& pat = g.Pattern;
  pat.Uni = h.Uni;
  // Once points are read, their range replaces the one of the control file. Without points the
  // constant-step flag keeps its default.
  if (obs.NPTS > 0) {
    pat.Xmin = obs.THMIN;
    pat.Step = obs.STEP;
    pat.Xmax = obs.THMAX;
    pat.Constant_Step = obs.Constant_Step_Flag != 0;
  } else {
    pat.Xmin = in.Thmin;
    pat.Step = in.Step;
    pat.Xmax = in.Thmax;
  }
  auto& pa = Dims().Arrays.Pattern_Arrays;
  pat.TXV = Column(pa.TXV, pattern, obs.NPTS);
  pat.Y = Column(pa.Y, pattern, obs.NPTS);
  pat.BK = Column(pa.BK, pattern, obs.NPTS);
  pat.Lambda = in.Lambda;
  pat.Wdt = in.Wdt;
  pat.Npr = h.Npr;
  pat.Excluded = in.Excluded;
  // Offsets from the resolution file are added to the refined value, not put in its place; without
  // such a file they count as 0.
  pat.Zero = Global(global_slot::Zero, pattern) + (with_res ? tof.Zero_i : 0.0f);
  if (h.Uni == 1 || h.Uni == 2) {
    pat.Dtt1 = in.Dtt1_Total;
    pat.Dtt2 = in.Dtt2_Total;
    pat.Dtt1t = in.Dtt1t_Total;
    pat.Dtt2t = in.Dtt2t_Total;
    pat.Zerot = Global(global_slot::Thermal, pattern) + (with_res ? tof.Zerot_i : 0.0f);
    pat.X_Cross = Global(global_slot::Thermal + 3, pattern) + (with_res ? tof.xcross_i : 0.0f);
    pat.Width = Global(global_slot::Thermal + 4, pattern) + (with_res ? tof.wcross_i : 0.0f);
    pat.Tof_2Theta = Global(global_slot::Bank_Angle, pattern);
  } else {
    pat.SyCos = Global(global_slot::SyCos, pattern);
    pat.SySin = Global(global_slot::SySin, pattern);
  }
  pat.Cos_2Theta = h.Job_Ilo_Flag;
  pat.Res = h.Res;
  // Points into the shared resolution data and is null when the pattern has no resolution file, so
  // users must test it.
  pat.Resolution = with_res ? &res : nullptr;
  pat.Tabulated_Widths = with_res && res.Res_List_SigGam;
  const Pattern_Profile_Setup& prof = Pattern_Profile(pattern);
  pat.UVW = prof.UVW;
  pat.Xp = prof.X;
  pat.Yp = prof.Y;
  pat.LP = LP_Settings_Of_Pattern(pattern);
  // Cor 1: the pattern's correction file gave (position, factor) pairs.
  if (h.Cor == 1) {
    const Intensity_Correction_Table& t = Intensity_Corrections(pattern);
    const int count = std::clamp(t.Count, 0, Max_Correction_Points);
    // An empty table leaves the correction as LP_Settings_Of_Pattern gave it. Otherwise the first
    // count pairs replace the polynomial form; the clamp keeps count within the fixed arrays.
    if (count > 0) {
      Intensity_Correction_Data& c = pat.LP.Correction;
      c.Polynomial = false;
      c.Position.assign(t.A.begin(), t.A.begin() + count);
      c.Value.assign(t.B.begin(), t.B.begin() + count);
    }
  }

  // ---- the phase
  Generation_Phase& gp = g.Phase;
  gp.Jbt = ph.Jbt;
  gp.Isy = ph.Isy;
  gp.Nat = ph.Nat;
  gp.Irf = ph.Irf[Z(pattern)];
  gp.Npr = pp.Npr;
  gp.Group = ph.Space_Group;
  gp.Symbol = ftext::Fixed(ph.Space_Group_Symbol, 20);
  gp.Own_Group = ph.Isy != 0 && Symmetry_Of(phase).Own_Group;
  gp.Magnetic_Marker = ph.Magnetic_Symmetry_Below != 0;
  gp.Shubnikov = ph.Magnetic_Group_Given ? &Symmetry_Of(phase).Magnetic_Group : nullptr;
  gp.K = Vectors_Of(ph);
  gp.Minus_K = ph.Minus_K == 'Y';
  const Phase_Commands& cmd = Commands_Of(phase);
  gp.Eff_Moment = cmd.Eff_Moment;
  // An axis number outside 1 to 3 leaves both layer fields at their defaults; with a valid axis
  // the order is raised to at least 1.
  if (cmd.Layer_Axis >= 1 && cmd.Layer_Axis <= 3) {
    gp.Layer_Axis = cmd.Layer_Axis;
    gp.Layer_Order = std::max(cmd.Layer_Order, 1);
  }
  gp.Cell = Phase_Cell_From_Model(pattern, phase);
  gp.GR = Phase_Metric_From_Model(pattern, phase);
  gp.Dmin_User = Dlim()[Z(phase)][Z(pattern)];
  for (const auto& s : Profile_Of(phase).Pp[Z(pattern)].Special_Hkl) gp.Special.push_back({s[0], s[1], s[2], s[3]});
  gp.Last_Further_Index = ph.Last_Further_Slot;
  // Counts the special reflections of the phases before this one, a negative count adding nothing.
  // The offset takes five places for each: earlier phases with 2 and 3 reflections give 5 * 5 =
  // 25.
  int special = 0;
  for (int i = 1; i < phase; ++i) special += std::max(Phase_Of(i).Pp[Z(pattern)].Nsp_Ref, 0);
  gp.Atom_Offset = m.Atom_Offset(phase);
  gp.Special_Offset = 5 * special;
  // P is indexed by the slot number itself, counted from 1, so element 0 is not filled here.
  for (int i = 1; i <= 63; ++i) gp.P[static_cast<std::size_t>(i)] = Slot(phase, i, pattern);
  // Resolution-file terms are kept apart from the phase's own P, in Inst, and are set for abscissa
  // kind 1 alone.
  if (h.Uni == 1 && with_res) {
    auto set = [&](int i, float v) { gp.Inst[static_cast<std::size_t>(i)] = v; };
    set(3, tof.Sig2_i);
    set(4, tof.Sig1_i);
    set(5, tof.Sig0_i);
    set(46, tof.Gamma2_i);
    set(47, tof.Gamma1_i);
    set(48, tof.Gamma0_i);
    set(14, tof.Alpha0_i);
    set(35, tof.Beta0_i);
    set(36, tof.Alpha1_i);
    set(37, tof.Beta1_i);
    set(60, tof.Alpha0t_i);
    set(61, tof.Beta0t_i);
    set(62, tof.Alpha1t_i);
    set(63, tof.Beta1t_i);
  }
  // The models are rebuilt in place at each call. Records made earlier for this pair keep the same
  // pointers and so see the new values.
  Sample_Models& sm = Models_Of(pattern, phase);
  sm.Shift = Shift_Model_From_Model(pattern, phase);
  sm.Strain = Strain_Model_From_Model(pattern, phase);
  sm.Size = Size_Model_From_Model(pattern, phase);
  sm.PO = PO_Settings_From_Model(pattern, phase);
  gp.Shift = &sm.Shift;
  gp.Strain = &sm.Strain;
  gp.Size = &sm.Size;
  gp.PO = &sm.PO;
  return g;
}

Reflection_File_Setup Reflection_File_From_Model(int pattern, int phase) {
  Reflection_File_Setup r;
  if (!Valid(pattern, phase)) return r;
  r.Gen = Generation_From_Model(pattern, phase);
  const Phase_Record& ph = Phase_Of(phase);
  const std::string own(ftext::Trim(Commands_Of(phase).Hkl_File_Name[Z(pattern)]));
  // A name given for the phase in this pattern wins. The search otherwise made opens and closes
  // unit 15, so that unit must not be in use by the caller.
  r.File_Name = own.empty() ? Run_Reflection_File(pattern, phase) : own;
  r.Sol = ph.Sol;
  r.ATZ = ph.ATZ;
  r.Ratio = pcr::Inst(pattern).Weight[1];
  return r;
}

// Prepares the d-spacing limit of a phase from pattern 1 alone: range, wavelength, reflection
// option and user limit are all that pattern's. With use_dmin false the user limit is passed as 0.
Dmin_Setup Dmin_From_Model(int phase, bool use_dmin) {
  Dmin_Setup d;
  if (!Valid(1, phase)) return d;
  const Phase_Record& ph = Phase_Of(phase);
  const Observed_Pattern_Values& obs = Pattern_Readers()(1);
  const Pattern_Instrument& in = pcr::Inst(1);
  d.Xmin = obs.NPTS > 0 ? obs.THMIN : in.Thmin;
  d.Xmax = obs.NPTS > 0 ? obs.THMAX : in.Thmax;
  // A single-crystal calculation reads no angular range: every angle, down to dmin.
  if (Pcr_Model_State().Head.Cry == 4 && obs.NPTS <= 0 && !(d.Xmax > d.Xmin)) {
    d.Xmin = 1.0f;
    d.Xmax = 179.0f;
  }
  const Run_Tail& tail = Restraints_Tail().Tail;
  const float lambda = Integrated_Intensities()(phase, 1).Lambda;
  // The first positive wavelength wins: the one of the phase's integrated intensities, then the
  // one of the run's tail, then the pattern's first. With 0 and 1.5 in the first two, 1.5 is
  // taken.
  d.Lambda = lambda > 0.0f ? lambda : (tail.Lambda > 0.0f ? tail.Lambda : in.Lambda[0]);
  d.Dmin_User = use_dmin ? Dlim()[Z(phase)][0] : 0.0f;
  d.Isy = ph.Isy;
  d.Irf = ph.Irf[0];
  d.Symbol = ftext::Fixed(ph.Space_Group_Symbol, 20);
  d.Own_Group = ph.Isy != 0 && Symmetry_Of(phase).Own_Group;
  d.Group = ph.Space_Group;
  d.Cell = Phase_Cell_From_Model(1, phase);
  d.K = Vectors_Of(ph);
  d.Minus_K = ph.Minus_K == 'Y';
  // The field stays at its default when no orientation matrix was given, so its users can tell the
  // two cases apart.
  if (tail.UB_Given) {
    std::array<std::array<float, 3>, 3> ub{};
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) ub[i][j] = tail.UB[i][j];
    d.UB = ub;
  }
  return d;
}

// Prepares the reading of integrated intensities for one phase. It takes the file name by the same
// rule as the reflection-file set-up, but builds no generation record and leaves the stored sample
// models untouched.
Int_Setup Integrated_Intensities_From_Model(int pattern, int phase) {
  Int_Setup s;
  if (!Valid(pattern, phase)) return s;
  const Pattern_Header& h = pcr::Pat(pattern);
  const Phase_Record& ph = Phase_Of(phase);
  const Phase_Record::Per_Pattern& pp = ph.Pp[Z(pattern)];
  const Phase_Symmetry& sym = Symmetry_Of(phase);
  const Observed_Pattern_Values& obs = Pattern_Readers()(pattern);
  const std::string own(ftext::Trim(Commands_Of(phase).Hkl_File_Name[Z(pattern)]));
  s.File_Name = own.empty() ? Run_Reflection_File(pattern, phase) : own;
  s.Irf = ph.Irf[Z(pattern)];
  s.Jtyp = pp.Jtyp;
  s.Jbt = ph.Jbt;
  s.Isy = ph.Isy;
  s.Ireps = sym.Ireps;
  s.Ext_Model = Profile_Of(phase).Ext_Model;
  s.Rmub = pp.RMu[1];
  s.Rmuc = pp.RMu[2];
  s.Iwg = h.Iwg;
  s.Int = h.Int;
  s.K = Vectors_Of(ph);
  s.Dmin = Dlim()[Z(phase)][Z(pattern)];
  s.Cell = Phase_Cell_From_Model(pattern, phase);
  s.Group = ph.Space_Group;
  // Points into the stored symmetry of the phase, and is null when no magnetic group was given.
  s.Mag_Group = ph.Magnetic_Group_Given ? &sym.Magnetic_Group : nullptr;
  // True from the start with a magnetic group; otherwise one value of -1 among the stored time
  // reversals is enough. The count is limited to the size of the array.
  s.Time_Reversal = ph.Magnetic_Group_Given;
  for (int k = 0; k < std::min(sym.Time_Reversal_Count, kMaxTimeReversal); ++k)
    s.Time_Reversal = s.Time_Reversal || sym.Time_Reversal[static_cast<std::size_t>(k)] == -1;
  s.X_Lamb1_2 = Slot(phase, phase_slot::X_Lambda_Half, pattern);
  auto& ppa = Pcr_Model_State().Phase_Pattern_Parameters;
  // A nonzero multiplier marks the term as refined. The pattern test stands first so that the
  // array is not read beyond its patterns.
  s.X_Lamb1_2_Refined = pattern <= ppa.patterns && ppa.C(phase, phase_slot::X_Lambda_Half, pattern) != 0.0f;
  s.Npts = obs.NPTS;
  s.Thmin = obs.NPTS > 0 ? obs.THMIN : pcr::Inst(pattern).Thmin;
  s.Thmax = obs.NPTS > 0 ? obs.THMAX : pcr::Inst(pattern).Thmax;
  return s;
}

}  // namespace rivano
