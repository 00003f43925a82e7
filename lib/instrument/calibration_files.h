// Detector calibration files of the powder instruments R7A, R8B, R6 and R52: detector
// positions, cell efficiencies and the cells in use, read into a Calibration_Type record.
// Failures are reported through Numor_Error and Numor_Error_Message; nothing is printed.
#pragma once

#include <string>

#include "lib/instrument/numor_lists.h"

namespace gemlat {

// True once an instrument reader has finished without error (false from its start).
extern bool Calibration_Read;

// Chooses the reader by the instrument name (upper-cased, trailing blanks removed).
void Read_Calibration_File(const std::string& filename, const std::string& instrument, Calibration_Type& calibration);
void Read_Calibration_R7A(const std::string& filename, Calibration_Type& calibration);
void Read_Calibration_R8B(const std::string& filename, Calibration_Type& calibration);
void Read_Calibration_R6(const std::string& filename, Calibration_Type& calibration);
// Also fills Cell_Order: the cells by increasing position.
void Read_Calibration_R52(const std::string& filename, Calibration_Type& calibration);

}  // namespace gemlat
