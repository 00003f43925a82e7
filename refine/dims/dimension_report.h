// The report of the array dimensions of a run, written at the end of every run into its
// listing: the four limits read from the dimension file, the approximate array memory and
// the fixed limits of the program.
#pragma once

namespace rivano {

// Writes the report on unit (an open text file); changes nothing.
void Write_Dimension_Report(int unit);

}  // namespace rivano
