// Access to numor files: the expansion of compressed numors (the LZW ".Z" form of the Unix
// compress program), decoded here, with no outside program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gemlat {

// Decodes a ".Z" stream. False with a message for a stream that is not one (bad magic, bad
// code width, a code that is not in the table) or that would expand beyond max_out bytes;
// out then holds nothing.
bool Uncompress_LZW(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, std::string& message,
                    std::size_t max_out = std::size_t{1} << 28);

// Expands the compressed file into out_path, written whole (a temporary file renamed over
// it). False with a message when the file cannot be read, decoded or written.
bool Expand_Compressed_Numor(const std::string& compressed, const std::string& out_path, std::string& message);

}  // namespace gemlat

namespace gemlat {

// Directories of the numor archive (paths end with a separator once set from a non-blank
// value; "/" on this system, a "\" ending is taken as one too).
extern std::string Data_Directory;
extern bool Data_Directory_Ok;
extern std::string Temp_Directory;
extern bool Temp_Directory_Ok;
extern std::string Numor_Directory;
extern bool Numor_Directory_Ok;
extern std::string Geometry_Directory;
extern bool Geometry_Directory_Ok;
// The program that writes the expanded content of a compressed numor on its standard output,
// its arguments after it. Blank or "gzip -dc" (the default) expand with the decoder above,
// no outside program; any other command runs by its argument vector.
extern std::string Uncompress_Command;
extern int Search_Year, Search_Cycle;
// The archive's share when KESDATA is not set.
extern const char* const Default_Numor_Share;

void Init_Data_Directory();
void Init_Temp_Directory();
void Init_Numor_Directories();
void Set_Data_Directory(const std::string& directory);
void Set_Numor_Directory(const std::string* working_directory = nullptr, const std::string* instrument = nullptr,
                         const int* year = nullptr, const int* cycle = nullptr);
void Set_Geometry_Directory(const std::string* directory = nullptr);
void Set_Uncompress_Command(const std::string& command);
// The cycle text of the search position (restart: from the current year, cycle 7; absent:
// one cycle back); blank once the search has reached year 72.
void Get_Cycle_Text(std::string& text, const bool* restart = nullptr);
// The path of the numor to read (blank when not found); a compressed numor is expanded into
// Temp_Directory first and archive_path is then the compressed file.
void Locate_Numor_File(int numor, const std::string& instrument, std::string& path, const int* year = nullptr,
                       const int* cycle = nullptr, std::string* archive_path = nullptr);
void Count_Numor_Lines(const std::string& file_name, int& n_header_lines, int& n_frame_lines);

}  // namespace gemlat
