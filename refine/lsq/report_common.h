// Pieces shared by the report blocks of a cycle: the three switches of the report and a
// read-only view of one block of slots (values in the model, shifts and deviations left by
// the shift pass), from which the blocks take their triples and pairs.
//
// Units: 7 the listing (.out), 8 the summary (.sum), 2 the run-parameter file (.rpa).
#pragma once

#include <string>
#include <string_view>

#include "platform/fortio/fortio.h"
#include "refine/base/run_units.h"

namespace rivano {

inline constexpr int Records_Unit = Rpa_Unit;

// The closing reports of the cycles, with no shift applied: at the cycle that reached
// convergence (123), and at the values a run ends at without it when it went back to values
// it had or kept part of the step of its last cycle (124); and the one report of a run that
// refines nothing, a calculation of its patterns at the values read (125). Each is the final
// report.
inline constexpr int Converged_Report = 123, Kept_Values_Report = 124, Calculated_Report = 125;

// Listing: write to unit 7; Final: the final report (unit 8); Records: run-parameter
// records (unit 2, final and Rpa > 0).
struct Report_Switches {
  bool Listing = false;
  bool Final = false;
  bool Records = false;
};

// Slot s of a block: value Value1[s - 1] (the model holds a block's slots side by side),
// shift Shift[s] and deviation Deviation[s] (entry 0 unused).
struct Slot_Source {
  const float* Value1 = nullptr;
  const float* Shift = nullptr;
  const float* Deviation = nullptr;
  float V(int s) const { return Value1[s - 1]; }
  float S(int s) const { return Shift[s]; }
  float D(int s) const { return Deviation[s]; }
};

// Adds value, shift and deviation (a triple) or value and deviation (a pair) of slot s,
// each times scale.
inline void Add_Triple(fortio::Items& it, const Slot_Source& src, int s, float scale = 1.0f) {
  if (scale == 1.0f) {
    it.Add(src.V(s)).Add(src.S(s)).Add(src.D(s));
  } else {
    it.Add(src.V(s) * scale).Add(src.S(s) * scale).Add(src.D(s) * scale);
  }
}
inline void Add_Pair(fortio::Items& it, const Slot_Source& src, int s, float scale = 1.0f) {
  if (scale == 1.0f) {
    it.Add(src.V(s)).Add(src.D(s));
  } else {
    it.Add(src.V(s) * scale).Add(src.D(s) * scale);
  }
}
inline void Add_Triples(fortio::Items& it, const Slot_Source& src, int first, int last) {
  for (int s = first; s <= last; ++s) Add_Triple(it, src, s);
}
inline void Add_Pairs(fortio::Items& it, const Slot_Source& src, int first, int last) {
  for (int s = first; s <= last; ++s) Add_Pair(it, src, s);
}

// One formatted write of an item list to a unit.
void Write_Out(int unit, std::string_view fmt, const fortio::Items& items);

// text padded with blanks (or cut) to n characters.
std::string Padded(std::string_view text, std::size_t n);

// A value with its deviation in parentheses, as the summary writes them: the value in Fw.d
// (in the columns it needs when w is too few), then "(", the deviation in units of the
// value's last decimal (Deviation_Units) right-adjusted in `columns` columns or in as many
// as its digits take, and ")". No deviation is capped or cut: 1.81 with 3 decimals is
// (1810). A deviation that is no number gives (NaN).
std::string Value_With_Deviation(float value, float deviation, int w, int d, int columns);

// A deviation in units of the d-th decimal, truncated toward zero, as the digits of its
// decimal form: the shortest decimal that reads back as the single-precision deviation,
// shifted by d places, so that 1.3 with 5 decimals is 130000 (the product 1.3f x 1e5 in
// binary is 129999.99). "NaN" for a deviation that is no number.
std::string Deviation_Units(float deviation, int d);

}  // namespace rivano
