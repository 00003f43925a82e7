#include "refine/anneal/anneal_listings.h"

#include <algorithm>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/run_units.h"
#include "refine/dims/dims_state.h"

namespace rivano {

std::string Short_Parameter_Name(int P) {
  auto& r = Dims().Arrays.Refinable_Parameters;
  if (P < 1 || !r.NAMPAR.Allocated() || P > r.NAMPAR.Extent(0)) return std::string(8, ' ');
  return std::string(r.NAMPAR(P).View().substr(0, 8));
}

std::vector<std::string> Parameter_Blocks(const std::vector<int>& P, const std::vector<std::vector<float>>& rows,
                                          bool names) {
  std::vector<std::string> out;
  for (std::size_t b = 0; b < P.size(); b += 8) {
    const std::size_t e = std::min(P.size(), b + 8);
    std::string n = "  ", k = "  ";
    for (std::size_t j = b; j < e; ++j) {
      n += " " + Short_Parameter_Name(P[j]);
      k += fortio::Format("(I9)", P[j]);
    }
    if (names) out.push_back(n);
    out.push_back(k);
    for (const auto& row : rows) {
      std::string v = "  ";
      for (std::size_t j = b; j < e && j < row.size(); ++j) v += fortio::Format("(F9.4)", row[j]);
      out.push_back(v);
    }
  }
  return out;
}

void Search_Screen(std::string_view line) { Write_Screen_Line(line); }

void Search_Listings(std::string_view line) {
  for (int u : {Listing_Unit, Summary_Unit})
    if (units::Inquire_Unit(u).opened) units::Write_Record(u, line);
}

void Search_All(std::string_view line) {
  Search_Screen(line);
  Search_Listings(line);
}

void Search_File_Line(int unit, std::string_view line) {
  if (units::Inquire_Unit(unit).opened) units::Write_Record(unit, line);
}

}  // namespace rivano
