// The update of an instrument definition file with a refined wavelength and UB matrix (its
// backup kept as name.bak), and the current instrument written as an instrument file that
// the reader takes back, or as a report.
#pragma once

#include <string>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

void Update_Instrm_File(const std::string& filename, const Mat3f& ub, float wavelength);
// file_form: the instrument-file form; otherwise the report.
void Write_Current_Instrument(int unit = 6, bool file_form = false);
std::vector<std::string> Current_Instrument_Lines(bool file_form);

}  // namespace gemlat
