// The lines of a phase's profile block that belong to the integrated-intensity report, the
// time-of-flight and further-shape lines, the codeword report and the size-model lines,
// called by the profile block at their places.
#pragma once

namespace rivano {

void Write_Integrated_Phase_Header(int p, int n);
void Fix_Constant_Scale(int p, int n);
void Write_Integrated_Phase_Lines(int p, int n);
void Write_Tof_Profile_Lines(int p, int n);
void Write_Further_Profile_Lines(int p, int n);
void Write_Profile_Codewords(int p, int n);
void Write_Size_Model_Lines(int p, int n);

}  // namespace rivano
