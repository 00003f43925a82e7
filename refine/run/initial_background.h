// The initial background of a pattern, evaluated once at every data point from its
// background model (interpolated points, spline, Fourier and Chebyshev series, Debye-like
// terms, or the pattern's background file).
#pragma once

namespace rivano {

void Setup_Initial_Background(int n);

}  // namespace rivano
