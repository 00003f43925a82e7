// Reading and writing the pattern sections of a control file of 80 constant-wavelength
// patterns (header, instrument lines, 30 background points and 6 excluded regions each,
// pattern parameters). The phase blocks are not part of it yet.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/text/text_utilities.h"
#include "platform/units/units.h"
#include "refine/pcr/control_file.h"
#include "refine/run/message_sink.h"

namespace {

std::string Fixture() {
  std::string t = "Eighty patterns\nNPATT     80      ";
  for (int q = 0; q < 80; ++q) t += " 1";
  t += "\nW_PAT";
  for (int q = 0; q < 80; ++q) t += " 1";
  t += "\n 1 0 0 0 0 0 0\n";
  for (int q = 0; q < 80; ++q) t += "   0   7  30   6   0   0   0   0   0   0   0   0   0   0\n";
  for (int q = 0; q < 80; ++q) t += "a.dat\n";
  t += " 0 1 0 0 0 0\n";
  for (int q = 0; q < 80; ++q) t += " 0 0 1 0 0 0 1 0 0 0 0\n";
  for (int q = 0; q < 80; ++q) t += " 1.540560 1.544390 0.5 40 8 0.91 0 0 0 0\n";
  t += " 5 0.1 1 1 1 1\n";
  for (int q = 0; q < 80; ++q) t += " 10 0.02 120 0 0\n";
  for (int q = 0; q < 80; ++q) {
    for (int j = 0; j < 30; ++j) t += " " + std::to_string(10 + 3 * j) + ".0 100.0 0.0\n";
    for (int j = 0; j < 6; ++j) t += " " + std::to_string(11 + 10 * j) + ".1 " + std::to_string(11 + 10 * j) + ".9\n";
  }
  t += " 0\n";
  for (int q = 0; q < 80; ++q) t += " 0.01 11.0 0.0 0.0 0.0 0.0 1.5406 0.0 0\n";
  return t;
}

void BM_Read_And_Write_80_Patterns(benchmark::State& state) {
  static rivano::Capture_Sink sink;
  rivano::Set_Message_Sink(&sink);
  const auto dir = std::filesystem::temp_directory_path() / "rivano_bench_pcr";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::ofstream("a.dat") << "";
  std::ofstream("run.pcr") << Fixture();
  rivano::Pcr_Context().Code = "run";
  for (auto _ : state) {
    units::Open_Options o;
    o.status = "old";
    units::Open(rivano::kPcrUnit, "run.pcr", o);
    rivano::Read_Control_File();
    units::Close(rivano::kPcrUnit);
    rivano::Pcr_Text out;
    rivano::Compose_Control_File(out);
    benchmark::DoNotOptimize(out.Joined());
    sink.lines.clear();
  }
}
BENCHMARK(BM_Read_And_Write_80_Patterns)->Unit(benchmark::kMillisecond);

}  // namespace
