// SHELX readers.
#include "lib/io/shelx_reader.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "lib/cell/cell_conversions.h"
#include "lib/io/atom_lines.h"
#include "lib/io/cif_reader.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace gemlat {

using io_detail::Store_Text;

namespace {

// An instruction of a SHELX file is the first word of its line (its name the word's first
// four letters, in any case): the name inside a line, a title or a REM holding "cell", is
// none. The readers search its line from n_ini; found, n_ini becomes that line.
// Numbers after the instruction, the integers of them in iv; count is every number found,
// at most the arrays' room stored. n_ini becomes the line when its numbers read.
int Instruction_Numbers(std::span<const std::string> lines, int& n_ini, int n_end, const char* name,
                        std::span<float> v, std::span<int> iv) {
  const io_detail::Keyword_Range k = io_detail::Keyword_Line(lines, n_ini, n_end, name);
  int at = k.first, n = 0;
  Read_Key_Values(lines, at, k.last, name, v, iv, n);
  if (k.last > 0) n_ini = at;
  return n;
}

// Numbers after the instruction; count is every number found, at most `room` stored.
int Instruction_Numbers(std::span<const std::string> lines, int& n_ini, int n_end,
                        const char* name, std::vector<float>& v, std::size_t room) {
  v.assign(room, 0.0f);
  std::vector<int> iv(room, 0);
  return Instruction_Numbers(lines, n_ini, n_end, name, v, iv);
}

// The rest of the instruction's line in the file's case (blank when there is none).
void Instruction_Text(std::span<const std::string> lines, int& n_ini, int n_end, const char* name,
                      std::string& text) {
  io_detail::Keyword_Range k = io_detail::Keyword_Line(lines, n_ini, n_end, name);
  Read_Key_String(lines, k.first, k.last, name, text);
  if (k.last > 0) n_ini = k.first;
}

bool One_Number(std::string_view word, float& x) {
  std::array<float, 2> r{};
  std::array<int, 2> iv{};
  int n = 0;
  GETNUM(word, r, iv, n);
  if (n != 1 || Strings_Error) return false;
  x = r[0];
  return true;
}

}  // namespace

void Read_Shx_Cell(std::span<const std::string> lines, int& n_ini, int n_end,
                   std::array<float, 6>& cell6, std::array<float, 6>* std6, float* lambda, int* z) {
  cell6.fill(0.0f);
  if (std6) std6->fill(0.0f);
  if (lambda) *lambda = 0.0f;
  if (z) *z = 0;
  std::vector<float> v;
  if (Instruction_Numbers(lines, n_ini, n_end, "CELL", v, 10) == 7) {
    if (lambda) *lambda = v[0];
    std::copy(v.begin() + 1, v.begin() + 7, cell6.begin());
  }
  if (Instruction_Numbers(lines, n_ini, n_end, "ZERR", v, 10) == 7) {
    if (z && std::fabs(v[0]) < 1.0e9f) *z = static_cast<int>(v[0]);
    if (std6) std::copy(v.begin() + 1, v.begin() + 7, std6->begin());
  }
}

void Read_Shx_Sfac_Unit(std::span<const std::string> lines, int& n_ini, int n_end, int& n_types,
                        std::span<std::string> symbols, std::span<float>* numbers) {
  n_types = 0;
  for (std::string& s : symbols) Store_Text(s, "");
  std::string rest(132, ' ');
  Instruction_Text(lines, n_ini, n_end, "SFAC", rest);
  if (ftext::Len_Trim(rest) > 0) {
    std::vector<std::string> words(kMax_Shx_Types, std::string(2, ' '));
    int n = 0;
    Split_Words_Quoted(rest, words, n);
    n = std::clamp(n, 0, std::min<int>(kMax_Shx_Types, static_cast<int>(symbols.size())));
    for (int k = 0; k < n; ++k) Store_Text(symbols[static_cast<std::size_t>(k)], words[static_cast<std::size_t>(k)]);
    n_types = n;
  }
  if (numbers) {
    std::fill(numbers->begin(), numbers->end(), 0.0f);
    int from = n_ini;
    std::vector<float> v;
    const int n = Instruction_Numbers(lines, from, n_end, "UNIT", v, kMax_Shx_Types);
    const int m = std::min<int>({n, kMax_Shx_Types, static_cast<int>(numbers->size())});
    for (int k = 0; k < m; ++k) (*numbers)[static_cast<std::size_t>(k)] = v[static_cast<std::size_t>(k)];
  }
}

void Read_Shx_Fvar(std::span<const std::string> lines, int& n_ini, int n_end,
                   std::span<float> fvar, int& n_fvar) {
  std::fill(fvar.begin(), fvar.end(), 1.0f);
  n_fvar = 1;
  std::vector<float> v;
  const int n = Instruction_Numbers(lines, n_ini, n_end, "FVAR", v, 15);
  if (n < 1) return;
  n_fvar = std::min<int>({n, 15, static_cast<int>(fvar.size())});
  for (std::size_t k = 0; k < fvar.size(); ++k) fvar[k] = static_cast<int>(k) < n_fvar ? v[k] : 0.0f;
}

void Read_Shx_Latt(std::span<const std::string> lines, int& n_ini, int n_end, int& latt) {
  latt = 1;
  std::vector<float> v;
  std::vector<int> iv(2, 0);
  v.assign(2, 0.0f);
  if (Instruction_Numbers(lines, n_ini, n_end, "LATT", v, iv) == 1) latt = iv[0];
}

void Read_Shx_Symm(std::span<const std::string> lines, int& n_ini, int n_end, int& n_ops,
                   std::span<std::string> ops) {
  n_ops = 0;
  for (std::string& o : ops) Store_Text(o, "");
  int from = n_ini;
  for (;;) {
    std::string rest(80, ' ');
    int at = from;
    Instruction_Text(lines, at, n_end, "SYMM", rest);
    if (ftext::Len_Trim(rest) == 0) break;
    if (n_ops < static_cast<int>(ops.size())) Store_Text(ops[static_cast<std::size_t>(n_ops++)], rest);
    from = at + 1;
    n_ini = from;
  }
}

void Read_Shx_Titl(std::span<const std::string> lines, int& n_ini, int n_end, std::string& title) {
  std::string rest(132, ' ');
  Instruction_Text(lines, n_ini, n_end, "TITL", rest);
  Store_Text(title, rest);
}

namespace {

// The instructions of SHELX files: a line whose first word begins with one of these (its
// first four characters, or three for REM and END) is no atom line.
constexpr const char* kShx_Instructions[] = {
    "ABIN", "ACTA", "AFIX", "ANIS", "ANSC", "ANSR", "BASF", "BIND", "BLOC", "BOND", "BUMP", "CELL", "CGLS",
    "CHIV", "CONF", "CONN", "DAMP", "DANG", "DEFS", "DELU", "DFIX", "DISP", "DSUL", "EADP", "EGEN", "EQIV",
    "ESEL", "EXTI", "EXYZ", "FEND", "FIND", "FLAT", "FMAP", "FRAG", "FREE", "FVAR", "GRID", "HFIX", "HKLF",
    "HOPE", "HTAB", "INIT", "ISOR", "LATT", "LAUE", "LIST", "L.S.", "MERG", "MOLE", "MORE", "MOVE", "MPLA",
    "NCSY", "NEUT", "OMIT", "PART", "PATT", "PHAN", "PLAN", "PRIG", "PSEE", "RESI", "RIGU", "RTAB", "SADI",
    "SAME", "SFAC", "SHEL", "SIMU", "SIZE", "SPEC", "SPIN", "STIR", "SUMP", "SWAT", "SYMM", "TEMP", "TEXP",
    "TIME", "TITL", "TREF", "TWIN", "TWST", "UNIT", "VECT", "WGHT", "WIGL", "WPDB", "XNPD", "ZERR"};

bool Is_Shx_Instruction(std::string_view word) {
  const std::string w = ftext::Upper(word);
  if (w.rfind("REM", 0) == 0 || w == "END") return true;
  if (w.size() < 4) return false;
  for (const char* k : kShx_Instructions)
    if (w.compare(0, 4, k) == 0) return true;
  return false;
}

// " => Line n (atom L): ", the start of the messages of an atom line.
std::string Shx_Line(int i, std::string_view label) {
  return " => Line " + std::to_string(i) + " (atom " + ftext::Visible(ftext::Trim(label)).substr(0, 20) + "): ";
}

}  // namespace

void Read_Shx_Atoms(std::span<const std::string> lines, int n_ini, int n_end, int n_fvar,
                    std::span<const float> fvar, std::span<const std::string> sfac,
                    const Cell_Type& cell, Atom_List_Type& atoms) {
  atoms = Atom_List_Type{};
  std::vector<Atom_Type> read;
  const int top = std::min(n_end, static_cast<int>(lines.size()));
  // The scattering types the SFAC list names.
  int ntypes = 0;
  for (const std::string& t : sfac)
    if (ftext::Len_Trim(t) > 0) ntypes = static_cast<int>(&t - sfac.data()) + 1;
  bool continued = false;   // the line before ended with "=": this one continues it
  for (int i = std::max(n_ini, 1); i <= top; ++i) {
    const std::string& whole = lines[static_cast<std::size_t>(i - 1)];
    const std::string line = ftext::Fixed(whole, 80);
    const bool was_continued = continued;
    const std::string_view trimmed = ftext::Trim(whole);
    continued = !trimmed.empty() && trimmed.back() == '=';
    if (ftext::Len_Trim(line) == 0 || was_continued) continue;
    const std::string first = ftext::Adjustl(line);
    if (first[0] == '!') continue;
    std::vector<std::string> w(15, std::string(30, ' '));
    int nw = 0;
    Split_Words_Quoted(line, w, nw);
    if (nw < 1 || Is_Shx_Instruction(ftext::Trim(w[0]))) continue;
    // An atom line: a label, the number of its scattering type, then numbers. A line whose
    // second word is no number is not one (a line of another program's text) unless x, y
    // and z follow it: then it is an atom whose type cannot be read, which is refused rather
    // than dropped.
    float type_real = 0.0f;
    if (nw < 2) continue;
    if (!One_Number(w[1], type_real) || !std::isfinite(type_real)) {
      float xyz = 0.0f;
      bool atom = nw >= 5;
      for (int k = 3; k <= 5 && atom; ++k) atom = One_Number(w[static_cast<std::size_t>(k - 1)], xyz);
      if (!atom) continue;
      Set_Structure_IO_Error(Shx_Line(i, w[0]) + "the scattering type '" + ftext::Visible(ftext::Trim(w[1])).substr(0, 20) +
                             "' is not a number: an atom line gives the number of its type in the SFAC list");
      return;
    }
    const std::string where = Shx_Line(i, w[0]);
    // An atom line is read in its 80 columns: text beyond them would be lost.
    if (!io_detail::Lines_Within(lines, i, i, 80, false)) return;
    // Its words: those of its line and of the lines that continue it. A line ending with
    // "=" goes on on the next one, whatever word stands before the mark (U11 U22 U33 = and
    // the three others, or the eight first words = and four).
    std::vector<std::string> words;
    int last_line = i;
    for (int j = i;; ++j) {
      std::string text = ftext::Fixed(lines[static_cast<std::size_t>(j - 1)], 80);
      const std::size_t end = text.find_last_not_of(' ');
      const bool mark = end != std::string::npos && text[end] == '=';
      if (mark) text[end] = ' ';
      std::vector<std::string> lw(15, std::string(30, ' '));
      int n = 0;
      Split_Words_Quoted(text, lw, n);
      for (int k = 0; k < std::min(n, 15); ++k) words.push_back(lw[static_cast<std::size_t>(k)]);
      last_line = j;
      if (!mark) break;
      if (j + 1 > top) {
        Set_Structure_IO_Error(where + "the line ends with '=', but no line follows to continue it");
        return;
      }
      if (!io_detail::Lines_Within(lines, j + 1, j + 1, 80, false)) return;
    }
    nw = static_cast<int>(words.size());
    if (nw < 5) {
      Set_Structure_IO_Error(where + "the atom line is cut: x, y and z must follow the scattering type");
      return;
    }
    if (nw > 8 && nw != 12) {
      Set_Structure_IO_Error(where + std::to_string(nw) + " words" +
                             (last_line > i ? " on lines " + std::to_string(i) + " to " + std::to_string(last_line) : "") +
                             ": an atom holds 5 to 8 words, or 12 (its line continued with '=' after any word)");
      return;
    }
    // Words 2 to the last number of the line must each be one number.
    const int last_number = nw == 12 ? 12 : std::min(nw, 7);
    std::array<float, 13> x{};
    for (int k = 2; k <= last_number; ++k) {
      if (One_Number(words[static_cast<std::size_t>(k - 1)], x[static_cast<std::size_t>(k)]) &&
          std::isfinite(x[static_cast<std::size_t>(k)]))
        continue;
      Set_Structure_IO_Error(where + "'" + std::string(ftext::Trim(words[static_cast<std::size_t>(k - 1)])).substr(0, 20) +
                             "' is not a number");
      return;
    }
    i = last_line;
    continued = false;
    if (ntypes == 0) {
      Set_Structure_IO_Error(where + "the atom has a scattering type, but the file has no SFAC instruction before it");
      return;
    }
    if (!(type_real >= 1.0f && type_real <= static_cast<float>(ntypes)) || type_real != std::floor(type_real)) {
      Set_Structure_IO_Error(where + "scattering type " + std::string(ftext::Trim(w[1])).substr(0, 10) +
                             " is not in the SFAC list of " + std::to_string(ntypes));
      return;
    }
    const int type = static_cast<int>(type_real);
    Atom_Type a;
    Init_Atom(a);
    ftext::Assign(a.Label, ftext::Trim(w[0]));
    const std::string sym = ftext::Fixed(sfac[static_cast<std::size_t>(type - 1)], 2);
    a.Chem_Symbol = io_detail::Chemical_Symbol_Of(sym, "");
    a.X = {x[3], x[4], x[5]};
    if (nw >= 6) a.Occ = x[6];
    if (nw == 7 || nw == 8) {
      a.U_Eq = x[7];
      ftext::Assign(a.Th_Type, "isotr");
    }
    if (nw == 12) {   // U11 U22 U33 U23 U13 U12
      a.U = {x[7], x[8], x[9], x[12], x[11], x[10]};
      ftext::Assign(a.Th_Type, "aniso");
    }
    ftext::Assign(a.U_Type, "u_ij");
    read.push_back(a);
  }
  const int n = static_cast<int>(read.size());
  Allocate_Atom_List(n, atoms);
  const int nfv = std::clamp(n_fvar, 0, static_cast<int>(fvar.size()));
  for (int k = 0; k < n; ++k) {
    Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(k)] = read[static_cast<std::size_t>(k)];
    for (float& c : a.X)
      if (c >= 10.0f) c -= 10.0f;
    const float s = a.Occ, as = std::fabs(s);
    if (s > 10.0f && s < 20.0f) {
      a.Occ = s - 10.0f;
    } else if (as >= 20.0f) {
      int m = 0;
      for (int j = 2; j <= nfv; ++j)
        if (10.0f * static_cast<float>(j) < as && as < 10.0f * static_cast<float>(j + 1)) m = j;
      if (m > 0) {
        const float p = as - 10.0f * static_cast<float>(m);
        const float fv = fvar[static_cast<std::size_t>(m - 1)];
        a.Occ = s > 0 ? p * fv : p * (1.0f - fv);
      } else if (s > 0) {
        a.Occ = s - 10.0f;
      }
    }
    if (a.Th_Type == "aniso") {
      a.U_Eq = Calc_Ueq_From_U(cell, a.U);
      a.Biso = kEight_Pi2 * a.U_Eq;
    } else if (a.U_Eq < 0.0f && -a.U_Eq >= 0.5f && -a.U_Eq <= 5.0f) {
      // A riding atom: a multiple of the U of the nearest earlier atom that is not a
      // hydrogen, anisotropic or isotropic.
      for (int j = k - 1; j >= 0; --j) {
        const Atom_Type& parent = atoms.Atoms[static_cast<std::size_t>(j)];
        if (parent.Chem_Symbol == "H " || parent.Chem_Symbol == "h ") continue;
        const float ueq = parent.Th_Type == "aniso" ? Calc_Ueq_From_U(cell, parent.U) : parent.U_Eq;
        a.U_Eq = -a.U_Eq * ueq;
        a.Biso = kEight_Pi2 * a.U_Eq;
        break;
      }
    }
  }
}

void Read_Shx_Structure(std::span<const std::string> lines, int count, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms, std::optional<char> frame) {
  Clear_Structure_IO_Notes();
  atoms = Atom_List_Type{};
  Init_Space_Group(spg);
  count = std::clamp(count, 0, static_cast<int>(lines.size()));
  const std::span<const std::string> l = lines.first(static_cast<std::size_t>(count));
  int n_ini = 1;
  std::array<float, 6> c6{}, s6{};
  // One CELL instruction: a second one would be passed over without a word.
  int first_cell = 0;
  {
    for (int i = 1; i <= count; ++i) {
      const std::string line = ftext::Adjustl(ftext::Fixed(l[static_cast<std::size_t>(i - 1)], 80));
      if (!io_detail::Starts_With(line, "CELL", true)) continue;
      if (first_cell == 0) {
        first_cell = i;
        continue;
      }
      Set_Structure_IO_Error(" => Lines " + std::to_string(first_cell) + " and " + std::to_string(i) +
                             ": two CELL instructions; a file holds one cell");
      return;
    }
  }
  Read_Shx_Cell(l, n_ini, count, c6, &s6);
  // A file without its cell holds no structure (a file of another kind, or one whose lines
  // were not read apart): it is refused, not read as an empty cell.
  if (!(c6[0] > 0.0f && c6[1] > 0.0f && c6[2] > 0.0f)) {
    if (first_cell == 0) {
      Set_Structure_IO_Error(" => No cell in this file: a CELL instruction with the wavelength and six cell parameters is needed");
    } else {
      // A CELL line whose lengths are not all numbers above 0 (0.0, a word, values missing);
      // a value the rule for numbers refuses is named.
      const std::string text(ftext::Trim(l[static_cast<std::size_t>(first_cell - 1)]));
      static constexpr const char* kValue[] = {"wavelength", "length a", "length b", "length c",
                                               "angle alpha", "angle beta", "angle gamma"};
      std::string rest = text, word;
      Cut_First_Word(rest, nullptr, &word);   // CELL
      for (int k = 0; k < 7; ++k) {
        word.clear();
        int wlen = 0;
        Cut_First_Word(rest, nullptr, &word, &wlen);
        if (wlen < 1) break;
        double x = 0;
        const fortio::Number_Verdict verdict = fortio::Read_Real_Token(ftext::Trim(word), true, x);
        if (verdict == fortio::Number_Verdict::Number) continue;
        const bool finite = verdict == fortio::Number_Verdict::Not_A_Number;
        Set_Structure_IO_Error(" => Line " + std::to_string(first_cell) + " (CELL): the " + kValue[k] + " '" +
                               ftext::Visible(ftext::Trim(word)).substr(0, 20) +
                               (finite ? "' is no number" : "' is no finite number"));
        return;
      }
      Set_Structure_IO_Error(" => Line " + std::to_string(first_cell) + " (CELL): '" + text.substr(0, 80) +
                             "' gives no cell: the wavelength and six cell parameters are needed, the lengths above 0");
    }
    return;
  }
  // An angle must be a cell's angle: 0 would be taken for 90 by the cell setter.
  int cell_line = 1;
  {
    std::vector<float> v;
    Instruction_Numbers(l, cell_line, count, "CELL", v, 10);
    // Every value a finite number: a length of 1e999 is no length, and would be read as one
    // without end.
    std::vector<std::string> w(12, std::string(30, ' '));
    int nw = 0;
    Split_Words_Quoted(ftext::Fixed(l[static_cast<std::size_t>(cell_line - 1)], 80), w, nw);
    Reset_Strings_Error();
    static constexpr const char* kValue[] = {"wavelength", "length a", "length b", "length c",
                                             "angle alpha", "angle beta", "angle gamma"};
    for (int k = 0; k < 7; ++k) {
      if (std::isfinite(v[static_cast<std::size_t>(k)])) continue;
      Set_Structure_IO_Error(" => Line " + std::to_string(cell_line) + " (CELL): the " + kValue[k] + " '" +
                             std::string(ftext::Trim(k + 1 < nw ? w[static_cast<std::size_t>(k + 1)] : std::string())).substr(0, 20) +
                             "' is no finite number");
      return;
    }
  }
  for (int k = 3; k < 6; ++k) {
    if (c6[static_cast<std::size_t>(k)] > 0.0f && c6[static_cast<std::size_t>(k)] < 180.0f) continue;
    static constexpr const char* kAngle[] = {"alpha", "beta", "gamma"};
    Set_Structure_IO_Error(" => Line " + std::to_string(cell_line) + " (CELL): the angle " + kAngle[k - 3] + " of " +
                           (std::ostringstream() << c6[static_cast<std::size_t>(k)]).str() +
                           " degrees is no cell angle: it must lie between 0 and 180");
    return;
  }
  const Vec3f ls{s6[0], s6[1], s6[2]}, as{s6[3], s6[4], s6[5]};
  Set_Cell_From_Params({c6[0], c6[1], c6[2]}, {c6[3], c6[4], c6[5]}, cell, frame ? frame : 'A', &ls, &as);

  int latt = 1;
  Read_Shx_Latt(l, n_ini, count, latt);
  std::vector<std::string> ops(kMax_Cif_Operators, std::string(60, ' '));
  int nops = 0;
  Read_Shx_Symm(l, n_ini, count, nops, ops);
  auto add = [&](const char* op) {
    if (nops < static_cast<int>(ops.size())) Store_Text(ops[static_cast<std::size_t>(nops++)], op);
  };
  const int n_symm = nops;
  if (latt > 0) add("-X,-Y,-Z");
  switch (latt < 0 ? -static_cast<long>(latt) : latt) {
    case 2: add("X+1/2,Y+1/2,Z+1/2"); break;
    case 3: add("X+2/3,Y+1/3,Z+1/3"); add("X+1/3,Y+2/3,Z+2/3"); break;
    case 4: add("X,Y+1/2,Z+1/2"); add("X+1/2,Y,Z+1/2"); add("X+1/2,Y+1/2,Z"); break;
    case 5: add("X,Y+1/2,Z+1/2"); break;
    case 6: add("X+1/2,Y,Z+1/2"); break;
    case 7: add("X+1/2,Y+1/2,Z"); break;
    default: break;
  }
  if (nops == 0) add("X,Y,Z");   // the identity is implied: P 1
  {
    // [operator text: shelx]
    // The SYMM lines and what LATT gives (the centre, the centring) generate the group.
    const std::span<const std::string> listed = std::span<const std::string>(ops).first(static_cast<std::size_t>(nops));
    std::vector<int> op_lines = Operator_Text_Lines(listed.first(static_cast<std::size_t>(n_symm)), l, 1);
    op_lines.resize(listed.size(), 0);
    if (!Structure_Operator_Group(listed, op_lines, Operator_List_Kind::Generators, false, cell, spg)) return;
  }

  std::vector<std::string> sfac(kMax_Shx_Types, std::string(2, ' '));
  int ntypes = 0;
  Read_Shx_Sfac_Unit(l, n_ini, count, ntypes, sfac);
  // A list may go on over further SFAC lines; the atoms number the types over all of them.
  for (int from = n_ini + 1; ntypes > 0 && ntypes < kMax_Shx_Types && from <= count;) {
    int at = from, more = 0;
    std::vector<std::string> next(static_cast<std::size_t>(kMax_Shx_Types - ntypes), std::string(2, ' '));
    Read_Shx_Sfac_Unit(l, at, count, more, next);
    if (more == 0 || at < from) break;
    for (int k = 0; k < more; ++k) sfac[static_cast<std::size_t>(ntypes + k)] = next[static_cast<std::size_t>(k)];
    ntypes += more;
    n_ini = at;
    from = at + 1;
  }
  std::array<float, kMax_Shx_Fvar> fvar{};
  int nfvar = 1;
  Read_Shx_Fvar(l, n_ini, count, fvar, nfvar);
  Read_Shx_Atoms(l, n_ini, count, nfvar, fvar, std::span<const std::string>(sfac).first(static_cast<std::size_t>(ntypes)), cell,
                 atoms);
  if (Structure_IO_Error) return;

  for (Atom_Type& a : atoms.Atoms) {
    a.Mult = io_detail::Site_Multiplicity(a.X, spg);
    if (a.Th_Type == "isotr") {
      a.Biso = kEight_Pi2 * a.U_Eq;
    } else if (a.Th_Type == "aniso") {
      a.U_Eq = Calc_Ueq_From_U(cell, a.U);
      a.Biso = kEight_Pi2 * a.U_Eq;
      io_detail::Convert_Atom_Tensor_To_Beta(a, cell);
    } else {
      a.U_Eq = 0.05f;
      a.Biso = 3.9478416f;
      ftext::Assign(a.Th_Type, "isotr");
    }
  }
}

}  // namespace gemlat
