// The atom section of a phase block: the atom lines in the layout that the phase's Jbt
// chooses, the cell-transformation lines that close the section, and the CONN display
// instructions of the atom comments.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

constexpr int kMaxSashRecords = 50;
constexpr int kMaxSashTerms = 12;
constexpr int kMaxLocalFrames = 50;
constexpr int kMaxModulationLines = 6;

// A form factor of spherical-harmonic terms (atoms of type SASH).
struct Sash_Record {
  std::string Kind;                                 // "ylmp" or "klj"
  int N = 0;                                        // terms
  std::array<std::array<int, 3>, kMaxSashTerms> Terms{};
  std::array<float, 9> Frame{};                     // local axes, column by column
};

// The radial exponents and the local frame of an aspherical form factor (multipoles and
// orbitals).
struct Local_Frame_Record {
  int By_Atoms = 0;                 // -1: the frame line names atoms and is kept as written
  std::string Frame_Line;
  std::array<int, 6> Exponents{};
  float Angle = 0.0f;
  std::array<float, 3> Axis{};
};

// (a',b',c') from (a,b,c) and the origin shift of a phase (|Jdi| = 2).
struct Cell_Transformation {
  std::array<std::array<float, 3>, 3> M{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<float, 3> T{};
};

struct Atom_Section_State {
  // Per phase: the SASH records of its SASH atoms and the local frames of its aspherical
  // atoms, each in the order of the atoms that hold them. Over the phases in use, in file
  // order, they are numbered 1, 2, ... (the number an atom's Spc holds), so a phase that
  // leaves or moves takes its own records with it and the other phases keep theirs.
  std::array<std::vector<Sash_Record>, lim::NPHT> Sash{};
  std::array<Cell_Transformation, lim::NPHT> Transform{};
  std::array<std::vector<Local_Frame_Record>, lim::NPHT> Frames{};
  // Per phase and propagation vector: some magnetic atom uses the vector.
  std::array<std::vector<int>, lim::NPHT> Used_Vector{};
  // Per phase and propagation vector (from 0) of a modulated phase: some modulation line
  // uses the vector (vector 0 always).
  std::array<std::vector<int>, lim::NPHT> Modulation_Vector{};
  // Per phase: the run set-up holds the angles of the rigid groups in radians (the writer
  // turns them back into degrees).
  std::array<bool, lim::NPHT> Rigid_Radians{};
  // Per phase: the stacking coordinate of a layered phase has been turned from the length
  // on the file into a fraction (the writer then multiplies it back).
  std::array<bool, lim::NPHT> Layer_Fractional{};
};
Atom_Section_State& Atom_Section_Data();
void Reset_Atom_Sections();

// The records of the phases in use (1 .. Nph) in file order: how many there are, how many
// the phases before phase iph hold, and record n (from 1; null outside 1 .. the count).
int Sash_Record_Count();
int Sash_Records_Before(int iph);
const Sash_Record* Numbered_Sash_Record(int n);
int Local_Frame_Count();
int Local_Frames_Before(int iph);
const Local_Frame_Record* Numbered_Local_Frame(int n);

// Whether the atom section of phase iph holds a SASH record or a local frame for its atom
// a: the atoms whose lines the reader follows with those records in the phase's layout.
bool Atom_Takes_Sash_Record(int iph, const Atom_Record& a);
bool Atom_Takes_Local_Frame(int iph, const Atom_Record& a);

// The Spc of every atom that holds a record, over phases 1 .. nph, set to its record's
// number, as the reader numbers them (after a phase was removed, copied or moved).
void Number_Atom_Records(int nph);

// The run set-up of a layered phase: the coordinate along the stacking axis, read as a
// length, becomes a fraction of the cell length.
void Layer_Coordinates_To_Fractions(int iph);

// The run set-up of a rigid-body phase: the group angles held in degrees become radians
// (the writer turns them back); so do the limits, values and steps of the limited
// parameters whose values are those angles (marked in VL_Ch).
void Rigid_Body_Angles_To_Radians(int iph);

// The atom slots of a rigid group's atom that hold angles: the orientation angles of the
// group's first atom (head) and the angular internal coordinates of its KIND.
std::vector<int> Rigid_Angle_Slots(bool head, int kind);
// The phase in which parameter number n, at its first atom location (the location a search
// draws and sets), is an angle of a rigid group given in degrees (DEG 1), the run holding it
// in radians; 0 when that location is anything else or n is carried by no atom.
int Rigid_Angle_Phase(int n);

// True when the phase loop reads an atom section for phase iph (|Jbt| 3 has none, nor
// |Jbt| 2 without atoms).
bool Phase_Has_Atom_Section(int iph);

// Reads the atoms of phase iph, then its transformation lines, then normalises the CONN
// instructions of its comments. False on a fault (error code and messages set).
bool Read_Atom_Section(int iph);

// Writes the atom section of phase iph (nothing when it has no atoms), each of its SASH
// and aspherical atoms with the next of the phase's own records.
void Write_Atom_Section(Pcr_Text& out, int iph);

// Rigid-group labels: the first atom of a group (its number is 1: O1, Fe1, O01), and an
// atom outside every group (no digit 1-9 up to the last non-blank character).
bool Is_First_Numbered_Label(std::string_view text);
bool Is_Unnumbered_Label(std::string_view text);

// The CONN normalisation of one comment: the two element symbols after CONN in their
// chemical case, charges blanked.
void Normalise_Conn_Comment(std::string& comment);

}  // namespace rivano
