/*
 * Finds the background of a pattern's points by handing the stored BK column, the TXV abscissae
 * and the pattern's transformation to Get_Background_At_Point. The single-point and whole-range
 * functions take their bound from the same helper, so they agree on which points exist and give 0
 * elsewhere. Points and patterns count from 1.
 */
#include "refine/output/point_background.h"

#include <algorithm>
#include <span>

#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

Point_Background Pattern_Point_Background(int n) {
  Point_Background p;
  if (n < 1 || n > NPATT) return p;
  const auto& pat = pcr::Pat(n);
  // Both conditions are needed: with Nba 1 and a Background_Sign of 0 or less the pattern is not
  // marked as transformed.
  p.Transformed = pat.Nba == 1 && pat.Background_Sign > 0;
  p.a = pcr::PG().V(global_slot::Background, n);
  p.b = pcr::PG().V(global_slot::Background + 1, n);
  p.c = pcr::PG().V(global_slot::Background + 2, n);
  p.d = pcr::PG().V(global_slot::Background + 3, n);
  const auto& obs = Pattern_Readers()(n);
  p.Constant_Step = obs.Constant_Step_Flag != 0;
  p.Thmin = obs.THMIN;
  p.Step = obs.STEP;
  return p;
}

namespace {

// The points Get_Point_Background can give a value for (0 when the pattern has none).
int Background_Points(int n) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  if (n < 1 || n > NPATT || !pa.BK.Allocated() || !pa.TXV.Allocated()) return 0;
  if (n > pa.BK.Extent(1) || n > pa.TXV.Extent(1)) return 0;
  // NPTS is held to the shorter of the two arrays, because the callers build spans of this length
  // on both.
  return std::clamp(Pattern_Readers()(n).NPTS, 0, static_cast<int>(std::min(pa.BK.Extent(0), pa.TXV.Extent(0))));
}

}  // namespace

float Get_Point_Background(int& i, int& n) {
  const int npts = Background_Points(n);
  // With no usable arrays npts is 0, so this returns before BK or TXV is touched.
  if (i < 1 || i > npts) return 0.0f;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const std::span<const float> txv(&pa.TXV(1, n), static_cast<std::size_t>(npts));
  const std::span<const float> bk(&pa.BK(1, n), static_cast<std::size_t>(npts));
  return Get_Background_At_Point(Pattern_Point_Background(n), txv, bk, i);
}

std::vector<float> Get_Point_Backgrounds(int n, int count) {
  std::vector<float> out(static_cast<std::size_t>(std::max(count, 0)), 0.0f);
  const int npts = Background_Points(n);
  if (npts < 1) return out;
  auto& pa = Dims().Arrays.Pattern_Arrays;
  const std::span<const float> txv(&pa.TXV(1, n), static_cast<std::size_t>(npts));
  const std::span<const float> bk(&pa.BK(1, n), static_cast<std::size_t>(npts));
  const Point_Background p = Pattern_Point_Background(n);
  // Entries past npts keep their 0: with count 10 and npts 7, out[7] to out[9] stay 0.
  const int m = std::min(count, npts);
  for (int i = 1; i <= m; ++i) out[static_cast<std::size_t>(i - 1)] = Get_Background_At_Point(p, txv, bk, i);
  return out;
}

}  // namespace rivano
