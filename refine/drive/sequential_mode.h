// The sequential mode shared by both front ends: one control file refined against a
// numbered series of data files, one run per file, each run starting from the control file
// as the previous run left it. The argument-line grammar, the numbering of the data files,
// the log <code>.log, the runs with their summary lines and the copies of the chosen result
// files live here; each front end keeps how it asks for the settings (prompts or a dialog)
// and its own screen lines around the series.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rivano {

struct Sequential_Settings {
  std::string Control_Code, Data_Template, Data_Extension = ".dat";
  int First = 0, Last = 0;
  bool Save_PRF_Files = false, Save_HKL_Files = false, Save_MIC_Files = false, Save_DIS_Files = false,
       Save_CALC_Files = false;
  // The console's answer after the five options: "n" or "N" skips its closing prompt.
  bool Final_Enter_Prompt = true;
  int Start_Count = 0;
  bool Temperature_File_Given = false;
  std::string Temperature_File;
};

// The format "(a,iK)" that writes n in plain digits: K is the number of characters of n
// (with the sign of a negative number); digits, when given, receives K.
std::string Integer_Width_Format(int n, int* digits = nullptr);

// The data code of a series: its template and extension (".dat" when it has none).
void Split_Data_Code(const std::string& code, Sequential_Settings& s);

// Reads an argument line (the words after "seq"): the control-file code, the data file,
// the first and last numbers, five option characters, then optionally the starting count
// and "-temp" with a file name. With console_answer the character after the options is
// the console's closing-prompt answer ("n" skips it) and the count follows it. False, with
// the text not yet consumed in rest_out, when the line lacks the two codes or the numbers.
bool Parse_Sequential_Line(std::string_view line, Sequential_Settings& s, std::string& rest_out,
                           bool console_answer = false);

// The data-file name (without extension) of number n: plain digits for width 0, otherwise
// n with leading zeros to width digits.
std::string Sequential_Data_Code(const Sequential_Settings& s, int n, int width);

// The numbering of the series, decided on the first number of the series, from the smaller
// one up, whose data file is there in either form: 0 when that file is in plain digits (or
// the control file is a multi-pattern file), otherwise the width of its form with leading
// zeros (8 digits down to one more than it has, the wider first); -1 when no number of the
// series has its file; then last_tried holds the last name with leading zeros tried for the
// smaller number (with its extension). A missing first file is passed over as a missing
// middle one is.
int Sequential_Number_Width(const Sequential_Settings& s, bool multi_pattern, std::string* last_tried = nullptr);

// The copies (source, target) after the run of data file `data` with phases phases: the
// profile file, and per phase the reflection, microstructure and distance files, as the
// options ask; a multi-pattern file names its copies after each pattern's data file
// (pattern_data, one per pattern). Each is made only when its source exists.
std::vector<std::pair<std::string, std::string>> Sequential_Copies(const Sequential_Settings& s, const std::string& data,
                                                                   int phases, bool multi,
                                                                   const std::vector<std::string>& pattern_data);

// Counter of the runs made (the end-of-run output numbers its blocks of <code>.seq by it).
int& Sequential_File_Number();

// Opens <code>.log on unit 34 from its start and writes its head: two empty lines, the
// front end's banner lines, the data-file code, the two numbers and the control-file code.
// A log that cannot be opened ends the program through the stop box.
void Open_Sequential_Log(const Sequential_Settings& s, const std::vector<std::string>& banner);

// Whether the series can be run as given: a "-temp" file must give the temperatures in the
// layout its runs read, and a temperature for each data file of the series that is there
// (Check_Temperature_File; the data files of a multi-pattern series are its control file's,
// looked up by each run). False with the lines that say why on the screen, in the log and on
// standard error.
bool Sequential_Inputs_Usable(const Sequential_Settings& s, int width, bool multi_pattern,
                              const std::function<void(std::string_view)>& screen);

// A line of the series that tells of a file it cannot use: on the screen, in the log (when
// open) and on standard error where that is another file than the screen.
void Sequential_Refusal_Line(std::string_view line, const std::function<void(std::string_view)>& screen);

// Runs one run of a series; false when a stop ended it (the front end has then cleared what
// the stopped run left: Abandon_Stopped_Run).
using Sequential_Run_Guard = std::function<bool(const std::function<void()>& run)>;

// Asked before each number of a series but its first: true ends the series there (the windowed
// program's user asked to leave the program). None is set by default.
std::function<bool()>& Series_Stop_Asked();

// What became of the runs of a series besides those that were processed.
struct Sequential_Outcome {
  int Failed = 0;          // runs of data files that a stop ended or whose cycles ended without results
  int Copies_Failed = 0;   // result files that could not be kept under a data file's name
  bool Control_File_Stop = false;   // the series ended on a stop in reading its control file
};

// The runs of the series with the numbering found: every run's messages go to the log, a
// missing data file is named on the screen, in the log and on standard error and passed
// over, and after each run the summary line goes to the screen (screen: one line as it
// stands), the run's listing and summary are deleted and the chosen result files are copied
// under the data file's name (a copy that cannot be made is named likewise). A run whose
// cycles end without results (a singular matrix) is named likewise and passed over: nothing
// is copied under its name, it has no block in <code>.seq and the next run starts from the
// control file the last complete run left. With a guard, a run that a stop ends (a data file
// that cannot be read) is passed over in the same way, and one that stops on its control file
// (Run_Stopped_On_Control_File) ends the series there, since every later run would stop on it
// again. Without a guard a stop ends the series. Returns the runs processed
// (Sequential_File_Number counts them on from the series' start count); outcome, when given,
// receives the rest.
int Run_Sequential_Series(const Sequential_Settings& s, int width, bool multi_pattern,
                          const std::function<void(std::string_view)>& screen,
                          const Sequential_Run_Guard& guard = {}, Sequential_Outcome* outcome = nullptr);

}  // namespace rivano
