// rivbar, the suite's toolbar: a small window (menu, tool bar, status bar) from which the
// user picks a current file in a working directory and starts the suite's programs, and a
// few outside programs, on the files of that file's code. It keeps its settings in trv.set
// and writes the refinement program's dimension file rivano.dim.
//
// Every program is started from an argument vector (never through a shell); programs
// given in the settings as command templates ("xterm -geometry 140 -e") are split into
// words at blanks, double quotes grouping words.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace rivbar {

struct External_Tool {
  std::string Label;     // at most 20 characters
  std::string Program;   // at most 80 characters
};

// The process-wide state of the toolbar.
struct Toolbar_State {
  std::string OS_Tag = "LINU";     // "WIND", "LINU" or "MACO"
  char Path_Separator = '/';
  std::string Rivano_Directory;    // RIVANO with a separator at its end; blank when unset
  std::string Dimension_File_Name, Settings_File_Name, Help_Directory, Docs_Directory;
  std::string Working_Directory;   // ends with the separator
  std::string Start_Directory;     // the folder the command was run in (before LastDirectory)
  std::string Current_File_Name, Current_Code, Current_Kind, Data_File_Name;
  std::string Editor_Program, Browser_Program, PDF_Viewer_Program, PS_Viewer_Program;
  std::string Vesta_Program, Dysnomia_Program;
  std::string Refinement_Program = "rivanow";
  std::string Console_Prefix = "cmd /t:0e /c", Console_Keep_Prefix = "cmd /t:0e /k";
  std::string Terminal_Program, File_Manager_Program;
  std::string Window_Behaviour = "Expose";
  bool r_fourier = false, r_w2006 = false, r_win = false, r_lmv = false, r_vesta = false, r_rivanoc = false;
  int Tool_Count = 0;
  std::array<External_Tool, 3> Tools{};
  std::string Last_Directory;
  int Editor_Window = -1;
  int Exit_Requested = 0;
};
Toolbar_State& State();

// ---- Settings file trv.set.
// The settings file's name by the rules of the system tag (HOME/.rvs/trv.set off Windows).
std::string Settings_File_For(const Toolbar_State& s, std::string_view home);
// Reads the lines of a settings file into the state (only what the file names changes).
// A LastDirectory line makes that directory current.
void Parse_Settings(std::string_view text, Toolbar_State& s, bool change_directory = true);
// The text of the settings file for the state (line end LF).
std::string Settings_Text(const Toolbar_State& s);
void Read_Settings_File();
// Writes the file (whole, through a temporary and a rename) after taking the current
// directory as LastDirectory; mode "dialog_box" tells the user where it went. False with
// an error box when the file cannot be written.
bool Write_Settings(std::string_view mode);

// ---- Start-up.
void Init_Toolbar_Settings();
void Read_Command_Line(const std::vector<std::string>& args);
// The folder of a file named on the command line: the folder named with it (one relative to
// the folder the command was run in, not to the settings' LastDirectory), or for a bare
// name the folder the command was run in; with the separator at its end.
std::string Command_Line_Folder(const Toolbar_State& s, std::string_view named_folder);
// A file named on the command line that is not there: a box says so and no file is current.
void Check_Command_Line_File();
void Open_Toolbar_Window();
// A working directory as the status bar shows it: whole up to 75 characters, else its first
// 5 characters, "..." and its last 67.
std::string Shown_Directory(std::string_view dir);
void Show_Current_File();

// ---- Dimension file rivano.dim.
struct Dimension_Values {
  std::vector<std::string> Lines;   // at most 34
  std::array<long long, 4> Max{50000, 20000, 300, 2000};   // MaxPOINT, MaxREFLX, MaxPARAM, MaxOVERL
  double Shorten = 0.7;
  int Shorten_Line = -1;            // index of the line holding it, -1 none
  std::vector<std::string> Notes;   // the defaults taken for values that do not read, one line each
};
// The values of a file's text (empty text: the defaults); name is the file's in the notes.
Dimension_Values Parse_Dimensions(std::string_view text, bool exists = true, std::string_view name = "rivano.dim");
// The values of the dimension file at path, read as every reader reads a text file
// (units::Read_Whole_Text); the defaults when there is none.
Dimension_Values Read_Dimension_File(const std::string& path);
// The text written for the values (each line trimmed, LF line ends).
std::string Dimension_Text(const Dimension_Values& v);
// The dialog's checks: MaxPOINT ... MaxOVERL 1..9999999, the fraction above 0 and at most 1.
// The message for the first value out of range, empty when all fit.
std::string Check_Dimensions(const Dimension_Values& v);
void Edit_Dimensions();

// ---- Launching programs.
enum : int { Mode_Go_On = 0, Mode_Wait = 2, Mode_Wait_Hidden = 3 };
// The argument vector that starts program with the arguments: a console program through
// the console prefix, taken from the RIVANO folder; a window program by name or path.
std::vector<std::string> Launch_Command(std::string_view program, const std::vector<std::string>& args, bool console);
// Where a program named without a folder is started from: the RIVANO folder when it holds
// it, otherwise this program's own folder, then PATH (osys::Suite_Program).
std::string Program_Path(std::string_view program);
// The program (a name, a path, or a quoted path with options) can be started.
bool Program_Installed(std::string_view program);
// After a start through the prefix of console programs (a terminal: xterm -e) failed: when
// the prefix or its program is missing, a box says which program could not be started and
// where the prefix is set, and the answer is true.
bool Tell_Console_Prefix_Missing(std::string_view prefix);
// The Programs entries whose program is not installed here are greyed (and say so when
// started from a tool-bar button).
void Update_Program_Entries();
// Starts it; waited modes return the program's exit status (-1 when it did not start);
// mode 0 returns 0 when started. A blank program name starts nothing (returns -1). With
// errors, a waited program's standard error is handed back there (and goes on to this
// program's own standard error too).
int Launch_Program(std::string_view program, int mode, const std::vector<std::string>& args = {}, bool console = false,
                   std::string* errors = nullptr);
// A job the tool bar ran and waited for (fourier after a refinement run) that did not end
// well: a box names the program, its file and its exit status, with what the program said
// on its standard error (the file, the line and the token it refused).
void Tell_Failed_Job(std::string_view program, std::string_view file, int status, std::string_view errors);
void Open_Document(std::string_view file);
void Run_Plotter_2006(bool menu);
void Run_3D_Viewer(bool menu);
void Run_Vesta(bool menu);
void Run_Dysnomia(bool with_files);

// ---- Current file, editor, web pages.
void Refresh_File_Menus();
void Select_Input_File();
void Select_File_Of_Kind(std::string_view filter);
void Clear_Current_File();
// The current file from a full name (last or first dot splits the kind).
void Take_Current_File(std::string_view full, bool last_dot);
std::vector<std::string> Editor_Command(std::string_view editor, std::string_view file);
void Edit_File(std::string_view file);
void Open_Web_Page(std::string_view address);

// ---- Dialogs, loop, commands.
void Edit_Preferences();
void Run_Script();
void Show_Toolbar_About();
void Update_External_Menu();
void Toolbar_Message_Loop();
// The refinement run: the program's exit status (-1 none started, or nothing waited for).
int Launch_Refinement();
// Whether the control file names its data files itself: "NPATT" within the first 20
// characters of one of its first five lines, or a job code of 2 or more (either sign) as the
// first integer of the line after "!Job". A line after "!Job" whose first value does not read
// (a word, a null, a slash, nothing) counts as needing a data file, and note says so naming
// the file and the line.
bool Toolbar_Needs_No_Data_File(const std::string& pcr, std::string& note);
void Run_After_Refinement();
void Dispatch_Menu_Command(int command);
void Register_Toolbar_Resources();
// The program: start-up, loop, settings written at the end. The exit status.
int Toolbar_Main(const std::vector<std::string>& args);

}  // namespace rivbar
