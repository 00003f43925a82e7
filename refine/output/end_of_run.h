// What the end of a refinement run shares with the writers of its files: the run values of
// End_Of_Run() (filled by the run driver and the reflection lists, read by the listing and
// exchange-file writers), the 3D-viewer file a phase goes into, the raw counts read back for
// the point files and the seed of a simulated pattern's noise. The end of the run itself
// (Finish_Refinement_Run) drives the writers from the stage above.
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

// Where the 3D-viewer file of phase k goes: its own file on unit 130 + k, or, for a purely
// magnetic phase named by a "magph" key in an earlier phase j, the open file of j (unit
// 130 + j, mode j). Mode 0 plain, -1 magnetic with its own file, -10 nuclear and magnetic.
struct Viewer_Dispatch {
  bool Own_File = true;
  int Unit = 0, Mode = 0;
};
Viewer_Dispatch Viewer_File_Dispatch(int k);

// The points of pattern n that its end-of-run files cover: its point count, held to the
// extent of the pattern arrays; 0 when they are not allocated for it.
int End_Of_Run_Points(int n);

// The raw counts of pattern n read back from its data-file name + ".dat": VAR and Y take
// the pairs of the file, and YC is scaled by VAR(i)/w, w the mean of the new VAR. A head
// that cannot be read leaves the pattern as it was (false, with a screen line); the file
// never fills more points than the pattern holds.
bool Read_Back_Raw_Counts(int n);

// Seeds the random generator from the run's code and n, as the counting noise of the .sim
// file is seeded: one control file gives the same draws wherever it runs.
void Seed_Run_Noise(int n);


}  // namespace rivano
