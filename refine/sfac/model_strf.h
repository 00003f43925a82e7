// The structure-factor view of a phase built from the control-file model: the reduced
// operator set and the symmetry factors of the phase, its independent atoms (slot values,
// refined-parameter numbers and multipliers), the scattering species of the atoms in one
// pattern, and the switches of the phase and pattern that the structure factor reads.
//
// The view is a copy: build it once per cycle (or again after a shift) and hand it to the
// structure-factor routines, which then never read the model themselves.
#pragma once

#include "refine/sfac/magnetic_structure_factor.h"
#include "refine/sfac/modulated_structure_factor.h"
#include "refine/sfac/nuclear_structure_factor.h"
#include "refine/sfac/reflection_strf.h"
#include "refine/sfac/rigid_structure_factor.h"

namespace rivano {

// The structure-factor view of phase `phase` for pattern `pattern` from the current values.
//
// Operators, Cen, K and K^2 come from the phase's symmetry block (the operators kept for
// the phase, centring copies and, for a group centric at the origin, the inverted halves
// left out). Each atom takes its 64 slots, the parameter number of each slot and, when the
// refinement codes are decoded, the multiplier held in the code cell; with the codes in
// their encoded form the numbers are left at 0 (no derivatives). The species of each atom
// is its number in the pattern's scattering table (negative for an object atom); the
// species list is the table's, with the tabulated functions when Nsc of the pattern is
// negative. Derivatives are asked for when parameters are refined, |Cry| < 2 and the
// phase is not Structure_Fixed. Phase or pattern out of range gives an empty view (no
// operators, no atoms).
//
// Atoms whose scattering is a form-factor model (negative species index: SASH atoms and
// objects) get the phase's form-factor function, which reads the slots of `out` where it
// stands: use the view in place (a copy keeps calling on the original).
void Strf_Phase_From_Model(int phase, int pattern, Strf_Phase& out);

// The magnetic view of phase `phase` for pattern `pattern`, for moments given by components
// or by modulus and angles, helices, cones and basis functions (|Jbt| 1, 5, 10 and 15 with
// Isy other than 2): the phase's operators with their magnetic matrices and phases (the
// operators times a time-reversed centre included), the propagation vectors' -k and k ~ -k
// flags, the cell of the pattern, and each atom's slots with its magnetic and nuclear
// species. A phase given by a magnetic space group (|Jbt| 10 with Isy 2, and the magnetic
// mode phases, Jbt -6) gets every operator of its group instead (centre, centring and
// anti-centring copies included) with the rotation each applies to a moment, time
// inversion included; a Jbt -6 phase given by a plain space-group symbol takes the group's
// operators without time inversion. The moments are left to the first structure-factor
// call (not prepared).
void Strf_Mag_Phase_From_Model(int phase, int pattern, Strf_Mag_Phase& out);

// The view of a phase described by symmetry modes (Jbt 6): the nuclear view as the
// reference structure, each atom's label, the polarisation vectors and the amplitudes
// (parameters 98 on of pattern 1) with their parameter numbers and multipliers. The
// positions are built from the amplitudes at the first structure-factor call.
void Strf_Mode_Phase_From_Model(int phase, int pattern, Strf_Mode_Phase& out);

// The same for structural and magnetic modes (Jbt -6): the magnetic-space-group view as
// the reference, the structural vectors and amplitudes, and the magnetic basis vectors
// and amplitudes (those after the structural ones).
void Strf_Mode_Magnetic_Phase_From_Model(int phase, int pattern, Strf_Mode_Magnetic_Phase& out);

// The view of a displacively modulated phase (|Jbt| 15): the nuclear view as its base, each
// atom's waves (the propagation vector and displacement-matrix set of each modulation
// line, the waves' amplitudes in slots 19 on), the propagation vectors with the -k flag
// and the vectors that carry moments, each operator's displacement matrices and phases,
// and a, b, c of the pattern's cell. The base is filled in place in out.Base.
void Strf_Modulated_Phase_From_Model(int phase, int pattern, Strf_Modulated_Phase& out);

// The dispatch record of the same phase and pattern: the job codes, Irf and the nuclear
// view (nuclear must outlive model; the other descriptions are left null).
void Strf_Phase_Model_From_Model(int phase, int pattern, Strf_Phase& nuclear, Strf_Phase_Model& model);

// The same with the magnetic view as well for a phase with moments (|Jbt| 1, 5, 10 or 15,
// a magnetic space group included); both views must outlive model.
void Strf_Phase_Model_From_Model(int phase, int pattern, Strf_Phase& nuclear, Strf_Mag_Phase& magnetic,
                                 Strf_Phase_Model& model);

// Every view a phase's job code can need, filled in place (do not move it while a record
// points into it).
struct Strf_Phase_Views {
  Strf_Phase Nuclear;
  Strf_Mag_Phase Magnetic;
  Strf_Modulated_Phase Modulated;
  Strf_Mode_Phase Modes;
  Strf_Mode_Magnetic_Phase Modes_Magnetic;
  Strf_Rigid_Phase Rigid;
};

// The dispatch record with the nuclear view, the magnetic view of a phase with moments,
// for |Jbt| 15 the modulated view with the vectors' magnetic flags, for Jbt 6 and -6 the
// mode view, and for Jbt 4 the rigid-body view (its group set-up run first).
void Strf_Phase_Model_From_Model(int phase, int pattern, Strf_Phase_Views& views, Strf_Phase_Model& model);

// The set-up of the oriented objects of the model for a cycle: for each atom of type
// "CYLI", "PARA" or "ELLI", in the order of the atoms, the heading "Form factor option", a
// line of "=" and the object's line (label, position, sizes, angles, densities) on unit. The
// objects must be among the first 100 atoms: one beyond them stops the run (after its
// heading) with " Too many form factors ".
void Write_Object_Form_Factor_Setup(int unit);

}  // namespace rivano
