// The dimension file: the input is rivano.dim in the working directory. Every limit (the
// four variable limits and the atom limit of a fifth NATS line) comes back either read from
// its line or as its standard value, with two warning lines for each one that is not read
// (and, between them, the line of the file and why, where the file has the line);
// unit 99 is closed again. Small limits are then used to allocate the run's arrays, and
// releasing them gives the memory total of the fixed arrays for the atom limit back.
#include <stdlib.h>
#include <unistd.h>

#include "fuzz/run_file_target.h"
#include "refine/dims/dimension_file.h"
#include "refine/dims/dims_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages(false);
  static const bool ready = [] {
    ::unsetenv("RIVANO");
    return true;
  }();
  (void)ready;
  fuzz::Input_File("rivano.dim", fuzz::Text(data, size));

  rivano::Read_Dimension_File();
  std::size_t warned = 0;
  for (const std::string& l : sink.lines)
    if (l.find("   (line ") == std::string::npos) ++warned;
  FUZZ_CHECK(warned % 2 == 0 && warned <= 10 && sink.lines.size() <= 14);
  FUZZ_CHECK(!units::Inquire_Unit(99).opened);
  rivano::Dimension_Limits_Type& lim = rivano::Dims().Dimension_Limits;
  FUZZ_CHECK(lim.Num_Patterns == 1);
  FUZZ_CHECK(lim.NATS >= 1 && lim.NATS <= rivano::Largest_NATS);
  FUZZ_CHECK(rivano::Dims().Array_Memory_Total == rivano::Static_Array_Memory_For(lim.NATS));
  auto small = [](int v) { return v <= 5000; };
  if (small(lim.MaxPOINT) && small(lim.MaxREFLX) && small(lim.MaxPARAM) && small(lim.MaxOVERL) && small(lim.NATS)) {
    rivano::Allocate_Dynamic_Arrays();
    FUZZ_CHECK(rivano::Dims().Arrays.Pattern_Arrays.VAR.Extent(1) == 2);
    rivano::Deallocate_Dynamic_Arrays();
    FUZZ_CHECK(rivano::Dims().Array_Memory_Total == rivano::Static_Array_Memory_For(lim.NATS));
  }
  return 0;
}
