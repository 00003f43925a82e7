// The structure factor of a job-code-4 phase: free atoms, rigid groups, satellite groups and
// TLS groups. The view of the phase is prepared once per cycle after the group set-up has
// regenerated the positions: every group atom becomes an independent atom at its generated
// position (with its TLS betas, when its group has T, L and S), and the derivatives of the
// positions and betas with respect to the group parameters are worked out once, as linear
// terms per atom. A reflection then costs one independent-atom structure factor with slot
// derivatives and one contraction of those terms, and reads nothing but the view, so
// reflections may be computed on several threads with the same results as on one.
//
// The group parameters are the origin, the three orientation angles and the internal
// coordinates of every atom (and, for a satellite group, those of its reference group that
// move its reference atoms), and the 21 values of a TLS block (phase parameters from 98 on).
// The derivatives are those of the set-up's own construction, the TLS betas included: a
// rotation or an internal coordinate that moves an atom also changes its TLS tensor.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "refine/sfac/nuclear_structure_factor.h"

namespace rivano {

// One refined parameter acting on one atom: d fc2 / d p = Dx . d fc2/dx + Dbeta . d fc2/dbeta
// (fractional position x, betas 11 22 33 12 13 23), the multiplier included.
struct Rigid_Atom_Term {
  int Number = 0;
  std::array<double, 3> Dx{};
  std::array<double, 6> Dbeta{};
};

// A slot of an atom whose derivative goes straight to its parameter: B, occupancy, and for
// free atoms their betas and form-factor values.
struct Rigid_Direct_Slot {
  int Slot = 0;     // 1..64
  int Number = 0;
  double Multiplier = 1;
};

struct Rigid_Atom_Terms {
  std::vector<Rigid_Atom_Term> Terms;
  std::vector<Rigid_Direct_Slot> Direct;
};

struct Strf_Rigid_Phase {
  Strf_Phase Base;                       // every atom at its generated position
  std::vector<Rigid_Atom_Terms> Atoms;   // parallel to Base.Atoms
  bool Ready = false;                    // false: the set-up stopped, nothing to compute
};

// Runs the group set-up of phase `phase` (n_atoms atoms after row offset) for pattern
// `pattern` and fills out from the model: out.Base must already hold the phase's operators,
// species and switches, and atoms with their species and operator ranges (their slots are
// replaced). Writes the orientation file when the run has written none yet. Molecule groups
// (option 4) are placed from their Z-matrices; a faulty molecule stops the run.
//
// For the searches (search true) the view is lighter: no TLS displacement of group atoms, no
// object form factors, no phase angle, no derivatives and no orientation file; the
// positions are those of the same set-up, so a search and the refinement see one model.
void Prepare_Rigid_Body_Phase(int pattern, int phase, int n_atoms, int offset, Strf_Rigid_Phase& out,
                              bool search = false);

// The view of phase `phase` for pattern `pattern` from the model (the set-up included).
void Strf_Rigid_Phase_From_Model(int phase, int pattern, Strf_Rigid_Phase& out);

// F(h) and fc2 of reflection hkl as Calc_Strf_Nuclear; deriv[n-1] receives d fc2 / d p of
// every refined parameter p of the phase (deriv may be empty: no derivatives).
Strf_Result Calc_Strf_Rigid_Body(const Strf_Rigid_Phase& ph, const std::array<double, 3>& hkl, double ss,
                                 double asfa, double bsfa, std::span<float> deriv);

// The squared structure factor of a search view (no derivatives), with A and B times K for
// the reflection arrays in the result (or the fixed part of Irf 3 and -4 added).
Strf_Result Calc_Strf_Rigid_Body_Anneal(const Strf_Rigid_Phase& ph, const std::array<double, 3>& hkl, double ss,
                                        double asfa, double bsfa);

}  // namespace rivano
