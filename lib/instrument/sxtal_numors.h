// Readers of the numors of the single-crystal instruments R12, R41, R46 and R49 into
// SXTAL_Numor_Type records. R49 numors (many large frames) are read frame by frame from a
// file kept open between calls; the other readers load the whole file.
#pragma once

#include <string>
#include <vector>

#include "lib/instrument/instrument_state.h"

namespace gemlat {

void Read_SXTAL_Numor(const std::string& filename, const std::string& instrument, SXTAL_Numor_Type& numor,
                      const bool* header_only = nullptr, const std::vector<int>* frames = nullptr);
void Read_Numor_R12(const std::string& filename, SXTAL_Numor_Type& numor);
void Read_Numor_R41(const std::string& filename, SXTAL_Numor_Type& numor);
void Read_Numor_R46(const std::string& filename, SXTAL_Numor_Type& numor);
void Read_Numor_R49(const std::string& filename, SXTAL_Numor_Type& numor, const std::vector<int>* frames = nullptr);
// Closes the file the R49 reader keeps open.
void Close_R49_File();

}  // namespace gemlat
