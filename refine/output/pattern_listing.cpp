/*
 * Prints the points of one pattern as pages of 60 lines with four groups each, numbered down the
 * columns. Full pages are built first, then a shorter last page for the remainder. The writer
 * sends the records to unit 7 if it is open and leaves it open.
 */
#include "refine/output/pattern_listing.h"

#include <algorithm>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

std::vector<std::string> Pattern_Listing_Lines(int n) {
  std::vector<std::string> o;
  n = std::clamp(n, 1, NPATT);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const bool ok = pa.TXV.Allocated() && pa.Y.Allocated() && pa.YC.Allocated() && pa.VAR.Allocated() &&
                  n <= pa.TXV.Extent(1) && n <= pa.Y.Extent(1) && n <= pa.YC.Extent(1) && n <= pa.VAR.Extent(1);
  // A missing array or column gives no points and hence an empty listing.
  const int npts =
      ok ? std::clamp(Pattern_Readers()(n).NPTS, 0, static_cast<int>(std::min({pa.TXV.Extent(0), pa.Y.Extent(0), pa.YC.Extent(0)})))
         : 0;
  const int uni = pcr::Pat(n).Uni;
  const char* label = uni == 1 ? "T.O.F.   YOBS    YCALC VARIANCE " : uni == 2 ? "Energy   YOBS    YCALC VARIANCE "
                                                                     : "2THETA   YOBS    YCALC VARIANCE ";
  const std::string group_format = uni == 1 || uni == 2 ? "(1X,F7.0,3F8.0)" : "(1X,F7.3,3F8.0)";
  std::string heading = "1 ";
  for (int g = 0; g < 4; ++g) heading += label;
  auto group = [&](int i) { return fortio::Format(group_format, pa.TXV(i, n), pa.Y(i, n), pa.YC(i, n), pa.VAR(i, n)); };
  const int pages = npts / 240;
  for (int p = 1; p <= pages; ++p) {
    const int b = 240 * (p - 1);
    o.push_back(heading);
    for (int k = 1; k <= 60; ++k) {
      std::string line;
      // Neighbouring groups are 60 points apart: the first line of page one holds points 1, 61,
      // 121 and 181.
      for (int g = 1; g <= 4; ++g) line += group(b + 60 * (g - 1) + k);
      o.push_back(line);
    }
    o.emplace_back();
  }
  const int r = npts - 240 * pages;
  if (r == 0) return o;
  o.emplace_back();
  o.push_back(heading);
  const int c = r / 60, m = r % 60, b = 240 * pages;
  for (int k = 1; k <= 60; ++k) {
    const int groups = k <= m ? c + 1 : c;
    std::string line;
    for (int g = 1; g <= groups; ++g) line += group(b + 60 * (g - 1) + k);
    o.push_back(line);
  }
  return o;
}

void Write_Pattern_Listing(int n) {
  if (!units::Inquire_Unit(7).opened) return;
  units::Write_Records(7, Pattern_Listing_Lines(n));
}

}  // namespace rivano
