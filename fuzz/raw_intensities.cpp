// The raw integrated-intensity reader on arbitrary bytes, and the Laue assignment that
// follows it. The input is split at its first form feed into two data sets of one pattern;
// its size chooses the propagation-vector and phase-code columns and the d limit. The reader
// either stores its observations within the top of the arrays or stops through the stop box
// (caught here), never leaving the data file open; the assignment then links every
// observation it walks to a unique reflection of the phase's list, or to none.
#include <cmath>
#include <cstdlib>

#include "fuzz/run_file_target.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/sxtal/laue_wavelengths.h"
#include "refine/sxtal/raw_intensities.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rivano::Capture_Sink& sink = fuzz::Run_File_Messages();
  static rivano::Raw_Setup base;
  static const bool ready = [] {
    fuzz::Allocate_Small_Arrays();
    rivano::Pcr_Model& m = rivano::Pcr_Model_State();
    m.Head.Nph = 1;
    m.Head.NPATT = 1;
    m.Head.Pat[0].Uni = 10;
    rivano::Pattern_Instrument& in = m.Head.Inst[0];
    in.Lambda_min = 0.8f;
    in.Lambda_max = 3.2f;
    in.Thmin = 0.0f;
    in.Thmax = 0.6f;
    in.Delta_SinT_Lamb = 0.01f;
    rivano::Phase_Record& ph = m.Phases[0];
    ph.Phase_Contribution[0] = 1;
    ph.Irf[0] = 4;
    gemlat::Set_Cell_From_Params({5.0f, 6.0f, 7.0f}, {90.0f, 90.0f, 90.0f}, ph.Cell);
    gemlat::Set_SpaceGroup("P 21 21 21", ph.Space_Group);
    base.Files = {"set1.int", "set2.int"};
    base.Lambda_Min = in.Lambda_min;
    base.Lambda_Max = in.Lambda_max;
    base.Rmub = 1.0f;
    base.Npts = 10;
    base.Group = ph.Space_Group;
    return true;
  }();
  (void)ready;
  const std::string_view text = fuzz::Text(data, size);
  const std::size_t ff = text.find('\f');
  fuzz::Input_File("set1.int", text.substr(0, ff));
  fuzz::Input_File("set2.int", ff == std::string_view::npos ? std::string_view() : text.substr(ff + 1));
  rivano::Reset_Integrated_Intensities();
  rivano::Reset_Raw_Intensities();
  rivano::Reset_Laue_Data();
  rivano::Reflection_Count() = rivano::Reflection_Counts{};
  rivano::Raw_Setup s = base;
  s.Nvk = size % 3 == 1 ? 1 : 0;
  s.Multiphase = size % 5 == 2;
  s.Dmin = size % 7 == 3 ? 1.5f : 0.0f;
  s.Iwg = static_cast<int>(size % 4);
  bool stopped = false;
  try {
    rivano::Read_Raw_Intensities(1, 1, s);
  } catch (const fuzz::Run_Stop&) {
    stopped = true;
    FUZZ_CHECK(!sink.boxes.empty());
  }
  FUZZ_CHECK(!units::Inquire_Unit(15).opened);
  if (stopped) return 0;

  const rivano::Int_Phase_Data& d = rivano::Integrated_Intensities()(1, 1);
  const int max_reflt = rivano::Dims().Dimension_Limits.MaxREFLX;
  const int count = d.Phase_Reflection_Count;
  FUZZ_CHECK(count >= 1 && count <= max_reflt);
  FUZZ_CHECK(d.Nobs <= count && d.Fundamental.N + d.Satellite.N == d.Nobs);
  rivano::Reflection_Arrays_Type& a = rivano::Dims().Arrays.Reflection_Arrays;
  auto& iww = rivano::Dims().Arrays.Pattern_Arrays.IWW;
  for (int j = max_reflt; j > max_reflt - count; --j) {
    FUZZ_CHECK(rivano::Decode_Reflection_Code(a.IREFS(j, 1)).phase == 1);
    FUZZ_CHECK(a.SIGM(j, 1) >= 1e-8f);
    FUZZ_CHECK(std::abs(a.ICOD(j, 1)) <= 1);
    FUZZ_CHECK(a.IHKL(j, 1) >= 0 && a.IHKL(j, 1) <= s.Nvk);
    FUZZ_CHECK(iww(j, 1) == 1 || iww(j, 1) == 2);
    FUZZ_CHECK(a.REFS(j, 4, 1) > 0.0f && a.REFS(j, 5, 1) > 0.0f);
  }

  rivano::Assign_Laue_Wavelengths();
  const rivano::Laue_Data_Type& L = rivano::Laue_Data();
  const int nuniq = L.Laue_Nuniq[0];
  FUZZ_CHECK(L.Laue_Nphases == 1 && nuniq >= 1 && nuniq <= L.Uniq_Extent);
  FUZZ_CHECK(L.Laue_Nobs == count && static_cast<int>(L.Laue_Obs_Flux.size()) >= count);
  auto& kr = rivano::Dims().Arrays.Pattern_Arrays.KR;
  int walked = 0;
  for (int j = max_reflt; j > max_reflt - count; --j) {
    if (a.IHKL(j, 1) != 0 || a.Code_ph(j, 1) != 1) continue;
    ++walked;
    FUZZ_CHECK(kr(j, 1) >= 0 && kr(j, 1) <= nuniq);
  }
  int counted = 0;
  for (int c : L.Wavelength_Histogram) counted += c;
  FUZZ_CHECK(counted == walked);
  return 0;
}
