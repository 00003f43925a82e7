// The notes of the search runs (Monte Carlo, simulated annealing) at the head of the
// run report; cry is the run kind of the control file.
#pragma once

namespace rivano {

void Write_Search_Method_Note(int cry);

}  // namespace rivano
