#include "refine/pcr/run_files.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/stat.h>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

constexpr std::size_t kMessageLength = 512;

// The status of the last open tried: a system error number, or 0.
int& Last_Open_Status() {
  static int rc = 0;
  return rc;
}

Pattern_Files* Files_Of(int n) {
  if (n < 1 || n > lim::NPATT) return nullptr;
  return &Pcr_Model_State().Head.Files[static_cast<std::size_t>(n - 1)];
}

// The phase number as text: "1" ... "16" (the two-character table, trimmed).
std::string Phase_Text(int q) {
  if (q < 1 || q > 16) return std::string();
  return std::to_string(q);
}

void Set_Message(std::string text) {
  Run_File_State& s = Run_Files();
  // The message is kept whole (up to the length of the message text): a long path must
  // still name the file.
  if (text.size() > kMessageLength) text.resize(kMessageLength);
  s.Open_Error = true;
  s.Open_Error_Message = std::string(ftext::Trim(text));
}

// The name an output takes in place of a file the run read: "_out" before the extension
// ("c1.hkl" gives "c1_out.hkl"), with a number after it where that name is a file read too.
std::string Output_Name_Beside(const std::string& name) {
  const std::filesystem::path p(name);
  const std::string stem = (p.parent_path() / p.stem()).string(), ext = p.extension().string();
  for (int k = 1;; ++k) {
    const std::string other = stem + "_out" + (k == 1 ? std::string() : std::to_string(k)) + ext;
    if (!units::Is_Recorded_Input(other)) return other;
  }
}

// Opens unit on name with status and action (and position); records the name and unit. An
// output is never written over a file the run read (the units refuse it): it is written
// beside it under another name, which the run names, unless it updates that file by design.
bool Try_Open(int unit, const std::string& name, const char* status, const char* action,
              const char* position = "asis", bool overwrites_input = false) {
  Run_File_State& s = Run_Files();
  s.Run_File_Name = name;
  s.Current_Run_Unit = unit;
  units::Open_Options o;
  o.status = status;
  o.action = action;
  o.position = position;
  o.overwrites_input = overwrites_input;
  int rc = units::Open(unit, name, o);
  if (rc == units::Input_File_Status) {
    const std::string other = Output_Name_Beside(name);
    rc = units::Open(unit, other, o);
    if (rc == 0) {
      s.Run_File_Name = other;
      Report_Value_Note(" => " + name + " is a file this run read: it is kept as it is, and " + other +
                        " is written in its place");
    }
  }
  Last_Open_Status() = rc;
  return rc == 0;
}

void Open_Or_Report(int unit, const std::string& name, const char* status, const char* action,
                    const char* position = "asis", bool overwrites_input = false) {
  if (!Try_Open(unit, name, status, action, position, overwrites_input)) Report_Open_Error(unit);
}

// Appends to an existing file, creates a missing one.
void Open_Appending(int unit, const std::string& name) {
  if (units::File_Exists(name)) Open_Or_Report(unit, name, "old", "write", "append");
  else Open_Or_Report(unit, name, "replace", "write");
}

std::string Unit_Text(int unit) { return fortio::Format("(I2)", unit); }

}  // namespace

Run_File_State& Run_Files() {
  static Run_File_State s;
  return s;
}

void Clear_Open_Error() {
  Run_Files().Open_Error = false;
  Run_Files().Open_Error_Message.clear();
}

void Reset_Run_Files() { Run_Files() = Run_File_State{}; }

std::string Run_File_Code() { return std::string(ftext::Trim(Pcr_Context().Code)); }

std::string Data_File_Name(int n) {
  const Pattern_Files* f = Files_Of(n);
  return f ? std::string(ftext::Trim(f->Data_Name)) : std::string();
}

std::string Data_File_Extension(int n) {
  const Pattern_Files* f = Files_Of(n);
  return f ? std::string(ftext::Trim(f->Data_Ext)) : std::string();
}

std::string Open_Failure_Reason(int status) {
  // The units return the system's error number for a failure of the system, larger codes
  // for their own faults (whose text says nothing a user can act on).
  if (status <= 0 || status >= 5000) return std::string();
  return " (" + std::string(std::strerror(status)) + ")";
}

namespace {

namespace fs = std::filesystem;

// The folder of the code's files and the file name of the code.
void Split_Code(const std::string& code, fs::path& dir, std::string& base) {
  const fs::path p(code);
  dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  base = p.filename().string();
}

bool Ends_Complete(const std::string& listing) {
  std::ifstream in(listing, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff from = size > 4096 ? size - 4096 : 0;
  in.seekg(from);
  std::string tail(static_cast<std::size_t>(size - from), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  return tail.find(" => Run finished at: ") != std::string::npos;
}

}  // namespace

namespace {

// Whether `name` (base_n.prf or base_n.prf.bak) is a file of another control file of the
// folder, base_n.pcr, rather than the profile file of pattern n of base.
bool Of_Another_Code(const fs::path& dir, const std::string& name, std::size_t stem) {
  std::error_code ec;
  return fs::exists(dir / (name.substr(0, stem) + ".pcr"), ec);
}

// The profile files of the code that a complete run keeps: CODE.prf, and CODE_n.prf of a
// run with several patterns (the anomalous-difference files CODE_nm.prf among them).
std::vector<fs::path> Kept_Profile_Files(const fs::path& dir, const std::string& base) {
  std::vector<fs::path> set = {dir / (base + ".prf")};
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > base.size() + 5 && name.compare(0, base.size() + 1, base + "_") == 0 &&
        name.compare(name.size() - 4, 4, ".prf") == 0 &&
        name.find_first_not_of("0123456789", base.size() + 1) == name.size() - 4 &&
        !Of_Another_Code(dir, name, name.size() - 4))
      set.push_back(it->path());
  }
  return set;
}

}  // namespace

int Keep_Complete_Run_Outputs() {
  const std::string C = Run_File_Code();
  if (C.empty() || !Ends_Complete(C + ".out")) return 0;
  fs::path dir;
  std::string base;
  Split_Code(C, dir, base);
  std::vector<fs::path> set = {dir / (base + ".out"), dir / (base + ".sum")};
  for (const fs::path& f : Kept_Profile_Files(dir, base)) set.push_back(f);
  std::error_code ec;
  // One generation: the backups of the run before go first, so that none is left out of
  // step with the others (those of the code's patterns, not of another control file).
  for (const fs::path& f : set) fs::remove(fs::path(f.string() + ".bak"), ec);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > base.size() + 9 && name.compare(0, base.size() + 1, base + "_") == 0 &&
        name.compare(name.size() - 8, 8, ".prf.bak") == 0 &&
        name.find_first_not_of("0123456789", base.size() + 1) == name.size() - 8 &&
        !Of_Another_Code(dir, name, name.size() - 8))
      fs::remove(it->path(), ec);
  }
  // The listing and the summary go, since this run writes its own in their place from its
  // start; the profile files stay until this run writes its own, so that a run that stops
  // before its end (on its control file, say) leaves the last complete results in place.
  int kept = 0;
  for (const fs::path& f : set) {
    if (!fs::is_regular_file(f, ec)) continue;
    const fs::path bak(f.string() + ".bak");
    ec.clear();
    if (f.extension() == ".prf") {
      // A second name of the same file (no copy, no room taken), else a copy; where neither
      // can be made the file is moved, as the listing is. A link to a file elsewhere is
      // copied: the run writes through the link.
      std::error_code link_ec;
      const bool link = fs::is_symlink(f, link_ec);
      if (!link) fs::create_hard_link(f, bak, ec);
      if (link || ec) {
        fs::remove(bak, ec);
        fs::copy_file(f, bak, fs::copy_options::overwrite_existing, ec);
        if (ec) fs::remove(bak, ec);
      }
      if (ec) fs::rename(f, bak, ec);
    } else {
      fs::rename(f, bak, ec);
    }
    if (!ec) ++kept;
  }
  return kept;
}

void Part_From_Backup(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 1) {
    std::error_code ec;
    fs::remove(name, ec);
  }
}

void Drop_Unwritten_Profile_Files() {
  const std::string C = Run_File_Code();
  if (C.empty()) return;
  fs::path dir;
  std::string base;
  Split_Code(C, dir, base);
  for (const fs::path& f : Kept_Profile_Files(dir, base)) {
    std::error_code ec;
    const fs::path bak(f.string() + ".bak");
    if (!fs::is_symlink(f, ec) && fs::exists(bak, ec) && fs::equivalent(f, bak, ec) && !ec) fs::remove(f, ec);
  }
}

std::vector<std::string> Remove_Stale_Control_Temporaries() {
  std::vector<std::string> removed;
  const std::string C = Run_File_Code();
  if (C.empty()) return removed;
  fs::path dir;
  std::string base;
  Split_Code(C, dir, base);
  std::error_code ec;
  std::vector<std::string> stale;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const std::string& head : {"." + base + ".pcr.tmp", "." + base + ".new.tmp"})
      if (name.size() == head.size() + 6 && name.compare(0, head.size(), head) == 0) stale.push_back(name);
  }
  std::sort(stale.begin(), stale.end());
  // Named as the code names its folder: "run/.x.pcr.tmpAb12Cd", or the bare name.
  const fs::path given = fs::path(C).parent_path();
  for (const std::string& name : stale)
    if (fs::is_regular_file(dir / name, ec) && fs::remove(dir / name, ec)) removed.push_back((given / name).string());
  return removed;
}

void Report_Open_Error(int unit) {
  Set_Message(" => Error opening file: " + std::string(ftext::Trim(Run_Files().Run_File_Name)) + " Unit:" +
              Unit_Text(unit) + Open_Failure_Reason(Last_Open_Status()));
}

void Open_Run_File(int option, int n, int q, std::optional<std::string_view> kind) {
  Run_File_State& s = Run_Files();
  if (option == 1000) {
    s.Per_Pattern_Names = true;
    return;
  }
  // The flag tells of this call: a failure that an earlier caller went on after (a warning
  // and no file) must not look like a failure of this open.
  Clear_Open_Error();
  s.Pattern_Name_Suffix.clear();
  if (s.Per_Pattern_Names) s.Pattern_Name_Suffix = n >= 1 ? "_" + std::to_string(n) : "_";
  const std::string C = Run_File_Code();
  const std::string S = s.Pattern_Name_Suffix;
  const std::string D = Data_File_Name(n);
  const std::string P = Phase_Text(q);
  switch (option) {
    case -12: {
      // The background a Fourier filtering (Nba -2) ends with is the file the next run of the
      // pattern starts from, its own CODE.bac: the run writes it again, whatever it read.
      bool filtered = false;
      if (n >= 1 && n <= lim::NPATT) {
        const Pattern_Header& h = Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)];
        filtered = h.Background_Sign < 0 && std::abs(h.Nba) == 2;
      }
      if (Try_Open(12, C + S + ".bac", "unknown", "readwrite", "asis", filtered)) return;
      if (Try_Open(12, D + ".bac", "unknown", "readwrite")) return;
      Set_Message(" => Error opening a BAC-file: " + D + ".bac");
      return;
    }
    case -1:
    case 1: {
      const std::string name = C + (option == 1 ? ".pcr" : ".new");
      // A code beginning with "starting" asks for a new control file. An existing file of
      // that name is the user's: it is opened as it is, never emptied.
      if (C.compare(0, 8, "starting") == 0 && !units::File_Exists(name))
        Open_Or_Report(1, name, "new", "readwrite");
      else
        Open_Or_Report(1, name, "old", "readwrite");
      return;
    }
    case 2:
      // The listing is tested like every other file: a run that cannot write its listing
      // stops with the name and unit of the file.
      if (!Try_Open(7, C + ".out", "replace", "write")) {
        Report_Open_Error(7);
        return;
      }
      Open_Or_Report(8, C + ".sum", "replace", "write");
      return;
    case 3: Open_Or_Report(3, C + ".sym", "replace", "write"); return;
    case 4: Open_Appending(2, C + ".rpa"); return;
    case 5: {
      Pattern_Files* f = Files_Of(n);
      std::string ext = Data_File_Extension(n);
      if (ext.empty()) {
        ext = ".dat";
        if (f) f->Data_Ext = ext;
      }
      if (Try_Open(4, D + ext, "old", "read")) return;
      for (const char* e : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"}) {
        if (f) f->Data_Ext = e;
        if (Try_Open(4, D + e, "old", "read")) return;
      }
      Set_Message(" ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=" + D + " Unit:" +
                  Unit_Text(4));
      return;
    }
    case 6: {
      const Pattern_Files* f = Files_Of(n);
      const bool integrated = n >= 1 && n <= lim::NPATT && Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)].Int;
      s.Hkl_Alternative_Used = 0;
      const std::string first = integrated && f ? D + Data_File_Extension(n) : C + P + S + ".hkl";
      if (Try_Open(15, first, "old", "readwrite")) return;
      for (const std::string& alt : {D + S + ".int", "hkl" + P + S + ".hkl", C + P + S + ".int"}) {
        s.Hkl_Alternative_Used = 1;
        if (Try_Open(15, alt, "old", "readwrite")) return;
      }
      Set_Message(" => Error opening a (hkl)-file: " + C + P + ".hkl" + "," + "hkl" + P + ".hkl" + "," + D + S +
                  ".int" + " Unit:" + Unit_Text(15));
      return;
    }
    case 7: Open_Or_Report(9, C + S + (kind ? ".msf" : ".fou"), "replace", "readwrite"); return;
    case 8: Open_Or_Report(10, C + S + ".hkl", "replace", "write"); return;
    case 9: Open_Appending(11, C + ".sav"); return;
    case 10: {
      // The reflection file of a profile-matching phase is the one its next run reads (Irf 2):
      // the run updates it, whatever file of reflections it read.
      const bool profile_matching =
          q >= 1 && q <= lim::NPHT && std::abs(Pcr_Model_State().Phases[static_cast<std::size_t>(q - 1)].Jbt) == 2;
      Open_Or_Report(16, s.Hkl_Alternative_Used == 1 ? "hkl_out" + P + S + ".hkl" : C + P + S + ".hkl", "replace",
                     "write", "asis", profile_matching);
      return;
    }
    case 11: {
      const std::string name = q >= -1 ? C + S + ".prf" : C + S + Phase_Text(-q) + ".prf";
      Part_From_Backup(name);
      Open_Or_Report(17, name, "replace", "write");
      return;
    }
    case 12: {
      const std::string own = C + S + ".bac";
      const std::string data = D + ".bac";
      if (units::File_Exists(own) && Try_Open(12, own, "old", "read")) return;
      if (!units::File_Exists(own) && units::File_Exists(data) && Try_Open(12, data, "old", "read")) return;
      Set_Message(" => Error opening a BAC-file: " + own + "   - or - " + data);
      return;
    }
    case 13: {
      const Pattern_Files* f = Files_Of(n);
      const std::string name = f ? std::string(ftext::Trim(f->Resolution_Name)) : std::string();
      if (!Try_Open(13, name, "old", "read")) Set_Message("Error opening Instrumental Resolution File: " + name);
      return;
    }
    case 14: Open_Or_Report(14, C + ".sim", "replace", "write"); return;
    case 15: Open_Or_Report(18, C + P + ".sch", "replace", "write"); return;
    case 16: Open_Or_Report(19, C + ".new", "replace", "write"); return;
    case 17: Open_Or_Report(21, n != 0 ? C + S + ".inp" : C + ".ins", "replace", "write"); return;
    case 18: Open_Or_Report(22, C + P + ".atm", "replace", "write"); return;
    case 19: Open_Or_Report(23, C + P + S + ".sub", "replace", "write"); return;
    case 20:
      if (Try_Open(24, C + ".shp", "old", "read")) return;
      Open_Or_Report(24, "global.shp", "old", "read");
      return;
    case 21:
      if (Try_Open(25, C + S + ".cor", "old", "read")) return;
      Open_Or_Report(25, "cor" + S + ".cor", "old", "read");
      return;
    case 22:
      Open_Or_Report(26, n <= 1 ? C + P + "_cltr.int" : C + P + S + "_cltr.int", "replace", "write");
      return;
    case 24: Open_Or_Report(29, C + P + S + ".mic", "replace", "write"); return;
    case 25: Open_Or_Report(31, C + ".spf", "replace", "write"); return;
    case 26: Open_Or_Report(32, "edma.input", "replace", "write"); return;
    default:
      Set_Message(" => Illegal option nopf:" + std::to_string(option));
      return;
  }
}

std::string Run_File_Name(int n, const std::string& ext) {
  std::string name = Pcr_Context().Code;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  if (pcr::H().NPATT > 1) name += "_" + std::to_string(n);
  return name + ext;
}

bool Open_End_Of_Run_File(int option, int n, int q, std::optional<std::string_view> kind) {
  Open_Run_File(option, n, q, kind);
  if (!Run_Files().Open_Error) return true;
  Show_Stop_Warning_Box(Run_Files().Open_Error_Message, true);
  return false;
}

}  // namespace rivano
