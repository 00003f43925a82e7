/*
 * Writes the report of one least-squares cycle while the refined values are moved by their shifts.
 * Write_Cycle_Results starts the shift pass, settles the output switches, runs Phase_Block over
 * the phases that are not inactive and Pattern_Block over the patterns due one, then closes with
 * the chi-square and R-factor lines. One pass object goes through these blocks, so its totals are
 * read after them. Optional parts are reached through the shared hooks, each tested before its
 * call. Phases, patterns and atoms are numbered from 1, and Z(n - 1) turns a number into an array
 * index.
 */
#include "refine/lsq/cycle_results.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/lsq/limited_shifts.h"
#include "refine/lsq/magnetic_results.h"
#include "refine/lsq/normal_equations.h"
#include "refine/lsq/profile_results.h"
#include "refine/model/integrated_phase_parameters.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {
namespace {

Cycle_Report_Hooks_Type hooks;

std::size_t Z(int i) { return static_cast<std::size_t>(i); }

// The number q is not checked here: callers bound it by NPATT and lim::NPATT first.
bool Active(const Run_Header& h, int q) { return h.Files[Z(q - 1)].Flag == 1; }

// The phase block: header, counts, records, atoms, restraints, magnetic and profile blocks.
// Returns the atom-table flag of the phase.
bool Phase_Block(Cycle_Shift_Pass& pass, int j, const Report_Switches& sw) {
  Pcr_Model& md = Pcr_Model_State();
  Run_Header& h = md.Head;
  Phase_Record& ph = md.Phases[Z(j - 1)];
  const Phase_Symmetry& sym = Symmetry_Of(j);
  Phase_Report_Frame f;
  f.Phase = j;
  f.Switch = sw;
  const int jbt = std::abs(ph.Jbt);
  // Kinds 10 and 15 are magnetic only with a nonzero MagMat. The sign of Jbt is dropped for this
  // choice but counts for Spherical below: Jbt -1 gives jbt 1, so Structural is false and
  // Spherical becomes 1.
  f.Structural = !(jbt == 1 || jbt == 5 || ph.Magnetic_Group_Given || ((jbt == 10 || jbt == 15) && sym.MagMat != 0));
  f.Waves = jbt == 15 && sym.DepMat != 0;
  f.Table = jbt != 2 && jbt != 3;
  f.Level = Atom_Parameter_Level(j);

  const std::string name = ph.Phase_Name;
  if (sw.Listing) {
    units::Write(7, "(' ',87('-'),/,A,I2,A,A70,/,' ',87('-'))", " => Phase ", j, " Name: ", ftext::Fixed(name, 70));
    // The heads hook gets the frame with Spherical and ADP_Trigger still at their defaults, since
    // both are settled further down.
    if (f.Table && hooks.Atom_Table_Heads) hooks.Atom_Table_Heads(f);
  }
  if (sw.Final) {
    std::string dashes(78, '-');
    // A magnetic group is given as "P4_2'/mnm'  number: 136.499", of which the symbol keeps
    // 20 columns: the label of a number that did not fit is left out.
    std::string symbol = ph.Space_Group_Symbol;
    const std::size_t number = symbol.find("number:");
    // The 7 skips the length of "number:". A symbol "Pnma  number:" with only blanks after the
    // label becomes "Pnma"; with a number after it the text is kept, then cut to 20 columns when
    // written.
    if (number != std::string::npos && ftext::Trim(symbol.substr(number + 7)).empty())
      symbol = std::string(ftext::Trim(symbol.substr(0, number)));
    units::Write(8, "(/,A,/,A,I2,1X,A40,A20,/,A,/)", dashes, " => Phase No. ", j, ftext::Fixed(name, 40),
                 ftext::Fixed(symbol, 20), dashes);
    for (int p = 1; p <= h.NPATT && p <= lim::NPATT; ++p) {
      if (!Active(h, p) || ph.Phase_Contribution[Z(p - 1)] != 1) continue;
      const Pattern_Instrument& in = h.Inst[Z(p - 1)];
      // Integrated intensities are of one wavelength, whatever the second of the pattern.
      const bool two = !Integrated_Intensity_Phase(j, p) && std::fabs(in.Lambda[0] - in.Lambda[1]) > 1.0e-6f;
      const char* tag = two ? "/2" : "  ";
      const int count = hooks.Reflection_Count ? hooks.Reflection_Count(j, p) : 0;
      units::Write(8, "(A,I3,A,I6,A,/)", " =>  No. of reflections for pattern#: ", p, ":", count, tag);
    }
  }
  if (sw.Records) {
    units::Write(2, "(A,I1,1X,A30)", "PHAS", j, ftext::Fixed(name, 30));
    units::Write(2, "(A,A20)", "SPGR ", ftext::Fixed(ph.Space_Group_Symbol, 20));
    units::Write(2, "(A,I4)", "NATM ", ph.Nat);
    units::Write(2, "(A,4I4)", "COND ", ph.Jbt, f.Level, ph.Str, ph.Furth);
  }

  // Spherical descriptions and the displacement trigger of a magnetic phase.
  if (!f.Structural && ph.Jbt < 0 && ph.Jbt != -6) f.Spherical = 1;
  if (!f.Structural && ph.Nat > 0) {
    // Atoms are numbered over all phases, so an offset of 5 with Nat 3 scans g = 6 to 8.
    const int first = md.Atom_Offset(j) + 1;
    for (int g = first; g < first + ph.Nat && g <= lim::NATS; ++g) {
      if (md.Atom_Parameters.V(g, atom_slot::Mag_Phase) > 1.0f && ph.Jbt == -6) f.Spherical = 1;
      if (md.Atoms[Z(g - 1)].N_t == 3) {
        f.ADP_Trigger = true;
        break;
      }
    }
  }

  std::vector<Slot_Shifts<64>> atoms;
  // This call stands outside the tests on Nat and on the hook, so shifting does not depend on a
  // block being written. It must come before the atom blocks, which print from the shifts it
  // fills.
  Shift_Phase_Atoms(pass, j, atoms);
  if (ph.Nat > 0 && hooks.Atom_Blocks) hooks.Atom_Blocks(f, atoms);
  if (ph.Dis != 0 && hooks.Distance_Restraints) hooks.Distance_Restraints(f);
  if (ph.Ang != 0 && hooks.Angle_Restraints) hooks.Angle_Restraints(f);
  if (!f.Structural) Write_Magnetic_Cycle_Results(pass, j, f.Spherical, sw.Listing, sw.Final);
  for (int p = 1; p <= h.NPATT && p <= lim::NPATT; ++p) {
    if (!Active(h, p) || ph.Phase_Contribution[Z(p - 1)] != 1) continue;
    // Unlike the other hooks, an unset one here falls back to a built-in writer, so exactly one of
    // the two handles the pair of pattern and phase.
    if (hooks.Profile_Results) hooks.Profile_Results(pass, p, j, sw);
    else Write_Profile_Results(pass, p, j, sw.Listing, sw.Final);
  }
  return f.Table;
}

void Pattern_Block(Cycle_Shift_Pass& pass, int p, int cycle, const Report_Switches& sw) {
  const Run_Header& h = Pcr_Model_State().Head;
  Slot_Shifts<300> g;
  // The globals are shifted before the test on Uni, so a pattern that leaves early through the
  // Laue branch has had its shifts applied too.
  Shift_Pattern_Globals(pass, p, g);
  if (sw.Listing) units::Write(7, "(/,A,I3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", p);
  if (sw.Final) units::Write(8, "(/,A,I3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", p);
  if (h.Pat[Z(p - 1)].Uni == 10) {
    if (hooks.Laue_Globals) hooks.Laue_Globals(p, g, sw);
    return;
  }
  if (hooks.Instrument) hooks.Instrument(p, g, sw);
  if (hooks.Backgrounds) hooks.Backgrounds(p, g, sw);
  if (hooks.Instrument_Terms) hooks.Instrument_Terms(p, g, sw);
  if (hooks.Reliability_Factors) hooks.Reliability_Factors(p, sw.Listing, sw.Final, cycle, Rfactor_Label(p));
}

// The closing lines of a run that refines nothing: its patterns were calculated once, and
// there is no convergence to speak of.
void Write_Calculation_Closing() {
  const char* line = " => Nothing is refined: the patterns are calculated once, at the values read (no convergence to reach)";
  Write_Screen_Line(" ");
  Write_Screen_Line(line);
  units::Write_Record(7, line);
  units::Write_Record(8, line);
}

}  // namespace

Cycle_Report_Hooks_Type& Cycle_Report_Hooks() { return hooks; }

std::string Rfactor_Label(int p) {
  const Run_Header& h = Pcr_Model_State().Head;
  // The range tests come first because Active indexes without checking; a number out of range
  // falls through to "L.S.".
  if (p >= 1 && p <= h.NPATT && p <= lim::NPATT && Active(h, p) && h.Dum == 1) return "M.L.";
  return "L.S.";
}

void Write_Screen_Values(const std::string& text, int value) { Write_Screen_Line(fortio::Format("(A,I6)", text, value)); }

// The type of the argument picks the format. A double would fit neither overload better and would
// not compile, so convert it to float first.
void Write_Screen_Values(const std::string& text, float value) {
  Write_Screen_Line(fortio::Format("(A,G12.5)", text, value));
}

Report_Switches Cycle_Report_Switches(int cycle, int state) {
  const Run_Header& h = Pcr_Model_State().Head;
  Report_Switches sw;
  // Final also forces Listing, and Records needs Final. With NCY 10 and Sho 1, an ordinary cycle 4
  // sets none of the three, while cycle 10 sets Final and Listing, and Records if Rpa is above 0.
  // A run that ends before NCY gets its summary only through one of the closing states.
  sw.Final = cycle == h.NCY || state == Converged_Report || state == Kept_Values_Report || state == Calculated_Report;
  sw.Listing = sw.Final || h.Sho == 0;
  sw.Records = sw.Final && h.Rpa > 0;
  return sw;
}

void Write_Cycle_Results(int cycle, int state, const Normal_Equations& solution) {
  Cycle_Shift_Pass pass;
  Write_Cycle_Results(cycle, state, solution, pass);
}

void Write_Cycle_Results(int cycle, int state, const Normal_Equations& solution, Cycle_Shift_Pass& pass) {
  Pcr_Model& md = Pcr_Model_State();
  Run_Header& h = md.Head;
  // The pass has to be tied to this solution before any block draws shifts from it.
  Begin_Cycle_Shifts(pass, solution);
  const Report_Switches sw = Cycle_Report_Switches(cycle, state);
  // The clamped counts bound the loops below, so a negative count gives no turns and a large one
  // stops at the limit.
  const int npatt = std::clamp(h.NPATT, 0, lim::NPATT);
  const int nph = std::clamp(h.Nph, 0, lim::NPHT);

  if (sw.Listing) units::Write(7, "(' ',120('+'),/,/,A,I4)", " => CYCLE No.: ", cycle);
  // [bound: converged-shifts]
  if (state == 123) {
    Write_Screen_Line(" ");
    Write_Screen_Values(" Convergence reached at this CYCLE !!!!: CYCLE No.", cycle);
    units::Write(7, "(A,/,A)", " =>  Convergence reached at this CYCLE !!!!", " =>  Parameter shifts set to zero");
  }
  if (state == Calculated_Report) Write_Calculation_Closing();
  if (state == Kept_Values_Report)
    units::Write(7, "(A,/,A)", " =>  The values the run ends at (see the lines above), with the deviations of the solution of their cycle",
                 " =>  Parameter shifts set to zero");
  if (sw.Final) {
    units::Write(8, "(/,A,/)", " ==> RESULTS OF REFINEMENT:");
    units::Write(8, "(/,A,I4,/)", " => No. of fitted parameters: ", h.Refined_Parameter_Count);
  }
  if (h.Cry == 0 && hooks.Pattern_Statistics)
    for (int p = 1; p <= npatt; ++p)
      if (Active(h, p) && !h.Pat[Z(p - 1)].Int) hooks.Pattern_Statistics(p);

  // last_table keeps the flag of the last phase treated, not a combination over the phases;
  // inactive phases leave it as it was.
  bool last_table = false, treated = false;
  for (int j = 1; j <= nph; ++j) {
    if (md.Phases[Z(j - 1)].Phase_Inactive) continue;
    last_table = Phase_Block(pass, j, sw);
    treated = true;
  }
  for (int p = 1; p <= npatt; ++p) {
    const Pattern_Header& pat = h.Pat[Z(p - 1)];
    // A pattern with Int set gets a block only when Uni is 10, which Pattern_Block sends down its
    // Laue branch. Other patterns with Int set are passed over.
    if (Active(h, p) && (!pat.Int || pat.Uni == 10)) Pattern_Block(pass, p, cycle, sw);
  }
  if (h.NLI >= 1 && hooks.Linear_Restraints) hooks.Linear_Restraints(sw);

  const float chi2 = h.Chi2_Current;
  // The listing and the summary keep the label as the scripts that read them look for it;
  // the screen spells it.
  const char* chi_label = " => Global user-weigthed Chi2 (Bragg contrib.): ";
  if (sw.Listing) {
    if (pass.Box_Limits && pass.n > 0) Write_Out_Of_Limits_Warning(sw.Final, pass.n, pass.npar);
    units::Write(7, "(/,A,G10.3)", chi_label, chi2);
  }
  if (sw.Final) units::Write(8, "(/,A,G10.3)", chi_label, chi2);
  Write_Screen_Values(" => Global user-weighted Chi2 (Bragg contrib.): ", chi2);
  // The hook is skipped only if Opt is set, a phase was treated and the last one has an atom
  // table. With Opt set and a last phase of Jbt 2, last_table is false and the hook still runs.
  if (!(h.Opt && treated && last_table) && hooks.Bragg_R_Factors) hooks.Bragg_R_Factors(sw.Listing, cycle);
  if (h.Cry == 0 && hooks.Fourier_Filter_Background)
    for (int p = 1; p <= npatt; ++p) {
      const Pattern_Header& pat = h.Pat[Z(p - 1)];
      if (!Active(h, p) || pat.Int || !(pat.Nba == 2 && pat.Background_Sign == -1)) continue;
      const double w = std::round(static_cast<double>(h.Inst[Z(p - 1)].Fourier_Window));
      // The sum is formed in double and clamped before the cast, as 2.0e9 still fits an int. A
      // window of 50.4 rounds to 50, and with 3000 points the scratch length is 4 * 3050 = 12200.
      const double len = 4.0 * (std::clamp(w, -1.0e8, 1.0e8) + Observed_Point_Count(p));
      hooks.Fourier_Filter_Background(p, static_cast<int>(std::clamp(len, 0.0, 2.0e9)));
    }
}

}  // namespace rivano
