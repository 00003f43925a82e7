#include "refine/run/pattern_temperature.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/patterns/pattern_state.h"
#include "refine/patterns/reader_support.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kTemperatureUnit = 53;

// Characters that continue a file name: a key found next to one is part of a longer name.
bool Name_Char(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '.' || c == '-' || c == '+' || c == '~';
}

// A line of comment: "!" or "#" its first character after the blanks.
bool Comment_Line(std::string_view line) {
  const std::size_t at = line.find_first_not_of(" \t");
  return at != std::string_view::npos && (line[at] == '!' || line[at] == '#');
}

// The temperature after the first TSAMP written with a decimal comma ("30,5"): the free-format
// read would take 30 and pass the rest over.
bool Decimal_Comma_Temperature(std::string_view line) {
  const std::size_t k = line.find("TSAMP");
  if (k == std::string_view::npos) return false;
  std::string_view rest = line.substr(k + 5);
  const std::size_t from = rest.find_first_not_of(" \t");
  if (from == std::string_view::npos) return false;
  rest = rest.substr(from);
  rest = rest.substr(0, rest.find_first_of(" \t"));
  for (std::size_t c = rest.find(','); c != std::string_view::npos; c = rest.find(',', c + 1))
    if (c > 0 && c + 1 < rest.size() && std::isdigit(static_cast<unsigned char>(rest[c - 1])) &&
        std::isdigit(static_cast<unsigned char>(rest[c + 1])))
      return true;
  return false;
}

// Why the temperature after the first TSAMP of a line does not read: a decimal comma, or what
// the free-format read refused in it ("'abc' is no number", "value 1 is a null", "a slash ends
// the values before value 1").
std::string Temperature_Why(std::string_view line) {
  if (line.size() > 132) line = line.substr(0, 132);
  const std::string_view after = line.substr(std::min(line.size(), line.find("TSAMP") + 5));
  if (Decimal_Comma_Temperature(line)) return "a decimal comma: '" + ftext::Visible(ftext::Trim(ftext::Adjustl(after))) + "'";
  float x = 0.0f;
  const fortio::Status st = fortio::Read_List_Each(after, x);
  return st.ok() ? std::string("no temperature follows") : Read_Failure_Why(st, 1);
}

}  // namespace

Temperature_File_Settings& Temperature_File_Data() {
  static Temperature_File_Settings settings;
  return settings;
}

bool Line_Names_File(std::string_view line, std::string_view key) {
  if (key.empty()) return false;
  for (std::size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
    const bool start_ok = at == 0 || !Name_Char(line[at - 1]);
    const std::size_t end = at + key.size();
    const bool end_ok = end >= line.size() || !Name_Char(line[end]);
    if (start_ok && end_ok) return true;
  }
  return false;
}

Tsamp_Line Temperature_Line_Of(std::string_view line, std::string_view key, float& value) {
  if (line.size() > 132) line = line.substr(0, 132);
  if (Comment_Line(line) || !Line_Names_File(line, key) || line.find("TSAMP") == std::string_view::npos)
    return Tsamp_Line::Other;
  // "30,5" is no temperature of 30.
  if (Decimal_Comma_Temperature(line)) return Tsamp_Line::Unreadable;
  bool present = false;
  return reader::Tsamp_Value(line, value, present) ? Tsamp_Line::Value : Tsamp_Line::Unreadable;
}

void Read_Pattern_Temperature(int p) {
  const Temperature_File_Settings& t = Temperature_File_Data();
  if (!t.Temperature_File_Given) return;
  const std::string file(ftext::Trim(t.Temperature_File));
  units::Write_Record(kListing, " => Trying to read temperature in the external file: " + file);
  const Pattern_Files& names = Pcr_Model_State().Head.Files[static_cast<std::size_t>(p - 1)];
  const std::string key = std::string(ftext::Trim(names.Data_Name)) + std::string(ftext::Trim(names.Data_Ext));
  bool ok = false;
  float value = 0.0f;
  units::Open_Options opt;
  opt.status = "old";
  opt.action = "read";
  opt.position = "rewind";
  if (units::Open(kTemperatureUnit, file, opt) == 0) {
    std::string line;
    for (int rc; (rc = units::Read_Record(kTemperatureUnit, line)) >= 0;) {
      if (rc > 0) {
        // The search ends there, and the listing says why.
        units::Write_Record(kListing, " => " + units::Unreadable_Line(kTemperatureUnit));
        break;
      }
      const Tsamp_Line found = Temperature_Line_Of(line, key, value);
      if (found == Tsamp_Line::Other) continue;
      ok = found == Tsamp_Line::Value;
      // The text after the keyword, as the read took it.
      std::string_view cut(line);
      if (cut.size() > 132) cut = cut.substr(0, 132);
      const std::string_view after = cut.substr(std::min(cut.size(), cut.find("TSAMP") + 5));
      const long long at = units::Line_Reached(kTemperatureUnit);
      if (ok) {
        Note_Extra_Values(file, at, after, 1);
      } else {
        const std::string why = Temperature_Why(cut);
        const std::string kept(ftext::Trim(ftext::Adjustl(fortio::Format("(F8.2)", Pattern_Readers()(p).TSAMP))));
        Note_Value_Taken(file, at,
                         "the temperature of pattern " + std::to_string(p) + " after TSAMP cannot be read (" + why +
                             "): it stays " + kept);
      }
      break;
    }
  }
  units::Close(kTemperatureUnit);
  if (ok) {
    Pattern_Readers()(p).TSAMP = value;
    units::Write_Record(kListing, fortio::Format("(A,I3,A,F8.2)", " => The temperature of pattern ", p, " is ", value));
  } else {
    // On the screen too: a series keeps its runs' messages in its log, not their listings.
    const std::string line = fortio::Format("(A,I3,A)", " => Unable to read the temperature of pattern ", p, ":  ") + file;
    units::Write_Record(kListing, line);
    Write_Screen_Line(line);
  }
}

bool Check_Temperature_File(const std::string& file, std::vector<std::string>& why,
                            const std::vector<Temperature_Key>& data_files) {
  const std::string layout = "    Each line of the file names a data file and gives its temperature after TSAMP, as: DATA1.dat TSAMP 10.0";
  units::Open_Options opt;
  opt.status = "old";
  opt.action = "read";
  opt.position = "rewind";
  if (units::Open(kTemperatureUnit, file, opt) != 0) {
    why = {" => The temperature file " + file + " cannot be opened: " + units::Last_Message()};
    return false;
  }
  int n = 0, given = 0;
  std::string line;
  std::vector<std::string> lines;
  for (int rc; (rc = units::Read_Record(kTemperatureUnit, line)) >= 0;) {
    ++n;
    if (rc > 0) {
      why = {" => The temperature file " + file + " cannot be read: " + units::Unreadable_Line(kTemperatureUnit)};
      units::Close(kTemperatureUnit);
      return false;
    }
    if (line.size() > 132) line.resize(132);
    lines.push_back(line);
    const std::string t(ftext::Trim(ftext::Adjustl(line)));
    if (t.empty() || t[0] == '!' || t[0] == '#') continue;
    // A temperature after TSAMP, and a word that is neither the keyword nor a number: the
    // name of the data file.
    float value = 0.0f;
    bool present = false;
    const bool read = reader::Tsamp_Value(line, value, present);
    bool named = false;
    std::istringstream words(t);
    for (std::string w; words >> w && !named;) {
      float x = 0.0f;
      named = w != "TSAMP" && !fortio::Read_List(w, x).ok();
    }
    const std::string at = fortio::Format("(A,A,A,I0)", " => The temperature file ", file, ", line ", n);
    if (present && named && !read) {
      why = {at + ", gives a temperature after TSAMP that cannot be read (" + Temperature_Why(line) + "): " + ftext::Visible(t),
             layout};
      units::Close(kTemperatureUnit);
      return false;
    }
    if (!read || !named) {
      why = {at + ", gives no data file with its temperature: " + ftext::Visible(t), layout};
      units::Close(kTemperatureUnit);
      return false;
    }
    // The runs read the temperature after the first TSAMP of a line, for every data file the
    // line names: a second one would be passed over.
    if (const std::size_t k = line.find("TSAMP"); line.find("TSAMP", k + 5) != std::string::npos) {
      why = {at + ", gives more than one temperature (one line per data file): " + ftext::Visible(t), layout};
      units::Close(kTemperatureUnit);
      return false;
    }
    if (Decimal_Comma_Temperature(line)) {
      why = {at + ", gives its temperature with a decimal comma (the file takes a decimal point): " + ftext::Visible(t), layout};
      units::Close(kTemperatureUnit);
      return false;
    }
    ++given;
  }
  units::Close(kTemperatureUnit);
  if (given == 0) {
    why = {" => The temperature file " + file + " gives no temperature", layout};
    return false;
  }
  // A line names one data file of the series: each run would take its temperature for all.
  {
    int at = 0;
    for (const std::string& l : lines) {
      ++at;
      if (Comment_Line(l)) continue;
      std::vector<std::string> named;
      for (const Temperature_Key& d : data_files)
        if (Line_Names_File(l, d.Key) && std::find(named.begin(), named.end(), d.Key) == named.end()) named.push_back(d.Key);
      if (named.size() < 2) continue;
      why = {" => The temperature file " + file + ", line " + std::to_string(at) + ", names the data files " + named[0] +
                 " and " + named[1] + ": one line per data file",
             layout};
      return false;
    }
  }
  // Each data file as its run looks it up: the first line that names it and holds TSAMP.
  for (const Temperature_Key& d : data_files) {
    float value = 0.0f;
    Tsamp_Line found = Tsamp_Line::Other;
    int at = 0;
    for (const std::string& l : lines) {
      ++at;
      if ((found = Temperature_Line_Of(l, d.Key, value)) != Tsamp_Line::Other) break;
    }
    if (found == Tsamp_Line::Value) continue;
    const std::string which = "the data file " + d.Key + " (number " + std::to_string(d.Number) + " of the series)";
    if (found == Tsamp_Line::Other)
      why = {" => The temperature file " + file + " has no line for " + which, layout};
    else
      why = {" => The temperature file " + file + ", line " + std::to_string(at) + ", gives no temperature for " + which,
             layout};
    return false;
  }
  return true;
}

}  // namespace rivano
