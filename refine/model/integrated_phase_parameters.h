// The per-pattern block of a phase observed through integrated intensities or flipping
// ratios (or of every phase when Cry is 4): scale factors or scale and domain fractions,
// extinction, direct cell and lambda/2; and the fixed scale of profile-matching phases.
#pragma once

namespace rivano {

// Phase p is observed through integrated intensities in pattern n (single-crystal, Laue or
// flipping-ratio data, powder intensities of peak clusters): |Irf(p, n)| = 4, which the
// reader sets for every phase of a run whose Cry is not 0 and for a pattern of integrated
// intensities, or Cry = 4, or |Jtyp(p, n)| = 4. Its slots of the pattern then hold scale
// factors (or a scale and domain fractions), extinction and lambda/2, not a profile; the
// cycle reports and their safeguards read them so. (The job of a phase in a pattern is the
// pattern's Job, 1 for neutrons, so a neutron single crystal has Jtyp 1.)
bool Integrated_Intensity_Phase(int p, int n);

// Irf(p, n) = 4 or Cry = 4: the heading that replaces the profile-parameter heading;
// returns true when it was written.
bool Write_Integrated_Phase_Heading(int p, int n);
// |Jbt| = 2: a refined scale factor of (p, n) is fixed, with a screen line.
void Fix_Profile_Matching_Scale(int p, int n);
// |Irf(p, n)| = 4 or Cry = 4: the scale, extinction, cell and lambda/2 lines.
void Write_Integrated_Phase_Parameters(int p, int n);

}  // namespace rivano
