// The .sat reader, the propagation-vector search and the .kup listing of Kovane.
#include "tools/kovane/kovane.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <istream>
#include <sstream>

#include "platform/os/command_line.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/os/os.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace kovane {
namespace {

// A 2theta in degrees times c2 is theta in radians, so the halving and the unit change are one
// step: 60 degrees times c2 is 0.5236, whose sine is 0.5.
constexpr float c1 = 0.017453292f;   // pi/180
constexpr float c2 = 0.008726646f;   // pi/360
constexpr float two_pi = 6.2831855f;

// One overload appends to the listing, which is held in memory until the run ends, and the other
// writes to the screen at once. A message meant for both needs both calls.
void Line(std::string& out, const std::string& text) {
  out += text;
  out += '\n';
}
void Line(std::ostream& out, const std::string& text) { out << text << '\n'; }

// What a free-format read that failed says of its text: the token refused, or that values
// are missing.
std::string Read_Failure(const fortio::Status& st, std::size_t wanted) {
  // The order of the tests decides the wording: a read that succeeded gives an empty text, then
  // comes a detail about a refused token, then the case of text that ran out (negative iostat),
  // and last the message of the status itself.
  if (st.ok()) return {};
  const std::string_view detail = fortio::Refusal_Detail(st);
  if (!detail.empty()) return std::string(detail);
  if (st.iostat < 0)
    return "it gives fewer than " + std::to_string(wanted) + (wanted == 1 ? " value" : " values") +
           (st.item > 0 ? ": value " + std::to_string(st.item) + " is missing" : std::string());
  return ftext::Trim_Line(st.message);
}

// Reads exactly values.size() reals from free-format text; false when fewer are there, one is
// no number, or a null or a slash leaves one without a value (why says which, when given).
bool Read_Reals(const std::string& text, std::vector<float>& values, std::string* why = nullptr) {
  std::span<float> span(values);
  fortio::String_Source src(text);
  const fortio::Status st = fortio::Read_List_Each_Records(src, span);
  // After a good read this leaves why empty. The NSOL branch of Read_Sat_Lines relies on that: it
  // tells a value read from a default taken by looking at why alone.
  if (why) *why = Read_Failure(st, values.size());
  return st.ok();
}

// The integer twin of Read_Reals, with the same contract. The targets hold references to the
// elements of values, so the vector must not be resized between the Add calls and the read.
bool Read_Integers(const std::string& text, std::vector<int>& values, std::string* why = nullptr) {
  fortio::Targets t;
  for (int& v : values) t.Add(v);
  fortio::String_Source src(text);
  const fortio::Status st = fortio::Read_List_Each_Records(src, t.view());
  if (why) *why = Read_Failure(st, values.size());
  return st.ok();
}

}  // namespace

File_Names Names_From_Argument(const std::string& argument) {
  File_Names f;
  const std::string arg = ftext::Trim_Line(argument);
  const std::size_t dot = arg.rfind('.');
  if (dot != std::string::npos) {
    f.input = arg;
    f.output = arg.substr(0, dot) + ".kup";
  } else {
    f.input = arg + ".sat";
    f.output = arg + ".kup";
  }
  return f;
}

namespace {

// The input report into the listing, at the end of a successful reading.
void Write_Input_Report(const Sat_Run& r, std::ostream& screen, std::string& out) {
  // Runs after the whole input has been checked, since it prints derived values (d*, windows,
  // expected R-factor) next to those typed. Most lines go to the listing alone; the expected
  // R-factor and the notice of partial results go to the screen as well.
  Line(out, fortio::Format("(/,/,A,/,A,/,A,/,A,/,/,A,A)",
                           "   *********************************************",
                           "   *            PROGRAM KOVANE               *",
                           "   *********************************************",
                           "        (Rivano Suite, propagation-vector search)",
                           " => Title: ", r.title));
  Line(out, fortio::Format("(A,I5)", " => NO. of observations:", r.n));
  if (r.cw) Line(out, fortio::Format("(A,F8.4)", " => Angular tolerance (degrees 2theta):", r.tolerance));
  if (r.tof) Line(out, fortio::Format("(A,F12.4)", " => TOF tolerance (micro-seconds):", r.tolerance));
  const auto& c = r.cell;
  Line(out, fortio::Format("(A,/,3(A,F10.4),/,3(A,F10.4))", " => Cell parameters",
                           "              a=", c[0], "    b=", c[1], "      c=", c[2],
                           "          alpha=", c[3], " beta=", c[4], "  gamma=", c[5]));
  if (r.cw) Line(out, fortio::Format("(A,F8.5)", "     Wavelength=", r.lambda));
  if (r.tof) Line(out, fortio::Format("(A,F12.3)", "     TOF = dtt1 * d,  dtt1=", r.dtt1));
  Line(out, fortio::Format("(/,A,I2)", " => Number of solutions to be retained: ", r.nsol));
  Line(out, fortio::Format("(A)", " => Input superstructure reflections:"));
  if (r.cw) {
    Line(out, fortio::Format("(/,A)", "     2*Theta      Dstar      Error(Dstar)"));
    for (int i = 0; i < r.n; ++i)
      Line(out, fortio::Format("(5X,F7.3,2(4X,F7.4),I5)", r.p[i], r.s[i], r.e[i], i + 1));
  } else if (r.tof) {
    Line(out, fortio::Format("(/,A)", "             TOF       Dstar      Error(Dstar)"));
    for (int i = 0; i < r.n; ++i)
      Line(out, fortio::Format("(5X,F12.3,2(4X,F7.4),I5)", r.p[i], r.s[i], r.e[i], i + 1));
  }
  Line(out, fortio::Format("(/,A)", " => The R_factor used below is defined as:"));
  Line(out, fortio::Format("(A,A)", "    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]",
                           "    S=2sin(Theta)/Lambda=1/d"));
  Line(out, fortio::Format("(A,I3,A)", "    (where the sum is extended to", r.n, " terms)"));
  const std::string rexp =
      fortio::Format("(A,F10.4)", " => The expected maximum R-factor for a solution is: ", r.r_exp);
  Line(out, rexp);
  Line(screen, rexp);
  Line(out, fortio::Format("(/,2(A,I2))", " => Lattice = ", r.lattice, " => Harmonic index = ",
                           r.harmonic));
  // The order must stay that of the letters PRFICAB in the SPGR branch and of the codes in
  // Lattice_Admits: code 3 prints the third line, F-centred. The clamp below keeps the index
  // inside the table for any other code.
  static const char* lattice_lines[] = {
      " => Primitive lattice",  " => Rhombohedral lattice on hexagonal indices",
      " => F-Centered lattice", " => I-Centered lattice",
      " => C-Centered lattice", " => A-Centered lattice",
      " => B-Centered lattice"};
  Line(out, lattice_lines[std::clamp(r.lattice, 1, 7) - 1]);
  // A commensurate run tries the special vectors alone, so its range plays no part and is not
  // printed.
  if (!r.commensurate) {
    const auto& k = r.k_range;
    Line(out, fortio::Format("(/,A)", " => Propagation vector to be searched between:"));
    Line(out, fortio::Format("(A,2F8.4,A)", "     (Kxmin, Kxmax) =  (", k[0], k[1], ")"));
    Line(out, fortio::Format("(A,2F8.4,A)", "     (Kymin, Kymax) =  (", k[2], k[3], ")"));
    Line(out, fortio::Format("(A,2F8.4,A,/)", "     (Kzmin, Kzmax) =  (", k[4], k[5], ")"));
  }
  const std::string partial = fortio::Format("(/,A,/)", " => Writing partial results ...");
  Line(out, partial);
  Line(screen, partial);
}

// Converts the position list of a list keyword, whose first position stands on line
// first_line of the file name; false (with the message written, and kept in the run for
// standard error) when the values cannot give d* values and windows.
bool Convert_List(Sat_Run& r, std::ostream& screen, const std::string& name, int first_line) {
  const auto refuse = [&](const std::string& message) {
    Line(screen, message);
    r.refusal = message;
    return false;
  };
  const int kind = r.list_kind;
  // d* rises with 2theta, d* and Q (kinds 1 to 3) but falls as d and time of flight grow (kinds 4
  // and 5). A list running towards smaller d* is turned round, because the search takes the last
  // entry as the largest d*. Just the two ends are compared, so the positions must run steadily in
  // one direction.
  const bool reverse = kind <= 3 ? r.x.front() > r.x.back() : r.x.back() > r.x.front();
  if (reverse) std::reverse(r.x.begin(), r.x.end());
  // A 2theta list is converted with the wavelength and a TOF list with dtt1, whatever the flags
  // say; d*, Q and d follow the tolerance keyword. The conversion happens while the file is being
  // read, so that keyword has to stand above the list.
  const bool cw = kind == 1 || (kind != 5 && r.cw);
  // Written as a negated comparison so that a value that is not a number is refused along with
  // zero and negatives. Both constants serve as divisors below.
  if (cw && !(r.lambda > 0.0f)) return refuse(" => The wavelength must be positive to convert the list of positions");
  if (!cw && !(r.dtt1 > 0.0f)) return refuse(" => The dtt1 of TOFTOL must be positive to convert the list of positions");
  r.s.assign(r.n, 0.0f);
  r.p.assign(r.n, 0.0f);
  r.e.assign(r.n, 0.0f);
  const float lam = r.lambda, t = r.tolerance, dtt1 = r.dtt1;
  for (int i = 0; i < r.n; ++i) {
    const float x = r.x[i];
    if (!(x > 0.0f) || !std::isfinite(x)) {
      // After a reversal index i no longer follows the file, so the line is counted from the other
      // end: with five positions and i = 0 the value stands on the list's fifth line, first_line +
      // 4.
      const int line = first_line + (reverse ? r.n - 1 - i : i);
      return refuse(fortio::Format("(A,I3,A)", " => The position of observation", i + 1, " is not a positive number") +
                    ": line " + std::to_string(line) + " of " + name);
    }
    float s = 0, p = 0, e = 0;
    switch (kind) {
      case 1:
        // Bragg's law with s = 1/d. The window is the tolerance carried through the derivative of
        // s by 2theta, cos(theta)/lambda, with the tolerance in radians. For x = 60, lambda = 1.54
        // and a tolerance of 0.3, s is 0.6494 and e is 0.0029.
        s = 2.0f * std::sin(x * c2) / lam;
        p = x;
        e = t * c1 * std::cos(x * c2) / lam;
        break;
      case 2:
      case 3:
      case 4:
        // The three kinds are brought to d* first: taken as given, Q divided by 2 pi, or the
        // reciprocal of d. From there they share one path.
        s = kind == 2 ? x : kind == 3 ? x / two_pi : 1.0f / x;
        if (cw) {
          // lambda times d* is 2 sin(theta), so above 2 there is no angle and asin below would
          // give no number. With lambda = 1.54 the limit is d* = 1.2987.
          if (lam * s > 2.0f) {
            Line(screen, fortio::Format("(A,I3,A)", " => Observation", i + 1,
                                        " has d* above 2/lambda: no diffraction angle reaches it"));
            return false;
          }
          // asin gives theta in radians, and twice that over c1 is 2theta in degrees. In the
          // window, the square root is 2 cos(theta) and c2 is half of c1, so e comes out equal to
          // that of a 2theta list at the same angle.
          p = 2.0f * std::asin(lam * s / 2.0f) / c1;
          // The same window for a position given as d*, Q or d.
          e = std::sqrt(4.0f - (lam * s) * (lam * s)) * t * c2 / lam;
        } else {
          // The flight time is dtt1 times d, hence dtt1/s. Its derivative turns a tolerance in
          // time into one in d*: with dtt1 = 5000, s = 0.5 and a tolerance of 20, p is 10000 and e
          // is 0.001. The TOF list below reaches the same window from the time itself.
          p = dtt1 / s;
          e = t * s * s / dtt1;
        }
        break;
      default:
        s = dtt1 / x;
        p = x;
        e = t * dtt1 / (x * x);
        break;
    }
    // A very small or very large position can pass the first test and still overflow or vanish
    // when converted. Later steps divide by s, both in the expected R-factor and in Calc_R_Factor,
    // so zero must not get through.
    if (!(s > 0.0f) || !std::isfinite(s) || !std::isfinite(e)) {
      Line(screen, fortio::Format("(A,I3,A)", " => Observation", i + 1, " gives no valid d*"));
      return false;
    }
    r.s[i] = s;
    r.p[i] = p;
    r.e[i] = e;
  }
  return true;
}

// Angles that are each in range can still fail to close a cell: with 60, 60 and 150 degrees the
// last expression is about -0.68, as gamma exceeds alpha plus beta. The search takes the square
// root of the same expression and divides by it, so it must be above zero.
bool Cell_Is_Valid(const std::array<float, 6>& c) {
  for (int i = 0; i < 3; ++i)
    if (!(c[i] > 0.0f) || !std::isfinite(c[i])) return false;
  for (int i = 3; i < 6; ++i)
    if (!(c[i] > 0.0f && c[i] < 180.0f)) return false;
  const float ca = std::cos(c[3] * c1), cb = std::cos(c[4] * c1), cg = std::cos(c[5] * c1);
  return 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg > 0.0f;
}

}  // namespace

int Read_Sat_Lines(const std::vector<std::string>& lines, const std::string& name, Sat_Run& r,
                   std::ostream& screen, std::string& listing) {
  const std::string trimmed_name = ftext::Trim_Line(name);
  // Whatever the caller's run held is dropped first, so settings do not carry over from an earlier
  // file. The listing, by contrast, is appended to, and not before the whole file has been
  // accepted.
  r = Sat_Run{};
  // A refusal goes to the screen and stays in the run for the line on standard error.
  auto refuse = [&](const std::string& message) {
    Line(screen, message);
    r.refusal = message;
    return 1;
  };
  if (lines.empty()) return refuse(" => The file " + trimmed_name + " contains nothing");
  const int nlines = static_cast<int>(lines.size());
  // Notes are shown on the screen as they arise but kept back from the listing until the reading
  // succeeds, where they go ahead of the input report. A refused file leaves the listing text as
  // it was.
  std::vector<std::string> notes;
  // A line whose first word is no known keyword is passed over without a message. The position
  // lines of a list rely on this: the list branch does not move i, so they come through here again
  // and match nothing, their first word being a number.
  for (int i = 0; i < nlines; ++i) {
    std::string work = lines[i];
    // Keywords are matched in upper case, so they may be typed in either. Tabs and carriage
    // returns become blanks one for one, which keeps the column positions equal to those of the
    // raw line; As_Written depends on that.
    for (char& ch : work) {
      if (ch == '\t' || ch == '\r') ch = ' ';
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    const std::size_t first = work.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    work = work.substr(first);
    const std::size_t blank = work.find(' ');
    // A first word longer than 15 characters is cut there before the comparison. The longest
    // keyword, K_COMMENSURATE, has 14.
    std::string key = work.substr(0, std::min<std::size_t>(blank, 15));
    if (blank != std::string::npos && blank > 15) key = work.substr(0, 15);
    const std::string args = blank == std::string::npos ? std::string() : work.substr(blank + 1);

    // A refused keyword line is named with its text and, for a value that does not read,
    // what is wrong with it.
    std::string why;
    auto where = [&]() {
      std::string shown = ftext::Visible(ftext::Trim_Line(ftext::Left_Line(lines[i])));
      if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
      return "line " + std::to_string(i + 1) + " of " + trimmed_name + " ('" + shown + "')";
    };
    // The values are read from the upper-case copy: a token refused is shown as written.
    auto As_Written = [&](std::string said) {
      // Puts a refused token back into the case it was typed in. For the line "cell 5.6x 5 5 90 90
      // 90" the reader complains of '5.6X'; the token is found at column 5 of the upper-case copy
      // and the same columns of the raw line give 5.6x. A reason that does not begin with a quoted
      // token is returned unchanged.
      if (said.size() < 3 || said[0] != '\'') return said;
      const std::size_t close = said.find('\'', 1);
      if (close == std::string::npos) return said;
      const std::string token = said.substr(1, close - 1);
      std::string raw = lines[i];
      for (char& ch : raw)
        if (ch == '\t' || ch == '\r') ch = ' ';
      raw = raw.substr(std::min(raw.size(), first));
      // The search starts after the keyword, since a short token may also occur inside it: SO
      // would otherwise be found in NSOL.
      const std::size_t at = work.find(token, blank == std::string::npos ? 0 : blank);
      if (at == std::string::npos || at + token.size() > raw.size()) return said;
      return "'" + raw.substr(at, token.size()) + said.substr(close);
    };
    // A value the file does not give, or that does not read, where the keyword has a default:
    // the default is taken, and said.
    auto note = [&](const std::string& keyword, const std::string& reason, const char* taken) {
      const std::string text = " => " + keyword + ", " + where() + ": " + As_Written(reason) + "; " + taken + " is taken";
      Line(screen, text);
      notes.push_back(text);
    };
    // A line of more values than its keyword reads: the rest is passed over, and said.
    auto more = [&](std::size_t read) {
      // Extra values do not refuse the line: those wanted have been read by now, and the remark is
      // a reminder that the rest had no effect.
      const std::size_t held = fortio::Count_List_Numbers(args);
      if (held <= read) return;
      const std::string text = " => " + fortio::Extra_Values_Note(trimmed_name, i + 1, held, read, fortio::Has_Digit_Comma(args));
      Line(screen, text);
      notes.push_back(text);
    };
    auto fail = [&](const std::string& message) {
      why = As_Written(why);
      return refuse(message + ": " + where() + (why.empty() ? std::string() : ", " + why));
    };
    if (key == "TITLE") {
      // The title comes from the upper-case copy, so it is printed in capitals. It is cut or
      // padded with blanks to exactly 132 characters.
      r.title = args.substr(0, std::min<std::size_t>(args.size(), 132));
      r.title.resize(132, ' ');
    } else if (key == "SPGR") {
      const std::size_t c = args.find_first_not_of(' ');
      if (c != std::string::npos) {
        // The first letter of the symbol gives the lattice code, its place in this string plus
        // one: "Fm-3m" gives 3. A letter not found here leaves the code as it was.
        static const std::string codes = "PRFICAB";
        const std::size_t at = codes.find(args[c]);
        if (at != std::string::npos) r.lattice = static_cast<int>(at) + 1;
      }
    } else if (key == "LONG-OUTPUT") {
      // These flags govern just the lines printed during the grid scan, not which solutions are
      // kept. The long and short forms exclude each other, so the last of the three keywords in
      // the file decides.
      r.long_output = true;
      r.short_output = false;
    } else if (key == "NO-OUTPUT") {
      r.long_output = r.short_output = false;
    } else if (key == "SHORT-OUTPUT") {
      r.long_output = false;
      r.short_output = true;
    } else if (key == "NSOL") {
      std::vector<int> v(1);
      // A missing or unreadable number falls back to 10 with a note, while a number that reads but
      // lies outside the range is refused: "NSOL" alone gives 10, "NSOL 0" ends the reading. At
      // least one place is needed, because Insert_Solution writes to the head of the list.
      r.nsol = Read_Integers(args, v, &why) ? v[0] : 10;
      if (!why.empty()) note("NSOL", why, "10");
      else more(1);
      why.clear();
      if (r.nsol < 1 || r.nsol > Max_Solutions)
        return fail(" => NSOL must lie between 1 and 6000");
    } else if (key == "K_COMMENSURATE") {
      r.commensurate = true;
    } else if (key == "CWTOL" || key == "TOFTOL") {
      const bool cw = key == "CWTOL";
      std::vector<float> v(2), one(1);
      std::string why_two;
      // Two values are tried first, then one. "CWTOL 1.54" fails the first read and passes the
      // second, giving that wavelength with a tolerance of 0.3 and a note. A line on which neither
      // reads is refused.
      if (Read_Reals(args, v, &why_two)) {
        (cw ? r.lambda : r.dtt1) = v[0];
        r.tolerance = v[1];
        more(2);
      } else if (Read_Reals(args, one, &why)) {
        (cw ? r.lambda : r.dtt1) = one[0];
        r.tolerance = cw ? 0.3f : 20.0f;
        note(key, "it gives no tolerance (" + why_two + ")", cw ? "0.3" : "20.0");
      } else {
        return fail(cw ? " => Error reading the CWTOL values"
                       : " => Error reading the TOFTOL values");
      }
      // The two flags are set as a pair and stay opposite. When both keywords occur the later one
      // decides, but a list already converted keeps the windows it was given.
      r.cw = cw;
      r.tof = !cw;
    } else if (key == "CELL") {
      std::vector<float> v(6);
      if (!Read_Reals(args, v, &why)) return fail(" => Error reading the cell parameters");
      more(6);
      std::copy(v.begin(), v.end(), r.cell.begin());
      if (!Cell_Is_Valid(r.cell)) return fail(" => The cell parameters give no valid cell");
      r.cell_given = true;
    } else if (key == "HARMONIC") {
      std::vector<int> v(1);
      if (!Read_Integers(args, v, &why)) return fail(" => Error reading the HARMONIC value");
      more(1);
      // Zero switches the harmonic satellites off in the grid scan and in the report; a negative
      // order is accepted and used with its sign.
      r.harmonic = v[0];
      if (std::abs(r.harmonic) > 99) return fail(" => The HARMONIC value must lie between -99 and 99");
    } else if (key == "2THETA_LIST" || key == "D*_LIST" || key == "Q_LIST" || key == "D_LIST" ||
               key == "TOF_LIST") {
      // The numbering carries meaning in Convert_List: kinds 1 to 3 grow with d*, 4 and 5 shrink
      // with it, and 1 and 5 fix the type of experiment by themselves.
      r.list_kind = key == "2THETA_LIST" ? 1 : key == "D*_LIST" ? 2 : key == "Q_LIST" ? 3
                  : key == "D_LIST"      ? 4 : 5;
      std::vector<int> v(1);
      if (!Read_Integers(args, v, &why))
        return fail(" => Error reading the number of observation in " + key);
      more(1);
      const int n = v[0];
      if (n < 1 || n > Max_Observations)
        return fail(" => The number of observations in " + key + " must lie between 1 and 80");
      // The last position stands at index i + n, which must be inside the file. With the keyword
      // at index 10 and three positions, indices 11 to 13 are read, so at least 14 lines are
      // needed.
      if (i + n >= nlines)
        return fail(" => The list " + key + " announces more observations than the file holds");
      r.n = n;
      r.x.assign(n, 0.0f);
      for (int j = 0; j < n; ++j) {
        // The positions are taken from the n lines directly below the keyword, one from each. A
        // blank line among them is not skipped: it has no word and is refused as holding no
        // number.
        std::string value_line = lines[i + 1 + j];
        for (char& ch : value_line)
          if (ch == '\t' || ch == '\r') ch = ' ';
        // The first value of the line, read free-format: a comma ends it as a blank does.
        const std::size_t b = value_line.find_first_not_of(' ');
        const std::string word =
            b == std::string::npos ? std::string() : value_line.substr(b, value_line.find_first_of(" ,", b) - b);
        std::vector<float> one(1);
        if (word.empty() || !Read_Reals(value_line, one)) {
          double x = 0;
          // The failed word is read a second time on its own just to learn the reason. Should this
          // reader accept it as a number, the verdict is replaced below, so that the message does
          // not call a refused word a number.
          const fortio::Number_Verdict verdict = fortio::Read_Real_Token(word, true, x);
          return refuse(fortio::Format("(A,I3,A)", " => No number on line", i + 2 + j, " of the list of positions") +
                      " of " + trimmed_name +
                      (word.empty() ? std::string()
                                    : ": '" + ftext::Visible(word) + "' " +
                                          std::string(fortio::Number_Verdict_Text(
                                              verdict == fortio::Number_Verdict::Number ? fortio::Number_Verdict::Not_A_Number
                                                                                        : verdict))));
        }
        r.x[j] = one[0];
        // What follows the position (an intensity and a background) is not read: a decimal
        // comma in the line is said.
        if (fortio::Has_Digit_Comma(value_line)) {
          const std::string text = " => " + fortio::Extra_Values_Note(trimmed_name, i + 2 + j,
                                                                       fortio::Count_List_Numbers(value_line), 1, true);
          Line(screen, text);
          notes.push_back(text);
        }
      }
      // The list starts at index i + 1, which is line i + 2 counted from one. Convert_List has
      // already written its message when it fails, so there is no further one here.
      if (!Convert_List(r, screen, trimmed_name, i + 2)) return 1;
      r.list_given = true;
    } else if (key == "K_RANGE") {
      std::vector<float> v(6);
      if (!Read_Reals(args, v, &why)) return fail(" => Error reading the k-vectors range values");
      more(6);
      std::copy(v.begin(), v.end(), r.k_range.begin());
    } else if (key == "K_DIV") {
      std::vector<int> v(3);
      if (!Read_Integers(args, v, &why))
        return fail(" => Error reading number of divisions of k-vector ranges");
      more(3);
      std::copy(v.begin(), v.end(), r.divisions.begin());
    }
  }
  if (!r.cell_given) {
    return refuse(" => No unit cell parameters have been provided!");
  }
  if (!r.list_given) {
    return refuse(" => No list of satellite peak positions has been provided!");
  }
  if (!r.commensurate) {
    // The product is checked after every axis and each factor is capped first, so huge divisions
    // cannot overflow it. An axis with n divisions has n + 1 points: 20 divisions on all three
    // give 9261. An axis of no width counts as one point and needs no divisions.
    std::int64_t points = 1;
    for (int a = 0; a < 3; ++a) {
      // A range typed from its upper end is the same range.
      if (r.k_range[2 * a] > r.k_range[2 * a + 1]) std::swap(r.k_range[2 * a], r.k_range[2 * a + 1]);
      const float range = r.k_range[2 * a + 1] - r.k_range[2 * a];
      // An end that is infinite or not a number makes the difference so too, so one test covers
      // both ends of the axis.
      if (!std::isfinite(range)) {
        return refuse(" => Error reading the k-vectors range values");
      }
      if (range >= 0.000001f && r.divisions[a] < 1) {
        return refuse(" => A k range needs at least one division in K_DIV");
      }
      if (range >= 0.000001f) points *= std::min<std::int64_t>(r.divisions[a], Max_Grid_Points) + 1;
      if (points > Max_Grid_Points) {
        return refuse(" => The grid of K_RANGE and K_DIV exceeds " +
                                    std::to_string(Max_Grid_Points) + " points: give fewer divisions");
      }
    }
  }
  // A satellite lying at the very edge of its window adds e/s to the R-factor, so this sum bounds
  // the R-factor of a vector that matches them all. Relative windows of 0.01 and 0.02 give an
  // expected maximum of 3 percent and an acceptance limit of 6.
  float sum = 0.0f;
  for (int i = 0; i < r.n; ++i) sum += r.e[i] / r.s[i];
  r.r_exp = 100.0f * sum;
  r.r_acc = 2.0f * r.r_exp;
  for (const std::string& n : notes) Line(listing, n);
  Write_Input_Report(r, screen, listing);
  return 0;
}

// A file that cannot be read is reported on the screen but leaves run untouched, its refusal text
// included. Run_Kovane therefore words that case for standard error itself.
int Read_Sat_File(const std::string& name, Sat_Run& run, std::ostream& screen,
                  std::string& listing) {
  std::vector<std::string> lines;
  if (!units::Read_Whole_Lines(name, lines)) {
    Line(screen, " => Warning! ... File: " + ftext::Trim_Line(name) + ", not found! ");
    return 1;
  }
  return Read_Sat_Lines(lines, name, run, screen, listing);
}

const std::array<std::array<float, 3>, 90>& Special_Vectors() {
  // The thirds are rounded to five decimals, and so are the k values printed for them. Places in
  // the table are reported counting from one, and the search loop has the number 90 written out,
  // so a longer table means changing both.
  constexpr float t1 = 0.33333f, t2 = 0.66667f;
  static const std::array<std::array<float, 3>, 90> table{{
      {0, 0, 0},       {0.5, 0, 0},       {0, 0.5, 0},        {0, 0, 0.5},        {0.5, 0.5, 0},
      {0.5, 0, 0.5},   {0, 0.5, 0.5},     {0.5, 0.5, 0.5},    {0.25, 0, 0},       {0, 0.25, 0},
      {0, 0, 0.25},    {0.25, 0.25, 0},   {0.25, 0, 0.25},    {0, 0.25, 0.25},    {0.25, 0.25, 0.25},
      {0.5, 0.25, 0.25}, {0.25, 0.5, 0.25}, {0.25, 0.25, 0.5}, {0.5, 0.5, 0.25},  {0.25, 0.5, 0.5},
      {0.5, 0.25, 0.5}, {0.5, 0, 0.25},   {0, 0.5, 0.25},     {0.5, 0.25, 0},     {0, 0.25, 0.5},
      {0.25, 0, 0.5},  {0.25, 0.5, 0},    {1.5, 0, 0},        {0, 1.5, 0},        {0, 0, 1.5},
      {1, 0, 0},       {0, 1, 0},         {0, 0, 1},          {t1, 0, 0},         {0, t1, 0},
      {0, 0, t1},      {t1, t1, 0},       {t1, 0, t1},        {0, t1, t1},        {t1, t1, t1},
      {t1, t2, 0},     {t2, t1, 0},       {t2, t2, 0},        {t2, 0, t2},        {0, t2, t2},
      {t2, t1, t2},    {t2, t2, t1},      {t1, t2, t2},       {0.125, 0, 0},      {0, 0.125, 0},
      {0, 0, 0.125},   {0.125, 0.125, 0}, {0.125, 0, 0.125},  {0, 0.125, 0.125},  {0.125, 0.125, 0.125},
      {0.125, 0.25, 0}, {0.125, 0, 0.25}, {0, 0.125, 0.25},   {0.25, 0.125, 0},   {0.25, 0, 0.125},
      {0, 0.25, 0.125}, {0.25, 0.25, 0.125}, {0.25, 0.125, 0.25}, {0.125, 0.25, 0.25}, {0.125, 0.25, 0.125},
      {0.125, 0.125, 0.25}, {0, 0.5, 0.125}, {0.5, 0, 0.125}, {0.5, 0.125, 0},    {0, 0.125, 0.5},
      {0.125, 0, 0.5}, {0.125, 0.5, 0},   {0.125, 0.5, 0.5},  {0.5, 0.125, 0.5},  {0.5, 0.5, 0.125},
      {0.5, 0.125, 0.125}, {0.125, 0.5, 0.125}, {0.125, 0.125, 0.5}, {t1, 0.5, 0}, {t1, 0, 0.5},
      {0, t1, 0.5},    {0.5, t1, 0},      {0.5, 0, t1},       {0, 0.5, t1},       {0.5, t1, 0.5},
      {0.5, 0.5, t1},  {t1, 0.5, 0.5},    {t1, 0.5, t1},      {t1, t1, 0.5},      {0.5, t1, t1},
  }};
  return table;
}

namespace {

// The reciprocal metric: Dstar gives 1/d for indices that need not be whole, which is how H - k is
// passed in. The mixed terms are stored once and doubled in the sum. For a cubic cell of 5, g11 is
// 0.04 and (1,1,0) gives 0.2828.
struct Metric {
  float g11, g22, g33, g12, g13, g23;
  float Dstar(float u, float v, float w) const {
    return std::sqrt(g11 * u * u + g22 * v * v + g33 * w * w + 2.0f * g12 * u * v +
                     2.0f * g13 * u * w + 2.0f * g23 * v * w);
  }
};

// A primitive lattice skips the special vectors with a component above 0.51.
bool Special_Vector_Skipped(const Sat_Run& run, const std::array<float, 3>& k) {
  // The search and Index_Widening both ask here, so the index limits are widened for exactly the
  // special vectors that will be tried.
  return run.lattice == 1 && (k[0] > 0.51f || k[1] > 0.51f || k[2] > 0.51f);
}

// The reflection conditions of the lattice codes, with code 1 admitting everything. Negative
// indices need no care, since a remainder is compared with zero and its sign does not matter. For
// F, (1,1,0) is refused: h + k is even but k + l is odd.
bool Lattice_Admits(int code, int h, int k, int l) {
  switch (code) {
    case 2: return (-h + k + l) % 3 == 0;
    case 3: return (h + k) % 2 == 0 && (k + l) % 2 == 0;
    case 4: return (h + k + l) % 2 == 0;
    case 5: return (h + k) % 2 == 0;
    case 6: return (k + l) % 2 == 0;
    case 7: return (h + l) % 2 == 0;
    default: return true;
  }
}

// The working arrays of one search, sized once.
struct Search_State {
  // Held by reference, so the run must outlive the search state and must not change while it is in
  // use.
  const Sat_Run& run;
  Metric g{};
  std::vector<std::array<int, 3>> parents;
  // The first half holds H - k in the order of parents and, when harmonics are on, the second half
  // H - m k in the same order. Just the first nc entries belong to the vector being tested.
  std::vector<float> calc;             // N_c entries
  std::vector<int> count;              // c(i)
  // One row of Max_Matches places for each observation, holding indices into calc. A row is valid
  // up to count[i]; what follows is left from earlier vectors.
  std::vector<int> matches;            // n x 24
  std::vector<int> best_count, best_matches;
  std::vector<float> best_calc;
  bool snapshot = false;
  int nc = 0;
  // The starting value is also a threshold: an accepted vector with an R-factor above 30 can enter
  // the list but cannot take its head, and then no match lists are saved for the final table.
  float r_best = 30.0f;
  Search_Result result;

  explicit Search_State(const Sat_Run& r) : run(r) {}

  // H + k needs no separate pass: the index ranges run from minus to plus the limit, and -H - k
  // has the same length as H + k.
  void Satellites(float kx, float ky, float kz, bool harmonic) {
    const int np = static_cast<int>(parents.size());
    nc = np;
    for (int j = 0; j < np; ++j) {
      const auto& h = parents[j];
      calc[j] = g.Dstar(static_cast<float>(h[0]) - kx, static_cast<float>(h[1]) - ky,
                        static_cast<float>(h[2]) - kz);
    }
    if (harmonic) {
      const float m = static_cast<float>(run.harmonic);
      for (int j = 0; j < np; ++j) {
        const auto& h = parents[j];
        calc[np + j] = g.Dstar(static_cast<float>(h[0]) - m * kx,
                               static_cast<float>(h[1]) - m * ky,
                               static_cast<float>(h[2]) - m * kz);
      }
      nc = 2 * np;
    }
  }

  // The admissibility test; fills the match lists.
  bool Match_Satellites() {
    // Stops at the first observation without a satellite in its window, which spares the rest of
    // the work for most poor vectors. After a false return the rows are part new and part old, so
    // nothing may read them. A row takes the first matches in index order up to its capacity, not
    // the closest.
    for (int i = 0; i < run.n; ++i) {
      int c = 0;
      const float s = run.s[i], e = run.e[i];
      int* list = &matches[static_cast<std::size_t>(i) * Max_Matches];
      for (int j = 0; j < nc && c < Max_Matches; ++j)
        if (std::fabs(calc[j] - s) <= e) list[c++] = j;
      count[i] = c;
      if (c == 0) return false;
    }
    return true;
  }

  // To be called after Match_Satellites has returned true, since it reads the first match of each
  // row unchecked. The closest satellite counts for each observation: a miss of 0.001 at d* = 0.5
  // adds 0.2 percent.
  float Calc_R_Factor() const {
    float r = 0.0f;
    for (int i = 0; i < run.n; ++i) {
      const int* list = &matches[static_cast<std::size_t>(i) * Max_Matches];
      float best = std::fabs(run.s[i] - calc[list[0]]);
      for (int c = 1; c < count[i]; ++c) best = std::min(best, std::fabs(run.s[i] - calc[list[c]]));
      r += best / run.s[i];
    }
    return 100.0f * r;
  }

  void Insert_Solution(float kx, float ky, float kz, float r, bool grid) {
    auto& list = result.solutions;
    const int nsol = static_cast<int>(list.size());
    // On a tie a grid vector takes the head of the list, while a special vector has to be strictly
    // better.
    if (grid ? r <= r_best : r < r_best) {
      r_best = r;
      for (int z = nsol - 1; z >= 1; --z) list[z] = list[z - 1];
      list[0] = {kx, ky, kz, r};
      // The match lists and calc are overwritten by the next vector tried, so the new best one
      // needs its own copies for the final table.
      best_count = count;
      best_matches = matches;
      best_calc.assign(calc.begin(), calc.begin() + nc);
      snapshot = true;
      return;
    }
    // Places from the second on are searched for the first worse entry; equal ones stay ahead of
    // the newcomer. The list keeps its length, so the last entry drops off, and a vector worse
    // than all of them is not stored.
    for (int z = 1; z < nsol; ++z) {
      if (list[z].r > r) {
        for (int q = nsol - 1; q > z; --q) list[q] = list[q - 1];
        list[z] = {kx, ky, kz, r};
        return;
      }
    }
  }
};

}  // namespace

std::array<int, 3> Index_Widening(const Sat_Run& run) {
  std::array<float, 3> reach{};
  for (const auto& k : Special_Vectors()) {
    if (Special_Vector_Skipped(run, k)) continue;
    for (int a = 0; a < 3; ++a) reach[a] = std::max(reach[a], std::fabs(k[a]));
  }
  if (!run.commensurate) {
    // The harmonic satellites sit at H - m k, so the range counts m times. With a range up to 0.5
    // and a harmonic of 3 the reach is 1.5 and the widening 2. An order of zero still leaves the
    // plain k, hence the minimum of 1.
    const float m = std::max(1.0f, std::fabs(static_cast<float>(run.harmonic)));
    for (int a = 0; a < 3; ++a)
      reach[a] = std::max(reach[a], m * std::max(std::fabs(run.k_range[2 * a]), std::fabs(run.k_range[2 * a + 1])));
  }
  std::array<int, 3> widen{};
  // Rounded up, so that a fraction of an index still adds a whole one, and capped so that a huge k
  // range stays convertible to int.
  for (int a = 0; a < 3; ++a) widen[a] = static_cast<int>(std::ceil(std::min(reach[a], 100000.0f)));
  return widen;
}

namespace {

std::string Solution_Text(const char* label, int s, const char* mid, float kx, float ky, float kz,
                          const char* tail, float r) {
  return fortio::Format("(A,I8,A,3F7.4,A,F8.4)", label, s, mid, kx, ky, kz, tail, r);
}

}  // namespace

Search_Result Search_Propagation_Vectors(const Sat_Run& run, std::ostream& screen,
                                         std::string& out) {
  Search_State st(run);
  const auto& c = run.cell;
  const float a = c[0], b = c[1], cc = c[2];
  const float al = c[3] * c1, be = c[4] * c1, ga = c[5] * c1;
  const float ca = std::cos(al), cb = std::cos(be), cg = std::cos(ga);
  const float sa = std::sin(al), sb = std::sin(be), sg = std::sin(ga);
  // Cell_Is_Valid has made sure this is positive for a run that came from the reader. A run filled
  // in by other means must meet the same condition.
  const float D = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  const float V = a * b * cc * std::sqrt(D);
  const float cas = (cb * cg - ca) / (sb * sg), cbs = (ca * cg - cb) / (sa * sg),
              cgs = (ca * cb - cg) / (sa * sb);
  const float sas = std::sqrt(std::fabs(1.0f - cas * cas)), sbs = std::sqrt(std::fabs(1.0f - cbs * cbs)),
              sgs = std::sqrt(std::fabs(1.0f - cgs * cgs));
  // The values follow the member order of Metric: the three squares, then the pairs 12, 13 and 23.
  st.g = {(1.0f - ca * ca) / (a * a * D),    (1.0f - cb * cb) / (b * b * D),
          (1.0f - cg * cg) / (cc * cc * D),  (ca * cb - cg) / (a * b * D),
          (ca * cg - cb) / (a * cc * D),     (cb * cg - ca) / (b * cc * D)};
  const float smax = run.s[run.n - 1];
  const float q1 = smax * V / (b * cc * sg), q2 = smax * V / (a * cc * sb), q3 = smax * V / (a * b * sa);
  // Cuts to a whole number towards zero, capping first because converting a float beyond the range
  // of int is undefined.
  auto limit = [](float v) { return static_cast<int>(std::min(std::fabs(v), 100000.0f)); };
  const std::array<int, 3> dstar_max = {std::max(limit(q1 * sgs), limit(q1 * sbs)),
                                         std::max(limit(q2 * sas), limit(q2 * sgs)),
                                         std::max(limit(q3 * sas), limit(q3 * sbs))};
  // A satellite H - k within the largest observed d* has its parent H up to |k| further out
  // along each axis: the limits of the largest d* are widened by the largest component of
  // the vectors tried, rounded up (m k for the harmonic satellites of the grid).
  const std::array<int, 3> widen = Index_Widening(run);
  const int hmax = dstar_max[0] + widen[0], kmax = dstar_max[1] + widen[1], lmax = dstar_max[2] + widen[2];
  st.result.hkl_max = {hmax, kmax, lmax};
  Line(out, fortio::Format("(/,A,3I3)", " => Calculated H,K,L(MAX) =", hmax, kmax, lmax));
  Line(out, fortio::Format("(A,3I3,A,3I3,A)", "    (from the largest observed d*:", dstar_max[0], dstar_max[1],
                           dstar_max[2], ", widened by the largest k searched, rounded up:", widen[0], widen[1],
                           widen[2], ")"));
  // The size is tested in all three loops, so generation stops at once when the limit is reached.
  // The parent (0,0,0) meets every lattice condition and is included, which lets k itself count as
  // a satellite.
  st.parents.reserve(Max_Parents);
  for (int h = -hmax; h <= hmax && st.parents.size() < Max_Parents; ++h)
    for (int k = -kmax; k <= kmax && st.parents.size() < Max_Parents; ++k)
      for (int l = -lmax; l <= lmax && st.parents.size() < Max_Parents; ++l)
        if (Lattice_Admits(run.lattice, h, k, l)) st.parents.push_back({h, k, l});
  const int np = static_cast<int>(st.parents.size());
  st.result.parents = np;
  Line(out, fortio::Format("(A,I8)", " => Total number of generated parent reflections: ", np));
  // With a harmonic order the satellites of both orders are held.
  st.calc.assign(static_cast<std::size_t>(run.harmonic != 0 ? 2 * np : np) + 1, 0.0f);
  st.count.assign(run.n, 0);
  st.matches.assign(static_cast<std::size_t>(run.n) * Max_Matches, 0);
  // The list has its full length from the start and holds default entries until solutions push
  // them down, so a caller finds nsol entries even when fewer vectors were accepted.
  st.result.solutions.assign(run.nsol, Solution{});

  const float dx = run.k_range[1] - run.k_range[0], dy = run.k_range[3] - run.k_range[2],
              dz = run.k_range[5] - run.k_range[4];
  // References into the result, so the counts are right at each of the early returns. They run on
  // from the special vectors into the grid.
  int& S = st.result.admissible;
  int& A = st.result.accepted;

  Line(screen, " => Testing 90 internal k-vectors");
  const auto& table = Special_Vectors();
  for (int X = 1; X <= 90; ++X) {
    const auto& k = table[X - 1];
    if (Special_Vector_Skipped(run, k)) continue;
    // The special vectors are tested with first-order satellites alone, even when a harmonic order
    // is given.
    st.Satellites(k[0], k[1], k[2], false);
    if (!st.Match_Satellites()) continue;
    const float R = st.Calc_R_Factor();
    ++S;
    Line(screen, Solution_Text("     Solution:", S, " k =(", k[0], k[1], k[2], ")  R-F: ", R));
    if (R <= run.r_acc) {
      Line(out, Solution_Text("     Solution: ", S, "   k =(", k[0], k[1], k[2], ")    R-Factor: ", R));
      ++A;
      if (R <= st.r_best) {
        st.result.special_best = X;
        st.result.special_r = R;
      }
      st.Insert_Solution(k[0], k[1], k[2], R, false);
    }
  }
  // Three ways on from here: a commensurate run with solutions skips the grid and goes to the
  // report, one without any returns with advice, and any other run scans the grid whatever the
  // special vectors gave.
  bool grid = true;
  if (S > 0) {
    Line(screen, " => Special k-vector solutions found! ");
    Line(out, " => Special k-vector solutions found! ");
    if (run.commensurate) {
      grid = false;
    } else {
      Line(out, "    Try these solutions before others with better R-factors!");
      Line(screen, "    Try these solutions before others with better R-factors!");
    }
  } else if (run.commensurate) {
    const char* m1 = " => No solutions found! for commensurate special k-vectors";
    const char* m2 = "    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!";
    Line(screen, m1);
    Line(screen, m2);
    Line(out, m1);
    Line(out, m2);
    return st.result;
  }

  if (grid) {
    // The same threshold as in Read_Sat_Lines: an axis of no width becomes a single point at its
    // lower end, whatever K_DIV says.
    const int nx = dx < 0.000001f ? 0 : run.divisions[0];
    const int ny = dy < 0.000001f ? 0 : run.divisions[1];
    const int nz = dz < 0.000001f ? 0 : run.divisions[2];
    const std::int64_t G = std::int64_t(nx + 1) * (ny + 1) * (nz + 1);
    st.result.grid_points = G;
    Line(screen, " => End special k-vectors test ... continuing with general k-vectors");
    Line(screen, fortio::Format("(A,I12)", " =>  Total number of points in the grid :", G));
    Line(out, fortio::Format("(/,A,I12)", " =>  Total number of points in the grid :", G));
    const auto& kr = run.k_range;
    Line(out, fortio::Format("(/,5X,A,I5,A,I9,A,2F8.4,A)", "I from", 0, " to", nx,
                             "  for (Kxmin, Kxmax) = (", kr[0], kr[1], ")"));
    Line(out, fortio::Format("(5X,A,I5,A,I9,A,2F8.4,A)", "J from", 0, " to", ny,
                             "  for (Kymin, Kymax) = (", kr[2], kr[3], ")"));
    Line(out, fortio::Format("(5X,A,I5,A,I9,A,2F8.4,A,/)", "K from", 0, " to", nz,
                             "  for (Kzmin, Kzmax) = (", kr[4], kr[5], ")"));
    std::int64_t P = 0;
    int C = 0;
    const bool harmonic = run.harmonic != 0;
    auto coordinate = [](int i, float range, int div, float lo) {
      // Each coordinate comes from its index instead of a running sum, so rounding does not build
      // up: the fourth point of a range 0 to 0.5 in ten divisions is 3 * 0.5 / 10 = 0.15. No
      // division is made for an axis of a single point.
      return div == 0 ? lo : static_cast<float>(i) * range / static_cast<float>(div) + lo;
    };
    for (int i = 0; i <= nx; ++i) {
      const float kx = coordinate(i, dx, nx == 0 ? 0 : run.divisions[0], kr[0]);
      for (int j = 0; j <= ny; ++j) {
        const float ky = coordinate(j, dy, ny == 0 ? 0 : run.divisions[1], kr[2]);
        for (int l = 0; l <= nz; ++l) {
          const float kz = coordinate(l, dz, nz == 0 ? 0 : run.divisions[2], kr[4]);
          ++P;
          st.Satellites(kx, ky, kz, harmonic);
          if (!st.Match_Satellites()) continue;
          const float R = st.Calc_R_Factor();
          ++S;
          ++C;
          const bool accept = R <= run.r_acc;
          // Called before the vector is inserted, so the R-best printed is the one that stood
          // before this solution.
          auto progress = [&] {
            Line(screen, fortio::Format("(F7.2,A,I8,A,3F7.4,2(A,F8.4))",
                                        100.0f * static_cast<float>(P) / static_cast<float>(G),
                                        "%  S:", S, " k =(", kx, ky, kz, ")  R-F: ", R,
                                        "   R-best:", st.r_best));
          };
          if (run.long_output) {
            progress();
            if (accept)
              Line(out, Solution_Text("  Solution: ", S, "   k =(", kx, ky, kz, ")    R-Factor: ", R));
          } else if (run.short_output) {
            // In the short form C counts admissible vectors and starts again after the hundredth,
            // which goes to the screen. The listing gets the ninety-ninth of each round, if
            // accepted. The vectors not shown still enter the list of solutions below.
            if (C == 100) {
              progress();
              C = 0;
            } else if (accept && C == 99) {
              Line(out, Solution_Text("  Solution: ", S, "   k =(", kx, ky, kz, ")    R-Factor: ", R));
            }
          }
          if (accept) {
            ++A;
            st.Insert_Solution(kx, ky, kz, R, true);
          }
        }
      }
    }
  }

  // Final report.
  if (A == 0) {
    const std::string none =
        fortio::Format("(A,F12.4)", " => No solution found within the given tolerance: Error <", run.tolerance);
    Line(screen, none);
    Line(out, none);
    return st.result;
  }
  const std::string head = fortio::Format("(/,2(A,I2),A)", " => List of the best ", run.nsol,
                                          " solutions for ", run.n, " satellites");
  Line(screen, head);
  Line(out, head);
  const std::string cols = fortio::Format("(/,A)", "       Kx          Ky          Kz         R-factor ");
  Line(screen, cols);
  Line(out, cols);
  for (const Solution& e : st.result.solutions) {
    // Entries are in rising order of R-factor, so the first one above 29 ends the table.
    if (e.r > 29.0f) break;
    const std::string row = fortio::Format("(3F12.6,F14.6)", e.kx, e.ky, e.kz, e.r);
    Line(screen, row);
    Line(out, row);
  }
  // Reported even when the grid has found a lower R-factor, since it is remembered apart from the
  // list. The table place counts from one.
  if (st.result.special_best > 0) {
    const auto& k = table[st.result.special_best - 1];
    const std::string l1 = fortio::Format("(/,A,3F8.4,A)",
                                          " => A probable solution is the special kvector ks =(",
                                          k[0], k[1], k[2], ")");
    const std::string l2 =
        fortio::Format("(A,F12.4,/)", " => The corresponding R-factor is: ", st.result.special_r);
    Line(screen, l1);
    Line(out, l1);
    Line(screen, l2);
    Line(out, l2);
  }
  // Without a snapshot the saved match lists are empty and the table below would index into
  // nothing. That is the case when the accepted solutions all lay above the starting limit of
  // r_best.
  if (!st.snapshot) {
    Line(out, fortio::Format("(/,A,/)",
                             " => No solution reached the top of the list: no satellites to list"));
  } else {
    const Solution& top = st.result.solutions[0];
    Line(out, fortio::Format("(/,A,/)", " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:"));
    Line(out, fortio::Format("(3(4X,A,F7.4),/)", "       Kx=", top.kx, "Ky=", top.ky, "Kz=", top.kz));
    if (run.cw) {
      Line(out, "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) ");
      Line(out, "     " + std::string(73, '-') + " ");
    } else {
      Line(out, "     H  K  L   n      D*(cal)     D*(obs)     TOF(cal)      TOF(obs)  TOF(obs-cal) ");
      Line(out, "     " + std::string(77, '-') + " ");
    }
    for (int i = 0; i < run.n; ++i) {
      const int j = st.best_matches[static_cast<std::size_t>(i) * Max_Matches + st.best_count[i] - 1];
      // Undoes the layout of calc: with 100 parents, entry 30 is parent 30 in first order and
      // entry 130 the same parent in the harmonic order.
      const int order = j < np ? 1 : run.harmonic;
      const auto& h = st.parents[j < np ? j : j - np];
      const float d = st.best_calc[j];
      if (run.cw) {
        // The factor turns theta in radians into 2theta in degrees. A calculated satellite may lie
        // inside its window and yet slightly beyond 2/lambda, so the argument is clamped to keep
        // asin defined.
        const float tth = std::asin(std::clamp(run.lambda * d / 2.0f, -1.0f, 1.0f)) * 114.59156f;
        Line(out, fortio::Format("(3X,3I3,I4,5(4X,F8.4))", h[0], h[1], h[2], order, d, run.s[i], tth,
                                 run.p[i], run.p[i] - tth));
      } else {
        const float t = run.dtt1 / d;
        Line(out, fortio::Format("(3X,3I3,I4,2(4X,F8.4),3(2X,F12.3))", h[0], h[1], h[2], order, d,
                                 run.s[i], t, run.p[i], run.p[i] - t));
      }
    }
  }
  const Solution& top = st.result.solutions[0];
  Line(out, fortio::Format("(/,A,F8.4,A)", " =>  Best R-factor:", st.r_best, " %  for propagation vector: "));
  Line(out, fortio::Format("(A,3F8.4,A)", "                                   k  = (", top.kx, top.ky,
                           top.kz, ") "));
  if (run.harmonic != 0) {
    const float m = static_cast<float>(run.harmonic);
    Line(out, fortio::Format("(A,I2,A,3F8.4,A)", "     and its harmonic of order ", run.harmonic,
                             ", kn = (", m * top.kx, m * top.ky, m * top.kz, ") "));
  }
  return st.result;
}

int Run_Kovane(const std::string& argument, std::istream& input, std::ostream& screen) {
  Line(screen, fortio::Format("(/,/,A,/,A,/,A,/,A,/)", "   *******************************************",
                              "   *            PROGRAM KOVANE             *",
                              "   *******************************************",
                              "      (Rivano Suite, January 2009)"));
  File_Names names;
  // An argument settles both names without a question. Otherwise the user is asked, provided that
  // input is a terminal, and an empty answer or the end of input takes the default name.
  if (!ftext::Trim_Line(argument).empty()) {
    names = Names_From_Argument(argument);
  } else if (!osys::Is_Terminal(input)) {
    // No one to ask: the default names, said once, and no prompt.
    names.input = "kovane.sat";
    names.output = "kovane.kup";
    Line(screen, " => No file given and no terminal to ask at: the input is kovane.sat, the listing kovane.kup");
  } else {
    std::string answer;
    screen << " => Name of the  input file: " << std::flush;
    if (!std::getline(input, answer)) answer.clear();
    answer = ftext::Trim_Line(answer);
    names.input = answer.empty() ? "kovane.sat" : answer;
    screen << " => Name of the output file: " << std::flush;
    if (!std::getline(input, answer)) answer.clear();
    answer = ftext::Trim_Line(answer);
    names.output = answer.empty() ? "kovane.kup" : answer;
  }
  int status = 0;
  // Compared before the input is opened, because the listing would be written over it at the end.
  // The names are compared as text.
  if (names.output == names.input) {
    Line(screen, " => The output file would replace the input file " + names.input);
    osys::Error_Line("kovane", "the output file would replace the input file " + names.input);
    status = 1;
  } else {
    // No listing is left behind by a run that had nothing to read.
    const bool readable = osys::File_Exists(names.input) && !osys::Directory_Exists(names.input);
    const double t0 = osys::Cpu_Seconds();
    std::string listing;
    Sat_Run run;
    if (Read_Sat_File(names.input, run, screen, listing) != 0) {
      Line(screen, " => Some errors have been found ");
      std::string said = run.refusal;
      // The screen messages start with an arrow, which is taken off for the line on standard
      // error, where the program's name is given instead. A failure that left no refusal text gets
      // a general wording that points to the screen.
      if (said.rfind(" => ", 0) == 0) said.erase(0, 4);
      osys::Error_Line("kovane", !readable       ? "cannot open the input file " + names.input
                                 : said.empty() ? names.input + ": some errors have been found (the lines above say which)"
                                                : names.input + ": " + said);
      status = 1;
    } else {
      Search_Propagation_Vectors(run, screen, listing);
      // The time covers reading and search together, as the clock was taken before the file was
      // opened.
      const float T = static_cast<float>(osys::Cpu_Seconds() - t0);
      std::string times = fortio::Format("(/,A,/)", "                  Total CPU-Time ") + "\n";
      times += fortio::Format("(A,F14.2)", "             CPU-seconds: ", T) + "\n";
      times += fortio::Format("(A,F14.2)", "             CPU-minutes: ", T / 60.0f) + "\n";
      times += fortio::Format("(A,F14.2)", "             CPU-hours  : ", T / 3600.0f) + "\n";
      screen << times;
      listing += times;
    }
    // The listing is written in one go at the end. A readable input that was refused still gets
    // its listing file, with nothing in it; a failed write turns a successful search into status
    // 1.
    if (readable && !osys::Write_File_Atomically(names.output, listing)) {
      Line(screen, " => The listing file " + names.output + " cannot be written");
      osys::Error_Line("kovane", "the listing file " + names.output + " cannot be written (" + osys::Last_Error() + ")");
      status = 1;
    }
  }
  // The pause depends on the input being a terminal, so a run fed from a pipe or a script ends
  // without waiting. It comes after failures too and does not change the status.
  if (osys::Is_Terminal(input)) {
    screen << "\n => Press <enter> to finish " << std::flush;
    std::string line;
    std::getline(input, line);
    screen << '\n';
  }
  return status;
}

}  // namespace kovane
