// The little-group irreps of a space group given by the input. Line 1: "sym" (a symbol
// built through its Hall symbol), "itc" (a symbol with its tabulated generators) or "gen"
// (line 2 is a ";"-separated generator list); line 2: the symbol or the list; line 3: the
// propagation vector. A group that cannot be built stops the run through the stop hook.
#include <sstream>
#include <stdexcept>

#include "fuzz/fuzz_units.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "tools/modana/little_group_irreps.h"

namespace {
struct Stopped : std::runtime_error {
  Stopped() : std::runtime_error("stop") {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static const bool hooked = [] {
    osys::Set_Stop_Hook([](int) { throw Stopped(); });
    units::Set_Output_Sink(2, [](std::string_view, bool) {});
    return true;
  }();
  (void)hooked;
  auto lines = fuzz::Lines(fuzz::Text(data, size), 8);
  if (lines.size() < 3) return 0;
  gemlat::Vec3f k{};
  std::istringstream kin(lines[2]);
  kin >> k[0] >> k[1] >> k[2];
  for (float& v : k)
    if (!(v > -100.f && v < 100.f)) v = 0.f;
  const bool gen = lines[0].rfind("gen", 0) == 0;
  const bool itc = lines[0].rfind("itc", 0) == 0;
  const std::string text = ftext::Fixed(lines[1], gen ? 120 : 20);
  const std::string symbol = ftext::Fixed(lines[1], 20);
  units::Open(2, fuzz::Scratch_Dir() + "/lg.mdo", {.status = "replace"});
  try {
    const bool ok = modana::Calc_Little_Group_Irreps(2, k, 0, "K    ", text, 1, gen, itc ? &symbol : nullptr);
    const modana::Modana_State& st = modana::State();
    if (ok) {
      FUZZ_CHECK(st.Num_Gk >= 1 && st.Num_Gk <= 48);
      FUZZ_CHECK(st.Num_Irreps_k >= 1 && st.Num_Irreps_k <= 24);
      for (int r = 0; r < st.Num_Irreps_k; ++r) FUZZ_CHECK(st.Irrep_Dims[r] >= 1 && st.Irrep_Dims[r] <= 6);
    } else {
      FUZZ_CHECK(modana::Irreps_Error && !modana::Irreps_Error_Message.empty());
      FUZZ_CHECK(st.Num_Irreps_k == 0);
    }
  } catch (const Stopped&) {
  }
  units::Close(2);
  return 0;
}
