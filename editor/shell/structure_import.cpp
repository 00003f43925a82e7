/*
 * Turns a CIF file, a SHELX file or a plain keyword file into a new model with one pattern and one
 * phase. The Select functions ask about unsaved changes, let the user choose a file, read its
 * lines and pass them to the matching Import function, which parses and checks them. Only when the
 * checks have passed does Set_Up_Imported_Model reset the shared model and fill it, so a refused
 * file leaves the model as it was. Title, wavelength and other extras are written after that
 * reset, which would wipe them otherwise. On success the shell is marked as holding a new file
 * that has no name yet.
 */
#include "editor/shell/structure_import.h"

#include <cmath>
#include <cctype>
#include <sstream>
#include <vector>

#include "editor/patterns/pattern_slots.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/shell/editor_shell.h"
#include "editor/frame/settings.h"
#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_types.h"
#include "lib/io/cif_items.h"
#include "lib/io/cif_reader.h"
#include "lib/io/shelx_reader.h"
#include "lib/io/structure_files.h"
#include "lib/symmetry/group_identification.h"
#include "lib/io/structure_io.h"
#include "platform/kit/message_windows.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_group_types.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/units/text_file.h"
#include "platform/units/units.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

// Declared ahead because Import_Cif_Lines calls it before its definition.
void Set_Up_Imported_Model(const gemlat::Cell_Type& cell, const gemlat::Space_Group_Type& spg, const gemlat::Atom_List_Type& atoms);

namespace {

// The scattering type of a CIF symbol: digits and signs become blanks (Fe3+ is Fe).
std::string Type_Of(const std::string& sfac) {
  // Blanks are trimmed before the cut to four characters, so leading ones do not use up places.
  // "O2-" becomes "O" followed by two blanks, and the last trim leaves "O".
  std::string t = ftext::Trimmed_Both(sfac).substr(0, 4);
  for (char& c : t)
    if (std::string_view("0123456789+-").find(c) != std::string_view::npos) c = ' ';
  return ftext::Trimmed_Both(t);
}

// The lines of a file to import, as every reader of the suite takes them (LF, CR LF and a
// lone CR end a line); false, with the message shown, when the file is missing or a line
// of it cannot be read.
bool Import_File_Lines(const std::string& path, std::vector<std::string>& lines) {
  std::string why;
  if (units::Read_Text_File(path, lines, why)) return true;
  // The reader's own reason is shown only for a file that exists; a missing one gets the fixed
  // text.
  gemlat::Error_Message(units::File_Exists(path) ? why : "The required input file wasn't found");
  return false;
}

// A reader's message named by the file it read (the readers name the line and the atom).
std::string Named_By_File(const std::string& path, std::string message) {
  // A message that already holds the path is left alone, so the name does not appear twice. "=>
  // Bad cell" from job.cif becomes "job.cif: Bad cell".
  if (message.find(path) != std::string::npos) return message;
  if (message.starts_with("=>")) message = ftext::Trimmed_Both(message.substr(2));
  return path + ": " + message;
}

}  // namespace

bool Import_Cif_File(const std::string& path) {
  std::vector<std::string> lines;
  if (!Import_File_Lines(path, lines)) return false;
  std::string error;
  std::vector<std::string> notes;
  // Has to live until the import is over, since it ties the reading to this path for as long as it
  // is in scope.
  const gemlat::Structure_IO_File_Scope named(path);
  if (!Import_Cif_Lines(lines, Base_Name_Of(Code_Name_Of(path)), error, &notes)) {
    gemlat::Error_Message(Named_By_File(path, error));
    return false;
  }
  for (const std::string& n : notes) gemlat::Info_Message(n);
  return true;
}

// Works on lines alone and shows no box: a false return comes with its reason in error, and notes
// may be null when the caller does not want them. The stem stands in for a missing title.
bool Import_Cif_Lines(const std::vector<std::string>& lines, const std::string& stem, std::string& error,
                      std::vector<std::string>* notes) {
  if (lines.empty()) {
    error = "No lines could be read";
    return false;
  }
  gemlat::Cell_Type cell;
  gemlat::Space_Group_Type spg;
  gemlat::Atom_List_Type atoms;
  // Both error flags are global and may still be set from an earlier read, which would make a good
  // file look bad.
  gemlat::Reset_Structure_IO_Error();
  gemlat::Symmetry_Error = false;
  gemlat::Read_Cif_Structure(lines, static_cast<int>(lines.size()), cell, spg, atoms);
  if (gemlat::Structure_IO_Error) {
    error = ftext::Trimmed_Both(gemlat::Structure_IO_Message);
    if (error.empty()) error = "The CIF file cannot be read";
    return false;
  }
  if (notes) *notes = gemlat::Structure_Read_Notes();
  // A group without even one operator counts as a failure too, also when no error was flagged.
  if (gemlat::Symmetry_Error || spg.Multiplicity < 1) {
    // The space-group builder's own words.
    error = ftext::Trimmed_Both(gemlat::Symmetry_Error_Message).empty()
                ? std::string("The space group of the file cannot be built")
                : ftext::Trimmed_Both(gemlat::Symmetry_Error_Message);
    return false;
  }
  // The count is checked against the editor's limit and against the list really delivered, because
  // the loop that copies the atoms trusts N_Atoms and checks nothing itself.
  if (atoms.N_Atoms > Editor_Atom_Limit() || atoms.N_Atoms > static_cast<int>(atoms.Atoms.size())) {
    error = "The file holds " + std::to_string(atoms.N_Atoms) + " atoms: the editor holds at most " +
            std::to_string(Editor_Atom_Limit());
    return false;
  }
  // From here on the old model is gone and nothing can be refused any more, so a new check belongs
  // above this line.
  Set_Up_Imported_Model(cell, spg, atoms);
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Phase_Record& ph = m.Phases[0];
  std::string title;
  int n_ini = 1;
  gemlat::Read_Cif_Title(lines, n_ini, static_cast<int>(lines.size()), title);
  title = ftext::Trimmed_Both(title);
  if (title.empty()) title = stem;
  ph.Phase_Name = title;
  // The prefix takes 5 of the 150 characters, which leaves 145 for the title; the phase name above
  // gets the title without this cut.
  m.Head.Title = ("COMM " + title).substr(0, 150);
  return true;
}

// The caller has to make sure that the atoms fit into the model and that N_Atoms does not exceed
// the list.
void Set_Up_Imported_Model(const gemlat::Cell_Type& cell, const gemlat::Space_Group_Type& spg, const gemlat::Atom_List_Type& atoms) {
  // The model of a new file with one pattern and one phase.
  rivano::Enter_Editor_Model_Build();
  // The defaults go in before any field is set, since they would overwrite the imported values.
  rivano::Init_Pcr_Defaults();
  Capture_New_File_Slots();
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  m.Head.Single_Pattern_Layout = true;
  m.Head.Aut = true;
  m.Head.Files[0].Data_Name.clear();
  // The counts of phases and patterns and Phase_Headers_Read have to agree with the single phase
  // and pattern filled in below.
  m.Head.Nph = 1;
  m.Head.NPATT = 1;
  m.Head.Pcr = 1;
  m.Phase_Headers_Read = 1;
  rivano::Phase_Record& ph = m.Phases[0];
  ph.Phase_Contribution[0] = 1;
  ph.Constrained_Cell[0] = {cell.Lengths[0], cell.Lengths[1], cell.Lengths[2], cell.Angles[0], cell.Angles[1], cell.Angles[2]};
  ph.Space_Group_Symbol = ftext::Trimmed_Both(spg.HM_Symbol).substr(0, 20);
  ph.Nat = atoms.N_Atoms;
  for (int i = 0; i < atoms.N_Atoms; ++i) {
    const gemlat::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    // Atoms counts from 0 but the rows of Atom_Parameters count from 1, so atom i has its values
    // in row i + 1.
    rivano::Atom_Record& r = m.Atoms[static_cast<std::size_t>(i)];
    r.Label = ftext::Trimmed_Both(a.Label).substr(0, 6);
    // The chemical symbol is used when the scattering symbol is empty or holds only blanks.
    r.Type =
        Type_Of(a.Sfac_Symbol.empty() || ftext::Trimmed_Both(a.Sfac_Symbol).empty() ? a.Chem_Symbol : a.Sfac_Symbol);
    // Relies on the slots of the three coordinates following one another, with X first.
    for (int s = 0; s < 3; ++s) m.Atom_Parameters.V(i + 1, rivano::atom_slot::X + s) = a.X[static_cast<std::size_t>(s)];
    // The structure reader gives the occupancy of the site (the file's occupancy times the
    // site's multiplicity over the general position's) and, for anisotropic atoms, the
    // betas (2 pi^2 U_ij a*_i a*_j).
    m.Atom_Parameters.V(i + 1, rivano::atom_slot::Occ) = a.Occ;
    // Tests whether the thermal type begins with "aniso". Such an atom gets N_t 2, six values from
    // slot Beta on and a Biso of 0; others get N_t 0 and their Biso.
    if (ftext::Trimmed_Both(a.Th_Type).rfind("aniso", 0) == 0) {
      r.N_t = 2;
      for (int k = 0; k < 6; ++k)
        m.Atom_Parameters.V(i + 1, rivano::atom_slot::Beta + k) = a.U[static_cast<std::size_t>(k)];
      m.Atom_Parameters.V(i + 1, rivano::atom_slot::Biso) = 0.0f;
    } else {
      r.N_t = 0;
      m.Atom_Parameters.V(i + 1, rivano::atom_slot::Biso) = a.Biso;
    }
  }
}

// Follows the same steps as the CIF import, then replaces the thermal values and atom types and
// looks up the wavelength.
bool Import_Shelx_Lines(const std::vector<std::string>& lines, const std::string& stem, std::string& error,
                        std::vector<std::string>* notes) {
  if (lines.empty()) {
    error = "No lines could be read";
    return false;
  }
  gemlat::Cell_Type cell;
  gemlat::Space_Group_Type spg;
  gemlat::Atom_List_Type atoms;
  gemlat::Reset_Structure_IO_Error();
  gemlat::Symmetry_Error = false;
  const int count = static_cast<int>(lines.size());
  gemlat::Read_Shx_Structure(lines, count, cell, spg, atoms);
  if (gemlat::Structure_IO_Error) {
    error = ftext::Trimmed_Both(gemlat::Structure_IO_Message);
    if (error.empty()) error = "The SHELX file cannot be read";
    return false;
  }
  if (notes) *notes = gemlat::Structure_Read_Notes();
  // A SHELX file gives its symmetry as a lattice type and operators, not as a symbol, so the
  // symbol for the phase has to be found from them. The flag is tested again afterwards, which
  // also catches an error raised by this step.
  if (!gemlat::Symmetry_Error && spg.Multiplicity >= 1) gemlat::Identify_Group_From_Operators(spg);
  if (gemlat::Symmetry_Error || spg.Multiplicity < 1) {
    error = ftext::Trimmed_Both(gemlat::Symmetry_Error_Message).empty()
                ? std::string("The space group of the file cannot be built")
                : ftext::Trimmed_Both(gemlat::Symmetry_Error_Message);
    return false;
  }
  if (atoms.N_Atoms > Editor_Atom_Limit() || atoms.N_Atoms > static_cast<int>(atoms.Atoms.size())) {
    error = "The file holds " + std::to_string(atoms.N_Atoms) + " atoms: the editor holds at most " +
            std::to_string(Editor_Atom_Limit());
    return false;
  }
  Set_Up_Imported_Model(cell, spg, atoms);
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  // SHELX gives U: B = 8 pi^2 Ueq, 1.0 for a negative (riding) value.
  for (int i = 0; i < atoms.N_Atoms; ++i) {
    const gemlat::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    // A U of 0.05 gives a B of about 3.95. SHELX writes -1.2 for a U tied to 1.2 times that of the
    // parent atom; the product is negative and 1.0 is taken.
    const float b = 78.956825f * a.U_Eq;
    m.Atom_Parameters.V(i + 1, rivano::atom_slot::Biso) = b < 0 ? 1.0f : b;
    m.Atoms[static_cast<std::size_t>(i)].Type = ftext::Trimmed_Both(a.Chem_Symbol);
  }
  std::array<float, 6> c6{};
  float lambda = 0;
  int n_ini = 1;
  // Reads the cell line a second time, for the wavelength only: the cell itself is already in the
  // model and c6 is not used. If lambda stays 0, the default wavelengths remain.
  gemlat::Read_Shx_Cell(lines, n_ini, count, c6, nullptr, &lambda);
  if (lambda > 0) {
    rivano::Pattern_Instrument& in = m.Head.Inst[0];
    // The file knows one wavelength, so both places get it: 0.71073 gives the pair 0.71073,
    // 0.71073.
    in.Lambda = {lambda, lambda};
    in.Weight = {1.0f, 1.0f};
  }
  std::string title;
  // The start is set back to the first line because the search for the cell gets n_ini as a
  // variable it can move, and the title stands before the cell in a SHELX file.
  n_ini = 1;
  gemlat::Read_Shx_Titl(lines, n_ini, count, title);
  title = ftext::Trimmed_Both(title);
  if (title.empty()) title = stem;
  m.Phases[0].Phase_Name = title;
  m.Head.Title = ("COMM " + title).substr(0, 150);
  return true;
}

// Reads lines that begin with title, cell, spgr or atom, in any order and any case, and ignores
// the rest. A usable file has a cell of exactly six numbers and a space group symbol that can be
// built; title and atoms may be missing.
bool Import_Keyword_Lines(const std::vector<std::string>& lines, std::string& error) {
  if (lines.empty()) {
    error = "No lines could be read";
    return false;
  }
  // Splits a line at its first blank into a key in lower case and the trimmed remainder. A line of
  // one word gives an empty remainder.
  auto first_word = [&](const std::string& l, std::string& rest) {
    const std::string t = ftext::Trimmed_Both(l);
    const std::size_t b = t.find(' ');
    rest = b == std::string::npos ? std::string() : ftext::Trimmed_Both(t.substr(b));
    return ftext::Lower(b == std::string::npos ? t : t.substr(0, b));
  };
  std::string title, spgr;
  std::vector<double> cell;
  bool have_cell = false;
  struct Atom {
    std::string label, type;
    std::array<float, 5> v{};
  };
  std::vector<Atom> atoms;
  for (const std::string& l : lines) {
    std::string rest;
    const std::string key = first_word(l, rest);
    if (key == "title" && title.empty()) {
      title = rest;
    } else if (key == "cell" && !have_cell) {
      // The flag is set before the numbers are read, so the first cell line counts even when it is
      // bad, and a later one does not replace it.
      have_cell = true;
      std::istringstream in(rest);
      for (std::string w; in >> w;) {
        double v = 0;
        // Reading stops at the first word that is no finite number. "cell 5.4 5.4 5.4 90 90 90
        // cubic" thus gives its six numbers, while a line with only three lengths gives 3 and is
        // refused below.
        if (!kit::Parse_Real(w, v) || !std::isfinite(v)) break;
        cell.push_back(v);
      }
    } else if (key == "spgr" && spgr.empty()) {
      spgr = rest.substr(0, 20);
    } else if (key == "atom") {
      std::istringstream in(rest);
      Atom a;
      in >> a.label >> a.type;
      std::vector<double> v;
      for (std::string w; in >> w;) {
        double x = 0;
        if (!kit::Parse_Real(w, x) || !std::isfinite(x)) break;
        v.push_back(x);
      }
      // An atom line without three readable coordinates is left out and the import goes on.
      if (v.size() < 3) continue;
      a.label = a.label.substr(0, 6);
      a.type = a.type.substr(0, 2);
      // The fourth and fifth number are optional and default to 1. "atom Fe1 Fe 0 0 0.25 0.5"
      // gives 0, 0, 0.25, 0.5, 1; further numbers are ignored.
      a.v = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), v.size() > 3 ? static_cast<float>(v[3]) : 1.0f,
             v.size() > 4 ? static_cast<float>(v[4]) : 1.0f};
      atoms.push_back(a);
    }
  }
  if (cell.size() != 6) {
    error = "Cannot read Cell parameters!";
    return false;
  }
  gemlat::Space_Group_Type spg;
  gemlat::Symmetry_Error = false;
  gemlat::Set_SpaceGroup(spgr, spg);
  if (gemlat::Symmetry_Error || spg.Multiplicity < 1) {
    error = ftext::Trimmed_Both(gemlat::Symmetry_Error_Message).empty()
                ? "The symbol " + spgr + " gives no space group"
                : ftext::Trimmed_Both(gemlat::Symmetry_Error_Message);
    return false;
  }
  // Counts only the atom lines that were kept, and has to precede the copying below, which indexes
  // the model's atoms without a check.
  if (static_cast<int>(atoms.size()) > Editor_Atom_Limit()) {
    error = "The file holds " + std::to_string(atoms.size()) + " atoms: the editor holds at most " + std::to_string(Editor_Atom_Limit());
    return false;
  }
  gemlat::Cell_Type c;
  gemlat::Set_Cell_From_Params({static_cast<float>(cell[0]), static_cast<float>(cell[1]), static_cast<float>(cell[2])},
                               {static_cast<float>(cell[3]), static_cast<float>(cell[4]), static_cast<float>(cell[5])}, c);
  // The shared set-up gets an empty list, because the atoms of this format are copied here, with
  // their values as they stand in the file.
  gemlat::Atom_List_Type none;
  Set_Up_Imported_Model(c, spg, none);
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  // The symbol as written in the file replaces the one the set-up took from the built group.
  m.Phases[0].Space_Group_Symbol = ftext::Trimmed_Both(spgr);
  m.Phases[0].Nat = static_cast<int>(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    m.Atoms[i].Label = atoms[i].label;
    m.Atoms[i].Type = atoms[i].type;
    m.Atoms[i].N_t = 0;
    // The five values go into five successive slots from X on, in the order in which they stand on
    // the line.
    for (int s = 0; s < 5; ++s)
      m.Atom_Parameters.V(static_cast<int>(i) + 1, rivano::atom_slot::X + s) = atoms[i].v[static_cast<std::size_t>(s)];
  }
  m.Head.Title = ("COMM " + ftext::Trimmed_Both(title)).substr(0, 150);
  m.Phases[0].Phase_Name = ftext::Trimmed_Both(title);
  return true;
}

bool Select_Keyword_File() {
  if (!Confirm_Discard_Changes()) return false;
  const Cardel_Settings& s = Settings();
  // The name goes in as the folder and pattern to start from and comes back as the chosen file; it
  // is used only after the exit button says OK.
  std::string name = Chooser_Folder() + s.Path_Separator + "*.*";
  kit::WSelectFile("Ascii Input File|*.*|", kit::Sel_Must_Exist, name, "Rivano Editor Files");
  if (kit::Exit_Button() != kit::Exit_Ok) return false;
  Settings().Last_Directory = Folder_Of(name);
  if (!Folder_Of(name).empty()) kit::IOsDirChange(Folder_Of(name));
  std::vector<std::string> lines;
  if (!Import_File_Lines(name, lines)) return false;
  std::string error;
  if (!Import_Keyword_Lines(lines, error)) {
    gemlat::Error_Message(Named_By_File(name, error));
    return false;
  }
  // Reached only after a successful import, so a cancelled or failed one leaves the shell's record
  // of the open file alone, though the folder may have changed.
  Shell_State& sh = Shell();
  sh.Code_Name.clear();
  sh.Is_New_File = true;
  sh.File_Written = false;
  sh.File_Open = true;
  sh.Saved_Text.clear();
  Set_Menu_Items_State(true);
  Update_Status_Line();
  return true;
}

bool Select_Shelx_File() {
  if (!Confirm_Discard_Changes()) return false;
  const Cardel_Settings& s = Settings();
  std::string name = Chooser_Folder() + s.Path_Separator;
  kit::WSelectFile("SHELX Input File|*.ins;*.res;*.INS;*.RES|", kit::Sel_Must_Exist, name, "Rivano Editor Files");
  if (kit::Exit_Button() != kit::Exit_Ok) return false;
  // Of job.ins and job.res the instruction file is taken, whatever case the extension has.
  std::string path = name;
  const std::string code = Code_Name_Of(name);
  // The first name that exists wins, with .ins before .res: choosing job.res while job.ins lies
  // beside it imports job.ins. If none of the four exists, the chosen name is kept.
  for (const char* e : {".ins", ".INS", ".res", ".RES"})
    if (kit::IOsFileExists(code + e)) {
      path = code + e;
      break;
    }
  // Case is ignored here, so a chosen "job.Ins" passes although the list above does not hold that
  // spelling.
  if (!Has_Extension(path, ".ins") && !Has_Extension(path, ".res")) {
    gemlat::Error_Message("The file " + name + " is no SHELX file (.ins, .res)");
    return false;
  }
  Settings().Last_Directory = Folder_Of(path);
  if (!Folder_Of(path).empty()) kit::IOsDirChange(Folder_Of(path));
  std::vector<std::string> lines;
  if (!Import_File_Lines(path, lines)) return false;
  std::string error;
  std::vector<std::string> notes;
  const gemlat::Structure_IO_File_Scope named(path);
  if (!Import_Shelx_Lines(lines, Base_Name_Of(code), error, &notes)) {
    gemlat::Error_Message(Named_By_File(path, error));
    return false;
  }
  for (const std::string& n : notes) gemlat::Info_Message(n);
  Shell_State& sh = Shell();
  sh.Code_Name.clear();
  sh.Is_New_File = true;
  sh.File_Written = false;
  sh.File_Open = true;
  sh.Saved_Text.clear();
  Set_Menu_Items_State(true);
  Update_Status_Line();
  return true;
}

bool Select_Cif_File() {
  if (!Confirm_Discard_Changes()) return false;
  const Cardel_Settings& s = Settings();
  std::string name = Chooser_Folder() + s.Path_Separator + "*.cif";
  kit::WSelectFile("Crystallographic Input File|*.cif;*.CIF|", kit::Sel_Must_Exist, name, "Rivano Editor Files");
  if (kit::Exit_Button() != kit::Exit_Ok) return false;
  // The chooser's filter does not settle what name comes back, so the extension is tested before
  // the folder is changed.
  if (!Has_Extension(name, ".cif")) {
    gemlat::Error_Message("The file " + name + " is no CIF file (.cif)");
    return false;
  }
  Settings().Last_Directory = Folder_Of(name);
  if (!Folder_Of(name).empty()) kit::IOsDirChange(Folder_Of(name));
  // Import_Cif_File has already shown its message when it fails, so none is added here.
  if (!Import_Cif_File(name)) return false;
  // The imported model has no file yet: Save asks for its name.
  Shell_State& sh = Shell();
  sh.Code_Name.clear();
  sh.Is_New_File = true;
  sh.File_Written = false;
  sh.File_Open = true;
  sh.Saved_Text.clear();   // an import is a change: Close and Exit ask about it
  Set_Menu_Items_State(true);
  Update_Status_Line();
  return true;
}

}  // namespace cardel
