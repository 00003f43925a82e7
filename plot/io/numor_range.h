// The numor range dialog (182): instrument, folder and range of numors to read, and the
// one-line instruction file of the data-retrieval program that it can write.
#pragma once

#include <string>
#include <vector>

namespace grafel {

struct Retrieval_Options {
  std::string instrument, folder;
  int first = 0, last = 0;
  float monitor = 10000.0f;
  int format = 1;             // 1 "X,Y, Sigma", 2 "Inst=5 Format"
  bool code = false;
  std::string code_text;
  bool temperature_label = false;
  int adding = 1;             // 1 each numor, 2 blocks of N, 3 all into one, 4 within +/- dT
  int block = 0;
  float dT = 0.5f;
};

// The command line of the instruction file.
std::string Build_Retrieval_Command(const Retrieval_Options& o);

// Writes the instruction file (folder + "/" + file, or file alone for a blank folder) whole.
// False with message when it cannot be created; report is the text to show on success.
bool Write_Retrieval_File(const std::string& folder, const std::string& file, const std::string& command,
                          std::string& message, std::string& report);

// The numbers of a scanned numor folder: each name whose first six characters read as an
// integer (free form, ended by a blank or a comma) widens the range first..last; other
// names are skipped.
void Scan_Numor_Numbers(const std::vector<std::string>& names, int& first, int& last);

void Register_Numor_Range_Dialog();
// The dialog; instrument blank when cancelled.
void Numor_Range_Dialog(std::string& instrument, std::string& folder, int& first, int& last, bool& compressed,
                        bool& only_file);

}  // namespace grafel

namespace grafel {
// Dialog 180: the instrument chosen by group, type and name (cut to 4 characters); blank
// when cancelled.
void Register_Select_Instrument_Dialog();
std::string Select_Instrument_Dialog();
}  // namespace grafel
