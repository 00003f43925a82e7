// The incident-spectrum histogram file of a Laue pattern: the input is the file. Its points
// go to the histogram table and the pattern's background array, within the array, and the
// wavelength range comes from the first and last point; a file without points, or with more
// than the array holds, stops the run with a message. Unit 12 is closed again.
#include "fuzz/run_file_target.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/laue_pattern_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  static const bool ready = [] {
    auto& m = rivano::Pcr_Model_State();
    m.Head.NPATT = 1;
    m.Head.Pat[0].Uni = 10;
    m.Head.Inst[0].Inc_Spect = 2;
    m.Head.Inst[0].Histogram_File = "spectrum.his";
    rivano::Dims().Arrays.Pattern_Arrays.BK.Allocate(sizeof(float), 2, {64, 1, 1}, 1);
    return true;
  }();
  (void)ready;
  fuzz::Input_File("spectrum.his", fuzz::Text(data, size));
  rivano::Reset_Laue_Histograms();
  try {
    rivano::Write_Laue_Pattern_Report(1);
    const auto& h = rivano::Laue_Histograms();
    FUZZ_CHECK(h.Points.size() == 1 && h.Points[0] >= 1 && h.Points[0] <= 64);
    FUZZ_CHECK(static_cast<int>(h.Histogram_Lambdas[0].size()) >= h.Points[0]);
  } catch (const fuzz::Run_Stop&) {
    FUZZ_CHECK(sink.boxes.size() == 1);
  }
  FUZZ_CHECK(!units::Inquire_Unit(12).opened);
  return 0;
}
