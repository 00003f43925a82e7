// PANalytical XRDML files (INSTR 13, extension .xrdml in any case). The file must be
// well-formed XML; its records are searched for the tags of the 2theta axis and of the
// counts, and the counts of all scans are summed point by point on the first axis found.
// The value of a tag is the text of its element as XML gives it (references replaced,
// comments left out, CDATA sections as they stand, over as many records as it takes).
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
constexpr std::string_view Counts_End = "</intensities>";
constexpr std::string_view Start_Tag = "<startPosition>";
constexpr std::string_view End_Tag = "<endPosition>";
// The elements whose text the reader takes, in the order of Xml_Texts' tag numbers.
constexpr std::string_view Value_Tags[] = {Counts_Tag, Start_Tag, End_Tag};

[[noreturn]] void Xrdml_Error(std::string_view what) {
  Write_Screen_Line(" Error reading a profile XRDML-DATA file: " + std::string(what));
  Stop(" Program interrupted");
}

bool Has(const std::string& line, std::string_view tag) { return line.find(tag) != std::string::npos; }

// The text between the end of open and the start of close on one record (to the end of
// the record when close is missing).
std::string_view Between(const std::string& line, std::string_view open, std::string_view close) {
  const std::size_t a = line.find(open) + open.size();
  const std::size_t b = line.find(close, a);
  return std::string_view(line).substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// Reads the record up to one holding tag; false at end of file.
bool Find(std::string& line, std::string_view tag) {
  while (Next_Line(line))
    if (Has(line, tag)) return true;
  return false;
}

// The text of the element of tag k (of Value_Tags) that begins on the record just read, or,
// where the tag stands inside a comment or a CDATA section, the record's text after it up
// to close.
std::string Value_Text(const gemlat::Xml_Texts& xml, std::size_t k, const std::string& line, std::string_view close) {
  if (const gemlat::Xml_Element_Text* e = xml.On_Line(k, gemlat::Line_Reached(Data_Unit))) return e->text;
  return std::string(Between(line, Value_Tags[k], close));
}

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

  // First pass: the number of scans of the measurement, and the whole file, which must be
  // well-formed XML: a file cut inside its data (its closing tags lost) would be read as if
  // whole, its last count cut.
  std::string line, text;
  int scans = 0;
  bool measured = false;
  while (Next_Line(line)) {
    if (!measured && Has(line, Counts_Tag)) ++scans;
    if (Has(line, "</xrdMeasurement>")) measured = true;
    text += line;
    text += '\n';
  }
  const gemlat::Xml_Texts xml = gemlat::Read_Xml_Texts(text, Value_Tags);
  if (!xml.fault.what.empty())
    Xrdml_Error(units::Inquire_Unit(Data_Unit).name + " is not well-formed XML: " + gemlat::Xml_Fault_Text(xml.fault));
  std::string().swap(text);
  units::Rewind(Data_Unit);

  if (!Find(line, "<positions axis=\"2Theta\" unit=\"deg\">"))
    Xrdml_Error("end of file while trying to read Wavelength");
  if (!Find(line, "<startPosition>")) Xrdml_Error("<startPosition> string not found!");
  float thmin = 0.0f, thmax = 0.0f;
  if (!Free_Real(Value_Text(xml, 1, line, "</startPosition>"), thmin)) Xrdml_Error("the start position is not a number");
  if (!Find(line, "<endPosition>")) Xrdml_Error("<endPosition> string not found!");
  if (!Free_Real(Value_Text(xml, 2, line, "</endPosition>"), thmax)) Xrdml_Error("the end position is not a number");

  // Counts of every scan; the first scan fixes the number of points.
  int npts = 0;
  for (int s = 1; s <= scans || scans == 0; ++s) {
    if (scans == 0 || !Find(line, Counts_Tag)) Xrdml_Error("<intensities unit=\"counts\"> string not found!");
    if (const gemlat::Xml_Element_Text* e = xml.On_Line(0, gemlat::Line_Reached(Data_Unit)); e && !e->first_child.empty())
      Xrdml_Error("scan " + std::to_string(s) + " (line " + std::to_string(gemlat::Line_Reached(Data_Unit)) + " of " +
                  units::Inquire_Unit(Data_Unit).name + ") holds the element <" + e->first_child + "> among its counts");
    const std::string counts = Value_Text(xml, 0, line, Counts_End);
    const std::string_view text = counts;
    if (s == 1) {
      std::string_view t = text;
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
      if (Next_Count(text, pos, v)) {
        a.Y(i, n) += v;
        continue;
      }
      // The scan, its line and the count that cannot be read (or how many it holds).
      const std::string where = "error reading the intensities: scan " + std::to_string(s) + " (line " +
                                std::to_string(gemlat::Line_Reached(Data_Unit)) + " of " +
                                units::Inquire_Unit(Data_Unit).name + ")";
      std::size_t b = from;
      while (b < text.size() && Is_Blank(text[b])) ++b;
      if (b >= text.size())
        Xrdml_Error(where + " holds " + std::to_string(i - 1) + " counts, fewer than the " + std::to_string(npts) +
                    " of the first scan");
      Xrdml_Error(where + " holds '" + std::string(text.substr(b, std::min<std::size_t>(pos - b, 30))) + "' for count " +
                  std::to_string(i) + ", which is no number");
    }
    // Every scan holds the points of the first: counts beyond them would be dropped.
    while (pos < text.size() && Is_Blank(text[pos])) ++pos;
    if (pos < text.size())
      Xrdml_Error("scan " + std::to_string(s) + " of " + units::Inquire_Unit(Data_Unit).name +
                  " holds more counts than the " + std::to_string(npts) + " of the first scan");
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
