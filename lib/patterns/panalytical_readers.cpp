// The PANalytical export readers: CSV, JCP, UDF and XRDML.
#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <vector>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/panalytical_data.h"
#include "lib/patterns/fixed_blocks.h"
#include "lib/patterns/pattern_support.h"
#include "lib/patterns/xml_form.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace patterns_detail;

namespace {

void Common_Entry(Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  Clear_Conditions(pat);
}

// The value of a key line from column c to the last non-blank.
std::string From_Col(std::string_view line, int c) {
  if (static_cast<std::size_t>(c) > line.size()) return {};
  return std::string(ftext::Trim(line.substr(c - 1)));
}

// The values of a header line of the CSV format, whose commas part them as blanks do: as
// many as asked for.
template <class... A>
bool Value_From(std::string_view line, int c, A&... a) {
  std::string v = From_Col(line, c);
  std::replace(v.begin(), v.end(), ',', ' ');
  return !v.empty() && Free_Value_Count(v) == static_cast<long long>(sizeof...(A)) && Free_Values(v, a...);
}

// The lines of a unit cut to len, counted in number: what the data readers take.
std::function<bool(std::string&)> Counted_Lines(int unit, std::size_t len, int& number) {
  return [unit, len, &number](std::string& l) {
    if (Next_Line(unit, l, len) != 0) return false;
    ++number;
    return true;
  };
}


}  // namespace

void Read_Pattern_CSV(int unit, Diffraction_Pattern_Type& pat) {
  Common_Entry(pat);
  pat.constant_step = false;
  const char* eof = " Error reading a profile CSV-DATA file: end of file";
  std::string line;
  int lines = 0;   // of the file, read
  const auto next = Counted_Lines(unit, 180, lines);
  for (;;) {
    if (!next(line)) {
      Set_Patterns_Error(eof);
      return;
    }
    if (Starts(line, "[Scan points]")) break;
    if (Starts(line, "Title 1")) Put(pat.title, Cols(line, 8, 180));
    else if (Starts(line, "K-Alpha1 wavelength")) Value_From(line, 21, pat.conversion[0]);
    else if (Starts(line, "K-Alpha2 wavelength")) Value_From(line, 21, pat.conversion[1]);
    else if (Starts(line, "Ratio K-Alpha2/K-Alpha1")) Value_From(line, 25, pat.conversion[2]);
    else if (Starts(line, "Data angle range")) Value_From(line, 18, pat.xmin, pat.xmax);
    else if (Starts(line, "Scan step size")) Value_From(line, 16, pat.step);
    else if (Starts(line, "No. of points")) Value_From(line, 15, pat.npts);
  }
  if (!next(line)) {
    Set_Patterns_Error(eof);
    return;
  }
  if (pat.npts <= 0) {
    Set_Patterns_Error(" Error in (Csv)Intensity file, Number of points negative or zero!");
    return;
  }
  // The points are those of the file's lines; "No. of points" must agree with them.
  Csv_Data data;
  Read_Csv_Points(next, lines + 1, Max_Pattern_Points, data);
  const std::string file = File_Name_Of(unit);
  if (!data.error.empty()) {
    Set_Patterns_Error(" Error reading a profile CSV-DATA file: " + file + ": " + data.error);
    return;
  }
  if (data.beyond_limit) {
    Set_Patterns_Error(" Attempt to allocate Diffraction_Pattern with too many points ");
    return;
  }
  if (data.points != pat.npts) {
    Set_Patterns_Error(" CSV-DATA file: No. of points " + std::to_string(pat.npts) + ", but the file holds " +
                       std::to_string(data.points) + (data.points == 1 ? " point: " : " points: ") + file);
    return;
  }
  if (!Allocate_Checked(pat, pat.npts)) return;
  std::copy(data.x.begin(), data.x.end(), pat.x.begin());
  std::copy(data.y.begin(), data.y.end(), pat.y.begin());
  for (int i = 0; i < pat.npts; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
  Y_Extremes(pat, pat.npts);
}

void Read_Pattern_JCP(int unit, Diffraction_Pattern_Type& pat) {
  Common_Entry(pat);
  pat.constant_step = false;
  // A count left in the record by an earlier pattern must not size this one.
  pat.npts = 0;
  const char* other = " Error reading a profile XRDML-DATA file: end of file";
  const std::string file = File_Name_Of(unit);
  std::string line;
  bool first = true, data = false, have_line = false;
  int number = 0;
  const auto next = Counted_Lines(unit, 132, number);
  // The counts the file states, before or after the data block: each must end in the
  // block's last record. The points are those the records hold.
  std::vector<int> counts;
  Jcp_Data_Block block;
  for (;;) {
    if (!have_line && !next(line)) {
      Set_Patterns_Error(" Error reading a profile JCP-DATA file: end of file");
      return;
    }
    have_line = false;
    if (first) {
      Put(pat.title, line);
      first = false;
    }
    if (Starts(line, "## END=")) break;
    if (Starts(line, "##$WAVELENGTH ALPHA1=")) {
      if (!Value_From(line, 22, pat.conversion[0])) {
        Set_Patterns_Error(" Error reading a profile  file: end of file");
        return;
      }
      continue;
    }
    bool ok = true;
    int count = 0;
    if (Starts(line, "##$WAVELENGTH ALPHA2=")) ok = Value_From(line, 22, pat.conversion[1]);
    else if (Starts(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) ok = Value_From(line, 34, pat.conversion[2]);
    else if (Starts(line, "## FIRSTX=")) ok = Value_From(line, 11, pat.xmin);
    else if (Starts(line, "## LASTX=") && line.size() >= 10 && line[9] == ' ') ok = Value_From(line, 11, pat.xmax);
    else if (Starts(line, "## DELTAX=")) ok = !data && Value_From(line, 11, pat.step);
    else if (Starts(line, "## NPOINTS=")) {
      ok = Value_From(line, 12, count) && count > 0;
      if (ok) counts.push_back(count);
    } else if (Starts(line, "## XYDATA= X++<Y..Y>")) {
      if (data) {
        Set_Patterns_Error(" Error reading a profile JCP-DATA file: a second data block at line " + std::to_string(number));
        return;
      }
      int stop_line = 0;
      Read_Jcp_Data_Block(next, number + 1, pat.step, Max_Pattern_Points, block, line, stop_line, true);
      if (!block.error.empty()) {
        Set_Patterns_Error(" Error reading a profile JCP-DATA file: " + file + ", " + block.error);
        return;
      }
      if (block.beyond_limit) {
        Set_Patterns_Error(" Attempt to allocate Diffraction_Pattern with too many points ");
        return;
      }
      data = true;
      have_line = stop_line > 0;
    }
    if (!ok) {
      Set_Patterns_Error(other);
      return;
    }
  }
  if (!data) {
    Set_Patterns_Error(" Error reading a profile JCP-DATA file: no data block before ## END=");
    return;
  }
  if (counts.empty()) {
    Set_Patterns_Error(" Error reading a profile JCP-DATA file: no ## NPOINTS= in " + file);
    return;
  }
  int points = -1;
  for (const int c : counts) {
    if (Jcp_Points_For_Count(block, c) < 0) {
      Set_Patterns_Error(" JCP-DATA file: " + Jcp_Count_Disagreement(block, c) + ": " + file);
      return;
    }
    if (points >= 0 && c != points) {
      Set_Patterns_Error(" JCP-DATA file: ## NPOINTS= " + std::to_string(points) + " and ## NPOINTS= " + std::to_string(c) +
                         " disagree: " + file);
      return;
    }
    points = c;
  }
  if (!Allocate_Checked(pat, points)) return;
  std::copy_n(block.x.begin(), points, pat.x.begin());
  std::copy_n(block.y.begin(), points, pat.y.begin());
  for (int i = 0; i < pat.npts; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
  Y_Extremes(pat, pat.npts);
}

void Read_Pattern_UDF(int unit, Diffraction_Pattern_Type& pat) {
  Common_Entry(pat);
  pat.constant_step = true;
  pat.npts = 0;
  const char* eof = " Error reading a profile UDF-DATA file: end of file";
  std::string line;
  bool first = true;
  int lines = 0;   // of the file, read
  const auto next = Counted_Lines(unit, 132, lines);
  auto value_text = [](std::string_view l, int c) {
    const int h = static_cast<int>(ftext::Len_Trim(l));
    return Cols(l, c, h - 2);
  };
  for (;;) {
    if (!next(line)) {
      Set_Patterns_Error(eof);
      return;
    }
    if (first) {
      Put(pat.title, line);
      first = false;
    }
    if (Starts(line, "LabdaAlpha1,")) Free_Values(value_text(line, 23), pat.conversion[0]);
    else if (Starts(line, "LabdaAlpha2,")) Free_Values(value_text(line, 23), pat.conversion[1]);
    else if (Starts(line, "RatioAlpha21,")) Free_Values(value_text(line, 14), pat.conversion[2]);
    else if (Starts(line, "DataAngleRange,")) {
      const std::string v = value_text(line, 16);
      const std::size_t c = v.find(',');
      if (c != std::string::npos) {
        Free_Values(v.substr(0, c), pat.xmin);
        Free_Values(v.substr(c + 1), pat.xmax);
      }
    } else if (Starts(line, "ScanStepSize,")) {
      if (Free_Values(value_text(line, 14), pat.step)) pat.npts = Int_Of((pat.xmax - pat.xmin) / pat.step + 1.2f);
      if (pat.npts <= 0) {
        Set_Patterns_Error(eof);
        return;
      }
    } else if (Starts(line, "RawScan")) {
      break;
    }
  }
  // The points are the header's count; the records must hold them, and no more.
  Udf_Data data;
  Read_Udf_Intensities(next, lines + 1, pat.npts, Max_Pattern_Points, data);
  if (!data.error.empty()) {
    Set_Patterns_Error(" UDF-DATA file: " + data.error + ": " + File_Name_Of(unit));
    return;
  }
  if (!Allocate_Checked(pat, pat.npts)) return;
  std::copy(data.y.begin(), data.y.end(), pat.y.begin());
  for (int i = 0; i < pat.npts; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
  Constant_Abscissae(pat, pat.npts);
  Y_Extremes(pat, pat.npts);
}

namespace {

// Counts are separated by blanks (those of XML, the line ends of an element over several
// lines among them) or commas.
bool Scan_Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool Scan_Separator(char c) { return Scan_Blank(c) || c == ','; }

// The elements the reader takes, as XML reads their start tags (an attribute written with a
// reference or an internal entity is its text).
constexpr std::string_view Xrdml_Tags[] = {"<intensities unit=\"counts\">", "<kAlpha1 unit=\"Angstrom\">",
                                           "<kAlpha2 unit=\"Angstrom\">",    "<kBeta unit=\"Angstrom\">",
                                           "<ratioKAlpha2KAlpha1>",           "<startPosition>",
                                           "<endPosition>",                   "<positions axis=\"2Theta\" unit=\"deg\">"};
enum Xrdml_Tag : std::size_t { Counts, K_Alpha1, K_Alpha2, K_Beta, Ratio, Start, End, Axis };

// The blank- or comma-separated integers of a scan text, as a free-format read of count
// values takes them; false when fewer than count can be read, bad then the word that is no
// count (empty when the text ends first). more tells whether the text holds values after
// them.
bool Scan_Counts(std::string_view text, int count, std::vector<int>& out, bool& more, std::string& bad) {
  out.clear();
  bad.clear();
  std::size_t p = 0;
  more = false;
  while (static_cast<int>(out.size()) < count) {
    while (p < text.size() && Scan_Separator(text[p])) ++p;
    if (p >= text.size()) return false;
    std::size_t q = p;
    while (q < text.size() && !Scan_Separator(text[q])) ++q;
    const char* b = text.data() + p;
    const char* e = text.data() + q;
    if (*b == '+') ++b;
    int v = 0;
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) {
      bad = std::string(text.substr(p, std::min<std::size_t>(q - p, 30)));
      return false;
    }
    out.push_back(v);
    p = q;
  }
  while (p < text.size() && Scan_Separator(text[p])) ++p;
  more = p < text.size();
  return true;
}

}  // namespace

void Read_Pattern_XRDML(int unit, Diffraction_Pattern_Type& pat) {
  Common_Entry(pat);
  std::string line, text;
  long long measurement_end = 0;
  // The whole file must be well-formed XML: one cut inside its data (its closing tags lost)
  // or broken elsewhere is refused before its elements are read.
  while (Next_Line(unit, line, std::string::npos) == 0) {
    if (measurement_end == 0 && Contains(line, "</xrdMeasurement>")) measurement_end = Line_Reached(unit);
    text += line;
    text += '\n';
  }
  const Xml_Texts xml = Read_Xml_Texts(text, Xrdml_Tags);
  if (!xml.fault.what.empty()) {
    Set_Patterns_Error(" XRDML-DATA file " + File_Name_Of(unit) + " is not well-formed XML: " + Xml_Fault_Text(xml.fault));
    return;
  }
  // The scans of the measurement: the counts before its end.
  int s = 0;
  for (const Xml_Element_Text& e : xml.elements)
    if (e.tag == Counts && (measurement_end == 0 || e.line < measurement_end)) ++s;
  std::string().swap(text);
  const std::string msg = " Error reading a profile XRDML-DATA file: end of file while trying to read ";
  const std::string file = File_Name_Of(unit);
  const std::size_t none = xml.elements.size();
  // Wavelengths: the elements of Kalpha1, Kalpha2, Kbeta and their ratio on four consecutive
  // lines.
  std::size_t k1 = xml.Next(K_Alpha1);
  const Xml_Element_Text *a2 = nullptr, *kb = nullptr, *ratio = nullptr;
  for (; k1 != none; k1 = xml.Next(K_Alpha1, k1 + 1)) {
    const long long l = xml.elements[k1].line;
    a2 = xml.On_Line(K_Alpha2, l + 1);
    kb = xml.On_Line(K_Beta, l + 2);
    ratio = xml.On_Line(Ratio, l + 3);
    if (a2 && kb && ratio) break;
  }
  if (k1 == none) {
    Set_Patterns_Error(msg + "Wavelength (" + file + ": no four wavelength lines)");
    return;
  }
  Free_Values(xml.elements[k1].text, pat.conversion[0]);
  Free_Values(a2->text, pat.conversion[1]);
  Free_Values(kb->text, pat.conversion[3]);
  Free_Values(ratio->text, pat.conversion[2]);
  const std::size_t after = static_cast<std::size_t>(ratio - xml.elements.data());
  const std::size_t axis = xml.Next(Axis, after + 1);
  if (axis == none) {
    Set_Patterns_Error(msg + "positions axis=\"2Theta\" (" + file + ": none after the wavelengths)");
    return;
  }
  const std::size_t start = xml.Next(Start, axis + 1);
  if (start == none) {
    Set_Patterns_Error(msg + "2Theta_min (" + file + ": no <startPosition> after the 2theta axis)");
    return;
  }
  Free_Values(xml.elements[start].text, pat.xmin);
  const std::size_t end_at = xml.Next(End, start + 1);
  if (end_at == none) {
    Set_Patterns_Error(msg + "<endPosition> (" + file + ": none after the 2theta axis)");
    return;
  }
  Free_Values(xml.elements[end_at].text, pat.xmax);

  std::vector<std::string> scans;
  std::vector<long long> scan_lines;
  for (std::size_t k = xml.Next(Counts, end_at + 1); k != none && static_cast<int>(scans.size()) < s;
       k = xml.Next(Counts, k + 1)) {
    const Xml_Element_Text& e = xml.elements[k];
    if (!e.first_child.empty()) {
      Set_Patterns_Error(" Error reading a profile XRDML-DATA file: scan " + std::to_string(scans.size() + 1) + " (line " +
                         std::to_string(e.line) + ") of " + file + " holds the element <" + e.first_child +
                         "> among its counts");
      return;
    }
    std::size_t lead = 0;
    while (lead < e.text.size() && Scan_Blank(e.text[lead])) ++lead;
    scans.push_back(e.text.substr(lead));
    scan_lines.push_back(e.line);
  }
  if (s == 0 || static_cast<int>(scans.size()) < s) {
    Set_Patterns_Error(msg + "<intensities unit=\"counts\"> (" + file + ": " + std::to_string(scans.size()) + " of " +
                       std::to_string(s) + " scans after the 2theta axis)");
    return;
  }
  // The number of values of the first scan.
  int n = 0;
  {
    const std::string& t = scans[0];
    bool prev_blank = true;
    for (char c : t) {
      const bool blank = Scan_Blank(c);
      if (!blank && prev_blank) ++n;
      prev_blank = blank;
    }
  }
  if (!Allocate_Checked(pat, n)) return;
  pat.step = n > 1 ? (pat.xmax - pat.xmin) / static_cast<float>(n - 1) : 0.0f;
  std::vector<int> counts;
  counts.reserve(static_cast<std::size_t>(n));
  for (std::size_t k = 0; k < scans.size(); ++k) {
    bool more = false;
    std::string bad;
    if (!Scan_Counts(scans[k], n, counts, more, bad)) {
      // The scan, its line and the count that cannot be read (or how many it holds).
      const std::string where = ": scan " + std::to_string(k + 1) + " (line " + std::to_string(scan_lines[k]) + ") ";
      Set_Patterns_Error(msg + "\"counts\"" + where +
                         (bad.empty() ? "holds " + std::to_string(counts.size()) + " of the " + std::to_string(n) + " counts"
                                      : "holds '" + bad + "', which is no count"));
      return;
    }
    // Every scan holds the points of the first: counts beyond them would be dropped.
    if (more) {
      Set_Patterns_Error(" Error reading a profile XRDML-DATA file: scan " + std::to_string(k + 1) + " of " +
                         File_Name_Of(unit) + " holds more counts than the " + std::to_string(n) +
                         " of the first scan");
      return;
    }
    for (int i = 0; i < n; ++i) pat.y[i] += static_cast<float>(counts[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < n; ++i) pat.sigma[i] = std::fabs(pat.y[i]);
  Constant_Abscissae(pat, n);
  Y_Extremes(pat, n);
}

}  // namespace gemlat
