/*
 * Applies the shifts of a cycle inside the box limits and prints what was clipped.
 * Begin_Limited_Shifts has to run before the first Apply_Limited_Shift of a cycle, because IANA
 * decides whether a value settles its parameter's shift or follows it. The event list is shared by
 * the whole file and lasts until the next such start, so the warning can be written after the
 * shifts.
 */
#include "refine/lsq/limited_shifts.h"

#include <algorithm>
#include <cstdlib>

#include "platform/units/units.h"
#include "refine/dims/dims_state.h"

namespace rivano {
namespace {

std::vector<int> events;

Refinable_Parameters_Type& Par() { return Dims().Arrays.Refinable_Parameters; }

}  // namespace

void Begin_Limited_Shifts(int npar) {
  events.clear();
  auto& par = Par();
  if (!par.IANA.Allocated()) return;
  const int top = static_cast<int>(par.IANA.Extent(0));
  for (int k = 1; k <= npar && k <= top; ++k) par.IANA(k) = 0;
}

void Apply_Limited_Shift(float& value, float shift, float multiplier, int k, int& n) {
  auto& par = Par();
  // Without a limits line the value moves freely, and IANA and SHF stay untouched.
  if (par.NUMPAR(k) == 0) {
    value = value + shift;
    return;
  }
  if (par.IANA(k) == 1) {
    value = value + par.SHF(k) * multiplier;
    return;
  }
  // First value of a limited parameter in this cycle.
  const float old = value;
  // With value 0.9, shift 0.4, multiplier 2 and upper limit 1.0, moved is 1.3, the value stops at
  // 1.0, applied is 0.1 and SHF becomes 0.05.
  const float moved = value + shift;
  float applied = shift;
  par.IANA(k) = 1;
  // [bound: box-limit]
  if (par.VLIM1(k) > moved) {
    applied = par.VLIM1(k) - old;
    value = par.VLIM1(k);
    events.push_back(-k);
    ++n;
  } else if (moved > par.VLIM2(k)) {
    applied = par.VLIM2(k) - old;
    value = par.VLIM2(k);
    events.push_back(k);
    ++n;
  } else {
    value = moved;
  }
  // Per unit multiplier; a zero multiplier moves nothing, so its tied values neither.
  par.SHF(k) = multiplier != 0.0f ? applied / multiplier : 0.0f;
}

const std::vector<int>& Out_Of_Limit_Events() { return events; }

void Write_Out_Of_Limits_Warning(bool final, int n, int npar) {
  (void)npar;
  const char* head = " => WARNING!! the following parameters have gone out of limits!";
  units::Write(7, "(/,A,/)", head);
  if (final) units::Write(8, "(/,A,/)", head);
  auto& par = Par();
  // The counter n belongs to the caller, so the smaller number keeps the loop inside the list.
  const int count = std::min<int>(n, static_cast<int>(events.size()));
  for (int i = 0; i < count; ++i) {
    const int e = events[static_cast<std::size_t>(i)];
    const int k = std::abs(e);
    // In the unit of the control file: an angle's limit held in radians as degrees.
    const float unit = par.VL_Ch.Allocated() && Is_True(par.VL_Ch(k)) ? 57.29577951308232f : 1.0f;
    const float limit = (e > 0 ? par.VLIM2(k) : par.VLIM1(k)) * unit;
    // [bound: box-limit]
    if (final) units::Write(8, "(A,I3,A,F10.4)", "  -> Parameter no.: ", k, " Fixed to: ", limit);
    units::Write(7, "(A,I3,A,F10.4)", "  -> Parameter no.: ", k, " Fixed to: ", limit);
  }
  units::Write(7, "(A)", " ");
  if (final) units::Write(8, "(A)", " ");
}

}  // namespace rivano
