// The keyed R52 numor reader and its listing.
#include "lib/instrument/keyed_numors.h"

#include <algorithm>

#include "lib/instrument/numor_blocks.h"
#include "lib/instrument/numor_records.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

// Reads an R52 numor into a record of named groups and turns such a record into a printable
// listing. Reading goes through the shared tables of the block layer: the marker lines are
// counted, then indexed, and each block read overwrites Block_Text and Block_Ints or Block_Reals,
// so values are copied out before the next read. The record is reset first, so an early return
// leaves a default one with the numor error set. The listing functions only read the record and
// choose their sections by its instrument code.
void Read_Keyed_Numor_R52(const std::string& file_name, Keyed_Numor_Type& r) {
  r = Keyed_Numor_Type{};
  Reset_Numor_Error();
  const std::string fn(ftext::Trim(file_name));
  std::vector<std::string> lines;
  if (!Load_Numor_Lines(fn, lines) || lines.empty())
    return Set_Numor_Error(" Problems trying to read the numor for R52 Instrument in file " + fn);
  const int n = static_cast<int>(lines.size());
  Count_Numor_Blocks(lines, n);
  // The counts follow the kinds R, A, S, F, I, J, V, so this asks for one R, two A, one S, six F
  // and one J block. The fixed occurrences requested below rely on it, and Index_Numor_Blocks
  // sizes its table from the same counts.
  if (Block_Counts != std::array<int, 7>{1, 2, 1, 6, 0, 1, 0})
    return Set_Numor_Error("This numor: " + fn + " does not correspond with R52 Format");
  Index_Numor_Blocks(lines, n);
  auto p = Block_Position(1, 1);
  int numor = 0, extra = 0;
  Read_Block_R(lines, p[0], p[1], numor, extra);
  r.numor = numor;
  // Read_Block_A keeps the length of the string it is given, so this width sets how much text can
  // come back and keeps the fixed column cuts below within range.
  std::string a(1024, ' ');
  int c = 0;
  p = Block_Position(2, 1);
  Read_Block_A(lines, p[0], p[1], a, c);
  if (c >= 1) {
    ftext::Assign(r.instrument, a.substr(0, 4));
    ftext::Assign(r.header_1, a.substr(4, 10));
    ftext::Assign(r.header_2, a.substr(14, 18));
  }
  p = Block_Position(2, 2);
  Read_Block_A(lines, p[0], p[1], a, c);
  if (c >= 1) {
    Named_Values_Type& g = r.groups[0];
    // Up to 80 characters is a single content line, taken whole as the title. The other three
    // entries keep blank values, so that names and text_values have the same length, which the
    // listing counts on.
    if (c <= 80) {
      g.count = 4;
      g.names = {ftext::Fixed("Name", 40), ftext::Fixed("Local Contact", 40), ftext::Fixed("Experimentalist", 40),
                 ftext::Fixed("Proposal Number", 40)};
      g.text_values.assign(4, std::string(80, ' '));
      const std::string t = ftext::Trimmed(a.substr(0, 80));
      ftext::Assign(r.title, t);
      ftext::Assign(g.text_values[0], t);
    } else {
      // One entry per tab-separated piece of the text (the piece after the last tab too).
      const std::string text = ftext::Trimmed(a.substr(0, static_cast<std::size_t>(std::min(c + c / 80 + 1, 1024))));
      std::size_t start = 0;
      while (start <= text.size()) {
        const std::size_t tab = text.find('\t', start);
        std::string e = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        // Dropping the newlines joins an entry that runs over the end of a line.
        e.erase(std::remove(e.begin(), e.end(), '\n'), e.end());
        if (e.size() > 80) e.resize(80);
        const std::size_t colon = e.find(':');
        // The first colon divides name from value, so "Time: 12:30" gives "Time" and "12:30". A
        // piece without a colon gets a blank name and is kept whole as the value.
        g.names.push_back(ftext::Fixed(colon == std::string::npos ? "" : e.substr(0, colon), 40));
        g.text_values.push_back(ftext::Fixed(ftext::Trimmed(colon == std::string::npos ? e : e.substr(colon + 1)), 80));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      g.count = static_cast<int>(g.names.size());
    }
  }
  static const int group_of[6] = {1, 2, 3, 4, 6, 7};   // 0-based groups of F1..F6
  for (int m = 1; m <= 6; ++m) {
    p = Block_Position(4, m);
    Read_Block_F(lines, p[0], p[1]);
    const int v = static_cast<int>(Block_Reals.size());
    // A refused or empty block leaves Block_Reals empty, and its group then stays at count 0.
    if (v < 1) continue;
    Named_Values_Type& g = r.groups[static_cast<std::size_t>(group_of[m - 1])];
    g.count = v;
    g.real_values = Block_Reals;
    g.names.assign(static_cast<std::size_t>(v), std::string(40, ' '));
    // Names start on the second text line, five to a line in fields of 16 columns. For t = 3 and q
    // = 1, k is 6: columns 17-32 of the third text line name the seventh value. Values without a
    // field keep a blank name.
    for (int t = 2; t <= static_cast<int>(Block_Text.size()); ++t)
      for (int q = 0; q < 5; ++q) {
        const int k = 5 * (t - 2) + q;
        if (k >= v) break;
        ftext::Assign(g.names[static_cast<std::size_t>(k)], ftext::Adjustl(Block_Text[static_cast<std::size_t>(t - 1)].substr(static_cast<std::size_t>(16 * q), 16)));
      }
  }
  p = Block_Position(6, 1);
  Read_Block_J(lines, p[0], p[1]);
  if (!Block_Ints.empty()) {
    Named_Values_Type& g = r.groups[8];
    g.count = static_cast<int>(Block_Ints.size());
    // One name serves the whole group, so names is shorter than count here, unlike in the real
    // groups.
    g.names = {ftext::Fixed(" N. of Counts", 40)};
    g.int_values = Block_Ints;
  }
}

// Builds the listing in memory. The heading and sample sections come for any instrument; the rest
// depends on the four-character code, and a code other than the two tested below ends after the
// sample section.
std::vector<std::string> Numor_Information_Lines(const Keyed_Numor_Type& r) {
  std::vector<std::string> L;
  auto T = [](const std::string& s) { return ftext::Trimmed(s); };
  L.push_back("#### Numor Information ####");
  L.push_back(fortio::Format("(A,I6.6)", "Numor: ", r.numor));
  std::string l = "Instrument: " + T(r.instrument);
  // Padding to 49 characters makes the date start in column 50.
  if (l.size() < 49) l.resize(49, ' ');
  L.push_back(l + "Date: " + T(r.header_2));
  L.push_back("Experimental Name: " + T(r.header_1));
  L.push_back("");
  L.push_back("#---- Sample Information ----#");
  const auto& g1 = r.groups[0];
  for (int k = 0; k < g1.count && k < static_cast<int>(g1.names.size()); ++k)
    L.push_back(T(g1.names[static_cast<std::size_t>(k)]) + ": " + T(g1.text_values[static_cast<std::size_t>(k)]));
  L.push_back("");
  // Here g is the group number counted from 1. Values with a blank name are left out, while the
  // heading and closing blank line appear even for an empty group.
  auto reals = [&](const char* head, int g, const char* fmt) {
    L.push_back(head);
    const auto& gr = r.groups[static_cast<std::size_t>(g - 1)];
    for (int k = 0; k < gr.count && k < static_cast<int>(gr.real_values.size()); ++k)
      if (!ftext::Trim(gr.names[static_cast<std::size_t>(k)]).empty())
        L.push_back(fortio::Format(fmt, T(gr.names[static_cast<std::size_t>(k)]) + ": ", gr.real_values[static_cast<std::size_t>(k)]));
    L.push_back("");
  };
  const std::string inst = ftext::Fixed(r.instrument, 4);
  if (inst == "R52 ") {
    reals("#---- Diffractometer Optics and Reactor Parameters ----#", 2, "(A,G15.8)");
    reals("#---- Monochromator Motor Parameters ----#", 3, "(A,G15.8)");
    reals("#---- Diffractometer Motor Parameters ----#", 4, "(A,G15.8)");
    reals("#---- Detector and DAS Parameters ----#", 5, "(A,G15.8)");
    reals("#---- Data Acquisition Parameters ----#", 7, "(A,G15.8)");
    reals("#---- Sample Status ----#", 8, "(A,G15.8)");
    L.push_back("#---- Counts Information ----#");
    const auto& g9 = r.groups[8];
    // Prints how many counts there are, not the counts themselves.
    L.push_back(fortio::Format("(A,I8)", (g9.names.empty() ? std::string() : T(g9.names[0])) + ": ", g9.count));
    L.push_back("");
  } else if (inst == "R7B ") {
    L.push_back("#---- Data Acquisition Flags ----#");
    // Group 6 holds integers, so it cannot go through the lambda for real groups;
    // Read_Keyed_Numor_R52 leaves it empty.
    const auto& g6 = r.groups[5];
    for (int k = 0; k < g6.count && k < static_cast<int>(g6.int_values.size()); ++k)
      if (!ftext::Trim(g6.names[static_cast<std::size_t>(k)]).empty())
        L.push_back(fortio::Format("(A,I6)", T(g6.names[static_cast<std::size_t>(k)]) + ": ", g6.int_values[static_cast<std::size_t>(k)]));
    L.push_back("");
    reals("#---- Data Acquisition Parameters ----#", 7, "(A,G15.4)");
    L.push_back("#---- Counts Information ----#");
    const auto& g9 = r.groups[8];
    // Factors for the first three counts, by position: a second count of 120000 is listed as about
    // 2, a third of 5000 as about 5.
    const float f[3] = {1.0f, 1.0f / 60000.0f, 0.001f};
    for (int k = 0; k < 3 && k < static_cast<int>(g9.int_values.size()); ++k)
      L.push_back(fortio::Format("(A,G15.4)", (k < static_cast<int>(g9.names.size()) ? T(g9.names[static_cast<std::size_t>(k)]) : std::string()) + ": ",
                                 static_cast<float>(g9.int_values[static_cast<std::size_t>(k)]) * f[k]));
    L.push_back("");
  }
  return L;
}

void Write_Numor_Information(const Keyed_Numor_Type& record, int unit) {
  for (const auto& l : Numor_Information_Lines(record)) units::Write_Record(unit, l);
}

}  // namespace gemlat
