// The end of a refinement run: Finish_Refinement_Run turns the state a finished run left
// into files (the refined control file, the point and profile files, the refined-parameter
// list of the listing, the sequential summary) in one fixed order. The run driver calls it
// once per run, after filling the run values of End_Of_Run() that only it knows.
#pragma once

#include <array>
#include <string>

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
};
End_Of_Run_State& End_Of_Run();

// nphase_slots: phase slots of the weight-fraction work arrays (the driver passes 16).
void Finish_Refinement_Run(int& nphase_slots);

// The name of a run file of pattern n: the code, "_" and n in multi-pattern runs, then ext.
std::string Run_File_Name(int n, const std::string& ext);

}  // namespace rivano
