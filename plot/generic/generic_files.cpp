// The readers of generic data files (.gdf) and sequential-refinement summaries (.seq).
#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/kit/message_windows.h"
#include "lib/text/text_utilities.h"
#include "platform/kit/charts.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "plot/generic/generic_plot.h"

namespace grafel {

namespace {

// Reads two text formats into the one shared generic plot: data files with marked blocks of
// points, and summaries with one block per refinement. The lines are stored first and then
// searched by keyword, with line numbers counted from 1. A reader returns 0, or 1 with the reason
// in a shared error text; the file-level functions show that text, the line-level ones stay
// silent. For a summary the user chooses the quantities between reading the titles and filling the
// curves.
struct Reader_Tables {
  std::vector<std::string> lines;
  std::vector<std::pair<int, int>> blocks;   // (first, last) lines, 1-based
  int nphase = 0;
};
Reader_Tables& T() {
  static Reader_Tables t;
  return t;
}
// An empty text together with a result of 1 means that the user cancelled, so no message is due.
std::string& Err() {
  static std::string e;
  return e;
}
std::function<bool()>& Selection() {
  static std::function<bool()> f;
  return f;
}

std::string Cut(std::string s, std::size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

// Keyword search over lines from..to (1-based, bounded by the lines): blank lines and lines
// beginning with "!" are skipped; the first line holding the keyword in any case gives the
// rest after the word that begins at the keyword. The line number, 0 when none holds it.
int Key_String(const std::vector<std::string>& lines, int from, int to, std::string_view key,
               std::string& rest) {
  rest.clear();
  from = std::max(from, 1);
  to = std::min<int>(to, static_cast<int>(lines.size()));
  const std::string k = ftext::Lower(std::string(key));
  for (int i = from; i <= to; ++i) {
    const std::string l = ftext::Left_Line(lines[static_cast<std::size_t>(i - 1)]);
    if (l.empty() || l[0] == '!') continue;
    const std::size_t at = ftext::Lower(l).find(k);
    if (at == std::string::npos) continue;
    // The position was found in the lowered copy but is used in the original, so the rest keeps
    // its case. A line "Title  My Data" gives "My Data". A keyword at the end of its line gives an
    // empty rest, yet the line number is still returned.
    std::size_t end = l.find_first_of(" \t", at);
    rest = end == std::string::npos ? std::string() : ftext::Trimmed_Both_Tabs(l.substr(end));
    return i;
  }
  return 0;
}
// The numbers after the keyword: how many (0 when the keyword is absent), the first one.
int Key_Values(const std::vector<std::string>& lines, int from, int to, std::string_view key,
               int& line, float& value, int& ivalue) {
  std::string rest;
  line = Key_String(lines, from, to, key, rest);
  if (line == 0) return 0;
  std::array<float, 40> r{};
  std::array<int, 40> n{};
  int count = 0;
  gemlat::GETNUM(rest, r, n, count);
  // Without a number the arrays still hold their zeros. Callers that need one number compare the
  // count with 1, so a line with two numbers is refused.
  value = r[0];
  ivalue = n[0];
  return count;
}

// Returning 1 lets a reader store the reason and leave in a single statement.
int Fail(const std::string& m) {
  Err() = m;
  return 1;
}

std::vector<std::string> Words(std::string_view line, int& count) {
  // Eight slots exist from the start, so callers may look at the first words even when the line
  // has fewer. A negative count is turned into 0.
  std::vector<std::string> w(8);
  gemlat::Split_Words_Quoted(line, w, count);
  if (count < 0) count = 0;
  return w;
}
// The words of a numbered line of a summary: the refinement program writes the number in
// six columns right before the name, so a name of its full width is glued to the number
// ("     1Scale_ph1_pat1"); such a first word is the number and the name.
std::vector<std::string> Numbered_Words(std::string_view line, int& count) {
  std::vector<std::string> w = Words(line, count);
  // The split is tried with exactly three words, where a full line has four. "1Scale_ph1_pat1 2.5
  // 0.1" becomes 1, Scale_ph1_pat1, 2.5 and 0.1, while a first word such as 1.5 stays whole
  // because no letter follows its digits. The cast is needed since isdigit is undefined for
  // negative char values.
  if (count == 3 && !w[0].empty() && std::isdigit(static_cast<unsigned char>(w[0][0]))) {
    const std::size_t d = w[0].find_first_not_of("0123456789");
    if (d != std::string::npos && std::isalpha(static_cast<unsigned char>(w[0][d]))) {
      w.insert(w.begin() + 1, w[0].substr(d));
      w[0].resize(d);
      w.resize(8);
      count = 4;
    }
  }
  return w;
}

void Clear_Options(Generic_Plot_Type& g) {
  g.Legend_On.fill(false);
  g.Errbar_On.fill(false);
  g.Marker_On.fill(false);
  g.Scatter_On.fill(false);
}

// Max_Points is also the distance between curves in the tables, so code that fills them must use
// the same number. The zero fill supplies the value for a missing y or sigma.
void Allocate(Generic_Plot_Type& g, int points, int curves) {
  g.Max_Points = points;
  g.Curves = curves;
  const std::size_t n = static_cast<std::size_t>(points) * static_cast<std::size_t>(curves);
  g.X.assign(n, 0.0f);
  g.Y.assign(n, 0.0f);
  g.Sigma.assign(n, 0.0f);
}

}  // namespace

Generic_Plot_Type& Generic_Plot() {
  static Generic_Plot_Type g;
  return g;
}
int Generic_Plot_Type::Drawable_Curves() const {
  // N_Plots is set from the file before the tables are sized. If a read fails in between, with 7
  // plots announced and tables for 3, this gives 3 and drawing stays inside the tables.
  return std::clamp(std::min(N_Plots, Curves), 0, Max_Generic_Curves);
}
int Generic_Plot_Type::Drawable_Points(int n) const {
  if (n < 0 || n >= Drawable_Curves()) return 0;
  // A curve's count is held to the distance between curves, so a loop up to it cannot run into the
  // next one.
  return std::clamp(N_Points[static_cast<std::size_t>(n)], 0, Max_Points);
}

// The point tables keep their size and content; N_Plots at 0 is what makes nothing drawable.
void Reset_Generic_Plot_Data() {
  Generic_Plot_Type& g = Generic_Plot();
  g.Plot_Type = "polyl";
  Clear_Options(g);
  g.Curve_Name.fill(std::string());
  g.N_Plots = 0;
  g.N_Points.fill(0);
  g.Title.clear();
  g.Legend_X.clear();
  g.Legend_Y.clear();
  g.File_Name.clear();
}

const std::string& Generic_Error() { return Err(); }
void Release_Generic_Tables() {
  // Assigning fresh objects drops the stored lines, blocks and quantities. The plot itself is
  // separate and can still be drawn.
  T() = Reader_Tables{};
  Seq_Quantities() = Sequential_Quantities{};
}
Sequential_Quantities& Seq_Quantities() {
  static Sequential_Quantities q;
  return q;
}
// Replaces the selection dialog by a function of the caller. An empty function brings the dialog
// back.
void Set_Sequential_Selection(std::function<bool()> select) { Selection() = std::move(select); }

bool Read_Generic_Lines(const std::string& file, std::vector<std::string>& lines) {
  lines.clear();
  if (!units::Read_Whole_Lines(file, lines)) return false;
  for (std::string& l : lines) l = Cut(std::move(l), 132);
  return true;
}

// ------------------------------------------------------------------ .gdf
int Read_Generic_Data_Lines(std::vector<std::string> lines) {
  Err().clear();
  Generic_Plot_Type& g = Generic_Plot();
  Reader_Tables& t = T();
  // The cut is repeated here because the lines may come straight from a caller and not through the
  // file reader.
  for (std::string& l : lines) l = Cut(std::move(l), 132);
  t.lines = std::move(lines);
  const std::vector<std::string>& L = t.lines;
  const int nl = static_cast<int>(L.size());
  if (nl == 0) return Fail("No lines could be read");
  std::string rest;
  // A missing title is no error: the search clears the rest, so the title becomes empty. The two
  // axis legends behave alike.
  Key_String(L, 1, nl, "TITLE", rest);
  g.Title = Cut(rest, 132);
  int line = 0, iv = 0;
  float fv = 0;
  if (Key_Values(L, 1, nl, "N_PLOTS", line, fv, iv) != 1) return Fail("Error reading the number of Plots!");
  g.N_Plots = iv;
  if (g.N_Plots < 1) return Fail("Number of plots to draw is zero!");
  Key_String(L, 1, nl, "LEGEND_X", rest);
  g.Legend_X = Cut(rest, 132);
  Key_String(L, 1, nl, "LEGEND_Y", rest);
  g.Legend_Y = Cut(rest, 132);
  // Without this line the type set earlier stays. Otherwise seven characters are taken, lowered
  // and cut to five: "Histogram" becomes "Histogr" and then "histo", the form the drawing code
  // compares with.
  if (Key_String(L, 1, nl, "PLOT_TYPE", rest) > 0) {
    const std::string kind = ftext::Trimmed_Both_Tabs(Cut(rest, 7));
    if (!kind.empty()) g.Plot_Type = Cut(ftext::Lower(kind), 5);
  }
  // Blocks: "{/" opens, "/}" closes the block opened last.
  t.blocks.clear();
  for (int i = 1; i <= nl; ++i) {
    const std::string l = ftext::Left_Line(L[static_cast<std::size_t>(i - 1)]);
    if (l.rfind("{/", 0) == 0) {
      if (t.blocks.size() == static_cast<std::size_t>(Max_Generic_Curves))
        return Fail("More than 40 data sets (\"{/\" lines) in the file!");
      // An end of 0 marks a block as still open. If no closing line follows, first < last fails,
      // as with 12 and 0, and the block is not counted.
      t.blocks.push_back({i, 0});
    } else if (l.rfind("/}", 0) == 0) {
      if (t.blocks.empty()) return Fail("A \"/}\" line stands before any \"{/\" line!");
      t.blocks.back().second = i;
    }
  }
  int good = 0;
  for (auto& [a, b] : t.blocks)
    if (a < b) ++good;
  // The count of closed blocks must equal N_PLOTS, because the loop below takes one set per plot
  // without a further check.
  if (good != g.N_Plots) return Fail("Plot information incompatible with the number of curves!");
  // The well-formed blocks are the data sets, in order.
  std::vector<std::pair<int, int>> sets;
  for (auto& bl : t.blocks)
    if (bl.first < bl.second) sets.push_back(bl);
  int maxpts = 0;
  for (auto& [a, b] : sets)
    if (Key_Values(L, a, b, "N_POINTS", line, fv, iv) == 1) {
      // the point lines must be in the file
      if (iv > nl - line) return Fail("Data lines beyond the end of the file!");
      maxpts = std::max(maxpts, iv);
    }
  if (maxpts <= 0) return Fail("Error reading the maximum points for curves!");
  const bool pie = g.Plot_Type == "piech";
  if (pie) {
    // The slice labels go into Curve_Name, so more slices than it has places are refused before
    // anything is stored.
    for (auto& [a, b] : sets)
      if (Key_Values(L, a, b, "N_POINTS", line, fv, iv) == 1 && iv > Max_Generic_Curves)
        return Fail("A pie chart holds at most 40 slices!");
  }
  Clear_Options(g);
  // The earlier points survive a failure up to here, though the title, the type and N_Plots may
  // already be new.
  Allocate(g, maxpts, g.N_Plots);
  std::array<float, 40> r{};
  std::array<int, 40> ints{};
  for (int n = 0; n < g.N_Plots; ++n) {
    const auto [first, last] = sets[static_cast<std::size_t>(n)];
    {
      const std::string l = ftext::Left_Line(L[static_cast<std::size_t>(first - 1)]);
      // The name is what follows the first blank: "{/ Sample A" gives "Sample A", and an opening
      // line without a blank gives an empty name.
      const std::size_t end = l.find_first_of(" \t");
      g.Curve_Name[static_cast<std::size_t>(n)] =
          end == std::string::npos ? std::string() : Cut(ftext::Trimmed_Both_Tabs(l.substr(end)), 40);
    }
    // The opening and closing lines are left out of the search, so a curve name containing the
    // keyword is not taken for it.
    const int found = Key_Values(L, first + 1, last - 1, "N_POINTS", line, fv, iv);
    if (found != 1 || iv < 0) return Fail("Error in the number of points for this data set");
    g.N_Points[static_cast<std::size_t>(n)] = iv;
    if (iv > nl - line) return Fail("Data lines beyond the end of the file!");
    for (int i = 0; i < iv; ++i) {
      const std::string& pl = L[static_cast<std::size_t>(line + i)];
      const std::size_t at = static_cast<std::size_t>(n) * maxpts + i;
      if (!pie) {
        int count = 0;
        gemlat::GETNUM(pl, r, ints, count);
        if (count < 1) return Fail("Error reading data!");
        g.X[at] = r[0];
        // One number is enough for a point. A y or sigma that is not given stays at the 0 from the
        // allocation.
        if (count >= 2) g.Y[at] = r[1];
        if (count >= 3) g.Sigma[at] = r[2];
      } else {
        int count = 0;
        std::vector<std::string> w = Words(pl, count);
        double x = 0, y = 0;
        if (count < 2 || kit::IStringToReal(w[0], x) != 0 || kit::IStringToReal(w[1], y) != 0)
          return Fail("Error reading data!");
        g.X[at] = static_cast<float>(x);
        g.Y[at] = static_cast<float>(y);
        // For a pie the third word labels the slice, and slot i belongs to slice i. This also
        // overwrites the block's own name, stored above in slot 0.
        if (i < Max_Generic_Curves) g.Curve_Name[static_cast<std::size_t>(i)] = count >= 3 ? Cut(w[2], 40) : std::string();
      }
    }
    for (int i = first + 1; i <= last - 1; ++i) {
      // Seven characters are compared as a whole. "Marker on" matches after trimming, while
      // "LEGEND_X" is cut to "legend_" and is not mistaken for the legend option.
      const std::string o =
          ftext::Trimmed_Both_Tabs(ftext::Lower(Cut(ftext::Left_Line(L[static_cast<std::size_t>(i - 1)]), 7)));
      const std::size_t k = static_cast<std::size_t>(n);
      if (o == "marker") g.Marker_On[k] = true;
      else if (o == "scatter") g.Marker_On[k] = g.Scatter_On[k] = true;
      else if (o == "errbar") g.Errbar_On[k] = true;
      else if (o == "legend") g.Legend_On[k] = true;
    }
  }
  return 0;
}

int Read_Generic_Data_File(const std::string& file) {
  std::vector<std::string> lines;
  int e = Read_Generic_Lines(file, lines) ? Read_Generic_Data_Lines(std::move(lines)) : Fail("No lines could be read");
  if (e != 0 && !Err().empty()) gemlat::Error_Message(Err());
  return e;
}

// ------------------------------------------------------------------ .seq
namespace {

// The value and sigma of quantity k (1-based) in block b (0-based).
void Quantity_Value(int k, int b, float& value, float& sigma) {
  const Reader_Tables& t = T();
  value = sigma = 0;
  const int first = t.blocks[static_cast<std::size_t>(b)].first;
  // The place of a quantity is counted from the block's first line. Quantities 1 to 5 are on the
  // fourth to eighth line after it; the parameters follow the three lines of each phase. With 2
  // phases, quantity 6 is 12 lines down. This agrees with the titles when GLOBAL_CHI_2 is five
  // lines below the block's start.
  const int at = first + (k <= 5 ? k + 3 : 3 * t.nphase + k);
  if (at < 1 || at > static_cast<int>(t.lines.size())) return;
  int count = 0;
  std::vector<std::string> w = Numbered_Words(t.lines[static_cast<std::size_t>(at - 1)], count);
  for (int i = count; i < 4; ++i) w[static_cast<std::size_t>(i)].clear();
  if (k == 1) {
    // The third word is used unless it reads exactly 0.0000, in which case the second one replaces
    // it. The test compares text, so 0.0 would not trigger it.
    kit::IStringToReal(ftext::Trimmed_Both_Tabs(w[2]) == "0.0000" ? w[1] : w[2], value);
  } else if (k == 2) {
    kit::IStringToReal(w[1], value);
  } else {
    // These lines hold a number, a name, the value and its sigma, hence words 2 and 3.
    kit::IStringToReal(w[2], value);
    kit::IStringToReal(w[3], sigma);
  }
}

}  // namespace

int Read_Sequential_Lines(std::vector<std::string> lines) {
  Err().clear();
  Generic_Plot_Type& g = Generic_Plot();
  Reader_Tables& t = T();
  for (std::string& l : lines) l = Cut(std::move(l), 132);
  t.lines = std::move(lines);
  const std::vector<std::string>& L = t.lines;
  const int nl = static_cast<int>(L.size());
  if (nl == 0) return Fail("No lines could be read");
  t.blocks.clear();
  for (int i = 1; i <= nl; ++i)
    if (ftext::Lower(Cut(ftext::Left_Line(L[static_cast<std::size_t>(i - 1)]), 7)) == "new_ref") {
      // A block ends just before the next one begins, and the last runs to the end of the file.
      // Starts at 1 and 40 in 90 lines give 1 to 39 and 40 to 90.
      if (!t.blocks.empty()) t.blocks.back().second = i - 1;
      t.blocks.push_back({i, nl});
    }
  if (t.blocks.empty()) return Fail("No Sequential Blocks was found!");
  // The first block alone supplies the titles and counts; the others are read with the same
  // layout.
  const int b1 = t.blocks[0].first, e1 = t.blocks[0].second;
  // A title that is already set is kept; the heading of the first block fills in for an empty one.
  if (ftext::Trimmed_Both_Tabs(g.Title).empty()) {
    std::string rest;
    Key_String(L, b1, b1, "NEW_REFINEMENT", rest);
    g.Title = Cut(rest, 132);
  }
  int line = 0, numpar = 0, npatt = 0, nphase = 0;
  float fv = 0;
  if (Key_Values(L, b1, e1, "NUMPAR", line, fv, numpar) != 1 || numpar < 0)
    return Fail("Error reading the number of Parameters!");
  if (Key_Values(L, b1, e1, "N_PATT", line, fv, npatt) != 1) return Fail("Error reading the number of Patterns!");
  // Bounding the phases by the number of lines keeps the products with 3 below small enough for
  // the checks that follow.
  if (Key_Values(L, b1, e1, "NPHASE", line, fv, nphase) != 1 || nphase < 0 || nphase > nl)
    return Fail("Error reading the number of Phases!");
  t.nphase = nphase;
  std::string rest;
  const int gl = Key_String(L, b1, e1, "GLOBAL_CHI_2", rest);
  // the layout must lie inside the first block
  if (gl == 0 || gl + 3 > e1) return Fail("Error reading the Phase Parameters!");
  if (numpar > e1 - gl - 3 * nphase) return Fail("Error reading the Plot Parameters!");
  Sequential_Quantities& q = Seq_Quantities();
  // Five quantities come before the parameters: the order or temperature, the global value and
  // three of the first phase. With 7 parameters there are 12.
  const int nq = numpar + 5;
  q.Titles.assign(static_cast<std::size_t>(nq), std::string());
  q.Titles[0] = "Temperature/File Order";
  q.Titles[1] = "Global Chi**2";
  for (int j = 0; j < 3; ++j) {
    int count = 0;
    std::vector<std::string> w = Numbered_Words(L[static_cast<std::size_t>(gl + j)], count);
    if (count != 4) return Fail("Error reading the Phase Parameters!");
    // The name is cut at its first colon; without one, find returns npos and substr keeps the
    // whole word.
    q.Titles[static_cast<std::size_t>(2 + j)] = Cut(w[1].substr(0, w[1].find(':')), 50);
  }
  for (int j = 0; j < numpar; ++j) {
    int count = 0;
    std::vector<std::string> w = Numbered_Words(L[static_cast<std::size_t>(gl + 3 * nphase + j)], count);
    if (count != 4) return Fail("Error reading the Plot Parameters!");
    q.Titles[static_cast<std::size_t>(5 + j)] = Cut(w[1], 50);
  }
  q.X_Choice.assign(static_cast<std::size_t>(nq), 0);
  q.Y_Choice = q.Errbar = q.Marker = q.Legend = q.X_Choice;
  q.X_Choice[0] = 1;
  // kx counts from 1 while the choice lists count from 0, so both lines name the same first
  // quantity as the default X.
  q.kx = 1;
  const bool ok = Selection() ? Selection()() : Select_Sequential_Quantities();
  if (!ok) {
    // The error text is emptied on a cancel so that the file-level function stays quiet. The point
    // tables have not been touched yet.
    Err().clear();
    return 1;
  }
  int ny = 0;
  for (int v : q.Y_Choice) ny += v ? 1 : 0;
  if (q.kx < 1 || q.kx > nq || ny < 1) return Fail("Choose one X quantity and at least one Y quantity!");
  // Choices beyond the limit are dropped from the end, as the loop below takes them in quantity
  // order.
  ny = std::min(ny, Max_Sequential_Curves);
  g.N_Plots = ny;
  const int nb = static_cast<int>(t.blocks.size());
  // A curve has one point per block, so the number of blocks is both its length and the distance
  // between curves.
  g.N_Points.fill(nb);
  Allocate(g, nb, ny);
  float v = 0, s = 0;
  for (int b = 0; b < nb; ++b) {
    Quantity_Value(q.kx, b, v, s);
    // The curves share their X values, but each gets its own copy because the charts read X per
    // curve.
    for (int n = 0; n < ny; ++n) g.X[static_cast<std::size_t>(n) * nb + b] = v;
  }
  Clear_Options(g);
  int n = 0;
  for (int k = 1; k <= nq && n < ny; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k - 1);
    if (!q.Y_Choice[kk]) continue;
    const std::size_t c = static_cast<std::size_t>(n);
    g.Legend_On[c] = q.Legend[kk] != 0;
    g.Marker_On[c] = q.Marker[kk] != 0;
    g.Errbar_On[c] = q.Errbar[kk] != 0;
    g.Curve_Name[c] = Cut(q.Titles[kk], 40);
    for (int b = 0; b < nb; ++b) {
      Quantity_Value(k, b, v, s);
      g.Y[c * nb + b] = v;
      g.Sigma[c * nb + b] = k >= 3 ? s : 0.0f;
    }
    // Counts the chosen quantities only, so the curves are packed without gaps: choosing 2 and 7
    // fills curves 0 and 1.
    ++n;
  }
  return 0;
}

int Read_Sequential_Summary(const std::string& file) {
  std::vector<std::string> lines;
  int e = Read_Generic_Lines(file, lines) ? Read_Sequential_Lines(std::move(lines)) : Fail("No lines could be read");
  // The text is tested as well as the result, so a cancelled selection returns 1 without a
  // message.
  if (e != 0 && !Err().empty()) gemlat::Error_Message(Err());
  return e;
}

}  // namespace grafel
