// The Refinement dialog's sub-dialogs that this build holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cardel {

// Refinement: cycles, relaxation factors and the pages of patterns and phases.
void Show_Refinement_Dialog();
void Register_Refinement_Dialogs();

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

// The background of pattern q: points (|Nba| >= 2, or cubic splines) or coefficients.
inline constexpr int Max_Background_Points = 277;
struct Background_Point {
  float position = 0, height = 0, code = 0;
};
void Show_Background_Points_Dialog(int q);
void Show_Background_Coefficients_Dialog(int q);
void Register_Background_Dialogs();
// The points of a background file's text: lines of two numbers (position, height) or
// three (and the height's code), other lines and those beginning with a blank or "!"
// skipped. The number of points, negated when a line had three numbers; below
// -Max_Background_Points when the file holds more points than a pattern can.
int Background_Points_From_Text(std::string_view text, std::vector<Background_Point>& points);

// Integrated intensities of a phase in a pattern; micro-absorption of a pattern.
void Show_Integrated_Intensities_Dialog(int phase, int pattern);
void Show_Micro_Absorption_Dialog(int q);
void Register_Intensity_Dialogs();

// The propagation vectors of a phase.
void Show_Kvector_Dialog(int phase);
void Register_Kvector_Dialogs();

// The further parameters of a phase in a pattern.
void Show_Further_Parameters_Dialog(int phase, int pattern);
void Register_Further_Dialogs();

// The hkl-dependent peak shifts of a phase in a pattern; the labels of the general
// formulation's grid for a ModS code (the page 261 selected; other codes do nothing).
void Show_Hkl_Shifts_Dialog(int phase, int pattern);
void Label_Shift_Coefficients(int mods);
void Register_Hkl_Shifts_Dialogs();

// The microstructure (size and strain) of a phase in a pattern; the labels of the quartic
// strain grid (page 269) and of the size harmonics grid (page 280) for a model code.
void Show_Size_Strain_Dialog(int phase, int pattern);
void Label_Strain_Coefficients(int strain_model);
void Label_Size_Harmonics(int size_model);
void Register_Size_Strain_Dialogs();

// The atoms of a magnetic phase with cone moments (|Jbt| 5).
void Show_Cone_Atoms_Dialog(int phase);
void Register_Cone_Atom_Dialogs();

// The atoms of a phase of free atoms and rigid blocks (|Jbt| 4), and the label rule that
// tells them apart: the number a label carries (0 when none) and a block's name.
void Show_Rigid_Body_Atoms_Dialog(int phase);
void Register_Rigid_Body_Dialogs();
int Rigid_Label_Number(std::string_view label);
std::string Rigid_Block_Name(std::string_view label);

// The atoms of a purely magnetic phase (|Jbt| 1).
void Show_Magnetic_Atoms_Dialog(int phase);
void Register_Magnetic_Atom_Dialogs();

// The atoms of a nuclear and magnetic phase (|Jbt| 10).
void Show_Nuclear_Magnetic_Atoms_Dialog(int phase);
void Register_Nuclear_Magnetic_Dialogs();

// The atoms of a modulated phase (|Jbt| 15), and the error of an atom given more waves
// than it holds (atom numbered within the phase).
void Show_Modulated_Atoms_Dialog(int phase);
void Register_Modulated_Atom_Dialogs();
std::string Too_Many_Waves_Message(int atom);

// The atoms of a phase refined through symmetry-mode amplitudes (|Jbt| 6), with its
// polarisation vectors and amplitudes.
void Show_Mode_Atoms_Dialog(int phase);
void Register_Mode_Atom_Dialogs();

// The atom limit of the editor's model (all phases together).
int Editor_Atom_Limit();
// Gives phase `phase` n atom rows in the shared table: the rows of the later phases move
// with their atoms; new rows start blank and fixed. False (nothing moved) when the total
// would pass the limit.
bool Resize_Phase_Atoms(int phase, int n);
// Resize_Phase_Atoms for the OK of an atoms dialog: when the total would pass the limit, the
// error box says so and the dialog is selected again.
bool Resize_Phase_Atoms_In_Dialog(int phase, int n, int dialog);

}  // namespace cardel
