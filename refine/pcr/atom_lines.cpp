/*
 * Reads and writes the atom lines of a phase, together with the records that hang on them: betas,
 * form-factor slots, SASH records and the cell transformation. Read_Atom_Section and
 * Write_Atom_Section each turn Jbt into a layout and hand over to the reader or writer of that
 * layout; the nuclear pair is defined here. Atom values and codes go into the shared model state,
 * while SASH records, local frames, used vectors and transformations are kept per phase in
 * Atom_Section_Data. Record numbers run through the phases in order, so the number given to a new
 * record depends on the phases before it having been read. The writer must put out lines in the
 * order in which the reader takes them.
 */
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/atom_lines_internal.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/mode_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/phase_commands.h"

namespace rivano {
namespace atoms {

using namespace pcr;

// Phases and atoms are numbered from 1 here and stored from 0. Nothing checks the range, so a
// caller must have a valid number before it calls.
Phase_Record& Ph(int iph) { return Pcr_Model_State().Phases[static_cast<std::size_t>(iph - 1)]; }
Atom_Record& Atom(int g) { return Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)]; }
Atom_Parameter_Array& AP() { return Pcr_Model_State().Atom_Parameters; }

void Atom_Warning(const char* first, const std::string& label, const char* second) {
  Write_Screen_Line(std::string(first) + ftext::Fixed(label, 6) + second);
}

// The comment of an atom line: from its first "#" after the label and the type on, at
// most 80 characters.
std::string Comment_Of(const std::string& line) {
  // Two words are passed over before "#" is looked for, so a "#" inside the label, as in "O#1",
  // does not start the comment. A line that ends with its type leaves p at npos and gives an empty
  // comment.
  std::size_t p = 0;
  for (int w = 0; w < 2 && p != std::string::npos; ++w) {
    p = line.find_first_not_of(' ', p);
    if (p != std::string::npos) p = line.find(' ', p);
  }
  const std::size_t h = p == std::string::npos ? std::string::npos : line.find('#', p);
  if (h == std::string::npos) return {};
  return ftext::Trimmed(line.substr(h, 80));
}

// N_t must already have been read into the atom, since it is checked here against -5 to 5. The
// label is stored before the checks because their messages name the atom by it.
bool Take_Atom_Line(Atom_Record& a, int iph, const std::string& label, const std::string& typ, const std::string& line) {
  a.Label = ftext::Trimmed(label);
  a.Type = ftext::Trimmed(typ);
  if (!Label_And_Type(a, iph)) return false;
  if (!Flag_In_Range("N_t of atom " + a.Label, a.N_t, -5, 5)) return false;
  a.Comment = Comment_Of(line);
  return true;
}

// These are messages only and never stop the read. skip_axis is compared with the slot number, so
// an axis of 1 to 3 leaves out X, Y or Z. The caller chooses the occupancy limit: the nuclear
// reader passes -1.0, so an occupancy of -0.5 raises no message there.
void Value_Warnings(int g, int skip_axis, float occupancy_below, const char* coordinate) {
  const std::string& label = Atom(g).Label;
  for (int s = atom_slot::X; s <= atom_slot::Z; ++s)
    if (s != skip_axis && std::fabs(AP().V(g, s)) > 1.2f) Atom_Warning(coordinate, label, " exceeds 1.2!");
  if (AP().V(g, atom_slot::Biso) < -1.0f)
    Atom_Warning(" Warning!!, Isotropic temperature factor of atom ", label, " is strongly negative !");
  if (AP().V(g, atom_slot::Occ) < occupancy_below)
    Atom_Warning(" Warning!!, Occupation factor of atom ", label, " is negative !");
}

void Moment_Warning(int g) {
  for (int s = atom_slot::Moment; s <= atom_slot::Moment + 5; ++s)
    if (std::fabs(AP().V(g, s)) > 14.0f)
      Atom_Warning(" Warning!!, Some magnetic moment component of atom ", Atom(g).Label, " exceeds 14 muB!");
}

// With Minus_K equal to 'Y' each vector counts twice: Nvk = 2 then allows Vek from 0 to 4,
// otherwise from 0 to 2. With reset, a phase without vectors has Vek set to 0 first, so a leftover
// number is dropped instead of being rejected.
bool Check_Vector(const Phase_Record& ph, Atom_Record& a, bool reset) {
  if (reset && ph.Nvk == 0) a.Vek = 0;
  const int max_vek = ph.Minus_K == 'Y' ? 2 * ph.Nvk : ph.Nvk;
  if (a.Vek >= 0 && a.Vek <= max_vek) return true;
  Reject_Count("Propagation vector (Vek) of atom " + a.Label + ":", a.Vek, 0, max_vek);
  return false;
}

// Vek must not be negative here, as it becomes an index; Check_Vector ensures that. A magnetic
// atom with Vek = 0 counts as using vector 1. The list grows on demand: Vek = 3 on an empty list
// gives 0, 0, 1.
void Mark_Used_Vector(int iph, const Atom_Record& a) {
  if (a.Mag == 0) return;
  auto& used = Atom_Section_Data().Used_Vector[static_cast<std::size_t>(iph - 1)];
  const int vek = a.Vek == 0 ? 1 : a.Vek;
  if (static_cast<int>(used.size()) < vek) used.resize(static_cast<std::size_t>(vek), 0);
  used[static_cast<std::size_t>(vek - 1)] = 1;
}

// The phase is found from the global atom number: the atoms of phase p are Atom_Offset(p) + 1 to
// Atom_Offset(p) + Nat. If no phase holds g, the text names the atom alone, and an empty label is
// replaced by the number g.
Pcr_Fields Atom_Line(std::string names, int g) {
  const Pcr_Model& m = Pcr_Model_State();
  int iph = 0;
  for (int p = 1; p <= m.Head.Nph && p <= lim::NPHT && iph == 0; ++p)
    if (g > m.Atom_Offset(p) && g <= m.Atom_Offset(p) + m.Phases[static_cast<std::size_t>(p - 1)].Nat) iph = p;
  std::string label = ftext::Trimmed(Atom(g).Label);
  if (label.empty()) label = std::to_string(g);
  return {std::move(names), iph > 0 ? Of_Atom(label, iph) : "of atom " + label};
}

Pcr_Fields Atom_Number_Line(std::string names, int iph, int j) { return {std::move(names), Of_Atom(std::to_string(j), iph)}; }

// The first name's number follows from the slot: the line at Form_Factor starts at 1, the one
// seven slots further on starts at 8.
Pcr_Fields Form_Factor_Line(int g, int first) {
  return Atom_Line(Numbered_Names("FF", first - atom_slot::Form_Factor + 1, 7), g);
}

// A values line and its codes line of n slots from first.
bool Read_Slots(const Pcr_Fields& values, int g, int first, int n) {
  // Both lines are read into temporaries first, so a failure in the codes line leaves the values
  // and the codes of the atom as they were.
  std::vector<float> v(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n));
  const std::string pattern(static_cast<std::size_t>(n), 'f');
  if (!Read_Data(values, pattern, v) || !Read_Data(Codes_Of(values), pattern, c)) return false;
  for (int k = 0; k < n; ++k) {
    AP().V(g, first + k) = v[static_cast<std::size_t>(k)];
    AP().C(g, first + k) = c[static_cast<std::size_t>(k)];
  }
  return true;
}

// A beta beyond 0.5 in size only raises a message; the read fails only if one of the two lines
// cannot be read.
bool Read_Betas(int g) {
  if (!Read_Slots(Atom_Line("beta11 beta22 beta33 beta12 beta13 beta23", g), g, atom_slot::Beta, 6)) return false;
  for (int s = atom_slot::Beta; s <= atom_slot::Beta + 5; ++s)
    if (std::fabs(AP().V(g, s)) > 0.5f)
      Atom_Warning(" Warning!!, Some anisotropic Beta of atom ", Atom(g).Label, " exceeds 0.5!");
  return true;
}

// The record number counts through all phases: with 3 records in earlier phases and 1 already in
// this one, the new record is number 5. The limit therefore applies to the total and not to one
// phase.
bool Read_Sash(int iph, int g) {
  auto& own = Atom_Section_Data().Sash[static_cast<std::size_t>(iph - 1)];
  const int number = Sash_Records_Before(iph) + static_cast<int>(own.size()) + 1;
  if (number > kMaxSashRecords) {
    Reject_Count("Number of SASH form factors (all phases):", number, 0, kMaxSashRecords);
    return false;
  }
  // The record joins the list before its lines are read, so it stays there if a later check fails.
  // The reference r holds only as long as nothing else is added to this list.
  own.emplace_back();
  Sash_Record& r = own.back();
  // A run numbers the record; the model read for editing keeps the file's number.
  if (Reading_For_Run()) {
    Atom(g).Spc = number;
    for (const char* what : {"Spc", "Spc/Fftype"})
      Note_Written_Value(what, Of_Atom(Atom(g).Label, iph), "the form factor of the atom is record " + std::to_string(number) + " of its kind");
  }
  // The kind is held at a fixed width of four, which is why the shorter name is compared as "klj "
  // with its blank. It is stored trimmed, and Write_Sash compares that trimmed form.
  std::string kind(4, ' ');
  if (!Read_Data(Atom_Line("Kind N Frame*", g), "4ifffffffff", fortio::Chars{kind, 4}, r.N, r.Frame)) return false;
  gemlat::Convert_To_Lower(kind);
  const bool ylmp = kind == "ylmp";
  if (!ylmp && kind != "klj ") {
    Set_Pcr_Error({" Error in the type of SASH! allowed types: ylmp or klj ! "});
    return false;
  }
  r.Kind = ftext::Trimmed(kind);
  // N is checked before the terms are copied, because it bounds the indices into both Terms and t.
  if (r.N < 1 || r.N > kMaxSashTerms) {
    Reject_Count("Number of SASH terms of atom " + ftext::Trimmed(Atom(g).Label) + ":", r.N, 1, kMaxSashTerms);
    return false;
  }
  // The line is read as one flat list sized for triples, whichever kind it is. Term k then starts
  // at per * k: the third term (k = 2) takes entries 6 to 8 for ylmp, but 4 and 5 for klj.
  std::array<int, 3 * kMaxSashTerms> t{};
  if (!Read_Data(Atom_Line("Term*", g), std::string(3 * kMaxSashTerms, 'i'), t)) return false;
  const int per = ylmp ? 3 : 2;
  for (int k = 0; k < r.N; ++k)
    for (int j = 0; j < per; ++j) r.Terms[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] = t[static_cast<std::size_t>(per * k + j)];
  float sum = 0.0f;
  for (float f : r.Frame) sum += std::fabs(f);
  if (sum < 1.0f) r.Frame = {1, 0, 0, 0, 1, 0, 0, 0, 1};   // no whole unit in the whole frame
  return true;
}

// An atom line that ends before its type cannot stand on the file: the next word would
// be taken for the type.
bool Label_And_Type(const Atom_Record& a, int iph) {
  if (!a.Label.empty() && !a.Type.empty()) return true;
  Set_Pcr_Error({fortio::Format("(A,I3)", " An atom line needs a label and a scattering type. Phase: ", iph),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")});
  return false;
}

// An atom line begins with its label: a line that begins with a number where atom j was
// expected is the line after the last atom (the profile block), and Nat asked for more
// atoms than the file gives. The reader's message is replaced by one that says so.
void Atom_Lines_Ended(int iph, int nat, int j, const std::string& line) {
  // Only the first word is tested, cut at a blank, a tab or a comma. If it does not read as a
  // number, or the line is blank, the reader's own message stands. With Nat = 5 and a number found
  // where atom 4 was expected, the new message says that the lines ended after 3 atoms.
  std::string first;
  {
    const std::size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos) return;
    const std::size_t b = line.find_first_of(" \t,", a);
    first = line.substr(a, b == std::string::npos ? std::string::npos : b - a);
  }
  float v = 0.0f;
  if (!fortio::Read_List(first, v).ok()) return;
  Set_Pcr_Error(
      {fortio::Format("(A,I0,A,I0,A,I0,A)", " Nat = ", nat, " atoms were expected for phase ", iph,
                      ", but the atom lines ended after ", j - 1, " atom(s)"),
       " The line where atom " + std::to_string(j) + " was expected: '" + ftext::Trimmed(line).substr(0, 60) + "'",
       fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number,
                      " ! (or lower Nat on the phase line)")});
}

// Each atom takes its atom line and its codes line, then whatever further lines N_t calls for. An
// error ends the loop at once, so the atoms already read stay in the model.
bool Read_Nuclear_Atoms(int iph, int off) {
  const Phase_Record& ph = Ph(iph);
  // The coordinate along the stacking axis of a layered phase is a length: not checked.
  const int layer_axis = Commands_Of(iph).Layer_Axis;
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    Atom_Record& a = Atom(g);
    std::string label(6, ' '), typ(4, ' ');
    std::string line;
    // The targets point straight into the model, so the checks below work on values that are
    // already stored. Only the label and the type pass through fixed-width strings, to be trimmed
    // in Take_Atom_Line.
    fortio::Targets t(fortio::Chars{label, 6}, fortio::Chars{typ, 4}, AP().V(g, atom_slot::X), AP().V(g, atom_slot::Y),
                      AP().V(g, atom_slot::Z), AP().V(g, atom_slot::Biso), AP().V(g, atom_slot::Occ), a.In, a.Fin,
                      a.N_t, a.Spc);
    // In the pattern a digit is the width of a character field, f a real and i an integer. The raw
    // line is kept as well: the comment of the atom and the message about missing atoms are both
    // taken from it.
    if (!Read_Data_Line(Atom_Number_Line("Atom Typ X Y Z Biso Occ In Fin N_t Spc", iph, j), "64fffffiiii", t, &line)) {
      Atom_Lines_Ended(iph, ph.Nat, j, line);
      return false;
    }
    if (!Take_Atom_Line(a, iph, label, typ, line)) return false;
    Value_Warnings(g, layer_axis, -1.0f);
    std::array<float, 5> c{};
    if (!Read_Data(Atom_Line("Code(X) Code(Y) Code(Z) Code(Biso) Code(Occ)", g), "fffff", c)) return false;
    for (int s = atom_slot::X; s <= atom_slot::Occ; ++s) AP().C(g, s) = c[static_cast<std::size_t>(s - atom_slot::X)];
    // The place of the betas depends on N_t: for 2 they come before any form-factor lines, for 5
    // after them and after the SASH record. The writer keeps the same order.
    if (a.N_t == 2 && !Read_Betas(g)) return false;
    if (Form_Factor_Kind(a.N_t)) {
      if (!Read_Slots(Form_Factor_Line(g, atom_slot::Form_Factor), g, atom_slot::Form_Factor, 7) ||
          !Read_Slots(Form_Factor_Line(g, atom_slot::Form_Factor + 7), g, atom_slot::Form_Factor + 7, 7))
        return false;
      if (ftext::Fixed(typ, 4) == "SASH" && !Read_Sash(iph, g)) return false;
    }
    if (a.N_t == 5 && !Read_Betas(g)) return false;
    // The drop is reported before the code is set to zero, because the note needs the old code.
    // All slots are cleared, form-factor and beta slots included; those after the fifth are
    // reported as "a value". Other nuclear phases, such as Jbt 0 or 6, keep their codes.
    if (std::abs(ph.Jbt) == 2)
      for (int s = 1; s <= lim::NAT_P; ++s) {
        static constexpr const char* kNames[] = {"X", "Y", "Z", "Biso", "Occ"};
        Note_Dropped_Code(AP().C(g, s),
                          (s <= 5 ? std::string(kNames[s - 1]) : "a value") + " " + Of_Atom(ftext::Trimmed(label), iph),
                          "and a profile-matching phase (Jbt 2) takes no atoms");
        AP().C(g, s) = 0.0f;
      }
  }
  return true;
}

// The stored transformation is set back to its default first, so a phase whose Jdi is no longer 2
// or -2 does not keep an old matrix. Each line gives one row of M and then the matching component
// of T.
bool Read_Transformation(int iph) {
  Cell_Transformation& tr = Atom_Section_Data().Transform[static_cast<std::size_t>(iph - 1)];
  tr = Cell_Transformation{};
  if (std::abs(Ph(iph).Jdi) != 2) return true;
  for (int i = 0; i < 3; ++i)
    if (!Read_Data({"M" + std::to_string(i + 1) + "1 M" + std::to_string(i + 1) + "2 M" + std::to_string(i + 1) + "3 T" +
                        std::to_string(i + 1),
                    "of the cell transformation " + Of_Phase(iph)},
                   "ffff", tr.M[static_cast<std::size_t>(i)], tr.T[static_cast<std::size_t>(i)]))
      return false;
  return true;
}

void Layout_Not_Read(int iph) {  // kept for the layouts that have no reader
  Set_Pcr_Error({fortio::Format("(A,I0,A,I3)", " The atom lines of Jbt ", Ph(iph).Jbt,
                                " cannot be read by this program version. Phase: ", iph),
                 fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number + 1,
                                " !")});
}

// The value factors of the atom writer: the cell length along the stacking axis of a
// layered phase once the run set-up has turned that coordinate into a fraction.
std::array<float, 5> Value_Factors(int iph) {
  // This undoes Layer_Coordinates_To_Fractions on output: with the axis at 3 and a cell length of
  // 20, a stored 0.25 is written as 5.0. Until that conversion has been done the coordinate is
  // still a length and the factor stays 1.
  std::array<float, 5> f{1, 1, 1, 1, 1};
  const int axis = Commands_Of(iph).Layer_Axis;
  if (axis >= 1 && axis <= 3 && Atom_Section_Data().Layer_Fractional[static_cast<std::size_t>(iph - 1)])
    f[static_cast<std::size_t>(axis - 1)] = Ph(iph).Cell.Lengths[static_cast<std::size_t>(axis - 1)];
  return f;
}

// One Put writes both lines, so fmt must hold the line break between the n values and the n codes.
// With a tail, fmt also needs a text field right after the values.
void Write_Slots(Pcr_Text& out, int g, int first, int n, const char* fmt, const char* tail) {
  std::vector<float> v, c;
  for (int s = first; s < first + n; ++s) {
    v.push_back(AP().V(g, s));
    c.push_back(AP().C(g, s));
  }
  if (tail)
    out.Put(fmt, v, tail, c);
  else
    out.Put(fmt, v, c);
}

// The k-th SASH atom written gets the k-th record of the phase, so the atoms must be written in
// the order in which they were read. The caller owns the counter and starts it at 0 for each
// phase. If the records run out, nothing is written.
void Write_Sash(Pcr_Text& out, int iph, int& sash_written) {
  const auto& own = Atom_Section_Data().Sash[static_cast<std::size_t>(iph - 1)];
  if (sash_written >= static_cast<int>(own.size())) return;
  const Sash_Record& r = own[static_cast<std::size_t>(sash_written++)];
  out.Put("(A,I3,9F8.4)", r.Kind, r.N, r.Frame);
  const bool ylmp = r.Kind == "ylmp";
  std::vector<int> t;
  // At least one term is put out even if N is 0, so the term line is never empty.
  for (int k = 0; k < std::max(r.N, 1); ++k)
    for (int j = 0; j < (ylmp ? 3 : 2); ++j) t.push_back(r.Terms[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)]);
  // All the terms stand on the one line the reader takes (twelve pairs included).
  out.Put(ylmp ? "(12(1X,3I3))" : "(12(2X,2I3))", t);
}

void Write_Nuclear_Atoms(Pcr_Text& out, int iph, int off, int& sash_written) {
  const Phase_Record& ph = Ph(iph);
  const std::array<float, 5> f = Value_Factors(iph);
  out.Line("!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes");
  if (ph.Atom_Content_Indicator != 0) out.Line("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    out.Owner(Of_Atom(a.Label, iph));
    // The 13 blanks before the codes equal the width of label and type with their gaps (6 + 1 + 4
    // + 2), and the field widths match, so that each code stands under its value. The factors
    // apply to the values only.
    out.Put("(a,1x,a,2x,4f9.5,f10.5,3i4,i5,2x,a/13x,4f9.2,f10.2)", ftext::Fixed(a.Label, 6), ftext::Fixed(a.Type, 4),
            AP().V(g, atom_slot::X) * f[0], AP().V(g, atom_slot::Y) * f[1], AP().V(g, atom_slot::Z) * f[2],
            AP().V(g, atom_slot::Biso) * f[3], AP().V(g, atom_slot::Occ) * f[4], a.In, a.Fin, a.N_t, a.Spc,
            ftext::Trimmed(a.Comment), AP().C(g, atom_slot::X), AP().C(g, atom_slot::Y), AP().C(g, atom_slot::Z),
            AP().C(g, atom_slot::Biso), AP().C(g, atom_slot::Occ));
    // Beta lines only where the reader takes them: an atom whose N_t is -2 or -5 still
    // waits for its betas to be computed from Biso and has none on the file.
    if (a.N_t == 2) Write_Slots(out, g, atom_slot::Beta, 6, "(4X,5F9.5,F10.5,/,4X,5F9.2,F10.2)");
    if (Form_Factor_Kind(a.N_t)) {
      out.Line("! Form-factor refinable parameters");
      Write_Slots(out, g, atom_slot::Form_Factor, 7, "(7F10.4,/,7F10.2)");
      Write_Slots(out, g, atom_slot::Form_Factor + 7, 7, "(7F10.4,/,7F10.2)");
      if (ftext::Fixed(a.Type, 4) == "SASH") Write_Sash(out, iph, sash_written);
      if (a.N_t == 5)
        Write_Slots(out, g, atom_slot::Beta, 6, "(4X,5F9.5,F10.5,A,/,4X,5F9.2,F10.2)", " <- Betas 11,22,33,12,13,21");
    }
  }
}

// The sign of Jdi changes only the heading that names the convention; the matrix is written as it
// is stored, without being transposed.
void Write_Transformation(Pcr_Text& out, int iph) {
  const Phase_Record& ph = Ph(iph);
  if (std::abs(ph.Jdi) != 2) return;
  const Cell_Transformation& tr = Atom_Section_Data().Transform[static_cast<std::size_t>(iph - 1)];
  out.Line("! Multiple Cell Transformation (origin in old cell)");
  if (ph.Jdi == 2)
    out.Line("! IT convention : (a',b',c') = (a, b, c) . M ");
  else
    out.Line("! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  ");
  for (int i = 0; i < 3; ++i) {
    const auto& r = tr.M[static_cast<std::size_t>(i)];
    out.Put("(3F6.1,F9.4)", r[0], r[1], r[2], tr.T[static_cast<std::size_t>(i)]);
  }
}

bool Is_Sign(char c) { return c == '+' || c == '-'; }

}  // namespace atoms

using namespace atoms;

// The one state is built on first use and shared by readers, writers and counters. References into
// its lists do not outlast Reset_Atom_Sections or a new read of the phase.
Atom_Section_State& Atom_Section_Data() {
  static Atom_Section_State state;
  return state;
}

void Reset_Atom_Sections() { Atom_Section_Data() = Atom_Section_State{}; }

namespace {

// Limiting the count to 0 to NPHT keeps the loops over phases inside the per-phase arrays whatever
// Nph holds.
int Phases_In_Use() { return std::clamp(Pcr_Model_State().Head.Nph, 0, lim::NPHT); }

// The records of phases 1 .. last of one kind, and record n of them in file order.
template <class Record>
int Records_Before(const std::array<std::vector<Record>, lim::NPHT>& per_phase, int last) {
  // last is an inclusive phase number, so the "before" functions pass iph - 1, and phase 1 gives
  // 0.
  int n = 0;
  for (int p = 1; p <= std::min(last, Phases_In_Use()); ++p) n += static_cast<int>(per_phase[static_cast<std::size_t>(p - 1)].size());
  return n;
}

// n is reduced by the size of each phase passed: with 2, 0 and 3 records, number 4 becomes 2 and
// is the second record of phase 3. A number below 1 or beyond the total gives a null pointer. The
// pointer leads into the phase's own list, so adding to or clearing that list can make it invalid.
template <class Record>
const Record* Numbered(const std::array<std::vector<Record>, lim::NPHT>& per_phase, int n) {
  if (n < 1) return nullptr;
  for (int p = 1; p <= Phases_In_Use(); ++p) {
    const std::vector<Record>& own = per_phase[static_cast<std::size_t>(p - 1)];
    if (n <= static_cast<int>(own.size())) return &own[static_cast<std::size_t>(n - 1)];
    n -= static_cast<int>(own.size());
  }
  return nullptr;
}

}  // namespace

int Sash_Record_Count() { return Records_Before(Atom_Section_Data().Sash, lim::NPHT); }
int Sash_Records_Before(int iph) { return Records_Before(Atom_Section_Data().Sash, iph - 1); }
const Sash_Record* Numbered_Sash_Record(int n) { return Numbered(Atom_Section_Data().Sash, n); }
int Local_Frame_Count() { return Records_Before(Atom_Section_Data().Frames, lim::NPHT); }
int Local_Frames_Before(int iph) { return Records_Before(Atom_Section_Data().Frames, iph - 1); }
const Local_Frame_Record* Numbered_Local_Frame(int n) { return Numbered(Atom_Section_Data().Frames, n); }

// The flag makes the division happen once: a length of 5.0 in a cell of 20 becomes 0.25, and a
// second call leaves it alone. Without a positive cell length nothing is changed and the flag
// stays unset, so a later call can still convert.
void Layer_Coordinates_To_Fractions(int iph) {
  const int axis = Commands_Of(iph).Layer_Axis;
  auto& done = Atom_Section_Data().Layer_Fractional[static_cast<std::size_t>(iph - 1)];
  if (axis < 1 || axis > 3 || done) return;
  const float len = Ph(iph).Cell.Lengths[static_cast<std::size_t>(axis - 1)];
  if (len <= 0.0f) return;
  const int off = Pcr_Model_State().Atom_Offset(iph);
  for (int j = 1; j <= Ph(iph).Nat; ++j) AP().V(off + j, axis) /= len;
  done = true;
}

// Jbt 3 and -3 have no atom section, 2 and -2 only if there are atoms. Any other phase has one
// even with Nat = 0, since its transformation lines may still follow.
bool Phase_Has_Atom_Section(int iph) {
  const Phase_Record& ph = Ph(iph);
  const int a = std::abs(ph.Jbt);
  return (a == 2 && ph.Nat > 0) || (a != 2 && a != 3);
}

// Tidies the two names after CONN: first letter upper case, second lower case, and a sign with the
// character after it blanked. "#conn FE+3 o-2" becomes "#conn Fe   O" followed by blanks.
// Characters are overwritten and not removed, so the length stays the same, and CONN itself keeps
// its case.
void Normalise_Conn_Comment(std::string& c) {
  const std::string up = gemlat::To_Upper_Case(c);
  const std::size_t at = up.find("CONN");
  if (at == std::string::npos) return;
  const std::size_t last = ftext::Len_Trim(c);
  // ch and blank accept positions past the end, so a comment that stops right after a name or a
  // sign needs no test of its own.
  auto ch = [&](std::size_t i) { return i < c.size() ? c[i] : ' '; };
  auto blank = [&](std::size_t i) {
    if (i < c.size()) c[i] = ' ';
  };
  std::size_t i = at + 4;
  for (int token = 0; token < 2; ++token) {
    while (i < last && c[i] == ' ') ++i;
    if (i >= last) return;
    c[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c[i])));
    const char next = ch(i + 1);
    if (next == ' ') {
      i += 1;
    } else if (Is_Sign(next)) {
      blank(i + 1);
      blank(i + 2);
      i += 3;
    } else {
      // The direct index is in range here: next is not blank, and ch gives a blank for anything
      // beyond the end.
      c[i + 1] = static_cast<char>(std::tolower(static_cast<unsigned char>(next)));
      if (Is_Sign(ch(i + 2))) {
        blank(i + 2);
        blank(i + 3);
        i += 4;
      } else {
        i += 2;
      }
    }
  }
}

namespace {

enum class Layout { Nuclear, Nuclear_Magnetic, Rigid_Body, Modulated, Magnetic };

// The sign matters for 6: Jbt 6 is read as nuclear, -6 as nuclear and magnetic. Any value not
// listed, such as 1, falls to the magnetic layout, so a new Jbt with other lines needs its own
// case.
Layout Layout_Of(int jbt) {
  switch (jbt) {
    case 0: case 2: case -2: case 6: return Layout::Nuclear;
    case -6: case 10: case -10: return Layout::Nuclear_Magnetic;
    case 4: case -4: return Layout::Rigid_Body;
    case 15: case -15: return Layout::Modulated;
    default: return Layout::Magnetic;
  }
}

}  // namespace

// Must give the same answer as the reader of each layout, because Number_Atom_Records counts by it
// without looking at the stored records. The range test on iph comes first since the next test
// already looks up the phase.
bool Atom_Takes_Sash_Record(int iph, const Atom_Record& a) {
  if (iph < 1 || iph > lim::NPHT || !Phase_Has_Atom_Section(iph) || ftext::Fixed(a.Type, 4) != "SASH") return false;
  switch (Layout_Of(Ph(iph).Jbt)) {
    case Layout::Nuclear: return Form_Factor_Kind(a.N_t);
    case Layout::Nuclear_Magnetic: return Nuclear_Magnetic_Form_Factor(a.N_t);
    // Only an atom outside the rigid groups has form-factor lines.
    case Layout::Rigid_Body: return Is_Unnumbered_Label(ftext::Fixed(a.Label, 8)) && Form_Factor_Kind(a.N_t);
    default: return false;
  }
}

bool Atom_Takes_Local_Frame(int iph, const Atom_Record& a) {
  if (iph < 1 || iph > lim::NPHT || !Phase_Has_Atom_Section(iph)) return false;
  return Layout_Of(Ph(iph).Jbt) == Layout::Nuclear_Magnetic && Nuclear_Magnetic_Form_Factor(a.N_t) &&
         Is_Aspherical_Type(a.Type);
}

// Rewrites Spc as a running number through all phases, with separate counts for SASH records and
// local frames. If phase 1 has two SASH atoms and phase 2 has one, they get 1, 2 and 3, the
// numbering that Numbered_Sash_Record looks up. Atoms that take neither record keep their Spc.
void Number_Atom_Records(int nph) {
  Pcr_Model& m = Pcr_Model_State();
  int sash = 0, frames = 0;
  for (int p = 1; p <= std::clamp(nph, 0, lim::NPHT); ++p) {
    const int off = m.Atom_Offset(p);
    for (int j = 1; j <= Ph(p).Nat && off + j <= lim::NATS; ++j) {
      Atom_Record& a = Atom(off + j);
      if (Atom_Takes_Sash_Record(p, a)) a.Spc = ++sash;
      else if (Atom_Takes_Local_Frame(p, a)) a.Spc = ++frames;
    }
  }
}

// Whether the phase has an atom section at all is not tested here, while the writer asks
// Phase_Has_Atom_Section itself. A false return can leave the phase partly filled.
bool Read_Atom_Section(int iph) {
  const Phase_Record& ph = Ph(iph);
  const int off = Pcr_Model_State().Atom_Offset(iph);
  Atom_Section_State& st = Atom_Section_Data();
  // The marks are cleared along with the records, so reading a phase again replaces its entries
  // and does not add to them.
  st.Used_Vector[static_cast<std::size_t>(iph - 1)].clear();
  // The phase's records are those its atom lines give now.
  st.Sash[static_cast<std::size_t>(iph - 1)].clear();
  st.Frames[static_cast<std::size_t>(iph - 1)].clear();
  bool ok = true;
  switch (Layout_Of(ph.Jbt)) {
    case Layout::Nuclear: ok = Read_Nuclear_Atoms(iph, off); break;
    case Layout::Nuclear_Magnetic: ok = Read_Nuclear_Magnetic_Atoms(iph, off); break;
    case Layout::Magnetic: ok = Read_Magnetic_Atoms(iph, off); break;
    case Layout::Rigid_Body: ok = Read_Rigid_Body_Atoms(iph, off); break;
    case Layout::Modulated: ok = Read_Modulated_Atoms(iph, off); break;
    default:
      if (ph.Nat > 0) {
        Layout_Not_Read(iph);
        return false;
      }
  }
  if (!ok) return false;
  // The mode lines of a mode phase stand between its atoms and its transformation lines.
  if ((ph.Jbt == 6 || ph.Jbt == -6) && !Read_Symmetry_Mode_Block(iph)) return false;
  if (!Read_Transformation(iph)) return false;
  // Comments are tidied only after all lines of the phase have been read, which covers every
  // layout in one place.
  for (int j = 1; j <= ph.Nat; ++j) Normalise_Conn_Comment(Atom(off + j).Comment);
  return true;
}

void Write_Atom_Section(Pcr_Text& out, int iph) {
  if (!Phase_Has_Atom_Section(iph)) return;
  const Phase_Record& ph = Ph(iph);
  const int off = Pcr_Model_State().Atom_Offset(iph);
  // The phase's own SASH records and local frames written so far.
  int sash = 0, frames = 0;
  if (ph.Nat != 0) {
    switch (Layout_Of(ph.Jbt)) {
      case Layout::Nuclear: Write_Nuclear_Atoms(out, iph, off, sash); break;
      case Layout::Nuclear_Magnetic: Write_Nuclear_Magnetic_Atoms(out, iph, off, sash, frames); break;
      case Layout::Magnetic: Write_Magnetic_Atoms(out, iph, off); break;
      case Layout::Rigid_Body: Write_Rigid_Body_Atoms(out, iph, off, sash); break;
      case Layout::Modulated: Write_Modulated_Atoms(out, iph, off); break;
      default: break;
    }
    // The atom writer leaves the last atom as owner, so the phase is named again before the lines
    // that follow.
    out.Owner(Of_Phase(iph));
  }
  if (ph.Jbt == 6 || ph.Jbt == -6) Write_Symmetry_Mode_Block(out, iph);
  // Written wherever the reader takes them, a phase without atoms included.
  Write_Transformation(out, iph);
}

}  // namespace rivano
