// The viewer's scene: what a structure file describes, made into the objects that are
// drawn. The cell with its conversion matrices and the crystal axes, the display box, the
// space group, every atom with its equivalent positions in the cell, the bonds of every
// BOND line, the coordination polyhedra and the magnetic atoms with the moments
// of their whole orbit. Everything here is geometry without GL; the drawing code
// (scene_gl.h) compiles display lists from it when a change flag says so.
//
// One scene per program (module state reached through Scene()).
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "lib/symmetry/space_group_types.h"
#include "tools/lumeno/convex_hull.h"
#include "tools/lumeno/element_defaults.h"
#include "tools/lumeno/lmv_file.h"
#include "tools/lumeno/vector_quaternion.h"

namespace lumeno {

using Mat3 = std::array<std::array<float, 3>, 3>;   // [row][column]

struct Scene_Cell_Type {
  Vec3 Cell_Length{}, Cell_Angle{};
  float Volume = 0;
  Mat3 Frac_To_Cart{};     // columns: a, b, c in Cartesian space (x along a, y in a-b)
  Mat3 Moment_To_Cart{};   // the same columns divided by a, b and c
  Colour4 Cell_Colour{0.5f, 0.5f, 0.5f, 1.0f};
  float Line_Width = 1.45f;
  bool Hidden = false, Multiple = false;
};

struct Scene_Axes_Type {
  Vec3 Origin{-0.3f, -0.3f, -0.3f};   // fractional
  float Axes_Length = 2.0f;           // Å
  bool Hidden = false;
};

struct Scene_Atom_Type {
  std::string Label, Symbol;
  float Radius = 1, Sphere_Factor = 0.5f;
  Colour4 Colour{};
  Vec3 Position{};
  bool Default_Colour = false;
  std::vector<Vec3> Equiv_Positions;
  bool Hidden = false;
};

// The bonds between one atom of the first kind and one of the second: for each bond the
// fractional ends (x1, y1, z1, x2, y2, z2), the start an equivalent position of the first
// atom in the cell, the end one of the second atom translated by at most one cell.
struct Bond_Type {
  Colour4 Colour1{}, Colour2{};
  std::vector<std::array<float, 6>> Segments;   // one zero column when the pair has no bond
};

struct Bond_Spec_Type {
  std::string Label1, Label2;
  float Dmin = 0, Dmax = 0, Radius = 1;
  bool Is_Conn = false, Has_Colour = false, Hidden = false;
  Colour4 Colour{};   // the colour given, when Has_Colour
  std::vector<Bond_Type> Bonds;
};

// The polyhedra around every equivalent position of one central atom.
struct Polyhedron_Type {
  Colour4 Colour{};
  Vec3 Edge_Colour{};
  float Edge_Width = 1;
  bool Edge = false;
  std::vector<Vec3> Centres;                 // fractional
  std::vector<std::vector<Vec3>> Vertices;   // per centre, fractional, absolute
  std::vector<Hull_Drawing> Hulls;           // per centre, Cartesian (Å)
};

struct Poly_Spec_Type {
  std::string Label;
  bool Hidden = false;
  Colour4 Colour{};
  bool Has_Colour = false;
  std::vector<Polyhedron_Type> Polyhedra;
};

using CVec3 = std::array<std::complex<float>, 3>;

struct Moment_Type {
  int Ik = 1, Ic = 1;
  CVec3 Sk{};
  float Phase = 0;                      // cycles, corrected for the reduction of the site
  std::vector<CVec3> Equiv_Moments;     // one per orbit position
  Colour4 Colour{};
};

struct Mag_Atom_Type {
  std::string Label, Symbol;
  Vec3 Position{};
  std::vector<Vec3> Equiv_Positions;
  std::vector<Moment_Type> Moments;
  bool Hidden = false, Grouped = false;
  bool Envelope = false, Edge = false;
  Colour4 Envelope_Colour{0.4f, 0.4f, 0.0f, 0.5f}, Edge_Colour{0.0f, 0.4f, 0.0f, 1.0f};
  float Radius = 1, Scale = 1;
};

struct Scene_State {
  Lmv_Model Model;   // the file items the scene does not rebuild (view, magnetic texts ...)
  std::optional<Scene_Cell_Type> Cell;
  Scene_Axes_Type Axes;
  gemlat::Space_Group_Type Spg;
  std::array<float, 6> Box_Limits{-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f};
  Vec3 Box_Centre{};
  double Box_Size = 1.3;
  // Half the longest diagonal of the box, in the units of the view: a sphere of this radius
  // about the centre holds the box however it is turned.
  double Box_Radius = 1.13;
  std::vector<Scene_Atom_Type> Atoms;
  std::vector<Bond_Spec_Type> Bonds;
  std::vector<Poly_Spec_Type> Polys;
  std::vector<Mag_Atom_Type> Mags;
  Colour4 Background{0.9f, 0.9f, 0.9f, 1.0f};
  bool Molecule_Mode = false;
  float Arrow_Offset = -0.5f;
  float Max_Conn_Distance = 1.9f;
  // Change flags: set by what changes symmetry, box or cell, and by any change of the
  // lists; the drawing code recompiles what they name and clears them after a frame.
  bool Symmetry_Changed = true, Box_Changed = true, Cell_Changed = true, Lists_Changed = true;
  // What the last reading left out, for the user (blank when nothing).
  std::string Warning;
  // A fractional point the view marks by lines across the box through it (the atom
  // selected in the atoms dialog while that dialog is on the screen); none when empty.
  std::optional<Vec3> Marked_Point;
};

// The bond search of one BOND line compares at most this many atom pairs (images and
// the 27 cells counted); a larger one is refused with a warning instead of taking minutes.
inline constexpr double Max_Bond_Search_Pairs = 5.0e7;
// Box limits read from a file lie within this many cells of the origin.
inline constexpr float Max_Box_Limit = 100.0f;

Scene_State& Scene();
// Program start: empty lists, no cell, group P 1, default box and background.
void Reset_Scene();

// ---- cell, box, conversions
// Ignored when a value is not positive. Sets Cell_Changed and the box centre and size.
// False (the cell left as it was) for lengths or angles that give no cell.
bool Set_Cell(const Vec3& lengths, const Vec3& angles);
inline constexpr const char* Bad_Cell_Message =
    "The cell gives no volume: lengths must be above 0 and angles between 0 and 180 degrees";
void Set_Box(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
void Reset_Box();
bool Is_Inside_Box(const Vec3& p);
// Three segments through the fractional point p across the box: points 1-2 run along x
// from xmin to xmax when fx, 3-4 along y when fy, 5-6 along z when fz; the points of an
// axis not asked for are zero.
std::array<Vec3, 6> Box_Cross_Lines(const Vec3& p, bool fx, bool fy, bool fz);
Vec3 Frac_To_Cart_Point(const Vec3& p);
Vec3 Moment_To_Cart_Vector(const Vec3& m);

// ---- symmetry. False with message when the symbol or the texts give no group; the
// group is then unchanged.
bool Set_Scene_Space_Group(const std::string& symbol, const std::vector<std::string>& texts, bool fixed,
                           std::string& message);
void Reset_Scene_Space_Group();

// ---- lists
void Add_Scene_Atom(const std::string& label, const std::string& symbol, const Vec3& position, float sphere_factor,
                    float radius, bool hidden, const Colour4* colour);
// The equivalent positions of every atom again (after a change of group).
void Reexpand_All_Atoms();
std::vector<const Scene_Atom_Type*> Find_Atoms_By_Label(const std::string& label);
std::vector<const Scene_Atom_Type*> Find_Atoms_By_Symbol(const std::string& symbol);
// The bonds between the atoms of a and b within [dmin, dmax] Å.
std::vector<Bond_Type> Find_Bonds(const std::vector<const Scene_Atom_Type*>& a,
                                  const std::vector<const Scene_Atom_Type*>& b, float dmin, float dmax,
                                  bool by_symbol, const Colour4* colour);
// False (nothing added) when either name has no atom, or when the search would be larger
// than Max_Bond_Search_Pairs (Scene().Warning then says so).
bool Add_Bond_Spec(const std::string& name1, const std::string& name2, float dmin, float dmax, float radius,
                   bool hidden, bool is_conn, const Colour4* colour);
// False (nothing added) when the label has no atom or no bond starts at it.
bool Add_Poly_Spec(const std::string& label, bool hidden, const Colour4* colour, bool edge, const Vec3& edge_colour,
                   float edge_width);
// The moments of a magnetic atom over its orbit under the magnetic symmetry of the model.
void Add_Mag_Atom(const Lmv_Mag_Atom& atom);
void Clear_Scene_Atoms();
void Clear_Bond_Specs();
void Clear_Poly_Specs();
void Clear_Mag_Atoms();
// The moment of a term at orbit position i and phase theta (cycles): Re(S exp(-2 pi i (theta
// + phase))), components along the cell axes.
Vec3 Moment_At(const Moment_Type& t, int i, float theta);

// ---- the whole scene from a file model and back
// Builds the scene of model. False with message when its space group cannot be built; the
// scene is then left as it was.
bool Load_Scene(const Lmv_Model& model, bool take_view, std::string& message);
// The model to save: the file items with the scene's atoms, bonds, polyhedra, cell and box.
Lmv_Model Scene_Model();

// ---- a text dump of the scene: the group, cell and box, then every object with what the
// drawing makes of it (positions, segments, polyhedra, moments), for checks and tests.
std::string Scene_Dump_Text();

// ---- the magnetic listing: the moments at every equivalent position and every lattice
// translation inside the box.
std::string Magnetic_List_Text();

}  // namespace lumeno
