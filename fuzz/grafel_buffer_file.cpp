// The plotting program's buffer-file loader on any bytes: the profiles loaded before stay,
// and every profile added is whole (npts points, its x and y of that length).
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "platform/kit/headless.h"
#include "plot/io/data_files.h"
#include "plot/ops/xspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  kit::headless::Use();
  const std::string dir = fuzz::Scratch_Dir();
  // Two data files the list may name, beside the buffer file.
  std::ofstream(dir + "/a.xy") << "ramp\n10.0 100 4\n10.1 110 4\n10.2 120 4\n";
  std::ofstream(dir + "/b.xy") << "ramp\n11.0 100 4\n11.1 90 4\n";
  { std::ofstream(dir + "/fuzz.buf", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  Recent_List recent{"-", "-", "-", "-", "-"};
  Data_Load_Hooks hooks;
  hooks.error = [](const std::string&) {};
  hooks.multi_title = [](const std::string& t) { FUZZ_CHECK(t.size() <= 50); };
  Profile_List& l = Profiles();
  l.nperfiles = 1;
  Profile(1) = Diffraction_Pattern_Type{};
  Profile(1).npts = 2;
  Profile(1).x = {1.0f, 2.0f};
  Profile(1).y = {5.0f, 6.0f};
  kit::headless::Set_Script("field 104 1010 1\npush 104 1\n");
  Read_Buf_File(dir + "/fuzz.buf", recent, hooks);
  FUZZ_CHECK(l.nperfiles >= 1 && l.nperfiles <= Max_Profiles);
  FUZZ_CHECK(Profile(1).npts == 2 && Profile(1).x.size() == 2);
  for (int k = 2; k <= l.nperfiles; ++k) {
    const Diffraction_Pattern_Type& p = Profile(k);
    FUZZ_CHECK(p.npts >= 1 && p.x.size() >= static_cast<std::size_t>(p.npts) && p.y.size() >= static_cast<std::size_t>(p.npts));
    Clear_Data_Profile(Profile(k));
    Clear_Prf_Record(Record(k));
  }
  l.nperfiles = 0;
  Xspace_Now() = Xspace_State{};
  return 0;
}
