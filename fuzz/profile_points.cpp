// The profile-points file: the input is pts.spr, read for pattern 1 with a point array of
// 200. A reading ends with its profiles or with error 100 naming the file; every profile
// kept lies inside the point array, holds as many intensities as points, and the kept
// profiles end at or below the highest point accepted.
#include <filesystem>

#include "fuzz/fuzz_units.h"
#include "lib/text/text_utilities.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/profile_points.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rivano;
  fuzz::Quiet_Output();
  static const bool ready = [] {
    std::filesystem::current_path(fuzz::Scratch_Dir());
    return true;
  }();
  (void)ready;
  std::filesystem::remove("pts.spr");
  fuzz::Scratch_File("pts.spr", fuzz::Text(data, size));
  Dims().Dimension_Limits.MaxPOINT = 200;
  Reset_Profile_Points();
  pcr::Files(1).Profile_Points_Name = "pts";
  gemlat::FindFMT_Error_Code = 0;
  const bool ok = Read_Profile_Points_File(1);
  const Profile_Points_State& st = Profile_Points();
  if (!ok) {
    FUZZ_CHECK(gemlat::FindFMT_Error_Code == 100);
    return 0;
  }
  FUZZ_CHECK(gemlat::FindFMT_Error_Code == 0);
  FUZZ_CHECK(st.Label.size() == 6);
  for (const Profile_Point_Record& r : st.Profiles) {
    FUZZ_CHECK(r.N >= 1 && r.N <= 200);
    FUZZ_CHECK(static_cast<int>(r.Intensity.size()) == r.N);
    FUZZ_CHECK(r.First_Top >= 1 && r.First_Top <= 200 && r.Last_Top >= 1 && r.Last_Top <= r.First_Top);
    FUZZ_CHECK(200 - r.Last_Top + 1 <= st.Highest_Point);
  }
  return 0;
}
