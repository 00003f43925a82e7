// The sample temperature of a pattern taken from the temperature file that a sequential run
// names after "-temp": the line that names the pattern's data file and holds "TSAMP".
#pragma once

#include <string>
#include <string_view>

namespace rivano {

struct Temperature_File_Settings {
  bool Temperature_File_Given = false;
  std::string Temperature_File;   // at most 512 characters
};
// Set by the run driver at the start of each run, from the run's request (the sequential
// mode asks for the file).
Temperature_File_Settings& Temperature_File_Data();

// True when key occurs in line as a whole file name: not preceded by a character of a name
// and not followed by one (a folder separator before it is allowed).
bool Line_Names_File(std::string_view line, std::string_view key);

// Pattern p: when a temperature file is given, its TSAMP replaces the pattern's sample
// temperature; the listing tells whether it could be read. Nothing here stops the run.
void Read_Pattern_Temperature(int p);

}  // namespace rivano
