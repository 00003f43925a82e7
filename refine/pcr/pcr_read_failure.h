// Why the last line Read_Whole_Line could not read failed (a line longer than any a control
// file holds, a fault of the device); empty when the file only ended there.
#pragma once

#include <string>

namespace rivano {

const std::string& Pcr_Read_Failure();

}  // namespace rivano
