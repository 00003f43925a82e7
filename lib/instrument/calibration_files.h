// Detector calibration files of the powder instruments R7A, R8B, R6 and R52: the position of
// every detector, the efficiency of every cell and the cells in use.
#pragma once

#include <string>

#include "lib/instrument/numor_lists.h"

namespace gemlat {

extern bool Calibration_Read;

void Read_Calibration_File(const std::string& filename, const std::string& instrument, Calibration_Type& cal);
void Read_Calibration_R7A(const std::string& filename, Calibration_Type& cal);
void Read_Calibration_R8B(const std::string& filename, Calibration_Type& cal);
void Read_Calibration_R6(const std::string& filename, Calibration_Type& cal);
void Read_Calibration_R52(const std::string& filename, Calibration_Type& cal);

}  // namespace gemlat
