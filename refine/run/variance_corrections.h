// Corrections of the variances of a powder pattern from a small table that the user keeps
// in a text file (the pattern's ".wgt" file, or "corr_var.wgt"), interpolated at every
// point and taken off the statistical variances. Problems with the file are warnings in
// the listing; the variances then stay as read.
#pragma once

namespace rivano {

// Pattern n (1..NPATT) with npts points. Writes the check files test_var.xy and
// test_var2.xy in the working folder.
void Read_Variance_Corrections(int n, int npts);

}  // namespace rivano
