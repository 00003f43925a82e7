// Data directories and numor file access.
#include "lib/instrument/numor_directories.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "lib/instrument/numor_records.h"
#include "lib/instrument/sxtal_numors.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

// Keeps the directories in which numors are looked for and finds the file of a numor from its
// number and instrument. The directory settings are module state: blank-padded texts of 512
// characters, trimmed before a path is joined, with flags telling whether they can be used.
// Locate_Numor_File fills in the defaults when the data directory is not ready, tries the likely
// folders, then walks back through the cycles, and expands a compressed file into the temporary
// directory. Set_Data_Directory or the Init functions decide the root of those paths, so they
// matter before a lookup.
std::string Network_Data_Directory = "/srv/kesdata/";
std::string Data_Directory = ftext::Fixed("/srv/kesdata/", 512);
bool Data_Directory_Ok = false;
std::string Temp_Directory = ftext::Fixed("/srv/kesdata/", 512);
// Locate_Numor_File returns an empty path while this is false. Init_Temp_Directory sets it;
// Set_Data_Directory does not touch it.
bool Temp_Directory_Ok = false;
std::string Numor_Directory(512, ' ');
bool Numor_Directory_Ok = false;
std::string Geometry_Directory(512, ' ');
bool Geometry_Directory_Ok = false;
std::string Uncompress_Command(512, ' ');
// Two-digit year and cycle of the backward walk. Locate_Numor_File and Get_Cycle_Text share them,
// so a lookup that reaches the walk also moves the place from which Get_Cycle_Text goes on.
int Search_Year = 0;
int Search_Cycle = 0;

namespace {

constexpr char kSep = '/';

std::string Trimmed(std::string_view s) { return std::string(ftext::Trim(s)); }

// The trimmed text with a separator at its end (a blank text stays blank).
std::string With_Separator(std::string_view s) {
  std::string t = Trimmed(s);
  if (!t.empty() && t.back() != kSep) t += kSep;
  return t;
}

// The error_code overload makes a missing or unreadable path a plain false instead of an
// exception; a directory is false too.
bool Is_File(const std::string& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

// The result has six characters in both cases, 012345 for 12345 and asterisks outside the range,
// so Folders can take its second character without a check.
std::string Numor_Text(int numor) {
  if (numor < 0 || numor > 999999) return "******";
  char b[8];
  std::snprintf(b, sizeof b, "%06d", numor);
  return b;
}

// Instrument folder and subfolder of a numor: r52 and r52_1/ for numor 012345.
void Folders(const std::string& instrument, const std::string& numor_text, std::string& folder, std::string& sub) {
  folder = Trimmed(ftext::Lower(ftext::Fixed(ftext::Adjustl(instrument), 8)));
  sub.clear();
  // Only these instruments split their numors by the second of the six digits. For others sub
  // stays empty and the numor lies directly in the instrument folder.
  for (const char* s : {"r7b", "r52", "r12", "r45", "r49", "r46"})
    if (folder == s) sub = folder + "_" + numor_text.substr(1, 1) + kSep;
}

// Cycles run from 7 down to 1, then on to the year before: year 24 cycle 1 becomes year 23 cycle
// 7, and year 0 cycle 1 becomes year 99 cycle 7.
void Step_Back_Cycle() {
  if (Search_Cycle == 1) {
    Search_Cycle = 7;
    Search_Year = Search_Year == 0 ? 99 : Search_Year - 1;
  } else {
    --Search_Cycle;
  }
}

int Current_Year() { return ((osys::Now().year % 100) + 100) % 100; }

// Runs the uncompress program on the compressed file and writes what it prints into
// Temp_Directory + numor text (a temporary file renamed over it). False, with the message,
// when the program cannot be started, ends with a status other than 0 or its output cannot
// be kept.
bool Expand_Numor(const std::string& compressed, const std::string& numor_text, std::string& path) {
  const std::string out = Trimmed(Temp_Directory) + numor_text;
  // Output is collected under a name of its own, so a failed command leaves a numor expanded
  // earlier under the final name as it was.
  const std::string part = out + ".part";
  // The command's words (split at blanks) and the file as one argument of its own.
  std::vector<std::string> argv;
  const std::string cmd = Trimmed(Uncompress_Command);
  // Words end at blanks or tabs and quotes have no special meaning: "gzip -dc" gives two words.
  // Trailing blanks add no empty word because of the j > i test.
  for (std::size_t i = 0; i < cmd.size();) {
    while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < cmd.size() && cmd[j] != ' ' && cmd[j] != '\t') ++j;
    if (j > i) argv.emplace_back(cmd.substr(i, j - i));
    i = j;
  }
  const std::string& shown = cmd;
  if (argv.empty()) {
    Set_Numor_Error("No uncompress command to expand " + compressed);
    return false;
  }
  argv.push_back(compressed);
  osys::Run_Options o;
  // The exit status and the complete output are needed before the rename below.
  o.wait = true;
  o.stdout_file = part;
  const osys::Run_Result res = osys::Run(argv, o);
  std::error_code ec;
  if (!res.started || res.exit_status != 0) {
    std::filesystem::remove(part, ec);
    if (!res.started)
      Set_Numor_Error("The uncompress command '" + shown + "' could not be started: " + res.message);
    else
      Set_Numor_Error("The uncompress command '" + shown + "' failed on " + compressed + " (exit status " +
                      std::to_string(res.exit_status) + ")");
    return false;
  }
  std::filesystem::rename(part, out, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    Set_Numor_Error("The expanded numor cannot be written: " + out);
    return false;
  }
  // Set only on success, so the caller has to clear path beforehand for a failure to show as an
  // empty one.
  path = out;
  return true;
}

}  // namespace

// Takes the last two digits of the year and the cycle: 2024 and 1 make "20241", cut to "241". Year
// 24 gives the same text, which lets the two-digit Search_Year be passed too. Values out of range
// show as asterisks.
std::string Cycle_Text(int year, int cycle) {
  char b[16];
  std::string y = (year >= 0 && year <= 9999) ? (std::snprintf(b, sizeof b, "%04d", year), std::string(b)) : "****";
  std::string c = (cycle >= 0 && cycle <= 9) ? std::string(1, static_cast<char>('0' + cycle)) : "*";
  return (y + c).substr(2, 3);
}

// A blank or unset KESDATA falls back on Network_Data_Directory. A directory that does not exist
// is reported only through the flag, without a numor error.
void Init_Data_Directory() {
  std::string d = osys::Get_Env("KESDATA").value_or("");
  if (ftext::Len_Trim(ftext::Adjustl(d)) == 0) d = Network_Data_Directory;
  d = With_Separator(ftext::Adjustl(d));
  Data_Directory = ftext::Fixed(d, 512);
  Data_Directory_Ok = !d.empty() && osys::Directory_Exists(d);
}

void Init_Temp_Directory() {
  // TEMP, TMP, USERPROFILE as on every system, then what this one uses.
  std::string d;
  // The first variable that is not blank wins, even if its directory does not exist; the later
  // ones are then not tried and the flag ends up false.
  for (const char* v : {"TEMP", "TMP", "USERPROFILE", "TMPDIR"}) {
    d = Trimmed(ftext::Adjustl(osys::Get_Env(v).value_or("")));
    if (!d.empty()) break;
  }
  if (d.empty()) d = "/tmp";
  d = With_Separator(d);
  Temp_Directory = ftext::Fixed(d, 512);
  Temp_Directory_Ok = osys::Directory_Exists(d);
}

void Init_Numor_Directories() {
  Init_Data_Directory();
  Init_Temp_Directory();
}

void Set_Data_Directory(const std::string& directory) {
  Reset_Numor_Error();
  // A blank directory is accepted: the root becomes empty, so the paths built from it are relative
  // to the current directory.
  if (ftext::Len_Trim(directory) == 0) {
    Data_Directory = std::string(512, ' ');
    Data_Directory_Ok = true;
    return;
  }
  const std::string d = With_Separator(directory);
  Data_Directory = ftext::Fixed(d, 512);
  // While this is false, the next Locate_Numor_File runs Init_Numor_Directories, which replaces
  // the directory stored here.
  Data_Directory_Ok = osys::Directory_Exists(d);
  if (!Data_Directory_Ok) Set_Numor_Error("The KES directory: '" + Trimmed(Data_Directory) + "' doesn't exist");
}

// A working directory takes precedence over an instrument. With an instrument, year and cycle
// count only when both are given: 2024, 1 and "r52" lead to 241/r52/ under the data directory,
// otherwise data/r52/. The instrument name is used in the case it is written in.
void Set_Numor_Directory(const std::string* working_directory, const std::string* instrument, const int* year,
                         const int* cycle) {
  Reset_Numor_Error();
  std::string d;
  if (working_directory) {
    d = Trimmed(*working_directory);
    Numor_Directory = ftext::Fixed(d, 512);
    if (d.empty()) return Set_Numor_Error("Provided working directory string is empty");
    d = With_Separator(d);
  } else if (instrument) {
    const std::string in = Trimmed(*instrument);
    if (in.empty()) return Set_Numor_Error("An instrument name must be at least provided");
    if (year && cycle) d = Trimmed(Data_Directory) + Cycle_Text(*year, *cycle) + kSep + in + kSep;
    else d = Trimmed(Data_Directory) + "data" + kSep + in + kSep;
  } else {
    return Set_Numor_Error("A working directory or an instrument name must be at least provided.");
  }
  Numor_Directory = ftext::Fixed(d, 512);
  Numor_Directory_Ok = osys::Directory_Exists(d);
  if (!Numor_Directory_Ok) {
    // The message quotes Numor_Directory, so it must be built before the text is blanked.
    Set_Numor_Error("The INSTRM directory: '" + Trimmed(Numor_Directory) + "' doesn't exist");
    Numor_Directory = std::string(512, ' ');
  }
}

void Set_Geometry_Directory(const std::string* directory) {
  // No directory at all is a valid choice: the text is blank, the flag true, and an earlier numor
  // error stays.
  if (!directory) {
    Geometry_Directory = std::string(512, ' ');
    Geometry_Directory_Ok = true;
    return;
  }
  const std::string d = With_Separator(*directory);
  Geometry_Directory = ftext::Fixed(d, 512);
  Reset_Numor_Error();
  Geometry_Directory_Ok = osys::Directory_Exists(d);
  if (!Geometry_Directory_Ok) {
    Set_Numor_Error("The INSTRM Geometry directory doesn't exist, current directory assumed");
    Geometry_Directory = std::string(512, ' ');
  }
}

// Setting a blank command makes the next lookup that gets past its directory checks install "gzip
// -dc".
void Set_Uncompress_Command(const std::string& command) { Uncompress_Command = ftext::Fixed(command, 512); }

// The pointer has three meanings: null steps back one cycle, true restarts at cycle 7 of the
// current year, and false repeats the present cycle without moving. From year 24 cycle 1, a null
// pointer gives "237". A blank text marks the end of the walk, at year 72.
void Get_Cycle_Text(std::string& text, const bool* restart) {
  const std::size_t len = std::max<std::size_t>(text.size(), 5);
  if (restart && *restart) {
    Search_Year = Current_Year();
    Search_Cycle = 7;
  } else if (!restart) {
    Step_Back_Cycle();
  }
  if (Search_Year == 72) text = std::string(len, ' ');
  else text = ftext::Fixed(Cycle_Text(Search_Year, Search_Cycle), len);
}

// Gives in path a file that can be read directly, and in archive_path the one found under the data
// directory, which differs when a .Z file was expanded. The given cycle is tried first, then the
// data folders, then the cycles from the newest back. When nothing is found both are empty and no
// message is set here.
void Locate_Numor_File(int numor, const std::string& instrument, std::string& path, const int* year, const int* cycle,
                       std::string* archive_path) {
  path.clear();
  if (archive_path) archive_path->clear();
  Reset_Numor_Error();
  if (!Data_Directory_Ok) Init_Numor_Directories();
  if (!Data_Directory_Ok || !Temp_Directory_Ok) return;
  if (ftext::Len_Trim(Uncompress_Command) == 0) Set_Uncompress_Command("gzip -dc");
  const std::string num = Numor_Text(numor);
  std::string folder, sub;
  Folders(instrument, num, folder, sub);
  const std::string root = Trimmed(Data_Directory);
  // Numor 12345 of R52 in cycle 241 gives 241/r52/r52_1/012345 under the root.
  auto in_cycle = [&](const std::string& cyc) { return root + cyc + kSep + folder + kSep + sub + num; };
  auto set_archive = [&](const std::string& p) {
    if (archive_path) *archive_path = p;
  };
  // Found as it is, or compressed beside it (expanded; a failed expansion gives no path).
  auto try_cycle = [&](const std::string& p) {
    path = p;
    set_archive(p);
    if (Is_File(p)) return true;
    if (Is_File(p + ".Z")) {
      set_archive(p + ".Z");
      path.clear();
      Expand_Numor(p + ".Z", num, path);
      // True also after a failed expansion: the search ends there, and the message from
      // Expand_Numor is kept.
      return true;
    }
    return false;
  };
  if (year && cycle && try_cycle(in_cycle(Cycle_Text(*year, *cycle)))) return;
  // These two folders are checked for the plain file only, not for a .Z one.
  for (const char* d : {"data", "data-1"}) {
    path = root + d + kSep + folder + kSep + sub + num;
    set_archive(path);
    if (Is_File(path)) return;
  }
  Search_Year = Current_Year();
  Search_Cycle = 7;
  // The year wraps from 0 to 99, so the walk ends after cycle 1 of year 73. Starting in year 24
  // that is at most 52 years of 7 cycles, 364 steps.
  while (Search_Year != 72) {
    if (try_cycle(in_cycle(Cycle_Text(Search_Year, Search_Cycle)))) return;
    Step_Back_Cycle();
  }
  // After the loop path still holds the last candidate tried, which does not exist.
  path.clear();
  set_archive("");
}

void Count_Numor_Lines(const std::string& file_name, int& n_header_lines, int& n_frame_lines) {
  Reset_Numor_Error();
  // A frame count of 1 and a header count of 0 stand for "none found"; the tests after the
  // counting rely on these values.
  n_frame_lines = 1;
  n_header_lines = 0;
  const std::string name = Trimmed(file_name);
  if (!Is_File(name)) return Set_Numor_Error(" The file " + name + " does not exist.");
  int unit = -1;
  // A file already connected keeps its unit; otherwise it is opened for reading on a free one.
  if (!units::Inquire_Name(name, unit) || unit < 0) {
    unit = units::Free_Unit(10);
    units::Open_Options o;
    o.status = "old";
    o.action = "read";
    o.position = "rewind";
    if (unit < 0 || units::Open(unit, name, o) != 0) return Set_Numor_Error(" The file " + name + " cannot be opened.");
  }
  Forget_R49_Position(unit);
  Count_Frame_Lines(unit, n_header_lines, n_frame_lines);
  if (n_header_lines == 0) return Set_Numor_Error(" " + name + " has no header.");
  if (n_frame_lines == 1) return Set_Numor_Error(" " + name + " has no frame.");
  // On success the unit stays open at its first record, ready to be read from the start.
  units::Rewind(unit);
}

}  // namespace gemlat
