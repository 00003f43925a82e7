/*
 * Writes the calculated intensities of one pattern, cut to its plot range, to a .calc file.
 * Calc_Pattern_Lines picks the layout from the constant-step flag: intensities alone under a head
 * of start, step and end, or explicit x, y pairs. Write_Calc_Pattern_File adds the name and passes
 * the lines on. The pattern arrays must already hold the calculated values.
 */
#include "refine/output/calc_pattern_file.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/record_file.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {

namespace {

int Trunc_Int(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -2.0e9, 2.0e9));
}

}  // namespace

// Point numbers start at 1, hence the i1 - 1: from 10 by 0.05, points 21 to 41 give a head of 11
// to 12.
Calc_Pattern_Head Calc_Pattern_Head_Of(float thmin, float step, int i1, int last, const std::array<float, 2>& range) {
  if (last < i1) return {range[0], range[1]};   // no value: the range as given
  return {static_cast<float>(thmin + static_cast<double>(i1 - 1) * step),
          static_cast<float>(thmin + static_cast<double>(last - 1) * step)};
}

std::vector<std::string> Calc_Pattern_Lines(int n, float imax) {
  std::vector<std::string> o;
  n = std::clamp(n, 1, NPATT);
  const auto& obs = Pattern_Readers()(n);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  // Taking the smaller extent of both arrays keeps every later index valid; arrays that are
  // missing or lack this pattern give 0 points.
  const int npts = pa.YC.Allocated() && pa.TXV.Allocated() && n <= pa.YC.Extent(1) && n <= pa.TXV.Extent(1)
                       ? std::clamp(obs.NPTS, 0, static_cast<int>(std::min(pa.YC.Extent(0), pa.TXV.Extent(0))))
                       : 0;
  const std::string data = ftext::Trimmed(pcr::Files(n).Data_Name);
  const std::string title = ftext::Trimmed(pcr::H().Title);
  std::array<float, 2> range = Restraints_Tail().Tail.Plot_Range[static_cast<std::size_t>(n - 1)];
  if (range[0] == 0.0f && range[1] == 0.0f) range = {obs.THMIN, obs.THMAX};   // no plot-range line
  if (obs.Constant_Step_Flag == 1) {
    o.push_back("! Calculated Pattern for " + data);
    o.push_back("! TITLE: " + title);
    // Decimals are given up as imax grows so that values still fit seven characters: 250 is
    // written as 250.000. imax must therefore not be below the largest value written.
    const char* fmt = imax < 100.0f ? "(8(f7.4,1x))" : imax < 1000.0f ? "(8(f7.3,1x))" : imax < 10000.0f ? "(8(f7.2,1x))"
                      : imax < 100000.0f ? "(8(f7.1,1x))" : "(8(f9.0,1x))";
    int i1 = 1, m = 0;
    if (obs.STEP != 0.0f) {
      // The 1 makes the point number start at 1 and the 0.05 absorbs rounding: a quotient of
      // 19.9999 gives 21.0499 and so point 21, where adding 1 alone would give 20. A zero step
      // skips this and leaves no values.
      i1 = Trunc_Int((static_cast<double>(range[0]) - obs.THMIN) / obs.STEP + 1.05);
      m = std::max(0, Trunc_Int((static_cast<double>(range[1]) - obs.THMIN) / obs.STEP + 1.05) - i1 + 1);
    }
    // The points of the range that the pattern holds: a range reaching beyond the pattern
    // is cut to its points.
    int last = i1 + m - 1;
    if (m > 0 && (i1 < 1 || last > npts)) {
      if (units::Inquire_Unit(7).opened)
        units::Write_Record(7, " => The plot range of pattern " + std::to_string(n) +
                                   " reaches beyond its points: the .calc file holds the points inside it");
      i1 = std::max(i1, 1);
      // A range wholly outside the pattern ends with last below i1, so no value is written and the
      // head repeats the range.
      last = std::min(last, npts);
    }
    // The head gives the first and the last of the values written, so that a reader of the
    // constant step places each value at its point.
    const Calc_Pattern_Head head = Calc_Pattern_Head_Of(obs.THMIN, obs.STEP, i1, last, range);
    o.push_back(fortio::Format("(3F15.6,A,F10.3)", head.First, obs.STEP, head.Last, "   TSAMP ", obs.TSAMP));
    fortio::Items v;
    for (int i = i1; i <= last; ++i) v.Add(pa.YC(i, n));
    std::vector<std::string> rows = fortio::Write_Records(fmt, v.view());
    // A head without values is still followed by one blank record.
    if (rows.empty()) rows.emplace_back();
    for (std::string& r : rows) o.push_back(std::move(r));
  } else {
    o.push_back("XYDATA");
    o.push_back("! Calculated pattern for data  file: " + data);
    o.push_back("! Calculated pattern using PCR file: " + ftext::Trimmed(Pcr_Context().Code));
    o.push_back("! Step size is not constant");
    o.push_back("! TITLE: " + title);
    o.push_back(fortio::Format("(A,F10.3)", "TEMP  ", obs.TSAMP));
    if (npts >= 1) {
      std::vector<float> x(static_cast<std::size_t>(npts));
      for (int i = 1; i <= npts; ++i) x[static_cast<std::size_t>(i - 1)] = pa.TXV(i, n);
      // Clamping both positions to the stored points makes a range that reaches past either end
      // start or stop at the end point.
      const int i1 = std::clamp(gemlat::Locate_Real_N(x, npts, range[0]), 1, npts);
      const int i2 = std::clamp(gemlat::Locate_Real_N(x, npts, range[1]), 1, npts);
      for (int i = i1; i <= i2; ++i) o.push_back(fortio::Format("(2F14.4)", pa.TXV(i, n), pa.YC(i, n)));
    }
  }
  return o;
}

void Write_Calc_Pattern_File(int n, float largest) {
  const std::vector<std::string> lines = Calc_Pattern_Lines(n, largest);
  // The number is limited as in Calc_Pattern_Lines, so the name and the contents belong to the
  // same pattern.
  const std::string name = ftext::Trimmed(pcr::Files(std::clamp(n, 1, NPATT)).Data_Name) + ".calc";
  Write_Record_File(name, lines, "calculated-pattern file");
}

}  // namespace rivano
