// The wavelengths typed into the spectral-line dialog: up to three lines of input become its
// three cells, then OK (and Cancel when OK refuses them). What the dialog takes is a positive
// finite single-precision wavelength each; what it refuses leaves profile 1 as it was.
#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/main_window/calc_mode.h"
#include "plot/ops/profile_list.h"
#include "plot/main_window/playing.h"
#include "plot/state/plot_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  static bool started = false;
  if (!started) {
    kit::headless::Use();
    kit::Kit_Init();
    Set_Default_Preferences();
    started = true;
  }
  Profiles() = Profile_List{};
  Profiles().nperfiles = 1;
  Lambda1(Profile(1)) = 1.60f;
  Lambda2(Profile(1)) = 1.61f;
  Calc_State().Lambda_Kbeta = 1.40f;
  const auto lines = fuzz::Lines(fuzz::Text(data, size), 3);
  std::string script;
  for (std::size_t r = 0; r < lines.size(); ++r) {
    std::string t = lines[r];
    for (char& ch : t)
      if (ch == '\r' || ch == '\0') ch = ' ';
    script += "cell 191 1713 1 " + std::to_string(r + 1) + " " + t + "\n";
  }
  script += "push 191 1\npush 191 2\n";
  kit::headless::Set_Script(script);
  Spectral_Lines_Settings();
  const float l1 = Lambda1(Profile(1)), l2 = Lambda2(Profile(1)), l3 = Calc_State().Lambda_Kbeta;
  const bool kept = l1 == 1.60f && l2 == 1.61f && l3 == 1.40f;
  FUZZ_CHECK(kept || (std::isfinite(l1) && std::isfinite(l2) && std::isfinite(l3) && l1 > 0 && l2 > 0 && l3 > 0));
  kit::headless::Clear_Transcript();
  return 0;
}
