// Pattern instrument lines: wavelength or bank lines, single-crystal and Laue blocks, the
// VARY and FIX lines, cycle and range lines, background points, excluded regions and the
// additional scattering factors.
#pragma once

#include "refine/pcr/pcr_io.h"

namespace rivano {

bool Read_Instrument_Lines();
void Write_Instrument_Lines(Pcr_Text& out);

// The optional VARY and FIX lines of pattern q.
void Read_Vary_Fix_Lines(int q);
// Single-crystal or Laue block of pattern q (calls Read_Vary_Fix_Lines). False on a fault.
bool Read_Laue_File_Names(int q);

// The integer written right after keyword in text (list-directed); false when the
// keyword is absent or no integer follows it. Text is line `line` of the control file:
// a keyword whose count does not read (nothing, a null, a slash, a word) is ignored, and a
// number more after the count is passed over, each said naming the line.
bool Keyword_Count(const std::string& text, std::string_view keyword, int& n, long long line);

}  // namespace rivano
