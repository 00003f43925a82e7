#include "refine/drive/sequential_mode.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/fortio/fortio.h"
#include "platform/os/command_line.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/lsq/pattern_statistics.h"
#include "refine/run/pattern_temperature.h"
#include "refine/drive/run_cycles.h"
#include "refine/drive/run_driver.h"

namespace rivano {
namespace {

constexpr int kLogUnit = 34;

std::string Left(std::string_view s) { return std::string(ftext::Trim(ftext::Adjustl(s))); }

// The first word of s (a word in double quotes, a name with a blank, whole); s becomes the
// left-adjusted rest. False, s left as it was, when nothing follows the word.
bool Take_Word(std::string& s, std::string& word) {
  std::string rest = s;
  std::string w = osys::Take_Command_Word(rest);
  if (rest.empty()) return false;
  word = std::move(w);
  s = std::move(rest);
  return true;
}

bool Yes(char c) { return c == 'Y' || c == 'y'; }

}  // namespace

void Split_Data_Code(const std::string& code, Sequential_Settings& s) {
  // The first '.' of the file's own name: a folder in front ("../data/yy") keeps its dots.
  const std::size_t slash = code.find_last_of("/\\");
  const std::size_t dot = code.find('.', slash == std::string::npos ? 0 : slash + 1);
  if (dot == std::string::npos) {
    s.Data_Template = code;
    s.Data_Extension = ".dat";
  } else {
    s.Data_Template = code.substr(0, dot);
    s.Data_Extension = code.substr(dot, 6);
  }
}

std::string Integer_Width_Format(int n, int* digits) {
  // Zero and negative numbers are written as they are too: a series may start at 0.
  const int k = static_cast<int>(std::to_string(n).size());
  if (digits != nullptr) *digits = k;
  return "(a,i" + std::to_string(k) + ")";
}

bool Parse_Sequential_Line(std::string_view line, Sequential_Settings& s, std::string& rest_out, bool console_answer) {
  std::string rest = Left(line);
  std::string data;
  rest_out = rest;
  // A word in quotes that holds nothing or only blanks ("") names no file: refused with the
  // line, not run as the files ".pcr" and ".log".
  if (!Take_Word(rest, s.Control_Code) || s.Control_Code.empty()) return false;
  rest_out = rest;
  if (!Take_Word(rest, data) || data.empty()) return false;
  rest_out = rest;
  int first = 0, last = 0;
  if (rest.empty() || !fortio::Read_List(rest, first, last).ok()) return false;
  s.First = first;
  s.Last = last;
  Split_Data_Code(data, s);
  std::string word;
  for (int k = 0; k < 2; ++k) {
    if (!Take_Word(rest, word)) rest.clear();
  }
  // Five option characters, whatever they are; blanks between them do not count.
  bool* flags[] = {&s.Save_PRF_Files, &s.Save_HKL_Files, &s.Save_MIC_Files, &s.Save_DIS_Files, &s.Save_CALC_Files};
  for (bool* f : flags) {
    *f = !rest.empty() && Yes(rest[0]);
    if (!rest.empty()) rest = Left(rest.substr(1));
  }
  if (const std::size_t t = rest.find("-temp"); t != std::string::npos) {
    s.Temperature_File = Left(rest.substr(t + 5));
    // A name with a blank stands in double quotes.
    if (!s.Temperature_File.empty() && s.Temperature_File[0] == '"') {
      std::string name = s.Temperature_File;
      s.Temperature_File = osys::Take_Command_Word(name);
    }
    s.Temperature_File_Given = true;
    rest = Left(rest.substr(0, t));
  }
  if (console_answer && !rest.empty()) {
    if (rest[0] == 'n' || rest[0] == 'N') s.Final_Enter_Prompt = false;
    rest = Left(rest.substr(1));
  }
  if (!rest.empty()) {
    int count = 0;
    s.Start_Count = fortio::Read_List(rest, count).ok() ? count : 0;
  }
  return true;
}

std::string Sequential_Data_Code(const Sequential_Settings& s, int n, int width) {
  if (width <= 0 || n < 0) return s.Data_Template + std::to_string(n);
  return s.Data_Template + fortio::Format("(I" + std::to_string(width) + "." + std::to_string(width) + ")", n);
}

namespace {

// The numbers of the series whose data files are in the folder of the template, read from
// its listing (a probe of each name of a long series would cost a look-up each): per number,
// 0 when its file is in plain digits, otherwise the widths of its forms with leading zeros.
// False when the folder cannot be listed.
bool Series_Files(const Sequential_Settings& s, int lo, int hi, std::map<int, std::vector<int>>& found) {
  namespace fs = std::filesystem;
  const fs::path t(s.Data_Template);
  const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
  // A template that ends in a folder separator ("scans/") numbers the files of that folder.
  const std::string base = t.filename().string(), ext = s.Data_Extension;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  for (const fs::directory_entry& e : it) {
    const std::string name = e.path().filename().string();
    if (name.size() <= base.size() + ext.size() || name.compare(0, base.size(), base) != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
      continue;
    const std::string digits = name.substr(base.size(), name.size() - base.size() - ext.size());
    const bool negative = digits[0] == '-';
    const std::size_t first = negative ? 1 : 0;
    if (digits.size() == first || digits.size() - first > 9 ||
        digits.find_first_not_of("0123456789", first) != std::string::npos)
      continue;
    const long long v = std::stoll(digits);
    if (v < lo || v > hi) continue;
    const int n = static_cast<int>(v);
    if (digits == std::to_string(n)) found[n].push_back(0);
    else if (!negative && digits.size() <= 8) found[n].push_back(static_cast<int>(digits.size()));
  }
  return true;
}

}  // namespace

int Sequential_Number_Width(const Sequential_Settings& s, bool multi_pattern, std::string* last_tried) {
  const int m = std::min(s.First, s.Last), top = std::max(s.First, s.Last);
  int d = 0;
  (void)Integer_Width_Format(m, &d);
  if (multi_pattern || osys::File_Exists(Sequential_Data_Code(s, m, 0) + s.Data_Extension)) return 0;
  std::string tried = Sequential_Data_Code(s, m, 0) + s.Data_Extension;
  // A negative number has no form with leading zeros.
  if (m >= 0) {
    for (int w = 8; w > d; --w) {
      tried = Sequential_Data_Code(s, m, w) + s.Data_Extension;
      if (osys::File_Exists(tried)) return w;
    }
  }
  // The first file of the series is not there: the numbering is that of the first number
  // whose file is, plain digits before leading zeros and the wider form first.
  std::map<int, std::vector<int>> found;
  if (top > m && Series_Files(s, m + 1, top, found)) {
    for (const auto& [n, widths] : found) {
      std::vector<int> w = widths;
      std::sort(w.begin(), w.end(), [](int a, int b) { return b != 0 && (a == 0 || a > b); });
      for (int width : w)
        if (osys::File_Exists(Sequential_Data_Code(s, n, width) + s.Data_Extension)) return width;
    }
  }
  if (last_tried != nullptr) *last_tried = tried;
  return -1;
}

std::vector<std::pair<std::string, std::string>> Sequential_Copies(const Sequential_Settings& s, const std::string& data,
                                                                   int phases, bool multi,
                                                                   const std::vector<std::string>& pattern_data) {
  std::vector<std::pair<std::string, std::string>> c;
  const std::string& code = s.Control_Code;
  const int npatt = static_cast<int>(pattern_data.size());
  if (s.Save_PRF_Files) {
    if (!multi) c.emplace_back(code + ".prf", data + ".prf");
    else
      for (int j = 1; j <= npatt; ++j)
        c.emplace_back(code + "_" + std::to_string(j) + ".prf", pattern_data[static_cast<std::size_t>(j - 1)] + ".prf");
  }
  // The reflection list of the patterns (every phase, one file of each pattern), which the
  // series has its runs write.
  if (s.Save_HKL_Files) {
    if (!multi) c.emplace_back(code + ".hkl", data + ".hkl");
    else
      for (int j = 1; j <= npatt; ++j)
        c.emplace_back(code + "_" + std::to_string(j) + ".hkl", pattern_data[static_cast<std::size_t>(j - 1)] + ".hkl");
  }
  // The phase number as the run's own files write it: two digits from phase 10 on.
  for (int i = 1; i <= phases; ++i) {
    const std::string p = std::to_string(i);
    if (s.Save_HKL_Files) {
      if (!multi) c.emplace_back(code + p + ".hkl", data + "_" + p + ".hkl");
      else
        for (int j = 1; j <= npatt; ++j)
          c.emplace_back(code + p + "_" + std::to_string(j) + ".hkl",
                         pattern_data[static_cast<std::size_t>(j - 1)] + "_" + p + ".hkl");
    }
    if (s.Save_MIC_Files) {
      c.emplace_back(code + p + ".mic", data + "_" + p + ".mic");
      c.emplace_back(code + "_strain_" + p + ".str", data + "_strain_" + p + ".str");
      c.emplace_back(code + "_size_" + p + ".siz", data + "_size_" + p + ".siz");
    }
    if (s.Save_DIS_Files) c.emplace_back(code + "_" + p + ".dis", data + "_" + p + ".dis");
  }
  return c;
}

int& Sequential_File_Number() {
  static int n = 0;
  return n;
}

void Open_Sequential_Log(const Sequential_Settings& s, const std::vector<std::string>& banner) {
  const std::string& code = s.Control_Code;
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  if (units::Open(kLogUnit, code + ".log", o) != 0) {
    Message_Unit = units::STDOUT_UNIT;
    Show_Stop_Warning_Box(" => Error opening file: " + code + ".log Unit:34", true);
    return;
  }
  units::Write_Record(kLogUnit, "");
  units::Write_Record(kLogUnit, "");
  for (const std::string& l : banner) units::Write_Record(kLogUnit, l);
  units::Write_Record(kLogUnit, " => Analysis of data files of code: " + s.Data_Template);
  units::Write(kLogUnit, "(A,I4,A,I4)", "    between  numbers ", s.First, " and ", s.Last);
  units::Write_Record(kLogUnit, " => The code of the starting *.pcr file is:" + code);
}

void Sequential_Refusal_Line(std::string_view line, const std::function<void(std::string_view)>& screen) {
  screen(line);
  if (units::Inquire_Unit(kLogUnit).opened) units::Write_Record(kLogUnit, line);
  // The screen of a series is the program's standard output, whatever unit its runs write to.
  const int unit = Message_Unit;
  Message_Unit = units::STDOUT_UNIT;
  Write_Error_Line(line);
  Message_Unit = unit;
}

bool Sequential_Inputs_Usable(const Sequential_Settings& s, int width, bool multi,
                              const std::function<void(std::string_view)>& screen) {
  if (!s.Temperature_File_Given) return true;
  std::vector<Temperature_Key> data_files;
  if (!multi) {
    const int step = s.Last < s.First ? -1 : 1;
    for (int n = s.First;; n += step) {
      const std::string data = Sequential_Data_Code(s, n, width) + s.Data_Extension;
      if (osys::File_Exists(data)) data_files.push_back({data, n});
      if (n == s.Last) break;
    }
  }
  std::vector<std::string> why;
  if (Check_Temperature_File(s.Temperature_File, why, data_files)) return true;
  for (const std::string& l : why) Sequential_Refusal_Line(l, screen);
  return false;
}

std::function<bool()>& Series_Stop_Asked() {
  static std::function<bool()> asked;
  return asked;
}

int Run_Sequential_Series(const Sequential_Settings& s, int width, bool multi, const std::function<void(std::string_view)>& screen,
                          const Sequential_Run_Guard& guard, Sequential_Outcome* outcome) {
  const std::string& code = s.Control_Code;
  const int step = s.Last < s.First ? -1 : 1;
  const int unit_before = Message_Unit;
  Run_Request request;
  request.Code = code;
  request.Sequential = true;
  request.Multi_Pattern = multi;
  request.Data_Ext = s.Data_Extension;
  request.Sequential_Calc_Output = s.Save_CALC_Files;
  request.Keep_Reflection_Lists = s.Save_HKL_Files;
  // The set-up of every run takes each pattern's temperature from the "-temp" file.
  request.Temperature_File = Temperature_File_Settings{s.Temperature_File_Given, s.Temperature_File};
  int processed = 0;
  Sequential_Outcome out;
  for (int n = s.First;; n += step) {
    // Before each number but the first: the user may have asked to leave.
    if (n != s.First && Series_Stop_Asked() && Series_Stop_Asked()()) {
      const std::string line = " => The series is stopped after number " + std::to_string(n - step) + ", as the user asked: " +
                               (n == s.Last ? "number " + std::to_string(s.Last) + " is"
                                            : "numbers " + std::to_string(n) + " to " + std::to_string(s.Last) + " are") +
                               " not run";
      screen(line);
      units::Write_Record(kLogUnit, line);
      break;
    }
    const std::string data = Sequential_Data_Code(s, n, width);
    if (multi || osys::File_Exists(data + s.Data_Extension)) {
      request.Data_Name = data;
      request.Sequential_Run_Counter = Sequential_File_Number();
      Message_Unit = kLogUnit;
      Last_Cycle_Summary() = Cycle_Summary{};
      const bool ended = guard ? guard([&] { Run_Refinement(request); }) : (Run_Refinement(request), true);
      if (!ended) {
        // The stop closed every file of the run, the log with them: it goes on after the
        // run's last line. The reason stands there, at the end of the run's messages.
        units::Open_Options o;
        o.action = "write";
        o.position = "append";
        units::Open(kLogUnit, code + ".log", o);
        Message_Unit = kLogUnit;
      }
      // Cycles that ended without their results (a singular matrix) wrote none of the run's
      // files: what stands under the code's name is the run's before.
      if (!ended || Last_Cycle_Summary().Abnormal_End != 0) {
        osys::Delete_File(code + ".out");
        osys::Delete_File(code + ".sum");
        if (!ended && Run_Stopped_On_Control_File()) {
          out.Control_File_Stop = true;
          Sequential_Refusal_Line(" => The series stops: the run of its control file " + code +
                                      ".pcr stopped before the data file " + data + s.Data_Extension +
                                      " was read, on an error given in " + code + ".log; " +
                                      (n == s.Last ? "number " + std::to_string(n) + " is"
                                                   : "numbers " + std::to_string(n) + " to " + std::to_string(s.Last) +
                                                         " are") +
                                      " not run",
                                  screen);
          units::Write_Record(kLogUnit, std::string(80, '-'));
          break;
        }
        ++out.Failed;
        Sequential_Refusal_Line(" => The run of the data file " + data + s.Data_Extension + " (number " + std::to_string(n) +
                                    " of the series) stopped on an error, given in " + code +
                                    ".log: it is passed over",
                                screen);
        units::Write_Record(kLogUnit, std::string(80, '-'));
        if (n == s.Last) break;
        continue;
      }
      ++Sequential_File_Number();
      ++processed;
      const float chi2 = Pattern_Stats(1).A.Chi2;
      if (!multi) {
        screen(ftext::Fixed("      ## Rivano processing " + data + s.Data_Extension, 69) + ": Chi2 = " +
               fortio::Format("(E12.3)", chi2));
      } else {
        screen(ftext::Fixed("      ## Rivano processing sequential multi_pattern file number: " +
                                fortio::Format("(I3)", Sequential_File_Number()),
                            71) +
               ": Chi2 = " + fortio::Format("(E12.3)", chi2));
      }
      osys::Delete_File(code + ".out");
      osys::Delete_File(code + ".sum");
      const Run_Header& h = Pcr_Model_State().Head;
      std::vector<std::string> pattern_data;
      for (int j = 1; j <= std::clamp(h.NPATT, 1, lim::NPATT); ++j)
        pattern_data.emplace_back(ftext::Trim(h.Files[static_cast<std::size_t>(j - 1)].Data_Name));
      for (const auto& [from, to] : Sequential_Copies(s, data, std::clamp(h.Nph, 0, NPHT), multi, pattern_data)) {
        if (!osys::File_Exists(from) || osys::Copy_File(from, to)) continue;
        ++out.Copies_Failed;
        Sequential_Refusal_Line(" => The file " + from + " of the run of " + data + s.Data_Extension +
                                    " cannot be kept as " + to + ": " + osys::Last_Error(),
                                screen);
      }
      units::Write_Record(kLogUnit, std::string(80, '-'));
    } else {
      Sequential_Refusal_Line(" => The data file " + data + s.Data_Extension + " does not exist: number " +
                                  std::to_string(n) + " of the series is passed over",
                              screen);
    }
    if (n == s.Last) break;
  }
  if (outcome != nullptr) *outcome = out;
  Message_Unit = unit_before;
  // What the series gave its runs is not left behind it.
  End_Of_Run().Sequential_Calc_Output = false;
  Temperature_File_Data() = Temperature_File_Settings{};
  return processed;
}

}  // namespace rivano
