// Run_Refinement: one refinement of one control file, from the start line to the end line.
//
// The run takes what it runs from its request: the control file's code, pattern 1's data
// file when the front end knows it, and the options of a run of a sequential series. At its
// start it sets the run context (Pcr_Context()), the sequential options of the end of the
// run and the temperature file from the request; an earlier run's values there do not
// reach it. It opens <code>.pcr on unit 1, the listing <code>.out on unit 7 and the summary
// <code>.sum on unit 8, writes the banner and the start date, reads the control file, sets
// the run up, runs the method the control file chooses (|Cry| 3 simulated annealing, 2
// Monte Carlo search, anything else the least-squares cycles), writes the end-of-run output
// unless the cycles ended abnormally, reports the time taken and the end date, and closes
// units 7 and 8. Fatal conditions end the program through the stop box (or, for a front end
// that goes on after a stopped run, the run: Abandon_Stopped_Run); the call never returns an
// error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "refine/run/pattern_temperature.h"

namespace rivano {

// What one run runs, as the front end (the console or windowed program, the sequential
// mode) builds it.
struct Run_Request {
  std::string Code{};               // the control file's name without ".pcr" (it may hold a folder)
  // Pattern 1's data file, name and extension apart; a blank name leaves it to the control
  // file (the code's own data file), a blank extension to the formats tried in turn.
  std::string Data_Name{}, Data_Ext{};
  bool Sequential = false;          // one run of a series over numbered data files
  bool Multi_Pattern = false;       // the series' option "multi_pattern"
  int Sequential_Run_Counter = 0;   // the run's place in its series, 0 for the first
  bool Sequential_Calc_Output = false;          // the series keeps each calculated pattern
  bool Keep_Reflection_Lists = false;           // the series keeps each run's reflection files
  Temperature_File_Settings Temperature_File{}; // the series' "-temp" file
  std::optional<int> Live_Plot{};   // the windowed program's live plot of the cycles
};

void Run_Refinement(const Run_Request& request);

// Whether the last run that a stop ended stopped before its data were read, on its control
// file: the file that cannot be opened or read, the code's lock held by another run, the
// listing that cannot be opened. Every run of the same code would stop there again.
bool Run_Stopped_On_Control_File();

// What a run that a stop ended leaves behind, cleared for a front end that goes on after it
// (the windowed program, whose stop of a run ends the run only): the run's lock released,
// every file it had open closed (one it was writing to replace another abandoned, the old
// one kept whole), the request file and the lines kept for the stop dropped.
void Abandon_Stopped_Run();

}  // namespace rivano
