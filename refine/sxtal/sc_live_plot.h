// The live plot of a single-crystal pattern: a pseudo-pattern of the observations that
// counted in an evaluation, observed value against calculated (the group's sum) at their
// sin(theta)/lambda, in the pattern's point arrays, drawn between cycles when the pattern's
// plot option Ls2 is 4 (and Ipr not negative) and it is the pattern the plot shows.
#pragma once

#include "refine/dims/dynamic_arrays.h"

namespace rivano {

class Sc_Live_Plot {
 public:
  explicit Sc_Live_Plot(int n);
  // One counted observation. The point arrays stay as they are while the plot fills.
  void Add(float obs, float calc, float s);
  // The points as the pattern's, and the plot drawn with plot_arg, for the plotted pattern.
  void Finish(int plot_arg);

 private:
  int n_ = 0;
  bool on_ = false;
  int k_ = 0;
  int room_ = 0;   // the points the arrays hold for the pattern (0: none)
  Real_Array* y_ = nullptr;
  Real_Array* yc_ = nullptr;
  Real_Array* txv_ = nullptr;
};

}  // namespace rivano
