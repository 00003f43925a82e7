// Reading and writing whole control files at the sizes the tables allow: 80
// constant-wavelength patterns (header, instrument lines, 30 background points and 6
// excluded regions each, pattern parameters), and 16 phases holding 830 atoms in all.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/text/findfmt.h"
#include "lib/text/text_utilities.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_model.h"

namespace {

// Generates control files as text and times a full round trip through the shared model. Each
// benchmark writes its fixture as run.pcr in its own temporary directory, then on each pass opens
// it on the control-file unit, lets Read_Control_File fill the model, closes the unit and composes
// the text again in memory. The composed text is not written to disk, so the output half measures
// formatting alone.
std::string Fixture() {
  std::string t = "Eighty patterns\nNPATT     80      ";
  for (int q = 0; q < 80; ++q) t += " 1";
  t += "\nW_PAT";
  for (int q = 0; q < 80; ++q) t += " 1";
  t += "\n 1 0 0 0 0 0 0\n";
  // The 30 and 6 here must agree with the background and excluded-region loops further down, which
  // write that many lines for each pattern.
  for (int q = 0; q < 80; ++q) t += "   0   7  30   6   0   0   0   0   0   0   0   0   0   0\n";
  for (int q = 0; q < 80; ++q) t += "a.dat\n";
  t += " 0 1 0 0 0 0\n";
  for (int q = 0; q < 80; ++q) t += " 0 0 1 0 0 0 1 0 0 0 0\n";
  for (int q = 0; q < 80; ++q) t += " 1.540560 1.544390 0.5 40 8 0.91 0 0 0 0\n";
  t += " 5 0.1 1 1 1 1\n";
  for (int q = 0; q < 80; ++q) t += " 10 0.02 120 0 0\n";
  // Unlike the blocks above, which repeat one kind of line for all patterns, this one keeps a
  // pattern's background points and excluded regions together before the next pattern starts.
  for (int q = 0; q < 80; ++q) {
    // Positions run from 10.0 to 97.0 in steps of 3.
    for (int j = 0; j < 30; ++j) t += " " + std::to_string(10 + 3 * j) + ".0 100.0 0.0\n";
    // Gives the regions 11.1 to 11.9, 21.1 to 21.9 and so on up to 61.1 to 61.9, in rising order
    // and without overlap.
    for (int j = 0; j < 6; ++j) t += " " + std::to_string(11 + 10 * j) + ".1 " + std::to_string(11 + 10 * j) + ".9\n";
  }
  t += " 0\n";
  for (int q = 0; q < 80; ++q) t += " 0.01 11.0 0.0 0.0 0.0 0.0 1.5406 0.0 0\n";
  return t;
}

void BM_Read_And_Write_80_Patterns(benchmark::State& state) {
  // Static because its address is handed to the library and is not withdrawn when the benchmark
  // returns.
  static rivano::Capture_Sink sink;
  rivano::Set_Message_Sink(&sink);
  const auto dir = std::filesystem::temp_directory_path() / "rivano_bench_pcr";
  std::filesystem::create_directories(dir);
  // The relative names a.dat and run.pcr, used from here on, resolve in this directory.
  std::filesystem::current_path(dir);
  std::ofstream("a.dat") << "";
  // The temporary stream closes at the end of the statement, so the whole fixture is on disk
  // before the first Open.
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
    // Without this the captured messages would pile up from pass to pass and memory would grow
    // with the iteration count.
    sink.lines.clear();
  }
}
BENCHMARK(BM_Read_And_Write_80_Patterns)->Unit(benchmark::kMillisecond);

// A single-pattern file of 16 phases holding 830 atoms in all (52 or 51 per phase, every
// tenth atom anisotropic), each phase with its per-pattern block, distance restraints and
// the run tail: the size the tables allow.
std::string Phase_Fixture() {
  std::string t =
      "COMM sixteen phases\n"
      "   0   7  16   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
      "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
      " 1.540560 1.544390 0.5 40 8 0.91 0 0 0 0\n"
      "  5  0.10  1.00  1.00  1.00  1.00     10.0000   0.020000   120.0000   0.000   0.000\n"
      "  0\n"
      " 0.01 11.0 0.0 0.0 0.0 0.0 1.5406 0.0 0\n"
      " 10 0 0 0 0 0\n 0 0 0 0 0 0\n";
  const char* groups[] = {"P 1", "P -1", "P 21/c", "C 2/c", "P b c a", "P n m a", "I 41/a m d", "P 42/m n m",
                          "R -3 c", "P 63/m m c", "F m -3 m", "I a -3 d", "P 21 21 21", "C m c m", "P 4/n b m", "F d -3 m"};
  for (int p = 0; p < 16; ++p) {
    // 14 x 52 + 2 x 51 = 830, the total checked after each read.
    const int nat = p < 14 ? 52 : 51;
    t += "!-------\nPhase " + std::to_string(p + 1) + "\n";
    t += " " + std::to_string(nat) + " 2 0 0.0 0.0 0.0 0 0 0 0 0 0 0 0 0\n";
    t += std::string(groups[p]) + "\n";
    for (int j = 0; j < nat; ++j) {
      const bool aniso = j % 10 == 0;
      // Adding 1000 and dropping the first digit keeps the leading zeros: j = 3 gives 1051 and so
      // 0.051. The largest j, 51, gives 1867, so the dropped digit is always the 1.
      const std::string x = "0." + std::to_string(1000 + 17 * j).substr(1);
      t += "A" + std::to_string(j + 1) + " O " + x + " 0.2" + std::to_string(j % 10) + " 0.3 0.5 1.0 0 0 " +
           (aniso ? "2" : "0") + " 0\n";
      t += " 0 0 0 0 0\n";
      // An anisotropic atom carries two further lines, which must go with the "2" written in its
      // atom line. That holds for j = 0, 10, ... 50, six atoms in each phase.
      if (aniso) t += " 0.001 0.002 0.003 0 0 0\n 0 0 0 0 0 0\n";
    }
    t += " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 -0.01 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         " 10.1 10.2 10.3 90 90 90\n 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";
    t += "A1 A2 1 0 0 0 2.0 0.01\nA2 A3 1 0 0 0 2.1 0.01\n";
  }
  return t;
}

void BM_Read_And_Write_16_Phases_830_Atoms(benchmark::State& state) {
  static rivano::Capture_Sink sink;
  rivano::Set_Message_Sink(&sink);
  const auto dir = std::filesystem::temp_directory_path() / "rivano_bench_pcr_phases";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::ofstream("a.dat") << "";
  std::ofstream("run.pcr") << Phase_Fixture();
  rivano::Pcr_Context().Code = "run";
  // This fixture has no data-file line, unlike the 80-pattern one, so the name is set in the
  // context instead.
  rivano::Pcr_Context().Data_Name = "a";
  rivano::Pcr_Context().Data_Ext = ".dat";
  for (auto _ : state) {
    units::Open_Options o;
    o.status = "old";
    units::Open(rivano::kPcrUnit, "run.pcr", o);
    rivano::Read_Control_File();
    units::Close(rivano::kPcrUnit);
    if (gemlat::FindFMT_Error_Code != 0) {
      state.SkipWithError(gemlat::FindFMT_Messages.Lines[0].c_str());
      // SkipWithError does not leave a range-based loop by itself, hence the break.
      break;
    }
    int atoms = 0;
    for (int p = 0; p < 16; ++p) atoms += rivano::Pcr_Model_State().Phases[static_cast<std::size_t>(p)].Nat;
    // Guards the timing: a fixture cut short by a format change would otherwise look like a faster
    // read.
    if (atoms != 830) {
      state.SkipWithError("the fixture does not hold 830 atoms");
      break;
    }
    rivano::Pcr_Text out;
    rivano::Compose_Control_File(out);
    benchmark::DoNotOptimize(out.Joined());
    sink.lines.clear();
  }
}
BENCHMARK(BM_Read_And_Write_16_Phases_830_Atoms)->Unit(benchmark::kMillisecond);

}  // namespace
