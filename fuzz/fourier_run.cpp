// A whole run of the Fourier-map engine on outside files: the input is cut at lines "@@"
// into the instruction file f.inp, the reflection file f.fou, the atom file f.atm and a
// maximum-entropy density f.den. The grid is kept small so that a run stays quick; the
// exit status must agree with the listing's last verdict.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/units/units.h"
#include "tools/fourier/fourier_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    units::Set_Output_Sink(units::STDOUT_UNIT, [](std::string_view, bool) {});
    fourier::Max_Grid_Points = 1 << 15;
    return true;
  }();
  (void)quiet;
  const std::string dir = fuzz::Scratch_Dir();
  const std::string text(fuzz::Text(data, size));
  const char* names[4] = {"f.inp", "f.fou", "f.atm", "f.den"};
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    std::size_t end = text.find("\n@@\n", start);
    const std::string body = start <= text.size() ? text.substr(start, end == std::string::npos ? std::string::npos : end - start) : std::string();
    std::ofstream(dir + "/" + names[part], std::ios::binary) << body;
    start = end == std::string::npos ? text.size() + 1 : end + 4;
  }
  std::error_code ec;
  const auto old = std::filesystem::current_path(ec);
  std::filesystem::current_path(dir, ec);
  const int status = fourier::Run_Fourier({"f.inp"});
  FUZZ_CHECK(status == 0 || status == 1);
  std::ifstream in("f.fout");
  std::string line, verdict;
  while (std::getline(in, line))
    if (line.find("Fourier Program finished") != std::string::npos) verdict = line;
  FUZZ_CHECK(verdict.find(status == 0 ? "finished OK" : "finished in Error") != std::string::npos);
  std::filesystem::current_path(old, ec);
  return 0;
}
