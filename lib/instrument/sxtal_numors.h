// Readers of the numors of the single-crystal and 2D-detector diffractometers (R12, R41, R46,
// R49) into SXTAL_Numor_Type records, over the numor block layer. R12, R41 and R46 load the
// whole file; R49 keeps its file open between calls, parses the header once per file and
// record and reads only the frames asked for. Failures are reported through Numor_Error and
// Numor_Error_Message; no reader reads outside the file or a block's values.
#pragma once

#include <string>
#include <vector>

#include "lib/instrument/numor_records.h"

namespace gemlat {

// Chooses the reader by the instrument (first four characters, upper-cased, leading blanks
// removed). frames (R49 only) lists the frame numbers to read, in the order of the columns.
void Read_SXTAL_Numor(const std::string& filename, const std::string& instrument, SXTAL_Numor_Type& numor,
                      const bool* header_only = nullptr, const std::vector<int>* frames = nullptr);

void Read_Numor_R12(const std::string& filename, SXTAL_Numor_Type& numor);
void Read_Numor_R41(const std::string& filename, SXTAL_Numor_Type& numor);
void Read_Numor_R46(const std::string& filename, SXTAL_Numor_Type& numor);
// The record is not reset when it already holds the header of this file.
void Read_Numor_R49(const std::string& filename, SXTAL_Numor_Type& numor, const std::vector<int>* frames = nullptr);

// The instrument code of the last Read_SXTAL_Numor call (4 characters).
extern std::string SXTAL_Instrument_Code;

// Closes the unit the R49 reader keeps open (the file stays as it is); the next call opens
// it again. Nothing happens when it keeps none.
void Close_R49_Numor_File();

// Counting of the header and frame lines of a frame-by-frame numor, shared with
// Count_Numor_Lines: the unit is rewound first; h counts the lines before the first
// "SSSSSSSSSS" line, l the lines of the first frame (its marker included). The unit is left
// after the first frame.
void Count_Frame_Lines(int unit, int& h, int& l);
// The R49 reader forgets where it left the file connected to this unit (something else has
// moved it).
void Forget_R49_Position(int unit);

}  // namespace gemlat
