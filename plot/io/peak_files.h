// The files written from the calculation lists: the peak list in free format, as the input
// of the propagation-vector search (.sat), of the indexing programs DICVOL06 (.dic), ITO15
// (.ito) and TREOR90 (.inp), and the background points (.bgr).
#pragma once

#include <string>
#include <string_view>

namespace grafel {

// "The file exist, Do you want overwrite it?" (Yes/No, default No); true on Yes.
bool Overwrite_Query(int icon);
// The date and time of now as "dd/mm/yyyy at hh:mm:ss " (I2 fields: leading blanks, not
// zeros), 30 characters at most; the clock is osys::Now().
std::string Run_Stamp();

// The default name of a DICVOL06, ITO15 or TREOR90 file: the profile's file name with the
// part from its last "." replaced by the extension (appended to a name without one).
std::string Indexing_File_Name(std::string_view prf_file, std::string_view ext);

// format: "FreeFormat", "kovaneFormat", "DicvolFormat", "ItoFormat" or "TreorFormat".
// error stays true unless a file was written; message is "Cancelled", an error text or the
// written file's name. file_name (when given) receives the name of a .sat, .dic, .ito or
// .inp file written, " " otherwise.
void Write_Peaks_File(std::string_view format, bool& error, std::string& message, std::string* file_name = nullptr);
void Write_Background_File(bool& error, std::string& message);

// Dialogs 150 (DICVOL06), 164 (propagation-vector search), 167 (ITO15), 168 (TREOR90).
void Register_Peak_File_Dialogs();

}  // namespace grafel
