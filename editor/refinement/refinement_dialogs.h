// The Refinement dialog's sub-dialogs that this build holds.
#pragma once

namespace cardel {

// The atoms of a phase whose |Jbt| is 0 or 2 (positions, thermal factors, occupancies,
// anisotropic betas and form-factor coefficients).
void Show_Nuclear_Atoms_Dialog(int phase);
void Register_Atom_Dialogs();

// The profile parameters of a phase in a pattern (scale, cell, widths, shape, asymmetry,
// preferred orientation).
void Show_Profile_Parameters_Dialog(int phase, int pattern);
void Register_Profile_Dialogs();

// The instrumental parameters of pattern q (zero, calibration terms, wavelength or bank
// angle, crossover terms).
void Show_Instrumental_Parameters_Dialog(int q);
void Register_Instrumental_Dialogs();

// The atom limit of the editor's model (all phases together).
int Editor_Atom_Limit();
// Gives phase `phase` n atom rows in the shared table: the rows of the later phases move
// with their atoms; new rows start blank and fixed. False (nothing moved) when the total
// would pass the limit.
bool Resize_Phase_Atoms(int phase, int n);

}  // namespace cardel
