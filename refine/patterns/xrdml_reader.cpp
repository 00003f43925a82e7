// PANalytical XRDML files (INSTR 13, extension .xrdml in any case). The file must be
// well-formed XML; its elements are those of the 2theta axis and of the counts as XML reads
// them (an attribute's value written with a reference or an internal entity is its text),
// and the counts of all scans are summed point by point on the first axis found. The value
// of an element is its text as XML gives it (references replaced, comments left out, CDATA
// sections as they stand, over as many records as it takes).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "lib/patterns/xml_form.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/patterns/observed_pattern_input.h"
#include "refine/patterns/reader_support.h"

namespace rivano {

using namespace reader;

namespace {

constexpr std::string_view Counts_Tag = "<intensities unit=\"counts\">";
constexpr std::string_view Start_Tag = "<startPosition>";
constexpr std::string_view End_Tag = "<endPosition>";
constexpr std::string_view Axis_Tag = "<positions axis=\"2Theta\" unit=\"deg\">";
// The elements whose text the reader takes, in the order of Xml_Texts' tag numbers.
constexpr std::string_view Value_Tags[] = {Counts_Tag, Start_Tag, End_Tag, Axis_Tag};
enum Value_Tag : std::size_t { Counts = 0, Start = 1, End = 2, Axis = 3 };

[[noreturn]] void Xrdml_Error(std::string_view what) {
  Write_Stop_Detail(" Error reading a profile XRDML-DATA file: " + std::string(what));
  Stop(" Program interrupted");
}

bool Has(const std::string& line, std::string_view tag) { return line.find(tag) != std::string::npos; }

// Blanks between counts: those of XML, the line ends that an element over several records
// holds among them.
bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next blank-separated number of text from pos; false when there is none or it is
// not a number.
bool Next_Count(std::string_view text, std::size_t& pos, float& v) {
  while (pos < text.size() && Is_Blank(text[pos])) ++pos;
  if (pos >= text.size()) return false;
  std::size_t end = pos;
  while (end < text.size() && !Is_Blank(text[end])) ++end;
  const char* first = text.data() + pos;
  if (*first == '+') ++first;
  const auto r = std::from_chars(first, text.data() + end, v);
  const bool ok = r.ec == std::errc() && r.ptr == text.data() + end && std::isfinite(v);
  pos = end;
  return ok;
}

}  // namespace

void Read_Xrdml_Data(int n) {
  Observed_Pattern_Values& p = Pattern_Readers()(n);
  Pattern_Arrays_Type& a = Arrays();
  const int maxp = Max_Point();
  const std::string file = units::Inquire_Unit(Data_Unit).name;

  // The whole file, which must be well-formed XML (a file cut inside its data, its closing
  // tags lost, would be read as if whole, its last count cut), and the line of the end of
  // its measurement: the scans are those before it.
  std::string line, text;
  long long measurement_end = 0;
  while (Next_Line(line)) {
    if (measurement_end == 0 && Has(line, "</xrdMeasurement>")) measurement_end = gemlat::Line_Reached(Data_Unit);
    text += line;
    text += '\n';
  }
  const gemlat::Xml_Texts xml = gemlat::Read_Xml_Texts(text, Value_Tags);
  if (!xml.fault.what.empty()) Xrdml_Error(file + " is not well-formed XML: " + gemlat::Xml_Fault_Text(xml.fault));
  std::string().swap(text);

  // The elements as XML gives them (an attribute's value written with a reference or an
  // entity is its text): the first 2theta axis, its start and end positions after it, then
  // the counts of every scan of the measurement.
  const std::size_t none = xml.elements.size();
  const std::size_t axis = xml.Next(Axis);
  if (axis == none)
    Xrdml_Error("end of file while trying to read Wavelength: " + file + " holds no element " + std::string(Axis_Tag));
  const std::size_t start = xml.Next(Start, axis + 1);
  const std::string after_axis = " in " + file + " after its 2theta axis (line " + std::to_string(xml.elements[axis].line) + ")";
  if (start == none) Xrdml_Error("<startPosition> string not found!" + after_axis);
  float thmin = 0.0f, thmax = 0.0f;
  if (!Free_Real(xml.elements[start].text, thmin)) Xrdml_Error("the start position is not a number");
  const std::size_t end = xml.Next(End, start + 1);
  if (end == none) Xrdml_Error("<endPosition> string not found!" + after_axis);
  if (!Free_Real(xml.elements[end].text, thmax)) Xrdml_Error("the end position is not a number");
  int scans = 0;
  for (std::size_t k = xml.Next(Counts); k != none; k = xml.Next(Counts, k + 1))
    if (measurement_end == 0 || xml.elements[k].line < measurement_end) ++scans;

  // Counts of every scan; the first scan fixes the number of points.
  int npts = 0;
  std::size_t at = end;
  for (int s = 1; s <= scans || scans == 0; ++s) {
    at = scans == 0 ? none : xml.Next(Counts, at + 1);
    if (at == none)
      Xrdml_Error("<intensities unit=\"counts\"> string not found!" +
                  (scans == 0 ? " " + file + " holds no counts" : " " + file + " holds the counts of scan " +
                                                                       std::to_string(s) + " before its 2theta axis"));
    const gemlat::Xml_Element_Text& e = xml.elements[at];
    if (!e.first_child.empty())
      Xrdml_Error("scan " + std::to_string(s) + " (line " + std::to_string(e.line) + " of " + file +
                  ") holds the element <" + e.first_child + "> among its counts");
    const std::string_view counts = e.text;
    if (s == 1) {
      std::string_view t = counts;
      while (!t.empty() && Is_Blank(t.front())) t.remove_prefix(1);
      while (!t.empty() && Is_Blank(t.back())) t.remove_suffix(1);
      long long items = 1;
      for (std::size_t i = 1; i < t.size(); ++i)
        if (!Is_Blank(t[i]) && Is_Blank(t[i - 1])) ++items;
      if (items > maxp) Too_Many_Points(items);
      npts = static_cast<int>(items);
      if (npts < 2) Xrdml_Error("a scan needs at least two points");
      for (int i = 1; i <= npts; ++i) a.Y(i, n) = 0.0f;
    }
    std::size_t pos = 0;
    for (int i = 1; i <= npts; ++i) {
      float v = 0.0f;
      const std::size_t from = pos;
      if (Next_Count(counts, pos, v)) {
        a.Y(i, n) += v;
        continue;
      }
      // The scan, its line and the count that cannot be read (or how many it holds).
      const std::string where =
          "error reading the intensities: scan " + std::to_string(s) + " (line " + std::to_string(e.line) + " of " + file + ")";
      std::size_t b = from;
      while (b < counts.size() && Is_Blank(counts[b])) ++b;
      if (b >= counts.size())
        Xrdml_Error(where + " holds " + std::to_string(i - 1) + " counts, fewer than the " + std::to_string(npts) +
                    " of the first scan");
      Xrdml_Error(where + " holds '" + std::string(counts.substr(b, std::min<std::size_t>(pos - b, 30))) + "' for count " +
                  std::to_string(i) + ", which is no number");
    }
    // Every scan holds the points of the first: counts beyond them would be dropped.
    while (pos < counts.size() && Is_Blank(counts[pos])) ++pos;
    if (pos < counts.size())
      Xrdml_Error("scan " + std::to_string(s) + " of " + file + " holds more counts than the " + std::to_string(npts) +
                  " of the first scan");
  }
  p.THMIN = thmin;
  p.THMAX = thmax;
  p.NPTS = npts;
  p.STEP = (thmax - thmin) / static_cast<float>(npts - 1);
  if (!std::isfinite(p.STEP) || p.STEP == 0.0f) Xrdml_Error("the 2theta axis has no extent");
  for (int i = 1; i <= npts; ++i) {
    a.VAR(i, n) = a.Y(i, n) <= 1.0e-5f ? 1.0f : a.Y(i, n);
    a.TXV(i, n) = p.THMIN + static_cast<float>(i - 1) * p.STEP;
  }
}

}  // namespace rivano
