// The lines of the conditions report that say how a phase is refined: output requests,
// integrated intensities, the refinement kind (crystal, magnetic in its descriptions,
// symmetry modes, rigid body, layered, cone model), profile matching with its legality
// check, and the counts of atoms and constraints.
#pragma once

namespace rivano {

struct Refinement_Kind_State {
  // The cycles may stop on a rising Chi2 (Dum = 2) only while this holds; a profile-matching
  // phase with fixed scale clears it for the run.
  bool Divergence_Stop_Allowed = true;
};
Refinement_Kind_State& Refinement_Kind_Data();

// The output request of phase p (Schakal, STRUPLO, clusters), when its More code is set.
void Write_Phase_Output_Request(int p);
// |Irf(p, n)| = 4: the integrated-intensity lines; Str of the phase becomes 0.
void Write_Integrated_Intensity_Lines(int p, int n);
// The refinement-kind chain of phase p (every true test writes its lines).
void Write_Refinement_Kind_Lines(int p);
// Profile matching of phase p in pattern n, nothing for an integrated-intensity pattern.
// |Jbt| = 3 with Irf other than 2 stops the run.
void Write_Profile_Matching_Lines(int p, int n, bool integrated_pattern);
// " =>-------> Data for PHASE:" and the counts of atoms and constraints.
void Write_Phase_Counts(int p);

void Write_Rigid_Body_Banner(int p);
void Write_Cone_Model_Comments(int p);

}  // namespace rivano
