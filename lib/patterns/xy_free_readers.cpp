// Column readers (XYSIGMA, XY and G(r) files) and the free-format (.dat) reader.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/fixed_blocks.h"
#include "lib/patterns/pattern_support.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace patterns_detail;

namespace {

// Each line is stored trimmed and closed by a NUL, so one string holds the whole header and can
// still be split into lines. A null pointer means the caller wants no header text.
void Add_Header(std::string* header, std::string_view line) {
  if (!header) return;
  *header += std::string(ftext::Trim(line));
  *header += '\0';
}

// "Legend_X" and friends: the rest of the line after the word and one skipped character.
std::string After_Key(std::string_view line, std::size_t pos, std::size_t keylen, std::size_t skip) {
  const std::size_t from = pos + keylen + skip;
  // A keyword that ends its line gives an empty text. Without this test a bare "Legend_X" (8
  // characters, skip 1, start 9) would make substr throw.
  if (from >= line.size()) return {};
  return Left(line.substr(from));
}

// The keywords of an XY or XYSIGMA header line; all of them (xysigma) or the first (xy).
void Header_Keywords(Diffraction_Pattern_Type& pat, std::string_view line, bool all) {
  // The keywords are case-sensitive and found anywhere in the line. When only one is wanted, the
  // order of the tests decides: a line with both TITLE and Legend_X sets the title alone.
  std::size_t p;
  if ((p = line.find("TITLE")) != std::string_view::npos) {
    Put(pat.title, After_Key(line, p, 5, 0));
    if (!all) return;
  }
  if ((p = line.find("Scattering variable:")) != std::string_view::npos) {
    Put(pat.scattering_variable, After_Key(line, p, 20, 0));
    if (!all) return;
  }
  if ((p = line.find("Legend_X")) != std::string_view::npos) {
    Put(pat.legend_x, After_Key(line, p, 8, 1));
    if (!all) return;
  }
  if ((p = line.find("Legend_Y")) != std::string_view::npos) {
    Put(pat.legend_y, After_Key(line, p, 8, 1));
  }
}

// Looks at the first character only, so a comment mark after leading blanks is seen only if the
// caller has left-adjusted the line.
bool Comment(std::string_view s) { return !s.empty() && (s[0] == '!' || s[0] == '#'); }

// Up to four blank-separated numbers of a plain line (digits, sign, point, E exponent),
// the missing ones 0; false for anything else, which the line reader then takes.
bool Plain_Numbers(std::string_view line, float v[4]) {
  int k = 0;
  std::size_t p = 0;
  // Whatever follows the fourth number is neither read nor checked.
  while (k < 4) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p >= line.size()) break;
    std::size_t q = p;
    while (q < line.size() && line[q] != ' ' && line[q] != '\t') ++q;
    const std::string_view tok = line.substr(p, q - p);
    // from_chars would also accept words such as "inf" and "nan"; this filter turns them away,
    // together with commas and D exponents.
    for (char ch : tok)
      if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '+' || ch == 'E' || ch == 'e')) return false;
    const char* b = tok.data();
    const char* e = tok.data() + tok.size();
    // from_chars takes a leading minus but no leading plus, so the plus is stepped over.
    if (*b == '+') ++b;
    auto r = std::from_chars(b, e, v[k]);
    // The whole word must be consumed: in "1.5-3" the conversion stops after 1.5, and the line is
    // refused rather than read as 1.5. The numbers before the refused word are by then already in
    // v.
    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v[k])) return false;
    ++k;
    p = q;
  }
  return k >= 1;
}


}  // namespace

// Works in two passes: the first counts lines to size the arrays, then the unit is rewound and
// header and points are read. With g_r the header ends at the "#L r(A)" line and the spread comes
// from the fourth column; otherwise it comes from the third and the fourth is the calculated
// profile. Failures are reported through Set_Patterns_Error, and the function returns early.
void Read_Pattern_XYSigma(int unit, Diffraction_Pattern_Type& pat, bool g_r, std::string* header) {
  Reset_Patterns_Error();
  float fac_x = 1.0f, fac_y = 1.0f, step_in = 0.0f;
  int interpol = 0;
  Clear_Conditions(pat);
  Put(pat.scattering_variable, "");
  if (header) header->clear();

  std::string line;
  int count = 0, H = 1;
  while (Next_Line(unit, line, 180) == 0) {
    ++count;
    if (Contains(line, "#L r(A)")) {
      // Counting restarts after the marker, so the total covers only the lines below it, while H
      // remembers how many lines lead up to and include it. Without a marker H stays 1.
      H = count;
      count = 0;
    }
  }
  // An upper bound, not the number of points: header, comment and blank lines may be in it. The
  // true number is n, found while reading.
  const int N = count;
  if (N < 1) {
    Set_Patterns_Error(" Error in Intensity/Profile file, Number of points negative or zero!");
    return;
  }
  units::Rewind(unit);
  const char* eof_msg = " Error reading a profile DATA file of XYSigma format";

  if (g_r) {
    // Reads exactly through the marker line, which leaves the unit at the first data line for the
    // loop below.
    for (int k = 0; k < H; ++k) {
      if (Next_Line(unit, line, 180) != 0) break;
      const std::size_t p = line.find("title=");
      if (p != std::string::npos) Put(pat.title, line.substr(p + 6));
      Add_Header(header, line);
    }
    Put(pat.legend_x, "Distance R(Angstroms)");
    Put(pat.legend_y, "G(R)x1000");
    Put(pat.scattering_variable, "Distance");
  } else {
    if (Next_Line(unit, line, 180) != 0) {
      Set_Patterns_Error(eof_msg);
      return;
    }
    Put(pat.title, line);
    // Two header forms: a first line starting with XYDATA announces five header lines, anything
    // else a header of free length that ends at the first line giving two numbers. The first line
    // is the title in both, until a TITLE keyword replaces it.
    if (!Starts(line, "XYDATA")) {
      for (;;) {
        if (Next_Line(unit, line, 180) != 0) {
          Set_Patterns_Error(eof_msg);
          return;
        }
        const std::string adj = Left(line);
        if (Comment(adj)) {
          Add_Header(header, line);
          continue;
        }
        float a = 0, b = 0;
        if (!adj.empty() && Free_Values(adj, a, b)) {
          // This line is already the first data point, so it is given back for the data loop to
          // read again.
          units::Backspace(unit);
          break;
        }
        Header_Keywords(pat, adj, false);
        Add_Header(header, line);
      }
    } else {
      int got = 0;
      while (got < 5) {
        if (Next_Line(unit, line, 180) != 0) {
          Set_Patterns_Error(eof_msg);
          return;
        }
        Add_Header(header, line);
        // Lines starting with # go into the header text but do not use up one of the five places.
        if (Starts(line, "#")) continue;
        ++got;
        Header_Keywords(pat, line, true);
        if (Starts(line, "INTER")) {
          Init_FindFMT();
          std::string l = ftext::Fixed(line, 180), fmt(512, ' ');
          // The layout is a five-character word, two reals, an integer and a real: "INTER 1.0 2.0
          // 1 0.05" gives fac_x 1, fac_y 2, interpol 1 and step_in 0.05.
          FindFMT(0, l, "5ffif", fmt);
          std::string word(5, ' ');
          if (FindFMT_Error_Code != 0 ||
              !fortio::Read(l, ftext::Trim(fmt), fortio::Chars{word, 5}, fac_x, fac_y, interpol, step_in).ok()) {
            Set_Patterns_Error(" Error reading");
            return;
          }
          // Written as a negated test so that NaN, like zero and negative factors, becomes 1.
          if (!(fac_x > 0.0f)) fac_x = 1.0f;
          if (!(fac_y > 0.0f)) fac_y = 1.0f;
        } else if (Starts(line, "TEMP")) {
          float t = 0;
          if (!Free_Values(Cols(line, 5, 80), t)) {
            t = 0.0f;
            Add_Patterns_Warning("line " + std::to_string(units::Line_Reached(unit)) + " of " + File_Name_Of(unit) +
                                 ": the temperature of the TEMP line cannot be read: it is taken as 0");
          }
          pat.tsample = pat.tsetting = t;
        }
      }
    }
    if (interpol == 0) pat.constant_step = false;
    else if (interpol == 1 || interpol == 2) pat.constant_step = true;
  }

  if (!Allocate_Checked(pat, N)) return;
  float S = 0.0f, V = 0.0f;
  int n = 0;
  std::string fmt(512, ' ');
  std::string raw;
  for (int j = 1; j <= N; ++j) {
    float v4[4] = {0, 0, 0, 0};
    // Plain lines of blank-separated numbers are read directly; any other line (comments,
    // other separators, Fortran exponents) goes through the line reader.
    bool fast = false;
    if (Next_Line(unit, raw, 180) != 0) break;
    const std::string_view rv = ftext::Trim(raw);
    const std::size_t first = rv.find_first_not_of(" \t");
    if (first == std::string_view::npos || rv[first] == '!' || rv[first] == '#') {
      // Cancels the increment of the loop, so the points stay contiguous: after a comment met at j
      // = 5 the next data line is still stored as point 5. The loop then ends at the end of the
      // file, before j reaches N.
      --j;   // not a data line: it does not count as a point
      if (first != std::string_view::npos) continue;
      continue;
    }
    fast = Plain_Numbers(rv, v4);
    if (!fast) {
      // FindFMT reads from the unit itself, so the line just taken has to be put back first.
      units::Backspace(unit);
      std::string l(180, ' ');
      FindFMT(unit, l, "ffff", fmt);
      if (FindFMT_Error_Code == -1) break;
      if (FindFMT_Error_Code != 0) {
        Set_Patterns_Error(" Error reading X,Y, Sigma Ycalc in profile DATA file");
        return;
      }
      fortio::Status st = fortio::Read(l, ftext::Trim(fmt), v4[0], v4[1], v4[2], v4[3]);
      if (!st.ok()) {
        Set_Patterns_Error(" Error in Intensity file, check your instr parameter!");
        return;
      }
    }
    float xv = v4[0], yv = v4[1], sv = g_r ? v4[3] : v4[2], cv = g_r ? 0.0f : v4[3];
    // A row of zeros ends the data, but only after the tenth point, so that a pattern may begin
    // with zeros.
    if (j > 10 && std::fabs(xv) < 1.0e-6f && std::fabs(yv) < 1.0e-6f && std::fabs(sv) < 1.0e-6f) break;
    pat.x[j - 1] = fac_x * xv;
    pat.y[j - 1] = fac_y * yv;
    pat.ycalc[j - 1] = fac_y * cv;
    float v = fac_y * sv;
    v = v * v;
    // The array holds variances: a spread of 3 with fac_y 2 is stored as 36. A vanishing variance
    // is stored as 1, while V sums the values before that replacement, which lets the test after
    // the loop recognise a file without spreads.
    pat.sigma[j - 1] = v < 1.0e-6f ? 1.0f : v;
    V += v;
    if (j >= 2) S += pat.x[j - 1] - pat.x[j - 2];
    n = j;
  }
  if (n < 1) {
    Set_Patterns_Error(" Error reading a profile DATA file of XYSigma format: no data points");
    pat.npts = 0;
    return;
  }
  pat.xmin = pat.x[0];
  pat.xmax = pat.x[n - 1];
  // No spreads were given at all, so the variance is taken as the intensity itself, as in counting
  // statistics.
  if (V < 1.0e-6f)
    for (int i = 0; i < n; ++i) pat.sigma[i] = std::fabs(pat.y[i]);

  if (interpol == 0 || interpol == 2 || g_r) {
    pat.npts = n;
    pat.step = n > 1 ? S / static_cast<float>(n - 1) : 0.0f;
  } else {
    // The 1 counts both ends of the range: from 0 to 10 in steps of 0.1 the expression is about
    // 101.05, for 101 points. The result is accepted only up to N, the size of the arrays;
    // otherwise the measured number of points is kept with their mean step.
    const int m = Int_Of((pat.x[n - 1] - pat.x[0]) / step_in + 1.05f);
    if (m >= 1 && m <= N) {
      pat.npts = m;
      pat.step = step_in;
    } else {
      pat.npts = n;
      pat.step = n > 1 ? (pat.x[n - 1] - pat.x[0]) / static_cast<float>(n - 1) : 0.0f;
    }
    if (n >= 2) {
      // Copies are needed because the loops below overwrite pat.y and pat.sigma with the values on
      // the even grid while the splines still draw on the measured ones.
      std::vector<float> xs(pat.x.begin(), pat.x.begin() + n), ys(pat.y.begin(), pat.y.begin() + n);
      std::vector<float> ss(pat.sigma.begin(), pat.sigma.begin() + n), y2(n, 0.0f);
      Calc_Spline_Coeffs(xs, ys, n, 9.9e32f, 9.9e32f, y2);
      for (int i = 1; i <= pat.npts; ++i) {
        float v = 0;
        Spline_Interpolate(xs, ys, y2, n, pat.xmin + static_cast<float>(i - 1) * pat.step, v);
        pat.y[i - 1] = v;
      }
      std::fill(y2.begin(), y2.end(), 0.0f);
      Calc_Spline_Coeffs(xs, ss, n, 9.9e32f, 9.9e32f, y2);
      for (int i = 1; i <= pat.npts; ++i) {
        float v = 0;
        Spline_Interpolate(xs, ss, y2, n, pat.xmin + static_cast<float>(i - 1) * pat.step, v);
        // A spline can swing below zero between points, and a variance must not be negative.
        pat.sigma[i - 1] = std::fabs(v);
      }
    }
    Constant_Abscissae(pat, pat.npts);
    // The last grid point, which need not coincide with the last measured abscissa.
    pat.xmax = pat.xmin + static_cast<float>(pat.npts - 1) * pat.step;
  }
  Y_Extremes(pat, pat.npts);
}

// Reads header lines until a BANK or range line fixes the grid, checks that grid, then reads the
// intensities into a separate vector. The pattern's arrays are sized and filled only when the
// number of values agrees with the header.
void Read_Pattern_Free_Format(int unit, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  Put(pat.scattering_variable, "2theta");
  Clear_Conditions(pat);
  pat.xmin = pat.xmax = pat.step = 0.0f;
  bool title_set = false;
  int others = 0;
  std::string line;
  auto tsamp = [&](std::string_view l) {
    const std::size_t p = l.find("TSAMP");
    if (p == std::string_view::npos) return;
    float t = 0;
    if (!Free_Values(l.substr(p + 5), t)) {
      t = 0.0f;
      Add_Patterns_Warning("line " + std::to_string(units::Line_Reached(unit)) + " of " + File_Name_Of(unit) +
                           ": the temperature after TSAMP cannot be read: it is taken as 0");
    }
    pat.tsample = t;
  };
  for (;;) {
    if (Next_Line(unit, line, 180) != 0) {
      Set_Patterns_Error(" End of file *.dat");
      return;
    }
    const std::string adj = Left(line);
    // Comment lines may carry keywords and are unlimited in number; they do not count towards the
    // seven other lines allowed below.
    if (Comment(adj)) {
      std::size_t p;
      if ((p = adj.find("Legend_X")) != std::string::npos) Put(pat.legend_x, After_Key(adj, p, 8, 1));
      if ((p = adj.find("Legend_Y")) != std::string::npos) Put(pat.legend_y, After_Key(adj, p, 8, 1));
      if ((p = adj.find("Scattering variable:")) != std::string::npos)
        Put(pat.scattering_variable, After_Key(adj, p, 20, 0));
      tsamp(adj);
      if ((p = adj.find("TITLE")) != std::string::npos) {
        Put(pat.title, ftext::Trim(adj.size() > p + 6 ? adj.substr(p + 6) : ""));
        title_set = true;
      }
      if ((p = adj.find("Title:")) != std::string::npos) {
        Put(pat.title, ftext::Trim(adj.size() > p + 7 ? adj.substr(p + 7) : ""));
        title_set = true;
      }
      continue;
    }
    if (Starts(adj, "BANK")) {
      int bank = 0, n = 0;
      float x0 = 0, st = 0;
      if (!Free_Values(Cols(adj, 5, 41), bank, n) || !Free_Values(Cols(adj, 47, 90), x0, st)) {
        Set_Patterns_Error(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
        return;
      }
      pat.npts = n;
      pat.xmin = x0;
      pat.step = st;
      // n points span n - 1 steps: 1001 points from 5 in steps of 0.01 end at 15.
      pat.xmax = x0 + static_cast<float>(n - 1) * st;
      break;
    }
    // A range line: three numbers as its first three words.
    std::array<std::string, 4> words;
    int nw = 0;
    Split_Words_Quoted(adj, words, nw);
    bool range = false;
    if (nw >= 3) {
      // Only the first three words are tested, so text after them does not spoil a range line: "10
      // 0.05 120 Quartz" gives start 10, step 0.05, end 120 and, if no title is set yet, the title
      // "Quartz".
      std::string three = words[0] + " " + words[1] + " " + words[2];
      std::array<float, 4> r{};
      std::array<int, 4> iv{};
      int cnt = 0;
      GETNUM(three, r, iv, cnt);
      if (cnt == 3 && std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2])) {
        range = true;
        pat.xmin = r[0];
        pat.step = r[1];
        pat.xmax = r[2];
        // The rest of the line after the third word.
        std::size_t pos = 0;
        for (int w = 0; w < 3; ++w) {
          pos = adj.find_first_not_of(' ', pos);
          pos = adj.find(' ', pos);
          if (pos == std::string::npos) break;
        }
        if (!title_set && pos != std::string::npos && ftext::Len_Trim(adj.substr(pos)) > 0) {
          Put(pat.title, ftext::Trim(adj.substr(pos)));
          title_set = true;
        }
      }
    }
    if (range) {
      // Must come before the division below; negative steps are refused here too.
      if (pat.step <= 1.0e-6f) {
        Set_Patterns_Error(" Error in Intensity file, Step value was zero!");
        return;
      }
      // Both ends count: (120 - 10) / 0.05 + 1 gives 2201 points, rounded because the quotient is
      // seldom exact.
      pat.npts = Nint_Of((pat.xmax - pat.xmin) / pat.step + 1.0f);
      break;
    }
    if (++others > 7) {
      Set_Patterns_Error(" Error on Intensity file, Number of Comment lines was exceeded ( > 7) !");
      return;
    }
    if (nw >= 3 && Contains(adj, "TSAMP")) tsamp(adj);
    if (!title_set) {
      Put(pat.title, adj);
      title_set = true;
    }
  }
  // Applies to both kinds of header; as a negated condition it also refuses a NaN in any of the
  // limits.
  if (!(pat.npts > 10 && pat.xmin <= pat.xmax && pat.step <= pat.xmax)) {
    Set_Patterns_Error(" Error in Intensity file, Problems reading 2Theta_ini, Step, 2Theta_end !");
    return;
  }
  if (!Within_Point_Limit(pat.npts)) return;
  // The intensities in free form grow their array as they are read (a repeat count such
  // as 100*0 stands for many): the pattern is sized once the file has given them all.
  // The values the lines hold are the points: more or fewer than the header gives (up to a
  // further BANK line) are refused naming the file and both numbers.
  std::vector<float> y;
  bool at_bank = false, unreadable = false;
  // The line of the values read last, and the first line that gave a value that is no
  // finite number: a refusal names it.
  long long line_no = 0, bad_line = 0;
  std::string text, bad_text;
  std::size_t checked = 0;
  // Resumes where the last call stopped, so each value is tested once.
  const auto check = [&]() {
    for (; checked < y.size(); ++checked)
      if (!std::isfinite(y[checked]) && bad_line == 0) bad_line = line_no, bad_text = text;
  };
  const auto next = [&](std::string& l) {
    // The values of the previous line are checked before line_no and text move on to the new one,
    // so that a bad value is blamed on the line that held it. The last line has no following call,
    // hence the separate check after the block is read.
    check();
    if (bad_line != 0 || at_bank || Next_Line(unit, l, 65536) != 0) return false;
    // The flag stays set, so once a further BANK line is met every later call ends at once and
    // nothing of the next bank is read.
    at_bank = Starts(Left(l), "BANK");
    line_no = units::Line_Reached(unit);
    text = l;
    return !at_bank;
  };
  std::string why;
  long long held = Read_Free_Block(next, pat.npts, y, unreadable, &why);
  check();
  if (unreadable || bad_line != 0) {
    if (!unreadable) {
      // The word of the line that is no finite number (NaN, an infinity, beyond a 4-byte real).
      std::string shown = ftext::Visible(ftext::Trimmed_Both(bad_text)).substr(0, 60);
      why = "a value that is no finite number ('" + shown + "')";
      // Looks for the word to quote in the message; if none is judged infinite, NaN or too large,
      // the general wording above stands.
      for (std::size_t a = 0; (a = bad_text.find_first_not_of(" ,\t\r", a)) != std::string::npos;) {
        const std::size_t e = std::min(bad_text.find_first_of(" ,\t\r", a), bad_text.size());
        const std::string w = bad_text.substr(a, e - a);
        double x = 0;
        const fortio::Number_Verdict verdict = fortio::Read_Real_Token(w, true, x);
        if (verdict == fortio::Number_Verdict::Not_Finite || verdict == fortio::Number_Verdict::Too_Large) {
          why = "'" + ftext::Visible(w) + "' " + std::string(fortio::Number_Verdict_Text(verdict));
          break;
        }
        a = e;
      }
    }
    Set_Patterns_Error(" Error in Intensity file " + File_Name_Of(unit) + ", line " +
                       std::to_string(unreadable ? line_no : bad_line) + ": " +
                       (why.empty() ? std::string("its values cannot be read") : why));
    return;
  }
  // A block that is exactly full may still be followed by more values; adding them here lets the
  // next test see the surplus.
  if (held == pat.npts) held += Values_In_Rest(next, 0, 0);
  if (held != pat.npts) {
    Set_Patterns_Error(" Error in Intensity file, Number of intensities values is wrong!! " + File_Name_Of(unit) +
                       " holds " + std::to_string(held) + ", but its header gives " + std::to_string(pat.npts) +
                       " points");
    return;
  }
  if (!Allocate_Checked(pat, pat.npts)) return;
  std::copy(y.begin(), y.end(), pat.y.begin());
  // The file gives no spreads, so each variance is set to its intensity.
  for (int i = 0; i < pat.npts; ++i) pat.sigma[i] = pat.y[i];
  Constant_Abscissae(pat, pat.npts);
  Y_Extremes(pat, pat.npts);
  // A scattering angle cannot exceed 180 degrees, so a larger end value shows that the axis is not
  // 2theta. Any other variable named in the header is kept.
  if (ftext::Equal(pat.scattering_variable, "2theta") && pat.xmax > 180.0f) Put(pat.scattering_variable, "TOF");
}

}  // namespace gemlat
