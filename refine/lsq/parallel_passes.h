// The passes of a cycle that run on the run's threads: the peak data of the reflections of a
// constant-wavelength pattern, and the calculated profile with its derivatives over blocks of
// points, each block with its own scratch (derivative row, shape state, observations). What
// the blocks leave is put together in point order on the calling thread: the Chi2 sum, the
// counts and the normal matrix (threaded by its rows) are summed in the order of one thread,
// so the results are bitwise the same whatever the thread count.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "refine/lsq/cycle_driver.h"

namespace rivano {

// The peak data of every reflection of a constant-wavelength pattern (Calc_Peaks_Cw) into
// p.Peaks, their flags into p.Width_Flags. On several threads when the pattern allows it
// (Parallel_Peaks); when a width had to be fixed and a listing is written, the pass is done
// again on this thread so that the listing lines come in the reflections' order.
void Calc_Cw_Peaks(Cycle_Pattern& p, bool with_deriv, int threads, int listing_unit);

// The count at point i (0-based) with its derivatives added to d (empty: none).
using Point_Profile = std::function<float(std::size_t i, std::span<float> d)>;

// The point loop of a profile pass: p.yc, the counts of points, p.S and p.Rejected_Weights,
// and with derivatives the observations added to ne. p.yc must be sized and the counts
// cleared by the caller. Stops at the first point whose profile sets the shape error (the
// error is then the run's, as on one thread).
void Profile_Points(Cycle_Pattern& p, int npar, bool observed, bool with_deriv, const Point_Profile& profile,
                    Normal_Equations* ne, int threads);

}  // namespace rivano
