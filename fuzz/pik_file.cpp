// The peak-file reader on any bytes: it reads the file or fails with one message, and the
// counts it leaves stay inside the fit lists.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/fit/pik_file.h"
#include "plot/ops/detection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  const std::string path = fuzz::Scratch_Dir() + "/fuzz.pik";
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  Reset_Peak_Fit_Setup();
  bool error = false;
  std::string message;
  Read_Pik_File(path, error, &message);
  FUZZ_CHECK(error == !message.empty());
  const Peak_Fit_Setup& s = Fit_Setup();
  if (!error) {
    FUZZ_CHECK(s.Nbac >= 1 && s.Nbac <= Max_Fit_Background);
    FUZZ_CHECK(s.Npeak >= 0 && s.Npeak <= Max_Fit_Peaks);
    FUZZ_CHECK(Calc_Lists().npeaks == s.Npeak && s.Pik_File_Read);
  }
  return 0;
}
