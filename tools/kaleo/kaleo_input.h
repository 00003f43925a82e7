// Kaleo's input: the keyword structure file with the program's own keywords, the observed
// reflection list with its calculated intensities, the electron-diffraction plane file, the
// reflection-point file and the angle file.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace kaleo {

// Reads St.Input_File (in the working directory) into the crystal and data state. Failure:
// St.Read_Error true, after the message box of the reader.
void Read_Input_File();

// The data state of a new input (what the reader fills), cleared before a file is read so
// that nothing of the previous file stays behind.
void Reset_Data_State();

// Reads an electron-diffraction plane file from its current position to its end into
// St.ED_Planes, St.N_ED_Planes, the labels and the four settings of the file. The file's
// name (without its folder) goes into the messages with the line they are about.
void Read_ED_Planes(std::istream& in, const std::string& name = "the plane file");
// The console listing of the planes read.
void List_ED_Planes();

// The error box of the program ("Error Message").
void Error_Message(const std::string& text);

}  // namespace kaleo
