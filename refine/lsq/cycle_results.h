// Write_Cycle_Results: the report of a least-squares cycle. In one pass over the model it
// moves every refined value by its shift (shift_application.h) and writes the cycle's
// report: the listing (unit 7) on every cycle unless short output is asked for, the
// summary (unit 8) and the run-parameter records (unit 2) on the final cycle, and a few
// screen lines. This module holds the frame: the switches, the order of the blocks, the
// phase header, the pattern header and the closing lines. The blocks of atoms,
// restraints, instrument, backgrounds, Laue globals, R-factors and the like are written by
// their own modules, reached through Cycle_Report_Hooks(): the instrument, background and
// calibration blocks of a powder pattern are there from the start, and a block whose hook
// is not set is left out of the report (its values are moved all the same).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "refine/lsq/pattern_report.h"
#include "refine/lsq/report_common.h"
#include "refine/lsq/shift_application.h"

namespace rivano {

struct Normal_Equations;


// What the phase block settles for the blocks of one phase.
struct Phase_Report_Frame {
  int Phase = 1;
  float sx = 1.0f, sy = 1.0f, sz = 1.0f, sB = 1.0f;   // coordinate scales of the printed positions
  bool Structural = true;      // false: a magnetic phase for this report
  bool Waves = false;          // displacement waves
  bool Table = true;           // the phase has an atom table
  bool ADP_Trigger = false;
  int Spherical = 0;           // the magnetic-phase flag: spherical descriptions of the moments
  int Level = 0;               // atom-parameter level
  Report_Switches Switch;
};

// The atom blocks of a phase and the global block of a Laue or single-crystal pattern
// (atom_report, laue_report): the default hooks.
void Write_Atom_Table_Heads(const Phase_Report_Frame& f);
void Write_Atom_Blocks(const Phase_Report_Frame& f, const std::vector<Slot_Shifts<64>>& shifts);
void Write_Laue_Globals(int pattern, const Slot_Shifts<300>& sh, const Report_Switches& sw);

struct Cycle_Report_Hooks_Type {
  std::function<void(int pattern)> Pattern_Statistics;
  // The phase's number of reflections (integrated ones when integrated) for a pattern.
  std::function<int(int phase, int pattern)> Reflection_Count;
  // The site multiplicity of atom g (atoms numbered over all phases), for the atom tables.
  std::function<int(int atom)> Site_Multiplicity;
  std::function<void(const Phase_Report_Frame&)> Atom_Table_Heads = Write_Atom_Table_Heads;
  // Positions, occupancies, waves, anisotropic or rigid-body and form-factor blocks.
  std::function<void(const Phase_Report_Frame&, const std::vector<Slot_Shifts<64>>&)> Atom_Blocks =
      Write_Atom_Blocks;
  std::function<void(const Phase_Report_Frame&)> Distance_Restraints, Angle_Restraints;
  // Pattern blocks, with the shifts of the 300 global slots.
  std::function<void(int pattern, const Slot_Shifts<300>&, const Report_Switches&)> Laue_Globals = Write_Laue_Globals,
      Instrument = Write_Instrument_Report, Backgrounds = Write_Background_Report,
      Instrument_Terms = Write_Calibration_Report;
  std::function<void(int pattern, bool listing, bool final, int cycle, const std::string& label)> Reliability_Factors;
  std::function<void(const Report_Switches&)> Linear_Restraints;
  std::function<void(bool listing, int cycle)> Bragg_R_Factors;
  std::function<void(int pattern, int scratch)> Fourier_Filter_Background;
  // The profile block of a phase in a pattern; Write_Profile_Results when not set.
  std::function<void(Cycle_Shift_Pass&, int pattern, int phase, const Report_Switches&)> Profile_Results;
};
Cycle_Report_Hooks_Type& Cycle_Report_Hooks();

// The switches for a cycle (state Converged_Report, Kept_Values_Report or Calculated_Report:
// a closing report).
Report_Switches Cycle_Report_Switches(int cycle, int state);

// The report of cycle `cycle` from the solution of its normal equations. The pass is
// kept for the caller (recorded flags, out-of-limit count).
void Write_Cycle_Results(int cycle, int state, const Normal_Equations& solution, Cycle_Shift_Pass& pass);
void Write_Cycle_Results(int cycle, int state, const Normal_Equations& solution);

// The R-factor label of pattern p ("M.L." for an active pattern with Dum 1).
std::string Rfactor_Label(int p);

// The number of observed points of a pattern.
int Observed_Point_Count(int pattern);

// A screen line with a number after the text, in integer or real form.
void Write_Screen_Values(const std::string& text, int value);
void Write_Screen_Values(const std::string& text, float value);

}  // namespace rivano
