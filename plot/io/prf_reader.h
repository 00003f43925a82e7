// The reader of refinement profile files: the current layouts (a header of 8 or 9 fields
// and a "Prf=+3" or "Prf=-3" body) and the old fixed-column layout (second line "3111").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/ops/profile_list.h"

namespace grafel {

// Reads one file into a profile and its file record (both reset first). status 0 on
// success, -1 on failure with the reason in message. Files of more than 16 phases or 100
// excluded regions are refused.
void Read_Prf_File(std::string_view file, Diffraction_Pattern_Type& profile, Prf_Record& record,
                   int& status, std::string& message);
// The same on the text of a file (name only splits into file and folder, and picks the
// fit-file kind by its extension).
void Read_Prf_Text(std::string_view name, std::string_view text, Diffraction_Pattern_Type& profile,
                   Prf_Record& record, int& status, std::string& message);
// The line of the file at which the last read stopped on a failure (0 when the file was
// not there), and the failure as a user reads it: "The file F cannot be read (line N): "
// and the reader's message.
int Last_Prf_Failure_Line();
// What the last read took without the file giving it (a value a line does not give), each
// naming the file and the line: empty when the file gave every value.
const std::vector<std::string>& Prf_Notes();
std::string Prf_Failure_Text(std::string_view file, std::string_view message);

// The position shift at x: zero + cosine * cos(x/2) + sine * sin(x/2) (degrees); the zero
// alone when zero_only.
float Calc_Position_Shift(float x, float zero, float cosine, float sine, bool zero_only = false);
// Number of places where a non-blank follows a blank in the left-adjusted text.
int Count_Separators(std::string_view text);

}  // namespace grafel
