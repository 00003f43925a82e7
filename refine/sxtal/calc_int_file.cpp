#include "refine/sxtal/calc_int_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/reflections/integrated_intensities.h"
#include "refine/pcr/run_files.h"
#include "refine/sxtal/sc_phase_walk.h"

namespace rivano {

namespace {

// A phase without propagation vectors keeps in the file only the reflections whose
// q (sin^2 of the angle between the scattering vector and the third axis of the orientation
// matrix) lies strictly between 0 and 1: the number of those left out, of its block.
struct Calc_Int_Rows {
  int Written = 0, Left_Out = 0;
};
Calc_Int_Rows Count_Calc_Int_Rows(int q, int n) {
  Calc_Int_Rows c;
  const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(q - 1)];
  const auto& ra = Dims().Arrays.Reflection_Arrays;
  const Sc_Block b = Sc_Phase_Block(n, q);
  const bool all = std::clamp(ph.Nvk, 0, static_cast<int>(ph.Propagation_Vectors.size())) > 0;
  for (int i = b.Last; i >= b.First; --i) {
    const float g = ra.GAM.Allocated() ? ra.GAM(i, n) : 1.0f;
    if (all || (g > 0.0f && g < 1.0f)) ++c.Written;
    else ++c.Left_Out;
  }
  return c;
}

// Says, on the screen and in the listing, how many reflections of phase q the file leaves
// out and why; with none left the run stops, since no later run could read the block.
void Report_Calc_Int_Rows(int q, int n, const Calc_Int_Rows& c, const std::string& file) {
  if (c.Left_Out == 0 && c.Written > 0) return;
  const bool ub = Integrated_Intensities()(q, n).UB_Mat != 0;
  const std::string why = ub ? "their q(=sin^2(gam)) from the orientation matrix is 0 or 1, and the file keeps 0 < q < 1 only"
                             : "without an orientation matrix (UB_mat 0) every q(=sin^2(gam)) is 1, and the file keeps "
                               "0 < q < 1 only";
  if (c.Written == 0) {
    const std::string t = " => No reflection of phase " + std::to_string(q) + " could be written to " + file + ": " +
                          (c.Left_Out > 0 ? why : std::string("the calculation made no reflection of it"));
    Show_Stop_Warning_Box(t, true);
    return;
  }
  const std::string t = " => " + std::to_string(c.Left_Out) + (c.Left_Out == 1 ? " reflection" : " reflections") +
                        " of phase " + std::to_string(q) + " of " + std::to_string(c.Written + c.Left_Out) +
                        (c.Left_Out == 1 ? " is" : " are") + " not written to " + file + ": " + why;
  Write_Screen_Line(t);
  units::Write_Record(7, t);
}

}  // namespace

void Write_Calc_Int_File(int p, int n, bool final_call) {
  if (p < 1 || p > NPHT || n < 1 || n > NPATT) return;
  const std::string target = Run_File_Code() + ".int";
  // A block without a row could not be read back: such a file does not replace the old one,
  // and the last call says so and stops.
  bool empty_block = false;
  for (int q = 1; q <= p; ++q) {
    const Calc_Int_Rows c = Count_Calc_Int_Rows(q, n);
    if (final_call && q == p) Report_Calc_Int_Rows(q, n, c, target);
    empty_block = empty_block || c.Written == 0;
  }
  if (empty_block) return;
  const Pcr_Model& m = Pcr_Model_State();
  const Int_State& all = Integrated_Intensities();
  auto& ra = Dims().Arrays.Reflection_Arrays;
  units::Close(Calc_Int_Unit);
  // CODE.int may be the run's own observations: the blocks replace it only when every record
  // was written, so that a failure keeps the old file.
  if (units::Open_Replacement(Calc_Int_Unit, target, {.action = "write"}) != 0) return;
  bool failed = false;
  auto put = [&failed](std::string_view fmt, const auto&... a) {
    if (units::Write(Calc_Int_Unit, fmt, a...) != 0) failed = true;
  };
  // One block of observations: the header of the phase's data and its rows.
  auto block = [&](int q) {
    const Phase_Record& ph = m.Phases[static_cast<std::size_t>(q - 1)];
    const Int_Phase_Data& id = Integrated_Intensities()(q, n);
    const int nvk = std::clamp(ph.Nvk, 0, static_cast<int>(ph.Propagation_Vectors.size()));
    const bool ub = id.UB_Mat != 0;
    put("(A)", std::string(ftext::Trim(m.Head.Title)));
    put("(A)", nvk > 0 ? "(4i4,2f13.4,i3,4f8.4)" : "(3i4,2f13.4,i3,4f8.4)");
    if (ub) {
      put("(A)", "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat ");
      put("(F8.4,2I8,2F10.5,I5)", id.Lambda, id.Itypdata, id.iPow, all.Polarp, all.Polarm, 1);
      for (int r = 0; r < 3; ++r) put("(3F9.4)", id.UB[static_cast<std::size_t>(r)]);
    } else {
      put("(A)", "!  Lambda  Itypdata  iPow ");
      put("(F8.4,2I8)", id.Lambda, id.Itypdata, id.iPow);
    }
    if (nvk > 0) {
      put("(I5)", nvk);
      for (int j = 1; j <= nvk; ++j)
        put("(I5,3F10.5)", j, ph.Propagation_Vectors[static_cast<std::size_t>(j - 1)]);
      put("(A)", "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
    } else {
      put("(A)", "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
    }
    if (!ra.FOBS.Allocated() || n > ra.FOBS.Extent(1)) return;
    const Sc_Block b = Sc_Phase_Block(n, q);
    const Sc_Phase_Terms t = Sc_Phase_Terms_Of(n, q);
    for (int i = b.Last; i >= b.First; --i) {
      const Sc_Reflection r = Sc_Reflection_Of(n, i, q, t);
      const float g = ra.GAM(i, n);
      if (nvk > 0) {
        const int ivk = ra.IHKL(i, n);
        std::array<float, 3> real{static_cast<float>(r.hkl[0]), static_cast<float>(r.hkl[1]), static_cast<float>(r.hkl[2])};
        if (ivk >= 1 && ivk <= nvk)
          for (int x = 0; x < 3; ++x)
            real[static_cast<std::size_t>(x)] += ph.Propagation_Vectors[static_cast<std::size_t>(ivk - 1)][static_cast<std::size_t>(x)];
        put("(4I4,2F13.4,I3,2F8.4,16X,3F9.4)", r.hkl, ivk, ra.FOBS(i, n), 0.1f, 1, ra.CORR(i, n), g, real);
      } else if (g > 0.0f && g < 1.0f) {
        put("(3I4,2F13.4,I3,2F8.4)", r.hkl, ra.FOBS(i, n), 0.1f, 1, ra.CORR(i, n), g);
      }
    }
  };
  // The phases are evaluated in turn: the file holds the block of every phase up to this one,
  // so that after the last phase it has them all.
  for (int q = 1; q <= p; ++q) block(q);
  units::Close(Calc_Int_Unit, failed ? "delete" : "keep");
}

}  // namespace rivano
