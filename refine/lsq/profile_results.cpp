/*
 * Applies the shifts of one phase in one pattern after a cycle, then turns the refined metric into
 * a cell, stores cell and volume, and reports the outcome. Write_Profile_Results drives it all and
 * fills a Profile_Report_Data, which the block writers and the hooks read. The order matters: the
 * shift pass fills the shifts and deviations that all later steps use, and the cell must be
 * settled before the listing and summary hooks run. The block writers also read the shared model,
 * so they show the values it holds at the time of the call.
 */
#include "refine/lsq/profile_results.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "lib/cell/cell_types.h"
#include "lib/math/general_maths.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/lsq/anisotropy_report.h"
#include "refine/lsq/cell_covariances.h"
#include "refine/lsq/intensity_scale_report.h"
#include "refine/lsq/magnetic_shifts.h"
#include "refine/lsq/mode_report.h"
#include "refine/lsq/report_blocks.h"
#include "refine/model/integrated_phase_parameters.h"
#include "refine/model/phase_profile_report.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/profile_report.h"
#include "refine/lsq/refined_cell.h"
#include "refine/lsq/shift_application.h"
#include "refine/lsq/value_bounds.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/laue_cell_constraints.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"

namespace rivano {
namespace {

std::size_t Z(int i) { return static_cast<std::size_t>(i); }

// One set of hooks for the whole program. An empty hook drops its block, except for Modes and
// Cell_Covariances, which fall back on the code here.
Profile_Report_Hooks_Type hooks;
// Keeps the volume and scale variance of each phase and pattern between calls; each pass
// overwrites its own entry.
std::array<std::array<Phase_Volume_Record, lim::NPATT>, lim::NPHT> volumes;

void Halve(float& m) { m = 0.5f * m; }

}  // namespace

Profile_Report_Hooks_Type& Profile_Report_Hooks() { return hooks; }

Phase_Volume_Record& Phase_Volume(int phase, int pattern) {
  // Numbers out of range are moved to the nearest valid entry, so phase 0 reads and writes the
  // record of phase 1.
  return volumes[Z(std::clamp(phase, 1, lim::NPHT) - 1)][Z(std::clamp(pattern, 1, lim::NPATT) - 1)];
}

namespace {

Profile_Report_Input Report_Input(const Profile_Report_Data& d) {
  Pcr_Model& md = Pcr_Model_State();
  const Run_Header& h = md.Head;
  const Phase_Record& ph = md.Phases[Z(d.Phase - 1)];
  const Phase_Record::Per_Pattern& per = ph.Pp[Z(d.Pattern - 1)];
  Profile_Report_Input in;
  // The slot source holds addresses, not copies: values in the model, shifts and deviations in d.
  // The input must not outlive d, and later changes to the model show through it.
  in.Slots.Value1 = &md.Phase_Pattern_Parameters.V(d.Phase, phase_slot::Scale, d.Pattern);
  in.Slots.Shift = d.Shifts.Slots.Shift.data();
  in.Slots.Deviation = d.Shifts.Slots.Deviation.data();
  in.Cell = d.Cell;
  in.Cell_Shift = d.Cell_Shift;
  in.Cell_Deviation = d.Cell_Sigma;
  in.Tof = h.Pat[Z(d.Pattern - 1)].Uni == 1;
  in.Str = ph.Str;
  in.Npr = per.Npr;
  in.Jtyp = per.Jtyp;
  in.Integrated = Integrated_Intensity_Phase(d.Phase, d.Pattern);
  in.Jbt = ph.Jbt;
  in.Ph_Shift = per.Ph_Shift;
  in.Rpa = h.Rpa;
  const std::size_t nvk = std::min(ph.Propagation_Vectors.size(), d.Shifts.Vector_Shift.size());
  // A negative Nvk passes unchanged, as the report treats it as "no vectors". Otherwise the count
  // is the number of vectors that also have a shift, at most Max_Report_Vectors.
  in.Nvk = ph.Nvk < 0 ? ph.Nvk : static_cast<int>(std::min<std::size_t>(nvk, Max_Report_Vectors));
  in.Vector.assign(ph.Propagation_Vectors.begin(), ph.Propagation_Vectors.begin() + static_cast<std::ptrdiff_t>(nvk));
  in.Vector_Shift = d.Shifts.Vector_Shift;
  in.Vector_Deviation = d.Shifts.Vector_Deviation;
  for (unsigned char e : Magnetic_Flags(d.Phase).Vector_Self_Opposite) in.K_Equivalent.push_back(e);
  return in;
}

}  // namespace

namespace {

Report_Switches Switches_Of(const Profile_Report_Data& d) {
  Report_Switches sw;
  sw.Listing = d.Listing;
  sw.Final = d.Final;
  sw.Records = d.Records;
  return sw;
}

Slot_Source Slots_Of(const Profile_Report_Data& d) {
  return {&Pcr_Model_State().Phase_Pattern_Parameters.V(d.Phase, phase_slot::Scale, d.Pattern),
          d.Shifts.Slots.Shift.data(), d.Shifts.Slots.Deviation.data()};
}

bool Integrated(const Profile_Report_Data& d) { return Integrated_Intensity_Phase(d.Phase, d.Pattern); }

void Intensity_Scales(const Profile_Report_Data& d, const Report_Switches& sw) {
  const Pcr_Model& md = Pcr_Model_State();
  Intensity_Scale_Input si;
  si.Slots = Slots_Of(d);
  si.Scale_Factors = Profile_Of(d.Phase).Pp[Z(d.Pattern - 1)].Num_ScaleFact;
  si.N_Domains = md.Phases[Z(d.Phase - 1)].N_Domains;
  // Uni = 10 marks a Laue pattern for the scale report.
  si.Laue = md.Head.Pat[Z(d.Pattern - 1)].Uni == 10;
  si.Cell = d.Cell;
  si.Cell_Shift = d.Cell_Shift;
  si.Cell_Deviation = d.Cell_Sigma;
  Write_Intensity_Scale_Report(si, sw);
}

}  // namespace

void Write_Profile_Listing_Blocks(const Profile_Report_Data& d) {
  const Profile_Report_Input in = Report_Input(d);
  if (Integrated(d)) Intensity_Scales(d, {true, false, false});
  else Write_Powder_Profile_Listing(in);
  // Stands outside the branch, so integrated-intensity phases list their vectors as well.
  Write_Propagation_Vector_Listing(in);
}

void Write_Profile_Summary_Blocks(const Profile_Report_Data& d) {
  if (Integrated(d)) Intensity_Scales(d, {false, true, false});
  else Write_Powder_Profile_Summary(Report_Input(d));
}

void Write_Profile_Multi_Axial(const Profile_Report_Data& d) {
  const Pcr_Model& md = Pcr_Model_State();
  const Pattern_Header& pat = md.Head.Pat[Z(d.Pattern - 1)];
  const Phase_Profile_Record::Per_Pattern& pq = Profile_Of(d.Phase).Pp[Z(d.Pattern - 1)];
  std::vector<Preferred_Direction> dirs;
  for (std::size_t i = 0; i < d.Directions.size(); ++i) {
    Preferred_Direction p;
    // A direction beyond those given in the model keeps the default indices instead of reading
    // past the end.
    if (i < pq.Pref_hkl.size()) p.hkl = {pq.Pref_hkl[i][0], pq.Pref_hkl[i][1], pq.Pref_hkl[i][2]};
    p.R = d.Directions[i].r;
    p.R_Sigma = d.Directions[i].r_Sigma;
    p.Fraction = d.Directions[i].Fraction;
    p.Fraction_Sigma = d.Directions[i].Fraction_Sigma;
    dirs.push_back(p);
  }
  Write_Multiaxial_Orientation(pat.Nor, pq.N_Int_steps, dirs, Switches_Of(d));
}

void Write_Profile_Microstructure(const Profile_Report_Data& d) {
  const Pcr_Model& md = Pcr_Model_State();
  const Phase_Record& ph = md.Phases[Z(d.Phase - 1)];
  const Phase_Profile_Record& prof = Profile_Of(d.Phase);
  Anisotropy_Report_Input an;
  an.Slots = Slots_Of(d);
  an.ModS = prof.ModS;
  an.Strain_Model = prof.Strain_Model;
  an.Size_Model = prof.Size_Model;
  an.Str = ph.Str;
  an.Npr = ph.Pp[Z(d.Pattern - 1)].Npr;
  an.Rpa = md.Head.Rpa;
  // Any nonzero ModS asks for the additional shift block.
  an.Additional_Shift = prof.ModS != 0;
  for (const auto& c : prof.Shift_Conditions) an.Shift_Conditions.push_back(c);
  for (const auto& c : prof.Size_Conditions) an.Size_Conditions.push_back(c.n);
  Write_Anisotropy_Report(an, Switches_Of(d));
}

void Write_Profile_Special_Reflections(const Profile_Report_Data& d) {
  const Pcr_Model& md = Pcr_Model_State();
  std::vector<Special_Reflection> refl;
  for (const auto& r : Profile_Of(d.Phase).Pp[Z(d.Pattern - 1)].Special_Hkl) refl.push_back({r[0], r[1], r[2], r[3]});
  Write_Special_Reflections(refl, Slots_Of(d), Special_Reflection_Base(d.Phase, d.Pattern),
                            md.Head.Pat[Z(d.Pattern - 1)].Uni == 1, Switches_Of(d));
}

void Write_Profile_Phase_Shifts(const Profile_Report_Data& d) { Write_Phase_Shift_Report(Report_Input(d), Switches_Of(d)); }

void Write_Profile_Results(Cycle_Shift_Pass& pass, int pattern, int phase, bool listing, bool final) {
  // For callers that need no data afterwards: the results still reach the model, the volume table
  // and the hooks.
  Profile_Report_Data d;
  Write_Profile_Results(pass, pattern, phase, listing, final, d);
}

void Write_Profile_Results(Cycle_Shift_Pass& pass, int q, int phase, bool listing, bool final,
                           Profile_Report_Data& d) {
  Pcr_Model& md = Pcr_Model_State();
  const Run_Header& h = md.Head;
  Phase_Record& ph = md.Phases[Z(phase - 1)];
  auto& pp = md.Phase_Pattern_Parameters;
  const Phase_Record::Per_Pattern& per = ph.Pp[Z(q - 1)];
  const Pattern_Header& pat = h.Pat[Z(q - 1)];
  // Clears what an earlier call left in the caller's record, so stale directions or shifts cannot
  // reach the report.
  d = Profile_Report_Data{};
  d.Pattern = q;
  d.Phase = phase;
  d.Listing = listing;
  d.Final = final;
  d.Records = final && h.Rpa > 0;

  // Slots; then the mode amplitudes and the header of the block; then the scale and
  // preferred-orientation safeguards (whose warnings follow the header) and the
  // propagation vectors. The cell before the cycle is kept for the cell shifts (the shifts
  // bring the cell line along).
  const std::array<float, 6> previous = ph.Constrained_Cell[Z(q - 1)];
  // The function captures locals of this call by reference, so it is removed again as soon as the
  // shift pass returns; d belongs to the caller and lives on.
  d.Shifts.Before_Safeguards = [&]() {
    // Mode amplitudes stay within their limits (pattern 1 only).
    if (q == 1) {
      const Phase_Modes& mo = Modes_Of(phase);
      // Limited so that the slots from Further_Base on stay within the parameters of a phase.
      const int total = std::min(mo.N_amplitudes + mo.N_magnetic_amplitudes, lim::MPAR - 97);
      for (int i = 1; i <= total; ++i) {
        // Nuclear amplitudes come first, then the magnetic ones: with 3 and 2 of them, slots 1 to
        // 3 take the nuclear limit and 4 and 5 the magnetic one.
        const bool nuclear = i <= mo.N_amplitudes;
        const bool clamp = nuclear ? mo.Max_Given : mo.Max_Magnetic_Given;
        const float L = nuclear ? mo.Max_Amplitude : mo.Max_Magnetic_Amplitude;
        const int s = phase_slot::Further_Base + i;
        float& v = pp.V(phase, s, q);
        // [bound: mode-amplitude] The cycles hold an amplitude at its limit while the step
        // would take it beyond.
        if (clamp && (Keep_Within_Bound(v, {-L, false}) || Keep_Within_Bound(v, {L, true})))
          Keep_Safeguarded_Value(pp.N(phase, s, q), v);
      }
      // A TLS phase has its group parameters there (its further parameters).
      const bool tls = std::abs(ph.Jbt) == 4 && std::min(ph.Furth, lim::MPAR - 97) > 0;
      if (total > 0 || tls) {
        // The hook replaces the built-in writer; the two never both run.
        if (hooks.Modes) hooks.Modes(d);
        else Write_Phase_Amplitudes(phase, d.Shifts, Switches_Of(d));
      }
    }
    const char* head = Integrated_Intensity_Phase(phase, q) ? " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#"
                                                           : " ==> PROFILE PARAMETERS FOR PATTERN#";
    if (listing) units::Write(7, "(/,A,I3)", head, q);
    if (final) units::Write(8, "(/,A,I3)", head, q);
  };
  // Everything below reads the values this call moves and the shifts and deviations it leaves in
  // d.
  Shift_Profile_Parameters(pass, q, phase, d.Shifts);
  d.Shifts.Before_Safeguards = nullptr;
  // Gives a warning only: the vectors beyond the limit are still shifted, and Report_Input cuts
  // the count.
  if (static_cast<int>(d.Shifts.Vector_Shift.size()) > Max_Report_Vectors)
    Safeguard_Warning({" WARNING, more than 24 propagation vectors in a phase: the report shows the first 24"},
                      " WARNING, more than 24 propagation vectors in a phase: the report shows the first 24");

  // The cell from the refined metric.
  std::array<float, 6> cell{}, sigma{};
  // A hook that is set must fill both the cell and the deviations, as neither is calculated again
  // afterwards.
  if (hooks.Cell_Covariances) {
    hooks.Cell_Covariances(q, phase, cell, sigma);
  } else {
    std::array<Refined_Term, 6> coeff{};
    // Each term joins the value, the parameter number and the multiplier of one cell slot.
    for (int i = 0; i < 6; ++i)
      coeff[Z(i)] = {pp.V(phase, phase_slot::Cell + i, q), pp.N(phase, phase_slot::Cell + i, q),
                     pp.C(phase, phase_slot::Cell + i, q)};
    Cell_Matrix cov{};
    Normal_Equations none;
    const bool lattice =
        Get_Cell_Covariances(coeff, pass.Solution != nullptr ? *pass.Solution : none, cov, cell);
    if (lattice) {
      for (int i = 0; i < 6; ++i) sigma[Z(i)] = cov[Z(i + 6 * i)];
    } else {
      // Coefficients that describe no lattice leave the cell as it was.
      cell = ph.Constrained_Cell[Z(q - 1)];
      // With the old cell kept, no deviation belongs to it, so all six are zero.
      sigma.fill(0.0f);
    }
  }
  for (int i = 3; i < 6; ++i) {
    // Takes out the rounding of the conversion: floats near 90 and 120 lie about 0.0000076 apart,
    // so the limit covers two steps to either side. 89.99999 becomes exactly 90, while 89.9999
    // stays.
    if (std::fabs(cell[Z(i)] - 90.0f) < 2.0e-5f) cell[Z(i)] = 90.0f;
    if (std::fabs(cell[Z(i)] - 120.0f) < 2.0e-5f) cell[Z(i)] = 120.0f;
  }
  // The cell line takes the cell of the refined metric (fixed values the metric left as
  // they were stay exact).
  std::array<float, 6>& line = ph.Constrained_Cell[Z(q - 1)];
  std::array<bool, 6> coded{};
  // A nonzero parameter number marks a cell slot as refined, which lets Take_Metric_Cell tell
  // refined values from fixed ones.
  for (int i = 0; i < 6; ++i) coded[Z(i)] = pp.N(phase, phase_slot::Cell + i, q) != 0;
  Take_Metric_Cell(line, cell, coded);
  // Measured from the cell saved before the shift pass, since the cell line has changed by now:
  // 5.4310 to 5.4312 gives 0.0002.
  for (int i = 0; i < 6; ++i) d.Cell_Shift[Z(i)] = cell[Z(i)] - previous[Z(i)];
  const bool hexagonal_axes = ph.Laue >= 8 && ph.Laue <= 12;
  // The lattice fixes the angles on hexagonal axes, so they carry no deviation.
  if (hexagonal_axes) sigma[3] = sigma[4] = sigma[5] = 0.0f;
  auto& par = Dims().Arrays.Refinable_Parameters;
  for (int i = 0; i < 6; ++i) {
    // On hexagonal axes b equals a and the angles are fixed, so only a and c go back to the
    // parameter list.
    if (hexagonal_axes && i != 0 && i != 2) continue;
    const int k = pp.N(phase, phase_slot::Cell + i, q);
    // Parameter numbers count from 1 and the last valid index is the extent less 1; fixed slots, a
    // list not yet allocated and numbers beyond its end are passed over.
    if (k <= 0 || !par.VALX.Allocated() || k > par.VALX.Extent(0) - 1) continue;
    // Puts the cell value itself in the list of refined parameters. Where several slots share a
    // number, the last one written stands.
    par.VALX(k) = cell[Z(i)];
    par.SVALX(k) = sigma[Z(i)];
  }
  d.Cell = cell;
  d.Cell_Sigma = sigma;
  {
    const float ca = gemlat::Cosd_sp(cell[3]), cb = gemlat::Cosd_sp(cell[4]), cg = gemlat::Cosd_sp(cell[5]);
    // The general triclinic formula, good for any axes: a = b = 4, c = 5 and gamma = 120 give 80
    // times the root of 0.75, or 69.28.
    const float vol = cell[0] * cell[1] * cell[2] * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
    Phase_Volume_Record& vr = Phase_Volume(phase, q);
    // A zero edge counts as having no relative deviation, which avoids a division by zero.
    auto rel = [&](int i) { return cell[Z(i)] != 0.0f ? sigma[Z(i)] / cell[Z(i)] : 0.0f; };
    vr.V = vol;
    // Adds the squared relative deviations of the three edges: a volume of 100 with 0.001 on each
    // edge gives 10000 x 0.000003 = 0.03. The angles do not enter.
    vr.V_Variance = vol * vol * (rel(0) * rel(0) + rel(1) * rel(1) + rel(2) * rel(2));
    // Deviations are indexed by slot number, so element 1 belongs to the overall scale.
    vr.Scale_Variance = d.Shifts.Slots.Deviation[1] * d.Shifts.Slots.Deviation[1];
    // The phase's own cell is that of the pattern that refines it (a cell held in another
    // pattern leaves it alone).
    const int own = Phase_Cell_Pattern(phase);
    // With 0 no single pattern owns the cell: each call writes it and the last one stands.
    if (own == 0 || own == q) {
      const gemlat::Vec3f ls{sigma[0], sigma[1], sigma[2]}, as{sigma[3], sigma[4], sigma[5]};
      gemlat::Set_Cell_From_Params({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, ph.Cell, 'A', &ls, &as);
      // The Cartesian frames of the phase follow its cell (the rigid bodies are built in them).
      Refresh_Phase_Frames(phase);
    }
  }

  if (listing && hooks.Listing_Blocks) hooks.Listing_Blocks(d);
  if (final && hooks.Summary_Blocks) hooks.Summary_Blocks(d);
  // Tests neither listing nor final, because the report checks both switches itself.
  if (per.Ph_Shift != 0 && hooks.Phase_Shifts) hooks.Phase_Shifts(d);

  // Multi-axial March-Dollase directions.
  if (pat.Nor == 2 || pat.Nor == 3) {
    // Each axis takes two slots, r and then its fraction, so the number of axes is limited to the
    // pairs that fit.
    const int n = std::clamp(Profile_Of(phase).Pp[Z(q - 1)].naxes, 0, (lim::MPAR - 84) / 2);
    auto& dev = d.Shifts.Slots.Deviation;
    d.Directions.assign(Z(n), {});
    for (int i = 1; i <= n; ++i) {
      const int sr = phase_slot::Multi_Axial_Base + 2 * i, sf = sr + 1;
      // [bound: md-axis-r md-axis-fraction] r out of 0.1..3, or a fraction out of 0..1, is
      // taken to the bound it crossed, where the cycles hold it while the step would take it
      // across again; the report and the sum of the fractions take the values the run goes on
      // with.
      auto to_bound = [&](int s, float floor, float ceiling, const char* what) {
        float& v = pp.V(phase, s, q);
        // The ceiling is tried only when the floor changed nothing; a value within both leaves
        // without a warning.
        if (!Keep_Within_Bound(v, {floor, false}) && !Keep_Within_Bound(v, {ceiling, true})) return;
        Keep_Safeguarded_Value(pp.N(phase, s, q), v);
        // The smaller multiplier shortens the next steps: a fraction of 1.2 goes to 1 and a
        // multiplier of 0.8 to 0.4.
        Halve(pp.C(phase, s, q));
        // [bound: md-axis-r md-axis-fraction]
        const std::string text = std::string(" WARNING, ") + what + " diverging, fixed to " +
                                 (v == floor ? std::string(floor > 0.0f ? "0.1" : "0") : std::to_string(static_cast<int>(ceiling))) +
                                 ": Multiplier divided by 2";
        Write_Screen_Line(text);
        // Goes to the listing even when no listing was asked for, since the value of a parameter
        // was changed.
        units::Write_Record(7, text);
      };
      to_bound(sr, Multi_Axial_R_Floor, Multi_Axial_R_Ceiling, "March-Dollase parameter");
      // The last fraction is 1 less the others: no bound of its own.
      if (i < n) to_bound(sf, 0.0f, 1.0f, "Multi-axial MD fraction parameter");
      // Read after the bounds were applied, so the report gets the corrected values.
      d.Directions[Z(i - 1)] = {pp.V(phase, sr, q), dev[Z(sr)], pp.V(phase, sf, q), dev[Z(sf)]};
    }
    if (n > 0) {
      float sum = 0.0f;
      // Adds the first n - 1 fractions; 0.5 and 0.3 leave 0.2 for the third axis, and a single
      // axis gets 1.
      for (int i = 1; i < n; ++i) sum += d.Directions[Z(i - 1)].Fraction;
      const float last = 1.0f - sum;
      d.Directions[Z(n - 1)].Fraction = last;
      // The last fraction goes back to the model, so that the next cycle starts from a set that
      // adds up to 1.
      pp.V(phase, phase_slot::Multi_Axial_Base + 1 + 2 * n, q) = last;
      // [bound: md-axes-inconsistent] Fractions whose sum passes 1 are all set to 1/naxes.
      if (last < 0.0f) {
        Safeguard_Warning({" WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes"},
                          " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes");
        // Resets the slots in the model: 0.7 and 0.5 would leave -0.2 for the third axis, so all
        // three become 1/3.
        for (int i = 1; i <= n; ++i)
          pp.V(phase, phase_slot::Multi_Axial_Base + 1 + 2 * i, q) = 1.0f / static_cast<float>(n);
      }
    }
    if (hooks.Multi_Axial) hooks.Multi_Axial(d);
  }
  // Runs on each call; the switches in d tell the block what to write.
  if (hooks.Microstructure) hooks.Microstructure(d);
  // Only the listing triggers this block, so a final pass without a listing leaves it out.
  if (per.Nsp_Ref > 0 && listing && hooks.Special_Reflections) hooks.Special_Reflections(d);
}

}  // namespace rivano
