/*
 * Builds the displayed structure from a file model, holds it in one shared state, and turns that
 * state back into a model or into text listings. Load_Scene stores the model, sets group, cell and
 * box, then adds atoms, bonds, polyhedra and magnetic atoms in that order: bonds look up atoms
 * already expanded by the group, and polyhedra take their vertices from bonds already stored.
 * Positions stay in fractions of the cell and become Cartesian where a length or a hull is needed.
 * Edits raise the Changed flags of the state, and a failed load puts the former state back.
 */
#include "tools/lumeno/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "tools/lumeno/atom_positions.h"

namespace lumeno {
namespace {

constexpr float Pi = 3.14159265358979f;

float Reduce(float x) {
  float r = (x + 10.0f) - std::trunc(x + 10.0f);
  if (r >= 1.0f) r = 0.0f;
  if (r < 0.0f) r += 1.0f;
  return r;
}
Vec3 Reduce(const Vec3& v) { return {Reduce(v[0]), Reduce(v[1]), Reduce(v[2])}; }

// Derives centre, size and radius of the box from Box_Limits and the cell. It has to run after
// either of them changes, so Set_Cell and Set_Box both end with it.
void Update_Box_Centre() {
  Scene_State& s = Scene();
  const auto& b = s.Box_Limits;
  s.Box_Centre = Frac_To_Cart_Point({(b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2});
  // Box_Size is the longest edge: the fractional extent times the axis length. With the default
  // limits an axis of 10 counts 1.3 x 10 = 13.
  if (s.Cell) {
    const auto& l = s.Cell->Cell_Length;
    s.Box_Size = std::max({(b[1] - b[0]) * l[0], (b[3] - b[2]) * l[1], (b[5] - b[4]) * l[2]});
  } else {
    s.Box_Size = std::max({b[1] - b[0], b[3] - b[2], b[5] - b[4]});
  }
  // The corners of the box (true to the cell's angles) about its centre.
  double r2 = 0;
  // The three low bits of k choose the lower or upper limit on x, y and z: k = 5 takes the upper
  // x, the lower y and the upper z. In an oblique cell the corners lie at different distances from
  // the centre, so all eight are measured.
  for (int k = 0; k < 8; ++k) {
    const Vec3 corner{b[(k & 1) ? 1 : 0], b[(k & 2) ? 3 : 2], b[(k & 4) ? 5 : 4]};
    const Vec3 p = s.Cell ? Frac_To_Cart_Point(corner) : corner;
    double d = 0;
    for (int i = 0; i < 3; ++i) d += (p[i] - s.Box_Centre[i]) * (p[i] - s.Box_Centre[i]);
    r2 = std::max(r2, d);
  }
  s.Box_Radius = std::sqrt(r2);
}

// The moment matrix of a text "u,-v,w,phase" (components in u, v, w, the phase after the
// third comma) and its phase; false when the components do not read, or the phase is no
// number (1.2.3 is none) or is followed by a further comma.
bool Read_Moment_Operator(const std::string& text, gemlat::Mat3i& m, float& phase) {
  // Row i of m is the i-th component of the result, and its columns are the factors of u, v and w:
  // "u-v,-v,w" gives the rows (1,-1,0), (0,-1,0) and (0,0,1).
  m = {};
  phase = 0;
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == ',') {
      parts.push_back(cur);
      cur.clear();
    } else if (c != ' ') {
      // Blanks are dropped and letters lowered here, so the loop below needs to know the
      // lower-case forms alone.
      cur += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  parts.push_back(cur);
  if (parts.size() < 3 || parts.size() > 4) return false;
  for (int i = 0; i < 3; ++i) {
    const std::string& p = parts[static_cast<std::size_t>(i)];
    // A sign holds until the next letter, which uses it and sets it back to plus. Digits are
    // refused, so a factor such as "2u" makes the text fail.
    int sign = 1;
    bool any = false;
    for (std::size_t k = 0; k < p.size(); ++k) {
      char c = p[k];
      if (c == '+') sign = 1;
      else if (c == '-') sign = -1;
      else if (c == 'u' || c == 'x') { m[i][0] += sign; sign = 1; any = true; }
      else if (c == 'v' || c == 'y') { m[i][1] += sign; sign = 1; any = true; }
      else if (c == 'w' || c == 'z') { m[i][2] += sign; sign = 1; any = true; }
      else if (c == 'm') continue;   // "mx,my,mz"
      else return false;
    }
    // A component without a letter, as in "u,,w", is refused rather than read as zero.
    if (!any) return false;
  }
  if (parts.size() >= 4) {
    // The phase is a number by the readers' rule, or the text is no moment operator.
    double v = 0;
    if (fortio::Read_Real_Token(parts[3], true, v) != fortio::Number_Verdict::Number) return false;
    phase = static_cast<float>(v);
  }
  return true;
}

// The centring translations of a lattice letter in either case. P and letters not listed give the
// single zero translation, so the orbit loops run at least once.
std::vector<gemlat::Vec3f> Lattice_Translations(char letter) {
  auto take = [](const auto& t) { return std::vector<gemlat::Vec3f>(t.begin(), t.end()); };
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'A': return take(gemlat::Centring_Translations_A);
    case 'B': return take(gemlat::Centring_Translations_B);
    case 'C': return take(gemlat::Centring_Translations_C);
    case 'I': return take(gemlat::Centring_Translations_I);
    case 'R': return take(gemlat::Centring_Translations_R);
    case 'F': return take(gemlat::Centring_Translations_F);
    default: return {gemlat::Vec3f{0, 0, 0}};
  }
}

// A real in w columns with d decimals, asterisks when it does not fit.
std::string F(double v, int w, int d) {
  // A huge value is cut to 63 characters by snprintf, which is still wider than the columns used
  // here, so it too ends as asterisks.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  std::string s = buf;
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return s;
}
// An integer set to the right in w columns, with the same asterisks as F when it is too wide:
// I(-1, 4) gives "  -1" and I(12345, 4) gives "****".
std::string I(int v, int w) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}
// Exactly n characters: longer text is cut and shorter text filled with blanks, which keeps the
// columns of the listings aligned.
std::string Pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

}  // namespace

// The one state behind all functions here, built on first use. Loading and resetting assign into
// the same object, so a reference to it stays valid, while pointers to its atoms or bonds do not.
Scene_State& Scene() {
  static Scene_State s;
  return s;
}

// The empty state has neither operators nor a computed box, so both are set again right after the
// assignment.
void Reset_Scene() {
  Scene() = Scene_State{};
  Reset_Scene_Space_Group();
  Reset_Box();
}

// ---- cell and box
bool Set_Cell(const Vec3& l, const Vec3& a) {
  // Parameters that enclose no volume are refused before the scene is touched, so the former cell
  // stays. The divisions by lengths and by sg below rely on this test.
  if (!gemlat::Cell_Params_Give_Volume({l[0], l[1], l[2]}, {a[0], a[1], a[2]})) return false;
  Scene_State& s = Scene();
  // An existing cell is changed in place, which keeps its Hidden and Multiple settings.
  if (!s.Cell) s.Cell.emplace();
  Scene_Cell_Type& c = *s.Cell;
  c.Cell_Length = l;
  c.Cell_Angle = a;
  const float d = Pi / 180.0f;
  const float ca = std::cos(a[0] * d), cb = std::cos(a[1] * d), cg = std::cos(a[2] * d), sg = std::sin(a[2] * d);
  // Rounding can take the expression slightly below zero for a nearly flat cell; fmax keeps the
  // square root from giving NaN.
  c.Volume = l[0] * l[1] * l[2] * std::sqrt(std::fmax(0.0f, 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg));
  // The axes are laid with a along x and b in the xy plane. cy follows from the angle between b
  // and c (cg * cb + sg * cy = ca), and cz from the volume.
  const float cy = (ca - cb * cg) / sg, cz = c.Volume / (l[0] * l[1] * l[2] * sg);
  // The columns are unit vectors along a, b and c: with gamma 120 the second is (-0.5, 0.866, 0).
  // Moments are given along unit axes and use this matrix as it is; positions need the columns
  // multiplied by the axis lengths, as done next.
  c.Moment_To_Cart = {{{1, cg, cb}, {0, sg, cy}, {0, 0, cz}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c.Frac_To_Cart[i][j] = c.Moment_To_Cart[i][j] * l[j];
  s.Cell_Changed = true;
  // Has to follow the matrices, because the centre and the corners are converted with them.
  Update_Box_Centre();
  return true;
}

void Set_Box(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax) {
  // Limits typed from the upper end are the same box: every drawing loop runs from the
  // lower limit to the upper one.
  if (xmin > xmax) std::swap(xmin, xmax);
  if (ymin > ymax) std::swap(ymin, ymax);
  if (zmin > zmax) std::swap(zmin, zmax);
  // The limits lie in pairs, lower then upper: x in 0 and 1, y in 2 and 3, z in 4 and 5. Code that
  // indexes Box_Limits relies on this order.
  Scene().Box_Limits = {xmin, xmax, ymin, ymax, zmin, zmax};
  Scene().Box_Changed = true;
  Update_Box_Centre();
}

void Reset_Box() { Set_Box(-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f); }

// Takes fractional coordinates and counts both limits as inside, so in a box from 0 to 1 an atom
// at 0 also shows its image at 1.
bool Is_Inside_Box(const Vec3& p) {
  const auto& b = Scene().Box_Limits;
  return p[0] >= b[0] && p[0] <= b[1] && p[1] >= b[2] && p[1] <= b[3] && p[2] >= b[4] && p[2] <= b[5];
}

// The end points of lines through p parallel to the axes, running from one face of the box to the
// other. Entries 0 and 1 belong to x, 2 and 3 to y, 4 and 5 to z; the entries of an axis not asked
// for stay zero.
std::array<Vec3, 6> Box_Cross_Lines(const Vec3& p, bool fx, bool fy, bool fz) {
  const auto& b = Scene().Box_Limits;
  std::array<Vec3, 6> out{};
  if (fx) out[0] = {b[0], p[1], p[2]}, out[1] = {b[1], p[1], p[2]};
  if (fy) out[2] = {p[0], b[2], p[2]}, out[3] = {p[0], b[3], p[2]};
  if (fz) out[4] = {p[0], p[1], b[4]}, out[5] = {p[0], p[1], b[5]};
  return out;
}

Vec3 Frac_To_Cart_Point(const Vec3& p) {
  const auto& c = Scene().Cell;
  // Without a cell the coordinates are taken as Cartesian already.
  if (!c) return p;
  Vec3 r{};
  for (int i = 0; i < 3; ++i) r[i] = c->Frac_To_Cart[i][0] * p[0] + c->Frac_To_Cart[i][1] * p[1] + c->Frac_To_Cart[i][2] * p[2];
  return r;
}

// Turns components along the cell axes into Cartesian ones, which a moment needs before its length
// is taken: with gamma 120 the moment (1, 1, 0) has length 1, not 1.414.
Vec3 Moment_To_Cart_Vector(const Vec3& m) {
  const auto& c = Scene().Cell;
  if (!c) return m;
  Vec3 r{};
  for (int i = 0; i < 3; ++i)
    r[i] = c->Moment_To_Cart[i][0] * m[0] + c->Moment_To_Cart[i][1] * m[1] + c->Moment_To_Cart[i][2] * m[2];
  return r;
}

// ---- symmetry
bool Set_Scene_Space_Group(const std::string& symbol, const std::vector<std::string>& texts, bool fixed,
                           std::string& message) {
  // The group is built in a local and moved into the scene only once it is complete, so a failure
  // keeps the former group. Operator texts take precedence over the symbol. Atoms already present
  // keep their old images until Reexpand_All_Atoms runs.
  gemlat::Space_Group_Type g;
  // The error flag is global to the symmetry library; an error left from an earlier call would
  // make this one look failed.
  gemlat::Symmetry_Error = false;
  if (!texts.empty()) {
    // [operator text: lumeno-genr lumeno-symm] (the texts of a file read, checked there)
    std::vector<std::string> notes;
    std::string why;
    // With fixed set the texts are the complete operator list; otherwise they are generators from
    // which the group is multiplied out.
    if (gemlat::Build_Operator_Group(texts, {}, "", fixed ? gemlat::Operator_List_Kind::Whole_List : gemlat::Operator_List_Kind::Generators,
                                     true, g, notes, why) != gemlat::Operator_List_Verdict::Group) {
      message = "The operators give no space group: " + why;
      return false;
    }
  } else {
    gemlat::Set_SpaceGroup(symbol, g);
  }
  if (gemlat::Symmetry_Error || g.Multiplicity < 1 || g.Operators.empty()) {
    std::string m = ftext::Trimmed(gemlat::Symmetry_Error_Message);
    while (!m.empty() && m.front() == ' ') m.erase(m.begin());
    message = texts.empty() ? "The space group \"" + symbol + "\" cannot be built" : "The operators give no space group";
    if (!m.empty()) message += ": " + m;
    // Cleared once its text is in message, so the error does not reach the next user of the
    // library.
    gemlat::Symmetry_Error = false;
    return false;
  }
  Scene().Spg = std::move(g);
  Scene().Symmetry_Changed = true;
  return true;
}

void Reset_Scene_Space_Group() {
  std::string m;
  Set_Scene_Space_Group("P 1", {}, false, m);
}

// ---- atoms
void Add_Scene_Atom(const std::string& label, const std::string& symbol, const Vec3& position, float sphere_factor,
                    float radius, bool hidden, const Colour4* colour) {
  Scene_State& s = Scene();
  // The expansion below runs over the operators of the group, so there has to be one, if only the
  // identity of P 1.
  if (s.Spg.Operators.empty()) Reset_Scene_Space_Group();
  Scene_Atom_Type a;
  a.Label = label.substr(0, 10);
  a.Symbol = symbol.substr(0, 2);
  a.Radius = radius;
  a.Sphere_Factor = sphere_factor;
  a.Hidden = hidden;
  // Default_Colour records that the colour came from the element table. Scene_Model then leaves
  // the colour out, and an atom given without one is saved without one.
  if (colour) {
    a.Colour = *colour;
  } else {
    Default_Element_Colour(a.Symbol, a.Colour);
    a.Default_Colour = true;
  }
  // Molecule mode keeps the coordinates as given, since reducing each atom on its own could pull a
  // molecule apart across the cell edges.
  a.Position = s.Molecule_Mode ? position : Reduce(position);
  a.Equiv_Positions = Expand_Atom_Positions(a.Position, s.Spg.Operators, s.Molecule_Mode);
  s.Atoms.push_back(std::move(a));
  s.Lists_Changed = true;
}

// Needed after the group or Molecule_Mode changes. Bonds and polyhedra hold copies of positions
// and are not renewed here.
void Reexpand_All_Atoms() {
  Scene_State& s = Scene();
  for (auto& a : s.Atoms) a.Equiv_Positions = Expand_Atom_Positions(a.Position, s.Spg.Operators, s.Molecule_Mode);
  s.Lists_Changed = true;
}

// The pointers lead into Scene().Atoms and hold until that list changes. Several atoms may share a
// label, and all of them are returned. The name is cut to 10 characters as the stored labels are,
// so a longer one still matches.
std::vector<const Scene_Atom_Type*> Find_Atoms_By_Label(const std::string& label) {
  std::vector<const Scene_Atom_Type*> r;
  const std::string l = ftext::Trimmed(label.substr(0, 10));
  for (const auto& a : Scene().Atoms)
    if (ftext::Trimmed(a.Label) == l) r.push_back(&a);
  return r;
}

std::vector<const Scene_Atom_Type*> Find_Atoms_By_Symbol(const std::string& symbol) {
  std::vector<const Scene_Atom_Type*> r;
  const std::string l = ftext::Trimmed(symbol.substr(0, 2));
  for (const auto& a : Scene().Atoms)
    if (ftext::Trimmed(a.Symbol) == l) r.push_back(&a);
  return r;
}

// ---- bonds
std::vector<Bond_Type> Find_Bonds(const std::vector<const Scene_Atom_Type*>& a,
                                  const std::vector<const Scene_Atom_Type*>& b, float dmin, float dmax,
                                  bool by_symbol, const Colour4* colour) {
  // One record for each pair of atoms, with a segment for each pair of their images in range. A
  // segment starts at an image of the atom from a and ends at one of the atom from b, the order by
  // which Add_Poly_Spec tells centre from vertex.
  std::vector<Bond_Type> out;
  if (a.empty() || b.empty()) return out;
  // When both names are the same the two lists are the same, and taking j up to i visits each pair
  // once: three atoms give 1 + 2 + 3 = 6 records instead of 9.
  const bool same = by_symbol ? ftext::Trimmed(a[0]->Symbol) == ftext::Trimmed(b[0]->Symbol)
                              : ftext::Trimmed(a[0]->Label) == ftext::Trimmed(b[0]->Label);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t m = same ? i + 1 : b.size();
    for (std::size_t j = 0; j < m; ++j) {
      const Scene_Atom_Type& A = *a[i];
      const Scene_Atom_Type& B = *b[j];
      Bond_Type bt;
      Vec3 dp{A.Position[0] - B.Position[0], A.Position[1] - B.Position[1], A.Position[2] - B.Position[2]};
      // Two atoms on one site have matching images. Taking q up to p then leaves out the reverse
      // of a bond, which is the same bond moved by a lattice translation.
      const bool self = Vec_Norm(dp) <= 0.01f;
      for (std::size_t p = 0; p < A.Equiv_Positions.size(); ++p) {
        const Vec3& pa = A.Equiv_Positions[p];
        // The second end is also tried in the neighbouring cells: between x = 0.9 and x = 0.1 the
        // step tx = 1 gives 1.1, a separation of 0.2 instead of 0.8.
        for (int tx = -1; tx <= 1; ++tx)
          for (int ty = -1; ty <= 1; ++ty)
            for (int tz = -1; tz <= 1; ++tz) {
              const std::size_t nq = self ? p + 1 : B.Equiv_Positions.size();
              for (std::size_t q = 0; q < nq && q < B.Equiv_Positions.size(); ++q) {
                const Vec3& pb = B.Equiv_Positions[q];
                Vec3 e{pb[0] + tx, pb[1] + ty, pb[2] + tz};
                float d = Vec_Norm(Frac_To_Cart_Point({pa[0] - e[0], pa[1] - e[1], pa[2] - e[2]}));
                // The limit of 0.01 holds even when dmin is 0 and keeps an atom from being bonded
                // to itself.
                if (d >= dmin && d <= dmax && d > 0.01f) bt.Segments.push_back({pa[0], pa[1], pa[2], e[0], e[1], e[2]});
              }
            }
      }
      // A pair without bonds gets one segment of zeros, so Segments has at least one entry.
      // Scene_Dump_Text leaves such a segment out of its count.
      if (bt.Segments.empty()) bt.Segments.push_back({0, 0, 0, 0, 0, 0});
      bt.Colour1 = colour ? *colour : A.Colour;
      bt.Colour2 = colour ? *colour : B.Colour;
      out.push_back(std::move(bt));
    }
  }
  return out;
}

bool Add_Bond_Spec(const std::string& name1, const std::string& name2, float dmin, float dmax, float radius,
                   bool hidden, bool is_conn, const Colour4* colour) {
  auto a = is_conn ? Find_Atoms_By_Symbol(name1) : Find_Atoms_By_Label(name1);
  auto b = is_conn ? Find_Atoms_By_Symbol(name2) : Find_Atoms_By_Label(name2);
  if (a.empty() || b.empty()) return false;
  if (dmin > dmax) std::swap(dmin, dmax);   // a range typed from its upper end
  // The counts are kept as doubles so that their product cannot overflow an integer. The 27 stands
  // for the 3 x 3 x 3 translations Find_Bonds tries: 1000 by 2000 positions make 54 million
  // distances.
  double na = 0, nb = 0;
  for (const auto* x : a) na += static_cast<double>(x->Equiv_Positions.size());
  for (const auto* x : b) nb += static_cast<double>(x->Equiv_Positions.size());
  if (27.0 * na * nb > Max_Bond_Search_Pairs) {
    Scene().Warning = "The bonds " + ftext::Trimmed(name1) + " - " + ftext::Trimmed(name2) + " are not searched: " +
                      std::to_string(static_cast<long long>(na)) + " x " + std::to_string(static_cast<long long>(nb)) +
                      " positions are too many";
    return false;
  }
  Bond_Spec_Type s;
  s.Label1 = name1.substr(0, is_conn ? 2 : 10);
  s.Label2 = name2.substr(0, is_conn ? 2 : 10);
  s.Dmin = dmin;
  s.Dmax = dmax;
  s.Radius = radius;
  s.Is_Conn = is_conn;
  s.Hidden = hidden;
  s.Has_Colour = colour != nullptr;
  if (colour) s.Colour = *colour;
  s.Bonds = Find_Bonds(a, b, dmin, dmax, is_conn, colour);
  // Raises the limit by which Collect_Bonds_For_Label chooses its lines, so element bonds have to
  // be added before the polyhedra that use them.
  if (is_conn) Scene().Max_Conn_Distance = std::max(Scene().Max_Conn_Distance, dmax);
  Scene().Bonds.push_back(std::move(s));
  Scene().Lists_Changed = true;
  return true;
}

// ---- polyhedra
namespace {

// The bond records of the BOND lines that name `name` first (and another second) and
// whose lower distance is below the longest element bond.
std::vector<const Bond_Type*> Collect_Bonds_For_Label(const std::string& name) {
  // The pointers lead into Scene().Bonds and hold until a bond line is added or removed. The name
  // is compared with the first name of CONN lines too, which is how an element symbol finds its
  // bonds.
  std::vector<const Bond_Type*> r;
  const std::string n = ftext::Trimmed(name);
  // With the limit at its starting value of 1.9, a line whose range begins at 2.5 is passed over
  // until a CONN line reaches beyond 2.5.
  for (const auto& s : Scene().Bonds)
    if (ftext::Trimmed(s.Label1) == n && ftext::Trimmed(s.Label2) != n && s.Dmin < Scene().Max_Conn_Distance)
      for (const auto& b : s.Bonds) r.push_back(&b);
  return r;
}

}  // namespace

bool Add_Poly_Spec(const std::string& label, bool hidden, const Colour4* colour, bool edge, const Vec3& edge_colour,
                   float edge_width) {
  auto views = Find_Atoms_By_Label(label);
  if (views.empty()) return false;
  std::vector<const Bond_Type*> g = Collect_Bonds_For_Label(label);
  for (const auto* v : views) {
    // The lines naming the atom's element are added to those naming its label, so a polyhedron can
    // be built from CONN lines as well.
    auto e = Collect_Bonds_For_Label(v->Symbol);
    g.insert(g.end(), e.begin(), e.end());
  }
  if (g.empty()) return false;
  Poly_Spec_Type poly_spec;
  poly_spec.Label = label.substr(0, 10);
  poly_spec.Hidden = hidden;
  poly_spec.Has_Colour = colour != nullptr;
  if (colour) poly_spec.Colour = *colour;
  bool found = false;
  for (const auto* v : views) {
    Polyhedron_Type p;
    p.Colour = colour ? *colour : v->Colour;
    p.Edge = edge;
    p.Edge_Colour = edge_colour;
    p.Edge_Width = edge_width;
    p.Centres = v->Equiv_Positions;
    for (const Vec3& c : p.Centres) {
      // Every centre keeps all the vertices it collects: the images of one site normally
      // collect as many, and a centre that collects more or fewer keeps its own.
      std::vector<Vec3> verts;
      for (const Bond_Type* b : g)
        for (const auto& s : b->Segments)
          if (Vec_Norm({c[0] - s[0], c[1] - s[1], c[2] - s[2]}) < 0.00001f) verts.push_back({s[3], s[4], s[5]});
      std::vector<float> pts;
      for (const Vec3& w : verts) {
        // The hull is computed from Cartesian points laid out flat, three floats to a vertex,
        // while Vertices keeps the fractional ones.
        Vec3 q = Frac_To_Cart_Point(w);
        pts.insert(pts.end(), q.begin(), q.end());
      }
      Hull_Drawing h;
      chull3D(3, pts, edge, h);
      found = !verts.empty();
      // Vertices and Hulls get one entry per centre, even an empty one, because readers use the
      // index of the centre for all three lists.
      p.Vertices.push_back(std::move(verts));
      p.Hulls.push_back(std::move(h));
    }
    poly_spec.Polyhedra.push_back(std::move(p));
  }
  if (!found) return false;
  Scene().Polys.push_back(std::move(poly_spec));
  Scene().Lists_Changed = true;
  return true;
}

// ---- magnetic atoms
void Add_Mag_Atom(const Lmv_Mag_Atom& in) {
  // Reads lattice, operators and propagation vectors from Scene().Model, so the model has to be in
  // place before the call.
  Scene_State& s = Scene();
  const Lmv_Model& m = s.Model;
  Mag_Atom_Type a;
  a.Label = in.Label.substr(0, 10);
  a.Symbol = in.Symbol.substr(0, 2);
  a.Position = Reduce(in.Position);
  // The whole cells by which the reduction moved the atom; the phases of its terms are corrected
  // by them below.
  const Vec3 delta{a.Position[0] - in.Position[0], a.Position[1] - in.Position[1], a.Position[2] - in.Position[2]};
  a.Hidden = in.Hidden;
  a.Grouped = in.Grouped;
  a.Scale = in.Scale;
  if (in.Envelope) {
    a.Envelope = true;
    // Without a colour of its own the envelope takes that of the first Fourier term at half
    // opacity.
    if (in.Has_Envelope_Colour) a.Envelope_Colour = in.Envelope_Colour;
    else if (!in.Terms.empty())
      a.Envelope_Colour = {in.Terms[0].Colour[0], in.Terms[0].Colour[1], in.Terms[0].Colour[2], 0.5f};
    a.Edge = in.Edge;
    a.Edge_Colour = {in.Edge_Colour[0], in.Edge_Colour[1], in.Edge_Colour[2], 1.0f};
    a.Radius = in.Radius;
  }
  const auto lat = Lattice_Translations(m.Mag_Lattice);
  // The operators of the orbit; a centrosymmetric lattice ("-P", MAGCENT) adds the image of
  // each under the inversion, with the same moment operators (moments are axial vectors).
  // The texts of the model are not doubled, so the file written reads back the same.
  struct Orbit_Op {
    gemlat::Sym_Oper_Type op;
    // Index of the operator text the operation came from. An added inversion image keeps it and so
    // finds the same moment operators.
    std::size_t text;
  };
  std::vector<Orbit_Op> ops;
  // [operator text: lumeno-magnetic] (the texts of a file read, checked there)
  for (std::size_t i = 0; i < m.Mag_Symm.size(); ++i) ops.push_back({gemlat::Read_Symop(m.Mag_Symm[i], false), i});
  if (m.Mag_Centric) {
    // The count is taken first because the loop appends to the list it reads. The operation is
    // copied for the same reason: push_back may move the elements.
    const std::size_t n0 = ops.size();
    for (std::size_t i = 0; i < n0; ++i) {
      Orbit_Op o = ops[i];
      for (int r = 0; r < 3; ++r) {
        o.op.Tr[r] = -o.op.Tr[r];
        for (int j = 0; j < 3; ++j) o.op.Rot[r][j] = -o.op.Rot[r][j];
      }
      ops.push_back(o);
    }
  }
  const std::size_t nsym = ops.size();
  const std::size_t n = nsym * lat.size();
  for (const auto& t : in.Terms) {
    Moment_Type mt;
    mt.Ik = t.Ik;
    mt.Ic = t.Ic;
    for (int j = 0; j < 3; ++j) mt.Sk[j] = {t.Re[j], t.Im[j]};
    mt.Colour = t.Colour;
    mt.Phase = t.Phase;
    if (t.Ik >= 1 && t.Ik <= static_cast<int>(m.Kvectors.size())) {
      const auto& k = m.Kvectors[static_cast<std::size_t>(t.Ik) - 1];
      // Keeps the moment tied to the position the file gives: x = 1.25 is stored as 0.25 with
      // delta -1, and k = 0.5 adds -0.5 to the phase. One cell further on, theta is 0.5 and the
      // two cancel, so the atom at 1.25 has the phase that was read.
      mt.Phase += k[0] * delta[0] + k[1] * delta[1] + k[2] * delta[2];
    }
    mt.Equiv_Moments.resize(n);
    a.Moments.push_back(std::move(mt));
  }
  a.Equiv_Positions.resize(n);
  for (std::size_t i = 0; i < lat.size(); ++i)
    for (std::size_t op = 0; op < nsym; ++op) {
      // Images are numbered lattice translation by lattice translation: with 4 operators,
      // translation 1 and operator 2 give index 6. Equiv_Positions and Equiv_Moments share this
      // index.
      const std::size_t c = i * nsym + op;
      const gemlat::Sym_Oper_Type& so = ops[op].op;
      Vec3 q{};
      for (int r = 0; r < 3; ++r) {
        q[r] = so.Tr[r];
        for (int j = 0; j < 3; ++j) q[r] += static_cast<float>(so.Rot[r][j]) * a.Position[j];
      }
      Vec3 p{q[0] + lat[i][0], q[1] + lat[i][1], q[2] + lat[i][2]};
      Vec3 pr = Reduce(p);
      a.Equiv_Positions[c] = pr;
      // The full shift from the bare operator image to the stored position, centring and reduction
      // together. The moment has to be carried along it by the propagation vector: an image at
      // -0.25 stored as 0.75 is moved by 1, and k = 0.5 reverses its moment.
      const Vec3 d{pr[0] - q[0], pr[1] - q[1], pr[2] - q[2]};
      for (auto& mt : a.Moments) {
        Vec3 k{};
        // Ik and Ic count from 1. An Ik outside the list leaves k zero, so such a term has no
        // phase change between cells.
        if (mt.Ik >= 1 && mt.Ik <= static_cast<int>(m.Kvectors.size())) k = m.Kvectors[static_cast<std::size_t>(mt.Ik) - 1];
        const float z = k[0] * d[0] + k[1] * d[1] + k[2] * d[2];
        gemlat::Mat3i mr{};
        float phi = 0;
        // An operator without moment texts, or an Ic beyond them, leaves the matrix zero, and the
        // term then adds no moment at this position.
        const auto& sets = ops[op].text < m.Mag_Msym.size() ? m.Mag_Msym[ops[op].text] : std::vector<std::string>{};
        if (mt.Ic >= 1 && mt.Ic <= static_cast<int>(sets.size())) Read_Moment_Operator(sets[static_cast<std::size_t>(mt.Ic) - 1], mr, phi);
        const std::complex<float> f = std::exp(std::complex<float>(0, -2 * Pi * (z + phi)));
        for (int r = 0; r < 3; ++r) {
          std::complex<float> v = 0;
          // The matrix acts on the complex Fourier components along the cell axes; the phase
          // factor follows, and the real part is not taken until Moment_At.
          for (int j = 0; j < 3; ++j) v += static_cast<float>(mr[r][j]) * mt.Sk[j];
          mt.Equiv_Moments[c][r] = v * f;
        }
      }
    }
  s.Mags.push_back(std::move(a));
  s.Lists_Changed = true;
}

// The moment of one term at position i, as components along the cell axes. theta is the
// propagation vector times the cell translation, in turns: 0.5 reverses a real component when the
// phase is 0. The moment of an atom is the sum over its terms.
Vec3 Moment_At(const Moment_Type& t, int i, float theta) {
  const std::complex<float> q = std::exp(std::complex<float>(0, -2 * Pi * (theta + t.Phase)));
  Vec3 r{};
  for (int j = 0; j < 3; ++j) r[j] = (t.Equiv_Moments[static_cast<std::size_t>(i)][j] * q).real();
  return r;
}

// The Clear functions empty one list each. Bonds and polyhedra keep their own copies of positions,
// so they outlast the atoms until they are cleared or built again.
void Clear_Scene_Atoms() { Scene().Atoms.clear(); Scene().Lists_Changed = true; }
void Clear_Bond_Specs() { Scene().Bonds.clear(); Scene().Lists_Changed = true; }
void Clear_Poly_Specs() { Scene().Polys.clear(); Scene().Lists_Changed = true; }
void Clear_Mag_Atoms() { Scene().Mags.clear(); Scene().Lists_Changed = true; }

// ---- the scene from a file model
bool Load_Scene(const Lmv_Model& model, bool take_view, std::string& message) {
  // A full copy of the state: the steps below write straight into the scene, and a refused group
  // or cell is undone by moving this copy back. s refers to the scene object itself and stays
  // valid through that.
  Scene_State old = Scene();
  Scene_State& s = Scene();
  s.Model = model;
  // With take_view false the present orientation is kept, for example when the same structure is
  // read again.
  if (!take_view) s.Model.View = old.Model.View;
  // Set before the atoms are added, because it decides whether their positions are reduced and how
  // they are expanded.
  s.Molecule_Mode = model.Molecule;
  s.Warning.clear();
  s.Arrow_Offset = model.Arrow_Disp ? 0.0f : -0.5f;
  // Back to the starting value, so the CONN lines of the former structure do not widen the choice
  // of bonds for polyhedra.
  s.Max_Conn_Distance = 1.9f;
  bool ok = true;
  // Generators come before a complete operator list, and that before the symbol. The group has to
  // be settled before the first atom is added, since atoms are expanded on entry.
  if (!model.Generators.empty()) ok = Set_Scene_Space_Group(" ", model.Generators, false, message);
  else if (!model.Operators.empty()) ok = Set_Scene_Space_Group(" ", model.Operators, true, message);
  else ok = Set_Scene_Space_Group(model.Space_Group.empty() ? "P 1" : model.Space_Group, {}, false, message);
  if (!ok) {
    Scene() = std::move(old);
    return false;
  }
  if (model.Has_Cell) {
    if (!Set_Cell({model.Cell[0], model.Cell[1], model.Cell[2]}, {model.Cell[3], model.Cell[4], model.Cell[5]})) {
      message = Bad_Cell_Message;
      Scene() = std::move(old);
      return false;
    }
    if (s.Cell) {
      s.Cell->Hidden = model.Cell_Hidden;
      s.Cell->Multiple = model.Cell_Multiple;
    }
  }
  const auto& b = model.Box;
  bool box_ok = true;
  // NaN and infinite limits are caught as well as large ones. A bad box does not fail the load:
  // the default box and a warning take its place.
  for (float v : b) box_ok = box_ok && std::isfinite(v) && std::fabs(v) <= Max_Box_Limit;
  if (box_ok) {
    Set_Box(b[0], b[1], b[2], b[3], b[4], b[5]);
  } else {
    Reset_Box();
    s.Warning = "The box limits are beyond " + std::to_string(static_cast<int>(Max_Box_Limit)) +
                " cells: the default box is used";
  }
  s.Atoms.clear();
  s.Bonds.clear();
  s.Polys.clear();
  s.Mags.clear();
  Vec3 lo{2, 2, 2}, hi{-2, -2, -2};
  for (const auto& a : model.Atoms) {
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], a.Position[i]);
      hi[i] = std::max(hi[i], a.Position[i]);
    }
    Add_Scene_Atom(a.Label, a.Symbol, a.Position, 0.5f, a.Radius, a.Hidden, a.Has_Colour ? &a.Colour : nullptr);
  }
  // The box runs exactly through the outermost atoms, which still show because Is_Inside_Box
  // includes its limits. Without atoms the starting values 2 and -2 are crossed, and Set_Box turns
  // them into a box from -2 to 2.
  if (s.Molecule_Mode) Set_Box(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]);
  // A bond or polyhedron line whose atoms are not in the structure adds nothing, and the load goes
  // on.
  for (const auto& bd : model.Bonds)
    Add_Bond_Spec(bd.Label1, bd.Label2, bd.Dmin, bd.Dmax, bd.Radius, bd.Hidden, bd.Is_Conn,
                  bd.Has_Colour ? &bd.Colour : nullptr);
  for (const auto& p : model.Polys)
    Add_Poly_Spec(p.Label, p.Hidden, p.Has_Colour ? &p.Colour : nullptr, p.Edge,
                  {p.Edge_Colour[0], p.Edge_Colour[1], p.Edge_Colour[2]}, p.Edge_Width);
  for (const auto& m : model.Mag_Atoms) Add_Mag_Atom(m);
  s.Symmetry_Changed = s.Box_Changed = s.Cell_Changed = s.Lists_Changed = true;
  message.clear();
  return true;
}

Lmv_Model Scene_Model() {
  const Scene_State& s = Scene();
  // Starts from the stored model, so what the scene holds no edited copy of, such as the group
  // texts, the view and the magnetic block, passes through unchanged. A group set through
  // Set_Scene_Space_Group alone therefore does not appear here.
  Lmv_Model m = s.Model;
  m.Background = s.Background;
  m.Has_Cell = s.Cell.has_value();
  if (s.Cell) {
    m.Cell = {s.Cell->Cell_Length[0], s.Cell->Cell_Length[1], s.Cell->Cell_Length[2],
              s.Cell->Cell_Angle[0],  s.Cell->Cell_Angle[1],  s.Cell->Cell_Angle[2]};
    m.Cell_Hidden = s.Cell->Hidden;
    m.Cell_Multiple = s.Cell->Multiple;
  }
  m.Box = s.Box_Limits;
  m.Atoms.clear();
  for (const auto& a : s.Atoms) {
    Lmv_Atom f;
    f.Label = a.Label;
    f.Symbol = a.Symbol;
    f.Position = a.Position;
    f.Radius = a.Radius;
    f.Has_Colour = !a.Default_Colour;
    f.Colour = a.Colour;
    f.Hidden = a.Hidden;
    m.Atoms.push_back(f);
  }
  m.Bonds.clear();
  for (const auto& b : s.Bonds) {
    Lmv_Bond f;
    f.Is_Conn = b.Is_Conn;
    f.Label1 = b.Label1;
    f.Label2 = b.Label2;
    f.Dmin = b.Dmin;
    f.Dmax = b.Dmax;
    f.Radius = b.Radius;
    f.Has_Colour = b.Has_Colour;
    f.Colour = b.Colour;
    f.Hidden = b.Hidden;
    m.Bonds.push_back(f);
  }
  m.Polys.clear();
  for (const auto& p : s.Polys) {
    Lmv_Poly f;
    f.Label = p.Label;
    f.Hidden = p.Hidden;
    f.Has_Colour = true;
    // The colour comes from the first polyhedron built, so a colour inherited from the atom is
    // written out as the line's own.
    f.Colour = p.Polyhedra.empty() ? p.Colour : p.Polyhedra.front().Colour;
    if (!p.Polyhedra.empty()) {
      f.Edge = p.Polyhedra.front().Edge;
      f.Edge_Colour = p.Polyhedra.front().Edge_Colour;
      f.Edge_Width = p.Polyhedra.front().Edge_Width;
    }
    m.Polys.push_back(f);
  }
  return m;
}

// ---- the scene dump
std::string Scene_Dump_Text() {
  const Scene_State& s = Scene();
  std::ostringstream o;
  auto v3 = [](const Vec3& v) { return F(v[0], 9, 4) + F(v[1], 9, 4) + F(v[2], 9, 4); };
  o << "group " << ftext::Trimmed(s.Spg.HM_Symbol) << " operators " << s.Spg.Multiplicity << '\n';
  if (s.Cell)
    o << "cell" << v3(s.Cell->Cell_Length) << v3(s.Cell->Cell_Angle) << " volume" << F(s.Cell->Volume, 10, 3)
      << (s.Cell->Hidden ? " hidden" : "") << (s.Cell->Multiple ? " multiple" : "") << '\n';
  o << "box";
  for (float b : s.Box_Limits) o << F(b, 8, 3);
  o << " centre" << v3(s.Box_Centre) << " size" << F(s.Box_Size, 9, 4) << '\n';
  for (const auto& a : s.Atoms) {
    o << "atom " << Pad(a.Label, 10) << ' ' << Pad(a.Symbol, 2) << " radius" << F(a.Radius, 7, 3) << " colour"
      << F(a.Colour[0], 6, 3) << F(a.Colour[1], 6, 3) << F(a.Colour[2], 6, 3) << F(a.Colour[3], 6, 3)
      << (a.Default_Colour ? " table" : "") << (a.Hidden ? " hidden" : "") << " positions "
      << a.Equiv_Positions.size() << '\n';
    for (const auto& e : a.Equiv_Positions) o << "  " << v3(e) << '\n';
  }
  for (const auto& b : s.Bonds) {
    std::size_t n = 0;
    for (const auto& t : b.Bonds)
      for (const auto& g : t.Segments) n += g != std::array<float, 6>{};
    o << (b.Is_Conn ? "conn " : "bond ") << Pad(b.Label1, 10) << ' ' << Pad(b.Label2, 10) << F(b.Dmin, 7, 3)
      << F(b.Dmax, 7, 3) << " pairs " << b.Bonds.size() << " bonds " << n << (b.Hidden ? " hidden" : "") << '\n';
  }
  for (const auto& p : s.Polys) {
    o << "poly " << Pad(p.Label, 10) << " elements " << p.Polyhedra.size() << (p.Hidden ? " hidden" : "") << '\n';
    for (const auto& e : p.Polyhedra)
      for (std::size_t c = 0; c < e.Centres.size(); ++c)
        o << "  centre" << v3(e.Centres[c]) << " vertices " << e.Vertices[c].size() << " faces "
          << e.Hulls[c].Triangles.size() << " edges " << e.Hulls[c].Edges.size() << '\n';
  }
  for (const auto& a : s.Mags) {
    o << "matom " << Pad(a.Label, 10) << ' ' << Pad(a.Symbol, 2) << " positions " << a.Equiv_Positions.size()
      << " terms " << a.Moments.size() << " scale" << F(a.Scale, 6, 2) << (a.Grouped ? " grouped" : "")
      << (a.Hidden ? " hidden" : "") << '\n';
    for (std::size_t i = 0; i < a.Equiv_Positions.size(); ++i) {
      o << "  " << v3(a.Equiv_Positions[i]);
      // Theta 0 gives the moments in the cell at the origin, without any lattice translation.
      for (const auto& t : a.Moments) o << " m" << v3(Moment_At(t, static_cast<int>(i), 0));
      o << '\n';
    }
  }
  return o.str();
}

// ---- the magnetic listing
std::string Magnetic_List_Text() {
  const Scene_State& s = Scene();
  const Lmv_Model& m = s.Model;
  std::ostringstream o;
  if (s.Mags.empty()) {
    o << "No moments found\n";
    return o.str();
  }
  o << " Magnetic lattice type : " << m.Mag_Lattice << "\n \n";
  o << " Magnetic k-vectors :\n";
  for (const auto& k : m.Kvectors) o << F(k[0], 8, 3) << F(k[1], 8, 3) << F(k[2], 8, 3) << '\n';
  o << " \n";
  if (!m.Mag_Symm.empty()) {
    o << " Symmetry operations :\n";
    for (std::size_t i = 0; i < m.Mag_Symm.size(); ++i) {
      o << "SYMM " << Pad(m.Mag_Symm[i], 80) << '\n';
      if (i < m.Mag_Msym.size())
        for (const auto& t : m.Mag_Msym[i]) o << Pad(t, 80) << '\n';
    }
  }
  o << " \n";
  const auto& b = s.Box_Limits;
  // One cell wider than the truncated limits on both sides, as trunc cuts towards zero and
  // positions lie between 0 and 1. The default limits -0.15 and 1.15 give translations -1 to 2; an
  // atom at 0.1 is then listed for 0 and 1, the ones that pass Is_Inside_Box.
  auto lo = [&](int i) { return static_cast<int>(std::trunc(b[static_cast<std::size_t>(2 * i)])) - 1; };
  auto hi = [&](int i) { return static_cast<int>(std::trunc(b[static_cast<std::size_t>(2 * i + 1)])) + 1; };
  // A box of very many cells lists the first translations only.
  constexpr long Max_Listed_Translations = 200000;
  // Counts listed translations over all atoms together. Each loop tests it, so reaching the limit
  // ends all three levels at once.
  long listed = 0;
  for (const auto& a : s.Mags) {
    o << "Atom : " << Pad(a.Label, 10) << Pad(a.Symbol, 2) << '\n';
    o << std::string(84, '-') << '\n';
    o << "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n";
    for (std::size_t n = 0; n < a.Equiv_Positions.size(); ++n) {
      const Vec3& p = a.Equiv_Positions[n];
      o << F(p[0], 9, 3) << F(p[1], 9, 3) << F(p[2], 9, 3) << '\n';
      for (int l1 = lo(0); l1 <= hi(0) && listed < Max_Listed_Translations; ++l1)
        for (int l2 = lo(1); l2 <= hi(1) && listed < Max_Listed_Translations; ++l2)
          for (int l3 = lo(2); l3 <= hi(2) && listed < Max_Listed_Translations; ++l3) {
            if (!Is_Inside_Box({p[0] + l1, p[1] + l2, p[2] + l3})) continue;
            ++listed;
            o << std::string(30, ' ') << Pad("(" + I(l1, 4) + "," + I(l2, 4) + "," + I(l3, 4) + ")", 80) << '\n';
            Vec3 tot{};
            for (const auto& t : a.Moments) {
              Vec3 k{};
              if (t.Ik >= 1 && t.Ik <= static_cast<int>(m.Kvectors.size())) k = m.Kvectors[static_cast<std::size_t>(t.Ik) - 1];
              // The translation enters through the phase alone: with k = (0.5, 0, 0), going from
              // l1 = 0 to l1 = 1 reverses the moment.
              const Vec3 mm = Moment_At(t, static_cast<int>(n), k[0] * l1 + k[1] * l2 + k[2] * l3);
              o << std::string(46, ' ') << I(t.Ik, 5) << I(t.Ic, 5) << F(mm[0], 9, 3) << F(mm[1], 9, 3) << F(mm[2], 9, 3)
                << '\n';
              for (int j = 0; j < 3; ++j) tot[j] += mm[j];
            }
            o << std::string(56, ' ') << std::string(36, '-') << '\n';
            o << std::string(56, ' ') << F(tot[0], 9, 3) << F(tot[1], 9, 3) << F(tot[2], 9, 3)
              << F(Vec_Norm(Moment_To_Cart_Vector(tot)), 9, 3) << '\n';
          }
    }
  }
  return o.str();
}

}  // namespace lumeno
