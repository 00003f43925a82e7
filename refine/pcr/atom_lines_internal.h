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

// N_t (N_type) 4, 5, -4 or -5: the form-factor lines follow (compared as they stand, so
// that no value read from the file is negated).
inline bool Form_Factor_Kind(int n_t) { return n_t == 4 || n_t == 5 || n_t == -4 || n_t == -5; }

// N_type 4, 5 or -5 in the nuclear-and-magnetic layout: the form-factor lines follow.
inline bool Nuclear_Magnetic_Form_Factor(int n_t) { return n_t == 4 || n_t == 5 || n_t == -5; }
// A type whose form factor has radial exponents and a local frame (MULT, DIPO, QUAD, HXAP,
// DISP), in the nuclear-and-magnetic layout.
bool Is_Aspherical_Type(const std::string& typ);

// first + the 6-column label + second, on the screen.
void Atom_Warning(const char* first, const std::string& label, const char* second);
// From the first "#" after the label and the type on, at most 80 characters.
std::string Comment_Of(const std::string& line);
// Error 100 when the atom line gave no label or no type.
bool Label_And_Type(const Atom_Record& a, int iph);
// The reading of atom j (of Nat) failed on a line that begins with a number: the atom
// lines ended before Nat atoms, and the error says so (with the line). Else nothing.
void Atom_Lines_Ended(int iph, int nat, int j, const std::string& line);
// Label, type and comment of an atom line just read, checked.
bool Take_Atom_Line(Atom_Record& a, int iph, const std::string& label, const std::string& typ, const std::string& line);
// The coordinate (skipping the stacking axis, 0 none), B and occupancy warnings.
void Value_Warnings(int g, int skip_axis, float occupancy_below,
                    const char* coordinate = " Warning!!, Fractional coordidate of atom ");
// Moment components (slots 6-11) above 14 muB.
void Moment_Warning(int g);
// Vek within the phase's vectors (their opposites included); with reset, 0 in a phase
// without vectors.
bool Check_Vector(const Phase_Record& ph, Atom_Record& a, bool reset);
// The used-vector flag of the atom's vector (vector 1 for Vek 0) when Mag is not 0.
void Mark_Used_Vector(int iph, const Atom_Record& a);
// The fields of a line of atom g (named by its label and its phase), or of atom j of phase
// iph before its label is read.
Pcr_Fields Atom_Line(std::string names, int g);
Pcr_Fields Atom_Number_Line(std::string names, int iph, int j);
// A values line (its fields named by values) and its codes line of n slots from first.
bool Read_Slots(const Pcr_Fields& values, int g, int first, int n);
// The names of the form-factor lines of atom g: its slots first to first + 6.
Pcr_Fields Form_Factor_Line(int g, int first);
// Slots 13-18 with their codes, then the beta warning.
bool Read_Betas(int g);
// The SASH record lines of atom g of phase iph: the phase's next record.
bool Read_Sash(int iph, int g);
// The five value factors of the phase's atom writers.
std::array<float, 5> Value_Factors(int iph);
void Write_Slots(Pcr_Text& out, int g, int first, int n, const char* fmt, const char* tail = nullptr);
// The next SASH record of phase iph (sash_written of them written so far).
void Write_Sash(Pcr_Text& out, int iph, int& sash_written);

// The magnetic layout (atoms of phase iph after off).
bool Read_Magnetic_Atoms(int iph, int off);
void Write_Magnetic_Atoms(Pcr_Text& out, int iph, int off);
// The nuclear-and-magnetic layout.
bool Read_Nuclear_Magnetic_Atoms(int iph, int off);
void Write_Nuclear_Magnetic_Atoms(Pcr_Text& out, int iph, int off, int& sash_written, int& frames_written);
// The modulated layout.
bool Read_Modulated_Atoms(int iph, int off);
void Write_Modulated_Atoms(Pcr_Text& out, int iph, int off);
// The rigid-body layout.
bool Read_Rigid_Body_Atoms(int iph, int off);
void Write_Rigid_Body_Atoms(Pcr_Text& out, int iph, int off, int& sash_written);

}  // namespace rivano::atoms
