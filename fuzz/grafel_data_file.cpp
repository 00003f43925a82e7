// The plotting program's data-file loader on any bytes, as an XY file and as a free-format
// file: the profile loaded before stays, and a new profile is whole (npts points, x
// ascending from its first to its last point) or absent; the format its first lines
// propose is a known one or none.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "platform/kit/headless.h"
#include "plot/io/data_files.h"
#include "plot/ops/xspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  kit::headless::Use();
  const std::string dir = fuzz::Scratch_Dir();
  Recent_List recent{"-", "-", "-", "-", "-"};
  Data_Load_Hooks hooks;
  hooks.error = [](const std::string&) {};
  for (const char* name : {"fuzz.xy", "fuzz.sim"}) {
    { std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
    Profile_List& l = Profiles();
    l.nperfiles = 1;
    Profile(1) = Diffraction_Pattern_Type{};
    Profile(1).npts = 2;
    Profile(1).x = {1.0f, 2.0f};
    Profile(1).y = {5.0f, 6.0f};
    // The format proposed from the first lines is one of those it knows, or none.
    const int proposed = Data_Format_From_Content(dir + "/" + name);
    FUZZ_CHECK(proposed == 0 || proposed == 1 || proposed == 9 || proposed == 10);
    Open_Data_Files(dir + "/" + name, recent, hooks);
    FUZZ_CHECK(l.nperfiles == 1 || l.nperfiles == 2);
    FUZZ_CHECK(Profile(1).npts == 2 && Profile(1).x.size() == 2);
    if (l.nperfiles == 2) {
      const Diffraction_Pattern_Type& p = Profile(2);
      FUZZ_CHECK(p.npts >= 1 && p.x.size() == static_cast<std::size_t>(p.npts) && p.y.size() == p.x.size());
      FUZZ_CHECK(p.x.front() < p.x.back());
      Clear_Data_Profile(Profile(2));
    }
    l.nperfiles = 0;
    Xspace_Now() = Xspace_State{};
  }
  return 0;
}
