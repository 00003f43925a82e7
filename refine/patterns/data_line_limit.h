// The lines one pattern's reading may take from the data file: 64 for each point the arrays
// hold, and 100000 more, counted from Reset_Data_Line_Count, which each reading of a pattern
// begins with. Past them the run stops, naming the file and the limit: no pattern the arrays
// hold takes so many, banks and headings included, so the file is a stream that never ends
// (a device, a pipe fed without end) or no data file at all. Next_Line counts, and stops
// the run on a line the unit cannot give (too long for any format, a fault of the device).
#pragma once

namespace rivano::reader {

long long Data_Line_Limit();
void Reset_Data_Line_Count();

}  // namespace rivano::reader
