// Where a unit stands in its file, for messages that name a line of the file.
#pragma once

#include <cstdint>

namespace units {

// Bytes from the start of the file to where the next read or write of the unit begins
// (any access); -1 for an unconnected unit or a standard stream.
std::int64_t Byte_Offset(int unit);

}  // namespace units
