// Stage of the run set-up: filled by the run set-up.
#include "refine/run/flipping_ratios.h"

namespace rivano {

// Until the single-crystal calculation is in, every phase keeps its scale.
void Simulate_Flipping_Ratios(int n, std::array<float, NPHT>& factors) {
  (void)n;
  factors.fill(1.0f);
}

}  // namespace rivano
