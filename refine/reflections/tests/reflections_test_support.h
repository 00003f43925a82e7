// Shared pieces of the reflection-list tests: a run with small arrays in a temporary
// directory, the listing on unit 7, captured screen lines and stop boxes, a stop routine
// that throws, and small cells and groups.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"

namespace reflections_test {

// The lines of a file.
inline std::vector<std::string> File_Lines(const std::string& file) {
  std::vector<std::string> out;
  std::istringstream in(units_test::Slurp(file));
  // A final newline adds no extra empty entry, so a file of three terminated lines gives a size of
  // 3; an empty file gives an empty vector.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Thrown by the stop hook and caught in Run, so a stop unwinds the code under test instead of
// ending the test program.
struct Stopped {
  int status;
};

class Reflections_Test : public units_test::Temp_Dir_Test {
 public:
  // The size is only kept here, since the arrays are allocated in SetUp; a derived fixture passes
  // a smaller one, as Merging does with 100, to make the top index known.
  explicit Reflections_Test(int max_reflx = 4000) : Temp_Dir_Test("rvs_reflections_"), max_reflx_(max_reflx) {}
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    rivano::Set_Message_Sink(&sink_);
    // A stop outside Run is caught by no handler of this class and fails the test as an unexpected
    // exception.
    osys::Set_Stop_Hook([](int status) { throw Stopped{status}; });
    // Arrays left from before are released while the limits still describe them; the new limits
    // must then be in place before the allocation.
    rivano::Deallocate_Dynamic_Arrays();
    auto& lim = rivano::Dims().Dimension_Limits;
    lim = rivano::Dimension_Limits_Type{};
    lim.MaxPOINT = 6000;
    lim.MaxREFLX = max_reflx_;
    lim.MaxPARAM = 10;
    lim.MaxOVERL = 10;
    lim.Num_Patterns = 2;
    rivano::Allocate_Dynamic_Arrays();
    rivano::Reflection_Count() = rivano::Reflection_Counts{};
    rivano::Pcr_Model_State().Head = rivano::Run_Header{};
    // The relative name relies on the base SetUp having run first. A failure here skips the test
    // body, but TearDown still runs.
    ASSERT_EQ(units::Open(7, "run.out"), 0);
  }
  void TearDown() override {
    units::Close(7);
    rivano::Deallocate_Dynamic_Arrays();
    rivano::Dims().Dimension_Limits = rivano::Dimension_Limits_Type{};
    rivano::Dims().Array_Memory_Total = rivano::Static_Array_Memory;
    rivano::Reflection_Count() = rivano::Reflection_Counts{};
    osys::Set_Stop_Hook(nullptr);
    // The sink is a member of this fixture, so the global pointer must be cleared before the
    // object dies.
    rivano::Set_Message_Sink(nullptr);
    Temp_Dir_Test::TearDown();
  }
  // Runs f: "" when it returned, else the trimmed text of the stop box.
  template <class F>
  std::string Run(F&& f) {
    try {
      f();
      return "";
    } catch (const Stopped&) {
      if (sink_.boxes.empty()) return "(no box)";
      // The latest box counts. For " Too many reflections ", i = 1 and j = 20, which gives the 20
      // characters between the blanks.
      const std::string& b = sink_.boxes.back();
      const auto i = b.find_first_not_of(' ');
      const auto j = b.find_last_not_of(' ');
      return i == std::string::npos ? "" : b.substr(i, j - i + 1);
    }
  }
  // The listing so far, line by line.
  std::vector<std::string> Listing() {
    // The unit is still open for writing, so buffered lines must reach the disk before the file is
    // read by name.
    units::Flush(7);
    return File_Lines("run.out");
  }
  bool Listing_Has(const std::string& text) {
    for (const auto& l : Listing())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Searches the lines captured in memory, so no flush is needed.
  bool Screen_Has(const std::string& text) const {
    for (const auto& l : sink_.lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  rivano::Reflection_Arrays_Type& A() { return rivano::Dims().Arrays.Reflection_Arrays; }
  rivano::Reflection_Code_Fields Code(int n, int p) { return rivano::Decode_Reflection_Code(A().IREFS(n, p)); }

  rivano::Capture_Sink sink_;

 private:
  int max_reflx_;
};

inline gemlat::Cell_Type Cell(float a, float b, float c, float al = 90, float be = 90, float ga = 90) {
  gemlat::Cell_Type cell;
  gemlat::Set_Cell_From_Params({a, b, c}, {al, be, ga}, cell);
  return cell;
}

inline gemlat::Space_Group_Type Group(const std::string& symbol) {
  gemlat::Space_Group_Type g;
  gemlat::Set_SpaceGroup(symbol, g);
  return g;
}

}  // namespace reflections_test
