/*
 * Collects the counted observations of a walk as the points of a pattern: the constructor decides
 * whether the plot is wanted and how many points fit, Add fills the arrays from point 1 upward,
 * and Finish sets the point count and asks for the drawing.
 */
#include "refine/sxtal/sc_live_plot.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/model/stop_request.h"

namespace rivano {

Sc_Live_Plot::Sc_Live_Plot(int n) : n_(n) {
  if (n < 1 || n > NPATT) return;
  const Pattern_Header& h = pcr::Pat(n);
  on_ = h.Ls2 == 4 && h.Ipr >= 0;
  if (!on_) return;
  Pattern_Arrays_Type& pa = Dims().Arrays.Pattern_Arrays;
  if (!pa.Y.Allocated() || !pa.YC.Allocated() || !pa.TXV.Allocated() || n_ > pa.Y.Extent(1) ||
      n_ > pa.YC.Extent(1) || n_ > pa.TXV.Extent(1))
    return;
  // The shortest of the three arrays sets the room, so one test in Add guards the three writes. An
  // early return above leaves room_ at 0 and the pointers null.
  const std::int64_t room = std::min<std::int64_t>({pa.Y.Extent(0), pa.YC.Extent(0), pa.TXV.Extent(0), INT_MAX});
  room_ = static_cast<int>(std::max<std::int64_t>(0, room));
  y_ = &pa.Y;
  yc_ = &pa.YC;
  txv_ = &pa.TXV;
}

void Sc_Live_Plot::Add(float obs, float calc, float s) {
  if (k_ >= room_) return;   // off, no arrays or full
  ++k_;
  (*y_)(k_, n_) = obs;
  (*yc_)(k_, n_) = calc;
  (*txv_)(k_, n_) = s;
}

void Sc_Live_Plot::Finish(int plot_arg) {
  if (!on_ || n_ != Restraints_Tail().Tail.Plot_Pattern) return;
  Pattern_Readers()(n_).NPTS = k_;
  if (const auto& draw = Between_Cycles().Update_Live_Plot) draw(plot_arg);
}

}  // namespace rivano
