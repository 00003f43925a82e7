// Operating-system services: environment, directories and files, the clock, and
// running other programs from argument vectors (never through a shell line).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osys {

// The tag that branches by operating system: "LINU" here ("WIND", "MACO", "UNIX" elsewhere).
const char* OS_Tag();
// The directory separator of this system, '/'.
char Separator();

// Why the last failing call of this module failed (files, directories, environment).
const std::string& Last_Error();

// ---- environment
std::optional<std::string> Get_Env(std::string_view name);   // nullopt when not set
bool Set_Env(std::string_view name, std::string_view value);

// ---- directories and files (false / empty on failure; nothing throws)
bool Directory_Exists(std::string_view path);
bool Make_Directory(std::string_view path);          // with parents; true if it exists afterwards
bool Change_Directory(std::string_view path);
std::string Current_Directory();
struct Dir_Entry {
  std::string name;
  bool is_directory = false;
  std::uintmax_t size = 0;
};
// Entries of a directory (not . and ..), sorted by name; pattern is a wildcard with * and ?
// matched against the name ("*" for all).
std::vector<Dir_Entry> List_Directory(std::string_view path, std::string_view pattern = "*");
bool Copy_File(std::string_view from, std::string_view to);      // replaces "to"
bool Delete_File(std::string_view path);
bool Rename_File(std::string_view from, std::string_view to);
bool File_Exists(std::string_view path);
// The whole text of a file as its bytes stand (empty when it cannot be read).
std::string File_Text(std::string_view path);
struct File_Attributes {
  bool exists = false;
  bool is_directory = false;
  std::uintmax_t size = 0;
  std::int64_t modified_ms = 0;    // milliseconds since the epoch
};
File_Attributes Get_Attributes(std::string_view path);
// Writes the text to a temporary file beside path and renames it over path, so a failure
// leaves the old file as it was. True on success.
bool Write_File_Atomically(std::string_view path, std::string_view text);

// Write_File_Atomically in two halves, so that the wait for the disk overlaps other work and
// the old file is replaced only when its owner says so: Begin_File_Replacement writes the
// text to the temporary file and has it flushed to the disk on a thread of its own;
// Flushed() waits for the flush and tells whether the text is on the disk whole; Complete()
// waits as Flushed() does and renames the file over its target (the old file stays as it was
// when either fails; Last_Error says why). A replacement not completed is abandoned: when the
// object goes, or the program stops, the temporary file is removed and the old file stays as
// it was, so a program that stops on an error never leaves a file replaced by its owner's
// half-finished work.
class File_Replacement {
 public:
  ~File_Replacement();
  File_Replacement(const File_Replacement&) = delete;
  File_Replacement& operator=(const File_Replacement&) = delete;
  bool Flushed();
  bool Complete();
  void Abandon();
  const std::string& Path() const { return path_; }

 private:
  friend std::unique_ptr<File_Replacement> Begin_File_Replacement(std::string_view, std::string_view);
  friend void Abandon_File_Replacements();
  File_Replacement() = default;
  void Wait_For_Flush();
  struct Flush;
  std::string path_, tmp_;
  int fd_ = -1;
  bool waited_ = false, done_ = false, ok_ = false;
  int flush_error_ = 0;
  std::unique_ptr<Flush> flush_;
};
// Null when the temporary file cannot be made or written (Last_Error says why).
std::unique_ptr<File_Replacement> Begin_File_Replacement(std::string_view path, std::string_view text);
// Abandons every replacement still pending (the stop of the program calls it).
void Abandon_File_Replacements();

// ---- clock
struct Date_Time {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
Date_Time Now();                                   // local time
// Replaces the clock (tests); an empty function restores the system clock.
void Set_Clock(std::function<Date_Time()> clock);
double Cpu_Seconds();                              // processor time of this process

// ---- processes
struct Run_Options {
  bool wait = true;                   // false: start and return at once
  std::string working_directory;      // empty: the current one
  // Redirections; relative names are taken from this process's working directory,
  // not from working_directory.
  std::string stdout_file;            // empty: inherit; otherwise redirected to this file
  std::string stdin_file;             // empty: inherit
  std::string stderr_file;            // empty: inherit; otherwise the errors go to this file
};
struct Run_Result {
  bool started = false;
  int exit_status = -1;     // when waited for: the program's exit status (128+signal if killed)
  int pid = 0;
  std::string message;      // why it did not start
};
// argv[0] is the program, looked up on PATH when it has no '/'. Units are flushed first,
// so the program sees what this one has written. A program not waited for runs detached
// (its own session, reaped by the system); its pid is given, its exit status is not (-1).
Run_Result Run(const std::vector<std::string>& argv, const Run_Options& opt = {});
// Replaces process start-up (tests); the hook sees the argument vector and the options.
void Set_Run_Hook(std::function<Run_Result(const std::vector<std::string>&, const Run_Options&)> hook);

// ---- the suite's own programs and data
// The folder of the running program's executable (no trailing separator); empty when it
// cannot be told.
std::string Executable_Folder();
// Replaces that folder (tests); an empty text gives the executable's own back.
void Set_Executable_Folder(std::string_view folder);
// How a program of the suite is started: the executable of that name in the running
// program's own folder when there is one, otherwise the name as it stands (looked up on
// PATH). A name with a '/' is a path and stays as it is.
std::string Suite_Program(std::string_view name);
// Where a program would be started from: Suite_Program's folder, then the folders of PATH;
// the full name of the executable found, empty when there is none (a name with a '/' is
// found when it names an executable file).
std::string Find_Program(std::string_view name);
// The argument vector with its program resolved as Suite_Program does.
std::vector<std::string> Suite_Command(std::vector<std::string> argv);
// The folder of the suite's data (Docs/, rivano.dim): RIVANO when it is set and not blank;
// otherwise the installed data beside the executables, the executables' folder or its
// parent, whichever holds Docs (empty when neither does).
std::string Suite_Data_Folder();
// At the start of a program: RIVANO set to the installed data when it is not set, so that
// this program and the programs it starts find the suite's data without it.
void Default_Suite_Data_Folder();

}  // namespace osys
