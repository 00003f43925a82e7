// The per-pattern block of a phase observed through integrated intensities or flipping
// ratios (or of every phase when Cry is 4): scale factors or scale and domain fractions,
// extinction, direct cell and lambda/2; and the fixed scale of profile-matching phases.
#pragma once

namespace rivano {

// Irf(p, n) = 4 or Cry = 4: the heading that replaces the profile-parameter heading;
// returns true when it was written.
bool Write_Integrated_Phase_Heading(int p, int n);
// |Jbt| = 2: a refined scale factor of (p, n) is fixed, with a screen line.
void Fix_Profile_Matching_Scale(int p, int n);
// |Irf(p, n)| = 4 or Cry = 4: the scale, extinction, cell and lambda/2 lines.
void Write_Integrated_Phase_Parameters(int p, int n);

}  // namespace rivano
