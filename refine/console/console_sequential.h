// The console sequential mode: one control file refined against a numbered series of data
// files, one run per file, with the chosen result files of every run kept under names made
// from the data file, and all run messages in <code>.log.
#pragma once

#include <string>
#include <string_view>

namespace rivanoc {

struct Sequential_Settings {
  std::string Control_Code, Data_Template, Data_Extension = ".dat";
  int First = 0, Last = 0;
  bool Save_PRF_Files = false, Save_HKL_Files = false, Save_MIC_Files = false, Save_DIS_Files = false,
       Save_CALC_Files = false;
  bool Final_Enter_Prompt = true;
  int Start_Count = 0;
  bool Temperature_File_Given = false;
  std::string Temperature_File;
};

// Reads the argument line (after "seq "); false with the text not yet consumed in
// rest_out when it lacks the two codes or the two numbers.
bool Parse_Sequential_Line(std::string_view line, Sequential_Settings& s, std::string& rest_out);

// The data-file code of number n in the naming mode found (width 0: plain).
std::string Sequential_Data_Code(const Sequential_Settings& s, int n, int width);

// Runs the whole series; ends the program itself only on a command-line error.
void Run_Sequential_Mode_Console(std::string_view line);

}  // namespace rivanoc
