// The files of a refinement run, opened by option number.
//
// Every file named after the run (control file, listing, summary, profile file, reflection
// files, ...) is opened through Open_Run_File: the option gives its logical unit, the way
// its name is built from the run's code C (the control file's name without ".pcr") or from
// a pattern's data-file name D(n) and extension E(n), and its open mode. A failed open
// never stops the program here: Open_Error and Open_Error_Message say why, and the caller
// tests them right after the call.
//
// Once a multi-pattern control file has been read, option 1000 switches on the per-pattern
// names ("_n" after C). The run driver resets the whole state at the start of every run
// (Reset_Run_Files), so a later run in the same process keeps its plain names and names its
// reflection files after its own reading, not after an earlier run's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivano {

struct Run_File_State {
  bool Per_Pattern_Names = false;
  std::string Pattern_Name_Suffix;   // "", "_", "_3", "_12" ...
  int Current_Run_Unit = 0;          // unit of the last call
  std::string Run_File_Name;         // the name tried last
  int Hkl_Alternative_Used = 0;      // set by option 6, read by option 10
  bool Open_Error = false;
  std::string Open_Error_Message;    // at most 512 characters
};

Run_File_State& Run_Files();

// Clears the open-error state (flag false, blank message).
void Clear_Open_Error();
// Back to the state of a new process: plain names, no error, nothing tried.
void Reset_Run_Files();

// The run's code C and pattern n's data-file name D(n) and extension E(n), trimmed.
std::string Run_File_Code();
std::string Data_File_Name(int n);
std::string Data_File_Extension(int n);

// Opens the file of option for pattern n and phase q (option 11: q is a selector); kind is
// only tested for presence (option 7). See the header comment.
void Open_Run_File(int option, int n = 0, int q = 0, std::optional<std::string_view> kind = std::nullopt);

// Before a run writes its listing: when the listing of CODE shows a complete earlier run
// (it ends with its " => Run finished at:" line), that run's listing, summary and profile
// files are kept beside them as CODE.out.bak, CODE.sum.bak, CODE.prf.bak (CODE_n.prf.bak),
// one generation: the backups of the run before it go. The listing and the summary are moved
// (the run writes its own at once); the profile files are copied and stay in place until the
// run writes its own, so that a run that stops leaves them as the last complete run wrote
// them. Returns the number of files kept.
int Keep_Complete_Run_Outputs();
// Before a profile file is written again: where it is also its backup (CODE.prf.bak, a
// second name of the file), it is taken from that name, so that the new file is one of its
// own and the backup stays as it was.
void Part_From_Backup(const std::string& name);
// At the end of a complete run: a profile file kept from the run before that this run did
// not write again (it is still a second name of its backup) goes, the backup remains.
void Drop_Unwritten_Profile_Files();
// Temporary files a killed rewrite of the control file (or of CODE.new) left beside it
// (".CODE.pcr.tmpXXXXXX"), removed at the start of the next run of that code. Returns the
// names of those removed, with the folder of the code, in the order of their names.
std::vector<std::string> Remove_Stale_Control_Temporaries();

// " => Error opening file: " + the last name tried + " Unit:" + unit (I2), into the
// open-error state; the system's reason follows in parentheses when the system refused the
// open ("Permission denied", "No such file or directory").
void Report_Open_Error(int unit);

// The name of a run file of pattern n: the code, "_" and n in multi-pattern runs, then ext.
std::string Run_File_Name(int n, const std::string& ext);

// Opens a run file through Open_Run_File; a failed open ends the program through the stop
// box with the prepared text (false is returned when the stop does not end it).
bool Open_End_Of_Run_File(int option, int n, int q = 0, std::optional<std::string_view> kind = std::nullopt);

}  // namespace rivano
