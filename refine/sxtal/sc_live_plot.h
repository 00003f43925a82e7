// The live plot of a single-crystal pattern: a pseudo-pattern of the observations that
// counted in an evaluation, observed value against calculated (the group's sum) at their
// sin(theta)/lambda, in the pattern's point arrays, drawn between cycles when the pattern's
// plot option Ls2 is 4 (and Ipr not negative) and it is the pattern the plot shows.
#pragma once

namespace rivano {

class Sc_Live_Plot {
 public:
  explicit Sc_Live_Plot(int n);
  // One counted observation.
  void Add(float obs, float calc, float s);
  // The points as the pattern's, and the plot drawn with plot_arg, for the plotted pattern.
  void Finish(int plot_arg);

 private:
  int n_ = 0;
  bool on_ = false;
  int k_ = 0;
};

}  // namespace rivano
