// Loading powder numors as profiles.
#include "plot/io/numor_loading.h"

#include <cstdlib>
#include <filesystem>

#include "lib/instrument/numor_files.h"
#include "lib/instrument/numor_lists.h"
#include "lib/instrument/powder_numors.h"
#include "platform/kit/os_services.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "plot/io/data_files.h"
#include "plot/ops/detection.h"
#include "plot/ops/profile_list.h"
#include "plot/ops/xspace.h"

namespace grafel {

// The first matching component decides, and the one after it is the answer. "C:\data\R7B\exp"
// gives the components data, R7B, exp and so "R7B"; "/arch/071/R7A" matches on 071 and gives
// "R7A".
std::string Numor_Folder_Instrument(std::string_view folder) {
  const std::string f(ftext::Trim(folder));
  std::vector<std::string> comps;
  std::size_t i = 0;
  // Components after each separator (a leading drive or folder before the first one is not a
  // component of the rule).
  std::size_t p = f.find_first_of("\\/");
  while (p != std::string::npos) {
    const std::size_t q = f.find_first_of("\\/", p + 1);
    comps.push_back(f.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
    p = q;
    // At most 30 components are looked at.
    if (++i >= 30) break;
  }
  for (std::size_t k = 0; k < comps.size(); ++k) {
    if (comps[k].empty()) continue;
    // Cutting to six characters lets "data-12" match as "data-1", while "database" becomes
    // "databa" and does not match.
    const std::string six = comps[k].substr(0, 6);
    bool match = std::string(ftext::Trim(six)) == "data" || six == "data-1";
    if (!match) {
      const std::string t(ftext::Trim(six));
      int v = 0, err = 1;
      // The length is tested again below because v and err mean nothing unless the conversion ran.
      // A folder "000" fails on v > 0.
      if (t.size() == 3) kit::IStringToInteger(t, v, err);
      if (t.size() == 3 && err == 0 && v > 0) match = true;
    }
    if (!match) continue;
    // A matching folder at the very end has no instrument after it.
    if (k + 1 >= comps.size()) return "";
    return comps[k + 1].substr(0, 4);
  }
  return "";
}

// Range 5..6 in folder "R7B", compressed, gives "R7B/000005.Z" and "R7B/000006.Z". A range whose
// last is below its first gives an empty list, and a long one stops at 100000 names.
std::vector<std::string> Numor_Range_Paths(const std::string& folder, int first, int last, bool compressed) {
  std::vector<std::string> out;
  std::string dir(ftext::Trim(folder));
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  // The counter is wider than int so that the loop also ends when last is the largest int.
  for (long long n = first; n <= last && out.size() < 100000; ++n)
    out.push_back(dir + gemlat::Numor_Digits(static_cast<int>(n)) + (compressed ? ".Z" : ""));
  return out;
}

std::string Numor_Temp_Directory() {
  for (const char* v : {"TEMP", "TMP", "USERPROFILE"}) {
    const char* e = std::getenv(v);
    // An unset or empty variable is passed over; the test for empty also makes d.back() valid.
    if (e && *e) {
      std::string d = e;
      if (d.back() != '/' && d.back() != '\\') d += '/';
      return d;
    }
  }
  std::string d = std::filesystem::temp_directory_path().string();
  if (d.empty() || (d.back() != '/' && d.back() != '\\')) d += '/';
  return d;
}

Numor_Selection Split_Numor_Selection(std::string_view selection) {
  Numor_Selection out;
  std::string sel(selection);
  while (!sel.empty() && (sel.back() == ' ' || sel.back() == '\t')) sel.pop_back();
  // A closing NUL has to go before the search below; otherwise a single full path ending in a NUL
  // would be taken for a folder with no names.
  if (!sel.empty() && sel.back() == '\0') sel.pop_back();
  const std::size_t nul = sel.find('\0');
  out.instrument_folder = nul == std::string::npos ? sel : sel.substr(0, nul);
  if (nul != std::string::npos) {
    out.folder = std::string(ftext::Trim(sel.substr(0, nul)));
    std::size_t a = nul + 1;
    // Empty pieces are dropped, so a doubled NUL adds no name. "D:/r", NUL, "000001", NUL,
    // "000002" gives folder "D:/r" and two names.
    while (a <= sel.size()) {
      std::size_t b = sel.find('\0', a);
      if (b == std::string::npos) b = sel.size();
      const std::string name(ftext::Trim(sel.substr(a, b - a)));
      if (!name.empty()) out.names.push_back(name);
      a = b + 1;
    }
  } else {
    const std::string path(ftext::Trim(sel));
    // A single path is cut at its last separator: "D:/r/000001" gives folder "D:/r" and name
    // "000001". A path that ends in a separator gives a folder and no name.
    const std::size_t sep = path.find_last_of("/\\");
    if (sep == std::string::npos) {
      out.folder = ".";
      if (!path.empty()) out.names.push_back(path);
    } else {
      out.folder = path.substr(0, sep);
      if (sep + 1 < path.size()) out.names.push_back(path.substr(sep + 1));
    }
  }
  return out;
}

std::vector<std::string> Numor_Selection::Paths() const {
  std::vector<std::string> p;
  std::string dir = folder;
  while (!dir.empty() && dir.back() == ' ') dir.pop_back();
  for (const auto& n : names) p.push_back(dir + (dir.empty() || dir.back() == '/' || dir.back() == '\\' ? "" : "/") + n);
  return p;
}

// Works in two passes: the first fills read without touching the profile list, the second moves
// the patterns into it. A numor that cannot be expanded or read stops the first pass, yet those
// before it are still loaded; one that merely fails the range tests is reported and skipped. The
// error and info hooks are called without a test, so the caller must set both; the other three may
// be empty.
int Load_Powder_Numors(const std::vector<std::string>& paths, const std::string& instrument, Recent_List& recent,
                       const Numor_Load_Hooks& hooks, const std::vector<std::string>& file_names) {
  namespace fs = std::filesystem;
  // The numors are read first, each into a profile of its own with the tests of its range:
  // only when one of them is a profile does the list give way to them. A load that reads none
  // (a numor that is not there, a number of no numor, a file of another instrument) leaves the
  // list, its x-space and its peaks as they were, and what was shown stays shown.
  struct Read_Numor {
    Diffraction_Pattern_Type pattern;
    std::string name, path, instrument;
  };
  std::vector<Read_Numor> read;
  bool ended = false, full = false;
  std::string end_message;
  for (std::size_t q = 0; q < paths.size(); ++q) {
    std::string read_path = paths[q];
    std::string name = q < file_names.size() ? file_names[q] : paths[q];
    std::string expanded;
    if (read_path.find(".Z") != std::string::npos) {
      std::string base = fs::path(read_path).filename().string();
      // The ".Z" may have been found elsewhere in the path, so the file name is searched by
      // itself. The last one is cut off: "012345.Z" expands to "012345" in the temporary folder.
      const std::size_t z = base.rfind(".Z");
      if (z != std::string::npos) base = base.substr(0, z);
      expanded = Numor_Temp_Directory() + base;
      std::string msg;
      if (!gemlat::Expand_Compressed_Numor(read_path, expanded, msg)) {
        end_message = msg;
        ended = true;
        break;
      }
      read_path = expanded;
      if (q >= file_names.size()) name = expanded;
      else if (const std::size_t zn = name.rfind(".Z"); zn != std::string::npos) name = name.substr(0, zn);
    }
    gemlat::Powder_Numor_Type r;
    gemlat::Read_Powder_Numor(read_path, instrument, r);
    // The expanded copy is removed before the error tests, so that leaving the loop there does not
    // leave it behind. The error code form keeps a failed removal from throwing.
    if (!expanded.empty()) {
      std::error_code ec;
      fs::remove(expanded, ec);
    }
    // Called before the error test, so a numor that fails is counted as well.
    if (hooks.progress) hooks.progress(static_cast<int>(q) + 1, static_cast<int>(paths.size()));
    if (gemlat::Numor_Error) {
      end_message = std::string(ftext::Trim(gemlat::Numor_Error_Message));
      ended = true;
      break;
    }
    // Tested after the read, so the limit is reported when a further readable numor turns up, not
    // when the paths exactly fill the list.
    if (static_cast<int>(read.size()) >= Max_Profiles) {
      full = true;
      break;
    }
    Read_Numor n;
    // Numor_Error is looked at once more after this call, as building the pattern counts as a step
    // that can fail.
    gemlat::Add_Powder_Numors({r}, 1, {true}, n.pattern);
    Diffraction_Pattern_Type& p = n.pattern;
    const std::string path(ftext::Trim(read_path));
    const std::string cr(1, '\r');
    // The order of the tests matters: npts < 1 must be ruled out before x[0] and x[npts-1] are
    // looked at.
    std::string bad;
    if (gemlat::Numor_Error) bad = std::string(ftext::Trim(gemlat::Numor_Error_Message));
    else if (p.xmin >= p.xmax) bad = "ERROR Opening file: " + path + cr + "xmin value >= xmax value";
    else if (p.npts < 1) bad = "ERROR in file: " + path + cr + "npts<1";
    else if (p.x[0] >= p.x[static_cast<std::size_t>(p.npts - 1)]) bad = "ERROR Opening file: " + path + cr + "x(1)>=x(npts)";
    if (!bad.empty()) {
      hooks.error(bad);
      continue;
    }
    if (static_cast<std::size_t>(p.npts) != p.x.size()) Trim_Newest_Profile(p);
    n.name = std::string(ftext::Trim(name));
    n.path = path;
    n.instrument = r.instrument;
    read.push_back(std::move(n));
  }
  if (read.empty()) {
    // Range failures have already been shown one by one, so a load where nothing else went wrong
    // returns 0 without a further message.
    if (ended) hooks.error(end_message);
    else if (full) hooks.info("The maximum number of profiles has been attained!");
    return 0;
  }
  Profile_List& l = Profiles();
  // The list is emptied whole: profiles, x-space and the peak lists go with it, so nothing of
  // the old profiles (a "mono" x-space, for one) judges the new numors.
  if (hooks.reset) hooks.reset();
  else {
    for (int k = 1; k <= l.nperfiles; ++k) {
      Clear_Data_Profile(Profile(k));
      Clear_Prf_Record(Record(k));
    }
    // The loop above needs the old count, so it is set to 0 only afterwards.
    l.nperfiles = 0;
    Xspace_Now() = Xspace_State{};
    Calc_Lists() = Calculation_Lists{};
  }
  for (Read_Numor& n : read) {
    // The slot is taken first and given back if the x-space check refuses the profile. If the
    // second of three numors is refused, the third goes into slot 2.
    const int k = ++l.nperfiles;
    Swap_Data_Profiles(Profile(k), n.pattern);
    Prf_Record& rec = Record(k);
    Clear_Prf_Record(rec);
    ftext::Assign(rec.prf_file, n.name);
    // "DATA" is padded to 10 characters, so the instrument starts at column 11.
    ftext::Assign(rec.file_kind, ftext::Fixed("DATA", 10) + n.instrument);
    // Starts as a failure, so a profile is kept only when the check sets 0.
    int ierr = -1;
    std::string message(200, ' ');
    Check_Xspace_New_Profile(Profile(k), rec, ierr, message);
    if (ierr != 0) {
      hooks.error(std::string(ftext::Trim(message)));
      Clear_Data_Profile(Profile(k));
      Clear_Prf_Record(rec);
      --l.nperfiles;
      continue;
    }
    Add_Recent_File(recent, n.name);
    if (hooks.recent_changed) hooks.recent_changed();
  }
  if (ended) {
    // The numors read before the failing one stay in the list and are counted in the result, but
    // Uniform_Profiles is not set on this path.
    hooks.error(end_message);
    return l.nperfiles;
  }
  if (full) hooks.info("The maximum number of profiles has been attained!");
  // Just the last profile is passed on, with "DATA" from 21 profiles up and "RIETV" for 20 or
  // fewer.
  if (l.nperfiles > 0) gemlat::Purge_Diffraction_Pattern(Profile(l.nperfiles), l.nperfiles > 20 ? "DATA" : "RIETV");
  Uniform_Profiles = true;
  return l.nperfiles;
}

}  // namespace grafel

#include "lib/instrument/numor_reports.h"
#include "lib/instrument/sxtal_numors.h"

namespace grafel {

// After false, text may still hold the reports of the numors before the failing one, so the caller
// must go by the result. An unknown instrument returns true with info set, so info has to be
// looked at too.
bool Numor_Header_Reports(const std::vector<std::string>& paths, const std::string& instrument, std::string& text,
                          std::string& message, std::string& info) {
  namespace fs = std::filesystem;
  text.clear();
  message.clear();
  info.clear();
  const std::string inst = ftext::Upper(std::string(ftext::Trim(instrument)));
  const bool powder = inst == "R7B" || inst == "R52" || inst == "R6" || inst == "R7A" || inst == "R8B";
  const bool sxtal = inst == "R12" || inst == "R49";
  for (const std::string& p : paths) {
    // Being inside the loop, this test sets no info when paths is empty; the function then returns
    // true with three empty texts.
    if (!powder && !sxtal) {
      info = "Impossible to read Numor of Instrument " + inst;
      return true;
    }
    std::string read_path = p, expanded;
    if (read_path.find(".Z") != std::string::npos) {
      std::string base = fs::path(read_path).filename().string();
      // Without a ".Z" in the file name rfind gives npos, and substr then keeps the whole name.
      base = base.substr(0, base.rfind(".Z"));
      expanded = Numor_Temp_Directory() + base;
      if (!gemlat::Expand_Compressed_Numor(read_path, expanded, message)) return false;
      read_path = expanded;
    }
    const bool header = true;
    std::vector<std::string> lines;
    if (powder) {
      gemlat::Powder_Numor_Type r;
      gemlat::Read_Powder_Numor(read_path, inst, r, &header);
      lines = gemlat::Powder_Numor_Info_Lines(r, false);
    } else {
      gemlat::SXTAL_Numor_Type r;
      gemlat::Read_SXTAL_Numor(read_path, inst, r, &header);
      lines = gemlat::SXTAL_Numor_Info_Lines(r, false);
    }
    // As in the loading, the copy goes before the error test so that the return below does not
    // leave it behind.
    if (!expanded.empty()) {
      std::error_code ec;
      fs::remove(expanded, ec);
    }
    // Tested before the lines are added, so a failed numor puts nothing into the text.
    if (gemlat::Numor_Error) {
      message = std::string(ftext::Trim(gemlat::Numor_Error_Message));
      return false;
    }
    for (const auto& l : lines) text += l + "\n";
  }
  return true;
}

}  // namespace grafel
