// The merge of equivalent reflections on an arbitrary Fourier file: it either refuses the
// file (no data-reduction file) or writes the reduction file and rewrites the Fourier file
// with no more unique reflections than it read.
#include <filesystem>
#include <sstream>

#include "fuzz/run_file_target.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "refine/reflections/reflection_merging.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Run_File_Messages(false);
  static gemlat::Space_Group_Type group;
  static gemlat::Cell_Type cell;
  static const bool ready = [] {
    gemlat::Set_SpaceGroup("P 4/m m m", group);
    gemlat::Set_Cell_From_Params({4.0f, 4.0f, 6.0f}, {90.0f, 90.0f, 90.0f}, cell);
    return true;
  }();
  (void)ready;
  const std::string_view text = fuzz::Text(data, size);
  fuzz::Input_File("run.fou", text);
  std::filesystem::remove("run.mrg");
  if (units::Open(9, "run.fou") != 0) return 0;
  const bool ok = rivano::Merge_Equivalent_Reflections(9, "run", group, cell, size % 2 == 0);
  units::Close(9);
  FUZZ_CHECK(ok == std::filesystem::exists("run.mrg"));
  if (ok) {
    const std::size_t lines_in = fuzz::Lines(text, text.size() + 1).size();
    std::ifstream f("run.fou");
    std::size_t lines_out = 0;
    for (std::string l; std::getline(f, l);) ++lines_out;
    FUZZ_CHECK(lines_out <= lines_in + 1);
  }
  return 0;
}
