// The nuclear-and-magnetic layout of the atom lines (Jbt 10, -10 and -6): per atom the
// blocks its N_type asks for, with multipole and orbital form factors and their local
// frames.
#include <cmath>
#include <cstdlib>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/atom_lines_internal.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/parameter_slots.h"

namespace rivano::atoms {
namespace {

// The aspherical form factors: their lines of seven slots and their exponent count.
struct Form_Kind {
  // Four characters, compared with the atom's type after that is brought to the same width.
  const char* typ;
  // How many pairs of value and codes lines the reader takes. MULT with 5 covers 35 slots, 19 to
  // 53.
  int lines;
  // How many of the six exponents count for this kind; the reader sets the rest to 0.
  int exponents;
};
// Write_Form_Factor spells out the line layout and exponent count of each kind again, so a change
// or a new kind here needs the matching branch there.
constexpr std::array<Form_Kind, 5> kAspherical{{{"MULT", 5, 6}, {"DIPO", 2, 2}, {"QUAD", 2, 2}, {"HXAP", 3, 2}, {"DISP", 2, 3}}};

// Returns an entry of the constant table, so the pointer stays valid, or null for a type that is
// not aspherical. The comparison is case-sensitive.
const Form_Kind* Aspherical(const std::string& typ) {
  const std::string t = ftext::Fixed(typ, 4);
  for (const Form_Kind& k : kAspherical)
    if (t == k.typ) return &k;
  return nullptr;
}

// Takes a line already read again with another pattern (the line counter is not moved).
bool Parse_Line(const std::string& line, std::string_view pattern, fortio::Targets& t) {
  // FindFMT works out a format from the text and the pattern, and the text is then read with it.
  // The line was counted when it was first read, so the counter is saved and put back; otherwise
  // later messages could name the wrong line.
  std::string text = ftext::Fixed(line, 512), format(512, ' ');
  const int line_number = gemlat::FindFMT_Line_Number;
  gemlat::FindFMT(0, text, pattern, format, 0);
  gemlat::FindFMT_Line_Number = line_number;
  // Two kinds of failure return false: here with FindFMT's error code set, and below, when the
  // read itself fails, with that code still 0. The caller must handle both.
  if (gemlat::FindFMT_Error_Code != 0) return false;
  fortio::String_Source src(text);
  return fortio::Read_Records(src, ftext::Trim(format), t.view()).ok();
}

// Adds one frame to the phase's list, then reads the exponents line and the frame line. The frame
// line is tried first as four numbers and, if that is refused, as two integers and four atom
// labels.
bool Read_Frame(int iph, int g, const Form_Kind& kind) {
  auto& own = Atom_Section_Data().Frames[static_cast<std::size_t>(iph - 1)];
  // Numbers run on over the phases: with 3 frames in earlier phases and 2 already in this one, the
  // new frame is number 6. The earlier phases must therefore have been read before this one.
  const int number = Local_Frames_Before(iph) + static_cast<int>(own.size()) + 1;
  // The limit is on the total of all phases, so frame 51 is refused even if it is the first of its
  // phase.
  if (number > kMaxLocalFrames) {
    Reject_Count("Number of local frames of aspherical form factors (all phases):", number, 0, kMaxLocalFrames);
    return false;
  }
  own.emplace_back();
  // The reference points into the vector and holds only as long as nothing more is added to it,
  // which is the case until this method returns.
  Local_Frame_Record& r = own.back();
  // A run numbers the frame; the model read for editing keeps the file's number.
  if (Reading_For_Run()) {
    Atom(g).Spc = number;
    Note_Written_Value("Spc/Fftype", Of_Atom(Atom(g).Label, iph),
                       "the aspherical form factor of the atom takes local frame " + std::to_string(number));
  }
  if (!Read_Data(Atom_Line("Exponent*", g), "iiiiii", r.Exponents)) return false;
  // For DIPO, with 2 exponents, entries 2 to 5 are cleared, so surplus numbers on the line do not
  // stay in the record.
  for (int k = kind.exponents; k < 6; ++k) r.Exponents[static_cast<std::size_t>(k)] = 0;
  std::string line;
  fortio::Targets t(r.Angle, r.Axis);
  const Pcr_Fields frame = Atom_Line("Angle Axis1 Axis2 Axis3", g);
  // Atom labels do not fit the pattern of four reals, so a frame named by atoms fails here with a
  // positive error code. The text kept in line is what the second attempt parses.
  if (!Read_Data_Line(frame, "ffff", t, &line)) {
    if (gemlat::FindFMT_Error_Code < 1) return false;   // end of file or a read error
    // Saved now because the second attempt runs FindFMT again, which may change the field number.
    const int refused = gemlat::FindFMT_Field_Number;
    // A frame named by atoms: two integers and four labels, kept as written.
    gemlat::FindFMT_Error_Code = 0;
    gemlat::FindFMT_Messages.Count = 0;
    int ia = 0, ip = 0;
    std::array<std::string, 4> labels;
    fortio::Targets u(ia, ip);
    // The labels are read just to prove that the line has this form; their values are dropped and
    // the whole line is kept instead.
    for (auto& l : labels) {
      l.assign(6, ' ');
      u.Add(fortio::Chars{l, 6});
    }
    if (!Parse_Line(line, "ii6666", u)) {
      // A failure in the read itself leaves the code at 0, which would look like success, so it
      // becomes 2.
      if (gemlat::FindFMT_Error_Code == 0) gemlat::FindFMT_Error_Code = 2;
      Set_Pcr_Error({fortio::Format("(A,A)", " Error reading the local frame of atom ", Atom(g).Label),
                     fortio::Format("(A,I6,A)", " => Please check your input file at line: ", gemlat::FindFMT_Line_Number, " !")},
                    gemlat::FindFMT_Error_Code);
      // Names the field refused by the first attempt, the one for four numbers, and at least field
      // 1.
      Report_Refused_Field(frame, std::max(refused, 1));
      return false;
    }
    // The mark makes Write_Frame put the line back as text. Angle and axis are cleared because the
    // failed numeric attempt may have left part of the line in them.
    r.By_Atoms = -1;
    r.Frame_Line = ftext::Trimmed(ftext::Fixed(line, 80));
    r.Angle = 0.0f;
    r.Axis = {};
  }
  // A run turns about z where the file gives no axis; the model read for editing keeps the
  // file's axis.
  if (std::fabs(r.Axis[0]) + std::fabs(r.Axis[1]) + std::fabs(r.Axis[2]) <= 1.0e-7f && Reading_For_Run()) {
    r.Axis = {0.0f, 0.0f, 1.0f};
    Note_Written_Value("Axis3", Of_Atom(Atom(g).Label, iph), "a local frame given no axis turns about z");
  }
  return true;
}

// Betas of this layout: the codes line may hold a seventh value, which is ignored.
bool Read_Layout_Betas(int g, bool seven_codes) {
  // Values and codes go through buffers, so the atom's slots stay untouched unless both lines were
  // read.
  std::array<float, 6> v{}, c{};
  const Pcr_Fields betas = Atom_Line("beta11 beta22 beta33 beta12 beta13 beta23", g);
  // The caller allows the seventh code for N_type 2 and 3, but not for the betas that follow the
  // form factor of N_type 5.
  if (!Read_Data(betas, "ffffff", v) || !Read_Data(Codes_Of(betas), seven_codes ? "fffffff" : "ffffff", c)) return false;
  for (int s = atom_slot::Beta; s <= atom_slot::Beta + 5; ++s) {
    AP().V(g, s) = v[static_cast<std::size_t>(s - atom_slot::Beta)];
    AP().C(g, s) = c[static_cast<std::size_t>(s - atom_slot::Beta)];
  }
  for (int s = atom_slot::Beta; s <= atom_slot::Beta + 5; ++s)
    if (std::fabs(AP().V(g, s)) > 0.5f)
      Atom_Warning(" Warning!!, Some anisotropic Beta of atom ", Atom(g).Label, " exceeds 0.5!");
  return true;
}

// Builds the format from n: 4 slots without a name give (4F10.5,/,4F10.2), and 7 with a name give
// (7F10.5,A,/,7F10.2), the name closing the value line.
void Write_Group(Pcr_Text& out, int g, const char* heading, int first, int n, const char* name = nullptr) {
  out.Line(heading);
  const std::string f = std::to_string(n);
  if (name)
    Write_Slots(out, g, first, n, ("(" + f + "F10.5,A,/," + f + "F10.2)").c_str(), name);
  else
    Write_Slots(out, g, first, n, ("(" + f + "F10.5,/," + f + "F10.2)").c_str());
}

// Writes the first exponents of the record, as many as the kind uses (at most the six it holds),
// then the frame in the form in which it was read: the stored line for one named by atoms, else
// angle and axis.
void Write_Frame(Pcr_Text& out, const Local_Frame_Record& r, int exponents, const char* heading) {
  out.Line(heading);
  std::vector<int> e(r.Exponents.begin(), r.Exponents.begin() + exponents);
  out.Put("(" + std::to_string(exponents) + "I3)", e);
  if (r.By_Atoms == -1) {
    out.Line("! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian frame");
    out.Line(r.Frame_Line);
  } else {
    out.Line("! Angle and axis of rotation matrix to local orthogonal frame");
    out.Names({"Angle", "Axis1", "Axis2", "Axis3"});
    out.Put("(F8.4,2X,3F8.4)", r.Angle, r.Axis);
  }
}

// Writes the lines of one atom by type and moves the two counters on, so that the next atom gets
// the next record of the phase.
void Write_Form_Factor(Pcr_Text& out, int iph, int g, int& sash_written, int& frames_written) {
  const std::string typ = ftext::Fixed(Atom(g).Type, 4);
  const auto& frames = Atom_Section_Data().Frames[static_cast<std::size_t>(iph - 1)];
  // Frames are taken by position, not by the atom's Spc, so frames_written must count from 0
  // within the phase and the atoms must come in reading order. When the list has run out the
  // pointer is null, and the slots are written without a frame.
  const Local_Frame_Record* frame =
      Aspherical(typ) && frames_written < static_cast<int>(frames.size()) ? &frames[static_cast<std::size_t>(frames_written)] : nullptr;
  // The literal starts 19, 26, 33, 40 and 47 are the reader's Form_Factor + 7 * k for k from 0 to
  // 4. The last line has 4 slots, 47 to 50.
  if (typ == "MULT") {
    Write_Group(out, g, "!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)   ", 19, 7, " <-Multipole");
    Write_Group(out, g, "!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)  ", 26, 7);
    Write_Group(out, g, "!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+) ", 33, 7);
    Write_Group(out, g, "!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+) ", 40, 7);
    Write_Group(out, g, "!   A(42+)    A(43+)    A(44+)    Zed(4)", 47, 4);
    if (frame) Write_Frame(out, *frame, 6, "! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):");
  } else if (typ == "DIPO") {
    Write_Group(out, g, "!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff", 19, 7, " <- p-orbital");
    // The heading above names seven slots, yet the reader takes two lines for DIPO, so slots 26 to
    // 32 must be written too.
    Write_Slots(out, g, atom_slot::Form_Factor + 7, 7, "(7F10.5,/,7F10.2)");
    if (frame) Write_Frame(out, *frame, 2, "! Exponent(n) & Radial Model :");
  } else if (typ == "QUAD") {
    Write_Group(out, g, "!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)", 19, 7, " <- d-orbital");
    Write_Group(out, g, "! Phi(21-)    A(20+)  Phi(20+)      Zeff", 26, 4);
    if (frame) Write_Frame(out, *frame, 2, "! Exponent(n) & Radial Model :");
  } else if (typ == "HXAP") {
    Write_Group(out, g, "!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)", 19, 7, " <- f-orbital");
    Write_Group(out, g, "! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)", 26, 7);
    // Zeff alone, in slot 33, makes up the third line that the reader expects for HXAP.
    Write_Group(out, g, "!     Zeff", 33, 1);
    if (frame) Write_Frame(out, *frame, 2, "! Exponent(n) & Radial Model :");
  } else if (typ == "DISP") {
    Write_Group(out, g, "!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+) ", 19, 7, " <- sp-hybrid orbital");
    Write_Group(out, g, "! Phi(00+)   Zeff(p)   Zeff(s)", 26, 3);
    if (frame) Write_Frame(out, *frame, 3, "! Exponents(np, ns) & Radial Model :");
  } else {
    // Types outside the table have two lines of seven, the same default the reader uses, and SASH
    // adds its record after them.
    Write_Slots(out, g, atom_slot::Form_Factor, 7, "(7F10.5,A,/,7F10.2)", " <-FormFactor");
    Write_Slots(out, g, atom_slot::Form_Factor + 7, 7, "(7F10.5,/,7F10.2)");
    if (typ == "SASH") Write_Sash(out, iph, sash_written);
  }
  // Counted here once for all the aspherical branches, and not for an atom that had no frame left
  // to write.
  if (frame) ++frames_written;
}

}  // namespace

bool Is_Aspherical_Type(const std::string& typ) { return Aspherical(typ) != nullptr; }

// Per atom the blocks come in the order moment, betas of types 2 and 3, form factor with its SASH
// record or local frame, betas of type 5. The first failure ends the reading.
bool Read_Nuclear_Magnetic_Atoms(int iph, int off) {
  Phase_Record& ph = Ph(iph);
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    Atom_Record& a = Atom(g);
    std::string label(6, ' '), typ(4, ' '), line;
    fortio::Targets t(fortio::Chars{label, 6}, fortio::Chars{typ, 4}, a.Mag, a.Vek, AP().V(g, atom_slot::X),
                      AP().V(g, atom_slot::Y), AP().V(g, atom_slot::Z), AP().V(g, atom_slot::Biso),
                      AP().V(g, atom_slot::Occ), a.N_t, a.Spc);
    if (!Read_Data_Line(Atom_Number_Line("Atom Typ Mag Vek X Y Z Biso Occ N_type Spc", iph, j), "64iifffffii", t, &line)) {
      Atom_Lines_Ended(iph, ph.Nat, j, line);
      return false;
    }
    if (!Take_Atom_Line(a, iph, label, typ, line)) return false;
    // Vek is put within the phase's vectors before Mark_Used_Vector uses it further down.
    if (!Check_Vector(ph, a, true)) return false;
    // This layout checks every coordinate, and spells the message its own way.
    Value_Warnings(g, 0, 0.0f, " Warning!!, Fractional coordinate of atom ");
    std::array<float, 5> c{};
    if (!Read_Data(Atom_Line("Code(X) Code(Y) Code(Z) Code(Biso) Code(Occ)", g), "fffff", c)) return false;
    for (int s = atom_slot::X; s <= atom_slot::Occ; ++s) AP().C(g, s) = c[static_cast<std::size_t>(s - atom_slot::X)];
    const int nt = a.N_t;
    // Type 1 has a moment, type 2 betas, and type 3 both, the moment first.
    if ((nt == 1 || nt == 3) && !Read_Slots(Atom_Line("M1 M2 M3 M4 M5 M6 MagPh", g), g, atom_slot::Moment, 7)) return false;
    if ((nt == 2 || nt == 3) && !Read_Layout_Betas(g, true)) return false;
    if (Nuclear_Magnetic_Form_Factor(nt)) {
      const Form_Kind* kind = Aspherical(a.Type);
      // A type that is not aspherical has two lines of seven slots; an aspherical one has the
      // number in its table entry.
      const int lines = kind ? kind->lines : 2;
      for (int k = 0; k < lines; ++k)
        if (!Read_Slots(Form_Factor_Line(g, atom_slot::Form_Factor + 7 * k), g, atom_slot::Form_Factor + 7 * k, 7))
          return false;
      // SASH is not in the aspherical table, so an atom takes either a SASH record or a local
      // frame, never both.
      if (ftext::Fixed(a.Type, 4) == "SASH" && !Read_Sash(iph, g)) return false;
      if (kind && !Read_Frame(iph, g, *kind)) return false;
    }
    // Type -5 has a form factor but no betas; type 5 has them after the form factor and frame. The
    // writer follows the same rule.
    if (nt == 5 && !Read_Layout_Betas(g, false)) return false;
    Mark_Used_Vector(iph, a);
  }
  return true;
}

// The counters belong to the caller and are passed on to Write_Form_Factor, which picks the
// phase's next SASH record or frame with them.
void Write_Nuclear_Magnetic_Atoms(Pcr_Text& out, int iph, int off, int& sash_written, int& frames_written) {
  const Phase_Record& ph = Ph(iph);
  out.Line("!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes");
  // Jbt 10 and -6 get Cartesian names, or C1 to C6 when Isy is -2; the remaining case chooses by
  // Hel.
  if (ph.Jbt == 10 || ph.Jbt == -6)
    out.Line(ph.Isy == -2 ? "!       C1       C2        C3        C4        C5        C6      MagPh  / Line below:Codes"
                          : "!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh  / Line below:Codes");
  else
    out.Line(ph.Hel == 2 ? "!       Mr       Mi        Chi        Phi      Theta   unused      MagPh  / Line below:Codes"
                         : "!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  / Line below:Codes");
  out.Line("!      beta11   beta22   beta33   beta12   beta13   beta23  / Line below:Codes");
  const std::array<float, 5> f = Value_Factors(iph);
  for (int j = 1; j <= ph.Nat; ++j) {
    const int g = off + j;
    const Atom_Record& a = Atom(g);
    out.Owner(Of_Atom(a.Label, iph));
    // A phase without vectors writes Vek 0 whatever the atom holds, in line with the reset on
    // reading.
    out.Put("(A,1X,A,3X,I4,1X,I2,1X,5F10.5,2I5,2X,A)", ftext::Fixed(a.Label, 6), ftext::Fixed(a.Type, 4), a.Mag,
            ph.Nvk == 0 ? 0 : a.Vek, AP().V(g, atom_slot::X) * f[0], AP().V(g, atom_slot::Y) * f[1],
            AP().V(g, atom_slot::Z) * f[2], AP().V(g, atom_slot::Biso) * f[3], AP().V(g, atom_slot::Occ) * f[4], a.N_t,
            a.Spc, ftext::Trimmed(a.Comment));
    out.Put("(22X,5F10.2)", AP().C(g, atom_slot::X), AP().C(g, atom_slot::Y), AP().C(g, atom_slot::Z),
            AP().C(g, atom_slot::Biso), AP().C(g, atom_slot::Occ));
    const int nt = a.N_t;
    if (nt == 1 || nt == 3) Write_Slots(out, g, atom_slot::Moment, 7, "(2X,7F10.5,A,/,2X,7F10.2)", " <-MagPar");
    if (nt == 2 || nt == 3) Write_Slots(out, g, atom_slot::Beta, 6, "(2X,6F10.5,A,/,2X,6F10.2)", " <-Betas");
    // The form factor is written wherever the reader takes it, N_type -5 included.
    if (Nuclear_Magnetic_Form_Factor(nt)) Write_Form_Factor(out, iph, g, sash_written, frames_written);
    // Has to stay after the form factor, because the reader looks for the betas of type 5 behind
    // the frame or SASH record.
    if (nt == 5) {
      out.Line("! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
      Write_Slots(out, g, atom_slot::Beta, 6, "(6F10.5,A,/,6F10.2)", " <-Betas");
    }
  }
}

}  // namespace rivano::atoms
