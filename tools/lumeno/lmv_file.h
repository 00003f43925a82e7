// The viewer's structure file (.lmv, and the library's .gmx read the same way): a loose
// keyword text, read into the file model below and written back from it.
//
// The model holds what a file describes before the scene builds display objects from it:
// cell, box, space group (symbol or operator texts), atoms, bond and polyhedron
// lines, the view and the magnetic block (lattice, propagation vectors, operator
// and moment-operator texts, magnetic atoms with their Fourier terms).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace lumeno {

constexpr int Max_Operator_Texts = 384;   // generators, outer and magnetic operators
constexpr int Max_Kvectors = 24;          // propagation vectors of a magnetic block
constexpr int Max_Msym_Sets = 24;         // moment-operator sets of one operator
constexpr int Max_Skp_Terms = 24;         // Fourier terms of one magnetic atom

using Colour4 = std::array<float, 4>;

struct Lmv_Atom {
  std::string Label;     // up to 10 characters
  std::string Symbol;    // up to 2 characters
  std::array<float, 3> Position{};
  float Radius = 1.0f;
  bool Has_Colour = false;
  Colour4 Colour{};
  bool Hidden = false;
};

struct Lmv_Bond {
  bool Is_Conn = false;  // CONN: between elements; BOND: between labels
  std::string Label1, Label2;
  float Dmin = 0, Dmax = 0, Radius = 1.0f;
  bool Has_Colour = false;
  Colour4 Colour{};
  bool Hidden = false;
};

struct Lmv_Poly {
  std::string Label;
  bool Has_Colour = false;
  Colour4 Colour{};
  bool Hidden = false;
  bool Edge = false;            // EDGE: draw the edges, EDGECOL their colour, RADIUS their width
  std::array<float, 3> Edge_Colour{};
  float Edge_Width = 1.0f;
};

struct Lmv_Skp {
  int Ik = 1, Ic = 1;
  std::array<float, 3> Re{}, Im{};
  float Phase = 0;
  Colour4 Colour{};
};

struct Lmv_Mag_Atom {
  std::string Label, Symbol;
  std::array<float, 3> Position{};
  float Scale = 1.0f;
  bool Grouped = false;
  bool Hidden = false;
  bool Envelope = false, Edge = false;     // ENVELOP, EDGE
  bool Has_Envelope_Colour = false;        // ENVELOPCOL read
  Colour4 Envelope_Colour{};
  std::array<float, 3> Edge_Colour{};      // EDGECOL
  float Radius = 1.0f;                     // the outline width
  std::vector<Lmv_Skp> Terms;
};

struct Lmv_Model {
  bool Has_Cell = false;
  std::array<float, 6> Cell{10, 10, 10, 90, 90, 90};
  bool Cell_Hidden = false, Cell_Multiple = false;
  std::array<float, 6> Box{-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f};
  std::string Space_Group = "P 1";           // blank when the operators below define it
  std::vector<std::string> Generators;        // GENR texts
  std::vector<std::string> Operators;         // outer SYMM texts (complete list)
  std::array<float, 4> View{1, 0, 0, 0};     // quaternion (s, x, y, z)
  Colour4 Background{1, 1, 1, 1};
  bool Molecule = false;       // MOLECULE: positions kept as given, box fitted to the atoms
  bool Arrow_Disp = false;     // ARROW_DISP: moment arrows start at the atom
  std::vector<Lmv_Atom> Atoms;
  std::vector<Lmv_Bond> Bonds;
  std::vector<Lmv_Poly> Polys;
  char Mag_Lattice = 'P';
  bool Mag_Centric = false;
  std::vector<std::array<float, 3>> Kvectors;
  std::vector<std::string> Mag_Symm;                   // operator texts
  std::vector<std::vector<std::string>> Mag_Msym;      // sets per operator
  std::vector<Lmv_Mag_Atom> Mag_Atoms;
  // Lines whose values the file does not give, and what the reading took instead ("Line 3
  // (CELL 4.59 4.59 2.96 90 90), CELL: it ends before value 6: the cell 10 10 10 90 90 90
  // is taken"), and what it made of an operator text (a translation read as a 24th, an
  // operator a list lacked), for the viewer to say; never written.
  std::vector<std::string> Notes;
};

// Reads a structure file into model. False when the file cannot be opened or breaks a
// capacity or an index of the magnetic block; message then tells why and model is left
// as it was. Lines that match no keyword are ignored.
bool Read_Lmv_File(const std::string& file_name, Lmv_Model& model, std::string& message);
// The text of a file; viewer_file: the viewer's own .lmv file, whose ATOM lines give x, y
// and z alone.
bool Read_Lmv_Text(const std::string& text, Lmv_Model& model, std::string& message, bool viewer_file = false,
                   const std::string& file = "");

// Writes model as a structure file that Read_Lmv_File reads back: label and symbol in
// separate words, numbers too wide for their column widened rather than starred. The file
// is written to a temporary beside it and renamed over it only when complete; on failure
// message tells why and an existing file is untouched.
bool Write_Lmv_File(const std::string& file_name, const Lmv_Model& model, std::string& message);
std::string Lmv_Text(const Lmv_Model& model);

}  // namespace lumeno
