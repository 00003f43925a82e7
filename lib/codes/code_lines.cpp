// The shared pieces of the refinement-code readers.
#include "lib/codes/code_lines.h"

#include <algorithm>

#include "lib/codes/atom_codes.h"
#include "lib/codes/magnetic_codes.h"
#include "lib/codes/refinement_vectors.h"
#include "lib/codes/site_codes.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat::code_lines {

// Clamps the range in place. True does not promise a line to read: 8 to 10 in a five-line list
// becomes 8 to 5, and the caller's loop runs zero times.
bool Line_Range(const File_Line_List_Type& lines, int& first, int& last) {
  if (last < first) return false;
  const int nl = std::min<int>(lines.Nlines, static_cast<int>(lines.Line.size()));
  first = std::max(first, 1);
  last = std::min(last, nl);
  return true;
}

// Padding to four characters is why callers compare with "fix " or "xyz ", trailing blank
// included.
std::string Head_Word(std::string_view s) {
  std::string w = ftext::Lower(s.substr(0, std::min<std::size_t>(s.size(), 4)));
  w.resize(4, ' ');
  return w;
}

// l counts from 1 and must lie in the clamped range. The line is cut to 132 characters before the
// '!' comment is removed; for blank and comment lines head is left unchanged.
bool Code_Line(const File_Line_List_Type& lines, int l, std::string& line, std::string& head) {
  line = ftext::Trimmed_Left(lines.Line[static_cast<std::size_t>(l - 1)]);
  if (line.size() > 132) line.resize(132);
  if (ftext::Trim(line).empty() || line[0] == '!') return false;
  if (std::size_t bang = line.find('!'); bang != std::string::npos) line.resize(bang);
  head = Head_Word(line);
  return true;
}

std::string Fix_Vary_Key(std::string_view head) {
  if (head == "fix " || head == "fixe") return "fix";
  if (head == "vary") return "var";
  return {};
}

// For k = 3, code 2 stays, 3 becomes 0 with its multiplier, and 5 becomes 4, matching the vectors
// once entry 3 is gone.
bool Renumber_Field(int k, int32_t& code, float& mult) {
  if (code == k) {
    code = 0;
    mult = 0.0f;
    return true;
  }
  if (code > k) --code;
  return false;
}

// Capacity is tested before counting, so a refusal changes neither Ref_Count nor p. After success
// the caller has to fill entry p.
bool Take_Number(int& p) {
  if (Ref_Count >= Ref_Capacity) {
    Set_Codes_Error("Too many refinable parameters: the refinement vectors hold " + std::to_string(Ref_Capacity));
    return false;
  }
  p = ++Ref_Count;
  return true;
}

// The call stands before || found so that the other holders are renumbered in any case. The vector
// entry goes only if some record held k.
void Finish_Code_Deletion(int k, const void* self, bool found) {
  found = Renumber_Other_Code_Holders(k, self) || found;
  if (found) Delete_Refinable_Parameter(k);
}

// Returns false only when the vectors are full. A coordinate already coded, or one left without
// the next number by the site routine, counts as success and takes no parameter.
bool Vary_Coordinate(const Vec3f& x, std::array<int32_t, 3>& codes, Vec3f& mults, std::size_t c,
                     const Space_Group_Type& spg, std::string_view label, float lower, float upper,
                     float step, int condition, int owner) {
  if (codes[c] != 0) return true;
  if (Ref_Count >= Ref_Capacity) {
    Set_Codes_Error("Too many refinable parameters: the refinement vectors hold " + std::to_string(Ref_Capacity));
    return false;
  }
  mults[c] = 1.0f;
  for (std::size_t j = 0; j < 3; ++j)
    if (j != c && codes[j] == 0) mults[j] = 0.0f;
  int count = Ref_Count;
  Get_atompos_ctr(x, spg, count, codes, mults);
  // With Ref_Count = 4, only code 5 on this coordinate makes a new entry. The count passed to the
  // site routine was a copy, so Ref_Count is raised here.
  if (codes[c] == Ref_Count + 1) {
    ++Ref_Count;
    Set_Refinable_Entry(Ref_Count, x[c], Atom_Code_Names[c], label, lower, upper, step, condition, owner);
  }
  return true;
}

bool Split_Equal_Words(std::string_view text, std::string_view shown, Equal_Words& words, int& nw) {
  Reset_Codes_Error();
  nw = 0;
  Split_Words_Quoted(text, words, nw);
  Reset_Strings_Error();
  nw = std::clamp(nw, 0, 30);
  if (nw < 2) {
    Set_Codes_Error("EQUAL keyword needs two labels: " + std::string(shown));
    return false;
  }
  return true;
}

// In "X_Fe1 X_Fe2 0.5" with i = 1 the next word is a number, so 0.5 is returned and i moves to 2,
// which keeps the caller from reading it as a label.
float Tied_Multiplier(const Equal_Words& words, int nw, int& i, float ref_mult) {
  float mult = ref_mult;
  if (i + 1 < nw) {
    std::array<float, 5> reals{};
    std::array<int, 5> ints{};
    int c = 0;
    GETNUM(words[static_cast<std::size_t>(i + 1)], reals, ints, c);
    if (c == 1 && !Strings_Error) {
      mult = reals[0];
      ++i;
    }
    Reset_Strings_Error();
  }
  return mult;
}

// Compares the word up to and including position p, ignoring case. The table names are
// blank-padded and must be trimmed first. "x_Fe1" with p = 1 gives 1; no match gives 0.
template <std::size_t N>
int Prefix_Code_Name(const std::array<std::string, N>& names, const std::string& word, std::size_t p) {
  const std::string prefix = ftext::Upper(word.substr(0, p + 1));
  for (std::size_t k = 0; k < N; ++k)
    if (ftext::Upper(ftext::Trim(names[k])) == prefix) return static_cast<int>(k) + 1;
  return 0;
}
// The template body is in this source file, so a name table of another size needs its own
// instantiation here to link.
template int Prefix_Code_Name(const std::array<std::string, 21>&, const std::string&, std::size_t);
template int Prefix_Code_Name(const std::array<std::string, 25>&, const std::string&, std::size_t);

// Names with an inner underscore fail the first pass: "Th_L_Fe1" with p = 2 yields only "TH_". The
// second pass matches the full "TH_L_", returns 19 and moves p to 4, so the label after p is
// "Fe1".
int Atom_Code_Name(const std::string& word, std::size_t& p) {
  if (const int k = Prefix_Code_Name(Atom_Code_Names, word, p); k != 0) return k;
  for (std::size_t k = 0; k < Atom_Code_Names.size(); ++k) {
    const std::string name = ftext::Upper(ftext::Trim(Atom_Code_Names[k]));
    if (name.find('_') + 1 < name.size() && ftext::Upper(word).rfind(name, 0) == 0) {
      p = name.size() - 1;
      return static_cast<int>(k) + 1;
    }
  }
  return 0;
}

}  // namespace gemlat::code_lines
