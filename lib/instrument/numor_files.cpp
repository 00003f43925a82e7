// Numor file access: ".Z" expansion.
#include "lib/instrument/numor_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/os.h"

namespace gemlat {

// Finds the file of a numor, expands it when only a compressed copy is there, and counts the lines
// of its header and first frame. Locate_Numor_File tries paths built from Data_Directory; a ".Z"
// hit goes through Expand, which uses the in-memory LZW decoder or an outside command and writes
// into Temp_Directory. The directories, their _Ok flags and the search position are globals shared
// by these functions, so a search by cycle also moves the position Get_Cycle_Text reads. A failed
// expansion is reported through Numor_Error, while a numor that is not found only gives a blank
// path.
bool Uncompress_LZW(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, std::string& message,
                    std::size_t max_out) {
  out.clear();
  auto fail = [&](const char* m) {
    out.clear();
    message = m;
    return false;
  };
  if (in.size() < 3 || in[0] != 0x1f || in[1] != 0x9d) return fail("not a compressed (.Z) file");
  // The low five bits of the third byte give the widest code and the top bit says whether code 256
  // is a clear: 0x90 means 16 bits with clears.
  const int maxbits = in[2] & 0x1f;
  const bool block = (in[2] & 0x80) != 0;
  if (maxbits < 9 || maxbits > 16) return fail("compressed file with a code width outside 9 to 16 bits");
  const long maxmax = 1L << maxbits;
  // Entry k stands for the string of entry prefix[k] followed by the byte suffix[k]. Codes stay
  // below 65536 because maxbits is at most 16, so a prefix fits 16 bits.
  std::vector<std::uint16_t> prefix(static_cast<std::size_t>(maxmax), 0);
  std::vector<std::uint8_t> suffix(static_cast<std::size_t>(maxmax), 0);
  for (int i = 0; i < 256; ++i) suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  const std::uint64_t inbits = static_cast<std::uint64_t>(in.size()) * 8;
  // Both are bit positions that start behind the three header bytes. pos is the next code, phase
  // the place where the present run of equal-width groups began.
  std::uint64_t pos = 24, phase = 24;
  int n_bits = 9;
  long maxcode = (1L << n_bits) - 1;
  // With block set, 256 is the clear code and the first free entry is 257; otherwise 256 is an
  // ordinary entry.
  long free_ent = block ? 257 : 256;
  long oldcode = -1;
  std::uint8_t finchar = 0;
  std::vector<std::uint8_t> stack;
  // Codes come in groups of n_bits bytes (eight codes); a change of width or a clear
  // discards the rest of the group.
  auto align = [&]() {
    const std::uint64_t g = static_cast<std::uint64_t>(n_bits) * 8;
    const std::uint64_t used = pos - phase;
    // Rounds the bits used since phase up to whole groups. At 9 bits a group is 72 bits, so 100
    // used bits become 144.
    pos = phase + (used + g - 1) / g * g;
    phase = pos;
  };
  while (true) {
    // The width grows before the next code is read, as soon as the next free entry no longer fits:
    // at 9 bits when free_ent reaches 512.
    if (free_ent > maxcode && n_bits < maxbits) {
      align();
      ++n_bits;
      maxcode = n_bits == maxbits ? maxmax : (1L << n_bits) - 1;
    }
    // A remainder too short for a whole code is padding and ends the decoding with success.
    if (pos + static_cast<std::uint64_t>(n_bits) > inbits) break;
    long code = 0;
    for (int b = 0; b < n_bits; ++b) {
      const std::uint64_t p = pos + static_cast<std::uint64_t>(b);
      // Codes are packed lowest bit first. The bytes 61 02 02 behind the header hold the 9-bit
      // codes 97 and 257.
      code |= static_cast<long>((in[static_cast<std::size_t>(p >> 3)] >> (p & 7)) & 1) << b;
    }
    pos += static_cast<std::uint64_t>(n_bits);
    // The first code has no predecessor, so it must be a plain byte and adds no table entry.
    if (oldcode == -1) {
      if (code >= 256) return fail("corrupt compressed file: first code not a byte");
      oldcode = code;
      finchar = static_cast<std::uint8_t>(code);
      out.push_back(finchar);
      continue;
    }
    if (code == 256 && block) {
      // The rest of the group is skipped at the old width, so this has to come before n_bits goes
      // back to 9.
      align();
      n_bits = 9;
      maxcode = (1L << n_bits) - 1;
      free_ent = 256;   // the next code adds no entry (slot 256 is the clear code)
      oldcode = -1;
      // The code after a clear is a byte again, read as the first code.
      if (pos + static_cast<std::uint64_t>(n_bits) > inbits) break;
      long c2 = 0;
      for (int b = 0; b < n_bits; ++b) {
        const std::uint64_t p = pos + static_cast<std::uint64_t>(b);
        c2 |= static_cast<long>((in[static_cast<std::size_t>(p >> 3)] >> (p & 7)) & 1) << b;
      }
      pos += static_cast<std::uint64_t>(n_bits);
      if (c2 >= 256) return fail("corrupt compressed file: code after a clear not a byte");
      free_ent = 257;
      oldcode = c2;
      finchar = static_cast<std::uint8_t>(c2);
      out.push_back(finchar);
      continue;
    }
    const long incode = code;
    stack.clear();
    // A code equal to free_ent names the entry this very step will add: the previous string plus
    // its own first byte. After 97 ("a"), code 257 is such a case and gives "aa", so the codes 97,
    // 257 decode to "aaa".
    if (code >= free_ent) {
      if (code > free_ent) return fail("corrupt compressed file: code beyond the table");
      stack.push_back(finchar);
      code = oldcode;
    }
    // The chain of prefixes yields the string from its last byte to its first, hence the stack and
    // the reversed copy into out.
    while (code >= 256) {
      stack.push_back(suffix[static_cast<std::size_t>(code)]);
      code = prefix[static_cast<std::size_t>(code)];
      if (stack.size() > static_cast<std::size_t>(maxmax)) return fail("corrupt compressed file: loop in the table");
    }
    finchar = suffix[static_cast<std::size_t>(code)];
    stack.push_back(finchar);
    // Tested before the copy, so a small stream with long strings cannot grow out past max_out
    // here.
    if (out.size() + stack.size() > max_out) return fail("compressed file expands beyond the size allowed");
    out.insert(out.end(), stack.rbegin(), stack.rend());
    // A full table stays as it is, and later codes go on using it until a clear.
    if (free_ent < maxmax) {
      prefix[static_cast<std::size_t>(free_ent)] = static_cast<std::uint16_t>(oldcode);
      suffix[static_cast<std::size_t>(free_ent)] = finchar;
      ++free_ent;
    }
    // incode is kept because code was walked down to a byte; the next entry needs the whole string
    // just read as its prefix.
    oldcode = incode;
  }
  return true;
}

// Holds both the compressed and the expanded content in memory, and touches out_path only once the
// decoding has succeeded, so a corrupt file leaves an earlier expansion in place.
bool Expand_Compressed_Numor(const std::string& compressed, const std::string& out_path, std::string& message) {
  namespace fs = std::filesystem;
  std::ifstream f(compressed, std::ios::binary);
  if (!f) {
    message = "Cannot read the compressed numor: " + compressed;
    return false;
  }
  // The extra parentheses round the first iterator keep the line from being read as a function
  // declaration.
  const std::vector<std::uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<std::uint8_t> out;
  std::string why;
  if (!Uncompress_LZW(in, out, why)) {
    message = "Cannot expand the numor " + compressed + ": " + why;
    return false;
  }
  if (!osys::Write_File_Atomically(out_path, std::string_view(reinterpret_cast<const char*>(out.data()), out.size()))) {
    message = "Cannot write the expanded numor: " + out_path;
    return false;
  }
  return true;
}

}  // namespace gemlat

#include <cstdlib>
#include <unistd.h>

#include "lib/instrument/numor_records.h"
#include "lib/instrument/powder_numors.h"
#include "platform/os/os.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "platform/units/temporary_files.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

std::string Data_Directory = "c:/diffraction_Windows/kesdata/";
// Starting as false makes the first Locate_Numor_File read the environment, unless a directory has
// been set by then.
bool Data_Directory_Ok = false;
std::string Temp_Directory = "c:/diffraction_Windows/kesdata/";
bool Temp_Directory_Ok = false;
std::string Numor_Directory;
bool Numor_Directory_Ok = false;
std::string Geometry_Directory;
bool Geometry_Directory_Ok = false;
std::string Uncompress_Command;
// The position of the walk back through the cycles, with a two-digit year. It is 0, 0 until a walk
// starts, which is no real cycle.
int Search_Year = 0, Search_Cycle = 0;
const char* const Default_Numor_Share = "/net/kesdata/";

namespace {

namespace fs = std::filesystem;

// A backslash counts as an ending too, so a Windows path that has one is not given a second
// separator.
bool Ends_Sep(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }
std::string With_Sep(std::string s) {
  if (!s.empty() && !Ends_Sep(s)) s += '/';
  return s;
}
bool Is_Dir(const std::string& s) {
  // With an error code the test does not throw for a path that cannot be examined; it is then
  // simply false.
  std::error_code ec;
  return !s.empty() && fs::is_directory(s, ec);
}
bool Is_File(const std::string& s) {
  std::error_code ec;
  return !s.empty() && fs::is_regular_file(s, ec);
}
std::string Env(const char* v) {
  const char* e = std::getenv(v);
  return e ? std::string(ftext::Trim(e)) : std::string();
}
std::string Cycle_Text(int year, int cycle) {
  // The clamps keep the text at exactly five characters, so the cut is always three long. 2015 and
  // 15 agree: "20151" and "00151" both give "151".
  char b[16];
  std::snprintf(b, sizeof b, "%04d%1d", std::clamp(year, 0, 9999), std::clamp(cycle, 0, 9));
  return std::string(b).substr(2, 3);
}
// Goes from cycle 1 to cycle 7 of the year before, and from year 0 to 99, so the walk passes from
// 2000 into 1999.
void Step_Back() {
  if (Search_Cycle == 1) {
    Search_Cycle = 7;
    Search_Year = Search_Year == 0 ? 99 : Search_Year - 1;
  } else {
    --Search_Cycle;
  }
}

// The expansion of a compressed numor into out_path; false (with a message) when it fails.
bool Expand(const std::string& compressed, const std::string& out_path) {
  const std::string cmd(ftext::Trim(Uncompress_Command));
  std::string msg;
  // Blank and "gzip -dc" both mean the built-in decoder; no program is started for them.
  if (cmd.empty() || cmd == "gzip -dc") {
    if (!Expand_Compressed_Numor(compressed, out_path, msg)) {
      Set_Numor_Error(msg);
      return false;
    }
    return true;
  }
  // The command is split at blanks only, without any quoting, so an argument cannot contain one.
  // The file name is added as one argument of its own and may.
  std::vector<std::string> argv;
  std::size_t i = 0;
  while (i < cmd.size()) {
    while (i < cmd.size() && cmd[i] == ' ') ++i;
    std::size_t j = i;
    while (j < cmd.size() && cmd[j] != ' ') ++j;
    if (j > i) argv.push_back(cmd.substr(i, j - i));
    i = j;
  }
  argv.push_back(compressed);
  // The output goes to a file of its own beside the expanded numor (two programs expanding
  // one numor never share it), renamed over it when complete.
  std::string part;
  const int fd = units::Open_Temporary_Beside(out_path, part);
  if (fd < 0) {
    Set_Numor_Error("The expanded numor cannot be written: " + out_path);
    return false;
  }
  // The rename puts part, with its own mode, in the place of out_path. The mode is therefore set
  // on part beforehand, from the file about to be replaced, or from null when there is none.
  struct stat old {};
  ::fchmod(fd, units::Replacement_Permissions(::stat(out_path.c_str(), &old) == 0 ? &old : nullptr));
  ::close(fd);
  osys::Run_Options o;
  o.stdout_file = part;
  const osys::Run_Result r = osys::Run(argv, o);
  std::error_code ec;
  // A program that ran but ended with a non-zero status counts as failed, and what it wrote is
  // removed instead of replacing the expanded numor.
  if (!r.started || r.exit_status != 0) {
    Set_Numor_Error("The uncompress command '" + cmd + "' failed on " + compressed +
                    (r.started ? " (exit status " + std::to_string(r.exit_status) + ")" : ": " + r.message));
    fs::remove(part, ec);
    return false;
  }
  fs::rename(part, out_path, ec);
  if (ec) {
    fs::remove(part, ec);
    Set_Numor_Error("The expanded numor cannot be written: " + out_path);
    return false;
  }
  return true;
}

}  // namespace

// A folder that does not exist only clears the flag; no error is set, unlike in
// Set_Data_Directory.
void Init_Data_Directory() {
  Data_Directory = Env("KESDATA");
  if (Data_Directory.empty()) Data_Directory = Default_Numor_Share;
  Data_Directory = With_Sep(Data_Directory);
  Data_Directory_Ok = Is_Dir(Data_Directory);
}

// The first variable that is not blank wins, even if it names no folder: the flag is then false
// and the later ones are not tried.
void Init_Temp_Directory() {
  Temp_Directory = Env("TEMP");
  if (Temp_Directory.empty()) Temp_Directory = Env("TMP");
  if (Temp_Directory.empty()) Temp_Directory = Env("USERPROFILE");
  // Where this system keeps temporary files when none of those is set.
  if (Temp_Directory.empty()) Temp_Directory = Env("TMPDIR");
  if (Temp_Directory.empty()) Temp_Directory = "/tmp";
  Temp_Directory = With_Sep(Temp_Directory);
  Temp_Directory_Ok = Is_Dir(Temp_Directory);
}

void Init_Numor_Directories() {
  Init_Data_Directory();
  Init_Temp_Directory();
}

void Set_Data_Directory(const std::string& directory) {
  Reset_Numor_Error();
  const std::string d(ftext::Trim(directory));
  // A blank name means the working directory: paths then start with the cycle folder, and the flag
  // is true without a test.
  if (d.empty()) {
    Data_Directory.clear();
    Data_Directory_Ok = true;
    return;
  }
  Data_Directory = With_Sep(d);
  // With the flag false, the next Locate_Numor_File goes back to the directory from the
  // environment.
  Data_Directory_Ok = Is_Dir(Data_Directory);
  if (!Data_Directory_Ok) Set_Numor_Error("The KES directory: '" + Data_Directory + "' doesn't exist");
}

void Set_Numor_Directory(const std::string* working, const std::string* instrument, const int* year, const int* cycle) {
  Reset_Numor_Error();
  // A working directory takes precedence over an instrument.
  if (working) {
    const std::string w(ftext::Trim(*working));
    if (w.empty()) {
      Numor_Directory.clear();
      return Set_Numor_Error("Provided working directory string is empty");
    }
    Numor_Directory = With_Sep(w);
  } else if (instrument) {
    const std::string in(ftext::Trim(*instrument));
    if (in.empty()) return Set_Numor_Error("An instrument name must be at least provided");
    // Year and cycle count only when both are given; otherwise the folder of current numors is
    // taken. With "/net/kesdata/", r52, 2015 and 1 this is "/net/kesdata/151/r52/". Data_Directory
    // must be set before, and the instrument name keeps its case here.
    Numor_Directory = (year && cycle) ? Data_Directory + Cycle_Text(*year, *cycle) + "/" + in + "/"
                                      : Data_Directory + "data/" + in + "/";
  } else {
    return Set_Numor_Error("A working directory or an instrument name must be at least provided.");
  }
  Numor_Directory_Ok = Is_Dir(Numor_Directory);
  if (!Numor_Directory_Ok) {
    Set_Numor_Error("The INSTRM directory: '" + std::string(ftext::Trim(Numor_Directory)) + "' doesn't exist");
    Numor_Directory.clear();
  }
}

void Set_Geometry_Directory(const std::string* directory) {
  if (!directory) {
    Geometry_Directory.clear();
    Geometry_Directory_Ok = true;
    return;
  }
  Geometry_Directory = With_Sep(std::string(ftext::Trim(*directory)));
  Reset_Numor_Error();
  Geometry_Directory_Ok = Is_Dir(Geometry_Directory);
  if (!Geometry_Directory_Ok) {
    Set_Numor_Error("The INSTRM Geometry directory doesn't exist, current directory assumed");
    // An empty name stands for the current directory, as it does for a null argument, but here the
    // flag stays false and the error is set.
    Geometry_Directory.clear();
  }
}

void Set_Uncompress_Command(const std::string& command) { Uncompress_Command = std::string(ftext::Trim(command)); }

// A walk has to begin with restart true. Locate_Numor_File moves the same position, so a call to
// it in the middle of a walk loses the place.
void Get_Cycle_Text(std::string& text, const bool* restart) {
  if (restart && *restart) {
    Search_Year = osys::Now().year % 100;
    Search_Cycle = 7;
  } else if (!restart) {
    Step_Back();
  }
  // Year 72 is the end mark of the walk, not a year that is searched.
  text = Search_Year == 72 ? std::string() : Cycle_Text(Search_Year, Search_Cycle);
}

void Locate_Numor_File(int numor, const std::string& instrument, std::string& path, const int* year, const int* cycle,
                       std::string* archive_path) {
  // The error of an earlier call (a failed expansion, a numor of the wrong format) is not
  // this search's.
  Reset_Numor_Error();
  path.clear();
  if (archive_path) archive_path->clear();
  // Only a missing archive starts the initialisation. A caller that has chosen the archive with
  // Set_Data_Directory must also have run Init_Temp_Directory, or the search ends with a blank
  // path.
  if (!Data_Directory_Ok) Init_Numor_Directories();
  if (!Data_Directory_Ok || !Temp_Directory_Ok) return;
  const std::string text = Numor_Digits(numor);
  const std::string folder = ftext::Lower(std::string(ftext::Trim(ftext::Adjustl(instrument))).substr(0, 8));
  std::string sub;
  // These instruments have their numors in subfolders by the second digit of the number: 012345 of
  // r52 lies in "r52_1/".
  for (const char* s : {"r7b", "r52", "r12", "r45", "r49", "r46"})
    if (folder == s) sub = folder + "_" + text.substr(1, 1) + "/";
  auto in_cycle = [&](int y, int c) { return Data_Directory + Cycle_Text(y, c) + "/" + folder + "/" + sub + text; };
  // Leaves the tried path in path even when there is no such file; the ".Z" tests that follow rely
  // on that.
  auto found = [&](const std::string& p) {
    path = p;
    if (archive_path) *archive_path = p;
    return Is_File(p);
  };
  auto expand = [&](const std::string& p) {
    // The expanded file is named by the run digits alone, so the same number from another
    // instrument or cycle replaces it.
    const std::string out = Temp_Directory + text;
    if (archive_path) *archive_path = p + ".Z";
    path = Expand(p + ".Z", out) ? out : std::string();
  };
  if (year && cycle) {
    if (found(in_cycle(*year, *cycle))) return;
    // A compressed hit ends the search even if its expansion fails; path is then blank and
    // archive_path still names the ".Z" file.
    if (Is_File(path + ".Z")) return expand(path);
  }
  if (found(Data_Directory + "data/" + folder + "/" + sub + text)) return;
  if (found(Data_Directory + "data-1/" + folder + "/" + sub + text)) return;
  Search_Year = osys::Now().year % 100;
  // Starts at cycle 7 whatever the date, as cycles without a folder are just misses. The last one
  // tried is cycle 1 of 1973.
  Search_Cycle = 7;
  while (Search_Year != 72) {
    if (found(in_cycle(Search_Year, Search_Cycle))) return;
    if (Is_File(path + ".Z")) return expand(path);
    Step_Back();
  }
  // Without this the last path tried, which does not exist, would be returned.
  path.clear();
  if (archive_path) archive_path->clear();
}

void Count_Numor_Lines(const std::string& file_name, int& n_header_lines, int& n_frame_lines) {
  Reset_Numor_Error();
  // The 1 is the marker line itself. Three header lines, a marker, four lines and another marker
  // give 3 and 5.
  n_frame_lines = 1;
  n_header_lines = 0;
  const std::string f(ftext::Trim(file_name));
  if (!Is_File(f)) return Set_Numor_Error(" The file " + f + " does not exist.");
  // A count for the reader that then reads the file, which tells a block of NULs at its end.
  units::Text_Line_Reader in(f, false);
  std::string l;
  bool marker = false;
  while (in.Next(l)) {
    if (l.compare(0, 10, "SSSSSSSSSS") == 0) {
      marker = true;
      break;
    }
    ++n_header_lines;
  }
  if (n_header_lines == 0) return Set_Numor_Error(" " + f + " has no header.");
  while (marker && in.Next(l)) {
    if (l.compare(0, 10, "SSSSSSSSSS") == 0) break;
    ++n_frame_lines;
  }
  // A count still at 1 means that no marker was found or that nothing stands between it and the
  // next marker or the end.
  if (n_frame_lines == 1) return Set_Numor_Error(" " + f + " has no frame.");
}

}  // namespace gemlat
