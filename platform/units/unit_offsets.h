// Where a unit stands in its file, for messages that name a line of the file.
#pragma once

#include <cstdint>
#include <string>

namespace units {

// Bytes from the start of the file to where the next read or write of the unit begins
// (any access); -1 for an unconnected unit or a standard stream.
std::int64_t Byte_Offset(int unit);

// The line of the unit's file that its reading has reached: the line ends before the unit's
// position, plus one when the position stands inside a line (LF, CR LF and a lone CR end a
// line, as the units read them); 0 for a unit that is no file.
long long Line_Reached(int unit);

// The reason Last_Message gives, without the file and the unit it names first ("a line is
// longer than 1048576 characters", the system's text of a fault of the device).
std::string Last_Reason();

// What a reader says of a record that Read_Record refused on the unit (a line longer than
// Max_Record_Length, a fault of the device), which ends no file as if it were its end:
// "Line N of the file NAME cannot be read: REASON", N the line the reading stands at (the
// one refused), NAME the file as opened.
std::string Unreadable_Line(int unit);

}  // namespace units
