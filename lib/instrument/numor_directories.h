// Data directories of the instrument-data module and access to numor files: the archive root
// and the temporary folder from the environment, the folder of one instrument's numors, the
// search of a numor's file by run number, instrument and reactor cycle, the expansion of
// compressed (".Z") numors by an outside program, and the line counts of a numor read frame
// by frame.
//
// The archive holds one folder per reactor cycle (a three-character cycle text: the last
// digit of the year's tens and units and the cycle, "151" for 2015 cycle 1) with one folder
// per instrument in it, and the folders "data" and "data-1" with the current numors:
//   <Data_Directory><cycle>/<instrument>/<subfolder><numor>   e.g. 151/r52/r52_1/012345
// Paths are built with '/'; every directory name set here ends with '/'.
#pragma once

#include <string>

namespace gemlat {

extern std::string Data_Directory;        // 512 characters
extern bool Data_Directory_Ok;
extern std::string Temp_Directory;        // 512 characters
extern bool Temp_Directory_Ok;
extern std::string Numor_Directory;       // 512 characters
extern bool Numor_Directory_Ok;
extern std::string Geometry_Directory;    // 512 characters
extern bool Geometry_Directory_Ok;
// The program that writes the expanded content of the file named as its last argument to
// its standard output, with its first arguments ("gzip -dc" when blank at first use).
extern std::string Uncompress_Command;    // 512 characters
extern int Search_Year;                   // 0..99
extern int Search_Cycle;                  // 1..7

// The archive used when KESDATA is not set (an installation setting).
extern std::string Network_Data_Directory;

void Init_Data_Directory();
void Init_Temp_Directory();
void Init_Numor_Directories();
void Set_Data_Directory(const std::string& directory);
void Set_Numor_Directory(const std::string* working_directory = nullptr, const std::string* instrument = nullptr,
                         const int* year = nullptr, const int* cycle = nullptr);
void Set_Geometry_Directory(const std::string* directory = nullptr);
void Set_Uncompress_Command(const std::string& command);

// The cycle text of the search position after a step back one cycle (restart absent), at
// the position (restart false) or from cycle 7 of the current year (restart true); blank
// once the search has gone back to 1972. text keeps its length (at least 5).
void Get_Cycle_Text(std::string& text, const bool* restart = nullptr);
// The cycle text of a year (two or four digits) and a cycle: "151" for (2015, 1).
std::string Cycle_Text(int year, int cycle);

// The path of the numor file to read, blank when there is none: in the given cycle, then in
// "data", "data-1", then in every cycle from the current one back to 1973. A compressed
// numor is expanded into Temp_Directory (path is then the expanded file and archive_path the
// compressed one). An expansion that fails is reported through Numor_Error with a blank path.
void Locate_Numor_File(int numor, const std::string& instrument, std::string& path, const int* year = nullptr,
                       const int* cycle = nullptr, std::string* archive_path = nullptr);

// Header and frame line counts of a frame-by-frame numor (frames begin with "SSSSSSSSSS");
// n_frame_lines counts the first frame's marker line too. The file is left connected to a
// unit (found by its name), rewound when both counts are good.
void Count_Numor_Lines(const std::string& file_name, int& n_header_lines, int& n_frame_lines);

}  // namespace gemlat
