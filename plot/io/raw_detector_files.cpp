/*
 * Loads a text file of detector counts and turns it into one profile per detector, appended to the
 * shared profile list. Opening a selection first asks whether to correct for efficiency, then
 * derives the detector count from the name, reads the file, shows the notes and checks each new
 * profile. The reader writes into the slots after the current count and raises that count only
 * once everything has been read. Values the file does not give are replaced by defaults or by
 * those of the line before, mostly with a note. The notes and the efficiency switch are shared
 * state, so the switch must be set before a read.
 */
#include "plot/io/raw_detector_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/units/text_file.h"
#include "plot/ops/profile_list.h"
#include "plot/ops/xspace.h"

namespace grafel {

// Set from the dialog in Open_Raw_Data_File and consulted while reading. When false, all divisors
// become 1 and the counts stay as the file gives them.
bool Efficiency_Correction = false;

namespace {

constexpr char Path_Separator = '/';

// What a free-format read of a line gave: the first value it did not give (v.size() when
// it gave each), why, and whether the line ended before it (no null, no slash).
struct Reals_Read {
  // Zero-based, so 0 means that not even the first value was given.
  std::size_t missing = 0;
  std::string why;
  bool short_line = false;
};

// Free-format (list-directed) reals of the line into v, in order: a null, and the values
// after a slash, a word or the end of the line, keep what v held.
Reals_Read Read_Reals(std::string_view line, std::vector<float>& v) {
  Reals_Read r;
  fortio::String_Source src(line);
  src.As_File();
  fortio::List_Given given;
  // Works on a copy, so places the line leaves out still hold the caller's values.
  std::vector<float> got = v;
  const fortio::Status st = fortio::Read_List_Records(src, std::span<float>(got), given);
  if (st.ok()) {
    r.missing = given.First_Missing();
    if (r.missing < v.size()) r.why = fortio::No_Value_Why(given, r.missing);
  } else {
    // The failing item counts from 1: a failure at item 3 gives missing = 2, with values 0 and 1
    // kept.
    r.missing = st.item >= 1 ? static_cast<std::size_t>(st.item - 1) : 0;
    r.short_line = st.end_of_file();
    r.why = fortio::List_Failure_Why(st);
    // The values before the one that failed were read: those after keep what v held.
    for (std::size_t k = r.missing; k < got.size(); ++k) got[k] = v[k];
  }
  // Infinities and NaN count as not given. The reason is replaced only when such a value comes
  // before the first one already missing, so the earliest problem is the one told.
  for (std::size_t k = 0; k < got.size(); ++k)
    if (!std::isfinite(got[k])) {
      got[k] = v[k];
      if (k < r.missing) r.missing = k, r.why = "value " + std::to_string(k + 1) + " is no number";
    }
  v = got;
  return r;
}

std::vector<std::string>& Notes() {
  static std::vector<std::string> n;
  return n;
}

}  // namespace

// Refers to the live list, which the next read clears; copy it to keep the notes longer.
const std::vector<std::string>& Raw_Data_Notes() { return Notes(); }

// Looks for the marks anywhere in the name, and case matters. The last match wins: a name holding
// both marks gives 20, one with neither gives 50.
int Raw_Detector_Count(std::string_view name) {
  int n = 50;
  if (name.find(".h66") != std::string_view::npos) n = 70;
  if (name.find(".5k7o") != std::string_view::npos) n = 20;
  return n;
}

// The numbers 158 and 1525 must agree with those Open_Raw_Data_File uses to load the dialog and
// read the choice.
void Register_Raw_Data_Dialog() {
  const std::vector<kit::Dialog_Resource> d = {
      {158, "Raw Data (Efficiency Correction)",
       {{.id = 1001, .kind = kit::Ctl_Group_Box, .caption = "Efficiency"},
        {.id = 1525, .kind = kit::Ctl_Radio, .caption = "Correct for Efficiency", .group = 1},
        {.id = 1526, .kind = kit::Ctl_Radio, .caption = "DO NOT correct for Efficiency", .group = 1, .value = 1},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default}}}};
  kit::Register_Dialogs(d);
}

void Read_Raw_Detector_File(std::string_view file_in, int n, int& nperfiles, bool& error, std::string& message) {
  // Failure is assumed until the last statement, so an early return needs only a message. All
  // those returns come before the first profile is touched.
  error = true;
  message.clear();
  Notes().clear();
  const std::string file = ftext::Trimmed(file_in);
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    message = "ERROR 00: File not found";
    return;
  }
  std::string text;
  if (std::filesystem::is_directory(file, ec) || !units::Read_Whole_Text(file, text)) {
    message = "Error open file";
    return;
  }
  // The list must take every detector of the file.
  if (n < 1 || nperfiles + n > Max_Profiles) {
    // Filling the list exactly to Max_Profiles is allowed; a count n below 1 ends here too.
    message = "The maximum number of profiles has been attained!";
    return;
  }
  std::vector<std::string> lines;
  {
    std::size_t a = 0;
    // A file without a final newline still gives its last line, and a final newline adds no empty
    // one. Text beyond 575 characters of a line is dropped before any number is read.
    while (a < text.size()) {
      std::size_t e = text.find('\n', a);
      if (e == std::string::npos) e = text.size();
      std::string l = text.substr(a, e - a);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      for (char& c : l)
        if (c == '\t') c = ' ';
      lines.push_back(l.substr(0, 575));
      a = e + 1;
    }
  }
  std::string folder, name = file;
  // A separator at position 0 does not split: "/a.h66" keeps its whole text as name and has an
  // empty folder.
  if (const std::size_t s = file.find_last_of(Path_Separator); s != std::string::npos && s >= 1) {
    folder = file.substr(0, s);
    name = file.substr(s + 1);
  }
  static const char* const header_messages[12] = {"ERROR: Reading line #1",
                                                  "ERROR: Reading line #2: wavelength",
                                                  nullptr,
                                                  "ERROR: Reading line #4:",
                                                  "ERROR: Reading line #5: detectors shift",
                                                  "ERROR: Reading line #6: alpha1 divergency",
                                                  "ERROR: Reading line #7: monitor value",
                                                  "ERROR: Reading line #8: omega",
                                                  "ERROR: Reading line #9: sample temperature",
                                                  "ERROR: Reading line #10: sample owner",
                                                  nullptr,
                                                  "ERROR: Reading line #12: descriptors"};
  for (std::size_t i = 0; i < 12; ++i)
    if (i >= lines.size()) {
      // Lines 3 and 11 are not tested: a file that ends there fails at the next line read.
      std::size_t j = i;
      while (!header_messages[j]) ++j;
      // The message names the file and where it ends.
      std::string head = header_messages[j];
      // The text added next starts with a colon, so one already there would be doubled.
      if (head.back() == ':') head.pop_back();
      message = head + ": " + name +
                (lines.empty() ? std::string(" is empty")
                               : " ends after line " + std::to_string(lines.size()) + ", before line " + std::to_string(j + 1));
      return;
    }
  // Takes line numbers counted from 1, so callers add 1 to an index into lines.
  const auto where = [&](std::size_t line) { return "line " + std::to_string(line) + " of " + name; };
  float lambda = 0;
  // A line without this mark leaves the wavelength at 0 and adds no note.
  if (const std::size_t p = lines[1].find("lambda :"); p != std::string::npos) {
    std::vector<float> w(1, 0.0f);
    const std::size_t colon = lines[1].find(':');
    const Reals_Read r = Read_Reals(std::string_view(lines[1]).substr(colon + 1), w);
    if (r.missing == 0)
      Notes().push_back(where(2) + ": the wavelength after \"lambda :\" cannot be read (" + r.why + "): it is taken as 0");
    else
      lambda = w[0];
  }
  std::vector<float> eff(static_cast<std::size_t>(n), 1.0f), shift(static_cast<std::size_t>(n), 0.0f);
  if (const Reals_Read r = Read_Reals(lines[3], eff); r.missing < eff.size()) {
    // One missing efficiency discards the whole set, including those that were read, so corrected
    // and uncorrected detectors are not mixed. Shifts, by contrast, are kept one by one.
    std::fill(eff.begin(), eff.end(), 1.0f);
    Notes().push_back(where(4) + ": the " + std::to_string(n) + " detector efficiencies cannot be read (" + r.why +
                      "): every efficiency is taken as 1.0");
  }
  // Also keeps the later division away from zero and negative efficiencies.
  for (float& e : eff)
    if (e <= 0 || !Efficiency_Correction) e = 1.0f;
  // Shifts the line does not give stay 0.
  if (const Reals_Read r = Read_Reals(lines[4], shift); r.missing < shift.size())
    Notes().push_back(where(5) + ": the " + std::to_string(n) + " detector shifts cannot all be read (" + r.why +
                      "): those it does not give are taken as 0");
  // Holds indexes rather than texts, so that notes can still name the file's own line numbers
  // after blank lines are skipped. Data starts at index 12, the 13th line.
  std::vector<std::size_t> data;
  for (std::size_t i = 12; i < lines.size(); ++i)
    if (!ftext::Trimmed(lines[i]).empty()) data.push_back(i);
  const int npts = static_cast<int>(data.size());
  Profile_List& l = Profiles();
  for (int d = 1; d <= n; ++d) {
    Diffraction_Pattern_Type& p = l.profiles[static_cast<std::size_t>(nperfiles + d)];
    Prf_Record& r = l.prf_records[static_cast<std::size_t>(nperfiles + d)];
    // Profile and record are both reset first, so nothing from an earlier use of the slot remains.
    p = Diffraction_Pattern_Type{};
    Clear_Prf_Record(r);
    std::string title = "Detector No. " + fortio::Format("(I6)", d) + " of " + name;
    // Pads a short title with blanks and cuts a long one, giving a fixed width; the other texts
    // padded below follow the same pattern.
    title.resize(180, ' ');
    p.title = title;
    p.npts = npts;
    p.x.assign(static_cast<std::size_t>(npts), 0.0f);
    p.y.assign(static_cast<std::size_t>(npts), 0.0f);
    p.x_allocated = p.y_allocated = p.has_y = true;
    Lambda1(p) = Lambda2(p) = lambda;
    p.scattering_variable = "2theta";
    p.scattering_variable.resize(20, ' ');
    r.prf_file = name.substr(0, 250);
    r.prf_dir = folder;
    r.file_kind = "RAW" + std::string(37, ' ');
  }
  // Missing numbers of a line take the values of the line before (0 before the first).
  // A null, or a slash before them, keeps them as the file's own; a line that ends before its
  // counts is told.
  // The first few such lines are told one by one, the others by their count and the last
  // of them: a file of thousands of them gives a box that fits the screen.
  std::vector<float> values(static_cast<std::size_t>(n) + 2, 0.0f);
  int short_lines = 0;
  std::size_t last_short = 0;
  // values[0] is the 2theta and values[d] the count of detector d. The vector lives outside the
  // loop, which is what carries numbers over from line to line.
  for (int k = 0; k < npts; ++k) {
    const std::size_t at = data[static_cast<std::size_t>(k)];
    const Reals_Read r = Read_Reals(lines[at], values);
    // With n = 50, a line of 31 numbers gives missing = 31 and is told; one of 51 numbers lacks
    // only the extra last element and is not. Nulls and slashes are recognised by those words in
    // the reason, so its wording matters here.
    if (r.missing <= static_cast<std::size_t>(n) && (r.short_line || !r.why.empty()) &&
        r.why.find("null") == std::string::npos && r.why.find("slash") == std::string::npos) {
      if (++short_lines <= fortio::Extra_Value_Lines::Lines_Told)
        Notes().push_back(where(at + 1) + ": the 2theta and the " + std::to_string(n) + " counts cannot all be read (" + r.why +
                          "): those it does not give are taken from the line before");
      else
        last_short = at + 1;
    }
    for (int d = 1; d <= n; ++d) {
      Diffraction_Pattern_Type& p = l.profiles[static_cast<std::size_t>(nperfiles + d)];
      // For a 2theta of 10.0, a shift of 0.25, a count of 200 and an efficiency of 0.5, the point
      // is x = 9.75, y = 400. values itself stays uncorrected, ready to be carried to the next
      // line.
      p.x[static_cast<std::size_t>(k)] = values[0] - shift[static_cast<std::size_t>(d - 1)];
      p.y[static_cast<std::size_t>(k)] = values[static_cast<std::size_t>(d)] / eff[static_cast<std::size_t>(d - 1)];
    }
  }
  if (short_lines > fortio::Extra_Value_Lines::Lines_Told)
    Notes().push_back(std::to_string(short_lines - fortio::Extra_Value_Lines::Lines_Told) + " more lines of " + name +
                      " do not give the 2theta and all the counts, the last of them line " + std::to_string(last_short) +
                      ": those they do not give are taken from the line before");
  for (int d = 1; d <= n; ++d) {
    Diffraction_Pattern_Type& p = l.profiles[static_cast<std::size_t>(nperfiles + d)];
    // With no data lines the limits keep these start values, so the minimum is then above the
    // maximum.
    const float big = std::numeric_limits<float>::max();
    p.xmin = p.ymin = big;
    p.xmax = p.ymax = -big;
    for (int k = 0; k < npts; ++k) {
      p.xmin = std::min(p.xmin, p.x[static_cast<std::size_t>(k)]);
      p.xmax = std::max(p.xmax, p.x[static_cast<std::size_t>(k)]);
      p.ymin = std::min(p.ymin, p.y[static_cast<std::size_t>(k)]);
      p.ymax = std::max(p.ymax, p.y[static_cast<std::size_t>(k)]);
    }
  }
  // Raised last, because the loops above use the old count as the base of their slots.
  nperfiles += n;
  error = false;
}

void Open_Raw_Data_File(std::string_view selection, const std::function<void(const std::string&)>& show) {
  std::string name = ftext::Trimmed(selection).substr(0, std::min<std::size_t>(ftext::Trimmed(selection).size(), 250));
  const std::size_t last = name.find_last_not_of(' ');
  const std::size_t nul = name.find('\0');
  // Drops a doubled terminator: in "a.h66" followed by two NULs, nul is 5 and last is 6, so the
  // first 5 characters remain. A NUL still present after this is taken as a separator between
  // several names.
  if (nul != std::string::npos && last != std::string::npos && nul + 1 == last) name = name.substr(0, last - 1);
  if (name.find('\0') != std::string::npos) {
    show("Trying to select more than one file!");
    return;
  }
  if (!kit::Find_Dialog_Resource(158)) Register_Raw_Data_Dialog();
  kit::WDialogLoad(158);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  // Starts at 2, so the correction stays off if the dialog call leaves the value as it was.
  int choice = 2;
  kit::WDialogGetRadioButton(1525, choice);
  kit::WDialogUnload(158);
  Efficiency_Correction = choice == 1;
  const int n = Raw_Detector_Count(name);
  Profile_List& l = Profiles();
  // Kept so that a failure can return the list to its former length.
  const int old = l.nperfiles;
  bool error = true;
  std::string m;
  {
    kit::Busy_Cursor busy;
    Read_Raw_Detector_File(name, n, l.nperfiles, error, m);
  }
  if (error) {
    show(m);
    l.nperfiles = old;
    return;
  }
  if (!Notes().empty()) {
    std::string said;
    for (const std::string& note : Notes()) said += (said.empty() ? "" : "\r") + note;
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, said, "Raw data file");
  }
  for (int k = old + 1; k <= l.nperfiles; ++k) {
    // Starts as a failure, so a check that sets nothing counts as refused.
    int ierr = -1;
    std::string why;
    Check_Xspace_New_Profile(Profile(k), Record(k), ierr, why);
    if (ierr != 0) {
      show(ftext::Trimmed(why));
      // One refused profile takes back the whole file, including those already accepted: with old
      // = 10 and 50 detectors, 11 to 60 are cleared. The count is restored only afterwards, as it
      // bounds this loop.
      for (int j = old + 1; j <= l.nperfiles; ++j) {
        Clear_Data_Profile(Profile(j));
        Clear_Prf_Record(Record(j));
      }
      l.nperfiles = old;
      return;
    }
  }
}

}  // namespace grafel
