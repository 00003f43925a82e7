/*
 * Turns a Fourier_Job into the keyword text that fourier takes as input, and reads such text back
 * into a job. The reader picks a command by the first four letters of each line, in lower case,
 * and stops at the end command, at the first line it cannot accept or after the last line. Values
 * go into the job as they are met, so a failed read leaves it partly filled; atoms are gathered
 * aside and copied in at the close. Reading does not require a complete job: the check for cell,
 * space group and reflections file is a separate call.
 */
#include "tools/ondara/fourier_input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "lib/math/int_range.h"
#include "lib/tables/chemical_tables.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace ondara {

namespace {

// Cuts or pads to exactly n characters.
std::string Fixed(const std::string& s, std::size_t n) {
  std::string t = s.substr(0, std::min(n, s.size()));
  t.resize(n, ' ');
  return t;
}
// The line without its first word, left-adjusted.
std::string Rest(const std::string& s) {
  // Looks for a blank only, so tabs must be replaced first, and the text must not start with a
  // blank or its first word would stay. "cell 5 6" gives "5 6"; a lone word gives an empty text.
  const std::size_t b = s.find(' ');
  return b == std::string::npos ? std::string() : ftext::Trimmed_Both_Tabs_Cr(s.substr(b));
}
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> w;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      // The test for an empty word makes a run of blanks count as one separator.
      if (!cur.empty()) w.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) w.push_back(cur);
  return w;
}
// The numbers of the text in order, stopping at the first word that is not one.
std::vector<float> Numbers(const std::string& s) {
  std::vector<float> v;
  for (const std::string& w : Words(s)) {
    char* end = nullptr;
    const float x = std::strtof(w.c_str(), &end);
    // The whole word must be a number: "1.5 2 x 3" gives 1.5 and 2, and "2a" ends the list too.
    if (end == w.c_str() || *end != '\0') break;
    v.push_back(x);
  }
  return v;
}

// The place in this list is the index into Column_Order for both writer and reader, so the order
// must not change. One-letter names carry a blank because the reader compares two characters.
constexpr const char* kColumns[9] = {"h ", "k ", "l ", "fo", "fc", "sf", "ph", "a ", "b "};

}  // namespace

std::string Fourier_Input_Text(const Fourier_Job& j) {
  std::string t;
  auto line = [&](const std::string& s) { t += s + "\n"; };
  line(" !---- Title ----!");
  line(" Title  " + Fixed(j.Map_Title, 80));
  line(" ");
  line(" !---- Cell Parameters ----!");
  line(fortio::Format("(A,3F8.4,3F8.2)", std::string(" Cell "), j.Cell[0], j.Cell[1], j.Cell[2], j.Cell[3], j.Cell[4], j.Cell[5]));
  line(" ");
  line(" !---- Space Group ----!");
  line(" Spgr " + Fixed(j.Spg_Symbol, 20));
  line(" ");
  // A named atoms file takes precedence: the atoms held in the job are then not written.
  if (!ftext::Trimmed_Both_Tabs_Cr(j.Atm_File).empty()) {
    line(" !---- Atoms file ----!");
    line(" File atom " + ftext::Trimmed_Both_Tabs_Cr(j.Atm_File));
    line(" ");
  } else if (j.Map_Atoms.N_Atoms > 0) {
    line(" !---- Atoms list ----!");
    for (const auto& a : j.Map_Atoms.Atoms) {
      const std::string label = Fixed(ftext::Trimmed_Both_Tabs_Cr(a.Label), 4);
      // An occupancy that is not positive is left out; the reader takes a missing fourth number as
      // 0.
      if (a.Occ > 0.0f)
        line(fortio::Format("(A5,2X,A4,3F8.4,F8.3)", std::string(" Atom "), label, a.X[0], a.X[1], a.X[2], a.Occ));
      else
        line(fortio::Format("(A5,2X,A4,3F8.4)", std::string(" Atom "), label, a.X[0], a.X[1], a.X[2]));
    }
    line(" ");
  }
  line(" !---- Fourier Calculations ----!");
  // Kinds count from 1, so entry 0 is a filler. The words must stay in step with those the reader
  // maps back to 1 to 6.
  static const char* kinds[7] = {"", " Fourier fobs", " Fourier fcalc", " Fourier difference",
                                 " Fourier patterson fosq", " Fourier patterson fcsq", " Fourier aabb"};
  if (j.Fourier_Kind >= 1 && j.Fourier_Kind <= 6) line(kinds[j.Fourier_Kind]);
  if (j.Ngrid[0] > 0 && j.Ngrid[1] > 0 && j.Ngrid[2] > 0)
    line(fortio::Format("(A,3I4)", std::string(" Grid "), j.Ngrid[0], j.Ngrid[1], j.Ngrid[2]));
  line(fortio::Format("(A,2F10.4)", std::string(" F000 "), j.F000, j.Fourier_Scale));
  // The limit is one unit of the fourth decimal, the last one F10.4 prints. Both values are
  // written when either passes it.
  if (std::fabs(j.S_Min) > 0.0001f || std::fabs(j.S_Max) > 0.0001f)
    line(fortio::Format("(A,2F10.4)", std::string(" Reflec Srange "), j.S_Min, j.S_Max));
  if (std::fabs(j.Sigma_Cut) > 0.0001f) line(fortio::Format("(A,F10.4)", std::string(" Reflec Sigma "), j.Sigma_Cut));
  line(" ");
  line(" !---- Files Information ----!");
  line(" File fou " + ftext::Trimmed_Both_Tabs_Cr(j.Fou_File));
  // Without a name this still sets Bin_Requested when read back, and leaves Bin_File alone.
  line(" File bin ");
  std::string cols;
  // Column_Order holds the position of each column from 1, or 0 when absent. Going through
  // positions first writes the names in file order: h, k, l, fo at 1, 2, 3, 5 give "h k l fo".
  for (int p = 1; p <= 9; ++p)
    for (int c = 0; c < 9; ++c)
      if (j.Column_Order[static_cast<std::size_t>(c)] == p) cols += ftext::Trimmed_Both_Tabs_Cr(kColumns[c]) + " ";
  if (cols.empty()) cols = "h k l fo fc phase";
  line(" Form " + ftext::Trimmed_Both_Tabs_Cr(cols));
  line(" ");
  if (j.List_Code != 0) {
    line(" !---- Additional List ----!");
    // Code 1 asks for the atom list, 2 for distances and 3 for both.
    if (j.List_Code == 1 || j.List_Code == 3) line(" List atom");
    if (j.List_Code == 2 || j.List_Code == 3)
      line(fortio::Format("(A,3F7.3)", std::string(" List dist "), j.Dist_Min, j.Dist_Max, j.Angle_Dmax));
    line(" ");
  }
  if (j.Npeaks != 0) {
    line(" !---- Search Peaks ----!");
    line(fortio::Format("(A,I6)", std::string(" Scan "), j.Npeaks));
    line(" ");
  }
  line(" !---- End of Directives ----!");
  line(" End ");
  return t;
}

// On failure returns false and, if why is given, puts the line number and the reason there; on
// success why is left untouched.
bool Read_Fourier_Input(const std::vector<std::string>& lines, Fourier_Job& j, std::string* why) {
  const std::string title = j.Map_Title;
  const auto matrix = j.Trans_Matrix;
  // Clears what an earlier file left in the job. Only the title and the matrix survive, until a
  // command of this file replaces them.
  j = Fourier_Job{};
  j.Map_Title = title;
  j.Trans_Matrix = matrix;
  std::vector<gemlat::Atom_Type> atoms;
  bool ok = true;
  std::string unknown;   // the command name fourier would not know
  std::size_t at = 0;    // the line read last
  for (std::size_t l = 0; l < lines.size() && ok; ++l) {
    at = l;
    // Characters past the 120th are ignored.
    std::string raw = lines[l].substr(0, std::min<std::size_t>(120, lines[l].size()));
    raw = ftext::Trimmed_Both_Tabs_Cr(raw);
    // Rest splits at blanks only, so a tab after the command would otherwise hide its values.
    for (char& c : raw)
      if (c == '\t') c = ' ';
    if (raw.empty() || raw[0] == '!') continue;
    const std::string low = ftext::Lower(raw);
    const std::string key = low.substr(0, std::min<std::size_t>(4, low.size()));
    const std::string rest = Rest(low);
    const std::string sub = rest.substr(0, std::min<std::size_t>(4, rest.size()));
    const std::vector<float> nums = Numbers(rest);
    if (key == "titl") {
      const std::string text = Rest(low);
      j.Map_Title = text.empty() ? " !****  Fourier Maps Calculations Program ****!" : text.substr(0, std::min<std::size_t>(80, text.size()));
    } else if (key == "cell") {
      // Any other count of numbers leaves the cell as it was and is no error.
      if (nums.size() == 6) std::copy(nums.begin(), nums.end(), j.Cell.begin());
    } else if (key == "f000") {
      // No number means 0, and a second number is the scale; three or more change nothing.
      if (nums.empty()) j.F000 = 0.0f;
      else if (nums.size() == 1) j.F000 = nums[0];
      else if (nums.size() == 2) j.F000 = nums[0], j.Fourier_Scale = nums[1];
    } else if (key == "spgr") {
      j.Spg_Symbol = ftext::Upper(rest.substr(0, std::min<std::size_t>(12, rest.size())));
    } else if (key == "atom") {
      const std::vector<std::string> w = Words(rest);
      if (w.empty()) { ok = false; break; }
      char* end = nullptr;
      std::strtof(w[0].c_str(), &end);
      // A first word that is entirely a number means the label was left out, as in "atom 0.1 0.2
      // 0.3 1".
      if (end != w[0].c_str() && *end == '\0') { ok = false; break; }
      const std::vector<float> v = Numbers(Rest(rest));
      if (v.size() < 3) { ok = false; break; }
      // Atoms beyond the limit are still checked but not kept, and the reading goes on.
      if (static_cast<int>(atoms.size()) < kMax_Input_Atoms) {
        gemlat::Atom_Type a;
        a.Label = w[0].substr(0, std::min<std::size_t>(4, w[0].size()));
        gemlat::Get_Chem_Symbol(a.Label, a.Chem_Symbol);
        a.X = {v[0], v[1], v[2]};
        a.Occ = v.size() >= 4 ? v[3] : 0.0f;
        a.Active = true;
        atoms.push_back(a);
      }
    } else if (key == "four") {
      const std::vector<std::string> w = Words(rest);
      // Only the Patterson kinds need the second word: "patterson fcsq" gives "patt" and "fcsq",
      // kind 5.
      const std::string w2 = w.size() > 1 ? w[1].substr(0, std::min<std::size_t>(4, w[1].size())) : std::string();
      if (sub == "fobs") j.Fourier_Kind = 1;
      else if (sub == "fcal") j.Fourier_Kind = 2;
      else if (sub == "diff") j.Fourier_Kind = 3;
      else if (sub == "patt" && w2 == "fosq") j.Fourier_Kind = 4;
      else if (sub == "patt" && w2 == "fcsq") j.Fourier_Kind = 5;
      else if (sub == "aabb" || sub == "user") j.Fourier_Kind = 6;
    } else if (key == "tran") {
      if (sub == "matr") {
        const std::vector<float> v = Numbers(Rest(rest));
        // Takes the next line as a matrix row and moves l on, so the main loop does not read it as
        // a command. Nothing is skipped: a comment or empty line here has no three numbers and
        // fails.
        auto row_from = [&](int r) {
          if (l + 1 >= lines.size()) return false;
          const std::vector<float> n = Numbers(ftext::Trimmed_Both_Tabs_Cr(lines[++l]));
          if (n.size() != 3) return false;
          for (int c = 0; c < 3; ++c) j.Trans_Matrix[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = n[static_cast<std::size_t>(c)];
          return true;
        };
        if (v.size() == 9) {
          // Nine numbers fill the matrix row by row: k = 5 goes to row 1, column 2, counted from
          // 0.
          for (int k = 0; k < 9; ++k) j.Trans_Matrix[static_cast<std::size_t>(k / 3)][static_cast<std::size_t>(k % 3)] = v[static_cast<std::size_t>(k)];
        } else if (v.size() == 3) {
          for (int c = 0; c < 3; ++c) j.Trans_Matrix[0][static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(c)];
          // The first row stood on the command line, so two more follow; if the first of them
          // fails, the second is not read.
          ok = row_from(1) && row_from(2);
        } else if (v.empty()) {
          ok = row_from(0) && row_from(1) && row_from(2);
        }
      }
    } else if (key == "refl") {
      const std::vector<float> v = Numbers(Rest(rest));
      if (sub == "sran") {
        if (v.size() != 2) { ok = false; break; }
        // The two limits may come in either order.
        j.S_Min = std::min(v[0], v[1]);
        j.S_Max = std::max(v[0], v[1]);
      } else if (sub == "smax" || sub == "smin" || sub == "sigm") {
        if (v.size() != 1) { ok = false; break; }
        (sub == "smax" ? j.S_Max : sub == "smin" ? j.S_Min : j.Sigma_Cut) = v[0];
      }
    } else if (key == "grid") {
      // A grid division beyond the range of int is no grid.
      if (nums.size() != 3 || !std::all_of(nums.begin(), nums.end(), [](float x) { return gemlat::In_Int_Range(x); })) {
        ok = false;
        break;
      }
      // Drops any fraction. The range check has to come first, since converting a float that does
      // not fit an int is undefined.
      for (int a = 0; a < 3; ++a) j.Ngrid[static_cast<std::size_t>(a)] = static_cast<int>(nums[static_cast<std::size_t>(a)]);
    } else if (key == "form") {
      const std::vector<std::string> w = Words(rest);
      if (w.empty()) { ok = false; break; }
      // Columns this line does not name must end up at 0, whatever an earlier form line set.
      j.Column_Order.fill(0);
      for (std::size_t p = 0; p < w.size() && p < 16; ++p) {
        std::string name = w[p].substr(0, std::min<std::size_t>(2, w[p].size()));
        // Padding lets "h" match "h ", and cutting lets "phase" match "ph".
        name.resize(2, ' ');
        // The sigma column is "sf"; files of older writers call it "si".
        if (name == "si") name = "sf";
        // An unknown name sets no column but still uses up its position: in "h k l x fo", fo gets
        // 5. For a name given twice the later position stays.
        for (int c = 0; c < 9; ++c)
          if (name == kColumns[c]) j.Column_Order[static_cast<std::size_t>(c)] = static_cast<int>(p) + 1;
      }
    } else if (key == "file") {
      // File names as written: names on a case-sensitive file system keep their case.
      const std::string named = Rest(Rest(raw));
      // sub is cut at four characters, so "bin map" arrives as "bin " and needs the trim before it
      // can match.
      const std::string what = ftext::Trimmed_Both_Tabs_Cr(sub);
      if (what == "bin") {
        j.Bin_Requested = true;
        if (!named.empty()) {
          j.Bin_File = named.substr(0, std::min<std::size_t>(150, named.size()));
          // "map" becomes "map.bin"; a name with a dot is kept.
          if (j.Bin_File.find('.') == std::string::npos) j.Bin_File += ".bin";
        }
      } else if (what == "fou") {
        j.Fou_File = named.substr(0, std::min<std::size_t>(150, named.size()));
      } else if (what == "atom") {
        j.Atm_File = named.substr(0, std::min<std::size_t>(150, named.size()));
      }
    } else if (key == "scan") {
      if (nums.size() != 1 || !gemlat::In_Int_Range(nums[0])) { ok = false; break; }
      j.Npeaks = static_cast<int>(nums[0]);
    } else if (key == "list") {
      if (sub == "atom") {
        // Joins with an earlier "list dist" to 3; the dist branch does the same, so the order of
        // the two lines does not matter.
        j.List_Code = (j.List_Code == 2 || j.List_Code == 3) ? 3 : 1;
      } else if (sub == "dist") {
        const std::vector<float> v = Numbers(Rest(rest));
        // No numbers at all is accepted and keeps the distances already in the job.
        if (v.size() == 1 || v.size() >= 4) { ok = false; break; }
        j.List_Code = (j.List_Code == 1 || j.List_Code == 3) ? 3 : 2;
        if (v.size() == 2) {
          j.Dist_Min = std::min(v[0], v[1]);
          // With two numbers the larger also limits the angles: "0 3.5" gives 0, 3.5 and 3.5.
          j.Dist_Max = j.Angle_Dmax = std::max(v[0], v[1]);
        } else if (v.size() == 3) {
          j.Dist_Min = std::min(v[0], v[1]);
          j.Dist_Max = std::max(v[0], v[1]);
          j.Angle_Dmax = v[2];
        }
      }
    } else if (key == "end" || Words(low).front() == "end") {
      break;
    } else {
      // a command fourier does not know ends the reading, as it ends fourier
      unknown = Words(raw).front();
      ok = false;
      break;
    }
  }
  // Also done after a failure, so the atoms read before the bad line are in the job.
  if (!atoms.empty()) {
    gemlat::Allocate_Atom_List(static_cast<int>(atoms.size()), j.Map_Atoms);
    for (std::size_t k = 0; k < atoms.size(); ++k) j.Map_Atoms.Atoms[k] = atoms[k];
  }
  // Uses at rather than l, because reading matrix rows moves l on; a bad row is thus reported
  // under its "tran" line.
  if (!ok && why && at < lines.size())
    *why = "line " + std::to_string(at + 1) + (unknown.empty() ? " cannot be read: " + ftext::Trimmed_Both_Tabs_Cr(lines[at].substr(0, 120))
                                                    : ": Unknown command name: " + unknown);
  return ok;
}

// Gives the first thing missing, or an empty text when all three are there. The cell counts as
// missing only when all its values are 0.
std::string Missing_In_Fourier_Input(const Fourier_Job& j) {
  if (std::all_of(j.Cell.begin(), j.Cell.end(), [](float x) { return x == 0.0f; })) return "You must provide cell parameters";
  if (ftext::Trimmed_Both(j.Spg_Symbol).empty()) return "You must provide the symbol of the Space Group";
  if (ftext::Trimmed_Both(j.Fou_File).empty()) return "You must provide a Reflections File";
  return {};
}

}  // namespace ondara
