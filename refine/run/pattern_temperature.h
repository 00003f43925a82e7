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

// What a line of the temperature file gives the data file key (its name with extension),
// the line cut to the 132 characters a run reads of it: nothing when it is a comment ("!" or
// "#" first), does not name the file or holds no "TSAMP", otherwise the temperature after the
// keyword, or a text there that is no number (a decimal comma, "30,5", among them).
enum class Tsamp_Line { Other, Value, Unreadable };
Tsamp_Line Temperature_Line_Of(std::string_view line, std::string_view key, float& value);

// A data file a series will run, as the check of its temperature file names it.
struct Temperature_Key {
  std::string Key;   // the data file's name with its extension, as the run looks it up
  int Number = 0;    // its number in the series
};

// Whether the file gives temperatures in the layout the runs read: every line that is not
// blank or a comment ("!" or "#" first) names a data file and gives its temperature after
// the keyword TSAMP ("DATA1.dat TSAMP 10.0"), once and with a decimal point, and one line at
// least does; no line names two data files of data_files, and each of them gets its
// temperature from the file as its run reads it. False with the lines that say why (the file
// that cannot be read, the first line that gives no temperature or more than one, the first
// data file the file gives none).
bool Check_Temperature_File(const std::string& file, std::vector<std::string>& why,
                            const std::vector<Temperature_Key>& data_files = {});

}  // namespace rivano
