// The initial background of a pattern, evaluated once at every data point from its
// background model (interpolated points, spline, Fourier and Chebyshev series, Debye-like
// terms, or the pattern's background file).
#pragma once

namespace rivano {

void Setup_Initial_Background(int n);

// Reads the background file of pattern n into bk[0..npts-1]: after a title line, npts
// free-format values (constant step) or lines "x background" ("!" lines skipped).
void Read_Background_File(int n, int npts, bool constant_step, float* bk);

}  // namespace rivano
