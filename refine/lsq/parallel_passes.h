// The passes of a cycle that run on the run's threads: the peak data of the reflections of a
// constant-wavelength pattern, and the calculated profile with its derivatives over blocks of
// points, each block with its own scratch (derivative row, shape state, observations). What
// the blocks leave is put together in point order on the calling thread: the Chi2 sum, the
// counts and the normal matrix (threaded by its rows) are summed in the order of one thread,
// so the results are bitwise the same whatever the thread count.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "refine/lsq/pattern_cycle.h"
#include "refine/profile/peak_shapes.h"

namespace rivano {

// A pass's copies of the shape state, one per thread slot, made from the run's state the
// first time a slot works; the run's state is only read during the pass. Every thread count
// works on copies (one thread on slot 0's), so the run's state after a pass does not depend
// on it either.
class Shape_Copies {
 public:
  explicit Shape_Copies(int slots) : copies_(static_cast<std::size_t>(std::max(slots, 1))) {}
  Peak_Shape_State& Of(int slot);

 private:
  std::vector<std::unique_ptr<Peak_Shape_State>> copies_;
};

// Puts a slot's copy in force on the calling thread for the time of a task.
class Shape_Scope {
 public:
  explicit Shape_Scope(Peak_Shape_State& s) { Use_Peak_Shapes(&s); }
  ~Shape_Scope() { Use_Peak_Shapes(nullptr); }
  Shape_Scope(const Shape_Scope&) = delete;
  Shape_Scope& operator=(const Shape_Scope&) = delete;
};

// The peak data of every reflection of a constant-wavelength pattern (Calc_Peaks_Cw) into
// p.Peaks, their flags into p.Width_Flags. On several threads when the pattern allows it
// (Parallel_Peaks); when a width had to be fixed and a listing is written, the pass is done
// again on this thread so that the listing lines come in the reflections' order.
void Calc_Cw_Peaks(Cycle_Pattern& p, bool with_deriv, int threads, int listing_unit);

// The weight w of point i (0-based) with the calculated Bragg count yc and background bk by
// the pattern's scheme; var is the point's variance, which the likelihood weighting (Iwg 1)
// sets from the calculated count. False when the weight would be infinite (no variance, no
// calculated count, no counting weight): the point is then left out.
bool Point_Weight(const Cycle_Pattern& p, std::size_t i, float yc, float bk, float& w, float& var);

// The count at point i (0-based) with its derivatives added to d (empty: none).
using Point_Profile = std::function<float(std::size_t i, std::span<float> d)>;

// The point loop of a profile pass: p.yc, the counts of points, p.S and p.Rejected_Weights,
// and with derivatives the observations added to ne. p.yc must be sized and the counts
// cleared by the caller. Stops at the first point whose profile sets the shape error (the
// error is then the run's, as on one thread).
void Profile_Points(Cycle_Pattern& p, int npar, bool observed, bool with_deriv, const Point_Profile& profile,
                    Normal_Equations* ne, int threads);

}  // namespace rivano
