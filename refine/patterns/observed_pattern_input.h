// Reading the observed powder pattern of one pattern of the run.
//
// Read_Intensity_Data opens the pattern's data file on unit 4 (or goes on in the file the
// previous pattern left open when both name the same file and extension), dispatches on
// the pattern's instrument code INSTR, and then runs the steps shared by every format:
// closing or keeping the file, point reduction, Y_Max, clearing YC and one abscissa beyond
// the last point. A file that cannot be used stops the program through
// Show_Stop_Warning_Box; nothing of a refused file is reported as read.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Read_Intensity_Data(int& n);

// Opens the data file of pattern n on unit 4 for reading. The extension the control file
// gave (".dat" when none) is tried first, then ".uxd", ".acq", ".csv", ".udf", ".jcp" and
// ".xrdml"; each is tried as written, then in upper case, then in lower case (file names
// are case-sensitive here). The extension that opened is kept in Data_File_Extension.
// False when none opens; message then names the file and the extensions tried.
bool Open_Data_File(int n, std::string& message);

// The reader of each format (unit 4 open at the pattern's data; pattern n).
void Read_Free_Format(int n);           // INSTR 0
void Read_Two_Axis_Counts(int n);       // INSTR 1
void Read_Old_R7B(int n);               // INSTR 2
void Read_Run_File(int n);              // INSTR 3
void Read_Blocked_Sigmas(int n);        // INSTR 4
void Read_Raw_Segments(int n);          // INSTR -4
void Read_Two_Axis_Sigmas(int n);       // INSTR 5
void Read_Summed_Monitors(int n);       // INSTR 6
void Read_Triplets(int n);              // INSTR 7
void Read_Dmc_Hrpt(int n);              // INSTR 8
void Read_Uxd_Data(int n);              // INSTR 9
void Read_XY_Sigma(int n);              // INSTR 10
void Read_Variable_Time(int n);         // INSTR 11 and -11
void Read_Gsas_Data(int n);             // INSTR 12
void Read_Xrdml_Data(int n);            // INSTR 13, .xrdml
void Read_Udf_Data(int n);              // INSTR 13, .udf
void Read_Csv_Data(int n);              // INSTR 13, .csv
void Read_Jcp_Data(int n);              // INSTR 13, .jcp
void Read_Multibank_Tof(int n);         // INSTR 14 and -14

// Blank-separated items of a text: 1, plus 1 for every non-blank column after a blank up
// to the last non-blank column (a blank text gives 1).
int Count_Blank_Items(std::string_view text);

}  // namespace rivano
