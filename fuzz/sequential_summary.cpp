// The sequential-summary reader (.seq) on any lines, with a selection that takes quantity 1
// along x and every quantity (up to 40) as a curve: a read that succeeds fills one column
// per block for each curve.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "platform/kit/headless.h"
#include "plot/generic/generic_plot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  kit::headless::Use();
  Set_Sequential_Selection([] {
    Sequential_Quantities& q = Seq_Quantities();
    FUZZ_CHECK(q.Titles.size() >= 5 && q.X_Choice.size() == q.Titles.size());
    int n = 0;
    for (std::size_t k = 0; k < q.Y_Choice.size() && n < Max_Sequential_Curves; ++k, ++n) q.Y_Choice[k] = 1;
    Generic_Plot().N_Plots = n;
    return true;
  });
  Generic_Plot_Type& g = Generic_Plot();
  g.Title.clear();
  const int e = Read_Sequential_Lines(fuzz::Lines(fuzz::Text(data, size), 400));
  FUZZ_CHECK(e == 0 || !Generic_Error().empty());
  if (e == 0) {
    FUZZ_CHECK(g.N_Plots >= 1 && g.N_Plots <= Max_Sequential_Curves);
    FUZZ_CHECK(g.Curves == g.N_Plots && g.N_Points[0] == g.Max_Points);
    FUZZ_CHECK(g.Y.size() == static_cast<std::size_t>(g.Max_Points) * g.Curves);
  }
  Release_Generic_Tables();
  Set_Sequential_Selection(nullptr);
  return 0;
}
