/*
 * Holds the one job of the program and moves it between memory and its files. Reading settles the
 * file name and kind, lets the structure reader fill the cell, group and atoms, and for a GMX file
 * then goes through its lines for the pattern keywords. Keywords that do not occur leave the job's
 * earlier values standing. Writing runs the other way and chooses number formats that read back
 * unchanged for the cell and the atoms. Functions share the job through Job() and the reason of a
 * failed number through Numbers_Why(), so the order of calls matters for both.
 */
#include "tools/sablon/sablon_job.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/group_relations.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace sablon {

namespace {

std::string Fit(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Up to n numbers of the text (blanks or commas between them); false when fewer read.
// n reals read list-directed from the text, a value for each (a null, a slash or the end
// of the text before the n-th gives none); why says what the read met.
std::string& Numbers_Why() {
  // One text shared by all calls: each call of Numbers overwrites it, and the note in the reader
  // takes it out.
  static std::string why;
  return why;
}
// On false, out may be partly filled or hold an unusable number, so callers use it on true only.
bool Numbers(const std::string& text, int n, float* out) {
  fortio::String_Source src(text);
  const fortio::Status st = fortio::Read_List_Each_Records(src, std::span<float>(out, static_cast<std::size_t>(n)));
  Numbers_Why() = st.ok() ? std::string() : fortio::List_Failure_Why(st);
  for (int k = 0; st.ok() && k < n; ++k)
    if (!std::isfinite(out[k])) {
      // The position is counted from 1: a NaN in out[1] is reported as value 2.
      Numbers_Why() = "value " + std::to_string(k + 1) + " is no finite number";
      return false;
    }
  return st.ok();
}

// The part of the line from column c (from 1) to column 80.
std::string From_Column(const std::string& line, std::size_t c) {
  if (line.size() < c) return {};
  // For c = 7 this takes 74 characters, columns 7 to 80. The inner min keeps the unsigned
  // subtraction from wrapping when c lies beyond 81.
  return line.substr(c - 1, 80 - std::min<std::size_t>(80, c - 1));
}

// v in the edit descriptor (Fw.d) when that reads back as v, else its shortest decimal right
// in w columns; a blank before it at least. A job file keeps the values as they were read.
std::string Kept(float v, int w, int d) {
  const std::string fixed = fortio::Format("(F" + std::to_string(w) + "." + std::to_string(d) + ")", v);
  char* end = nullptr;
  const std::string trimmed = ftext::Trimmed_Both_Tabs_Cr(fixed);
  // Read back as a float, the type of v, so that the exact comparison is meaningful: 0.25 survives
  // four decimals, while 1/3 comes back as 0.3333 and is written as 0.33333334 instead.
  const float back = std::strtof(trimmed.c_str(), &end);
  // A value that fills its field is kept apart from the one before it.
  if (back == v && fixed.find('*') == std::string::npos) return fixed.front() == ' ' ? fixed : " " + fixed;
  const std::string shortest = Shortest_Decimal(v);
  // The padding never falls below one blank, even when the number is longer than w; otherwise it
  // would run into its neighbour.
  return std::string(std::max<std::size_t>(1, static_cast<std::size_t>(w) > shortest.size() ? static_cast<std::size_t>(w) - shortest.size() : 1), ' ') + shortest;
}

// The line of the group: its symbol when the symbol builds the same operators, else the
// operators themselves ("Symm" lines, read back by the structure reader), so that a group
// given by its operators in a CIF comes back whole.
std::vector<std::string> Group_Lines(const gemlat::Space_Group_Type& g) {
  // Cut to 20 characters before the trial, so the symbol that is tested is the one that is
  // written.
  const std::string symbol = ftext::Trimmed_Both_Tabs_Cr(Fit(g.HM_Symbol, 20));
  if (!symbol.empty() && ftext::Lower(symbol) != "unknown") {
    gemlat::Space_Group_Type named;
    gemlat::Set_SpaceGroup(symbol, named);
    const bool same = !gemlat::Symmetry_Error && gemlat::Same_Operator_Set(named, g);
    // The trial may have set the global error flag; left standing, it would look like an error of
    // a later call.
    gemlat::Reset_Symmetry_Error();
    // Without operators there is nothing to write in place of the symbol, so it is kept even if
    // the trial did not match.
    if (same || g.Multiplicity <= 0) return {"Spgr " + symbol};
  }
  std::vector<std::string> out;
  // The smaller of the two counts keeps the index inside the operator array.
  const int n = std::min(g.Multiplicity, static_cast<int>(g.Operators.size()));
  for (int k = 0; k < n; ++k) {
    gemlat::Vec3f t = g.Operators[static_cast<std::size_t>(k)].Tr;
    // Taking off the floor brings a shift into 0 to 1: -0.25 becomes 0.75 and 1.5 becomes 0.5.
    for (float& x : t) x -= std::floor(x);   // within the cell
    out.push_back("Symm " + ftext::Trimmed_Both_Tabs_Cr(gemlat::Get_Symop_Text(g.Operators[static_cast<std::size_t>(k)].Rot, t)));
  }
  return out;
}

}  // namespace

std::string Shortest_Decimal(float v) {
  // Without a precision, to_chars gives the fewest digits that read back as the same float, so
  // 0.1f gives 0.1. Fixed notation of the smallest and the largest floats fits in 64 characters.
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(b, r.ptr) : std::string("0");
}

Sablon_Job& Job() {
  // Built at the first call and shared by all callers afterwards.
  static Sablon_Job job;
  return job;
}

float Max_Sinthl(const Pattern_Conditions_Type& c) {
  // Half of the last 2theta plus 10 degrees, so reflections somewhat past the end are included.
  // Thmax 140 gives 75 degrees, and with Lambda 1.56 the result is about 0.619. The cap at 90
  // holds from Thmax 170 on, since the sine would fall again beyond it. Lambda must not be 0.
  const float t = std::min(0.5f * (c.Thmax + 10.0f), 90.0f);
  return std::sin(t * 3.14159265f / 180.0f) / c.Lambda;
}

void Set_Default_Conditions() {
  Pattern_Conditions_Type& c = Job().Cond;
  // Resets the conditions alone; the cell, group, atoms and supercell settings of the job stay.
  c = Pattern_Conditions_Type{};
  Match_Default_Title(c);
  // The value Max_Sinthl gives for Thmax 140 and Lambda 1.56, so it must follow if those defaults
  // change.
  c.Sinthl_Max = std::sin(75.0f * 3.14159265f / 180.0f) / 1.56f;
}

void Match_Default_Title(Pattern_Conditions_Type& c) {
  static const char* const kNeutrons = "Default Powder Pattern (neutrons)";
  static const char* const kXrays = "Default Powder Pattern (X-rays)";
  const std::string t = ftext::Trimmed_Both_Tabs_Cr(c.Title);
  // Replaces an empty title or one of the two defaults, so the title follows a change of radiation
  // while a user's own title stays.
  if (t.empty() || t == kNeutrons || t == kXrays) c.Title = c.Job == 1 ? kNeutrons : kXrays;
}

int Read_Pattern_Input_File(std::string& message, std::vector<std::string>* notes) {
  if (notes) notes->clear();
  Sablon_Job& j = Job();
  std::string name = ftext::Trimmed_Both_Tabs_Cr(j.File_Name);
  // No name is not an error: the job stays as it is and the result is 0.
  if (name.empty()) return 0;
  std::string kind;
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a directory: "runs.d/job" has no extension. The .cif
  // file is then looked for first and wins when both exist.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    if (osys::File_Exists(name + ".cif")) {
      kind = "CIF";
      name += ".cif";
    } else if (osys::File_Exists(name + ".gmx")) {
      kind = "GMX";
      name += ".gmx";
    }
  } else {
    const std::string ext = ftext::Upper(name.substr(dot + 1, 3));
    if (ext == "CIF" || ext == "GMX") kind = ext;
  }
  if (kind.empty()) {
    message = "The file " + name + " is neither a .gmx job nor a .cif structure: its extension is unknown!";
    return 1;
  }
  j.File_Name = name;
  // The reader reports through a global flag, so an error of an earlier read must be cleared
  // before the flag is tested below.
  gemlat::Reset_Structure_IO_Error();
  gemlat::File_Line_List_Type lines;
  // The reader works on the job's own cell, group and atoms, not on copies. The raw lines are
  // asked for with a GMX file alone, as the keyword scan below needs them.
  gemlat::Read_Structure_File(name, j.Cell, j.Spg, j.Atoms, kind == "CIF" ? "cif" : "gmx", std::nullopt, nullptr,
                              kind == "GMX" ? &lines : nullptr);
  if (gemlat::Structure_IO_Error) {
    // The reader's message without the arrow of its listing lines: it stands in a box.
    message = ftext::Trimmed_Both_Tabs_Cr(gemlat::Structure_IO_Message);
    if (message.starts_with("=>")) message = ftext::Trimmed_Both_Tabs_Cr(message.substr(2));
    return 1;
  }
  if (notes)
    for (const std::string& n : gemlat::Structure_Read_Notes()) notes->push_back(n);
  if (kind == "GMX") {
    Pattern_Conditions_Type& c = j.Cond;
    for (std::size_t at = 0; at < lines.Line.size(); ++at) {
      std::string line = lines.Line[at];
      // A value that does not read takes its default, and says so.
      const auto note = [&](const std::string& taken) {
        // Takes the reason and clears it. Otherwise a line rejected without a call of Numbers,
        // such as a SUPCEL line with too few words, would show the reason of an earlier line.
        const std::string why = std::exchange(Numbers_Why(), std::string());
        if (notes)
          notes->push_back("Line " + std::to_string(at + 1) + " of " + name + " (" + ftext::Trimmed_Both_Tabs_Cr(line) +
                           ") does not read" + (why.empty() ? std::string() : " (" + why + ")") + ": " + taken +
                           " is taken");
      };
      const std::size_t b = line.find_first_not_of(" \t");
      line = b == std::string::npos ? std::string() : line.substr(b);
      const std::string up = ftext::Upper(line);
      // Keywords after the first atom line are not looked at, so the conditions must stand before
      // the atoms.
      if (up.compare(0, 4, "ATOM") == 0) break;
      // The first seven columns are the key, so a shorter keyword needs blanks up to column 7:
      // "Title  My job" is recognised, "Title My job" gives the key "TITLE M" and is passed over.
      const std::string key = ftext::Trimmed_Both_Tabs_Cr(up.substr(0, std::min<std::size_t>(7, up.size())));
      float v[4];
      if (key == "TITLE") {
        // Taken from the line as typed, since the upper-case copy would change the title.
        c.Title = Fit(ftext::Trimmed_Both_Tabs_Cr(line.size() > 5 ? line.substr(5) : std::string()), 140);
      } else if (key == "SUPCEL") {
        const std::string rest = From_Column(up, 7);
        float n[3];
        // Three numbers and a character: a line without them changes nothing.
        std::size_t pos = 0;
        int seen = 0;
        std::string words[4];
        for (int w = 0; w < 4; ++w) {
          while (pos < rest.size() && (rest[pos] == ' ' || rest[pos] == ',')) ++pos;
          std::size_t e = pos;
          while (e < rest.size() && rest[e] != ' ' && rest[e] != ',') ++e;
          if (e > pos) words[seen++] = rest.substr(pos, e - pos);
          pos = e;
        }
        // The word count is tested first, so Numbers runs only when all four words are there. Each
        // count must lie between 1 and 99.
        const bool supercell = seen == 4 && Numbers(words[0] + " " + words[1] + " " + words[2], 3, n) && n[0] >= 1 &&
                               n[1] >= 1 && n[2] >= 1 && n[0] <= 99 && n[1] <= 99 && n[2] <= 99;
        if (!supercell) note("the super-cell as it was (" + std::to_string(j.N1) + " " + std::to_string(j.N2) + " " +
                             std::to_string(j.N3) + ")");
        if (supercell) {
          // The cast cuts decimals off: 2.7 cells become 2.
          j.N1 = static_cast<int>(n[0]);
          j.N2 = static_cast<int>(n[1]);
          j.N3 = static_cast<int>(n[2]);
          j.Supercell = true;
          if (words[3][0] == 'Y') j.Atoms_List = true;
        }
      } else if (key == "UVWX") {
        // All four values or none: a line with three numbers gives the four defaults, not a
        // mixture.
        if (Numbers(From_Column(up, 7), 4, v)) c.U = v[0], c.V = v[1], c.W = v[2], c.X = v[3];
        else c.U = 0.02f, c.V = -0.02f, c.W = 0.12f, c.X = 0.0015f, note("0.02 -0.02 0.12 0.0015");
      } else if (key == "REFLIST") {
        j.Reflections_List = true;
      } else if (key == "RANDOMB") {
        j.RandomB = Numbers(From_Column(up, 8), 1, v) ? v[0] : 0.5f;
        if (!Numbers(From_Column(up, 8), 1, v)) note("0.5");
      } else if (key == "LAMBDA") {
        c.Lambda = Numbers(From_Column(up, 7), 1, v) && v[0] > 0.0f ? v[0] : 1.56f;
        // A wavelength that reads but is not positive is also replaced, because Max_Sinthl divides
        // by it. The note then carries no reason, as the reading itself succeeded.
        if (!(Numbers(From_Column(up, 7), 1, v) && v[0] > 0.0f)) note("1.56");
      } else if (key == "BACKGD") {
        c.Background = Numbers(From_Column(up, 7), 1, v) ? v[0] : 20.0f;
        if (!Numbers(From_Column(up, 7), 1, v)) note("20.0");
      } else if (key == "JOBTYPE") {
        const std::string w = ftext::Trimmed_Both_Tabs_Cr(line.size() > 7 ? line.substr(7) : std::string());
        // The first letter decides, in either case; an empty or different word means X-rays.
        c.Job = (!w.empty() && (w[0] == 'N' || w[0] == 'n')) ? 1 : 0;
      } else if (key == "PATTERN") {
        // The order in the file is start, step, end.
        if (Numbers(From_Column(up, 8), 3, v)) c.Thmin = v[0], c.Step = v[1], c.Thmax = v[2];
        else c.Thmin = 1.0f, c.Step = 0.05f, c.Thmax = 140.0f, note("1.0 0.05 140.0");
      } else if (key == "SIZE_LG") {
        if (Numbers(From_Column(up, 8), 2, v)) c.Ls = v[0], c.Gs = v[1];
        else c.Ls = c.Gs = 4900.0f, note("4900.0 4900.0");
      } else if (key == "POWFILE") {
        j.Output_File = Fit(ftext::Trimmed_Both_Tabs_Cr(line.size() > 7 ? line.substr(7) : std::string()), 80);
        // An empty name falls back on the job's code, which therefore has to be set before the
        // read.
        if (j.Output_File.empty()) j.Output_File = ftext::Trimmed_Both_Tabs_Cr(j.Code) + "_sablon.dat";
      }
    }
  }
  // Computed after the loop because the LAMBDA and PATTERN lines may come in either order; for a
  // CIF file it follows from the conditions already in the job.
  j.Cond.Sinthl_Max = Max_Sinthl(j.Cond);
  return 0;
}

// Builds the text from the job without changing it. The conditions come before the atoms because
// the reader stops looking for keywords at the first atom line.
std::string Pattern_Input_Text() {
  const Sablon_Job& j = Job();
  const Pattern_Conditions_Type& c = j.Cond;
  std::string t;
  auto line = [&](const std::string& s) { t += s + "\n"; };
  // The two blanks fill the key up to column 7, without which the line would not be read back as a
  // title.
  line("Title  " + ftext::Trimmed_Both_Tabs_Cr(c.Title));
  std::string cell = "Cell ";
  for (int k = 0; k < 3; ++k) cell += Kept(j.Cell.Lengths[static_cast<std::size_t>(k)], 10, 4);
  for (int k = 0; k < 3; ++k) cell += Kept(j.Cell.Angles[static_cast<std::size_t>(k)], 10, 2);
  line(cell);
  for (const std::string& g : Group_Lines(j.Spg)) line(g);
  line(c.Job == 1 ? "Jobtype   Neutrons" : "Jobtype   X-rays");
  line("Lambda " + fortio::Format("(F12.5)", c.Lambda));
  line("UVWX " + fortio::Format("(4F15.5)", c.U, c.V, c.W, c.X));
  // The step in full: a fixed number of decimals would turn a small step into 0.
  line("Pattern " + fortio::Format("(F12.2)", c.Thmin) + " " +
       ftext::Trimmed_Both_Tabs_Cr(fortio::Format("(G15.7)", c.Step)) + fortio::Format("(F12.2)", c.Thmax));
  line("Backgd " + fortio::Format("(F12.3)", c.Background));
  line("Size_LG " + fortio::Format("(2F10.2)", c.Ls, c.Gs));
  if (j.Reflections_List) line("Reflist ");
  if (j.Supercell) {
    line("SupCel " + fortio::Format("(3I4)", j.N1, j.N2, j.N3) + (j.Atoms_List ? "    Y" : "    N"));
    line("RandomB " + fortio::Format("(F12.3)", j.RandomB));
  }
  for (const auto& a : j.Atoms.Atoms) {
    std::string label = ftext::Trimmed_Both_Tabs_Cr(a.Label);
    label = Fit(label, 8);
    // Padded to eight characters so that the symbols stand in the same column: "Sr1" gets five
    // blanks.
    label.resize(8, ' ');
    // The scattering symbol as read (O2- keeps the form factor of the ion; its chemical
    // symbol is read from it).
    std::string sym = ftext::Trimmed_Both_Tabs_Cr(a.Sfac_Symbol);
    if (sym.empty()) sym = ftext::Trimmed_Both_Tabs_Cr(a.Chem_Symbol);
    sym = std::string(4 - std::min<std::size_t>(4, sym.size()), ' ') + Fit(sym, 4);
    // An eight-character label followed by a four-character symbol such as Fe3+ would read as one
    // word without this blank.
    if (label.back() != ' ' && sym.front() != ' ') sym = " " + sym;
    std::string values;
    for (int k = 0; k < 3; ++k) values += Kept(a.X[static_cast<std::size_t>(k)], 14, 4);
    line("Atom " + label + sym + values + Kept(a.Biso, 12, 4) + Kept(a.Occ, 12, 4));
    // The anisotropic displacements, as betas on the line after the atom.
    if (a.Th_Type == "aniso") {
      std::string beta = "Beta ";
      // Betas are often small, and a fixed number of decimals would lose digits: 0.00012 would
      // become 0.0001.
      for (float b : a.U) beta += " " + Shortest_Decimal(b);
      line(beta);
    }
  }
  return t;
}

int Write_Pattern_Input_File(const std::string& path, std::string& message) {
  // Written as a negation so that a NaN is refused too, and tested before the file is touched.
  if (!(Job().Cond.Step > 0.0f)) {
    message = "The step of the pattern must be positive";
    return 1;
  }
  if (!osys::Write_File_Atomically(path, Pattern_Input_Text())) {
    message = "The file " + path + " could not be written: " + osys::Last_Error();
    return 1;
  }
  return 0;
}

// Writes a starting job for SrTiO3 and returns the completed name through path. The job's file
// name, code and output name are set before the write, so they keep the new values even if it
// fails; its cell, group and atoms are not touched.
int Write_Template_File(std::string& path, std::string& message) {
  Sablon_Job& j = Job();
  {
    const std::size_t s = path.find_last_of('/');
    const std::size_t d = path.find_last_of('.');
    if (d == std::string::npos || (s != std::string::npos && d < s)) {
      path += ".gmx";
    } else if (ftext::Upper(path.substr(d + 1)) != "GMX") {
      message = "A template is a GMX file: its name must end with .gmx (not " + path.substr(d) + ")";
      return 1;
    }
  }
  const std::size_t slash = path.find_last_of('/');
  j.File_Name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The code ends at the first dot: "srtio3.a.gmx" gives "srtio3" and the output name
  // "srtio3_sablon.dat".
  const std::size_t dot = j.File_Name.find('.');
  j.Code = dot == std::string::npos ? j.File_Name : j.File_Name.substr(0, dot);
  j.Output_File = ftext::Trimmed_Both_Tabs_Cr(j.Code) + "_sablon.dat";
  const Pattern_Conditions_Type& c = j.Cond;
  std::string t;
  t += "Title  Powder diffraction pattern calculation for SrTiO3\n";
  t += "Cell     3.900   3.900  3.900   90.0  90.0  90.0\n";
  t += "Spgr  P m -3 m\n";
  t += "Jobtype   neutrons\n";
  // The crystal and the radiation are fixed text, while the numbers from here to Size_LG come from
  // the job's current conditions.
  t += "Lambda " + fortio::Format("(F12.5)", c.Lambda) + "\n";
  t += "UVWX " + fortio::Format("(4F15.5)", c.U, c.V, c.W, c.X) + "\n";
  t += "Pattern " + fortio::Format("(F12.2)", c.Thmin) + " " +
       ftext::Trimmed_Both_Tabs_Cr(fortio::Format("(G15.7)", c.Step)) + fortio::Format("(F12.2)", c.Thmax) + "\n";
  t += "Backgd " + fortio::Format("(F12.3)", c.Background) + "\n";
  t += "Size_LG " + fortio::Format("(2F10.2)", c.Ls, c.Gs) + "\n";
  t += "POWfile " + ftext::Trimmed_Both_Tabs_Cr(j.Output_File) + "\n";
  t += "Atom   Sr   Sr   0.5000  0.5000  0.5000  0.4400   1.000\n";
  t += "Atom   Ti   Ti   0.0000  0.0000  0.0000  0.3400   1.000\n";
  // The last column counts atoms per formula unit: one Sr, one Ti and three O, the site at 1/2 0 0
  // having three equivalent positions in P m -3 m.
  t += "Atom   O    O    0.5000  0.0000  0.0000  0.5300   3.000\n";
  if (!osys::Write_File_Atomically(path, t)) {
    message = "The file " + path + " could not be written: " + osys::Last_Error();
    return 1;
  }
  return 0;
}

}  // namespace sablon
