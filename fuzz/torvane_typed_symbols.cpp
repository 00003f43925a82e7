// What a user types into the magnetic symmetry calculator: the bytes as the group field
// (a symbol, a number, a family) and, after a line end, the setting. The database of the
// suite is loaded once.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "platform/os/os.h"
#include "tools/torvane/torvane_listings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static const bool loaded = [] {
    gemlat::Read_Magnetic_Database_File(std::string(RVS_SOURCE_DIR) + "/data/Docs/magnetic_data.txt");
    return !gemlat::Mag_Db_Error;
  }();
  FUZZ_CHECK(loaded);
  const std::string text(fuzz::Text(data, size));
  const std::size_t nl = text.find('\n');
  const std::string symbol = text.substr(0, std::min<std::size_t>(nl, 40));
  const std::string setting = nl == std::string::npos ? std::string() : text.substr(nl + 1, 90);
  for (bool og : {false, true}) {
    const std::string l = torvane::Magnetic_Families_Listing(symbol, og);
    FUZZ_CHECK(l.find(og ? " List of the OG Family" : " List of the BNS Family") == 2);
  }
  gemlat::Magnetic_Space_Group_Type g;
  gemlat::Reset_Magnetic_Error();
  gemlat::Set_Shubnikov_Group(symbol, setting, g, nullptr, nullptr, true);
  if (!gemlat::Mag_Error) {
    FUZZ_CHECK(g.Shubnikov_Number >= 1 && g.Shubnikov_Number <= gemlat::Mag_Db_Num_Groups);
    torvane::Magnetic_Group_Summary(g);
    torvane::Magnetic_Operators_Listing(g);
  }
  return 0;
}
