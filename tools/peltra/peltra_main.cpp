/*
 * Turns one CIF file or a buffer list of structure files into a control file by filling a shared
 * model and then writing it in one step. Run_Peltra reads the arguments, opens the model build,
 * sets the defaults and calls Read_Phase_Structure phase after phase, handing on the next free
 * atom number. That method reads and checks a structure, settles its group and cell, and copies
 * its atoms into the model. The libraries report errors through global state, which has to be
 * reset and looked at around the calls. A single failed phase stops the writing.
 */
#include "tools/peltra/peltra_main.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <span>

#include "lib/cell/cell_conversions.h"
#include "lib/io/cif_items.h"
#include "lib/symmetry/lattice_centring.h"
#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/group_identification.h"
#include "lib/symmetry/group_relations.h"
#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/os/command_line.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "platform/units/units.h"
#include "refine/dims/dimension_limits.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/laue_cell_constraints.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_symmetry.h"

namespace peltra {

namespace {

// Also the bound of the loops that set phase defaults, so the model must hold at least this many
// phases. Lines of a buffer file after the sixteenth accepted one are not used.
constexpr int kMax_Phases = 16;

// Cuts to at most n characters; a shorter text is not padded.
std::string Fit(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}
void Screen(const std::string& text) { units::Write_Record(units::STDOUT_UNIT, text); }

// The empty record ends the prompt's line on the screen, so it is written only when the wait
// reports true.
void Wait_Enter() {
  if (osys::Wait_For_Enter(" => Press <enter> to finish ")) units::Write_Record(units::STDOUT_UNIT, "");
}

// The message on the screen and, without its arrow, on standard error; status 1 (a failed
// run) or 2 (a wrong command line).
int Fail(const std::string& text, int status = osys::Exit_Failed) {
  Screen(text);
  // Flushed first, so that the screen text is out before the same message goes to standard error.
  units::Flush(units::STDOUT_UNIT);
  std::string what = ftext::Trimmed_Both_Tabs_Cr(text);
  // " => Bad number" becomes "Bad number": the trim brings the arrow to the start, and the second
  // trim removes the blank behind it.
  if (what.rfind("=>", 0) == 0) what = ftext::Trimmed_Both_Tabs_Cr(what.substr(2));
  if (status == osys::Exit_Usage) osys::Usage_Error("Peltra", what);
  else osys::Error_Line("Peltra", what);
  Wait_Enter();
  return status;
}

// The position of the last "." of the file-name part of a path, or npos.
std::size_t Extension_Dot(const std::string& s) {
  // A dot before the last slash belongs to a folder: "runs.old/salt" has no extension,
  // "runs.old/salt.cif" has its dot before "cif".
  const std::size_t slash = s.find_last_of('/');
  const std::size_t dot = s.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

// Whether the symbol builds exactly the operators of spg.
bool Builds(const std::string& symbol, const gemlat::Space_Group_Type& spg) {
  // Symbols over 20 characters are refused because Set_Phase_Group cuts the symbol to 20, and a
  // cut symbol would no longer be the one tried here.
  if (symbol.empty() || symbol.size() > 20 || ftext::Lower(symbol) == "unknown") return false;
  gemlat::Space_Group_Type g;
  gemlat::Set_SpaceGroup(symbol, g);
  const bool same = !gemlat::Symmetry_Error && g.Multiplicity > 0 && gemlat::Same_Operator_Set(g, spg);
  // The result is taken before the reset. A symbol that builds nothing is an ordinary answer here,
  // so its error must not stay set for later symmetry calls.
  gemlat::Reset_Symmetry_Error();
  return same;
}

// The group of a phase as the control file gives it: the symbol that builds it (the file's,
// else that of the tabulated setting it is); where none does (a setting at another origin)
// its whole list of operators (Isy 3, SYMM lines) under the symbol of the setting it is at
// another origin, else under the letter of its lattice, so that the control file is read
// in the group of the file.
void Set_Phase_Group(int phase, const gemlat::Space_Group_Type& spg) {
  rivano::Phase_Record& ph = rivano::Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
  std::string symbol = ftext::Trimmed_Both_Tabs_Cr(spg.HM_Symbol);
  if (!Builds(symbol, spg)) {
    // The file's own symbol is replaced by that of the first tabulated setting with these
    // operators; no such setting leaves it empty, which leads to the operator list below.
    const std::vector<int> rows = gemlat::Tabulated_Settings_Of(spg);
    symbol = rows.empty() ? std::string() : gemlat::Tabulated_Setting_Symbol(rows.front());
  }
  ph.Isy = 0;
  if (symbol.empty()) {
    gemlat::Vec3f origin{};
    const int row = gemlat::Tabulated_Setting_At_Origin(spg, origin);
    const std::string letter = ftext::Trimmed(spg.Lattice_Letter);
    symbol = row > 0 ? gemlat::Tabulated_Setting_Symbol(row)
                     : (letter.empty() || std::string("PABCIRF").find(letter[0]) == std::string::npos ? "P" : letter.substr(0, 1)) + " 1";
    ph.Isy = 3;
    rivano::Phase_Symmetry& s = rivano::Symmetry_Of(phase);
    s = rivano::Phase_Symmetry{};
    // Cen stays 1 even for a group with a centre, since the list already holds the operators with
    // inversion: P 21/c at another origin gets four SYMM lines, two of them inverted.
    s.Cen = 1;
    // A negative number for a class that is not found is stored as 0.
    s.Laue = std::max(gemlat::Get_Laue_Number(ftext::Trimmed(spg.Laue_Class)), 0);
    // The count is held to the operators really stored, so that the loop cannot run past the
    // vector.
    const int n = std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Operators.size()));
    s.Nsym_Read = n;
    for (int k = 0; k < n; ++k) {
      const gemlat::Sym_Oper_Type& o = spg.Operators[static_cast<std::size_t>(k)];
      s.Symmetry_Text.push_back("SYMM " + ftext::Trimmed(gemlat::Get_Symop_Text(o.Rot, o.Tr)));
    }
  }
  ph.Space_Group_Symbol = Fit(symbol, 20);
}

// A cell its operators keep within the rounding of its values (gamma 90.01 for P 4) is
// written as the Laue class of the operators holds it, each value changed said on the screen,
// as the reader of the control file would make it fit.
void Fit_Cell_To_Operators(int phase, const gemlat::Space_Group_Type& spg) {
  rivano::Phase_Record& ph = rivano::Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)];
  int laue = gemlat::Get_Laue_Number(ftext::Trimmed(spg.Laue_Class));
  // 15 and 16 are folded onto 13 and 14 before the range test, which would otherwise leave such a
  // phase with its cell unadjusted.
  if (laue == 15) laue = 13;
  if (laue == 16) laue = 14;
  if (laue < 1 || laue > 14) return;
  // The constraint call below takes neither group nor cell as an argument, so the phase record and
  // the shared working cell must be filled before it.
  ph.Laue = laue;
  ph.Table_Setting = ftext::Trimmed(spg.Table_Setting);
  ph.Space_Group = spg;
  const std::array<float, 6> given = ph.Constrained_Cell[0];
  rivano::Working_Cell().Cell = given;
  // On failure the cell stays as the file gave it. The error code and messages are cleared because
  // Run_Peltra reads the same ones after writing, where a leftover would look like a failed write.
  if (!rivano::Apply_Laue_Cell_Constraints(phase, 1)) {
    gemlat::FindFMT_Error_Code = 0;
    gemlat::FindFMT_Messages.Count = 0;
    return;
  }
  const std::array<float, 6>& held = rivano::Working_Cell().Cell;
  for (std::size_t k = 0; k < 6; ++k) {
    // Values are compared as printed with six decimals, so a change too small to show in the
    // control file gives no message, while 90.01 held at 90 does.
    if (fortio::Format("(F11.6)", held[k]) == fortio::Format("(F11.6)", given[k])) continue;
    Screen(" => " + std::string(rivano::Cell_Value_Name(k)) + " of phase " + std::to_string(phase) + " is written " +
           ftext::Trimmed_Both(fortio::Format("(F11.6)", held[k])) + " (the file gave " + rivano::Noted_Value(given[k]) +
           "): the Laue class " + ftext::Trimmed(spg.Laue_Class) + " of its operators holds it " +
           rivano::Cell_Value_Held_As(k, held));
  }
  ph.Constrained_Cell[0] = held;
}

// Where the operators a CIF lists are no group (one of them mistyped), the reader takes the
// group they generate: the first product of two listed operators that the list lacks, as the
// screen says it, with the count of that group; empty where the list is a group.
std::string Listed_Operators_Not_A_Group(const std::vector<std::string>& lines, const std::string& name,
                                         const gemlat::Space_Group_Type& spg) {
  // The reader fills these prepared texts and sets n, the number read; n is clamped to their count
  // before use.
  std::vector<std::string> texts(384, std::string(60, ' '));
  int n = 0, first = 1;
  // (The notes of the reading stand: reading the loop again clears them.)
  const std::vector<std::string> notes = gemlat::Structure_IO_Notes;
  gemlat::Read_Cif_Symm(lines, first, static_cast<int>(lines.size()), n, texts);
  // The structure reader has already accepted these lines, so an error of this second reading is
  // dropped and the saved notes are put back.
  gemlat::Reset_Structure_IO_Error();
  gemlat::Structure_IO_Notes = notes;
  std::vector<gemlat::Sym_Oper_Type> ops;
  // [operator text: cif] (the texts the structure reader read and checked)
  for (int k = 0; k < std::clamp(n, 0, static_cast<int>(texts.size())); ++k)
    ops.push_back(gemlat::Read_Symop(ftext::Trimmed(texts[static_cast<std::size_t>(k)]), false));
  gemlat::Reset_Symmetry_Error();
  // Rotations must agree exactly, translations up to whole lattice steps, so a product with a
  // translation of 3/2 matches a listed 1/2.
  const auto listed = [&](const gemlat::Sym_Oper_Type& c) {
    for (const gemlat::Sym_Oper_Type& o : ops)
      if (o.Rot == c.Rot && gemlat::Same_Translation_Modulo(o.Tr, c.Tr)) return true;
    return false;
  };
  const auto text = [](const gemlat::Sym_Oper_Type& o) { return ftext::Trimmed(gemlat::Get_Symop_Text(o.Rot, o.Tr)); };
  // A finite list that holds the product of each pair is a group, so trying the pairs is enough.
  // The search stops at the first product missing, and an empty list gives no warning.
  for (const gemlat::Sym_Oper_Type& a : ops)
    for (const gemlat::Sym_Oper_Type& b : ops) {
      // The product applies b first, then a: the rotation is Ra Rb and the translation ta + Ra tb.
      // For -z,-x,y times itself this gives -y,z,-x. The translation is not reduced here, as
      // listed() compares it modulo the lattice.
      gemlat::Sym_Oper_Type c;
      for (std::size_t i = 0; i < 3; ++i) {
        c.Tr[i] = a.Tr[i];
        for (std::size_t j = 0; j < 3; ++j) {
          c.Rot[i][j] = 0;
          for (std::size_t k = 0; k < 3; ++k) c.Rot[i][j] += a.Rot[i][k] * b.Rot[k][j];
          c.Tr[i] += static_cast<float>(a.Rot[i][j]) * b.Tr[j];
        }
      }
      if (listed(c)) continue;
      return "WARNING: the operators of " + name + " are no group: " + text(a) + " times " + text(b) + " gives " + text(c) +
             ", which the file does not list (is an operator mistyped?); the phase is written in the group they generate, of " +
             std::to_string(spg.Multiplicity) + " operators";
    }
  return std::string();
}

}  // namespace

bool Read_Phase_Structure(int phase, const std::string& file, char mode, int first_atom,
                          int& atoms_read, std::string& message) {
  // Zeroed before the first check, so a failure at any point reports no atoms read.
  atoms_read = 0;
  const std::string name = ftext::Trimmed_Both_Tabs_Cr(file);
  const std::size_t dot = Extension_Dot(name);
  if (dot == std::string::npos) {
    message = "Impossible to detect the type of atoms data";
    return false;
  }
  // Case is ignored and three characters after the dot decide, so salt.CIF is read as a CIF file.
  std::string ext = ftext::Lower(name.substr(dot + 1, 3));
  std::string kind;
  if (ext == "gmx") kind = "gmx";
  else if (ext == "cif") kind = "cif";
  else if (ext == "pcr") kind = "pcr";
  else if (ext == "ins" || ext == "res") kind = "shx";
  else {
    message = "Unknown kind of structure file (not .cif, .gmx, .pcr, .ins or .res): " + name;
    return false;
  }
  if (!osys::File_Exists(name)) {
    message = "The file " + name + " does not exist";
    return false;
  }
  gemlat::Cell_Type cell;
  gemlat::Space_Group_Type spg;
  gemlat::Atom_List_Type atoms;
  // The reader tells of failure through a global flag, so one left from an earlier phase must be
  // cleared or this phase would fail with it.
  gemlat::Reset_Structure_IO_Error();
  gemlat::File_Line_List_Type lines;
  gemlat::Read_Structure_File(name, cell, spg, atoms, kind, std::nullopt, nullptr, &lines);
  if (gemlat::Structure_IO_Error) {
    message = Fit(gemlat::Structure_Read_Failure(name), 180);
    return false;
  }
  for (const std::string& n : gemlat::Structure_Read_Notes()) Screen(" => " + n);
  if (spg.Multiplicity <= 0 || cell.Direct_Volume <= 0.0f) {
    message = "No cell or space group in " + name;
    return false;
  }
  const int limit = rivano::NATS.Value();
  // first_atom - 1 is the number of atoms the earlier phases took. With a limit of 830 and 420
  // atoms stored, a second phase of 420 makes 840 and is refused. The test stands before the
  // copying loop, so that no record past the limit is written.
  if (first_atom - 1 + atoms.N_Atoms > limit) {
    message = "Too many atoms: the phases hold more than " + std::to_string(limit) + " atoms together";
    return false;
  }
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(phase - 1)];
  ph.Phase_Name = Fit(name, 164);
  ph.Nat = atoms.N_Atoms;
  // The cell is stored before the group is settled because the metric test and the cell fitting
  // below both read it from the phase record.
  ph.Constrained_Cell[0] = {cell.Lengths[0], cell.Lengths[1], cell.Lengths[2],
                            cell.Angles[0], cell.Angles[1], cell.Angles[2]};
  Set_Phase_Group(phase, spg);
  // What the refinement program refuses of the phase is not written: a group no symbol builds
  // with an element along none of the axes its Laue class has in the tabulated settings (a
  // lone 2-fold along [110]), or a cell its operators do not keep.
  const std::span<const gemlat::Sym_Oper_Type> ops(
      spg.Operators.data(), static_cast<std::size_t>(std::clamp(spg.Multiplicity, 0, static_cast<int>(spg.Operators.size()))));
  // Isy is 0 unless Set_Phase_Group had to write the operators out, so a phase with a symbol that
  // builds its group skips this test.
  if (ph.Isy != 0) {
    if (const int off = gemlat::Operator_Off_Tabulated_Axes(ops); off >= 0) {
      const std::vector<std::string> lines =
          rivano::Off_Tabulated_Axes_Lines(phase, ops[static_cast<std::size_t>(off)], ftext::Trimmed(spg.Laue_Class));
      // The two lines are joined into one message; the first three characters of the second are
      // dropped, so it must hold at least that many after trimming.
      message = Fit(ftext::Trimmed_Both_Tabs_Cr(lines[0]) + ". " + ftext::Trimmed_Both_Tabs_Cr(lines[1]).substr(3), 180);
      return false;
    }
  }
  // The test has to see the cell as read. After Fit_Cell_To_Operators the values would already be
  // those the Laue class demands, and a cell of 5 by 5.3 under a 4-fold axis could no longer be
  // told from a good one.
  if (const int off = rivano::Operator_Off_Cell_Metric(ops, ph.Constrained_Cell[0]); off >= 0) {
    const gemlat::Sym_Oper_Type& o = ops[static_cast<std::size_t>(off)];
    message = "The operator " + ftext::Trimmed(gemlat::Get_Symop_Text(o.Rot, o.Tr)) + " of phase " + std::to_string(phase) +
              " is no isometry of its cell";
    for (float v : ph.Constrained_Cell[0]) message += " " + ftext::Trimmed_Both(fortio::Format("(F10.4)", v));
    return false;
  }
  Fit_Cell_To_Operators(phase, spg);
  // A list that is no group is a warning and not a failure: the phase goes on in the group spg
  // holds.
  if (kind == "cif")
    if (const std::string w = Listed_Operators_Not_A_Group(lines.Line, name, spg); !w.empty()) Screen(" => " + w);
  for (int i = 0; i < atoms.N_Atoms; ++i) {
    const gemlat::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    // Atoms are numbered through all phases from 1, while the vector counts from 0: with
    // first_atom 421 the first atom here goes to index 420.
    const int g = first_atom + i;
    rivano::Atom_Record& rec = m.Atoms[static_cast<std::size_t>(g - 1)];
    std::string label = ftext::Trimmed_Both_Tabs_Cr(a.Label);
    // Digits are removed before the cut to six characters, so that they do not use up places: Fe12
    // becomes Fe. The digit 0 is not among those removed, so C10 becomes C0.
    if (mode == 'F' || mode == 'f') {
      for (char d = '1'; d <= '9'; ++d) {
        const std::size_t p = label.find(d);
        if (p != std::string::npos) label.erase(p, 1);
      }
      label = ftext::Trimmed_Both_Tabs_Cr(label);
    }
    // A mode other than N or F leaves the label at its full length.
    if (mode == 'N' || mode == 'n' || mode == 'F' || mode == 'f') label = Fit(label, 6);
    rec.Label = label;
    rec.Type = Fit(ftext::Trimmed_Both_Tabs_Cr(a.Chem_Symbol), 4);
    auto& ap = m.Atom_Parameters;
    ap.V(g, rivano::atom_slot::X) = a.X[0];
    ap.V(g, rivano::atom_slot::Y) = a.X[1];
    ap.V(g, rivano::atom_slot::Z) = a.X[2];
    ap.V(g, rivano::atom_slot::Occ) = a.Occ;
    if (a.Th_Type.rfind("aniso", 0) == 0) {
      // The betas from the values in the kind the reader left them: U, B or betas.
      gemlat::Tensor6 beta = a.U;
      // U values are converted directly and B values by way of U. Another kind is taken as betas
      // already, as for a phase read from a control file, and converting it again would scale it
      // twice.
      if (a.U_Type.rfind("u_ij", 0) == 0)
        beta = gemlat::Convert_U_To_Beta(a.U, cell);
      else if (a.U_Type.rfind("b_ij", 0) == 0)
        beta = gemlat::Convert_U_To_Beta(gemlat::Convert_B_To_U(a.U), cell);
      // N_t 2 marks an atom whose six betas count; its Biso is set to 0.
      rec.N_t = 2;
      ap.V(g, rivano::atom_slot::Biso) = 0.0f;
      // The six slots from Beta on are consecutive and take the tensor in its own order.
      for (int s = 0; s < 6; ++s) ap.V(g, rivano::atom_slot::Beta + s) = beta[static_cast<std::size_t>(s)];
    } else {
      rec.N_t = 0;
      // The readers keep B through U (B = 8 pi^2 U): 0.005 may come back a rounding below.
      ap.V(g, rivano::atom_slot::Biso) = a.Biso < 0.005f * (1.0f - 1.0e-5f) ? 1.0f : a.Biso;
    }
  }
  atoms_read = atoms.N_Atoms;
  return true;
}

int Run_Peltra(const std::vector<std::string>& args) {
  const std::string invocation =
      " => The program should be invoked with the name of a CIF file or a buffer file!";
  if (args.empty()) return Fail(invocation, osys::Exit_Usage);
  const std::string arg1 = Fit(args[0], 256);
  std::vector<std::string> files;
  std::string code;
  // The test is case-sensitive, so RUTILE.CIF is refused as a wrong command line. The text before
  // the extension becomes the code: list.buf gives list.pcr. A name that holds ".buf" is taken as
  // a list even if it holds ".cif" too.
  if (const std::size_t b = arg1.find(".buf"); b != std::string::npos) {
    std::vector<std::string> lines;
    if (!units::Read_Whole_Lines(ftext::Trimmed_Both_Tabs_Cr(arg1), lines))
      return Fail(" => Error opening the file: " + ftext::Trimmed_Both_Tabs_Cr(arg1));
    for (const std::string& line : lines) {
      // Tested before the line is added, so the list stops at sixteen files without a message
      // about the rest.
      if (static_cast<int>(files.size()) >= kMax_Phases) break;
      files.push_back(Fit(line, 256));
      Screen(fortio::Format("(A,I3,A)", std::string(" => Phase #"), static_cast<int>(files.size()),
                            std::string("  file: ")) + ftext::Trimmed_Both_Tabs_Cr(line));
    }
    Screen(fortio::Format("(A,I3)", std::string(" => TOTAL number of phases: "), static_cast<int>(files.size())));
    code = arg1.substr(0, b);
  } else if (const std::size_t c = arg1.find(".cif"); c != std::string::npos) {
    files.push_back(arg1);
    code = arg1.substr(0, c);
  } else {
    return Fail(invocation, osys::Exit_Usage);
  }
  // This can be reached from a buffer file without lines; the CIF branch adds its one file itself.
  if (files.empty())
    return Fail(" => The buffer file " + ftext::Trimmed_Both_Tabs_Cr(arg1) + " names no structure file");
  int res = 0;
  std::string res_file = " ";
  if (args.size() > 1) {
    char* end = nullptr;
    const std::string a2 = ftext::Trimmed_Both_Tabs_Cr(args[1]);
    const long v = std::strtol(a2.c_str(), &end, 10);
    // The whole argument must be a number: "12abc" leaves end at "a". Empty text needs its own
    // test, as strtol stops at its terminator too. The range also catches the limits strtol gives
    // on overflow and keeps the cast to int exact.
    if (a2.empty() || *end != '\0' || v < -1000000 || v > 1000000) return Fail(" => Bad number for the IRF file !", osys::Exit_Usage);
    res = static_cast<int>(v);
    res_file = args.size() > 2 ? Fit(args[2], 512) : std::string(" ");
  }

  // Every way out below this line must call Leave_Editor_Model_Build before it returns.
  rivano::Enter_Editor_Model_Build();
  rivano::Init_Pcr_Defaults();
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Run_Header& h = m.Head;
  h.Title = Fit("COMM  Phases extracted from file: " + ftext::Trimmed_Both_Tabs_Cr(arg1), 150);
  h.Files[0].Data_Name = Fit(code, 512);
  h.Files[0].Data_Ext = ".dat  ";
  h.NPATT = 1;
  h.Single_Pattern_Layout = true;
  h.Aut = true;
  h.Opt = false;
  // Counts the files named, not those read; this holds in the written file because one failed
  // phase stops the writing.
  h.Nph = static_cast<int>(files.size());
  h.Dum = 0;
  h.Pcr = 1;
  h.NLI = h.Rpa = h.Sym = h.Sho = 0;
  rivano::Pattern_Header& p = h.Pat[0];
  p.Job = p.Nsc = p.Iwg = 0;
  p.Npr = 7;
  p.Nba = 5;
  // The sign joins Nba in the control file, where 5 with sign -1 stands as -5.
  p.Background_Sign = -1;   // Chebyshev polynomial background
  p.Nex = 2;
  p.Nor = 1;
  p.Res = res;
  p.Ls1 = p.Ls2 = p.Ls3 = p.Hkl = p.Fou = p.Ana = 0;
  p.Prf = 3;
  p.Ins = 10;
  h.Files[0].Resolution_Name = res_file;
  rivano::Pattern_Instrument& in = h.Inst[0];
  in.Thmin = 4.0f;
  in.Step = 0.02f;
  in.Thmax = 120.0f;
  in.Wdt = 15.0f;
  in.AsyLim = 180.0f;
  in.Cthm = in.muR = in.Rpolarz = in.muR2 = 0.0f;
  // The two excluded ranges start and end at Thmin and Thmax, so a change of those limits needs
  // these changed with them.
  in.Excluded = {{0.0f, 4.0f}, {120.0f, 180.0f}};
  m.Pattern_Global_Parameters.V(rivano::global_slot::Background, 1) = 100.0f;
  // This must come before the phases are read, since it would wipe the Nat that
  // Read_Phase_Structure stores.
  for (int ph = 0; ph < kMax_Phases; ++ph) {
    rivano::Phase_Record& r = m.Phases[static_cast<std::size_t>(ph)];
    r.Nat = r.Jbt = 0;
    r.Irf.fill(0);
    r.Pp[0].Npr = 7;
    r.Phase_Contribution[0] = 1;
  }

  rivano::Pcr_Context() = rivano::Pcr_Run_Context{};
  // Write_Control_File takes no argument, so the code has to be set in the shared context, and
  // after the context is replaced by a new one.
  rivano::Pcr_Context().Code = code;
  int failures = 0, next_atom = 1;
  std::string first_failure;
  // A failed phase does not end the loop, so one run shows the errors of all phases on the screen.
  // The atom number moves on after a success only, and the first message is kept for the closing
  // line.
  for (int ph = 1; ph <= h.Nph; ++ph) {
    std::string message;
    int n = 0;
    if (!Read_Phase_Structure(ph, files[static_cast<std::size_t>(ph - 1)], 'N', next_atom, n, message)) {
      Screen(" => ERROR: " + ftext::Trimmed_Both_Tabs_Cr(message));
      if (failures == 0) first_failure = ftext::Trimmed_Both_Tabs_Cr(message);
      ++failures;
      continue;
    }
    next_atom += n;
  }
  for (int ph = 1; ph <= kMax_Phases; ++ph) {
    auto& pp = m.Phase_Pattern_Parameters;
    pp.V(ph, rivano::phase_slot::Scale, 1) = 0.001f;
    // With RES 0 the built-in profile values are written. With another code they are 0, as the
    // instrumental resolution file is then to supply the resolution.
    const bool built_in = res == 0;
    pp.V(ph, rivano::phase_slot::U, 1) = built_in ? 0.004133f : 0.0f;      // U
    pp.V(ph, rivano::phase_slot::V, 1) = built_in ? -0.007618f : 0.0f;     // V
    pp.V(ph, rivano::phase_slot::W, 1) = built_in ? 0.006255f : 0.0f;      // W
    pp.V(ph, rivano::phase_slot::X_Tan, 1) = built_in ? 0.018961f : 0.0f;  // X
    pp.V(ph, rivano::phase_slot::Pref1, 1) = 1.0f;                         // Pref1
  }
  h.Chi2_Current = 99999.0f;
  // Nothing has been written up to here, so an existing control file stays as it was.
  if (failures > 0) {
    rivano::Leave_Editor_Model_Build();
    return Fail(" => The control file " + ftext::Trimmed_Both_Tabs_Cr(code) + ".pcr is not written: " +
                std::to_string(failures) + " of the phases could not be read (" + first_failure + ")");
  }
  rivano::Write_Control_File();
  // Copied before the build is left, so the test below judges the write and does not depend on
  // what leaving does to the code.
  const int error = gemlat::FindFMT_Error_Code;
  rivano::Leave_Editor_Model_Build();
  if (error != 0) {
    // At most five of the messages are shown.
    for (int k = 0; k < gemlat::FindFMT_Messages.Count && k < 5; ++k)
      Screen(ftext::Trimmed_Both_Tabs_Cr(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(k)]));
    // The reader's lines say why (the second one the system's reason, when a write failed).
    const std::string why = gemlat::FindFMT_Messages.Count >= 2
                                ? " (" + ftext::Trimmed_Both_Tabs_Cr(gemlat::FindFMT_Messages.Lines[1]) + ")"
                                : std::string();
    return Fail(" => The control file " + ftext::Trimmed_Both_Tabs_Cr(code) + ".pcr could not be written" + why);
  }
  Screen(" => Control file written: " + ftext::Trimmed_Both_Tabs_Cr(code) + ".pcr");
  return 0;
}

}  // namespace peltra
