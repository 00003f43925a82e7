// Readers of the numors of the powder and liquids diffractometers (R7A, R7B, R8B, R6, R52)
// into Powder_Numor_Type records, over the numor block layer. Failures are reported through
// Numor_Error and Numor_Error_Message; no reader reads outside the file or a block's values.
#pragma once

#include <string>

#include "lib/instrument/numor_records.h"

namespace gemlat {

void Read_Powder_Numor(const std::string& file_name, const std::string& instrument_name, Powder_Numor_Type& record,
                       const bool* header_only = nullptr);
void Read_Numor_R7A(const std::string& path, Powder_Numor_Type& record);
void Read_Numor_R7B(const std::string& path, Powder_Numor_Type& record);
void Read_Numor_R8B(const std::string& path, Powder_Numor_Type& record);
void Read_Numor_R6(const std::string& path, Powder_Numor_Type& record);
void Read_Numor_R52(const std::string& path, Powder_Numor_Type& record);

// The six-digit numor text with leading zeros ("******" above 999999 or below 0).
std::string Numor_Digits(int numor);

}  // namespace gemlat
