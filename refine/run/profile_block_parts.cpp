// Stage of the run set-up: filled by the run set-up.
#include "refine/run/profile_block_parts.h"

namespace rivano {

void Write_Integrated_Phase_Header(int, int) {}
void Fix_Constant_Scale(int, int) {}
void Write_Integrated_Phase_Lines(int, int) {}
void Write_Tof_Profile_Lines(int, int) {}
void Write_Further_Profile_Lines(int, int) {}
void Write_Profile_Codewords(int, int) {}
void Write_Size_Model_Lines(int, int) {}

}  // namespace rivano
