// What the atom layouts share: model access, the warnings, comments, value and code
// lines, and the writer's value factors.
#pragma once

#include <array>
#include <string>

#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano::atoms {

Phase_Record& Ph(int iph);
Atom_Record& Atom(int g);
Atom_Parameter_Array& AP();
std::string Trimmed(std::string_view s);

// first + the 6-column label + second, on the screen.
void Atom_Warning(const char* first, const std::string& label, const char* second);
// From the first "#" after the label and the type on, at most 80 characters.
std::string Comment_Of(const std::string& line);
// Error 100 when the atom line gave no label or no type.
bool Label_And_Type(const Atom_Record& a, int iph);
// A values line and its codes line of n slots from first.
bool Read_Slots(int g, int first, int n);
// Slots 13-18 with their codes, then the beta warning.
bool Read_Betas(int g);
// The SASH record lines of atom g.
bool Read_Sash(int g);
// The five value factors of the phase's atom writers.
std::array<float, 5> Value_Factors(int iph);
void Write_Slots(Pcr_Text& out, int g, int first, int n, const char* fmt, const char* tail = nullptr);
void Write_Sash(Pcr_Text& out, int& sash_written);

// The magnetic layout (atoms of phase iph after off).
bool Read_Magnetic_Atoms(int iph, int off);
void Write_Magnetic_Atoms(Pcr_Text& out, int iph, int off);
// The nuclear-and-magnetic layout.
bool Read_Nuclear_Magnetic_Atoms(int iph, int off);
void Write_Nuclear_Magnetic_Atoms(Pcr_Text& out, int iph, int off, int& sash_written, int& frames_written);
// The rigid-body layout.
bool Read_Rigid_Body_Atoms(int iph, int off);
void Write_Rigid_Body_Atoms(Pcr_Text& out, int iph, int off, int& sash_written);

}  // namespace rivano::atoms
