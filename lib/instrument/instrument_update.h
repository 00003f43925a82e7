// Storing a refined wavelength and UB matrix back into an instrument definition file (with a
// backup copy of the file as it was), and writing the current instrument and orientation in
// the form of an instrument definition file or as a readable report.
#pragma once

#include <string>

#include "lib/math/math_types.h"

namespace gemlat {

// Rewrites the value of the file's WAVE line and the three rows after its UBMAT line, after
// copying the file to <file>.bak, and makes them the current orientation (with the current
// instrument's setting vectors). The file is replaced whole; every other line stays as it
// was. A file without a WAVE line or a UBMAT line and three rows, or a singular matrix, is
// refused before anything changes. Failure through Numor_Error.
void Update_Instrm_File(const std::string& filename, const Mat3f& ub, float wave);

// The current instrument and orientation on a logical unit: as a report, or with
// instrument_file_form in the form Read_Current_Instrm reads back.
void Write_Current_Instrument(int lun = 6, bool instrument_file_form = false);

}  // namespace gemlat
