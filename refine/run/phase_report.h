// The report of one phase: banner, refinement kind, symmetry, atom tables and site
// multiplicities.
#pragma once

namespace rivano {

void Write_Phase_Report(int p);

}  // namespace rivano
