// The variance corrections of a pattern from its variance-correction file (weights
// scheme 3); errors are warnings in the listing and leave the variances unchanged.
#pragma once

namespace rivano {

void Read_Variance_Corrections(int n, int npts);

}  // namespace rivano
