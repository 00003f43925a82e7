// The integrated-intensity file reader on arbitrary bytes: a phase of a one-pattern run,
// without or with a propagation vector (chosen by the input's size). The reader either
// returns with reflections that lie at the top of the arrays or stops through the stop
// box (caught here); it never leaves the file open.
#include <cmath>

#include "fuzz/run_file_target.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "refine/dims/dims_state.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  static rivano::Int_Setup base;
  static const bool ready = [] {
    fuzz::Allocate_Small_Arrays();
    gemlat::Set_Cell_From_Params({5.0f, 6.0f, 7.0f}, {90.0f, 95.0f, 90.0f}, base.Cell);
    gemlat::Set_SpaceGroup("P 1 21/c 1", base.Group);
    base.File_Name = "phase.int";
    base.Rmub = 1.0f;
    base.Npts = 10;
    return true;
  }();
  (void)ready;
  fuzz::Input_File("phase.int", fuzz::Text(data, size));
  rivano::Reset_Integrated_Intensities();
  rivano::Reflection_Count() = rivano::Reflection_Counts{};
  rivano::Int_Setup s = base;
  if (size % 3 == 1) s.K = {{0.5f, 0.0f, 0.0f}};
  if (size % 5 == 2) s.Jtyp = -1;
  s.Dmin = size % 7 == 3 ? 1.0f : 0.0f;
  bool stopped = false;
  try {
    rivano::Read_Integrated_Intensities(1, 1, s);
  } catch (const fuzz::Run_Stop&) {
    stopped = true;
    FUZZ_CHECK(!sink.boxes.empty());
  }
  FUZZ_CHECK(!units::Inquire_Unit(15).opened);
  if (!stopped) {
    const rivano::Int_Phase_Data& d = rivano::Integrated_Intensities()(1, 1);
    const int max_reflt = rivano::Dims().Dimension_Limits.MaxREFLX;
    FUZZ_CHECK(d.Phase_Reflection_Count >= 1 && d.Phase_Reflection_Count <= max_reflt);
    FUZZ_CHECK(d.Nobs <= d.Phase_Reflection_Count);
    rivano::Reflection_Arrays_Type& a = rivano::Dims().Arrays.Reflection_Arrays;
    for (int j = 1; j <= d.Phase_Reflection_Count; ++j) {
      const int n = max_reflt - j + 1;
      FUZZ_CHECK(rivano::Decode_Reflection_Code(a.IREFS(n, 1)).phase == 1);
      FUZZ_CHECK(!(a.SIGM(n, 1) < 1e-8f) || a.FOBS(n, 1) < 0.0f || d.Itypdata == 1);
      FUZZ_CHECK(a.IHKL(n, 1) >= 0 && a.IHKL(n, 1) <= static_cast<int>(s.K.size()));
    }
  }
  return 0;
}
