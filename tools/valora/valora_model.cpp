/*
 * Turns a structure file with bond-valence instructions into an editable Input_Model, turns the
 * model back into file lines, and converts a CIF into such a file. Reading takes two passes: the
 * structure library parses and checks the file first, then the raw lines it kept are scanned for
 * keywords whose texts fill the model. Writing is split between Input_File_Lines, which makes the
 * text, and Write_Lines, which puts it on disk and also serves the CIF import. The library reports
 * failure through a shared flag, which has to be cleared before each read. Failures come back as
 * false with a message, and showing them is left to the caller.
 */
#include "tools/valora/valora_model.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lib/io/gmx_writer.h"
#include "lib/io/structure_files.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"
#include "platform/os/os.h"

namespace valora {

namespace {

// Cuts to n characters first and trims afterwards, so the result can be shorter than n but not
// longer.
std::string Cut(std::string_view s, std::size_t n) { return std::string(ftext::Trim(s.substr(0, std::min(s.size(), n)))); }

// characters from..to (1-based) of s
std::string Chars(const std::string& s, std::size_t from, std::size_t to) {
  // Without this test substr would throw for a line that ends before from. Since from - 1 is
  // unsigned, from must be at least 1. Example: Chars("TOL 20", 4, 140) takes 3 characters from
  // index 3 and gives " 20".
  if (from > s.size()) return {};
  return s.substr(from - 1, std::min(s.size(), to) - (from - 1));
}

std::string Left(const std::string& s) { return std::string(ftext::Trim(ftext::Adjustl(s))); }

// Gives an empty text for a keyword that stands alone, since there is no blank to find. Further
// blanks before the value are dropped by Left.
std::string After_First_Blank(const std::string& s) {
  const std::size_t b = s.find(' ');
  return b == std::string::npos ? std::string() : Left(s.substr(b + 1));
}

// Fixed-point text in the Fortran manner: right-aligned in w characters, and w asterisks when the
// number needs more. F(2.5, 8, 3) gives "   2.500"; F(100.0, 6, 3) would need 7 characters and
// gives "******".
std::string F(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  std::string s = b;
  return static_cast<int>(s.size()) > w ? std::string(w, '*') : s;
}

}  // namespace

void Split_Name(const std::string& name, std::string& path, std::string& code) {
  const std::string n(ftext::Trim(name));
  const std::size_t sep = n.find_last_of("/\\");
  const std::size_t dot = n.find_last_of('.');
  // A dot counts as the start of the extension only when it comes after the last separator.
  // "/data/a.b/nacl.gmx" gives path "/data/a.b/nacl" and code "nacl"; in "/data/a.b/nacl" the dot
  // belongs to the folder, so the whole name is kept.
  path = dot == std::string::npos || (sep != std::string::npos && dot < sep) ? n : n.substr(0, dot);
  const std::size_t s2 = path.find_last_of("/\\");
  code = s2 == std::string::npos ? path : path.substr(s2 + 1);
}

// Besides clearing, this sets the texts that stand for a file without the matching DMAX, RESTDA,
// RESTR_FILE or TOL line. Call it before Read_Input_File, which sets flags and texts for the
// keywords it meets but does not clear those of an earlier file.
void Reset_Model(Input_Model& m) {
  const int map_kind = m.map_kind, map_output = m.map_output;
  m = Input_Model{};
  m.map_kind = map_kind;
  m.map_output = map_output;
  m.dist_limits = "  3.200  0.000";
  m.restr_limits = "  2.500  95.00";
  m.restr_file = "GMLT_Restraints.tpcr";
  m.tolerance = "   30.00";
}

bool Read_Input_File(const std::string& file, Input_Model& m, std::string& message, std::vector<std::string>& notes) {
  message.clear();
  notes.clear();
  gemlat::File_Line_List_Type lines;
  // The reader fills locals, and the model takes them over after the checks below. That is what
  // leaves the model untouched on a failed read.
  gemlat::Cell_Type cell = m.cell;
  gemlat::Space_Group_Type group;
  gemlat::Atom_List_Type atoms;
  // The error flag outlives a call, so one left by an earlier file would make this read look
  // failed.
  gemlat::Reset_Structure_IO_Error();
  gemlat::Read_Structure_File(file, cell, group, atoms, std::string_view("gmx"), std::nullopt, nullptr, &lines);
  if (gemlat::Structure_IO_Error || atoms.N_Atoms <= 0) {
    message = gemlat::Structure_IO_Error ? std::string(ftext::Trim(gemlat::Structure_IO_Message)) : std::string();
    if (message.empty()) message = "The number of atoms is zero!, Check the CIF file ";
    return false;
  }
  // A symbol that gives no group (a misspelt one) would be saved as no symmetry at all.
  if (group.Multiplicity < 1) {
    message = "The space group of the file cannot be built: check its Spgr or Symm lines";
    return false;
  }
  m.file_lines = lines;
  m.cell = cell;
  m.group = group;
  m.atoms = atoms;
  // What the reader made of the file otherwise than it stands.
  notes = gemlat::Structure_Read_Notes();
  // The operators give the group when the file gives no symbol (a whole list the reader
  // completed is named by the symbol of its group, which the file does not give).
  const std::string hm(ftext::Trim(group.HM_Symbol));
  bool symbol_line = false;
  // The count and the size of the array are both taken as bounds, so neither a larger Nlines nor a
  // longer array leads past the valid lines.
  for (int i = 0; i < std::min<int>(lines.Nlines, static_cast<int>(lines.Line.size())) && !symbol_line; ++i) {
    const std::string up = ftext::Upper(Left(lines.Line[static_cast<std::size_t>(i)]));
    symbol_line = up.rfind("SPGR", 0) == 0 || up.rfind("SPACEG", 0) == 0;
  }
  m.sym_operators = !symbol_line || hm.empty() || hm.find("unknown") != std::string::npos || hm.find("Unknown") != std::string::npos;
  m.num_atoms = atoms.N_Atoms;
  m.atom_lines.clear();
  m.bvpar_lines.clear();
  m.lmv_lines.clear();
  // Values of an instruction that do not read fall back to the program's, said with the line
  // of the file and why (a null, a slash or a line that ends before a value, a word).
  const std::string name = std::filesystem::path(file).filename().string();
  // Judges one list read of an instruction and adds a note when needed. It changes no value
  // itself: on false the caller assigns the fallback, and the text in taken must name those same
  // numbers. For "DMAX 3.2 0 5" three numbers are held and two read, so the result is true with a
  // note about the extra one.
  const auto Values_Read = [&](const fortio::Status& st, int at, const std::string& line, const char* taken,
                               std::size_t read) {
    if (st.ok()) {
      // The rest of the line is passed over: a number more on it is told.
      const std::string values = After_First_Blank(ftext::Upper(line));
      if (const std::size_t held = fortio::Count_List_Numbers(values); held > read)
        notes.push_back(fortio::Extra_Values_Note(name, at, held, read, fortio::Has_Digit_Comma(values)));
      return true;
    }
    notes.push_back("Line " + std::to_string(at) + " of " + name + ", '" + ftext::Trim_Line(line) + "', does not read (" +
                    fortio::List_Failure_Why(st) + "): " + taken + " is taken");
    return false;
  };
  const int n = std::min<int>(lines.Nlines, static_cast<int>(lines.Line.size()));
  for (int i = 0; i < n; ++i) {
    const std::string line = Left(lines.Line[i]);
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    // The keyword is matched in upper case. Branches that take their text from up store it
    // upper-cased, while those that take it from line, such as TITLE, ATOM and LMV_CMD, keep the
    // case of the file.
    const std::string up = ftext::Upper(line.substr(0, std::min<std::size_t>(line.size(), 140)));
    const std::string key = up.substr(0, up.find(' '));
    if (key == "TITLE") {
      m.title = Cut(Left(Chars(line, 6, 256)), Len_Title);
    } else if (key == "CELL") {
      m.cell_text = Cut(Left(Chars(up, 5, 140)), Len_Text);
    } else if (key == "SPGR") {
      m.spg_symbol = Cut(Left(Chars(line, 6, 256)), Len_Spg);
    } else if (key == "ATOM") {
      // The grid has one row per atom the library accepted, so ATOM lines beyond that count are
      // noted and dropped.
      if (static_cast<int>(m.atom_lines.size()) >= m.num_atoms) {
        notes.push_back("Some atoms have not been read correctly! ... Check the GMX file!");
        continue;
      }
      m.atom_lines.push_back(Cut(Left(Chars(line, 5, 256)), Len_Atom));
    } else if (key == "BVPARM") {
      m.bvpar_lines.push_back(Cut(After_First_Blank(up), Len_Line));
    } else if (key == "LMV_CMD") {
      m.lmv_lines.push_back(Cut(After_First_Blank(line), Len_Line));
    } else if (key == "DMAX") {
      float a = 0, b = 0;
      // Both numbers are replaced together, even if just one is missing: "DMAX 4.0" ends before
      // its second value and becomes " 3.200 0.000".
      if (!Values_Read(fortio::Read_List(Chars(up, 5, 140), a, b), i + 1, line, "3.200 0.000", 2)) a = 3.2f, b = 0.0f;
      m.dist_limits = F(a, 6, 3) + F(b, 6, 3);
    } else if (key == "TOL") {
      float t = 0;
      if (!Values_Read(fortio::Read_List(Chars(up, 4, 140), t), i + 1, line, "20.000", 1)) t = 20.0f;
      m.tolerance = F(t, 8, 3);
    } else if (key == "DISTANCE") {
      m.distances = 1;
    } else if (key == "RESTRAINTS") {
      m.restraints = 1;
    } else if (key == "RESTR_FILE") {
      m.restr_file = Cut(Left(Chars(line, 11, 256)), Len_Text);
    } else if (key == "RESTDA") {
      float a = 0, b = 0;
      if (!Values_Read(fortio::Read_List(Chars(up, 7, 140), a, b), i + 1, line, "2.500 45.000", 2)) a = 2.5f, b = 45.0f;
      m.restr_limits = F(a, 8, 3) + F(b, 8, 3);
    } else if (key == "SOFTBVS") {
      m.soft_bvs = 1;
    } else if (key == "PERCOLATION") {
      // the energy limit goes with the flag, so that a later save writes it back
      m.percolation = 1;
      m.perc_energy = Cut(Left(Chars(line, 12, 256)), Len_Text);
    } else if (key == "MAP") {
      m.map_kind = 1;
      m.map_params = Cut(Left(Chars(line, 5, 256)), Len_Text);
    } else if (key == "OUTMAP") {
      // The word may stand anywhere in the upper-cased line; OUTMAP without it means the
      // x,y,z,Energy form.
      m.map_output = up.find("ONDA") != std::string::npos ? 3 : 2;
    } else if (key == "BVEL") {
      m.map_kind = 2;
      m.map_params = Cut(Left(Chars(line, 6, 256)), Len_Text);
    }
  }
  return true;
}

// Builds the file from the model's fields, not from file_lines. The map kind decides which
// instructions are written: distances, restraints, DMAX and TOL go out for kind 3 alone, whatever
// the flags say.
std::vector<std::string> Input_File_Lines(const Input_Model& m) {
  auto T = [](const std::string& s) { return std::string(ftext::Trim(s)); };
  std::vector<std::string> out;
  out.push_back("Title " + T(m.title));
  out.push_back("!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma");
  out.push_back("Cell  " + T(m.cell_text));
  if (m.sym_operators) {
    out.push_back("!     Symmetry operators");
    // With a symmetry given by operators the list of the group last read is written, since the
    // dialog does not edit it.
    const int n = std::min<int>(m.group.Multiplicity, static_cast<int>(m.group.Operator_Texts.size()));
    for (int i = 0; i < n; ++i) out.push_back("Symm  " + T(m.group.Operator_Texts[i]));
  } else {
    out.push_back("!     Space Group");
    out.push_back("Spgr  " + T(m.spg_symbol));
  }
  if (!m.atom_lines.empty()) {
    out.push_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (const std::string& a : m.atom_lines) out.push_back("Atom " + T(a));
  }
  out.push_back("!   valorac instructions ");
  if (m.map_kind == 3 && m.distances == 1) out.push_back("DISTANCE ");
  if (m.map_kind == 3 && m.restraints == 1) {
    out.push_back("RESTRAINTS ");
    out.push_back("RESTR_FILE   " + T(m.restr_file));
    out.push_back("RESTDA   " + T(m.restr_limits));
  }
  if (m.map_kind == 1) {
    // A bond-valence map gets SOFTBVS whatever the soft_bvs flag holds; for the energy landscape
    // below the flag decides.
    out.push_back("SOFTBVS");
    out.push_back("!   Nx, Ny, Nz, Species, Dmax, Delta(v.u.): Nominal+/-Delta values are output in the map and used for "
                  "fractional volume estimation");
    out.push_back("MAP " + T(m.map_params));
  } else if (m.map_kind == 2) {
    if (m.soft_bvs == 1) out.push_back("SOFTBVS");
    out.push_back("!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for fractional volume "
                  "estimation");
    out.push_back("BVEL " + T(m.map_params));
    if (m.percolation == 1) out.push_back("PERCOLATION   " + T(m.perc_energy));
  }
  // Kinds 0 and 1 write no line, which stands for no ASCII map.
  if (m.map_output == 2) out.push_back("OUTMAP");
  if (m.map_output == 3) out.push_back("OUTMAP ONDA");
  for (const std::string& b : m.bvpar_lines) out.push_back("BVPARM " + T(b));
  if (m.map_kind == 3) {
    out.push_back("DMAX " + ftext::Fixed(m.dist_limits, 130));
    out.push_back("TOL  " + ftext::Fixed(m.tolerance, 130));
  }
  for (const std::string& l : m.lmv_lines) out.push_back("LMV_CMD " + T(l));
  return out;
}

// Each line gets its own newline, the last one included. The text is complete before the file is
// touched.
bool Write_Lines(const std::string& file, const std::vector<std::string>& lines, std::string& message) {
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  if (!osys::Write_File_Atomically(file, text)) {
    message = "The file " + file + " cannot be written: " + osys::Last_Error();
    return false;
  }
  return true;
}

bool Import_CIF(const std::string& cif_file, const std::string& code, Input_Model& m, std::string& message) {
  message.clear();
  gemlat::Cell_Type cell;
  gemlat::Space_Group_Type group;
  gemlat::Atom_List_Type atoms;
  gemlat::Reset_Structure_IO_Error();
  gemlat::Read_Structure_File(cif_file, cell, group, atoms, std::string_view("cif"));
  if (gemlat::Structure_IO_Error || atoms.N_Atoms <= 0) {
    message = gemlat::Structure_IO_Error ? std::string(ftext::Trim(gemlat::Structure_IO_Message)) : std::string();
    if (message.empty()) message = "The number of atoms is zero!, Check the CIF file ";
    return false;
  }
  // A symbol that gives no group (a misspelt one) would be saved as no symmetry at all.
  if (group.Multiplicity < 1) {
    message = "The space group of the file cannot be built: check its Spgr or Symm lines";
    return false;
  }
  // Of the caller's model just the atom count is set; cell, group and atoms stay local. The
  // structure reaches the editor when the written file is read with Read_Input_File.
  m.num_atoms = atoms.N_Atoms;
  // The library's writer goes to a unit: a scratch unit, then the whole file at once.
  const int unit = units::Free_Unit(10, 99);
  // The unit number is tested first, so Open is not called when no unit from 10 to 99 is free.
  if (unit < 0 || units::Open(unit, "", {.status = "scratch"}) != 0) {
    message = "No scratch file for the import: " + units::Last_Message();
    return false;
  }
  gemlat::Write_GMX(unit, cell, group, atoms);
  std::vector<std::string> lines{"Title   GMX-file imported from CIF-file:" + code + ".cif"};
  // Writing leaves the unit at its end, so it has to go back to the start before the records can
  // be read.
  units::Rewind(unit);
  const int rc = units::Read_Records_To_End(unit, lines);
  // The message is fetched while the unit is still open, and the unit is closed before the failure
  // return, so both outcomes release it.
  if (rc != 0) message = "The imported structure cannot be read back: " + units::Last_Message();
  units::Close(unit);
  if (rc != 0) return false;
  lines.push_back("DISTANCE");
  lines.push_back("DMAX   3.200  0.000");
  // For the code "nacl" this makes nacl_gmx.gmx, a name Import_CIF_File in the window code builds
  // again for itself; the two must agree.
  return Write_Lines(code + "_gmx.gmx", lines, message);
}

}  // namespace valora
