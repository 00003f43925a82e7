// The notes of the search runs (Monte Carlo, simulated annealing) at the head of the
// run report; cry is the run kind of the control file. A search without parameters
// stops the run.
#pragma once

#include <string>

namespace rivano {

void Write_Search_Method_Note(int cry);

// The data-kind lines of a neutron (|Job| 1) or electron (|Job| 4) pattern n to the
// listing and the summary; the last line written is kept as the pattern's data-kind text.
void Write_Data_Kind_Lines(int n, bool integrated_pattern);
// The kept data-kind text of pattern n (blank until a line is written).
const std::string& Data_Kind_Text(int n);
void Set_Data_Kind_Text(int n, const std::string& text);

}  // namespace rivano
