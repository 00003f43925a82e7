/*
 * Turns the refined model of one phase into the text records of a 3D structure viewer: cell, box,
 * atoms, symmetry operators and blocks of magnetic moments. Structure_Viewer_Lines and
 * Magnetic_Domain_Lines each fill a Phase_View from the shared model state and hand it by
 * reference to helpers that append to its list of lines, so the order of the calls is the order of
 * the records. The mode kept in the view decides which parts are written and how species names,
 * texts and moments are read. Building the lines is kept apart from file handling:
 * Write_Structure_Viewer_File only sends finished lines to a unit that is already open, while
 * Write_Cycle_Viewer_Files opens, fills and finally closes the units for all phases.
 */
#include "refine/export/structure_viewer_file.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "lib/math/general_maths.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/export/moment_routines.h"
#include "refine/lsq/magnetic_results.h"
#include "refine/lsq/msym_symbol.h"
#include "refine/lsq/refined_cell.h"
#include "refine/output/end_of_run.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {

namespace {

constexpr std::size_t Text_Len = 132;

struct Colour {
  const char* name;
  float r, g, b;
};
// The order matters, because Viewer_Colour_Index searches from the end. GREEN is also the tail of
// DARKGREEN and SEAGREEN, and PINK the tail of DEEPPINK, so the longer names must stand after the
// short ones or they would be taken for them.
constexpr std::array<Colour, 19> Colours = {{{"BLACK", 0.00f, 0.00f, 0.00f},
                                             {"WHITE", 1.00f, 1.00f, 1.00f},
                                             {"YELLOW", 1.00f, 1.00f, 0.00f},
                                             {"RED", 1.00f, 0.00f, 0.00f},
                                             {"GREEN", 0.00f, 1.00f, 0.00f},
                                             {"BLUE", 0.00f, 0.00f, 1.00f},
                                             {"GREY", 0.50f, 0.50f, 0.50f},
                                             {"VIOLET", 0.90f, 0.50f, 0.90f},
                                             {"CYAN", 0.00f, 1.00f, 1.00f},
                                             {"BROWN", 0.54f, 0.27f, 0.07f},
                                             {"DARKGREEN", 0.00f, 0.39f, 0.00f},
                                             {"SEAGREEN", 0.18f, 0.54f, 0.34f},
                                             {"ORANGE", 1.00f, 0.64f, 0.00f},
                                             {"SALMON", 0.97f, 0.50f, 0.44f},
                                             {"PINK", 1.00f, 0.75f, 0.79f},
                                             {"DEEPPINK", 1.00f, 0.08f, 0.57f},
                                             {"MAGENTA", 1.00f, 0.00f, 1.00f},
                                             {"PURPLE", 0.63f, 0.12f, 0.94f},
                                             {"GOLD", 1.00f, 0.84f, 0.00f}}};

bool Blank(std::string_view s) { return ftext::Len_Trim(s) == 0; }

std::string Colour_Values(const Colour& c) { return fortio::Format("(4F5.2)", c.r, c.g, c.b, 1.0f); }

// Everything the writer reads of one phase, gathered once per call.
struct Phase_View {
  // offset is the number of atoms that stand before this phase in the shared atom list. k and the
  // atom numbers i of the methods below count from one.
  int k = 0, offset = 0, mode = 0;
  // Both pointers refer to shared state that the view does not own. They must be set before Nat,
  // Lattice or any of the block writers is called.
  Phase_Record* ph = nullptr;
  Phase_Symmetry* sym = nullptr;
  std::array<float, 6> cell{};
  Moment_Matrix m{};
  Moment_Vector abc{};
  std::string name;   // 164 characters
  // Carried from atom to atom within a magnetic block: it holds the last envelope text met and
  // ends every MATOM record until another one replaces it.
  std::string envelope;
  std::vector<std::string> out;
  // Limited so that offset + i stays within the atom table even when the phase claims more atoms
  // than there is room for; a negative count gives no atoms.
  int Nat() const { return std::clamp(ph->Nat, 0, lim::NATS - offset); }
  // The vector counts from zero and the parameter table from one: with offset 10, atom 1 is
  // Atoms[10] here but row 11 in P.
  Atom_Record& Atom(int i) { return Pcr_Model_State().Atoms[static_cast<std::size_t>(offset + i - 1)]; }
  float P(int i, int slot) { return Pcr_Model_State().Atom_Parameters.V(offset + i, slot); }
  Moment_Vector Position(int i) { return {P(i, 1), P(i, 2), P(i, 3)}; }
  void Line(std::string s) { out.push_back(std::move(s)); }
  char Lattice() const {
    const std::string s = ftext::Adjustl(ph->Space_Group_Symbol);
    return s.empty() ? ' ' : s[0];
  }
  // A Cartesian vector as components along the cell axes.
  Moment_Vector Axes(const Moment_Vector& v) const {
    // The matrix gives components as fractions of the cell edges; multiplying each by the length
    // of its axis brings it back to the unit of the moment itself.
    Moment_Vector o{};
    Apply_Symmetry_Operator(m, v, o, Moment_Vector{}, 0);
    return {abc[0] * o[0], abc[1] * o[1], abc[2] * o[2]};
  }
};

std::string Comment_Of(const Atom_Record& a) { return ftext::Fixed(a.Comment, 80); }

// The atom text: the comment after its "#" up to the first keyword of `stops`, then the
// colour rule.
std::string Atom_Text(const std::string& comment, std::initializer_list<const char*> stops) {
  // Searching is done in an upper-cased copy and cutting in the original, so keywords match in any
  // case while the text keeps its own.
  const std::string up = ftext::Upper(comment);
  const std::size_t h = up.find('#');
  const std::size_t from = h == std::string::npos ? 0 : h + 1;
  std::size_t to = comment.size();
  // The keywords are tried in list order, not in the order they have in the text: once BOND is
  // found, it sets the end even if CONN stands before it. An end that falls at or before the start
  // gives an empty text.
  for (const char* key : stops) {
    const std::size_t p = up.find(key);
    if (p != std::string::npos) {
      to = p;
      break;
    }
  }
  std::string text = to > from ? comment.substr(from, to - from) : std::string();
  // The padding must come before the colour search, since the table names are compared with
  // trailing blanks up to nine characters. "# COLOR red" without it would end right after the name
  // and match nothing.
  text = ftext::Fixed(text, Text_Len);
  const std::string copy = ftext::Upper(text);
  if (copy.find("COLOR") != std::string::npos) {
    std::size_t at = 0;
    const int c = Viewer_Colour_Index(copy, at);
    // Only what stands before the colour name survives: " COLOR RED" becomes " COLOR  1.00 0.00
    // 0.00 1.00", and anything behind the name is dropped.
    if (c >= 0) text = ftext::Fixed(text.substr(0, at) + Colour_Values(Colours[static_cast<std::size_t>(c)]), Text_Len);
  }
  return text;
}

// Two characters of the species into a four-character field: the first upper case, the
// second lower case, a digit in second place blanked.
std::string Element_Symbol(const std::string& species, bool magnetic) {
  // A magnetic species name carries a leading character before the element, which is skipped:
  // "MFE3" gives "Fe", while the nuclear name "O1" gives "O" because its digit is blanked.
  const std::string s = ftext::Fixed(species, 4);
  std::string e = magnetic ? s.substr(1, 2) : s.substr(0, 2);
  if (std::isdigit(static_cast<unsigned char>(e[1]))) e[1] = ' ';
  e[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(e[0])));
  e[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(e[1])));
  return e + "  ";
}

// Splits the comment of the cell line in two: the part between "#" and BOX ends the CELL record,
// and the part from BOX onwards becomes a record of its own. Without a "#" the first part starts
// at the beginning of the comment.
void Cell_And_Box(Phase_View& v) {
  const bool trim = v.mode == -10;
  const std::string c = ftext::Fixed(Profile_Of(v.k).Cell_Info, 80);
  const std::string up = ftext::Upper(c);
  const std::size_t b = up.find("BOX"), h = up.find('#');
  const std::size_t from = h == std::string::npos ? 0 : h + 1;
  std::string tail, box;
  if (b != std::string::npos) {
    tail = b > from ? c.substr(from, b - from) : std::string(" ");
    box = c.substr(b);
  } else if (h != std::string::npos) {
    tail = c.substr(from);
  } else {
    // With neither BOX nor "#" the comment is taken as holding nothing for the viewer, and this
    // fixed text ends the CELL record.
    tail = " DISPLAY MULTIPLE";
  }
  if (trim) {
    tail = ftext::Trimmed(tail);
    box = ftext::Trimmed(box);
  }
  v.Line(fortio::Format("(A,3F12.6,3F9.4,2X,A)", "CELL ", v.cell[0], v.cell[1], v.cell[2], v.cell[3], v.cell[4],
                        v.cell[5], tail));
  // The default box reaches 0.15 of a cell edge beyond the unit cell on both sides of every axis.
  if (b != std::string::npos)
    v.Line(box);
  else
    v.Line("BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ");
}

void View_And_Background(Phase_View& v, const std::string& view, std::string bkg) {
  if (!Blank(view)) v.Line(ftext::Trimmed(view));
  if (Blank(bkg)) return;
  std::size_t at = 0;
  // A colour name found anywhere replaces the whole background text by its four values; a text
  // without one, such as plain numbers, is passed on as it stands. The position is not used here.
  const int c = Viewer_Colour_Index(bkg, at);
  if (c >= 0) bkg = Colour_Values(Colours[static_cast<std::size_t>(c)]);
  v.Line("BKG " + ftext::Trimmed(bkg));
}

void Atom_Lines(Phase_View& v) {
  // The positions of the model: at the end of a run those of a mode phase are already the
  // displaced ones (the mode structures put them there).
  for (int i = 1; i <= v.Nat(); ++i) {
    Atom_Record& a = v.Atom(i);
    const std::string text = Atom_Text(Comment_Of(a), {"BOND", "CONN", "POLY"});
    // Only in mode -10 can a species of this list be a magnetic one, whose leading character
    // Element_Symbol then has to skip.
    const bool magnetic = v.mode == -10 && (a.N_t == 1 || a.N_t == 3);
    const Moment_Vector x = v.Position(i);
    v.Line(fortio::Format("(A,A6,2X,A4,2X,3F9.5,A,A)", "ATOM ", ftext::Fixed(a.Label, 6), Element_Symbol(a.Type, magnetic),
                          x[0], x[1], x[2], "  ", ftext::Trimmed(text)));
  }
  // A second pass, so that the bond and polyhedron records follow all ATOM records. Each keyword
  // found gives its own record, running from the keyword to the end of the comment.
  for (int i = 1; i <= v.Nat(); ++i) {
    const std::string c = Comment_Of(v.Atom(i));
    if (Blank(c)) continue;
    const std::string up = ftext::Upper(c);
    for (const char* key : {"BOND", "CONN", "POLY"}) {
      const std::size_t p = up.find(key);
      if (p != std::string::npos) v.Line(c.substr(p));
    }
  }
}

// The first word of an operator line, one blank and the rest without blanks.
std::string Operator_Line(const std::string& line) {
  // "SYMM  x+1/2, -y, z" becomes "SYMM x+1/2,-y,z". A line of a single word is returned without a
  // change to its inside.
  const std::string a = ftext::Trimmed(ftext::Adjustl(line));
  const std::size_t b = a.find(' ');
  if (b == std::string::npos) return a;
  return a.substr(0, b) + " " + ftext::Trimmed(gemlat::Remove_Blanks(a.substr(b + 1)));
}

// "SYMM " and the operator of a SYMM line with its rotation negated.
std::string Inverted_Operator_Line(const std::string& line) {
  const std::string a = ftext::Trimmed(ftext::Adjustl(line));
  const std::size_t b = a.find(' ');
  const std::string op =
      b == std::string::npos ? std::string() : ftext::Trimmed(gemlat::Remove_Blanks(a.substr(b + 1)));
  gemlat::Mat3i rot{};
  gemlat::Vec3f tr{};
  // [operator text: own] (an operator of the phase's group)
  gemlat::Read_Symop_Text(op, 1, rot, &tr, false);
  // Only the rotation changes sign and the translation stays, which is the operator applied after
  // an inversion at the origin: x,y+1/2,z becomes the operator -x,-y+1/2,-z.
  for (auto& row : rot)
    for (auto& e : row) e = -e;
  return "SYMM " + ftext::Trimmed(gemlat::Remove_Blanks(gemlat::Get_Symop_Text(rot, tr)));
}

void Operator_Lines(Phase_View& v) {
  // Takes the operators from the first source that applies: the magnetic group in mode -10, the
  // symmetry lines given with the phase, the space group with its time-reversal signs, and at last
  // the identity alone. The early returns keep the sources from being mixed.
  const Phase_Symmetry& s = *v.sym;
  const auto& mg = s.Magnetic_Group;
  if (v.mode == -10 && v.ph->Isy == 2) {
    // SYMM and MSYM records are written in pairs, so the shortest of the count and the two lists
    // sets the end.
    const int n = std::min({mg.Multip, static_cast<int>(mg.Symop_Text.size()), static_cast<int>(mg.Msymop_Text.size())});
    for (int i = 0; i < n; ++i) {
      v.Line("SYMM  " + ftext::Trimmed(ftext::Adjustl(mg.Symop_Text[static_cast<std::size_t>(i)])));
      v.Line("MSYM  " + ftext::Trimmed(ftext::Adjustl(mg.Msymop_Text[static_cast<std::size_t>(i)])) + ",0.0");
    }
    return;
  }
  if (!s.Symmetry_Text.empty() && v.ph->Isy != -2) {
    for (const std::string& l : s.Symmetry_Text) v.Line(Operator_Line(l));
    // For a centrosymmetric phase the list is written a second time with the SYMM operators
    // inverted. The other lines, MSYM among them, are repeated unchanged, because a moment is an
    // axial vector and inversion leaves it as it is.
    if (s.Cen == 2)
      for (const std::string& l : s.Symmetry_Text) {
        const std::string a = ftext::Upper(ftext::Adjustl(l));
        v.Line(a.rfind("SYMM", 0) == 0 ? Inverted_Operator_Line(l) : Operator_Line(l));
      }
    return;
  }
  if (v.mode == -10 && s.Time_Reversal[0] == 1) {
    const auto& sg = v.ph->Space_Group;
    const int nops = std::min(static_cast<int>(sg.Operators.size()), static_cast<int>(sg.Operator_Texts.size()));
    // One below kMaxTimeReversal, because element nr itself is read further down as the sign of
    // the inversion.
    const int nr = std::clamp(sg.Num_Reduced_Ops, 0, std::min(nops, kMaxTimeReversal - 1));
    auto pair = [&](int o, int sign) {
      std::string msym;
      Get_Msym_Symbol(sg.Operators[static_cast<std::size_t>(o)], sign, msym);
      v.Line("SYMM " + ftext::Fixed(sg.Operator_Texts[static_cast<std::size_t>(o)], 50));
      v.Line("MSYM " + ftext::Trimmed(ftext::Adjustl(msym)) + ",0.0");
    };
    for (int o = 0; o < nr; ++o) pair(o, s.Time_Reversal[static_cast<std::size_t>(o)]);
    // The centred half of the operators starts at index nr, and each of them takes the product of
    // the inversion's sign and that of its partner. With nr = 4, operator 5 gets sign 4 times sign
    // 1, so -1 and -1 give +1.
    if (sg.Centred == 2)
      for (int o = 0; o < nr && nr + o < nops; ++o)
        pair(nr + o, s.Time_Reversal[static_cast<std::size_t>(nr)] * s.Time_Reversal[static_cast<std::size_t>(o)]);
    return;
  }
  v.Line("SYMM  x,y,z");
  v.Line("MSYM  u,v,w,0.0");
}

// The atom text inside the magnetic block: an ENVELOP keyword takes the envelope text
// instead (kept for the following atoms).
std::string Block_Atom_Text(Phase_View& v, const Atom_Record& a, bool poly) {
  // Must be called before the MATOM record of the same atom is built, since that record already
  // shows the envelope stored here. An atom with an envelope gets an empty text on its SKP record.
  const std::string c = Comment_Of(a);
  const std::size_t e = ftext::Upper(c).find("ENVELOP");
  if (e != std::string::npos) {
    v.envelope = c.substr(e);
    return std::string();
  }
  // When poly is false, POLY does not end the text, so whatever follows it stays on the SKP
  // record.
  if (poly) return Atom_Text(c, {"BOND", "CONN", "POLY"});
  return Atom_Text(c, {"BOND", "CONN"});
}

std::string Matom_Line(Phase_View& v, const std::string& label, bool wide, const Atom_Record& a, const Moment_Vector& x) {
  // The wide form has ten characters for labels that carry an operator number, such as "Fe1_12";
  // the narrow one keeps the six of a plain atom label.
  return fortio::Format(wide ? "(A,A10,2X,A4,2X,3F9.5,A,A)" : "(A,A6,2X,A4,2X,3F9.5,A,A)", "MATOM ",
                        ftext::Fixed(label, wide ? 10 : 6), Element_Symbol(a.Type, true), x[0], x[1], x[2],
                        "  SCALE 1.0 GROUP ", ftext::Trimmed(v.envelope));
}

std::string Moment_Line(int vec, int second, const Moment_Vector& r, const Moment_Vector& im, float phase,
                        const std::string* text) {
  // vec is the number, counted from one, of the K record that the moment belongs to. The real part
  // comes first, then the imaginary part and the phase; a null text leaves the record ending with
  // the phase.
  std::string s = fortio::Format("(A,2I3,3F9.5,2X,3F9.5,2X,F9.5)", "SKP         ", vec, second, r[0], r[1], r[2], im[0],
                                 im[1], im[2], phase);
  if (text) s += "  " + ftext::Trimmed(*text);
  return s;
}

void Vector_Lines(Phase_View& v) {
  const auto& kv = v.ph->Propagation_Vectors;
  std::size_t n = std::min(kv.size(), static_cast<std::size_t>(std::max(v.ph->Nvk, 0)));
  // When the list also holds the opposite vectors, only its first half is written: four stored
  // vectors give two K records.
  if (v.ph->Minus_K == 'Y') n /= 2;
  // The SKP records refer to vector 1 at least, so a phase without propagation vectors still needs
  // one K record, the zero vector.
  if (n == 0) {
    v.Line("K     0.00000   0.00000   0.00000");
    return;
  }
  for (std::size_t i = 0; i < n; ++i) v.Line(fortio::Format("(A,3F10.5)", "K  ", kv[i][0], kv[i][1], kv[i][2]));
}

// Writes a conical structure as a constant part along the cone axis and a rotating part
// perpendicular to it, with the identity as the only operator.
void Cone_Block(Phase_View& v) {
  v.Line(" ");
  v.Line("{");
  v.Line(std::string("LATTICE ") + v.Lattice());
  const int irf = v.ph->Irf[0];
  const auto& kv = v.ph->Propagation_Vectors;
  const std::array<float, 3> k1 = kv.empty() ? std::array<float, 3>{} : kv[0];
  // When the first Irf is zero, the zero vector has to come first: the constant part below then
  // belongs to vector 1 and the rotating part to vector 2. Otherwise k1 is vector 1 and only the
  // rotating part is written.
  if (irf == 0) v.Line("K     0.00000   0.00000   0.00000");
  v.Line(fortio::Format("(A,3F10.5)", "K  ", k1[0], k1[1], k1[2]));
  v.Line("SYMM  x,y,z");
  v.Line("MSYM  u,v,w,0.0");
  v.envelope.clear();
  Moment_Vector e1{}, e2{}, e3{};
  for (int i = 1; i <= v.Nat(); ++i) {
    const Atom_Record& a = v.Atom(i);
    const std::string text = Block_Atom_Text(v, a, v.mode >= 1);
    // The cone axis is read from the first atom alone and shared by the whole phase. e1, e2 and e3
    // are perpendicular unit vectors with e3 along the axis; both angles at zero give the
    // Cartesian x, y and z.
    if (i == 1) {
      const float phi = v.P(1, 9), theta = v.P(1, 10);
      const float cp = gemlat::Cosd_sp(phi), sp = gemlat::Sind_sp(phi);
      const float ct = gemlat::Cosd_sp(theta), st = gemlat::Sind_sp(theta);
      e1 = {cp * ct, sp * ct, -st};
      e2 = {-sp, cp, 0.0f};
      e3 = {cp * st, sp * st, ct};
    }
    // Slot 7 is the angle between moment and axis. A moment of 4 at 30 degrees gives s = 2 in the
    // rotating plane and c = 3.46 along the axis; at 90 degrees the constant part vanishes.
    const float mom = v.P(i, 6), phic = v.P(i, 7);
    const float s = mom * gemlat::Sind_sp(phic), c = mom * gemlat::Cosd_sp(phic);
    const Moment_Vector r = v.Axes({s * e1[0], s * e1[1], s * e1[2]});
    const Moment_Vector im = v.Axes({s * e2[0], s * e2[1], s * e2[2]});
    const Moment_Vector x = v.Position(i);
    // The part k1·x makes the moment turn from site to site: with k1 = (0, 0, 0.5) and z = 0.25 it
    // adds 0.125 of a turn to the two phase parameters.
    const float phase = k1[0] * x[0] + k1[1] * x[1] + k1[2] * x[2] + v.P(i, 8) + v.P(i, 12);
    v.Line(Matom_Line(v, a.Label, false, a, x));
    if (irf == 0) {
      const Moment_Vector f = v.Axes({c * e3[0], c * e3[1], c * e3[2]});
      v.Line(Moment_Line(1, 1, f, Moment_Vector{}, 0.0f, &text));
      v.Line(Moment_Line(2, 1, r, im, phase, v.mode >= 1 ? &text : nullptr));
    } else {
      v.Line(Moment_Line(1, 1, r, im, phase, &text));
    }
  }
  v.Line("}");
}

// Coefficients of the basis functions among the parameters of an atom.
constexpr int Coefficient_Slots[kMaxBasisFunctions] = {6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18};

// The position x moved by the operator: Tr + Rot x.
Moment_Vector Operated(const Phase_Operator& op, const Moment_Vector& x) {
  // The result is not brought back into the cell: -x,y+1/2,-z moves (0.1, 0.2, 0.3) to (-0.1, 0.7,
  // -0.3).
  Moment_Vector p{};
  for (int r = 0; r < 3; ++r) {
    float sum = op.Tr[static_cast<std::size_t>(r)];
    for (int c = 0; c < 3; ++c) sum += static_cast<float>(op.Rot[r][c]) * x[static_cast<std::size_t>(c)];
    p[static_cast<std::size_t>(r)] = sum;
  }
  return p;
}

// The real and imaginary moments of atom i under the operator, summed over the nb basis
// functions of its representation mag (added to re and im).
void Basis_Moment(Phase_View& v, int i, const Phase_Operator& op, int mag, int nb, Moment_Vector& re,
                  Moment_Vector& im) {
  const Phase_Symmetry& s = *v.sym;
  // mag counts representations from one. A number with no basis functions stored adds nothing and
  // leaves re and im as the caller set them.
  const int rep = mag - 1;
  if (rep >= 0 && static_cast<std::size_t>(rep) < op.Basis_Real.size() &&
      static_cast<std::size_t>(rep) < op.Basis_Imaginary.size()) {
    const auto& br = op.Basis_Real[static_cast<std::size_t>(rep)];
    const auto& bi = op.Basis_Imaginary[static_cast<std::size_t>(rep)];
    for (int j = 0; j < nb && static_cast<std::size_t>(j) < br.size() && static_cast<std::size_t>(j) < bi.size(); ++j) {
      // An indicator of 1 makes the coefficient purely imaginary. With cj = 2 and a real basis
      // component of 1, f = 0 adds 2 to the real part and f = 1 adds 2 to the imaginary part; an
      // imaginary basis component then goes into the real part with a minus sign.
      const float f = s.Ci_Indicators[static_cast<std::size_t>(j)] == 1 ? 1.0f : 0.0f;
      const int slot = Coefficient_Slots[j];
      // The atom table ends at slot NAT_P; coefficients beyond it count as zero instead of being
      // read.
      const float cj = slot <= lim::NAT_P ? v.P(i, slot) : 0.0f;
      for (std::size_t q = 0; q < 3; ++q) {
        re[q] += (1.0f - f) * cj * br[static_cast<std::size_t>(j)][q] - f * cj * bi[static_cast<std::size_t>(j)][q];
        im[q] += f * cj * br[static_cast<std::size_t>(j)][q] + (1.0f - f) * cj * bi[static_cast<std::size_t>(j)][q];
      }
    }
  }
}

// Expands each magnetic atom over the operators of the phase, since the basis functions, and with
// them the moments, are given for each operator separately.
void Basis_Atoms(Phase_View& v) {
  const Phase_Symmetry& s = *v.sym;
  const int nb = std::clamp(s.N_Bas, 0, kMaxBasisFunctions);
  const bool poly = v.mode >= 1 || v.mode == -10;
  for (int i = 1; i <= v.Nat(); ++i) {
    const Atom_Record& a = v.Atom(i);
    if (a.N_t == 0 || a.N_t == 2) continue;
    const std::string text = Block_Atom_Text(v, a, poly);
    const Moment_Vector x = v.Position(i);
    for (std::size_t so = 0; so < s.Ops.size(); ++so) {
      const Phase_Operator& op = s.Ops[so];
      const Moment_Vector p = Operated(op, x);
      // The operator number, from one, keeps the labels of the copies apart: atom "Fe1" under the
      // second operator becomes "Fe1_2".
      const std::string label =
          ftext::Trimmed(gemlat::Remove_Blanks(ftext::Trimmed(a.Label) + "_" + std::to_string(so + 1)));
      Moment_Vector re{}, im{};
      Basis_Moment(v, i, op, a.Mag, nb, re, im);
      v.Line(Matom_Line(v, label, true, a, p));
      v.Line(Moment_Line(std::max(std::abs(a.Vek), 1), 1, re, im, v.P(i, 12), &text));
    }
  }
}

void General_Atoms(Phase_View& v) {
  const int jbt = v.ph->Jbt;
  // Tells whether slots 6 to 11 hold a modulus and two angles for each part of the moment rather
  // than components along the axes; which Jbt means this depends on the mode.
  const bool spherical = (jbt == -1 && v.mode != -10) || (jbt == -10 && v.mode == -10);
  const bool from_modes = jbt == -6 && v.mode == -10;
  const bool poly = v.mode >= 1;
  int counted = 0;
  for (int i = 1; i <= v.Nat(); ++i) {
    const Atom_Record& a = v.Atom(i);
    const bool magnetic = a.N_t == 1 || a.N_t == 3;
    if (v.mode == -10 && !magnetic) continue;
    // Counts the magnetic atoms only, because the store of mode magnetisations is indexed that
    // way: with N_t values 0, 1, 0 and 3 the fourth atom reads entry 2.
    if (magnetic) ++counted;
    const std::string text = Block_Atom_Text(v, a, poly);
    const Moment_Vector x = v.Position(i);
    Moment_Vector r{}, im{};
    // Hel equal to 2 takes precedence over the other descriptions. The real and imaginary parts
    // are two perpendicular vectors in the plane normal to the axis given by phi and theta, turned
    // within it by chi; at chi = 0 they lie along e1 and e2.
    if (v.ph->Hel == 2) {
      const float mr = v.P(i, 6), mi = v.P(i, 7), chi = v.P(i, 8), phi = v.P(i, 9), theta = v.P(i, 10);
      const float cp = gemlat::Cosd_sp(phi), sp = gemlat::Sind_sp(phi);
      const float ct = gemlat::Cosd_sp(theta), st = gemlat::Sind_sp(theta);
      const float cc = gemlat::Cosd_sp(chi), sc = gemlat::Sind_sp(chi);
      const Moment_Vector e1 = {cp * ct, sp * ct, -st}, e2 = {-sp, cp, 0.0f};
      Moment_Vector a1{}, a2{};
      for (std::size_t q = 0; q < 3; ++q) {
        a1[q] = mr * (cc * e1[q] + sc * e2[q]);
        a2[q] = mi * (-sc * e1[q] + cc * e2[q]);
      }
      r = v.Axes(a1);
      im = v.Axes(a2);
    } else if (spherical) {
      Get_Moment_From_Spherical(v.P(i, 6), v.P(i, 7), v.P(i, 8), v.m, v.abc, r);
      Get_Moment_From_Spherical(v.P(i, 9), v.P(i, 10), v.P(i, 11), v.m, v.abc, im);
    } else if (from_modes) {
      // Outside this range, r stays zero; the imaginary part is zero for every atom described by
      // modes.
      if (counted >= 1 && counted <= Max_Magnetisation_Atoms) {
        const auto& e = Magnetisation_Store(v.k, counted).M;
        r = {e[0], e[1], e[2]};
      }
    } else {
      r = {v.P(i, 6), v.P(i, 7), v.P(i, 8)};
      im = {v.P(i, 9), v.P(i, 10), v.P(i, 11)};
    }
    // An atom within 0.001 of an earlier one, summed over the three coordinates, gets no MATOM
    // record of its own: its SKP record joins the last MATOM written. The coordinates are compared
    // as they stand, so 0 and 1 count as different places.
    bool seen = false;
    for (int j = 1; j < i && !seen; ++j) {
      const Moment_Vector y = v.Position(j);
      seen = std::abs(x[0] - y[0]) + std::abs(x[1] - y[1]) + std::abs(x[2] - y[2]) < 0.001f;
    }
    if (!seen) v.Line(Matom_Line(v, a.Label, false, a, x));
    v.Line(Moment_Line(std::max(std::abs(a.Vek), 1), a.Mag, r, im, v.P(i, 12), &text));
  }
}

void Magnetic_Block(Phase_View& v) {
  // Outside mode -10 the conical phases have a block layout of their own, with one cone axis for
  // all atoms.
  if (std::abs(v.ph->Jbt) == 5 && v.mode != -10) {
    Cone_Block(v);
    return;
  }
  v.Line(" ");
  v.Line("{");
  v.Line(Magnetic_Cif_Flag(v.k) ? std::string("LATTICE  P") : std::string("LATTICE ") + v.Lattice());
  Vector_Lines(v);
  Operator_Lines(v);
  v.envelope.clear();
  if (v.ph->Isy == -2)
    Basis_Atoms(v);
  else
    General_Atoms(v);
  v.Line("}");
}

void Structure_Part(Phase_View& v, const std::string& view, const std::string& bkg) {
  v.Line("!   FILE for Lumeno: generated automatically by Rivano ");
  const int mode = v.mode;
  const std::string symbol = ftext::Fixed(v.ph->Space_Group_Symbol, 20);
  if (mode == 0 || mode == -1) {
    v.Line("!Title: " + v.name);
    // Without a centre of symmetry, a magnetic file keeps only the lattice letter: "P 21 21 21" is
    // written as "P 1".
    if (mode == -1 && v.sym->Cen != 2)
      v.Line(std::string("SPACEG ") + v.Lattice() + " 1");
    else
      v.Line("SPACEG " + symbol);
  } else {
    v.Line("!Title: " + ftext::Trimmed(v.name));
    // The symmetry given with the phase replaces the space group symbol and is written as
    // generators. The MSYM lines concern moments alone and are passed over.
    if (v.ph->Isy == -1) {
      for (const std::string& l : v.sym->Symmetry_Text) {
        if (l.find("MSYM") != std::string::npos) continue;
        const std::string a = ftext::Adjustl(l);
        const std::size_t b = a.find(' ');
        const std::string rest = b == std::string::npos ? std::string() : ftext::Adjustl(a.substr(b + 1));
        v.Line("GENR " + ftext::Trimmed(gemlat::Remove_Blanks(rest)));
      }
      if (v.sym->Cen == 2) v.Line("GENR -x,-y,-z");
      // The lattice centring is not part of the symmetry lines, so its translations are added by
      // the first letter of the space group symbol. A primitive lattice needs none.
      switch (v.Lattice()) {
        case 'A': v.Line("GENR x,y+1/2,z+1/2"); break;
        case 'B': v.Line("GENR x+1/2,y,z+1/2"); break;
        case 'C': v.Line("GENR x+1/2,y+1/2,z"); break;
        case 'I': v.Line("GENR x+1/2,y+1/2,z+1/2"); break;
        case 'R':
          v.Line("GENR x+2/3,y+1/3,z+1/3");
          v.Line("GENR x+1/3 ,y+2/3,z+2/3");
          break;
        // Two generators are enough for F: together they give (1, 1/2, 1/2), which is the third
        // centring translation, (0, 1/2, 1/2), plus a whole cell edge.
        case 'F':
          v.Line("GENR x+1/2,y+1/2,z");
          v.Line("GENR x+1/2,y,z+1/2");
          break;
        default: break;
      }
    } else if (v.ph->Isy == 2) {
      v.Line("!Symmetry Operators of the Shubnikov Group: " +
             ftext::Trimmed(ftext::Adjustl(v.sym->Magnetic_Group.BNS_Symbol)));
      const auto& sg = v.ph->Space_Group;
      const int n = std::min(sg.Multiplicity, static_cast<int>(sg.Operator_Texts.size()));
      for (int i = 0; i < n; ++i) v.Line("SYMM  " + ftext::Trimmed(sg.Operator_Texts[static_cast<std::size_t>(i)]));
    } else {
      v.Line("SPACEG " + symbol);
    }
  }
  Cell_And_Box(v);
  View_And_Background(v, view, bkg);
}

// The magnetic block of one domain (its operator on positions and moments).
void Domain_Block(Phase_View& v, const Magnetic_Domain& dom, bool translations) {
  // Acts on components along the cell axes, so the moments have to pass through Axes or the
  // spherical conversion before they are rotated.
  auto rot = [&dom](const Moment_Vector& m) {
    Moment_Vector o{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        o[static_cast<std::size_t>(i)] += static_cast<float>(dom.rotation[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) *
                                          m[static_cast<std::size_t>(j)];
    return o;
  };
  // Without translations the positions are left entirely as they are, not even rotated, and the
  // domain differs in its moments only.
  auto place = [&](const Moment_Vector& x) {
    if (!translations) return x;
    Moment_Vector p = rot(x);
    for (std::size_t q = 0; q < 3; ++q) p[q] += dom.translation[q];
    return p;
  };
  v.Line(" ");
  v.Line("{");
  v.Line(std::string("LATTICE ") + v.Lattice());
  Vector_Lines(v);
  const Phase_Symmetry& s = *v.sym;
  if (v.ph->Isy == -2 || s.Symmetry_Text.empty()) {
    v.Line("SYMM  x,y,z");
    v.Line("MSYM  u,v,w,0.0");
  } else {
    for (const std::string& l : s.Symmetry_Text) v.Line(Operator_Line(l));
  }
  v.envelope.clear();
  if (v.ph->Isy == -2) {
    const int nb = std::clamp(s.N_Bas, 0, kMaxBasisFunctions);
    for (int i = 1; i <= v.Nat(); ++i) {
      const Atom_Record& a = v.Atom(i);
      if (a.N_t == 0 || a.N_t == 2) continue;
      const std::string text = Block_Atom_Text(v, a, false);
      // The domain acts on the atom of the list first; the operators of the phase then spread the
      // result over the cell.
      const Moment_Vector x = place(v.Position(i));
      for (std::size_t so = 0; so < s.Ops.size(); ++so) {
        const Phase_Operator& op = s.Ops[so];
        const Moment_Vector p = Operated(op, x);
        Moment_Vector re{}, im{};
        Basis_Moment(v, i, op, a.Mag, nb, re, im);
        const std::string label =
            ftext::Trimmed(gemlat::Remove_Blanks(ftext::Trimmed(a.Label) + "_" + std::to_string(so + 1)));
        v.Line(Matom_Line(v, label, true, a, p));
        v.Line(Moment_Line(std::max(std::abs(a.Vek), 1), 1, rot(re), rot(im), v.P(i, 12), &text));
      }
    }
  } else {
    // Every atom gets a MATOM and an SKP record here, non-magnetic ones and repeated positions
    // included, unlike in General_Atoms.
    for (int i = 1; i <= v.Nat(); ++i) {
      const Atom_Record& a = v.Atom(i);
      const std::string text = Block_Atom_Text(v, a, false);
      Moment_Vector r{}, im{};
      if (v.ph->Hel == 2) {
        const float mr = v.P(i, 6), mi = v.P(i, 7), chi = v.P(i, 8), phi = v.P(i, 9), theta = v.P(i, 10);
        const float cp = gemlat::Cosd_sp(phi), sp = gemlat::Sind_sp(phi), ct = gemlat::Cosd_sp(theta), st = gemlat::Sind_sp(theta);
        const float cc = gemlat::Cosd_sp(chi), sc = gemlat::Sind_sp(chi);
        const Moment_Vector e1 = {cp * ct, sp * ct, -st}, e2 = {-sp, cp, 0.0f};
        Moment_Vector a1{}, a2{};
        for (std::size_t q = 0; q < 3; ++q) {
          a1[q] = mr * (cc * e1[q] + sc * e2[q]);
          a2[q] = mi * (-sc * e1[q] + cc * e2[q]);
        }
        r = v.Axes(a1);
        im = v.Axes(a2);
      } else if (v.ph->Jbt == -1) {
        Get_Moment_From_Spherical(v.P(i, 6), v.P(i, 7), v.P(i, 8), v.m, v.abc, r);
        Get_Moment_From_Spherical(v.P(i, 9), v.P(i, 10), v.P(i, 11), v.m, v.abc, im);
      } else {
        r = {v.P(i, 6), v.P(i, 7), v.P(i, 8)};
        im = {v.P(i, 9), v.P(i, 10), v.P(i, 11)};
      }
      v.Line(Matom_Line(v, a.Label, false, a, place(v.Position(i))));
      v.Line(Moment_Line(std::max(std::abs(a.Vek), 1), a.Mag, rot(r), rot(im), v.P(i, 12), &text));
    }
  }
  v.Line("}");
}

}  // namespace

bool Magnetic_Cif_Flag(int k) {
  // A phase number outside the table answers false, so callers need no check of their own.
  if (k < 1 || k > lim::NPHT) return false;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  return (std::abs(ph.Jbt) == 10 && ph.Isy == 2) || ph.Jbt == -6;
}

int Viewer_Colour_Index(std::string_view text, std::size_t& position) {
  // Starts at the last index of the table, which has to follow if colours are added. The text must
  // be upper-cased and blank-padded by the caller, as "RED" matches only with six blanks behind
  // it. position is left untouched when nothing is found.
  for (int c = 18; c >= 0; --c) {
    const std::string key = ftext::Fixed(Colours[static_cast<std::size_t>(c)].name, 9);
    const std::size_t p = text.find(key);
    if (p != std::string_view::npos) {
      position = p;
      return c;
    }
  }
  return -1;
}

std::string Apply_Viewer_Colour(std::string text) {
  text = ftext::Fixed(text, Text_Len);
  const std::string copy = ftext::Upper(text);
  // A colour name on its own is no command: without the word COLOR the text comes back merely
  // padded to its fixed width.
  if (copy.find("COLOR") == std::string::npos) return text;
  std::size_t at = 0;
  const int c = Viewer_Colour_Index(copy, at);
  if (c >= 0) text = ftext::Fixed(text.substr(0, at) + Colour_Values(Colours[static_cast<std::size_t>(c)]), Text_Len);
  return text;
}

std::vector<std::string> Structure_Viewer_Lines(int k, int atoms_before, int mode) {
  Phase_View v;
  if (k < 1 || k > lim::NPHT) return v.out;
  v.k = k;
  v.offset = std::clamp(atoms_before, 0, lim::NATS.Value());
  v.mode = mode;
  v.ph = &Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  v.sym = &Symmetry_Of(k);
  v.cell = Refined_Cell(k, 1);
  const gemlat::Cell_Type& cell = v.ph->Cell;
  v.m = Moment_Matrix_From_Rows(cell.Orth_Cr_cel);
  v.abc = {cell.Lengths[0], cell.Lengths[1], cell.Lengths[2]};
  v.name = ftext::Fixed(v.ph->Phase_Name, 164);

  // The view and background commands of the phase name.
  const std::string up = ftext::Upper(v.name);
  const std::string head = up.substr(0, Text_Len);
  std::string view, bkg;
  // A later key that is found replaces an earlier one. SVIEW must therefore come after VIEW, which
  // is also found inside it, one character too late. The keys are searched in the first 132
  // characters of the name only.
  for (const char* key : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"}) {
    const std::size_t p = head.find(key);
    if (p != std::string::npos) view = ftext::Fixed(v.name.substr(p), Text_Len);
  }
  // The view text runs to the end of the name and may swallow the background, so it is split at
  // BKG. Without a view command BKG is searched in the whole upper-cased name instead.
  if (!Blank(view)) {
    const std::size_t b = view.find("BKG");
    if (b != std::string::npos) {
      bkg = ftext::Fixed(view.substr(b + 3), Text_Len);
      view = ftext::Fixed(view.substr(0, b), Text_Len);
    }
  } else {
    const std::size_t b = up.find("BKG");
    if (b != std::string::npos) bkg = ftext::Fixed(up.substr(b + 3), Text_Len);
  }

  if (mode == 0 || mode == -1 || mode == -10) {
    Structure_Part(v, view, bkg);
    // A plain file ends with its atoms. Mode -1 writes no ATOM records and goes straight on to the
    // magnetic block, while -10 has both; a positive mode skips this whole part.
    if (mode == 0) {
      if (v.Nat() >= 1) Atom_Lines(v);
      return v.out;
    }
    if (mode == -10) Atom_Lines(v);
  }
  Magnetic_Block(v);
  return v.out;
}

std::vector<std::string> Magnetic_Domain_Lines(int k, int atoms_before, int d) {
  Phase_View v;
  if (k < 1 || k > lim::NPHT) return v.out;
  Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)];
  const int set = ph.Domain_Set_Of_Phase;
  // Sets and domains count from one, so set 0 means that the phase has none. That case, a twin set
  // and a domain number out of range all give an empty list.
  if (set < 1 || set > lim::N_DOMAIN_SETS) return v.out;
  const Magnetic_Domain_Set& ds = Pcr_Model_State().Domain_Sets[static_cast<std::size_t>(set - 1)];
  if (ds.twin || d < 1 || d > static_cast<int>(ds.domains.size())) return v.out;
  v.k = k;
  v.offset = std::clamp(atoms_before, 0, lim::NATS.Value());
  v.mode = 0;   // the cell comment as in a file of its own
  v.ph = &ph;
  v.sym = &Symmetry_Of(k);
  v.cell = Refined_Cell(k, 1);
  v.m = Moment_Matrix_From_Rows(ph.Cell.Orth_Cr_cel);
  v.abc = {ph.Cell.Lengths[0], ph.Cell.Lengths[1], ph.Cell.Lengths[2]};
  v.name = ftext::Fixed(ph.Phase_Name, 164);
  v.Line(fortio::Format("(A,I2)", "!   FILE for Lumeno: Magnetic Domain #", d));
  v.Line("!Title: " + v.name);
  v.Line("SPACEG " + ftext::Fixed(ph.Space_Group_Symbol, 20));
  Cell_And_Box(v);
  Domain_Block(v, ds.domains[static_cast<std::size_t>(d - 1)], ds.translations);
  return v.out;
}

void Write_Structure_Viewer_File(int k, int atoms_before, int unit, int mode) {
  const std::vector<std::string> lines = Structure_Viewer_Lines(k, atoms_before, mode);
  // Nothing is written, and no message given, when the unit is not open.
  if (!units::Inquire_Unit(unit).opened) return;
  units::Write_Records(unit, lines);
}

void Write_Cycle_Viewer_Files() {
  const int nph = std::clamp(Pcr_Model_State().Head.Nph, 0, lim::NPHT);
  for (int k = 1; k <= nph; ++k) {
    Viewer_Dispatch v = Viewer_File_Dispatch(k);
    const int jbt = Pcr_Model_State().Phases[static_cast<std::size_t>(k - 1)].Jbt;
    // Phases with |Jbt| of 1 or 5 keep the mode of the dispatch; for the others it is replaced.
    if (std::abs(jbt) != 1 && std::abs(jbt) != 5) v.Mode = std::abs(jbt) == 10 ? -10 : 0;
    // A phase without a file of its own adds to a unit that an earlier phase has opened. One whose
    // file fails to open is skipped and the loop goes on.
    if (!v.Own_File || Open_Structure_Viewer_File(k, v.Unit))
      Write_Structure_Viewer_File(k, Pcr_Model_State().Atom_Offset(k), v.Unit, v.Mode);
  }
  // Closing waits until all phases are written, since a later phase may still add its block to an
  // earlier file. The unit of phase k is 130 + k, so phase 2 uses 132.
  for (int k = 1; k <= nph; ++k) {
    if (!units::Inquire_Unit(130 + k).opened) continue;
    units::Flush(130 + k);
    units::Close(130 + k);
  }
}

bool Open_Structure_Viewer_File(int k, int unit) {
  // The code "run" and phase 2 give "run2.lmv"; the status "replace" makes each call start the
  // file afresh.
  std::string name = ftext::Trimmed(Pcr_Context().Code) + std::to_string(k) + ".lmv";
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (units::Open(unit, name, o) == 0) return true;
  Write_Screen_Line(" => The 3D-viewer file " + name + " cannot be opened: it is not written");
  return false;
}

}  // namespace rivano
