// Plain-text reports of numors read into memory: a short header report and a full report of
// each of the two numor records, and the sectioned listing of a keyed R52 numor. Each writes
// on a logical unit (the standard output by default), changes nothing and reports nothing.
#pragma once

#include "lib/instrument/keyed_numors.h"
#include "lib/instrument/numor_records.h"

namespace gemlat {

void Write_Powder_Numor_Info(const Powder_Numor_Type& numor, int lun = 6);
void Write_Powder_Numor_Full_Info(const Powder_Numor_Type& numor, int lun = 6);
// The single-crystal reports print the scan and angles in the current instrument's angle unit.
void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& numor, int lun = 6);
// The frame lines run over the columns the record's tables hold (every frame, or the frames
// selected when it was read).
void Write_SXTAL_Numor_Full_Info(const SXTAL_Numor_Type& numor, int lun = 6);
void Write_Numor_Information(const Keyed_Numor_Type& numor, int lun = 6);

}  // namespace gemlat
