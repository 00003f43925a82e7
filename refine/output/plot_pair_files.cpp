/*
 * Writes a pattern as two files, .pl1 with the curves and .pl2 with the reflection ticks, in a
 * free, an integer or a real layout. Each writer first takes a Pair_Context, which holds counts
 * already limited to the arrays, the position shifts and the excluded regions, and then opens both
 * files. Records are collected in memory and written together at the end. The pattern arrays are
 * only read; blanking and offsets apply to the output alone.
 */
#include "refine/output/plot_pair_files.h"

#include <algorithm>
#include <cmath>

#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/reflections/reflection_code.h"

namespace rivano {

namespace {

constexpr int Profile_Pair_Unit = 1, Tick_Pair_Unit = 20;

// Truncates toward zero, gives 0 for a value that is not finite, and clamps so that the cast to
// int stays defined.
int Trunc_Int(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::trunc(v), -2.0e9, 2.0e9));
}

std::string Pair_Name(int n, const char* ext) {
  std::string name(ftext::Trim(Pcr_Context().Code));
  // The pattern number enters the name only with several patterns, where the files would otherwise
  // overwrite each other.
  if (pcr::H().NPATT > 1) name += "_" + std::to_string(n);
  return name + ext;
}

struct Pair_Context {
  int n = 0, npts = 0, nref = 0;
  float zero = 0, sycos = 0, sysin = 0;
  std::vector<std::array<float, 2>> excluded;
};

Pair_Context Context_Of(int n, int nref) {
  Pair_Context c;
  c.n = n;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  const auto& obs = Pattern_Readers()(n);
  // All the arrays must exist and have a column for pattern n, or the count is 0 and no point is
  // read.
  c.npts = pa.Y.Allocated() && pa.YC.Allocated() && pa.TXV.Allocated() && pa.BK.Allocated() && n <= pa.Y.Extent(1) &&
                   n <= pa.YC.Extent(1) && n <= pa.TXV.Extent(1) && n <= pa.BK.Extent(1)
               ? std::clamp(obs.NPTS, 0, static_cast<int>(std::min({pa.Y.Extent(0), pa.YC.Extent(0), pa.TXV.Extent(0)})))
               : 0;
  c.nref = ra.IREFS.Allocated() && n <= ra.IREFS.Extent(1) ? std::clamp(nref, 0, static_cast<int>(ra.IREFS.Extent(0))) : 0;
  auto& pg = Pcr_Model_State().Pattern_Global_Parameters;
  // For a pattern beyond the parameter table the shifts keep their zero defaults.
  if (n <= pg.patterns) {
    c.zero = pg.V(global_slot::Zero, n);
    c.sycos = pg.V(global_slot::SyCos, n);
    c.sysin = pg.V(global_slot::SySin, n);
  }
  const auto& inst = pcr::Inst(n);
  const int nex = std::min<int>(std::max(pcr::Pat(n).Nex, 0), static_cast<int>(inst.Excluded.size()));
  c.excluded.assign(inst.Excluded.begin(), inst.Excluded.begin() + nex);
  return c;
}

// The tick position of reflection k by the 2theta rule of the systematic shifts.
float Tick_Position(const Pair_Context& c, int k) {
  const float t = Dims().Arrays.Reflection_Arrays.REFS(k, 2, c.n);
  // The position is in degrees, and 57.2958 converts it to radians for the cosine and sine terms.
  const float r = t / 57.2958f;
  // The flag chooses the cosine of the full or of the half angle. At 60 degrees with sycos 0.1 and
  // no other shift, the tick moves to 60.05 or to about 60.087.
  const bool cos2 = pcr::Pat(c.n).Cos_Shift_Form();
  return t + c.sycos * (cos2 ? std::cos(r) : std::cos(0.5f * r)) + c.sysin * std::sin(r) + c.zero;
}

bool Open_Pair(int n) {
  units::Open_Options o;
  o.status = "unknown";
  o.action = "write";
  o.position = "rewind";
  const std::string p1 = Pair_Name(n, ".pl1"), p2 = Pair_Name(n, ".pl2");
  // Both files open or neither is used. When the second fails, the first may already be open, so
  // it is closed before returning.
  if (units::Open(Profile_Pair_Unit, p1, o) != 0 || units::Open(Tick_Pair_Unit, p2, o) != 0) {
    units::Close(Profile_Pair_Unit);
    Write_Screen_Line(" => The plot files " + p1 + " and " + p2 + " cannot be opened: they are not written");
    return false;
  }
  return true;
}

bool Inside(const Pair_Context& c, float x) {
  for (const auto& r : c.excluded)
    if (r[0] <= x && x <= r[1]) return true;
  return false;
}

// Prf 5 and 6: the integer or the real layout.
void Write_Pair_Columns(int n, int nref, float bmin, float imax, bool integer) {
  const Pair_Context c = Context_Of(n, nref);
  if (!Open_Pair(n)) return;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  std::vector<std::string> p1, p2;
  for (int i = 1; i <= c.npts; ++i) {
    const float x = pa.TXV(i, n), y = pa.Y(i, n), yc = pa.YC(i, n), bk = pa.BK(i, n);
    const bool in = Inside(c, x);
    if (integer) {
      // Inside an excluded region the difference is set to zero, which draws a flat line, while
      // the observed and calculated values are kept.
      const int d = in ? 0 : Trunc_Int(y - yc);
      // The difference is lowered by a quarter of imax. With imax 4000, y 1200.7 and yc 1180.2 it
      // becomes 20 - 1000 = -980.
      p1.push_back(fortio::Format("(F14.4,4(1X,I8))", x, Trunc_Int(y), Trunc_Int(yc), d - Trunc_Int(imax / 4.0f),
                                  Trunc_Int(bk) - Trunc_Int(bmin / 4.0f)));
    } else {
      const float d = in ? 0.0f : y - yc;
      p1.push_back(fortio::Format("(5F14.4)", x, y, yc, d - imax / 4.0f, bk - bmin / 4.0f));
    }
  }
  for (int k = 1; k <= c.nref; ++k) {
    const Reflection_Code_Fields f = Decode_Reflection_Code(ra.IREFS(k, n));
    const int p = f.phase;
    // Each phase sits a sixteenth of imax lower than the one before, the first at zero. The
    // integer form truncates before multiplying: with imax 1000, phase 3 is at -124 there and at
    // -125 in the real form.
    const int height = integer ? Trunc_Int(imax / 16.0f) * (1 - p) : Trunc_Int(-(p - 1) * imax / 16.0f);
    p2.push_back(fortio::Format("(F14.4,I8,A,3I3,A,I3)", Tick_Position(c, k), height, " (", f.h, f.k, f.l, ") ",
                                ra.IHKL(k, n)));
  }
  units::Write_Records(Profile_Pair_Unit, p1);
  units::Write_Records(Tick_Pair_Unit, p2);
  units::Flush(Profile_Pair_Unit);
  units::Flush(Tick_Pair_Unit);
}

}  // namespace

void Write_Plot_Pair_Free(int n, int nref, float bmin, float imax) {
  // The two limits serve only this check, which also turns away values that are not numbers before
  // any file is opened.
  if (!(imax - bmin > 0.0f)) return;
  const Pair_Context c = Context_Of(n, nref);
  if (!Open_Pair(n)) return;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  const auto& obs = Pattern_Readers()(n);
  // The points of the excluded regions are written as zeros; the pattern itself keeps its
  // values for the listing and every later output.
  std::vector<char> blank(static_cast<std::size_t>(c.npts) + 1, 0);
  if (c.npts >= 1) {
    std::vector<float> x(static_cast<std::size_t>(c.npts));
    for (int i = 1; i <= c.npts; ++i) x[static_cast<std::size_t>(i - 1)] = pa.TXV(i, n);
    for (const auto& r : c.excluded) {
      int i1 = 0, i2 = 0;
      // With a constant step the index is computed directly, the 1.5 giving rounding to the
      // nearest point counted from 1. From 10 with step 0.05, a limit of 10.12 gives 3.9 and so
      // point 3, at 10.10. Otherwise the position is searched for in x.
      if (obs.Constant_Step_Flag == 1 && obs.STEP != 0.0f) {
        i1 = Trunc_Int((static_cast<double>(r[0]) - obs.THMIN) / obs.STEP + 1.5);
        i2 = Trunc_Int((static_cast<double>(r[1]) - obs.THMIN) / obs.STEP + 1.5);
      } else {
        i1 = gemlat::Locate_Real_N(x, c.npts, r[0]);
        i2 = gemlat::Locate_Real_N(x, c.npts, r[1]);
      }
      // The limits are brought into 1 to npts, so the marking loop stays inside blank, whose
      // element 0 is unused.
      i1 = std::clamp(i1, 1, c.npts);
      i2 = std::clamp(i2, 1, c.npts);
      for (int i = i1; i <= i2; ++i) blank[static_cast<std::size_t>(i)] = 1;
    }
  }
  const float step = obs.STEP;
  std::vector<std::string> p1, p2;
  for (int i = 1; i <= c.npts; ++i) {
    const bool b = blank[static_cast<std::size_t>(i)] != 0;
    const float x = pa.TXV(i, n), y = b ? 0.0f : pa.Y(i, n), yc = b ? 0.0f : pa.YC(i, n);
    p1.push_back(fortio::Format_List(x, y, yc, y - yc));
    // Positions are compared in whole tenths, so the region edge need not coincide with a point.
    // For a region starting at 20 with step 0.05, the edge 19.95 becomes 199, and a point at 19.92
    // matches it and is followed by a row of zeros.
    const int X = Trunc_Int(10.0 * x);
    for (const auto& r : c.excluded) {
      if (Trunc_Int(10.0 * (r[0] - step)) == X) {
        p1.push_back(fortio::Format_List(r[0] - step, 0.0f, 0.0f, 0.0f));
      } else if (Trunc_Int(10.0 * r[1]) == X) {
        p1.push_back(fortio::Format_List(r[1] + step, 0.0f, 0.0f, 0.0f));
      }
    }
  }
  for (int k = 1; k <= c.nref; ++k) {
    const float t = ra.REFS(k, 2, n);
    bool skip = false;
    // A tick is dropped when its unshifted position lies strictly between the limits in tenths.
    // For a region from 20 to 25, 22.34 is dropped but 20.05 stays, as it truncates to the same
    // 200 as the limit.
    for (const auto& r : c.excluded)
      skip = skip || (Trunc_Int(10.0 * r[0]) < Trunc_Int(10.0 * t) && Trunc_Int(10.0 * t) < Trunc_Int(10.0 * r[1]));
    if (skip) continue;
    // The tick height steps down by one per phase.
    const int p = Decode_Reflection_Code(ra.IREFS(k, n)).phase;
    // Phase 1 is drawn at 10 and phase 2 at 9; a phase number below 1 is treated as 1.
    p2.push_back(fortio::Format_List(Tick_Position(c, k), 10.0f - static_cast<float>(std::max(p, 1) - 1), 0.8f));
  }
  units::Write_Records(Profile_Pair_Unit, p1);
  units::Write_Records(Tick_Pair_Unit, p2);
  // Flushing hands the records on while both units stay open.
  units::Flush(Profile_Pair_Unit);
  units::Flush(Tick_Pair_Unit);
}

// Integer and real layouts share one routine, so a change to offsets or tick rows there must be
// made in both of its branches.
void Write_Plot_Pair_Integer(int n, int nref, float bmin, float imax) { Write_Pair_Columns(n, nref, bmin, imax, true); }

void Write_Plot_Pair_Real(int n, int nref, float bmin, float imax) { Write_Pair_Columns(n, nref, bmin, imax, false); }

}  // namespace rivano
