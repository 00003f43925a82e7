// The instruction file, the atom file, the reflection file and the choice of the grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/math/general_maths.h"
#include "lib/reflections/reflections.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/tables/chemical_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "tools/fourier/fourier_state.h"

namespace fourier {

namespace {

// Turns the instruction file into the shared Fourier_State, then loads atoms and reflections and
// settles the limits and the grid. Read_Fourier_Instructions comes first: it records the settings
// and opens the atom and reflection files on their units. Read_Reflections_And_Atoms then reads
// those units, so it depends on the cell, space group and file flags left in the state. Errors go
// through Fourier_Fail, and both entry points clear Fourier_Error when they start, so the caller
// has to look at it after each call.
bool Is_Blank(char c) { return c == ' ' || c == '\t'; }

// Trailing carriage returns go too, so lines with CR LF endings read the same. Inner tabs become
// blanks, which is why First_Word needs to look for a blank only.
std::string Left_Adjusted(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && Is_Blank(s[i])) ++i;
  std::string r = s.substr(i);
  while (!r.empty() && (Is_Blank(r.back()) || r.back() == '\r')) r.pop_back();
  for (char& c : r)
    if (c == '\t') c = ' ';
  return r;
}

// The text after the first word, left-adjusted.
std::string After_Word(const std::string& s) {
  // Passes any leading blanks, then the word itself; a line of one word gives an empty string.
  std::size_t i = 0;
  while (i < s.size() && Is_Blank(s[i])) ++i;
  while (i < s.size() && !Is_Blank(s[i])) ++i;
  return Left_Adjusted(s.substr(i));
}
std::string First_Word(const std::string& s) {
  const std::string t = Left_Adjusted(s);
  return t.substr(0, t.find(' '));
}
std::string Tabs_As_Blanks(std::string s) {
  for (char& c : s)
    if (c == '\t') c = ' ';
  return s;
}
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  std::string t = Left_Adjusted(s);
  // Ends because each After_Word call takes at least one word off a text that is not empty.
  while (!t.empty()) {
    w.push_back(First_Word(t));
    t = After_Word(t);
  }
  return w;
}

// The same numbers as reals and as integers, with n telling how many entries are filled.
struct Numbers {
  std::array<float, 30> r{};
  std::array<int, 30> i{};
  int n = 0;
};
Numbers Get_Numbers(const std::string& text) {
  Numbers v;
  gemlat::GETNUM(text, v.r, v.i, v.n);
  // Keeps n within the 30 entries, so callers may index r and i up to n.
  v.n = std::min<int>(v.n, static_cast<int>(v.r.size()));
  return v;
}

// The error_code form does not throw: a missing path, a directory or a failed query gives false.
bool Exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

bool Open_Read(int unit, const std::string& name) {
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  o.position = "rewind";
  return units::Open(unit, name, o) == 0;
}

// Reads one line of a matrix row for TRAN MATR: false after reporting the error.
bool Read_Matrix_Row(int count) {
  // The caller passes the number of rows still to come, so that the next record read afterwards is
  // an instruction again. The input ending inside the matrix is an error here, not a normal end.
  for (int r = 0; r < count; ++r) {
    std::string line;
    if (units::Read_Record(kInput_Unit, line) != 0) {
      Fourier_Fail("Reading the Matrix...");
      return false;
    }
    if (Get_Numbers(Left_Adjusted(line)).n != 3) {
      Fourier_Fail("Invalid format for transformation U matrix");
      return false;
    }
  }
  return true;
}

// Appends without a bound check: callers must first make sure that N_Atoms is below kMax_Atoms and
// that v holds at least three numbers. Mult and Occ are set later, when the space group is known.
void Add_Atom(const std::string& label, const Numbers& v) {
  Fourier_State& s = State();
  gemlat::Atom_Type a;
  a.Label = label;
  a.Label.resize(20, ' ');
  std::string chem(2, ' ');
  gemlat::Get_Chem_Symbol(label, chem);
  a.Chem_Symbol = chem;
  a.X = {v.r[0], v.r[1], v.r[2]};
  a.Active = true;
  s.Atoms.Atoms[s.Atoms.N_Atoms] = a;
  ++s.Atoms.N_Atoms;
}

// One instruction; false ends the reading (END, or an error already reported).
bool Read_Instruction(const std::string& orig) {
  Fourier_State& s = State();
  // Commands are matched on the lowercased line, while names and atom labels are taken from orig
  // to keep their case. Only four characters of the command are compared, so "CELLS" is read as
  // CELL.
  const std::string work = ftext::Lower(orig);
  const std::string key = work.substr(0, std::min<std::size_t>(4, work.size()));
  const std::string rest = After_Word(work);
  const std::string rest_orig = After_Word(orig);
  const std::string word2 = First_Word(rest);
  const std::string w2key = word2.substr(0, std::min<std::size_t>(4, word2.size()));

  if (key == "titl") {
    s.Title = rest.empty() ? " !****  Fourier Maps Calculations Program ****!" : rest.substr(0, 80);
  } else if (key == "cell") {
    const Numbers v = Get_Numbers(rest);
    if (v.n != 6) {
      Fourier_Fail("Cell Parameters in Input File");
      return false;
    }
    // The metrics error is a global flag; without the reset, an earlier failure would be taken for
    // one of this cell.
    gemlat::Reset_Metrics_Error();
    gemlat::Set_Cell_From_Params({v.r[0], v.r[1], v.r[2]}, {v.r[3], v.r[4], v.r[5]}, s.Cell);
    if (gemlat::Metrics_Error) {
      Fourier_Fail(ftext::Trim(gemlat::Metrics_Error_Message));
      return false;
    }
    s.Cell_Given = true;
  } else if (key == "f000") {
    const Numbers v = Get_Numbers(rest);
    if (v.n >= 3) {
      Fourier_Fail("F000 Parameters in Input File");
      return false;
    }
    // No number gives F000 = 0, one gives F000, and two give F000 and the scale; the scale is
    // otherwise left as it was.
    s.F000 = v.n >= 1 ? v.r[0] : 0.0f;
    if (v.n == 2) s.Scale = v.r[1];
  } else if (key == "spgr") {
    s.SpG_Symbol = ftext::Upper(rest.substr(0, std::min<std::size_t>(12, rest.size())));
    // Clears the global symmetry state and the group in use, so a second SPGR starts afresh. A
    // multiplicity below 1 counts as failure even if no error was flagged, hence the fallback
    // message.
    gemlat::Reset_Symmetry_State();
    s.SpG = gemlat::Space_Group_Type{};
    gemlat::Set_SpaceGroup(s.SpG_Symbol, s.SpG);
    if (gemlat::Symmetry_Error || s.SpG.Multiplicity < 1) {
      const std::string m(ftext::Trim(gemlat::Symmetry_Error_Message));
      Fourier_Fail(m.empty() ? "Wrong space-group symbol: " + s.SpG_Symbol : m);
      return false;
    }
    s.SpG_Given = true;
  } else if (key == "atom") {
    const std::string label_word = First_Word(rest_orig);
    // A label that reads as a number means that the name was left out and the coordinates have
    // moved into its place.
    if (label_word.empty() || Get_Numbers(label_word).n >= 1) {
      Fourier_Fail("Name of the atom not found");
      return false;
    }
    const Numbers v = Get_Numbers(After_Word(rest_orig));
    if (v.n < 3) {
      Fourier_Fail("Coordinates of the atom are wrong");
      return false;
    }
    // An atom beyond the table is reported and skipped, and the reading goes on. Labels from this
    // command are cut to 4 characters, those from the atom file to 10.
    if (s.Atoms.N_Atoms >= kMax_Atoms) Fourier_Info("You have exceeded the maximum number of atoms, skipping...");
    else Add_Atom(label_word.substr(0, std::min<std::size_t>(4, label_word.size())), v);
    s.Atoms_Given = true;
  } else if (key == "four") {
    if (w2key == "fobs") {
      s.Synthesis_Type = 1;
      const std::string opts = After_Word(rest);
      // Options are found by searching the rest of the line, so their order does not matter,
      // except that the text after "mem" is taken as the file name.
      if (opts.find("msf") != std::string::npos) s.Msf_Mode = true;
      if (opts.find("sflist") != std::string::npos) s.List_Sfac = true;
      const std::size_t m = opts.find("mem");
      if (m != std::string::npos) {
        s.Mem_Mode = true;
        // The name keeps its case: it comes from the same columns of the line as written.
        const std::string opts_orig = After_Word(rest_orig);
        // For the options "msf mem Dens.map", m is 4, so the name starts its search at column 7
        // and becomes "Dens.map". A blank inside the name is kept.
        s.Mem_File = Left_Adjusted(opts_orig.substr(std::min(opts_orig.size(), m + 3)));
        if (s.Mem_File.empty() || !Exists(s.Mem_File)) {
          Fourier_Fail("File with Maximum Entropy Density doesn't exist!");
          return false;
        }
      }
    } else if (w2key == "fcal") {
      s.Synthesis_Type = 2;
    } else if (w2key == "diff") {
      s.Synthesis_Type = 3;
    } else if (w2key == "patt") {
      // A Patterson synthesis needs a third word: FOSQ gives type 4 and FCSQ type 5. Leaving it
      // out is an error, not a default.
      const std::string w3 = First_Word(After_Word(rest));
      const std::string k3 = w3.substr(0, std::min<std::size_t>(4, w3.size()));
      if (k3 == "fosq") s.Synthesis_Type = 4;
      else if (k3 == "fcsq") s.Synthesis_Type = 5;
      else {
        Fourier_Fail("Patterson type wrong");
        return false;
      }
    } else if (w2key == "aabb" || w2key == "user") {
      s.Synthesis_Type = 6;
    } else {
      Fourier_Fail("Fourier Synthesis Type Wrong");
      return false;
    }
    s.Type_Given = true;
  } else if (key == "tran") {
    if (w2key == "matr") {
      const Numbers v = Get_Numbers(After_Word(rest));
      // With no numbers on the command line three rows follow; with three numbers the first row is
      // already given and two follow; nine numbers complete the matrix on the line itself.
      if (v.n == 0) return Read_Matrix_Row(3);
      if (v.n == 3) return Read_Matrix_Row(2);
      if (v.n != 9) {
        Fourier_Fail("In U transformation matrix");
        return false;
      }
    }
  } else if (key == "refl") {
    const Numbers v = Get_Numbers(After_Word(rest));
    if (w2key == "sran") {
      if (v.n != 2) {
        Fourier_Fail("You must write the values for (Smax-Smin) range");
        return false;
      }
      // The two limits may come in either order: "0.6 0.1" gives Smin 0.1 and Smax 0.6. They are
      // narrowed to the range of the data once the reflections are read.
      s.Smax = std::max(v.r[0], v.r[1]);
      s.Smin = std::min(v.r[0], v.r[1]);
      s.Smin_Given = s.Smax_Given = true;
    } else if (w2key == "smax") {
      if (v.n != 1) {
        Fourier_Fail("Write the value for Smax");
        return false;
      }
      s.Smax = v.r[0];
      s.Smax_Given = true;
    } else if (w2key == "smin") {
      if (v.n != 1) {
        Fourier_Fail("Write the value for Smin");
        return false;
      }
      s.Smin = v.r[0];
      s.Smin_Given = true;
    } else if (w2key == "sigm") {
      if (v.n != 1) {
        Fourier_Fail("Write the value for Sigma");
        return false;
      }
      s.Sigma_Cut = v.r[0];
    } else {
      Fourier_Fail("In reflections limits");
      return false;
    }
    s.Limits_Given = true;
  } else if (key == "grid") {
    const Numbers v = Get_Numbers(rest);
    if (v.n != 3) {
      Fourier_Fail("In Grid values");
      return false;
    }
    // Kept as typed for now. The values are checked against the largest indices and raised to
    // powers of two after the reflections are read.
    s.Grid_N = {v.i[0], v.i[1], v.i[2]};
    s.Grid_Given = true;
  } else if (key == "form") {
    const std::vector<std::string> w = Words(rest);
    if (w.empty()) {
      Fourier_Fail("You are using an incorrect format for reading data...");
      return false;
    }
    // Form_Columns has one slot for each quantity, in the order h, k, l, Fobs, Fcalc, sigma,
    // phase, A, B, and holds its 1-based column, or 0 if absent. "h k l fo sf" gives 1, 2, 3, 4,
    // 0, 5, 0, 0, 0. The bound of 15 words matches the 15 numbers a reflection line may hold.
    s.Form_Columns.fill(0);
    for (std::size_t c = 0; c < w.size() && c < 15; ++c) {
      const std::string& x = w[c];
      const std::string k2 = x.substr(0, std::min<std::size_t>(2, x.size()));
      const int col = static_cast<int>(c) + 1;
      if (x == "h") s.Form_Columns[0] = col;
      else if (x == "k") s.Form_Columns[1] = col;
      else if (x == "l") s.Form_Columns[2] = col;
      else if (k2 == "fo") s.Form_Columns[3] = col;
      else if (k2 == "fc") s.Form_Columns[4] = col;
      else if (k2 == "sf") s.Form_Columns[5] = col;
      else if (k2 == "ph") s.Form_Columns[6] = col;
      else if (x == "a") s.Form_Columns[7] = col;
      else if (x == "b") s.Form_Columns[8] = col;
      else {
        Fourier_Fail("In the format instructions");
        return false;
      }
    }
    s.Form_Given = true;
  } else if (key == "file") {
    const std::string name = First_Word(After_Word(rest_orig));
    if (word2 == "bin") {
      s.Bin_Given = true;
      // A name without a dot gets the extension, so "map" becomes "map.bin"; with no name at all,
      // Bin_File stays as it was.
      if (!name.empty()) s.Bin_File = name.find('.') == std::string::npos ? name + ".bin" : name;
    } else if (word2 == "fou") {
      if (name.empty()) {
        Fourier_Fail("A reflections file name must follow FILE FOU");
        return false;
      }
      s.Refl_File = name;
      if (!Exists(name) || !Open_Read(kRefl_Unit, name)) {
        Fourier_Fail("Opening the HKL - F's Data File: " + name);
        return false;
      }
      // File_State is a set of bits: 1 for an open reflection file, 2 for an open atom file. The
      // unit stays open for Read_Reflections_And_Atoms.
      s.File_State |= 1;
    } else if (w2key == "atom") {
      if (name.empty()) {
        Fourier_Fail("An atoms file name must follow FILE ATOM");
        return false;
      }
      // Atoms typed earlier rule out an atom file. Once bit 2 is set the test no longer applies,
      // so a repeated FILE ATOM is accepted.
      if (s.Atoms_Given && s.Atoms.N_Atoms > 0 && !(s.File_State & 2)) {
        Fourier_Fail("Atom command incompatible with atoms file");
        return false;
      }
      s.Atom_File = name;
      if (!Exists(name) || !Open_Read(kAtom_Unit, name)) {
        Fourier_Fail("Opening the ATM Data File: " + name);
        return false;
      }
      s.File_State |= 2;
    } else {
      Fourier_Fail("In File command...");
      return false;
    }
  } else if (key == "scan") {
    const Numbers v = Get_Numbers(rest);
    if (v.n != 1) {
      Fourier_Fail("You need indicate the number of peaks to found...");
      return false;
    }
    s.Npeaks_Wanted = v.i[0];
    s.Scan_Given = true;
  } else if (key == "list") {
    if (w2key == "atom") {
      // List_State is a set of bits as well, 1 for atoms and 2 for distances, so both lists can be
      // asked for.
      s.List_State |= 1;
    } else if (w2key == "dist") {
      const Numbers v = Get_Numbers(After_Word(rest));
      // A lone number is refused because it could be either limit. No number keeps the current
      // limits, two set them in either order, and a third sets Angle_Dist_Max.
      if (v.n == 1) {
        Fourier_Fail("In List Dist values");
        return false;
      }
      if (v.n >= 2) {
        s.Dist_Min = std::min(v.r[0], v.r[1]);
        s.Dist_Max = std::max(v.r[0], v.r[1]);
      }
      if (v.n == 3) s.Angle_Dist_Max = v.r[2];
      s.List_State |= 2;
    } else {
      Fourier_Fail("In List command...");
      return false;
    }
  } else if (First_Word(work) == "end") {
    return false;
  } else {
    Fourier_Fail("Unknown command name: " + key);
    return false;
  }
  return true;
}

}  // namespace

void Read_Fourier_Instructions() {
  Fourier_State& s = State();
  s.Fourier_Error = false;
  for (;;) {
    std::string line;
    const int st = units::Read_Record(kInput_Unit, line);
    // A negative status is the end of the file, which is as good as END; a positive one is a read
    // error.
    if (st < 0) break;
    if (st > 0) {
      Fourier_Fail("Reading instructions on Input File");
      break;
    }
    line = Left_Adjusted(line);
    if (line.empty() || line[0] == '!') continue;
    if (!Read_Instruction(line)) break;
  }
  // Done after the loop because SPGR may stand below the ATOM lines, and the multiplicity needs
  // both the position and the group.
  if (s.SpG_Given)
    for (int i = 0; i < s.Atoms.N_Atoms; ++i)
      s.Atoms.Atoms[i].Mult = gemlat::Get_Site_Multiplicity(s.Atoms.Atoms[i].X, s.SpG);
}

namespace {

void Read_Atom_File() {
  Fourier_State& s = State();
  // The file replaces the atom list, including atoms typed after FILE ATOM.
  s.Atoms.N_Atoms = 0;
  for (;;) {
    std::string line;
    const int st = units::Read_Record(kAtom_Unit, line);
    if (st < 0) break;
    if (st > 0) {
      Fourier_Fail("Reading the Atom File...");
      return;
    }
    line = Left_Adjusted(line);
    const std::string label = First_Word(line);
    if (!label.empty() && Get_Numbers(label).n >= 1) {
      Fourier_Fail("Name of the atom not found");
      return;
    }
    // Every record must be an atom line with at least three numbers after the label; blank lines
    // and comments are not passed over as they are in the instruction file.
    const Numbers v = Get_Numbers(After_Word(line));
    if (v.n < 3) {
      Fourier_Fail("In coordinates of the atom");
      return;
    }
    if (s.Atoms.N_Atoms >= kMax_Atoms) {
      Fourier_Info("You have exceeded the maximum number of atoms");
      // Later lines are still read and checked, but not stored.
      continue;
    }
    Add_Atom(label.substr(0, std::min<std::size_t>(10, label.size())), v);
  }
  units::Close(kAtom_Unit);
  s.Atoms_Given = true;
}

// Every axis raised to a power of two from 8; 0 when the axis is beyond 2^20.
int Power_Of_Two(int n) {
  // 5 gives 8, 8 stays 8 and 100 gives 128. The second loop condition stops the doubling at the
  // limit, after which a larger n gives 0.
  int p = 8;
  while (p < n && p < kMax_Axis_Points) p *= 2;
  return p >= n ? p : 0;
}

// Reads the reflection lines; false after an error (already reported).
bool Read_Reflection_File() {
  Fourier_State& s = State();
  s.Refl_List.clear();
  // Without FORM the columns are h, k, l, Fobs, Fcalc and phase, with no sigma, A or B.
  if (!s.Form_Given) s.Form_Columns = {1, 2, 3, 4, 5, 0, 6, 0, 0};
  const auto& fc = s.Form_Columns;
  if (fc[0] == 0 || fc[1] == 0 || fc[2] == 0) {
    units::Close(kRefl_Unit);
    Fourier_Fail("No defined HKL-index");
    return false;
  }
  int counted = 0, headers = 0;
  bool phase_end = false, data = false;
  // A reflection line that cannot be read stops the reading naming the file, the line, its
  // text and the word: a damaged number (1E, 1,5, -.) is not read as another one, nor is
  // its line passed over as a heading.
  const auto refuse = [&](const std::string& line, const std::string& why) {
    // The line number has to be taken before the unit is closed.
    const long long at = units::Line_Reached(kRefl_Unit);
    units::Close(kRefl_Unit);
    std::string shown = ftext::Visible(ftext::Trimmed_Both(line));
    if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
    Fourier_Fail("In the Reflections File " + ftext::Trimmed(s.Refl_File) + ": line " + std::to_string(at) + " ('" +
                 shown + "') " + why);
    return false;
  };
  for (;;) {
    std::string line;
    const int st = units::Read_Record(kRefl_Unit, line);
    if (st < 0) break;
    if (st > 0) {
      Fourier_Fail("In the Reflections File");
      return false;
    }
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // Counts lines that are neither blank nor comments. Only from the sixth on does "Phase" end
    // the list, so a column heading with that word near the top does not.
    ++counted;
    if (counted >= 6 && line.find("Phase") != std::string::npos) {
      phase_end = true;
      break;
    }
    std::array<float, 15> r{};
    std::array<int, 15> iv{};
    int n = 0;
    gemlat::GETNUM(line, r, iv, n);
    if (gemlat::Strings_Error) {
      // The word GETNUM stopped at: a damaged number, or a text after the numbers.
      const std::vector<std::string> w = Words(Tabs_As_Blanks(line));
      // n numbers were read before the stop, so the word at index n is the one that stopped
      // GETNUM.
      const std::string word = n >= 0 && n < static_cast<int>(w.size()) ? w[static_cast<std::size_t>(n)] : "";
      const fortio::Number_Verdict verdict = fortio::Number_Form(word);
      const char c = word.empty() ? ' ' : word[0];
      // Refused only if the word looks like a number or is a not-finite value. Plain text after
      // the numbers is allowed: "1 0 0 12.5 3.1 weak" goes on with its five numbers.
      if (verdict == fortio::Number_Verdict::Not_Finite || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
        double x = 0;
        const fortio::Number_Verdict value = fortio::Read_Real_Token(word, true, x);
        // If the word reads as a number after all, the message falls back to the "not a number"
        // text, so that a reason is still given.
        return refuse(line, "holds '" + ftext::Visible(word) + "', which " +
                                std::string(fortio::Number_Verdict_Text(value == fortio::Number_Verdict::Number
                                                                            ? fortio::Number_Verdict::Not_A_Number
                                                                            : value)));
      }
    }
    // A line holds one reflection of at most 15 numbers: one of more is no reflection line
    // (lines run together, or a decimal comma that makes two numbers of each).
    if (n > 15)
      return refuse(line, "holds " + std::to_string(n) + " numbers, where a reflection line holds 15 at most" +
                              (fortio::Has_Digit_Comma(line) ? ": is a decimal comma meant?" : ""));
    if (n < 5) {
      // Up to three heading lines are passed over before the first reflection, and the fourth is
      // an error. Once data is set, a short line is refused instead.
      if (!data && ++headers <= 3) continue;
      if (data) return refuse(line, "holds " + std::to_string(n) + " numbers, where a reflection line holds 5 at least");
      const long long at = units::Line_Reached(kRefl_Unit);
      units::Close(kRefl_Unit);
      Fourier_Fail("In the Reflections File... " + ftext::Trimmed(s.Refl_File) + ": line " + std::to_string(at) +
                   " is the fourth line before the reflections that holds no reflection");
      return false;
    }
    data = true;
    // A quantity without a column, or whose column lies beyond the numbers on this line, reads as
    // 0.
    auto real_of = [&](int k) { return fc[k] >= 1 && fc[k] <= n ? r[fc[k] - 1] : 0.0f; };
    // An index is a whole number: written as an integer or as a real of a whole value (2, 2.0,
    // 20e-1); 2.9 or -0.5 is no index, not the integer part of one.
    Fourier_Reflection f;
    const std::vector<std::string> words = Words(Tabs_As_Blanks(line));
    for (int k = 0; k < 3; ++k) {
      // A column beyond the numbers on the line gives index 0, as real_of does for the other
      // quantities.
      if (fc[k] < 1 || fc[k] > n) {
        f.H[static_cast<std::size_t>(k)] = 0;
        continue;
      }
      const std::string& word = words[static_cast<std::size_t>(fc[k] - 1)];
      std::int64_t index = 0;
      fortio::Number_Verdict verdict = fortio::Read_Integer_Token(word, index);
      // Too_Large is left alone, so that the message speaks of the size; other failures get a
      // second try as a real of whole value.
      if (verdict != fortio::Number_Verdict::Number && verdict != fortio::Number_Verdict::Too_Large) {
        double x = 0.0;
        if (fortio::Read_Real_Token(word, false, x) == fortio::Number_Verdict::Number && x == std::floor(x)) {
          if (std::fabs(x) > 2147483647.0) {
            verdict = fortio::Number_Verdict::Too_Large;
          } else {
            index = static_cast<std::int64_t>(x);
            verdict = fortio::Number_Verdict::Number;
          }
        }
      }
      if (verdict != fortio::Number_Verdict::Number)
        return refuse(line, std::string("holds the index ") + "hkl"[k] + " '" + ftext::Visible(word) + "', which " +
                                (verdict == fortio::Number_Verdict::Too_Large
                                     ? std::string(fortio::Number_Verdict_Text(verdict, true, true))
                                     : std::string("is no whole number")));
      f.H[static_cast<std::size_t>(k)] = static_cast<int>(index);
    }
    // The reflection 0 0 0 marks the end of the list; it is not stored and nothing after it is
    // read.
    if (f.H[0] == 0 && f.H[1] == 0 && f.H[2] == 0) break;
    float fobs = real_of(3), fcalc = real_of(4), sig = real_of(5), ph = real_of(6), a = real_of(7), b = real_of(8);
    // With no Fcalc or phase column they are derived from A and B: A = 3, B = 4 give Fcalc 5 and a
    // phase of 53.13 degrees.
    if (fc[4] == 0 && (a != 0.0f || b != 0.0f)) fcalc = std::sqrt(a * a + b * b);
    if (fc[6] == 0 && std::fabs(a) > 0.0f) ph = gemlat::Atan2d_sp(b, a);
    // Here Fobs carries a sign that stands for the phase: -12 becomes Fobs 12, Fcalc 12, phase 180
    // and A = -12. Fobs itself is made positive last, because the lines before need its sign.
    if (s.Msf_Mode) {
      fcalc = std::fabs(fobs);
      ph = fobs >= 0.0f ? 0.0f : 180.0f;
      a = std::fabs(fobs) * gemlat::Cosd_sp(ph);
      b = std::fabs(fobs) * gemlat::Sind_sp(ph);
      fobs = std::fabs(fobs);
    }
    // Beyond the limit the reflections already read are kept, and the reading ends with a notice,
    // not an error.
    if (static_cast<int>(s.Refl_List.size()) >= kMax_Reflections) {
      Fourier_Info("You have more than " + std::to_string(kMax_Reflections) + " reflections");
      break;
    }
    f.Fobs = fobs;
    f.Sigma_Fobs = sig;
    // Needs the cell, which is why the caller insists on Cell_Given before this function runs.
    f.S = gemlat::Calc_SinTh_Lda_Int({f.H[0], f.H[1], f.H[2]}, s.Cell);
    f.Weight = 1.0f;
    f.Fcalc = fcalc;
    // Brings the phase into one turn: -90 gives 3510, and the remainder by 360 is 270.
    f.Phase = std::fmod(ph + 3600.0f, 360.0f);
    if (!std::isfinite(f.Phase)) f.Phase = 0.0f;
    if (f.Phase < 0.0f) f.Phase += 360.0f;   // phases below -3600 degrees
    f.A = a;
    f.B = b;
    s.Refl_List.push_back(f);
  }
  // When a "Phase" line ended the list, the unit stays open, positioned after that line.
  if (!phase_end) units::Close(kRefl_Unit);
  return true;
}

}  // namespace

void Read_Reflections_And_Atoms() {
  Fourier_State& s = State();
  s.Fourier_Error = false;
  // The cell and space group come first because the site multiplicities and the reflection reader
  // below depend on them.
  if (!s.Cell_Given) return Fourier_Fail("You must provide cell parameters");
  if (!s.SpG_Given) return Fourier_Fail("You must provide the symbol of the Space Group");
  if (s.File_State & 2) {
    Read_Atom_File();
    if (s.Fourier_Error) return;
  }
  if (s.Atoms_Given)
    for (int i = 0; i < s.Atoms.N_Atoms; ++i)
      s.Atoms.Atoms[i].Occ = gemlat::Get_Site_Multiplicity_Ext(s.Atoms.Atoms[i].X, s.SpG);
  if (!s.Type_Given) return Fourier_Fail("You need give the type of Fourier synthesis");
  // With a density file no reflections are needed, so the limits and Grid_N are left untouched.
  if (s.Mem_Mode) return;
  if (!(s.File_State & 1)) return Fourier_Fail("You must provide a Reflections File");
  const bool read_ok = Read_Reflection_File();
  // Reflections read before an error still give limits and a grid, but failed keeps later messages
  // from replacing the first one. A return with limits set is therefore no sign of success.
  const bool failed = s.Fourier_Error;
  if (s.Refl_List.empty()) {
    // No limits and no grid can be derived from an empty list.
    if (!failed) Fourier_Fail("No reflections read from the Reflections File " + ftext::Trimmed(s.Refl_File));
    return;
  }
  (void)read_ok;
  // Pairs of smallest and largest value for h, k and l, started from the first reflection; the
  // list is known not to be empty here.
  std::array<int, 6> lim = {s.Refl_List[0].H[0], s.Refl_List[0].H[0], s.Refl_List[0].H[1],
                            s.Refl_List[0].H[1], s.Refl_List[0].H[2], s.Refl_List[0].H[2]};
  float dmin = s.Refl_List[0].S, dmax = s.Refl_List[0].S;
  for (const Fourier_Reflection& f : s.Refl_List) {
    for (int a = 0; a < 3; ++a) {
      lim[2 * a] = std::min(lim[2 * a], f.H[a]);
      lim[2 * a + 1] = std::max(lim[2 * a + 1], f.H[a]);
    }
    dmin = std::min(dmin, f.S);
    dmax = std::max(dmax, f.S);
  }
  s.Hkl_Limits = lim;
  // Limits given by the user can only narrow the range of the data: with data up to 0.62, a Smax
  // of 0.8 becomes 0.62 and one of 0.5 stays.
  s.Smin = s.Smin_Given ? std::max(s.Smin, dmin) : dmin;
  s.Smax = s.Smax_Given ? std::min(s.Smax, dmax) : dmax;

  std::array<long long, 3> def{};
  std::array<long long, 3> m2{};
  for (int a = 0; a < 3; ++a) {
    // The larger size of the two ends counts: indices from -7 to 5 give m = 7, so the axis needs
    // more than 14 points.
    const long long m = std::max<long long>(std::llabs(lim[2 * a]), lim[2 * a + 1]);
    m2[a] = 2 * m;
    // The default is about one point per 0.25 of cell length, but more than twice the largest
    // index. A length of 10 gives 40 points; with m = 25 that is too few, and 51 is used. The cap
    // at 4.0e9 keeps a huge length from overflowing the cast.
    const double y_real = s.Cell.Lengths[a] / 0.25 + 0.5;
    const long long y = y_real < 4.0e9 ? static_cast<long long>(y_real) : 4000000000LL;
    def[a] = y > 2 * m ? y : 2 * m + 1;
  }
  std::array<long long, 3> n{};
  if (s.Grid_Given) {
    bool change = false;
    // One axis that is too coarse replaces all three by the defaults. Since m2 is never negative,
    // a zero or negative division is caught here too.
    for (int a = 0; a < 3; ++a) change = change || m2[a] >= s.Grid_N[a];
    if (change) Fourier_Info("Modifying your Grid dimensions: Grid > 2 H max");
    for (int a = 0; a < 3; ++a) n[a] = change ? def[a] : s.Grid_N[a];
  } else {
    n = def;
  }
  long long points = 1;
  for (int a = 0; a < 3; ++a) {
    // The size test comes before the cast to int, which a huge default would overflow. Grids that
    // pass are still rounded up, so 40 or 51 points become 64.
    const int p = n[a] > kMax_Axis_Points ? 0 : Power_Of_Two(static_cast<int>(n[a]));
    if (p == 0) {
      if (!failed)
        Fourier_Fail("Grid dimension beyond 2^20 points along an axis: " + std::to_string(n[a]));
      return;
    }
    s.Grid_N[a] = p;
    points *= p;
  }
  // Three axes of at most 2^20 points multiply to at most 2^60, which fits a long long. Grid_N
  // already holds the sizes when this error is reported.
  if (points > Max_Grid_Points && !failed)
    Fourier_Fail("Grid of " + std::to_string(points) + " points is beyond the limit of " +
                 std::to_string(Max_Grid_Points));
}

}  // namespace fourier
