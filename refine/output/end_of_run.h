// The end of a refinement run: Finish_Refinement_Run turns the state a finished run left
// into files (the refined control file, the point and profile files, the refined-parameter
// list of the listing, the sequential summary) in one fixed order. The run driver calls it
// once per run, after filling the run values of End_Of_Run() that only it knows.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refine/dims/dimension_limits.h"

namespace rivano {

struct End_Of_Run_State {
  // Result tables by pattern and phase, cleared on entry and filled by the reflection
  // lists: Bragg R-factor, RF-factor, intensity chi-square, sum of observed intensities.
  std::array<std::array<float, NPHT>, NPATT> R_Bragg{}, R_F{}, Chi2_Int{}, Sum_Obs{};
  // Per pattern: the largest intensity (observed, or calculated with background) and the
  // smallest background.
  std::array<float, NPATT> Ymax{}, Ymin{};
  bool All_Refined_Patterns = true;
  int Anomalous_Reference = 0;
  bool Anomalous = false;
  // Set by the run driver before the call.
  float Chi2_Initial = 0, Chi2_Final = 0;
  bool Sequential_Mode = false;
  int Sequential_Run_Counter = 0;
  int Refined_Parameters = 0;
  // The run was started by the sequential mode with the calculated pattern asked for.
  bool Sequential_Calc_Output = false;
  // Per pattern: the bank goes into the time-of-flight resolution template.
  std::array<bool, NPATT> Tof_Template{};
  // Per pattern and reflection entry (entry e at [e - 1]), set by the cycles: the variance of
  // the fraction by which a free intensity may move, from the joint equations of the last
  // cycle with the parameters refined together; 0 (or no entry) where there is none.
  std::array<std::vector<double>, NPATT> Free_Intensity_Variance{};
};
End_Of_Run_State& End_Of_Run();

// nphase_slots: phase slots of the weight-fraction work arrays (the driver passes 16).
void Finish_Refinement_Run(int& nphase_slots);

// Opens a run file through Open_Run_File; a failed open ends the program through the stop
// box with the prepared text (false is returned when the stop does not end it).
bool Open_End_Of_Run_File(int option, int n, int q = 0, std::optional<std::string_view> kind = std::nullopt);

// Where the 3D-viewer file of phase k goes: its own file on unit 130 + k, or, for a purely
// magnetic phase named by a "magph" key in an earlier phase j, the open file of j (unit
// 130 + j, mode j). Mode 0 plain, -1 magnetic with its own file, -10 nuclear and magnetic.
struct Viewer_Dispatch {
  bool Own_File = true;
  int Unit = 0, Mode = 0;
};
Viewer_Dispatch Viewer_File_Dispatch(int k);

// The raw counts of pattern n read back from its data-file name + ".dat": VAR and Y take
// the pairs of the file, and YC is scaled by VAR(i)/w, w the mean of the new VAR. A head
// that cannot be read leaves the pattern as it was (false, with a screen line); the file
// never fills more points than the pattern holds.
bool Read_Back_Raw_Counts(int n);

// Seeds the random generator from the run's code and n, as the counting noise of the .sim
// file is seeded: one control file gives the same draws wherever it runs.
void Seed_Run_Noise(int n);

// The name of a run file of pattern n: the code, "_" and n in multi-pattern runs, then ext.
std::string Run_File_Name(int n, const std::string& ext);

}  // namespace rivano
