// The temperature file of a sequential run: the input is the file. The check of its layout
// takes it or says why not; the pattern's sample temperature either comes from a line that
// names its data file and holds TSAMP, or stays as it was, and it comes from the file whenever
// the check takes the file for that data file; the listing gets two lines and unit 53 is
// closed again after each.
#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_units.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/pattern_temperature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  static const bool ready = [] {
    std::filesystem::current_path(fuzz::Scratch_Dir());
    rivano::Pcr_Model_State().Head.Files[0].Data_Name = "run12";
    rivano::Pcr_Model_State().Head.Files[0].Data_Ext = ".dat";
    rivano::Temperature_File_Data() = {true, "temps.txt"};
    return true;
  }();
  (void)ready;
  std::filesystem::remove("temps.txt");
  fuzz::Scratch_File("temps.txt", fuzz::Text(data, size));
  std::vector<std::string> why;
  const bool usable = rivano::Check_Temperature_File("temps.txt", why);
  FUZZ_CHECK(usable == why.empty());
  FUZZ_CHECK(!units::Inquire_Unit(53).opened);
  // A file the check takes for the data file of the run gives that run its temperature.
  why.clear();
  const bool covers = rivano::Check_Temperature_File("temps.txt", why, {{"run12.dat", 12}});
  FUZZ_CHECK(covers == why.empty());
  FUZZ_CHECK(!covers || usable);
  constexpr std::uint32_t kUnset = 0x7fc01234u;   // a NaN no reading gives
  rivano::Pattern_Readers()(1).TSAMP = std::bit_cast<float>(kUnset);
  rivano::Read_Pattern_Temperature(1);
  FUZZ_CHECK(!units::Inquire_Unit(53).opened);
  FUZZ_CHECK(!covers || std::bit_cast<std::uint32_t>(rivano::Pattern_Readers()(1).TSAMP) != kUnset);
  return 0;
}
