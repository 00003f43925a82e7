#include "refine/output/point_background.h"

#include <algorithm>
#include <span>

#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"

namespace rivano {

Point_Background Pattern_Point_Background(int n) {
  Point_Background p;
  if (n < 1 || n > NPATT) return p;
  const auto& pat = pcr::Pat(n);
  p.Transformed = pat.Nba == 1 && pat.Background_Sign > 0;
  p.a = pcr::PG().V(14, n);
  p.b = pcr::PG().V(15, n);
  p.c = pcr::PG().V(16, n);
  p.d = pcr::PG().V(17, n);
  const auto& obs = Pattern_Readers()(n);
  p.Constant_Step = obs.Constant_Step_Flag != 0;
  p.Thmin = obs.THMIN;
  p.Step = obs.STEP;
  return p;
}

float Get_Point_Background(int& i, int& n) {
  auto& pa = Dims().Arrays.Pattern_Arrays;
  if (n < 1 || n > NPATT || !pa.BK.Allocated() || !pa.TXV.Allocated()) return 0.0f;
  if (n > pa.BK.Extent(1) || n > pa.TXV.Extent(1)) return 0.0f;
  const int npts = std::clamp(Pattern_Readers()(n).NPTS, 0, static_cast<int>(std::min(pa.BK.Extent(0), pa.TXV.Extent(0))));
  if (i < 1 || i > npts) return 0.0f;
  const std::span<const float> txv(&pa.TXV(1, n), static_cast<std::size_t>(npts));
  const std::span<const float> bk(&pa.BK(1, n), static_cast<std::size_t>(npts));
  return Get_Background_At_Point(Pattern_Point_Background(n), txv, bk, i);
}

}  // namespace rivano
