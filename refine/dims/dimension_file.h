// The dimension file rivano.dim: the four variable limits and the atom limit of a run.
#pragma once

namespace rivano {

// Sets MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL of Dims().Dimension_Limits from the first
// four lines of rivano.dim (the working directory first, then the suite's folder named by
// RIVANO), or from the standard values, and the atom limit NATS from a fifth line named
// NATS ("NATS = 5000 ! atoms of all phases"; 830 without one, as files of four lines
// always gave). Each line is "name = value ! comment"; only the
// text between the first "=" and the first "!" is read, as one integer in free form. A
// file that cannot be opened, a value that cannot be read and a line missing from a short
// file are reported through Write_Screen_Line and give the standard values; nothing here
// ends the run. The file is read on unit 99, opened and closed within the call.
void Read_Dimension_File();

}  // namespace rivano
