// The reflection-file reader on arbitrary bytes: a cubic phase of a 2theta pattern, without
// or with a propagation vector and with the three reading modes (chosen by the input's
// size). The reader either returns with entries inside the arrays or stops through the
// stop box (caught here); it never leaves the file open.
#include <cmath>

#include "fuzz/run_file_target.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "refine/dims/dims_state.h"
#include "refine/reflections/reflection_code.h"
#include "refine/reflections/reflection_file_input.h"
#include "refine/pcr/reflection_sort.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  static rivano::Reflection_File_Setup base;
  static const bool ready = [] {
    fuzz::Allocate_Small_Arrays();
    rivano::Generation_Pattern& pat = base.Gen.Pattern;
    pat.Xmin = 10.0f;
    pat.Step = 0.05f;
    pat.Xmax = 120.0f;
    pat.Lambda = {1.5406f, 1.5444f};
    gemlat::Set_SpaceGroup("F m -3 m", base.Gen.Phase.Group);
    gemlat::Set_Cell_From_Params({4.05f, 4.05f, 4.05f}, {90.0f, 90.0f, 90.0f}, base.Gen.Phase.Cell);
    base.Gen.Phase.P[1] = 1.0f;
    base.File_Name = "phase.hkl";
    base.Ratio = 0.5f;
    return true;
  }();
  (void)ready;
  fuzz::Input_File("phase.hkl", fuzz::Text(data, size));
  rivano::Reflection_Count() = rivano::Reflection_Counts{};
  rivano::Reflection_File_Setup s = base;
  s.Gen.Phase.Irf = static_cast<int>(size % 3) + 1;
  s.Gen.Phase.Jbt = size % 4 == 0 ? 2 : (size % 4 == 1 ? 1 : 0);
  if (size % 5 == 1) s.Gen.Phase.K = {{0.5f, 0.0f, 0.0f}};
  s.Sol = size % 7 == 2 ? 1 : 0;
  bool stopped = false;
  try {
    rivano::Read_Reflection_List(s, 1, 300, 1);
  } catch (const fuzz::Run_Stop&) {
    stopped = true;
    FUZZ_CHECK(!sink.boxes.empty());
  }
  FUZZ_CHECK(!units::Inquire_Unit(15).opened);
  if (!stopped) {
    const int n = rivano::Reflection_Count()(1, 1);
    FUZZ_CHECK(n >= 0 && n <= 300);
    rivano::Reflection_Arrays_Type& a = rivano::Dims().Arrays.Reflection_Arrays;
    for (int i = 1; i <= n; ++i) {
      FUZZ_CHECK(rivano::Decode_Reflection_Code(a.IREFS(i, 1)).phase == 1);
      FUZZ_CHECK(a.IHKL(i, 1) >= 0 && a.IHKL(i, 1) <= static_cast<int>(s.Gen.Phase.K.size()));
      if (i > 1) FUZZ_CHECK(!(a.REFS(i, 2, 1) < a.REFS(i - 1, 2, 1)));
    }
  }
  return 0;
}
