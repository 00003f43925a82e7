// Keyed R52 numor reader.
#include "lib/instrument/keyed_numors.h"

#include "lib/instrument/numor_blocks.h"
#include "lib/instrument/numor_records.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

constexpr int kR = 1, kA = 2, kF = 4, kJ = 6;
constexpr std::array<int, 6> kRealGroups = {2, 3, 4, 5, 7, 8};

std::size_t Real_Index(int g) {
  for (std::size_t i = 0; i < kRealGroups.size(); ++i)
    if (kRealGroups[i] == g) return i;
  return 0;
}

std::string A_Text(const std::vector<std::string>& lines, int occ, int& c) {
  std::string t(1024, ' ');
  const auto p = Block_Position(kA, occ);
  Read_Block_A(lines, p[0], p[1], t, c);
  return t;
}

// The entries of an A2 longer than one line: the pieces between tab characters, each cut to
// 80 characters and split at its first ":" into name and value. The line ends that join the
// block's content lines are not part of the text; blank text after the last tab is no entry.
void Split_Entries(std::string text, Named_Values_Type<std::string>& g) {
  std::string joined;
  for (char ch : text)
    if (ch != '\n') joined += ch;
  joined.resize(ftext::Len_Trim(joined));
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = joined.find('\t', start);
    pieces.push_back(joined.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (pieces.size() > 1 && ftext::Len_Trim(pieces.back()) == 0) pieces.pop_back();
  g.count = static_cast<int>(pieces.size());
  for (auto& p : pieces) {
    const std::string e = ftext::Fixed(p, 80);
    const std::size_t colon = e.find(':');
    g.names.push_back(ftext::Fixed(colon == std::string::npos ? std::string() : e.substr(0, colon), 40));
    g.values.push_back(ftext::Fixed(ftext::Trim(colon == std::string::npos ? e : e.substr(colon + 1)), 80));
  }
}

}  // namespace

Named_Values_Type<float>& Real_Group(Keyed_Numor_Type& r, int g) { return r.real_groups[Real_Index(g)]; }
const Named_Values_Type<float>& Real_Group(const Keyed_Numor_Type& r, int g) { return r.real_groups[Real_Index(g)]; }

void Read_Keyed_Numor_R52(const std::string& file_name, Keyed_Numor_Type& record) {
  record = Keyed_Numor_Type{};
  Numor_Error = false;
  const std::string name(ftext::Trim(file_name));
  std::vector<std::string> lines;
  if (!Load_Numor_Lines(name, lines) || lines.empty()) {
    Set_Numor_Error(" Problems trying to read the numor for R52 Instrument in file " + name);
    return;
  }
  const int n = static_cast<int>(lines.size());
  Count_Numor_Blocks(lines, n);
  if (Block_Counts != std::array<int, 7>{1, 2, 1, 6, 0, 1, 0}) {
    Set_Numor_Error("This numor: " + name + " does not correspond with R52 Format");
    return;
  }
  Index_Numor_Blocks(lines, n);
  {
    const auto p = Block_Position(kR, 1);
    int extra = 0;
    Read_Block_R(lines, p[0], p[1], record.numor, extra);
  }
  int c = 0;
  std::string t = A_Text(lines, 1, c);
  if (c >= 1) {
    ftext::Assign(record.instrument, t.substr(0, 4));
    ftext::Assign(record.header_1, t.substr(4, 10));
    ftext::Assign(record.header_2, t.substr(14, 18));
  }
  t = A_Text(lines, 2, c);
  if (c >= 1) {
    auto& g = record.group_1;
    if (c <= 80) {
      g.count = 4;
      for (const char* nm : {"Name", "Local Contact", "Experimentalist", "Proposal Number"}) {
        g.names.push_back(ftext::Fixed(nm, 40));
        g.values.push_back(std::string(80, ' '));
      }
      ftext::Assign(record.title, ftext::Trim(t.substr(0, 80)));
      g.values[0] = record.title;
    } else {
      Split_Entries(t, g);
    }
  }
  for (int m = 1; m <= 6; ++m) {
    const auto p = Block_Position(kF, m);
    Read_Block_F(lines, p[0], p[1]);
    const int v = static_cast<int>(Block_Reals.size());
    if (v < 1) continue;
    auto& g = record.real_groups[static_cast<std::size_t>(m) - 1];
    g.count = v;
    g.names.assign(static_cast<std::size_t>(v), std::string(40, ' '));
    g.values = Block_Reals;
    // Names from the text lines 2.., five a line in fields of 16 columns.
    for (std::size_t j = 1; j < Block_Text.size(); ++j)
      for (std::size_t q = 0; q < 5; ++q) {
        const std::size_t k = (j - 1) * 5 + q;
        if (k >= g.names.size()) break;
        const std::string field = ftext::Fixed(Block_Text[j], 80).substr(16 * q, 16);
        g.names[k] = ftext::Fixed(ftext::Adjustl(field), 40);
      }
  }
  const auto pj = Block_Position(kJ, 1);
  Read_Block_J(lines, pj[0], pj[1]);
  if (!Block_Ints.empty()) {
    auto& g = record.group_9;
    g.count = static_cast<int>(Block_Ints.size());
    g.names = {ftext::Fixed(" N. of Counts", 40)};
    g.values = Block_Ints;
  }
}

}  // namespace gemlat
