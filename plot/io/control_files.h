// The plotting program's look at a control file before it starts a refinement run.
#pragma once

#include <string>

namespace grafel {

// Whether a control file names its data files itself: "NPATT" in one of its first four
// lines, or a job code of 2 or 3 (either sign) as the first integer of the line after "!Job"
// within six lines. A file that cannot be read says no; so does a line after "!Job" whose
// first value does not read (a word, a null, a slash, nothing), and note, when given, then
// says so naming the file and the line.
bool Needs_No_Data_File(const std::string& pcr, std::string* note = nullptr);

}  // namespace grafel
