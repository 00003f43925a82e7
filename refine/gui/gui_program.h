// The windowed refinement program rivanow: the start-up (suite folder, window size from
// rivano.dim, the last working folder), the main window with its menu and text window, the
// command line, and the menu loop (Load, Edit PCR, Mode, Run, Exit). Each run is the
// engine's Run_Refinement, as in the console program; only the screen differs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refine/drive/sequential_mode.h"

namespace rivanow {

// Menu resource of the main window and its commands.
enum : int {
  kMainMenu = 30001,
  kMenuLoad = 40001,
  kMenuIgnored = 40002,
  kMenuRun = 40003,
  kMenuExit = 40004,
  kMenuSequential = 40005,
  kMenuNormal = 40006,
  kMenuEditPcr = 40007,
  kMenuPlotPattern = 40008,
  kMenuShowMessages = 40009,         // Window > Messages: the messages window shown again
  kMenuShowPlot = 40010,             // Window > Pattern: the pattern window shown again
};
// The dialog that chooses the pattern of the live plot in a run of several patterns.
enum : int {
  kPatternDialog = 102,
  kPatternOk = 1,
  kPatternCancel = 2,
  kPatternLabel = 1021,
  kPatternNumber = 1022,
};
// The options dialog of the sequential mode and its controls.
enum : int {
  kSequentialDialog = 101,
  kSeqOk = 1,
  kSeqCancel = 2,
  kSeqSaveCalc = 1001,
  kSeqBrowse = 1002,
  kSeqDataGroup = 1006,
  kSeqControlCode = 1007,
  kSeqExtensionLabel = 1008,
  kSeqDataCode = 1009,
  kSeqControlGroup = 1010,
  kSeqExtension = 1011,
  kSeqFirstLabel = 1012,
  kSeqLastLabel = 1013,
  kSeqFirst = 1014,
  kSeqLast = 1015,
  kSeqOptionsGroup = 1016,
  kSeqSavePrf = 1017,
  kSeqSaveHkl = 1018,
  kSeqSaveMic = 1019,
  kSeqSaveDis = 1020,
};
void Register_Resources();

// The program's state between its steps and runs.
struct Gui_State {
  std::string Os_Tag = "UNIX";       // "WIND" or "UNIX"
  std::string Os_Flavour = "LIN";    // "WIN", "LIN" or "MAC" (the banner's system)
  char Path_Separator = '/';
  std::string Suite_Folder;          // ends with the separator unless blank
  std::string Working_Folder;        // ends with the separator unless blank
  std::string Run_File_Code;
  std::string Data_Name, Data_Ext;   // pattern 1's data file when known
  int Run_Mode = 0;                  // 0 normal, 1 sequential
  bool Multi_Pattern_File = false;
  std::string Sequential_Command_Line;
  bool Run_Made = false;
  double Window_Fraction = 0.7;
  std::string Dir_File;              // the last-directory file
  bool Dir_File_Usable = false;      // it could be opened: Run and Exit rewrite it
  int Text_Window = -1;              // child window holding the text editor
  std::string Messages_Text;         // the messages while their window is closed
  bool Control_Read_Failed = false;  // the control file loaded last could not be read: no Run
  std::string Failed_Control_File;   // the file of the last Load that could not be read (its
                                     // whole path), which Edit PCR opens to mend it
  int Plot_Pattern = 0;              // the pattern the live plot shows (0: the control file's)
  bool Last_Run_Stopped = false;     // the last run or series ended by a stop (the exit status)
  // What the sequential options dialog was given last, as typed: it opens with it again.
  std::optional<rivano::Sequential_Settings> Sequential_Dialog_Values;
};
Gui_State& State();

// The folder part of path (up to and including the last separator, empty without one) and
// the name part (the rest, trailing blanks dropped).
struct Split_Path {
  std::string Folder, Name;
};
Split_Path Split_File_Path(std::string_view path, char separator);

// The run code of a control-file name: the name cut before its last "." when the three
// characters after it are pcr, PCR, Pcr or PCr, otherwise the whole name.
std::string Control_Code_Of(std::string_view name);

// The window fraction from the text of rivano.dim: the first line that holds "shorten"
// and "=" gives the number after the first "="; a fraction outside (0.1, 1], an unreadable
// number or no such line gives 0.7.
double Window_Fraction_From(std::string_view dim_text);

// Writes the last-directory file whole (folder on line 1, run code on line 2) through a
// temporary file renamed over it; false when it cannot be written (the old file stays).
// A file that already holds these two lines is left as it is.
bool Write_Last_Directory(const std::string& file, std::string_view folder, std::string_view code);
// The last-directory file at start: kept as it is until Run or Exit write it whole (a
// missing one is not made before then, so that it never stands empty); false when it
// cannot be written there.
bool Open_Last_Directory(const std::string& file);
// The two lines of the last-directory file for a run: the folder of its control file and
// the control file's code in it. A code that holds a folder of its own (a series' starting
// file typed or chosen with its path) gives that folder, taken from the working folder when
// it is relative, and its name.
struct Last_Directory_Lines {
  std::string Folder, Code;
};
Last_Directory_Lines Last_Directory_Of(std::string_view working_folder, std::string_view code, char separator);

// The data-file search of a control file's code: the first existing file among code +
// ".dat", ".uxd", ".int", "1.int", ".udf", ".csv", ".xrdml", ".xys" gives the name and
// extension; false when none exists.
bool Find_Data_File(std::string_view code, std::string& name, std::string& ext);

// What the start of a control file tells the program before a run.
struct Control_Head {
  bool Multi_Pattern = false;   // a multi-pattern file, or a calculation job (command line)
  bool Calculation = false;     // the command-line scan found a job of |2| or |3|
  int Job = 0;                  // the Load scan's job code (0 when none was read)
  bool Read_Error = false;      // the Load scan met a line it could not read
  // Why, as the run would say it: the reader's message lines and the line number.
  std::vector<std::string> Error_Lines;
};
// The command-line scan: up to 10 lines; "NPATT" anywhere in a line marks a multi-pattern
// file; a line with "!Job" makes the next line's first integer the job, and a job of |2|
// or |3| (the calculation of a pattern) counts as multi-pattern.
Control_Head Scan_Command_Line_Head(std::string_view text);
// The Load scan: the title line skipped; lines starting "NPATT" (multi-pattern), "!" or
// "W_PAT" skipped; the first other line gives the job. A missing title, no job line before
// the end, or a job line without an integer is a read error, with its reason and line.
Control_Head Scan_Load_Head(std::string_view text);

// The data file named as the second argument: quotes removed, the name before the last
// dot and the extension from it (".dat" when there is no dot).
void Data_File_Argument(std::string_view arg, std::string& name, std::string& ext);
// The text of an argument between its first and last double quote (empty with only one).
std::string Unquote(std::string_view arg);

// The banner of a normal run, as shown in the text window.
std::vector<std::string> Banner_Lines(std::string_view os_tag, std::string_view os_flavour);

// The program line of the banners: "**", the centred "PROGRAM Rivano (Version 6.00)", "**".
std::string Program_Line();

// The sequential mode: a blank line opens the options dialog, any other line is read as
// the words after "seq" on the command line; a malformed line stops the series through the
// stop box. False when no series was started (the dialog cancelled): the control file loaded
// before, and its folder, are kept as they were. The dialog opens with what it was given
// last; a starting file given with its path makes its folder the folder of the series.
bool Run_Sequential_Mode(std::string_view line);

// The whole program after the backend is chosen; returns its exit status at Exit: 0, or 1
// when its last run or series was stopped. A stop of a run (a fatal condition, a stop
// request) ends the run after its box, and the program goes on.
int Run_Gui_Program(const std::vector<std::string>& args);

}  // namespace rivanow
