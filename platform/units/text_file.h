// A text file read whole through the units, for readers that take it as its lines.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace units {

// The lines of the text file at path as the units read it: LF, CR LF and a lone CR end a
// line alike (a run of CRs before an LF is one line end), a last line without its end
// counts. At most max_lines are read. False when the file cannot be opened (why: the units'
// message) or a line cannot be read (why: "Line N of the file NAME cannot be read: ...", a
// line longer than Max_Record_Length or a fault of the device), with the lines before it in
// lines: a file is never taken as ending there.
bool Read_Text_File(std::string_view path, std::vector<std::string>& lines, std::string& why,
                    std::size_t max_lines = std::numeric_limits<std::size_t>::max());

}  // namespace units
