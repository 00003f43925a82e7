// The multi-detector raw-data reader on any bytes, as a 20-detector file: it fails leaving
// the list as it was, or appends 20 profiles of the same number of points.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "plot/io/raw_detector_files.h"
#include "plot/ops/profile_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  const std::string file = fuzz::Scratch_Dir() + "/fuzz.5k7o";
  { std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  for (bool correct : {false, true}) {
    Efficiency_Correction = correct;
    int n = 1;
    bool error = false;
    std::string msg;
    Read_Raw_Detector_File(file, Raw_Detector_Count(file), n, error, msg);
    if (error) {
      FUZZ_CHECK(n == 1 && !msg.empty());
      continue;
    }
    FUZZ_CHECK(n == 21);
    const int npts = Profile(2).npts;
    for (int k = 2; k <= 21; ++k) {
      const Diffraction_Pattern_Type& p = Profile(k);
      FUZZ_CHECK(p.x.size() == static_cast<std::size_t>(p.npts) && p.y.size() == p.x.size());
      FUZZ_CHECK(p.npts == npts);
      Clear_Data_Profile(Profile(k));
    }
  }
  return 0;
}
