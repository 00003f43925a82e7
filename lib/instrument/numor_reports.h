// Plain-text reports of numors in memory: the header report and the full report of the powder
// and of the single-crystal record, written on a logical unit (6 by default).
#pragma once

#include <string>
#include <vector>

#include "lib/instrument/numor_records.h"

namespace gemlat {

void Write_Powder_Numor_Info(const Powder_Numor_Type& r, int unit = 6);
void Write_Powder_Numor_Full_Info(const Powder_Numor_Type& r, int unit = 6);
void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& r, int unit = 6);
void Write_SXTAL_Numor_Full_Info(const SXTAL_Numor_Type& r, int unit = 6);

// The lines of the same reports.
std::vector<std::string> Powder_Numor_Info_Lines(const Powder_Numor_Type& r, bool full);
std::vector<std::string> SXTAL_Numor_Info_Lines(const SXTAL_Numor_Type& r, bool full);

}  // namespace gemlat
