// The two correction files of a pattern on arbitrary bytes: the intensity-corrections file
// (.cor, both forms of the control file's Cor) read by the pattern-conditions stage, and
// the variance-correction file (corr_var.wgt) applied to a small pattern. The first
// corrections either fill at most 150 entries or stop through the stop box (caught here);
// the variance corrections leave every variance finite and positive. No file stays open.
#include <cmath>

#include "fuzz/run_file_target.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/run/observed_data.h"
#include "refine/run/pattern_conditions.h"
#include "refine/pcr/run_files.h"
#include "refine/run/variance_corrections.h"

namespace {
constexpr int kPoints = 40;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  static const bool ready = [] {
    rivano::Dimension_Limits_Type& lim = rivano::Dims().Dimension_Limits;
    lim.MaxPOINT = 100;
    lim.MaxREFLX = 10;
    lim.MaxPARAM = lim.MaxOVERL = 10;
    lim.Num_Patterns = 1;
    rivano::Allocate_Dynamic_Arrays();
    units::Open(7, "listing.out");
    units::Open(8, "summary.sum");
    return true;
  }();
  (void)ready;
  rivano::Init_Phase_Pattern_Defaults();
  rivano::pcr::H().NPATT = 1;
  rivano::pcr::Files(1).Data_Name = "pat";
  rivano::Pcr_Context().Code = "pat";
  rivano::Reset_Run_Files();
  rivano::Pattern_Header& p = rivano::pcr::Pat(1);
  p.Job = 0;
  const std::string_view text = fuzz::Text(data, size);

  // Intensity corrections.
  fuzz::Input_File("pat.cor", text);
  p.Cor = size % 2 == 0 ? 2 : 1;
  rivano::Reset_Intensity_Corrections();
  try {
    rivano::Write_Pattern_Conditions();
    const rivano::Intensity_Correction_Table& t = rivano::Intensity_Corrections(1);
    FUZZ_CHECK(t.Count >= 0 && t.Count <= rivano::Max_Correction_Points);
  } catch (const fuzz::Run_Stop&) {
    FUZZ_CHECK(!sink.boxes.empty());
  }
  FUZZ_CHECK(!units::Inquire_Unit(25).opened);

  // Variance corrections on a 2theta pattern (or TOF for odd sizes).
  p.Cor = 0;
  p.Uni = size % 3 == 1 ? 1 : 0;
  rivano::pcr::Inst(1).Dtt1_Total = 5000.0f;
  rivano::pcr::Inst(1).Lambda[0] = 1.5406f;
  auto& pa = rivano::Dims().Arrays.Pattern_Arrays;
  for (int i = 1; i <= kPoints; ++i) {
    pa.TXV(i, 1) = (p.Uni == 1 ? 1000.0f : 5.0f) + static_cast<float>(i) * (p.Uni == 1 ? 100.0f : 2.5f);
    pa.VAR(i, 1) = 50.0f + static_cast<float>(i);
  }
  fuzz::Input_File("corr_var.wgt", text);
  rivano::Read_Variance_Corrections(1, kPoints);
  for (int i = 1; i <= kPoints; ++i) FUZZ_CHECK(std::isfinite(pa.VAR(i, 1)) && pa.VAR(i, 1) > 0.0f);
  FUZZ_CHECK(!units::Inquire_Unit(43).opened && !units::Inquire_Unit(93).opened && !units::Inquire_Unit(94).opened);
  return 0;
}
