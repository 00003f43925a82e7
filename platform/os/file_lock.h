// An advisory lock on a file (made when missing), held until Unlock_File or the end of the
// process, whichever comes first: the handle (0 or more), Lock_Busy while another holder
// keeps it, Lock_Failed when the file cannot be made or locked (osys::Last_Error says why).
#pragma once

#include <string_view>

namespace osys {

constexpr int Lock_Busy = -1, Lock_Failed = -2;
int Lock_File(std::string_view path);
void Unlock_File(int handle);

}  // namespace osys
