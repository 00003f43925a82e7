// The GSAS raw-data reader: one bank in the STD, ESD or ALT layout.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/fixed_blocks.h"
#include "lib/patterns/pattern_support.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace patterns_detail;

namespace {

// Words of columns 5-80 of a BANK line.
std::vector<std::string> Bank_Words(std::string_view line) {
  std::vector<std::string> w;
  const std::string rest = Cols(line, 5, 80);
  std::size_t p = 0;
  while (p < rest.size()) {
    p = rest.find_first_not_of(' ', p);
    if (p == std::string::npos) break;
    std::size_t q = rest.find(' ', p);
    if (q == std::string::npos) q = rest.size();
    w.push_back(rest.substr(p, q - p));
    p = q;
  }
  return w;
}

bool Word_Int(const std::vector<std::string>& w, std::size_t k, int& v) {
  if (k >= w.size()) return false;
  return Free_Values(w[k], v);
}
bool Word_Real(const std::vector<std::string>& w, std::size_t k, float& v) {
  if (k >= w.size()) return false;
  return Free_Values(w[k], v);
}

// Reads the bank's n points, per_line a record of 80 columns, each point of fpp fields of
// width columns, through fmt; add gives the targets of point i. The points the records hold
// are the bank's: short is set when the block ends first (the end of the file, the next BANK
// line, a record short of its fields that the format would read as zeros; bad then names the
// line where it ends) or a record cannot be read (bad then names its line and field), with
// held the points it holds. The last
// record may be padded to its full width: the fields after the last point are no points.
// Lines after the block before the next BANK line (a record written twice) are not read:
// Patterns_Warning names them.
// A block of more records than nrec (the BANK line's NREC) where one repeats the record before
// it (a record written twice) is refused naming it: bad then says so.
// The layout of a format as a message shows it: the blanks that are nothing (BN) are the
// rule of every field, not a part of the layout.
std::string Layout_Shown(std::string_view fmt) {
  std::string s(fmt);
  if (s.rfind("(BN,", 0) == 0) s.erase(1, 3);
  return s;
}

void Read_Data(int unit, int n, int nrec, int per_line, int width, int fpp, std::string_view fmt,
               const std::function<void(long long, fortio::Targets&)>& add, bool& short_data, long long& held,
               std::string& bad) {
  bool at_bank = false, at_end = false;
  std::vector<Block_Record> records;
  const auto next = [&](std::string& l) {
    if (at_bank || at_end) return false;
    if (Next_Line(unit, l, 80) != 0) {
      at_end = true;
      return false;
    }
    if (!Starts(l, "BANK")) {
      if (l.find_first_not_of(" \t\r") != std::string::npos) records.push_back({Line_Reached(unit), l});
      return true;
    }
    at_bank = true;
    return false;
  };
  bool unreadable = false;
  Fixed_Block_Fault fault;
  const long long first_line = Line_Reached(unit) + 1;
  held = Read_Fixed_Block(next, n, per_line, 1, width, fmt, add, unreadable, fpp, true, &fault);
  if (unreadable)
    bad = " Error in Intensity file: line " + std::to_string(first_line + (fault.point - 1) / per_line) + " of " +
          File_Name_Of(unit) + " holds '" + ftext::Visible(ftext::Trimmed_Both(fault.text)) + "' for point " +
          std::to_string(fault.point) + ", which is no number of the GSAS format " + Layout_Shown(fmt);
  short_data = unreadable || held < n;
  // Where a block short of its points ends: the record short of its fields (or blank), the
  // next BANK line, or the end of the file.
  if (!unreadable && held < n)
    bad = " Error in Intensity file: the GSAS bank of " + File_Name_Of(unit) +
          (at_end ? " ends after line " : " ends at line ") + std::to_string(Line_Reached(unit)) + ": it holds " +
          std::to_string(held) + " points, but its BANK line gives " + std::to_string(n);
  if (short_data) return;
  const std::size_t read = records.size();
  const Lines_Left left = Lines_In_Rest(next, [unit] { return Line_Reached(unit); });
  if (left.count == 0) return;
  if (const std::string fault = Gsas_Repeated_Record_Fault(File_Name_Of(unit), nrec, records, read); !fault.empty()) {
    bad = " Error in Intensity file: " + fault;
    short_data = true;
    return;
  }
  Patterns_Warning = Gsas_Lines_Left_Warning(File_Name_Of(unit), n, left);
}

}  // namespace

void Read_Pattern_GSAS(int unit, Diffraction_Pattern_Type& pat,
                       std::optional<std::string_view> bank_label) {
  Reset_Patterns_Error();
  Clear_Conditions(pat);
  const bool tof = bank_label.has_value();
  const float D = tof ? 1.0f : 100.0f;
  int wanted = 1;
  if (tof) {
    const std::string lab = ftext::Fixed(*bank_label, 4);
    int b = 0;
    if (ftext::Len_Trim(lab) > 3 && Free_Values(lab.substr(3), b)) wanted = b;
  }
  std::string line;
  bool found = false;
  for (int k = 1; k <= 7; ++k) {
    if (Next_Line(unit, line, 80) != 0) break;
    if (k == 1) Put(pat.title, line);
    if (Starts(line, "BANK")) {
      found = true;
      break;
    }
  }
  if (!found) {
    // An empty file, or one of other lines: the file is named.
    const long long lines = Line_Reached(unit);
    Set_Patterns_Error(" => Error in the input GSAS-file: BANK not found! " + File_Name_Of(unit) +
                       (lines == 0 ? std::string(" is empty") : " holds no BANK line among its first " + std::to_string(lines) + " lines"));
    return;
  }
  std::vector<std::string> w = Bank_Words(line);
  int bank = 0;
  bool bank_ok = Word_Int(w, 0, bank);
  while (!bank_ok || bank != wanted) {
    bool next = false;
    while (Next_Line(unit, line, 80) == 0) {
      if (Starts(line, "BANK")) {
        next = true;
        break;
      }
    }
    if (!next) {
      Set_Patterns_Error(" Error in Intensity file, BANK number: " + fortio::Format("(I2)", wanted) +
                         " not found!");
      return;
    }
    w = Bank_Words(line);
    bank_ok = Word_Int(w, 0, bank);
  }
  int nchan = 0;
  float bc1 = 0, bc2 = 0;
  if (!Word_Int(w, 1, nchan) || !Word_Real(w, 4, bc1) || !Word_Real(w, 5, bc2)) {
    Set_Patterns_Error(" Error in Intensity file, check your instr parameter!");
    return;
  }
  // NREC, the records of the data block, when the BANK line gives it as a number.
  int nrec = 0;
  if (!Word_Int(w, 2, nrec)) nrec = 0;
  const std::string bintyp = w.size() > 3 ? ftext::Fixed(w[3], 8) : std::string(8, ' ');
  const std::string type = w.size() > 8 ? ftext::Fixed(w[8], 8) : ftext::Fixed("STD", 8);
  pat.npts = nchan;
  if (nchan <= 0) {
    Set_Patterns_Error(" Error in Intensity file, check your instr parameter!");
    return;
  }
  if (!Count_Fits_File(unit, nchan, 10) || !Allocate_Checked(pat, nchan)) return;
  const int n = nchan;
  std::vector<int> counts(static_cast<std::size_t>(n), 0);
  const std::string t(ftext::Trim(type)), b(ftext::Trim(bintyp));
  bool short_data = false;
  long long held = 0;
  std::string bad;   // a record that cannot be read

  if (t == "STD") {
    pat.constant_step = true;
    if (b != "CONST") {
      Set_Patterns_Error(" => Only BINTYP=CONST is allowed for ESD data");
      return;
    }
    pat.xmin = bc1 / D;
    pat.step = bc2 / D;
    pat.xmax = pat.xmin + static_cast<float>(n - 1) * pat.step;
    if (tof) {
      Read_Data(unit, n, nrec, 10, 8, 1, "(BN,10F8.0)", [&](long long i, fortio::Targets& tg) { tg.Add(pat.y[i - 1]); },
                short_data, held, bad);
      for (int& c : counts) c = 1;
    } else {
      Read_Data(unit, n, nrec, 10, 8, 1, "(BN,10(I2,F6.0))",
                [&](long long i, fortio::Targets& tg) { tg.Add(counts[i - 1]).Add(pat.y[i - 1]); }, short_data, held, bad);
    }
    for (int i = 1; i <= n; ++i) {
      pat.x[i - 1] = pat.xmin + static_cast<float>(i - 1) * pat.step;
      if (counts[i - 1] == 0) counts[i - 1] = 1;
      pat.sigma[i - 1] = std::fabs(pat.y[i - 1]) / static_cast<float>(counts[i - 1]);
    }
  } else if (t == "ESD") {
    if (b != "CONST") {
      Set_Patterns_Error(" => Only BINTYP=CONST is allowed for ESD data");
      return;
    }
    pat.step = bc2 / D;
    pat.xmin = bc1 / D;
    pat.constant_step = true;
    pat.xmax = pat.xmin + static_cast<float>(n - 1) * pat.step;
    Read_Data(unit, n, nrec, 5, 8, 2, "(BN,10F8.0)",
              [&](long long i, fortio::Targets& tg) { tg.Add(pat.y[i - 1]).Add(pat.sigma[i - 1]); }, short_data, held, bad);
    for (int i = 1; i <= n; ++i) {
      pat.sigma[i - 1] = pat.sigma[i - 1] * pat.sigma[i - 1];
      pat.x[i - 1] = pat.xmin + static_cast<float>(i - 1) * pat.step;
    }
  } else if (t == "ALT") {
    if (b != "RALF" && b != "CONST") {
      Set_Patterns_Error(" =>  Only BINTYP=RALF or CONST is allowed for ALT data");
      Y_Extremes(pat, pat.npts);
      return;
    }
    Read_Data(unit, n, nrec, 4, 20, 1, "(BN,4(F8.0,F7.4,F5.4))",
              [&](long long i, fortio::Targets& tg) { tg.Add(pat.x[i - 1]).Add(pat.y[i - 1]).Add(pat.sigma[i - 1]); },
              short_data, held, bad);
    for (float& xv : pat.x) xv /= 32.0f;
    if (b == "RALF") {
      pat.constant_step = false;
      // Each bin is divided by its width: two equal neighbouring abscissae would divide by
      // zero, so such a file is refused.
      for (int i = 1; i <= n - 1; ++i) {
        const float wdt = pat.x[i] - pat.x[i - 1];
        if (wdt == 0.0f) {
          Set_Patterns_Error(" Error in Intensity file, two equal abscissae in ALT-RALF data at point " +
                             std::string(ftext::Trim(ftext::Adjustl(fortio::Format("(I10)", i)))));
          return;
        }
        pat.y[i - 1] = pat.y[i - 1] * 1000.0f / wdt;
        const float s = pat.sigma[i - 1] * 1000.0f / wdt;
        pat.sigma[i - 1] = s * s;
      }
      pat.npts = n - 1;
      pat.xmin = bc1 / 32.0f;
      pat.step = bc2 / 32.0f;
      pat.xmax = pat.npts >= 1 ? pat.x[pat.npts - 1] : 0.0f;
      if (pat.npts < 1) {
        Set_Patterns_Error(" Error in Intensity file, Number of points negative or zero!");
        Y_Extremes(pat, pat.npts);
        return;
      }
    } else {
      pat.constant_step = true;
      for (float& s : pat.sigma) s = s * s;
      pat.xmin = bc1;
      pat.step = bc2;
      pat.xmax = pat.x[n - 1];
    }
  } else {
    // A layout this reader does not know: nothing would be read.
    Set_Patterns_Error(" Error in Intensity file, unknown GSAS data TYPE: " + t);
    Y_Extremes(pat, pat.npts);
    return;
  }
  Y_Extremes(pat, pat.npts);
  if (!bad.empty()) Set_Patterns_Error(bad);
}

}  // namespace gemlat
