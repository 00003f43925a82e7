// The raw-count read-back of the end of a run on arbitrary bytes: the .dat file of a
// one-pattern run of 20 points (four skipped records, a head of first x, step and last x,
// then count pairs five to a record). It fills at most the pattern's points, leaves a
// pattern whose head cannot be read as it was, and never leaves the file open.
#include <cmath>
#include <string>

#include "fuzz/run_file_target.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/output/end_of_run.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_model.h"

namespace {
constexpr int kPoints = 20, kMaxPoint = 24;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  static const bool ready = [] {
    rivano::Dims().Dimension_Limits.MaxPOINT = kMaxPoint;
    rivano::Dims().Dimension_Limits.MaxREFLX = 10;
    rivano::Dims().Dimension_Limits.MaxPARAM = 10;
    rivano::Dims().Dimension_Limits.MaxOVERL = 10;
    rivano::Allocate_Dynamic_Arrays();
    return true;
  }();
  (void)ready;
  fuzz::Input_File("raw.dat", fuzz::Text(data, size));
  rivano::Pcr_Model_State().Head.Files[0].Data_Name = "raw";
  rivano::Pattern_Readers()(1).NPTS = kPoints;
  auto& pa = rivano::Dims().Arrays.Pattern_Arrays;
  for (int i = 1; i <= kMaxPoint; ++i) {
    pa.Y(i, 1) = -7.0f;
    pa.VAR(i, 1) = -7.0f;
    pa.YC(i, 1) = 3.0f;
  }
  bool read = false;
  try {
    read = rivano::Read_Back_Raw_Counts(1);
  } catch (const fuzz::Run_Stop&) {
    FUZZ_CHECK(!sink.boxes.empty());
  }
  for (int i = kPoints + 1; i <= kMaxPoint; ++i) FUZZ_CHECK(pa.Y(i, 1) == -7.0f && pa.VAR(i, 1) == -7.0f);
  if (!read)
    for (int i = 1; i <= kPoints; ++i) FUZZ_CHECK(pa.Y(i, 1) == -7.0f && pa.YC(i, 1) == 3.0f);
  FUZZ_CHECK(!units::Inquire_Unit(4).opened);
  return 0;
}
