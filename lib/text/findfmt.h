// The steps of FindFMT, exposed for the tests of the line reader; callers use FindFMT.
#pragma once

#include <string>
#include <string_view>

namespace gemlat {

// Writes message lines 1 to 3 for the current FindFMT_Error_Code, the line and the
// position p of the faulty character (no pointer line when p <= 0).
void Compose_FindFMT_Error(std::string_view line, int p);

// Decodes pattern character pos + 1 (pos is advanced): I -1, F -2, 1-9 49-57, A-E 58-62;
// beyond the last field 0; any other character sets error 6 and gives 0.
void Get_FindFMT_Field_Code(int& code, std::string_view pattern, int& pos, int nfields);

// Scans one character field (code in: maximum width; out: width found) of the line of
// trimmed length L from the line position pos; N receives the columns skipped before it.
void Scan_FindFMT_Text_Field(int& code, std::string_view line, int L, int& pos, int& N);

// Scans one numeric field (code -1 integer, -2 real); W receives its width in columns.
// A tab that starts the field (not the line) becomes a blank in the line.
void Scan_FindFMT_Number_Field(int code, std::string& line, int L, int& pos, int& W);

// Appends the descriptor of one field and a comma after format position p.
void Add_FindFMT_Field(int code, int& W, int& p, std::string& format);

}  // namespace gemlat
