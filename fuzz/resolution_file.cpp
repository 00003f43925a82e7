// The instrumental resolution file: the input is inst.irf, read by two patterns that share
// it (kinds chosen by the first byte). Every read ends with its data or with the run's error
// set and unit 13 closed; the tables stay within 400 rows with every column as long as the
// abscissa, and what was read goes through the report and the width lookups.
#include <stdlib.h>

#include "fuzz/run_file_target.h"
#include "refine/base/run_error.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/resolution_file.h"
#include "refine/profile/instrumental_widths.h"

namespace {

void Check_Tables(const rivano::Resolution_Data& d) {
  const std::size_t n = d.Res_Tab_X.size();
  FUZZ_CHECK(n <= static_cast<std::size_t>(rivano::Res_Max_Rows));
  for (const auto* c : {&d.Res_Tab_G, &d.Res_Tab_L, &d.Res_Tab_SL, &d.Res_Tab_DL, &d.Res_Tab_Alpha, &d.Res_Tab_Beta,
                        &d.Res_Tab_Shift})
    FUZZ_CHECK(c->size() == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rivano;
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  if (size == 0) return 0;
  // Kinds and abscissa units of the two patterns.
  static const int kinds[][2] = {{1, 0}, {-1, 0}, {3, 2}, {4, 0}, {8, 2}, {5, 1}, {6, 1}, {2, 1}};
  const auto& k1 = kinds[data[0] & 7];
  const auto& k2 = kinds[(data[0] >> 3) & 7];
  fuzz::Input_File("inst.irf", fuzz::Text(data + 1, size - 1));

  Init_Phase_Pattern_Defaults();
  Clear_Run_Error();
  pcr::H().NPATT = 2;
  pcr::H().Nph = 2;
  for (int q = 1; q <= 2; ++q) {
    pcr::Pat(q).Res = q == 1 ? k1[0] : k2[0];
    pcr::Pat(q).Uni = q == 1 ? k1[1] : k2[1];
    pcr::Files(q).Resolution_Name = "inst.irf";
  }
  units::Open(7, "run.out", {});
  for (int q = 1; q <= 2; ++q) {
    try {
      Read_Resolution_File(q);
    } catch (const fuzz::Run_Stop&) {
      FUZZ_CHECK(!units::Inquire_Unit(Res_Unit).opened);
      FUZZ_CHECK(sink.boxes.size() == 1);
      break;
    }
    if (Run_Errors().Run_Error_Flag) {
      FUZZ_CHECK(!units::Inquire_Unit(Res_Unit).opened);
      FUZZ_CHECK(!Resolution_Files().Res_File_Open);
      break;
    }
    FUZZ_CHECK(Resolution_Files().Res_File_Open == (q == 1));
    Check_Tables(Resolution_Files()(q));
    Write_Resolution_Report(q);
    const Resolution_Data& d = Resolution_Files()(q);
    Instrumental_Terms t;
    for (float x : {0.1f, 1.0f, 45.0f, 170.0f}) {
      Calc_Instrumental_Widths(d, q, x, 0.5f, 0.7f, 0.8f, t);
      Interpolate_Resolution_Table(d, x, t);
    }
  }
  FUZZ_CHECK(!units::Inquire_Unit(Res_Unit).opened);
  units::Close(7);
  Reset_Resolution_Files();
  return 0;
}
