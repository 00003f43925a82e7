// The report of the atom parameters of a phase after a cycle: positions, isotropic
// displacements and occupancies, the orientation angles of rigid-body atoms, the
// displacement waves, the anisotropic displacements (with the eigen-analysis of each
// atom's displacement tensor) or the internal coordinates of rigid-body atoms, and the
// form-factor parameters with the moments they carry. The values have been moved by
// Shift_Phase_Atoms; these routines write the listing (unit 7), the summary (unit 8) and
// the ATOM records (unit 2).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "refine/lsq/report_common.h"
#include "refine/lsq/shift_application.h"

namespace rivano {

struct Atom_Report_Entry {
  std::string Label;            // 6 characters
  std::string Type;             // 4 characters: DISP, DIPO, HXAP, QUAD and MULT carry a moment
  int In = 0, Fin = 0, Spc = 0;
  int Mult = 0;                 // multiplicity, the summary's Mult column
  int N_t = 0;
  int DEG = 0, KIND = 0;        // rigid-body atoms: angles in degrees when DEG >= 1
  int Nki = 0;                  // displacement waves
  Slot_Source Slots;            // the 64 slots of the atom
};

struct Atom_Phase_Report {
  int Jbt = 0;
  bool Atom_Table = true;       // the phase has an atom table
  bool Displacement_Waves = false;
  bool Any_Active_Pattern = true;
  std::array<float, 4> Scale{1.0f, 1.0f, 1.0f, 1.0f};   // sx, sy, sz, sB
  gemlat::Cell_Type Cell{};
  std::vector<Atom_Report_Entry> Atoms;
};

// The phase's atoms from the model, the shifts of each atom from the shift pass (one block
// per atom). Multiplicity, DEG and KIND are left at 0 and the scales at 1 for the caller.
Atom_Phase_Report Atom_Report_From_Model(int phase, const std::vector<Slot_Shifts<64>>& shifts);

// Column heads of the atom tables (listing when the phase has an atom table; summary when
// final too).
void Write_Atom_Column_Heads(const Atom_Phase_Report& rep, const Report_Switches& sw);
// Positions, B and occupancy of every atom, with the orientation angles of rigid bodies.
void Write_Atom_Positions(const Atom_Phase_Report& rep, const Report_Switches& sw);
// The displacement waves of every atom (atom table and waves).
void Write_Displacement_Waves(const Atom_Phase_Report& rep, const Report_Switches& sw);
// Anisotropic betas (with the eigen-analysis in the summary) or rigid-body internal
// coordinates.
void Write_Anisotropic_Block(const Atom_Phase_Report& rep, const Report_Switches& sw);
// Form-factor parameters, betas and moments of atom-parameter levels 3 and 4.
void Write_Form_Factor_Block(const Atom_Phase_Report& rep, const Report_Switches& sw);

// Principal axes of the displacement tensor of one atom from its betas x 1E4 (b11, b22,
// b33, b12, b13, b23), with Uequiv and Bequiv, to the listing.
void Write_U_Eigen_Analysis(const gemlat::Cell_Type& cell, const std::array<float, 6>& B);

// The integer part of x (toward zero), held within the range of int.
int Integer_Part(float x);

}  // namespace rivano
