/*
 * Changes loaded profiles in place, without making new ones. Dialog 159 adds a shift to x and
 * multiplies y for the ticked profiles, and each Apply is also booked in running totals kept in
 * the record, which a button writes to a file. The efficiency correction instead works point by
 * point: it reads an x term and a divisor for each point number from a file chosen by the user and
 * applies them to the loaded profiles. In both, limits, reflection positions, excluded regions and
 * variances are carried along with the points. Profile and point numbers count from 1.
 */
#include "plot/ops/scaling.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "plot/ops/profile_list.h"
#include "plot/ops/smoothing.h"

namespace grafel {

// Returns the record's own total, so callers change it in place; Apply adds to this one and
// multiplies the next.
float& Shift_Accumulator(int k) { return Record(k).shift_total; }
float& Multiplier_Accumulator(int k) { return Record(k).multiplier_total; }

namespace {

void Refresh() {
  if (Operation_Hooks().refresh) Operation_Hooks().refresh();
}

// Every x-bound value of profile k moved by s: the points, the limits, the reflection
// positions and the excluded regions.
void Shift_Profile(int k, float s) {
  Diffraction_Pattern_Type& p = Profile(k);
  Prf_Record& r = Record(k);
  for (float& v : p.x) v += s;
  p.xmin += s;
  p.xmax += s;
  for (float& v : r.refl_pos) v += s;
  for (int j = 0; j < std::clamp(r.nexcl, 0, Max_Excluded); ++j) {
    r.excl_low[static_cast<std::size_t>(j)] += s;
    r.excl_high[static_cast<std::size_t>(j)] += s;
  }
}

// Variances scale with the square of the factor: with m = 3 an intensity of 10 becomes 30 and its
// variance of 4 becomes 36. The limits are scaled rather than searched again, and a negative m
// turns them round, hence the swap.
void Scale_Profile(int k, float m) {
  Diffraction_Pattern_Type& p = Profile(k);
  for (float& v : p.y) v *= m;
  for (float& v : p.sigma) v *= m * m;
  p.ymin *= m;
  p.ymax *= m;
  if (p.ymin > p.ymax) std::swap(p.ymin, p.ymax);
}

// One line per profile, with the profile number in the first column. The total multiplier goes out
// as its inverse, a divisor: 4 is written as 0.25000.
void Write_Totals(int rows) {
  std::string text;
  for (int k = 1; k <= rows; ++k)
    text += fortio::Format("(I5,2F14.5)", k, Shift_Accumulator(k), 1.0f / Multiplier_Accumulator(k)) + "\n";
  (void)osys::Write_File_Atomically("grafel-2006.eff", text);
}

}  // namespace

void Register_Scaling_Dialog() {
  const std::vector<kit::Grid_Column> columns = {{kit::Col_String, "Filename", "", {}},
                                                 {kit::Col_Check_Box, "Sel", "", {}},
                                                 {kit::Col_Real, "X-Shift", "(F10.4)", {}},
                                                 {kit::Col_Real, "Y-Multiplier", "(F12.6)", {}}};
  const std::vector<kit::Dialog_Resource> d = {
      {159, "Multiply Y / Shift X",
       {{.id = 1008, .kind = kit::Ctl_Label, .caption = "Multiply-Y / Shift-X patterns by user given values"},
        {.id = 1527, .kind = kit::Ctl_Grid, .columns = columns},
        {.id = 1530, .kind = kit::Ctl_Real_Edit, .caption = "0.0000", .format = "(F10.4)"},
        {.id = 1531, .kind = kit::Ctl_Real_Edit, .caption = "1.0000", .format = "(F10.4)"},
        {.id = 1666, .kind = kit::Ctl_Real_Edit, .caption = "0.0000", .format = "(F10.4)"},
        {.id = 1332, .kind = kit::Ctl_Push_Button, .caption = "Select All"},
        {.id = 1333, .kind = kit::Ctl_Push_Button, .caption = "Deselect All"},
        {.id = 1528, .kind = kit::Ctl_Push_Button, .caption = "Set X-Shift"},
        {.id = 1529, .kind = kit::Ctl_Push_Button, .caption = "Set Y-Multiplier"},
        {.id = 1665, .kind = kit::Ctl_Push_Button, .caption = "Set Y-Multipliers to normalize maxima to the given value"},
        {.id = 1532, .kind = kit::Ctl_Push_Button, .caption = "Apply"},
        {.id = 1533, .kind = kit::Ctl_Push_Button, .caption = "Close"},
        {.id = 1534, .kind = kit::Ctl_Push_Button, .caption = "Save Shifts/Mult"}}}};
  kit::Register_Dialogs(d);
}

// Runs the dialog until it is closed, and Apply may be pressed several times. The grid starts at
// shift 0 and multiplier 1, which change nothing, so a ticked row left alone keeps its profile as
// it is.
void Scale_Shift_Profiles(int& status, std::string& message) {
  if (!kit::Find_Dialog_Resource(159)) Register_Scaling_Dialog();
  const int n = Profiles().nperfiles;
  kit::WDialogLoad(159);
  kit::WGridRows(1527, n);
  for (int k = 1; k <= n; ++k) {
    kit::WGridPutCellString(1527, 1, k, ftext::Trimmed(Record(k).prf_file));
    kit::WGridPutCellCheckBox(1527, 2, k, 0);
    kit::WGridPutCellReal(1527, 3, k, 0.0);
    kit::WGridPutCellReal(1527, 4, k, 1.0);
  }
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  status = 0;
  message.clear();
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0) {
      message = "Cancelled";
      break;
    }
    if (kind == kit::Msg_Expose) {
      Refresh();
      continue;
    }
    if (msg.win != 159) continue;
    if (kind == kit::Msg_Close_Request) {
      message = "Cancelled";
      break;
    }
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(159);
    const int b = msg.value1;
    if (b == 1332 || b == 1333) {
      for (int k = 1; k <= n; ++k) kit::WGridPutCellCheckBox(1527, 2, k, b == 1332 ? 1 : 0);
    } else if (b == 1528 || b == 1529) {
      double v = 0;
      kit::WDialogGetReal(b == 1528 ? 1530 : 1531, v);
      for (int k = 1; k <= n; ++k) kit::WGridPutCellReal(1527, b == 1528 ? 3 : 4, k, v);
    } else if (b == 1665) {
      // The multiplier is the target over the current maximum: 100 over a ymax of 250 puts 0.4 in
      // the grid. The profile itself changes only at Apply.
      double v = 0;
      kit::WDialogGetReal(1666, v);
      // A profile without a maximum above 0 cannot be normalised: its multiplier stays.
      for (int k = 1; k <= n; ++k)
        if (Profile(k).ymax > 0) kit::WGridPutCellReal(1527, 4, k, v / Profile(k).ymax);
    } else if (b == 1532) {
      std::vector<int> ticks;
      kit::WGridGetCheckBox(1527, 2, ticks);
      if (std::find(ticks.begin(), ticks.end(), 1) == ticks.end()) {
        message = "ERROR: No profile selected to multiply";
        break;
      }
      for (int k = 1; k <= std::min<int>(n, static_cast<int>(ticks.size())); ++k) {
        if (ticks[static_cast<std::size_t>(k - 1)] != 1) continue;
        float s = 0, m = 1;
        kit::WGridGetCellReal(1527, 3, k, s);
        kit::WGridGetCellReal(1527, 4, k, m);
        Shift_Profile(k, s);
        Scale_Profile(k, m);
        // The totals follow what was done to the points. The grid keeps its values, so a second
        // Apply with shift 0.1 moves the points again and the total stands at 0.2.
        Shift_Accumulator(k) += s;
        Multiplier_Accumulator(k) *= m;
      }
      Refresh();
    } else if (b == 1534) {
      Write_Totals(kit::Grid_Rows(1527));
    } else if (b == 1533) {
      message = "Cancelled";
      break;
    }
  }
  // Each way out of the loop has set a message, and the status is -1 even after an Apply, whose
  // changes stay.
  status = -1;
  kit::WDialogUnload(159);
}

namespace {

// One read of the efficiency file: file names the file in the words of a record that does
// not give its values (none: nothing is told).
bool Read_Efficiency_Records(std::string_view text, int n, std::vector<float>& dx, std::vector<float>& e,
                             std::string& message, const std::string& file, std::vector<std::string>* notes) {
  // Both tables are filled in local vectors and swapped into dx and e only at the end, so a
  // refusal leaves the caller's tables untouched. Their length is n + 1 because index 0 is unused.
  // Points without a record keep x term 0 and divisor 1, which correct nothing.
  std::vector<float> d(static_cast<std::size_t>(std::max(n, 0)) + 1, 0.0f), f(d.size(), 1.0f);
  std::size_t a = 0;
  long long line_number = 0;
  static const char* const names[3] = {"point number", "x term", "divisor"};
  // The records that do not give all their values: the first few are told one by one, the
  // others by their count and the last of them.
  int told = 0, more = 0;
  long long last_more = 0;
  for (int rec = 1; rec <= n && a < text.size(); ++rec) {
    std::size_t b = text.find('\n', a);
    if (b == std::string_view::npos) b = text.size();
    std::string_view line = text.substr(a, b - a);
    a = b + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A blank line holds no values: the read goes on with the next one, as a free-format
    // read of the three numbers does.
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
      // Blank lines do not use up one of the n records, though line_number still counts them so
      // that messages name the true line.
      --rec;
      continue;
    }
    const std::string where = "line " + std::to_string(line_number) + " of " + file;
    int j = 0;
    float x = 0, v = 0;
    fortio::Targets t(j, x, v);
    fortio::String_Source src(line);
    src.As_File();
    fortio::List_Rest rest;
    fortio::List_Given given;
    const fortio::Status st = fortio::Read_List_Records(src, t.view(), rest, given);
    // A record that is no numbers (a heading, a word) ends the reading: the values read so
    // far stay. One that ends before its values (or a slash, or nulls) gives those it has;
    // one whose x term or divisor is no number is refused, as the values after it would be
    // taken for another point.
    const bool ended = st.end_of_file() && st.item > 1;
    // st.item is the number, from 1, of the value at which the read stopped. With the line "5 0.1"
    // it is 3: the record counts as ended, and its first two values are used.
    if (!st.ok() && !ended && st.item > 1) {
      message = "ERROR: " + where + ": value " + std::to_string(st.item) + " (" + names[std::min(st.item, 3) - 1] +
                "): " + fortio::List_Failure_Why(st) + ": nothing corrected";
      return false;
    }
    if (!st.ok() && !ended) {
      // A heading before the first record is passed over in silence; a record that does not
      // read after others ends the reading, and that is told.
      if (notes && rec > 1)
        notes->push_back(where + ": '" + ftext::Visible(ftext::Trimmed_Both(line)).substr(0, 40) +
                         "' is no record of a point number, an x term and a divisor: the reading ends here, and the "
                         "records after it are not read");
      break;
    }
    if (!ended && !given.given[0]) {
      message = "ERROR: " + where + ": " + fortio::No_Value_Why(given, 0, names[0]) +
                ", and a point number has no value to keep: nothing corrected";
      return false;
    }
    // j starts at 0, so a point number that was never set fails this test too.
    if (j < 1 || j > n) {
      message = "ERROR: " + where + ": point number " + std::to_string(j) + " is outside 1.." + std::to_string(n) +
                ": nothing corrected";
      return false;
    }
    const std::size_t u = static_cast<std::size_t>(j);
    const bool tell = told < fortio::Extra_Value_Lines::Lines_Told;
    bool missing = false;
    for (std::size_t k = 1; k < 3; ++k) {
      // For a record that ended early, k counts from 0 and st.item from 1: with st.item 3, k = 1
      // passes 1 < 2 and is taken, while k = 2 does not and is missing.
      const bool got = ended ? k < static_cast<std::size_t>(st.item - 1) : given.given[k];
      float& into = k == 1 ? d[u] : f[u];
      if (got) {
        const float value = k == 1 ? x : v;
        if (!std::isfinite(value)) return message = "ERROR: " + where + ": the " + names[k] + " is no number", false;
        // A point named twice takes the later values, but a value missing from the later record
        // keeps what the earlier one gave: "3 0.1 2.0" followed by "3 0.2" leaves divisor 2.0.
        into = value;
        continue;
      }
      missing = true;
      if (notes && tell) {
        const std::string why = ended ? "it ends before value " + std::to_string(k + 1) + " (" + names[k] + ")"
                                      : fortio::No_Value_Why(given, k, names[k]);
        notes->push_back(where + ": " + why + ": the " + names[k] + " of point " + std::to_string(j) + " stays " +
                         fortio::Format("(G0)", into));
      }
    }
    if (missing && tell) ++told;
    if (missing && !tell) ++more, last_more = line_number;
  }
  if (notes && more > 0)
    notes->push_back(std::to_string(more) + " more records of " + file + " do not give all their values, the last of them line " +
                     std::to_string(last_more) + ": those they do not give keep their start values");
  dx.swap(d);
  e.swap(f);
  return true;
}

}  // namespace

bool Read_Efficiency_Text(std::string_view text, int n, std::vector<float>& dx, std::vector<float>& e,
                          std::string& message) {
  return Read_Efficiency_Records(text, n, dx, e, message, "the efficiency file", nullptr);
}

bool Read_Efficiency_File(const std::string& file, int n, std::vector<float>& dx, std::vector<float>& e,
                          std::string& message, std::vector<std::string>& notes) {
  std::string text;
  if (!units::Read_Whole_Text(ftext::Trimmed(file), text)) {
    message = "ERROR opening the file " + ftext::Trimmed(file);
    return false;
  }
  const std::size_t slash = ftext::Trimmed(file).find_last_of('/');
  const std::string shown = slash == std::string::npos ? ftext::Trimmed(file) : ftext::Trimmed(file).substr(slash + 1);
  return Read_Efficiency_Records(text, n, dx, e, message, shown, &notes);
}

void Apply_Efficiency_Correction(int& status, std::string& message) {
  status = -1;
  message.clear();
  Profile_List& l = Profiles();
  int N = 0;
  // The tables are sized for the longest profile, so every point of every profile has an entry in
  // them.
  for (int k = 1; k <= l.nperfiles; ++k) N = std::max(N, Profile(k).npts);
  if (l.nperfiles >= 1 && N == 0) {
    message = "ERROR zero points in profiles!";
    return;
  }
  std::string name;
  kit::WSelectFile("Input Efficiency File |*.eff;*.xy|", kit::Sel_Must_Exist, name, "Select Eff files to open");
  if (kit::Exit_Button() != kit::Exit_Ok) {
    message = "Cancelled";
    return;
  }
  std::vector<float> dx, e;
  std::vector<std::string> notes;
  if (!Read_Efficiency_File(name, N, dx, e, message, notes)) return;
  status = 0;
  if (!notes.empty()) {
    std::string said;
    for (const std::string& m : notes) said += (said.empty() ? "" : "\r") + m;
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, said, "Efficiency file");
  }
  // A divisor below 0.0001, zero and negatives included, is replaced by 1 so that the division
  // leaves the intensity unchanged.
  for (std::size_t j = 1; j < e.size(); ++j)
    if (e[j] < 1.0e-4f) e[j] = 1.0f;
  for (int k = 1; k <= l.nperfiles; ++k) {
    Diffraction_Pattern_Type& p = Profile(k);
    Prf_Record& r = Record(k);
    // Counts the points that npts and both vectors agree on; it never exceeds N, so it is a valid
    // index into dx and e.
    const int np = std::min<int>({p.npts, static_cast<int>(p.x.size()), static_cast<int>(p.y.size())});
    if (np < 1) continue;
    // The reflection positions and the excluded regions move with the point below them.
    auto shift_of = [&](float v) {
      const int i = std::clamp(gemlat::Locate_Real_N(p.x, np, v), 1, np);
      return dx[static_cast<std::size_t>(i)];
    };
    // This has to run before the loop that changes p.x: shift_of searches the uncorrected
    // abscissae, and afterwards a position could fall beside another point.
    for (float& v : r.refl_pos) v += shift_of(v);
    for (int j = 0; j < std::clamp(r.nexcl, 0, Max_Excluded); ++j) {
      r.excl_low[static_cast<std::size_t>(j)] += shift_of(r.excl_low[static_cast<std::size_t>(j)]);
      r.excl_high[static_cast<std::size_t>(j)] += shift_of(r.excl_high[static_cast<std::size_t>(j)]);
    }
    const bool variances = p.sigma.size() >= static_cast<std::size_t>(np);
    for (int i = 1; i <= np; ++i) {
      const std::size_t u = static_cast<std::size_t>(i - 1);
      const float ei = e[static_cast<std::size_t>(i)];
      p.x[u] += dx[static_cast<std::size_t>(i)];
      p.y[u] /= ei;
      // Dividing y by ei divides its variance by the square: with ei = 2, an intensity of 50
      // becomes 25 and a variance of 50 becomes 12.5.
      if (variances) p.sigma[u] /= ei * ei;
    }
    // Each point has its own x term, so the order of the points may change and the ends are no
    // longer certain to be the limits.
    const auto [xlo, xhi] = std::minmax_element(p.x.begin(), p.x.begin() + np);
    p.xmin = *xlo;
    p.xmax = *xhi;
    const auto [ylo, yhi] = std::minmax_element(p.y.begin(), p.y.begin() + np);
    p.ymin = *ylo;
    p.ymax = *yhi;
  }
}

}  // namespace grafel
