#include "refine/run/initial_background.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/patterns/reader_support.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/run_files.h"

namespace rivano {

namespace {

constexpr int kBacUnit = 12;

// The fatal stop of a background model that cannot be evaluated.
void Background_Error(int n, const std::string& what) {
  Write_Stop_Detail(fortio::Format("(A,I0,A)", " => Background of pattern ", n, ": ") + what);
  Show_Stop_Warning_Box(" Wrong background points ", true);
}

bool Ascending(const std::vector<float>& p) {
  for (std::size_t j = 1; j < p.size(); ++j)
    if (!(p[j] > p[j - 1])) return false;
  return true;
}

struct Data_View {
  int N = 0;
  float xmin = 0, xmax = 0, step = 0;
  bool constant_step = true;
  std::span<float> x, y;   // 0-based views of TXV(.,n) and BK(.,n)
};

// Number of points up to P1 that get the height of the first point (at most N).
int Low_Fill_Count(const Data_View& d, float p1) {
  int k1;
  if (d.constant_step && d.step != 0.0f) {
    const float t = (p1 - d.xmin) / d.step + 1.5f;
    k1 = t >= static_cast<float>(d.N) ? d.N : static_cast<int>(t);
  } else {
    k1 = gemlat::Locate_Real_N_At_Or_Below(std::span<const float>(d.x.data(), d.x.size()), d.N, p1);
  }
  return std::clamp(k1, 1, std::max(d.N, 1));
}

void Linear_Interpolation(Data_View& d, std::vector<float> P, std::vector<float> H) {
  int n = static_cast<int>(P.size());
  int k1 = 1;
  if (P[0] >= d.xmin) {
    k1 = Low_Fill_Count(d, P[0]);
    for (int i = 1; i <= k1; ++i) d.y[static_cast<std::size_t>(i - 1)] = H[0];
  }
  if (P.back() <= d.xmax) {
    P.push_back(d.xmax);
    H.push_back(H.back());
    ++n;
  }
  int j0 = 2;
  for (int i = k1; i <= d.N; ++i) {
    const float xi = d.x[static_cast<std::size_t>(i - 1)];
    int j = j0;
    while (j <= n && !(P[static_cast<std::size_t>(j - 1)] - xi > 0.0f)) ++j;
    if (j > n) {
      // Beyond the last point (only xmax itself): the last height.
      d.y[static_cast<std::size_t>(i - 1)] = H[static_cast<std::size_t>(n - 1)];
      continue;
    }
    const float pa = P[static_cast<std::size_t>(j - 2)], pb = P[static_cast<std::size_t>(j - 1)];
    const float ha = H[static_cast<std::size_t>(j - 2)], hb = H[static_cast<std::size_t>(j - 1)];
    const float s = std::fabs(pb - pa) > 1.0e-4f ? (hb - ha) / (pb - pa) : 0.0f;
    d.y[static_cast<std::size_t>(i - 1)] = ha + (xi - pa) * s;
    j0 = std::max(j - 1, 2);
  }
  if (d.N >= 2) d.y[static_cast<std::size_t>(d.N - 1)] = d.y[static_cast<std::size_t>(d.N - 2)];
}

void Spline(Data_View& d, std::vector<float> P, std::vector<float> H) {
  int k1 = 1;
  if (d.xmin < P[0]) {
    k1 = Low_Fill_Count(d, P[0]);
    for (int i = 1; i <= k1; ++i) d.y[static_cast<std::size_t>(i - 1)] = H[0];
  }
  if (d.xmax > P.back()) {
    P.push_back(d.xmax);
    H.push_back(H.back());
  }
  const int n = static_cast<int>(P.size());
  std::vector<float> y2(P.size(), 0.0f);
  gemlat::Calc_Spline_Coeffs(P, H, n, 9.9e32f, 9.9e32f, y2);
  for (int i = k1; i <= d.N; ++i) {
    float v = 0.0f;
    gemlat::Spline_Interpolate(P, H, y2, n, d.x[static_cast<std::size_t>(i - 1)], v);
    d.y[static_cast<std::size_t>(i - 1)] = v;
  }
}

}  // namespace

void Read_Background_File(int n, int npts, bool constant_step, float* bk) {
  Clear_Open_Error();
  Open_Run_File(12, n);
  if (Run_Files().Open_Error) {
    Show_Stop_Warning_Box(Run_Files().Open_Error_Message, true);
    return;
  }
  std::string line;
  // A line the units refuse (longer than they read, a fault of the device) stops the run
  // naming it: it would end the points there, or repeat the line before it.
  const auto next = [&] {
    const int rc = units::Read_Record(kBacUnit, line);
    if (rc > 0) reader::Unreadable_Line_Stop(kBacUnit, " Error reading the file *.BAC ");
    return rc;
  };
  const std::string file = units::Inquire_Unit(kBacUnit).name;
  const auto at_line = [&] { return std::to_string(units::Line_Reached(kBacUnit)); };
  // A file that does not give the background of every point stops the run, naming the file,
  // the line and the cause in the listing and on the screen before the box.
  const auto refuse = [&](const std::string& why, std::string_view box) {
    units::Close(kBacUnit);
    Write_Stop_Detail(" => " + why);
    Show_Stop_Warning_Box(box, true);
  };
  const auto shown = [](std::string_view text) {
    std::string t = ftext::Visible(ftext::Trimmed_Both(text));
    return t.size() > 60 ? t.substr(0, 60) + "..." : t;
  };
  if (next() < 0) {
    refuse("The background file " + file + " is empty: it holds no title line", " End of file *.BAC ");
    return;
  }
  if (constant_step) {
    // The values in free form, any number a line (blank lines hold none); a slash ends them.
    // A line of a comma between digits is named where the values outnumber the points: a
    // decimal comma makes two values of one.
    int got = 0;
    int slash_before = 0;   // the value of its line a slash stands before, when one ends the values
    std::string comma_line;
    const auto comma_hint = [&comma_line] {
      return comma_line.empty() ? std::string() : " (line " + comma_line + " holds a comma between digits: is a decimal comma meant?)";
    };
    while (got < npts) {
      if (next() < 0) {
        refuse("The background file " + file + " ends after line " + at_line() + ": it holds " + std::to_string(got) +
                   " of the " + std::to_string(npts) + " background values of the pattern's points",
               " End of file *.BAC ");
        return;
      }
      const long long k = reader::Free_Value_Count(line);
      if (k == 0 && line.find('/') != std::string::npos) break;
      if (k == 0) continue;
      if (comma_line.empty() && fortio::Has_Digit_Comma(line)) comma_line = at_line();
      const int m = static_cast<int>(std::min<long long>(k, npts - got));
      if (k > m) {
        refuse("Line " + at_line() + " of the background file " + file + " holds " + std::to_string(k) +
                   " values where " + std::to_string(m) + (m == 1 ? " is" : " are") + " left of the " + std::to_string(npts) +
                   " background values of the pattern's points: '" + shown(line) + "'" + comma_hint(),
               " Error reading the file *.BAC ");
        return;
      }
      std::vector<float> v(static_cast<std::size_t>(m), std::numeric_limits<float>::quiet_NaN());
      // The values before a slash that ends them (the slash is no value).
      fortio::String_Source src(line.substr(0, line.find('/')));
      const fortio::Status st = fortio::Read_List_Records(src, std::span<float>(v));
      std::string cause;
      if (!st.ok()) cause = fortio::Refusal_Detail(st).empty() ? st.message : std::string(fortio::Refusal_Detail(st));
      for (std::size_t i = 0; cause.empty() && i < v.size(); ++i)
        if (!std::isfinite(v[i])) cause = "value " + std::to_string(i + 1) + " of the line is empty or no finite number";
      if (!cause.empty()) {
        refuse("Line " + at_line() + " of the background file " + file + " cannot be read (" + cause + "): '" +
                   shown(line) + "'",
               " Error reading the file *.BAC ");
        return;
      }
      for (int i = 0; i < m; ++i) bk[got + i] = v[static_cast<std::size_t>(i)];
      got += m;
      if (line.find('/') != std::string::npos) {
        slash_before = m + 1;
        break;
      }
    }
    if (got < npts) {
      refuse("Line " + at_line() + " of the background file " + file + " ends its values with a slash" +
                 (slash_before > 0 ? " before value " + std::to_string(slash_before) : std::string()) + ", after " +
                 std::to_string(got) + " of the " + std::to_string(npts) + " background values of the pattern's points",
             " End of file *.BAC ");
      return;
    }
    // Values after the last point's are no point's: the file is the background of another
    // pattern (one value more was read without a word).
    if (line.find('/') == std::string::npos)
      while (next() == 0) {
        float x = 0.0f;
        if (!reader::Free_Real(line, x)) {   // blank lines and a closing text hold none
          if (line.find('/') != std::string::npos) break;
          continue;
        }
        refuse("Line " + at_line() + " of the background file " + file + " holds values after the " +
                   std::to_string(npts) + " background values of the pattern's points: '" + shown(line) + "'" + comma_hint(),
               " Error reading the file *.BAC ");
        return;
      }
    units::Close(kBacUnit);
    return;
  }
  // Lines of an abscissa and a background, blank lines and comments passed over. A text
  // after the last of them ends the points; a line that is no point with lines of numbers
  // after it, or one that begins as a number, is refused: the points from it on would be
  // lost.
  const auto begins_as_number = [](std::string_view t) {
    const std::size_t b = t.find_first_not_of(" \t");
    if (b == std::string_view::npos) return false;
    const char ch = t[b];
    return (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.';
  };
  int c = 0;
  while (c < npts && next() == 0) {
    const std::string t = ftext::Trimmed_Line(line);
    if (t.empty() || t.front() == '!') continue;
    float x = std::numeric_limits<float>::quiet_NaN(), b = x;
    const fortio::Status st = fortio::Read_List(t, x, b);
    if (st.ok() && std::isfinite(x) && std::isfinite(b)) {
      bk[c++] = b;
      continue;
    }
    const std::string where = at_line();
    bool numbers_after = begins_as_number(t);
    while (!numbers_after && next() == 0) numbers_after = begins_as_number(line);
    if (!numbers_after) break;
    const std::string cause = st.ok() ? "a value that is empty or no finite number"
                              : st.iostat < 0 ? "fewer than two numbers, the abscissa and the background"
                              : !fortio::Refusal_Detail(st).empty() ? std::string(fortio::Refusal_Detail(st))
                                              : st.message;
    refuse("Line " + where + " of the background file " + file + " cannot be read (" + cause + "): '" + shown(t) + "'",
           " Error reading the file *.BAC ");
    return;
  }
  // A point after the last one the pattern has is no point of it.
  while (c == npts && next() == 0) {
    if (!begins_as_number(line)) continue;
    refuse("Line " + at_line() + " of the background file " + file + " holds a point after the " + std::to_string(npts) +
               " background points of the pattern: '" + shown(line) + "'",
           " Error reading the file *.BAC ");
    return;
  }
  units::Close(kBacUnit);
}

void Setup_Initial_Background(int n) {
  Pattern_Header& ph = pcr::Pat(n);
  if (ph.Int) return;
  Pattern_Instrument& in = pcr::Inst(n);
  auto& pg = pcr::PG();
  const Observed_Pattern_Values& pv = Pattern_Readers()(n);
  auto& arr = Dims().Arrays.Pattern_Arrays;
  Data_View d;
  d.N = pv.NPTS;
  d.xmin = pv.THMIN;
  d.xmax = pv.THMAX;
  d.step = pv.STEP;
  d.constant_step = pv.Constant_Step_Flag != 0;
  if (d.N < 1) return;
  d.x = std::span<float>(&arr.TXV(1, n), static_cast<std::size_t>(d.N));
  d.y = std::span<float>(&arr.BK(1, n), static_cast<std::size_t>(d.N));

  const int anba = ph.Nba;
  const int sign = ph.Background_Sign;
  const bool special = (anba == 1 && sign == 1) || ((anba == 2 || anba == 3) && sign == -1);
  auto B = [&](int k) { return pg.V(global_slot::Background + k, n); };  // coefficient Bk is parameter k+1

  if (anba == 0) return;
  if ((anba == 1 || anba == 3) && sign == -1) {
    if (anba == 3) return;
    // Debye-like terms on top of the polynomial.
    const float lambda = in.Lambda[0];
    for (int i = 0; i < d.N; ++i) {
      const float q = 12.566371f * gemlat::Sind_sp(d.x[static_cast<std::size_t>(i)] / 2.0f) / lambda;
      for (int k = 1; k <= 6; ++k) {
        const float a = pg.V(global_slot::Background_Base + 12 + k, n),
                    r = pg.V(global_slot::Background_Base + 18 + k, n);
        const float v = q * r;
        d.y[static_cast<std::size_t>(i)] += std::fabs(v) < 1.0e-4f ? a : a * std::sin(v) / v;
      }
    }
    return;
  }
  if (anba == 4 && sign == -1) {
    const float c = ph.Uni == 1 ? 180.0f / d.xmax : 1.0f;
    for (int i = 0; i < d.N; ++i) {
      const float xi = d.x[static_cast<std::size_t>(i)];
      float y = B(0);
      for (int k = 1; k <= 17; ++k) y += B(k) * gemlat::Cosd_sp(static_cast<float>(k) * c * xi);
      d.y[static_cast<std::size_t>(i)] = y;
    }
    return;
  }
  if (anba == 5 && sign == -1) {
    if (!(d.xmax > d.xmin)) {
      Background_Error(n, "a Chebyshev background needs a first abscissa below the last");
      return;
    }
    for (int i = 0; i < d.N; ++i) {
      float u = (d.x[static_cast<std::size_t>(i)] - (d.xmax + d.xmin) / 2.0f) * 2.0f / (d.xmax - d.xmin);
      u = std::clamp(u, -1.0f, 1.0f);
      const float t = std::acos(u);
      float y = B(0);
      for (int k = 1; k <= 23; ++k) y += B(k) * std::cos(static_cast<float>(k) * t);
      d.y[static_cast<std::size_t>(i)] = y;
    }
    return;
  }
  if (special) {
    Read_Background_File(n, d.N, d.constant_step, &arr.BK(1, n));
    return;
  }

  // Interpolation between the background points of the control file.
  const int count = std::min<int>(anba, static_cast<int>(in.Background_Position.size()));
  std::vector<float> P(in.Background_Position.begin(), in.Background_Position.begin() + std::max(count, 0));
  std::vector<float> H;
  for (int j = 1; j <= count; ++j) H.push_back(pg.V(global_slot::Background_Base + j, n));
  if (sign == -1) {
    if (count < 3) {
      Background_Error(n, "a spline background needs at least 3 points");
      return;
    }
    if (!Ascending(P)) {
      Background_Error(n, "the positions of the background points must ascend");
      return;
    }
    Spline(d, P, H);
    return;
  }
  if (count < 2) {
    Background_Error(n, "an interpolated background needs at least 2 points");
    return;
  }
  if (!Ascending(P)) {
    Background_Error(n, "the positions of the background points must ascend");
    return;
  }
  Linear_Interpolation(d, P, H);
}

}  // namespace rivano
