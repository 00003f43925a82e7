// Dialog 184 and the structure-input file of the PDF program.
#include "plot/pair_distribution/pdf_structure_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "lib/io/gmx_writer.h"
#include "lib/io/atom_lines.h"
#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "platform/kit/message_windows.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace grafel {

namespace {

// Runs dialog 184, where a crystal is imported or typed and the calculation parameters are set,
// and writes both as a keyword file. Prepare_PDF_GMX_File holds the message loop: Import reads a
// structure file into the state and shows it as three texts, while Save takes the fields back,
// rebuilds the crystal from those texts and writes the lines. The functions share the one
// PDF_GMX_State behind PDF_GMX(), which outlives the dialog, so a later opening can show the same
// crystal. The dialog resource must be registered before loading, which Prepare_PDF_GMX_File does
// itself.
std::string F(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  std::string s = b;
  // A number too wide for its column becomes a row of asterisks, so that later columns keep their
  // place: 12345.678 with w = 9 and d = 5 needs 11 characters and gives nine asterisks.
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return s;
}

enum : int { B_Cif = 1452, B_Gmx = 1681, B_Pcr = 1685, B_Shx = 1686, F_Cell = 1709, F_Group = 1373,
             R_Neutrons = 1700, R_Xrays = 1701, B_Run = 1708, F_Atoms = 1687, F_Output = 1707, B_Save = 1706 };
// Field k belongs to reals[k], so this order must follow that array and not the layout of the
// dialog: index 4 is Qbroad (1699) and index 5 is Qdamp (1697), though the dialog shows Qdamp
// first.
constexpr int kReal_Fields[8] = {1689, 1691, 1693, 1695, 1699, 1697, 1703, 1705};

// The button picks the file filter, the reader's kind and the message for an empty list; CIF is
// the case left when no other button matches. A failed read returns before Show_Crystal_In_Dialog,
// so the dialog's texts stay as they were.
void Import(int button) {
  PDF_GMX_State& s = PDF_GMX();
  const char* title = "Import a CIF to a GMX file";
  const char* filter = "Select a CIF file (*.cif)|*.cif|";
  const char* kind = "CIF";
  std::string none = "The number of atoms is zero!, Check the CIF file ";
  if (button == B_Gmx) {
    title = "Import a GMX file";
    filter = "Select a GMX file (*.gmx)|*.gmx|";
    kind = "GMX";
  } else if (button == B_Pcr) {
    title = "Import a PCR file";
    filter = "Select a PCR file (*.pcr)|*.pcr|";
    kind = "PCR";
    none = "The number of atoms is zero!, Check the PCR file ";
  } else if (button == B_Shx) {
    title = "Import a SHELX file";
    filter = "Select a SHELX file (*.res,*.inp)|*.res;*.inp|";
    kind = "SHX";
    none = "The number of atoms is zero!, Check the SHELX file ";
  }
  // Pressed, the button marks the file as imported whatever comes of it.
  s.imported = true;
  // The selector works on a copy that starts with the last name; a cancel therefore leaves
  // import_file unchanged.
  std::string name = s.import_file;
  kit::WSelectFile(filter, kit::Sel_Must_Exist | kit::Sel_Change_Dir, name, title);
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  s.import_file = ftext::Trimmed_Both_Tabs(name);
  // The GMX message carries the file name, so it can be completed only once the selection is
  // confirmed.
  if (button == B_Gmx) none = "The number of atoms is zero!, Check the GMX file " + s.import_file;
  gemlat::Reset_Structure_IO_Error();
  gemlat::Read_Structure_File(s.import_file, s.cell, s.spg, s.atoms, std::string_view(kind));
  kit::WDialogSelect(Dlg_PDF_GMX);
  // Two outcomes are refused: a reader error and a read that yields no atoms. The reader's own
  // message is preferred, and the zero-atoms text stands in when there is none.
  if (gemlat::Structure_IO_Error || s.atoms.N_Atoms <= 0) {
    const std::string m = gemlat::Structure_IO_Error ? gemlat::Structure_Read_Failure(s.import_file) : std::string();
    gemlat::Error_Message(m.empty() ? none : m);
    kit::WDialogSelect(Dlg_PDF_GMX);
    return;
  }
  for (const std::string& n : gemlat::Structure_Read_Notes()) gemlat::Info_Message(n);
  kit::WDialogSelect(Dlg_PDF_GMX);
  Show_Crystal_In_Dialog();
}

// Save and run: false when the atoms panel does not read (the dialog stays).
bool Save(std::string& file) {
  PDF_GMX_State& s = PDF_GMX();
  kit::WDialogSelect(Dlg_PDF_GMX);
  // The fields go straight into the state before anything is checked, so a refused save still
  // keeps what the user entered.
  for (int k = 0; k < 8; ++k) kit::WDialogGetReal(kReal_Fields[k], s.reals[static_cast<std::size_t>(k)]);
  kit::WDialogGetString(F_Output, s.output);
  s.output = ftext::Trimmed_Both_Tabs(s.output);
  int radio = 1;
  kit::WDialogGetRadioButton(R_Neutrons, radio);
  // The radio group answers with the position of the chosen button, 2 for X-rays; any other answer
  // counts as neutrons. The text is set along with the number because the JOBTYPE line is made
  // from the text.
  s.radiation = radio == 2 ? 2 : 1;
  s.radiation_text = s.radiation == 2 ? "X-rays" : "Neutrons";
  std::string ct, gt, at;
  kit::WDialogGetString(F_Cell, ct);
  kit::WDialogGetString(F_Group, gt);
  kit::WDialogGetString(F_Atoms, at);
  // The crystal is rebuilt from the panel and not taken from the last import, so edits made by
  // hand after an import reach the file.
  if (!Read_Crystal_From_Texts(ct, gt, at)) {
    gemlat::Error_Message("Error reading the atoms panel!");
    return false;
  }
  if (s.output.empty() || !Write_PDF_GMX_File(s.output)) {
    gemlat::Error_Message("The file " + s.output + " cannot be written!");
    return false;
  }
  // The caller's name is set only after the write has succeeded; until then it stays blank, which
  // is how Prepare_PDF_GMX_File reports that no file was made.
  file = s.output;
  return true;
}

}  // namespace

PDF_GMX_State& PDF_GMX() {
  // Constructed on the first call and kept until the program ends; callers get a reference, so a
  // change made through it is seen by the other functions here.
  static PDF_GMX_State s;
  return s;
}

void Register_PDF_GMX_Resources() {
  static bool done = false;
  if (done) return;
  done = true;
  // A real field after the label that names it; the label of one that continues a line
  // stands in that line.
  auto real = [](int id, const char* caption, double v, bool in_line = false) {
    return std::vector<kit::Control_Row>{
        {.kind = kit::Ctl_Label, .caption = caption, .flags = in_line ? kit::Ctl_In_Line : 0},
        {.id = id, .kind = kit::Ctl_Real_Edit, .caption = kit::Real_To_String(v, "(F10.4)"), .format = "(F10.4)"}};
  };
  // The values repeat the defaults of PDF_GMX_State and should change together with them: on a
  // first opening the state is not put into the fields, so Save reads back the numbers given here.
  std::vector<kit::Control_Row> parameters;
  for (const std::vector<kit::Control_Row>& r :
       {real(1689, "Rmin", 0.5), real(1691, "Rmax", 20.0, true), real(1693, "step", 0.01, true),
        real(1695, "Qmax", 30.0), real(1697, "Qdamp", 0.012, true), real(1699, "Qbroad", 0.02, true),
        real(1703, "Linear correlation sharpening coefficient", 0.1),
        real(1705, "Quadratic correlation sharpening coefficient", 0.2)})
    parameters.insert(parameters.end(), r.begin(), r.end());
  std::vector<kit::Control_Row> rows = {
      {.id = B_Cif, .kind = kit::Ctl_Push_Button, .caption = "Import Cif"},
      {.id = B_Gmx, .kind = kit::Ctl_Push_Button, .caption = "Import GMX"},
      {.id = B_Pcr, .kind = kit::Ctl_Push_Button, .caption = "Import PCR"},
      {.id = B_Shx, .kind = kit::Ctl_Push_Button, .caption = "Import SHELX"},
      {.kind = kit::Ctl_Label, .caption = "Cell Parameters:"},
      {.id = F_Cell, .kind = kit::Ctl_Edit},
      {.kind = kit::Ctl_Label, .caption = "Space Group:"},
      {.id = F_Group, .kind = kit::Ctl_Edit},
      {.id = R_Neutrons, .kind = kit::Ctl_Radio, .caption = "Neutrons", .group = 1, .value = 1},
      {.id = R_Xrays, .kind = kit::Ctl_Radio, .caption = "X-rays", .group = 1},
      {.id = B_Run, .kind = kit::Ctl_Push_Button, .caption = "Run Vintor"},
      {.kind = kit::Ctl_Label,
       .caption = "Enter atom strings as:     Label     Species       x/a     y/b     z/c     Biso    Occ"},
      {.id = F_Atoms, .kind = kit::Ctl_Multi_Edit}};
  rows.insert(rows.end(), parameters.begin(), parameters.end());
  for (const kit::Control_Row& r :
       {kit::Control_Row{.kind = kit::Ctl_Label, .caption = "Name of the output GMX file"},
        kit::Control_Row{.id = F_Output, .kind = kit::Ctl_Edit, .caption = "PDF_GMX_File.gmx"},
        kit::Control_Row{.id = B_Save, .kind = kit::Ctl_Push_Button, .caption = "Save GMX", .flags = kit::Ctl_Default},
        kit::Control_Row{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}})
    rows.push_back(r);
  const std::vector<kit::Dialog_Resource> d = {{Dlg_PDF_GMX, "Preparation of a GMX file appropriate for Vintor", rows}};
  kit::Register_Dialogs(d);
}

// Lengths take 12 columns with 5 decimals and angles 10 with 4, so 4.5937 appears as "4.59370"
// after five blanks. Those blanks are what Read_Crystal_From_Texts later splits on.
std::string Crystal_Cell_Text(const gemlat::Cell_Type& cell) {
  std::string t;
  for (int k = 0; k < 3; ++k) t += F(cell.Lengths[k], 12, 5);
  for (int k = 0; k < 3; ++k) t += F(cell.Angles[k], 10, 4);
  return t;
}

// Gives one "Atom" line per atom, and a second line of U values for an anisotropic one.
// Coordinates are rounded to 5 decimals, and since Save reads this text back, 0.333333 is saved as
// 0.33333.
std::string Crystal_Atom_Text(const gemlat::Atom_List_Type& atoms) {
  std::string t;
  // The count is held between 0 and the number of stored atoms: N_Atoms = 5 with three stored
  // gives three lines.
  const int n = std::clamp(atoms.N_Atoms, 0, static_cast<int>(atoms.Atoms.size()));
  for (int i = 0; i < n; ++i) {
    const gemlat::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    std::string sym = a.Chem_Symbol;
    // A one-letter symbol such as "O" gets a blank to fill two columns, which keeps the
    // coordinates aligned with those of "Ti".
    sym.resize(2, ' ');
    t += "Atom " + ftext::Trimmed_Both_Tabs(a.Label) + "  " + sym + "  " + F(a.X[0], 9, 5) + F(a.X[1], 9, 5) +
         F(a.X[2], 9, 5) + F(a.Biso, 9, 5) + F(a.Occ, 9, 5) + "\r\n";
    if (ftext::Trimmed_Both_Tabs(a.Th_Type) == "aniso") {
      std::string kind = a.U_Type;
      kind.resize(4, ' ');
      t += kind + "    ";
      for (float u : a.U) t += F(u, 12, 6);
      t += "\r\n";
    }
  }
  return t;
}

void Show_Crystal_In_Dialog() {
  PDF_GMX_State& s = PDF_GMX();
  // The texts are stored in the state as well as put in the fields, so an imported crystal comes
  // back at the next opening even after Cancel.
  s.cell_text = Crystal_Cell_Text(s.cell);
  s.group_text = ftext::Trimmed_Both_Tabs(s.spg.HM_Symbol.substr(0, 20));
  s.atom_text = Crystal_Atom_Text(s.atoms);
  kit::WDialogSelect(Dlg_PDF_GMX);
  kit::WDialogPutString(F_Cell, s.cell_text);
  kit::WDialogPutString(F_Group, s.group_text);
  kit::WDialogPutString(F_Atoms, s.atom_text);
}

bool Read_Crystal_From_Texts(const std::string& cell_text, const std::string& group_text,
                             const std::string& atom_text) {
  PDF_GMX_State& s = PDF_GMX();
  // Stored before any parsing, so the texts survive when the atoms are refused.
  s.cell_text = cell_text;
  s.group_text = group_text;
  s.atom_text = atom_text;
  // The cell: six numbers read free-format (missing ones 0: the builder then says so).
  double v[6] = {0, 0, 0, 0, 0, 0};
  {
    // Commas count as blanks, so "4.59,4.59,2.96 90 90 90" splits into the same six numbers as a
    // blank-separated text.
    std::string t = cell_text;
    for (char& c : t)
      if (c == ',') c = ' ';
    std::size_t at = 0;
    for (int k = 0; k < 6; ++k) {
      const std::size_t a = t.find_first_not_of(" \t", at);
      if (a == std::string::npos) break;
      const std::size_t b = t.find_first_of(" \t", a);
      kit::Parse_Real(t.substr(a, b == std::string::npos ? std::string::npos : b - a), v[k]);
      at = b == std::string::npos ? t.size() : b;
    }
  }
  gemlat::Set_Cell_From_Params({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])},
                               {static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5])}, s.cell);
  gemlat::Set_SpaceGroup(ftext::Trimmed_Both_Tabs(group_text), s.spg);
  // The atoms: every non-blank line, the last one too when no line break ends it.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < atom_text.size()) {
    std::size_t nl = atom_text.find('\n', start);
    std::string l = atom_text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // Lines from the dialog end in "\r\n" and the search stops at "\n", so the carriage return is
    // still attached and has to go before the line is read.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!ftext::Trimmed_Both_Tabs(l).empty()) lines.push_back(l);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Counts the lines whose first four letters are "atom" in any case. Lines of U values are not
  // counted, though they are passed to the reader with the rest. The count sizes the list and is
  // the number the reader must reach.
  int n = 0;
  for (const std::string& l : lines) {
    std::string w = ftext::Upper(ftext::Trimmed_Both_Tabs(l).substr(0, 4));
    if (w == "ATOM") ++n;
  }
  int status = 0;
  gemlat::Reset_Atoms_Error();
  gemlat::Reset_Structure_IO_Error();
  gemlat::Allocate_Atom_List(n, s.atoms, &status);
  if (status != 0) return false;
  // With no atom line the reader is skipped and the result is true with an empty list: "Ti 0 0 0"
  // alone is accepted as a crystal without atoms.
  if (n > 0) {
    std::vector<std::string> padded = lines;
    for (std::string& l : padded)
      if (l.size() < 132) l.resize(132, ' ');
    gemlat::Read_Atoms_From_Lines(padded, 1, static_cast<int>(padded.size()), s.atoms);
    // A line that was counted but not read as an atom makes the totals differ, and the panel is
    // refused.
    if (gemlat::Structure_IO_Error || s.atoms.N_Atoms != n) return false;
  }
  return true;
}

std::vector<std::string> PDF_GMX_Lines() {
  const PDF_GMX_State& s = PDF_GMX();
  std::vector<std::string> out;
  out.push_back("PATTERN_1   1.00");
  out.push_back(s.imported ? "Title   GMX-file imported from file:" + ftext::Trimmed_Both_Tabs(s.import_file)
                           : "Title   GMX-file created by Grafel-2006:");
  out.push_back("!           Rmin    Rstep     Rmax ");
  // The file wants minimum, step, maximum while the array holds minimum, maximum, step, hence the
  // indices 0, 2, 1. The defaults give 0.5000, 0.0100 and 20.0000.
  out.push_back("PDF_RANGE " + F(s.reals[0], 9, 4) + F(s.reals[2], 9, 4) + F(s.reals[1], 9, 4));
  out.push_back("QMAX  " + F(s.reals[3], 9, 4));
  // DAMP takes index 5 and BROAD index 4, since the array holds Qbroad before Qdamp.
  out.push_back("DAMP  " + F(s.reals[5], 9, 4));
  out.push_back("BROAD " + F(s.reals[4], 9, 4));
  out.push_back("JOBTYPE " + ftext::Trimmed_Both_Tabs(s.radiation_text));
  out.push_back("PHASE_01   1.00");
  for (std::string& l : gemlat::io_detail::Gmx_Header_Lines(s.cell, s.spg, std::nullopt)) out.push_back(l);
  if (s.atoms.N_Atoms > 0)
    for (std::string& l : gemlat::io_detail::Gmx_Atom_Lines(s.atoms.Atoms, s.atoms.N_Atoms, &s.cell)) out.push_back(l);
  out.push_back("DELTAS" + F(s.reals[6], 9, 4) + F(s.reals[7], 9, 4));
  return out;
}

// Builds the whole text in memory first, dropping trailing blanks and ending each line with a line
// feed, so the file is replaced in a single call.
bool Write_PDF_GMX_File(const std::string& file) {
  std::string text;
  for (const std::string& l : PDF_GMX_Lines()) {
    std::string t = l;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    text += t + '\n';
  }
  return osys::Write_File_Atomically(file, text);
}

void Prepare_PDF_GMX_File(std::string& file, bool& run) {
  Register_PDF_GMX_Resources();
  PDF_GMX_State& s = PDF_GMX();
  file.clear();
  run = false;
  kit::WDialogLoad(Dlg_PDF_GMX);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  // Kept values are put back only when the cell, group and atom texts are all non-blank; otherwise
  // the fields, the parameters included, stay as the resource defines them.
  if (!ftext::Trimmed_Both_Tabs(s.cell_text).empty() && !ftext::Trimmed_Both_Tabs(s.group_text).empty() &&
      !ftext::Trimmed_Both_Tabs(s.atom_text).empty()) {
    kit::WDialogPutString(F_Cell, s.cell_text);
    kit::WDialogPutString(F_Group, s.group_text);
    kit::WDialogPutString(F_Atoms, s.atom_text);
    for (int k = 0; k < 8; ++k) kit::WDialogPutReal(kReal_Fields[k], s.reals[static_cast<std::size_t>(k)], "(F10.4)");
    kit::WDialogPutString(F_Output, s.output);
    kit::WDialogPutRadioButton(s.radiation == 2 ? R_Xrays : R_Neutrons);
  }
  for (;;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    // Messages of other windows are dropped here, so their button ids cannot be taken for those of
    // this dialog.
    if (m.win != Dlg_PDF_GMX) continue;
    if (kind == kit::Msg_Close_Request) break;
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(Dlg_PDF_GMX);
    if (m.value1 == B_Cif || m.value1 == B_Gmx || m.value1 == B_Pcr || m.value1 == B_Shx) {
      Import(m.value1);
    } else if (m.value1 == B_Save || m.value1 == B_Run) {
      // A refused save goes back to waiting with the dialog open, so the user can correct the
      // fields; run is set only after a successful one.
      if (!Save(file)) continue;
      run = m.value1 == B_Run;
      break;
    } else if (m.value1 == 2) {
      file.clear();
      break;
    }
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  kit::WDialogUnload(Dlg_PDF_GMX);
}

}  // namespace grafel
