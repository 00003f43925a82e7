// Flags and small derived values of each pattern that the run set-up fixes and the later
// stages and the cycles read: X-ray pattern, special background, calculated pattern and
// the anomalous-dispersion column. Reset at the start of every run.
#pragma once

namespace rivano {

struct Pattern_Run_Flags {
  bool X_Ray_Pattern = false;        // Job 0, or 2 (calculation of an X-ray pattern)
  bool Special_Background = false;   // |Nba| 1 with sign +1, or |Nba| 2, 3 with sign -1
  bool Calculated_Pattern = false;   // the pattern is calculated, not read
  int Anomalous_Column = 0;          // 0 none, 1 Cr, 2 Fe, 3 Cu, 4 Mo, 5 Ag
};

// Flags of pattern n (1..NPATT).
Pattern_Run_Flags& Run_Flags(int n);
void Reset_Run_Flags();

}  // namespace rivano
