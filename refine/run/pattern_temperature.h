// The sample temperature of a pattern taken from the temperature file that a sequential run
// names after "-temp": the line that names the pattern's data file and holds "TSAMP".
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// Whether the file gives temperatures in the layout the runs read: every line that is not
// blank or a comment ("!" or "#" first) names a data file and gives its temperature after
// the keyword TSAMP ("DATA1.dat TSAMP 10.0"), and one line at least does. False with the lines
// that say why (the file that cannot be read, or the first line that gives no temperature).
bool Check_Temperature_File(const std::string& file, std::vector<std::string>& why);

}  // namespace rivano
