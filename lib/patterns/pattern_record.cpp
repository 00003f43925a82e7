// The pattern record's storage, the module error state and the shared reader pieces.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/fixed_blocks.h"
#include "lib/patterns/pattern_support.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"

namespace gemlat {

// Keeps the error flag, message and warnings that the pattern readers share, manages the record's
// arrays, and supplies the helpers for reading lines, converting counts and checking sizes. A
// helper that fails stores its message here and returns a failure value, so a reader can simply
// return. Once a line proves unreadable, a latch protects its message from the readers' later,
// less exact ones. A reader therefore has to reset this state before it starts.
bool Err_Patterns = false;
std::string Err_Patterns_Mess(150, ' ');
std::string Patterns_Warning;

namespace {
// A line of the file could not be read since the last reset: its message is the one that
// stands (the readers take the fault for the end of the file, and what they say of the
// data that follow from it is not the cause).
bool Read_Fault = false;
}  // namespace

// The latch is released here too; otherwise one unreadable line would block the messages of every
// later file.
void Reset_Patterns_Error() {
  Err_Patterns = false;
  Read_Fault = false;
  Err_Patterns_Mess.assign(150, ' ');
  Patterns_Warning.clear();
}

// Newlines go between warnings only, so the text has no empty line at either end.
void Add_Patterns_Warning(std::string_view line) {
  if (!Patterns_Warning.empty()) Patterns_Warning += '\n';
  Patterns_Warning += line;
}

// The flag is raised even while the latch holds; only the text is dropped. If a line cannot be
// read and the reader then blames the instrument parameter, the message about the line remains.
void Set_Patterns_Error(std::string_view message) {
  Err_Patterns = true;
  if (!Read_Fault) Err_Patterns_Mess = ftext::Fixed(message, 150);
}

// Without n the count already in the record is used. A given n is stored before the test, so a
// refused count of 0 stays in npts while the arrays keep their former contents.
void Allocate_Diffraction_Pattern(Diffraction_Pattern_Type& pat, std::optional<int> n) {
  if (n) pat.npts = *n;
  if (pat.npts <= 0) {
    Set_Patterns_Error(" Attempt to allocate Diffraction_Pattern with 0-dimension ");
    return;
  }
  const std::size_t m = static_cast<std::size_t>(pat.npts);
  // Each array is freed and made anew, so a re-allocation of the same size still gives
  // fresh contents.
  pat.y.assign(m, 0.0f);
  pat.has_y = pat.y_allocated = true;
  pat.ycalc.assign(m, 0.0f);
  pat.has_ycalc = pat.ycalc_allocated = true;
  pat.background.assign(m, 0.0f);
  pat.has_background = pat.background_allocated = true;
  pat.x.assign(m, 0.0f);
  pat.x_allocated = true;
  pat.sigma.assign(m, 0.0f);
  pat.has_sigma = pat.sigma_allocated = true;
  pat.point_status.assign(m, 1);
  pat.point_status_allocated = true;
  pat.merged_count.assign(m, 0);
}

namespace {
template <class T>
void Free(std::vector<T>& v) {
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<T>().swap(v);
}
}  // namespace

// The mode is matched in any letter case. DATA and DATAS differ only in that DATAS keeps sigma, an
// unknown mode changes nothing, and x and y survive in all modes.
void Purge_Diffraction_Pattern(Diffraction_Pattern_Type& pat, std::string_view mode) {
  const std::string m = To_Upper_Case(mode);
  bool ycalc = false, background = false, sigma = false, status = false;
  if (ftext::Equal(m, "DATA")) {
    ycalc = background = sigma = status = true;
  } else if (ftext::Equal(m, "DATAS")) {
    ycalc = background = status = true;
  } else if (ftext::Equal(m, "RIETV")) {
    status = true;
  } else if (ftext::Equal(m, "GRAPH")) {
    ycalc = background = true;
  } else {
    return;
  }
  // Flags fall together with their storage, because code such as the dispatcher tests them before
  // it touches an array.
  if (ycalc) {
    Free(pat.ycalc);
    pat.has_ycalc = pat.ycalc_allocated = false;
  }
  if (background) {
    Free(pat.background);
    pat.has_background = pat.background_allocated = false;
  }
  if (sigma) {
    Free(pat.sigma);
    pat.has_sigma = pat.sigma_allocated = false;
  }
  if (status) {
    Free(pat.point_status);
    pat.point_status_allocated = false;
  }
}

namespace patterns_detail {

// End of file gives a negative status and no error, as only the caller knows whether more lines
// were due. A positive status records the error here.
int Next_Line(int unit, std::string& line, std::size_t len) {
  int st = units::Read_Record(unit, line);
  if (st > 0 && !Read_Fault) {
    // A line the units refuse (longer than they read, an error of the device) ends no file
    // without a word: the reading fails, naming the line.
    Set_Patterns_Error(" Error in Intensity file: line " + std::to_string(Line_Reached(unit) + 1) + " of " +
                       File_Name_Of(unit) + " cannot be read: " + units::Last_Reason());
    // Set after the message is stored, since Set_Patterns_Error would discard the text if the
    // latch were already on.
    Read_Fault = true;
  }
  if (st != 0) {
    // Emptied so that a caller cannot parse the previous record again by mistake.
    line.clear();
    return st;
  }
  if (line.size() > len) line.resize(len);
  return 0;
}

// Columns 4 to 7 of "ABCDE" give "DE" and two blanks; b below a gives an empty text.
std::string Cols(std::string_view line, int a, int b) {
  std::string out(static_cast<std::size_t>(std::max(0, b - a + 1)), ' ');
  for (int c = a; c <= b; ++c) {
    if (c >= 1 && static_cast<std::size_t>(c) <= line.size()) out[c - a] = line[c - 1];
  }
  return out;
}

// Only blanks are skipped at the front, so a leading tab stays. An all-blank line comes back
// empty.
std::string Left(std::string_view s) {
  std::size_t p = s.find_first_not_of(' ');
  if (p == std::string_view::npos) return {};
  return std::string(ftext::Trim(s.substr(p)));
}

bool Starts(std::string_view line, std::string_view key) {
  return line.size() >= key.size() && line.substr(0, key.size()) == key;
}

bool Contains(std::string_view line, std::string_view key) {
  return line.find(key) != std::string_view::npos;
}

// Converting a float outside the int range is undefined, hence the tests first. 2147483520 is the
// largest float below 2^31. The rest is cut toward zero, 201.5 giving 201, and NaN gives 0, which
// callers refuse as a count.
int Int_Of(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (v <= -2147483520.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int Nint_Of(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return std::numeric_limits<int>::max();
  if (v <= -2147483520.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(std::lround(v));
}

void Constant_Abscissae(Diffraction_Pattern_Type& pat, int n) {
  // Bounded by the array as well, so a count larger than the allocation writes nothing past its
  // end.
  const int m = std::min<int>(n, static_cast<int>(pat.x.size()));
  for (int i = 1; i <= m; ++i) pat.x[i - 1] = pat.xmin + static_cast<float>(i - 1) * pat.step;
}

void Y_Extremes(Diffraction_Pattern_Type& pat, int n) {
  const float huge = std::numeric_limits<float>::max();
  float lo = huge, hi = -huge;
  const int m = std::min<int>(n, static_cast<int>(pat.y.size()));
  for (int i = 0; i < m; ++i) {
    // The running value has to be the first argument: a comparison with NaN is false, so a NaN
    // intensity is passed over instead of becoming the extreme.
    lo = std::min(lo, pat.y[i]);
    hi = std::max(hi, pat.y[i]);
  }
  pat.ymin = lo;
  pat.ymax = hi;
}

// Takes a long long so that a count too large for an int can be tested before it is narrowed. The
// limit itself is accepted.
bool Within_Point_Limit(long long n) {
  if (n <= Max_Pattern_Points) return true;
  Set_Patterns_Error(" Attempt to allocate Diffraction_Pattern with too many points ");
  return false;
}

// The result is read from the shared flag, so an error left from an earlier step also gives false
// even when the allocation worked.
bool Allocate_Checked(Diffraction_Pattern_Type& pat, int n) {
  if (!Within_Point_Limit(n)) return false;
  Allocate_Diffraction_Pattern(pat, n);
  return !Err_Patterns;
}

// Surplus numbers only add a warning; the values already read stand and no error is set.
void Warn_Extra_Values(int unit, std::string_view line, std::size_t read) {
  const std::size_t held = fortio::Count_List_Numbers(line);
  if (held > read)
    Add_Patterns_Warning(fortio::Extra_Values_Note(File_Name_Of(unit), units::Line_Reached(unit), held, read,
                                                   fortio::Has_Digit_Comma(line)));
}

// The three values go straight into the record, so after a failure xmin, step and xmax should not
// be relied on.
bool Read_Range_Line(int unit, Diffraction_Pattern_Type& pat, std::string_view refusal) {
  fortio::Targets t(pat.xmin, pat.step, pat.xmax);
  fortio::List_Rest rest;
  if (const fortio::Status st = units::Read_List_Each_Items(unit, t.view(), rest); !st.ok()) {
    if (Read_Fault) return false;   // a line the units refused: its message stands
    Set_Patterns_Error(std::string(refusal) + " Line " + std::to_string(units::Line_Reached(unit)) + " of " +
                       File_Name_Of(unit) + ": " + fortio::List_Failure_Why(st));
    // Latched so that the reader's own message after the false return does not replace this one,
    // which names the line.
    Read_Fault = true;
    return false;
  }
  if (const std::string note = fortio::List_Rest_Note(File_Name_Of(unit), units::Line_Reached(unit), rest); !note.empty())
    Add_Patterns_Warning(note);
  return true;
}

std::string File_Name_Of(int unit) {
  return std::filesystem::path(units::Inquire_Unit(unit).name).filename().string();
}

bool Tab_Refused(int unit, std::string_view line, std::size_t columns) {
  const std::size_t tab = ftext::Tab_Among_Columns(line, columns);
  if (tab == 0) return false;
  Set_Patterns_Error(" Error in Intensity file: line " + std::to_string(units::Line_Reached(unit)) + " of " +
                     File_Name_Of(unit) + " holds a tab at column " + std::to_string(tab) +
                     ", among the fixed columns of its format");
  return true;
}

// A line takes at least one byte for its end, except a last line without one, hence the plus one.
// A file of 100 bytes read up to byte 40 has room for at most 61 lines.
long long Lines_Room(int unit) {
  const units::Unit_Info info = units::Inquire_Unit(unit);
  if (info.name.empty()) return -1;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(info.name, ec);
  const std::int64_t at = units::Byte_Offset(unit);
  if (ec || at < 0) return -1;   // not a file of known size: the read decides
  return std::max(static_cast<long long>(size) - at, 0LL) + 1;
}

// An unknown size passes, leaving the reading to find a shortage. With 60 bytes left and 10 points
// a line, 610 points pass and 611 are refused. The product is formed in long long so that it does
// not overflow an int.
bool Count_Fits_File(int unit, long long points, int per_line) {
  const long long lines = Lines_Room(unit);
  if (lines < 0 || points <= static_cast<long long>(per_line) * lines) return true;
  Set_Patterns_Error(" The header announces " + std::to_string(points) + " points, more than the rest of " +
                     units::Inquire_Unit(unit).name + " (" + std::to_string(lines - 1) + " bytes) can hold");
  return false;
}

void Clear_Conditions(Diffraction_Pattern_Type& pat) {
  pat.tsample = pat.tsetting = pat.scale = pat.monitor = 0.0f;
}

void Put(std::string& field, std::string_view text) { ftext::Assign(field, text); }

// On success the caller owns the unit and has to close it; a failure leaves no unit open and the
// message set.
int Open_Old_File(const std::string& fname, std::string_view open_error) {
  if (!units::File_Exists(fname)) {
    Set_Patterns_Error(" The file " + fname + " doesn't exist");
    return -1;
  }
  int u = -1;
  Get_Free_Logical_Unit(u);
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  if (u < 0 || units::Open(u, fname, o) != 0) {
    Set_Patterns_Error(std::string(open_error) + fname);
    return -1;
  }
  return u;
}

}  // namespace patterns_detail
}  // namespace gemlat
