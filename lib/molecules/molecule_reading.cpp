#include "lib/molecules/molecule_reading.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string_view>

#include "lib/molecules/molecule_frames.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

constexpr std::size_t kLine_Len = 150;
constexpr std::size_t kFree_Line_Len = 80;
constexpr int kWords = 10;
constexpr std::size_t kWord_Len = 20;
constexpr int kNumbers = 10;
// The largest atom count a molecule block may announce: the per-atom arrays are sized
// from it before any atom line is read, so a corrupt count must not size them.
constexpr int kMax_Block_Atoms = 100000;

std::string Without_Comment(const std::string& line) {
  const std::size_t k = line.find('!');
  return k == std::string::npos ? line : line.substr(0, k);
}

struct Numbers {
  std::array<float, kNumbers> r{};
  std::array<int, kNumbers> i{};
  int n = 0;
};

Numbers Read_Numbers(std::string_view text, int room = kNumbers) {
  Numbers v;
  GETNUM(text, std::span<float>(v.r.data(), room), std::span<int>(v.i.data(), room), v.n);
  return v;
}

struct Words {
  std::array<std::string, kWords> w;
  int n = 0;
};

Words Split(std::string_view text) {
  Words s;
  for (auto& x : s.w) x.assign(kWord_Len, ' ');
  Split_Words_Quoted(text, s.w, s.n);
  return s;
}

// Lines of one block: from a file or from lines in memory. next() gives the next line,
// left-adjusted and cut to 150 characters; false when there is none (or a read fails).
struct Line_Source {
  std::function<bool(std::string&)> next;
  bool from_file = false;
  long long line_no = 0;   // the number of the line next() gave last in its file (0 unknown)

  // The next line that is not a comment.
  bool Data(std::string& line) {
    for (;;) {
      if (!next(line)) return false;
      if (line.empty() || line[0] != '!') return true;
    }
  }
};

// Integer in free form: optional sign and digits, surrounded by blanks.
bool Read_Integer(std::string_view text, int& value) {
  const std::string t = ftext::Trimmed(ftext::Adjustl(text));
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

void Fail(std::string_view message, std::string_view appended = {}) {
  Set_Molecules_Error(std::string(message) + ftext::Trimmed(appended));
}

// Where a line of a block that does not read stands: its number, its text and the first word
// of the values that is no number by the rule of the readers.
std::string Where(const Line_Source& src, const std::string& line, std::string_view values) {
  std::string shown = ftext::Visible(ftext::Trimmed_Both(line));
  // The error text holds 150 characters: the line is cut before the word refused is.
  if (shown.size() > 36) shown = shown.substr(0, 36) + "...";
  std::string where = src.line_no > 0 ? ", line " + std::to_string(src.line_no) : std::string(", a line");
  where += " ('" + shown + "')";
  for (std::size_t a = 0; (a = values.find_first_not_of(" \t", a)) != std::string_view::npos;) {
    const std::size_t e = std::min(values.find_first_of(" \t", a), values.size());
    const std::string_view w = values.substr(a, e - a);
    double v = 0.0;
    if (const fortio::Number_Verdict verdict = fortio::Read_Real_Token(w, true, v); verdict != fortio::Number_Verdict::Number)
      return where + ": '" + ftext::Visible(std::string(w.substr(0, 20))) + "' " +
             std::string(fortio::Number_Verdict_Text(verdict));
    a = e;
  }
  return where;
}

// Reads one tensor (count values, then its codes) of a MOLEX block.
bool Read_Tensor(Line_Source& src, int count, float* values, float* codes, const char* value_message,
                 const char* code_message, const std::string& name) {
  std::string line;
  if (!src.Data(line)) {
    Fail("Error reading Molecule information! ");
    return false;
  }
  Numbers v = Read_Numbers(Without_Comment(line));
  if (v.n != count) {
    Fail(value_message, ftext::Trimmed(name) + Where(src, line, Without_Comment(line)));
    return false;
  }
  for (int k = 0; k < count; ++k) values[k] = v.r[k];
  if (!src.Data(line)) {
    Fail("Error reading Molecule information! ");
    return false;
  }
  v = Read_Numbers(Without_Comment(line));
  if (v.n != count) {
    Fail(code_message, ftext::Trimmed(name) + Where(src, line, Without_Comment(line)));
    return false;
  }
  for (int k = 0; k < count; ++k) codes[k] = v.r[k];
  return true;
}

bool Read_Atom(Line_Source& src, Molecule_Type& m, int i, const std::string& name) {
  std::string line;
  if (!src.Data(line)) {
    Fail("Error reading Molecule information! ");
    return false;
  }
  std::string rest = Without_Comment(line);
  std::string label, species;
  Cut_First_Word(rest, nullptr, &label);
  Cut_First_Word(rest, nullptr, &species);
  m.Atom_Label[i - 1] = ftext::Fixed(label, kMolecule_Label_Len);
  m.Atom_Species[i - 1] = ftext::Fixed(species, kMolecule_Species_Len);
  rest = ftext::Adjustl(rest);
  const Words words = Split(rest);
  if (words.n > kWords) {  // more than ten words after the species
    Fail("Error reading the atoms in the molecule: ", ftext::Trimmed(name) + Where(src, line, {}));
    return false;
  }
  bool vary = false;
  if (words.n >= 1 && ftext::Upper(ftext::Adjustl(words.w[words.n - 1])).rfind("VARY", 0) == 0) {
    vary = true;
    const std::string t = ftext::Trimmed(rest);
    const std::size_t blank = t.find_last_of(' ');
    if (blank == std::string::npos) {
      Fail("Error reading Molecule information (II)! ");
      return false;
    }
    rest = t.substr(0, blank);
  }
  const Numbers v = Read_Numbers(rest);
  // A word that is no number ("nan", "0.96a") would leave this and every later value at its
  // default without a word.
  if (v.n > 8 || v.n < Split(rest).n) {
    Fail("Error reading the atoms in the molecule: ", ftext::Trimmed(name) + Where(src, line, v.n > 8 ? std::string() : rest));
    return false;
  }
  Vec3f x{};
  Vec3i c{};
  for (int k = 0; k < std::min(v.n, 3); ++k) x[k] = v.r[k];
  for (int k = 3; k < std::min(v.n, 6); ++k) c[k - 3] = v.i[k];
  m.Biso[i - 1] = v.n >= 7 ? v.r[6] : 0.5f;
  m.Occ[i - 1] = v.n >= 8 ? v.r[7] : 1.0f;

  // References name earlier atoms only: none for atom 1, N1 and N2 for atom 3, all
  // three from atom 4 on (atom 2 may give none). A negative number names no atom.
  bool holds = c[0] < i && c[1] < i && c[2] < i && c[0] >= 0 && c[1] >= 0 && c[2] >= 0;
  if (i == 3) holds = holds && c[0] != 0 && c[1] != 0;
  if (i >= 4) holds = holds && c[0] != 0 && c[1] != 0 && c[2] != 0;
  if (m.Coordinates_Type == "Z") {
    if (!holds) {
      Fail("The Z-matrix connectivity is wrong: ", rest);
      return false;
    }
    if (i == 2 && c == Vec3i{}) c[0] = 1;
    if (src.from_file) {
      if (x[2] > 180.0f) x[2] -= 360.0f;
      if (x[2] < -180.0f) x[2] += 360.0f;
    }
  } else if (!holds) {
    m.Connectivity_Set = false;
  }
  m.Atom_Coords[i - 1] = x;
  m.Conn[i - 1] = c;
  m.Coord_Codes[i - 1] = Vec3f{};
  m.Biso_Codes[i - 1] = 0.0f;
  m.Occ_Codes[i - 1] = 0.0f;
  if (vary) {
    const char* msg = "Error reading the refinement codes of atoms in the molecule: ";
    if (!src.Data(line)) {
      Fail(msg, name);
      return false;
    }
    const Numbers k = Read_Numbers(Without_Comment(line));
    if (k.n != 3 && k.n != 5) {
      Fail(msg, name);
      return false;
    }
    m.Coord_Codes[i - 1] = {k.r[0], k.r[1], k.r[2]};
    if (k.n == 5) {
      m.Biso_Codes[i - 1] = k.r[3];
      m.Occ_Codes[i - 1] = k.r[4];
    }
  }
  return true;
}

struct Block_Messages {
  const char* not_found;
  const char* bad_header;
};

// The molecule block common to both molecule readers.
void Read_Block(Line_Source& src, Molecule_Type& m, const Block_Messages& msg) {
  m = Molecule_Type{};
  Reset_Molecules_Error();
  std::string line;
  for (;;) {
    if (!src.next(line)) {
      Fail(msg.not_found);
      return;
    }
    if (ftext::Upper(line.substr(0, 4)) == "MOLE") break;
  }
  const bool molex = ftext::Upper(line.substr(0, 5)) == "MOLEX";
  const std::string header = Without_Comment(line);
  const Words h = Split(header);
  if (h.n != 4) {
    Fail(msg.bad_header);
    return;
  }
  int n = 0;
  if (!Read_Integer(h.w[1], n) || n < 1 || n > kMax_Block_Atoms) {
    Fail("Error reading the number of atoms in a molecule: ", header);
    return;
  }
  Init_Molecule_Record(m, n);
  const std::string name = ftext::Fixed(h.w[2], kWord_Len);
  m.Molecule_Name = ftext::Fixed(name, kMolecule_Name_Len);
  const char type = ftext::Upper(ftext::Adjustl(h.w[3])[0]);
  if (type != 'C' && type != 'F' && type != 'S' && type != 'Z') {
    Fail("Coordinates Type for Molecule Unknown! ");
    return;
  }
  m.Coordinates_Type = std::string(1, type);
  m.TypeThermal = "   ";
  m.Crystal_Info = false;
  m.Euler_Matrix_Set = false;

  if (molex) {
    const char* pos_msg = "Error reading the position and angles of the molecule: ";
    if (!src.Data(line)) {
      Fail("Error reading Molecule information! ");
      return;
    }
    const Words p = Split(Without_Comment(line));
    if (p.n != 8) {
      Fail(pos_msg, name);
      return;
    }
    const Numbers centre = Read_Numbers(p.w[0] + " " + p.w[1] + " " + p.w[2]);
    const Numbers orient = Read_Numbers(p.w[3] + " " + p.w[4] + " " + p.w[5]);
    if (centre.n != 3 || orient.n != 3) {
      Fail(pos_msg, name);
      return;
    }
    m.Centre = {centre.r[0], centre.r[1], centre.r[2]};
    m.Orient = {orient.r[0], orient.r[1], orient.r[2]};
    const std::string kind = ftext::Upper(ftext::Adjustl(p.w[6]));
    m.TypeAngles = kind.substr(0, 1);
    m.TypeThermal = ftext::Fixed(ftext::Upper(ftext::Adjustl(p.w[7])), 3);
    if (!src.Data(line)) {
      Fail("Error reading Molecule information! ");
      return;
    }
    const Numbers codes = Read_Numbers(Without_Comment(line));
    if (codes.n != 6) {
      Fail(pos_msg, name);
      return;
    }
    m.Centre_Codes = {codes.r[0], codes.r[1], codes.r[2]};
    m.Orient_Codes = {codes.r[3], codes.r[4], codes.r[5]};
    m.Crystal_Info = true;
    if (m.TypeAngles != "E") m.TypeAngles = "P";
    Calc_Molecule_Rotation_Matrix(m.TypeAngles, m.Orient[0], m.Orient[1], m.Orient[2], m.Euler_Matrix);
    m.Euler_Matrix_Set = true;
    if (m.TypeThermal[0] == 'T' &&
        !Read_Tensor(src, 6, m.T_Tensor.data(), m.T_Codes.data(), "Error reading the tensor T of the molecule: ",
                     "Error reading the codes of tensor T of the molecule: ", name))
      return;
    if (m.TypeThermal[1] == 'L' &&
        !Read_Tensor(src, 6, m.L_Tensor.data(), m.L_Codes.data(), "Error reading the tensor L of the molecule: ",
                     "Error reading the codes of the tensor L of the molecule: ", name))
      return;
    if (m.TypeThermal[2] == 'S') {
      float s[9], sc[9];
      if (!Read_Tensor(src, 9, s, sc, "Error reading the tensor S of the molecule: ",
                       "Error reading the code of tensor S of the molecule: ", name))
        return;
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
          m.S_Tensor[r][k] = s[3 * r + k];
          m.S_Codes[r][k] = sc[3 * r + k];
        }
    }
  }
  m.Connectivity_Set = true;
  for (int i = 1; i <= n; ++i)
    if (!Read_Atom(src, m, i, name)) return;
}

// The next record of the unit into rec; a record the unit refuses (longer than the units
// read, a fault of the device) leaves its message in fault, which then is the error of the
// reading: the block is never taken as ending there.
bool Next_Record(int unit, std::string& rec, std::string& fault) {
  const int rc = units::Read_Record(unit, rec);
  if (rc > 0 && fault.empty()) fault = units::Unreadable_Line(unit);
  return rc == 0;
}

}  // namespace

void Read_Molecule_From_File(int unit, Molecule_Type& molecule) {
  std::string fault;
  Line_Source src;
  src.from_file = true;
  src.next = [unit, &fault, &src](std::string& line) {
    std::string rec;
    if (!Next_Record(unit, rec, fault)) return false;
    line = ftext::Adjustl(rec.substr(0, std::min(rec.size(), kLine_Len)));
    src.line_no = units::Line_Reached(unit);
    return true;
  };
  Read_Block(src, molecule,
             {"Molecule not found in file! ",
              "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! "});
  if (!fault.empty()) Fail(fault);
}

void Read_Molecule_From_Lines(std::span<const std::string> lines, int& first, int last, Molecule_Type& molecule) {
  // Lines first .. last may be used, and never one beyond the array.
  const long top = std::min<long>(last, static_cast<long>(lines.size()));
  const int after_last = last < INT_MAX ? last + 1 : INT_MAX;
  first = std::max(first, 1) - 1;
  Line_Source src;
  src.next = [&](std::string& line) {
    if (first >= top) {
      first = after_last;
      return false;
    }
    ++first;
    src.line_no = first;
    const std::string adj = ftext::Adjustl(lines[static_cast<std::size_t>(first - 1)]);
    line = adj.substr(0, std::min(adj.size(), kLine_Len));
    return true;
  };
  Read_Block(src, molecule,
             {"Not found Molecule", "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! "});
}

namespace {

void Read_Free_Atoms(const std::function<bool(std::string&)>& next, std::vector<Atom_Type>& atoms, int& count) {
  std::string line;
  for (;;) {
    if (!next(line)) {
      Fail("Atoms Information not found in file! ");
      return;
    }
    if (ftext::Upper(line.substr(0, 4)) == "ATOM") break;
  }
  Cut_First_Word(line);
  Numbers v = Read_Numbers(line, 5);
  if (v.n != 1) {
    Fail("Number of Free atoms not found in file! ");
    return;
  }
  count = v.i[0];
  for (int j = 0; j < count; ++j) {
    if (!next(line)) {
      Fail("Free atoms Information was incomplete ");
      return;
    }
    std::string label, symbol;
    Cut_First_Word(line, nullptr, &label);
    Cut_First_Word(line, nullptr, &symbol);
    std::string rest = ftext::Upper(line);
    const std::size_t k = rest.find("VARY");
    const bool vary = k != std::string::npos;
    if (vary) rest = rest.substr(0, k);
    v = Read_Numbers(rest, 5);
    if (v.n > 5) {
      Fail("Free atoms Information was incomplete ");
      return;
    }
    // The array grows as atoms are read, never ahead of the file.
    if (atoms.size() <= static_cast<std::size_t>(j)) {
      atoms.emplace_back();
      Init_Atom(atoms.back());
    }
    Atom_Type& a = atoms[static_cast<std::size_t>(j)];
    a.Label = ftext::Fixed(label.substr(0, 6), 20);
    a.Chem_Symbol = ftext::Fixed(symbol.substr(0, 2), 2);
    a.X = v.n >= 3 ? Vec3f{v.r[0], v.r[1], v.r[2]} : Vec3f{};
    a.Biso = v.n >= 4 ? v.r[3] : 0.0f;
    a.Occ = v.n >= 5 ? v.r[4] : 1.0f;
    if (!vary) continue;
    for (;;) {
      if (!next(line)) {
        Fail("Error reading the refinement codes of free atoms ");
        return;
      }
      if (line.empty() || line[0] != '!') break;
    }
    v = Read_Numbers(line, 5);
    if (v.n != 3 && v.n != 5) {
      Fail("Error reading the refinement codes of free atoms  ");
      return;
    }
    a.X_Mult = {v.r[0], v.r[1], v.r[2]};
    if (v.n == 5) {
      a.Biso_Mult = v.r[3];
      a.Occ_Mult = v.r[4];
    }
  }
}

}  // namespace

void Read_Free_Atoms_From_File(int unit, std::vector<Atom_Type>& atoms, int& count) {
  Reset_Molecules_Error();
  count = 0;
  std::string fault;
  Read_Free_Atoms(
      [unit, &fault](std::string& line) {
        std::string rec;
        if (!Next_Record(unit, rec, fault)) return false;
        line = ftext::Adjustl(ftext::Fixed(rec, kFree_Line_Len));
        return true;
      },
      atoms, count);
  if (!fault.empty()) Fail(fault);
}

}  // namespace gemlat
