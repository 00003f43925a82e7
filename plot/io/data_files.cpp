/*
 * Loads the data files the user selects into the shared profile list, using one format for the
 * whole selection. Open_Data_Files splits the selection into a folder and names, then takes the
 * format from the last name's extension or from a chooser preset by a look at the content. Each
 * pattern is read into a new slot or copied there, tested by Check_New_Pattern and completed by
 * Accept_Newest, while Drop_Newest gives the slot of a refused one back. Data_Format_Index keeps
 * the chosen format between calls and also serves the loading of buffer files.
 */
#include "plot/io/data_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "lib/patterns/multibank_readers.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "plot/ops/xspace.h"

namespace grafel {

namespace {

std::string Pad15(const char* key) {
  std::string s(key);
  s.resize(15, ' ');
  return s;
}

constexpr char Path_Separator = '/';
constexpr char Line_Break = '\r';

// The radio buttons of dialog 104 in resource order: button k is format index k.
constexpr std::array<int, 14> Format_Buttons = {1002, 1003, 1004, 1005, 1006, 1007, 1008,
                                                1009, 1010, 1011, 1599, 1601, 1600, 1602};

// The index must lie in 1 to 14. There is no range test here, and 0 would wrap round to a huge
// subscript.
std::string Key(int index) { return ftext::Trimmed_Both(Data_Format_Keys[static_cast<std::size_t>(index - 1)]); }

// The checks every new pattern passes; empty when it passes.
std::string Check_New_Pattern(const Diffraction_Pattern_Type& p, const std::string& file, bool multi) {
  if (p.xmin >= p.xmax) return "ERROR Opening file: " + file + Line_Break + "xmin value >= xmax value";
  // Must come before the comparison of the end points: with npts 0 the subscript npts - 1 would
  // lie outside x.
  if (p.npts < 1 || p.x.size() < static_cast<std::size_t>(p.npts))
    return (multi ? "ERROR in file: " : "ERROR Opening file: ") + file + Line_Break + "npts<1";
  if (p.x[0] >= p.x[static_cast<std::size_t>(p.npts - 1)])
    return "ERROR Opening file: " + file + Line_Break + "x(1)>=x(npts)";
  return std::string();
}

// n must be the newest slot. The count is set to n - 1, so dropping an earlier one would also cut
// off the profiles after it.
void Drop_Newest(Profile_List& l, int n) {
  Clear_Data_Profile(l.profiles[static_cast<std::size_t>(n)]);
  Clear_Prf_Record(l.prf_records[static_cast<std::size_t>(n)]);
  l.nperfiles = n - 1;
}

// Steps common to both kinds of format once a pattern passed its checks: trim, file
// record, kind, x-space. False when the x-space refused it (then it is dropped).
bool Accept_Newest(Profile_List& l, int n, const std::string& file, const std::string& folder, int index,
                   bool may_be_calc, const std::string& full, Recent_List& recent, const Data_Load_Hooks& hooks) {
  Diffraction_Pattern_Type& p = l.profiles[static_cast<std::size_t>(n)];
  Prf_Record& r = l.prf_records[static_cast<std::size_t>(n)];
  // Check_New_Pattern has made sure that x holds at least npts values, so a difference here means
  // that the arrays are longer than the pattern.
  if (static_cast<std::size_t>(p.npts) != p.x.size()) Trim_Newest_Profile(p);
  Clear_Prf_Record(r);
  r.prf_file = file.substr(0, 250);
  r.prf_dir = folder;
  std::string kind = "DATA";
  // A calculated curve is recognised by the sum of ycalc elements 1 to 9, and only in the first 20
  // slots. Nine values of 0.001 sum to 0.009 and make the kind RIETV; a curve that is zero there
  // leaves it DATA.
  if (may_be_calc && n <= 20) {
    double sum = 0;
    for (std::size_t i = 1; i < 10 && i < p.ycalc.size() && i < static_cast<std::size_t>(p.npts); ++i) sum += p.ycalc[i];
    if (sum > 1e-4) {
      kind = "RIETV";
      Profile_Has_Calc[static_cast<std::size_t>(n)] = true;
    }
  }
  // file_kind has fixed columns, 10 characters of kind and then 30 of format key, so both parts
  // are padded before they are joined.
  kind.resize(10, ' ');
  std::string key = Key(index);
  key.resize(30, ' ');
  r.file_kind = kind + key;
  r.refl_code.clear();
  r.refl_phase.clear();
  r.refl_pos.clear();
  r.refl_label.clear();
  r.nphases = 0;
  r.nrefl = 0;
  int ierr = -1;
  std::string m;
  Check_Xspace_New_Profile(p, r, ierr, m);
  if (ierr != 0) {
    hooks.error(ftext::Trimmed_Both(m));
    Drop_Newest(l, n);
    return false;
  }
  // Reached only by an accepted profile, so a refused one does not enter the recent list.
  Add_Recent_File(recent, full);
  if (hooks.recent_changed) hooks.recent_changed();
  return true;
}

}  // namespace

// The order is shared with Format_Buttons and the captions in Register_Data_Format_Dialog: entry k
// - 1 of each belongs to format index k. A format added or moved in one must be changed in all
// three. The keys are padded to 15 characters, and users of a key trim it first.
const std::array<std::string, 14> Data_Format_Keys = {
    Pad15("FreeFormat"), Pad15("R7B"),     Pad15("NLS"),     Pad15("H63"),         Pad15("R7A"),
    Pad15("R7AOLD"),     Pad15("DMC"),     Pad15("SOCABIM"), Pad15("XYSIGMA"),     Pad15("GSAS"),
    Pad15("GSASTOF"),    Pad15("PANALYTICAL"), Pad15("TIMEVARIABLE"), Pad15("ISIS")};

int Data_Format_Index = 1;
bool Uniform_Profiles = false;
// One element more than Max_Profiles, because profiles are numbered from 1.
std::vector<bool> Profile_Has_Calc(Max_Profiles + 1, false);

// Returns a format index, or 0 when the extension does not settle the format and the caller has to
// ask. "scan.xye" gives ".XYE" and so 9. Upper case is applied first, so the case of the name does
// not matter.
int Data_Format_From_Extension(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return 0;
  std::string ext(name.substr(dot));
  if (const std::size_t nul = ext.find('\0'); nul != std::string::npos) ext.resize(nul);
  if (ext.size() > 10) ext.resize(10);
  ext = ftext::Trimmed_Both(ext);
  ext = ftext::Upper(ext);
  if (ext == ".CSV" || ext == ".UDF" || ext == ".JCP" || ext == ".XRDML") return 12;
  if (ext == ".XY" || ext == ".XYS" || ext == ".XYE") return 9;
  if (ext == ".UXD") return 8;
  if (ext == ".SIM") return 1;
  return 0;
}

void Register_Data_Format_Dialog() {
  static const char* texts[14] = {"Free Format (Inst. 0)",     "R7B, R52 (Inst. 3)",      "NLS (Inst. 4)",
                                  "H63, NewR7B, R52 (Inst. 5)", "R8B, 5K7, H64 (Inst. 6)", "Old: R7A (Inst. 1)",
                                  "DMC, HRPT PSI (Inst.8)",    "SOCABIM (Inst. 9)",       "XYSIGMA (Inst. 10)",
                                  "GSAS (CW)",                 "GSAS (TOF)  (Inst. 12)",  "PANALYTICAL (Inst. 13)",
                                  "Variable Time (Inst. 11)",  "ISIS (Inst. 14)"};
  kit::Dialog_Resource d{104, "Format of the data file", {}};
  d.rows.push_back({.id = 1001, .kind = kit::Ctl_Group_Box, .caption = "Format of data file:"});
  // All radio buttons share group 1, which lets the chooser read back a single position for the
  // whole set.
  for (std::size_t k = 0; k < Format_Buttons.size(); ++k)
    d.rows.push_back({.id = Format_Buttons[k], .kind = kit::Ctl_Radio, .caption = texts[k], .group = 1});
  d.rows.push_back({.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default});
  d.rows.push_back({.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"});
  const std::vector<kit::Dialog_Resource> all = {d};
  kit::Register_Dialogs(all);
}

// Proposes a format from at most the first 40 lines, or 0 when nothing fits. The result only
// presets the chooser, so the user can still overrule it. A line starting with BANK decides at
// once, whatever numbers came before it.
int Data_Format_From_Content(const std::string& path) {
  // A look at the file: the reader of its format tells a block of NULs that ends it.
  std::string whole;
  if (!units::Peek_Whole_Text(path, whole)) return 0;
  std::istringstream in(std::move(whole));
  std::vector<std::vector<double>> rows;
  std::string line;
  for (int n = 0; n < 40 && ftext::Get_Line(in, line); ++n) {
    std::string up = ftext::Upper(ftext::Trimmed_Both(line));
    if (up.rfind("BANK", 0) == 0) return 10;
    // The leading numbers of the line (a title after them ends them).
    std::vector<double> v;
    std::istringstream words(line);
    std::string w;
    while (words >> w) {
      char* end = nullptr;
      const double x = std::strtod(w.c_str(), &end);
      // The whole word must be a finite number: "12abc" or "nan" ends the numbers of the line.
      // Lines without a leading number are left out of rows.
      if (end != w.c_str() + w.size() || !std::isfinite(x)) break;
      v.push_back(x);
    }
    if (!v.empty()) rows.push_back(std::move(v));
  }
  if (rows.size() < 3) return 0;
  const std::vector<double>& h = rows[0];
  // A first row like "10 0.05 120", with a positive second number and a third above the first,
  // followed by a row of four or more numbers, gives format 1. This is tested before the column
  // layout below.
  if (h.size() >= 3 && h[1] > 0 && h[2] > h[0] && rows[1].size() >= 4) return 1;
  bool xy = true;
  // For columns, all rows must have the same width of two or three numbers and a strictly rising
  // first one. Two rows with equal first numbers are enough to give 0.
  for (std::size_t i = 0; i < rows.size() && xy; ++i) {
    xy = rows[i].size() >= 2 && rows[i].size() <= 3 && rows[i].size() == rows[0].size();
    if (xy && i > 0) xy = rows[i][0] > rows[i - 1][0];
  }
  return xy ? 9 : 0;
}

bool Choose_Data_Format(int proposed) {
  if (!kit::Find_Dialog_Resource(104)) Register_Data_Format_Dialog();
  kit::WDialogLoad(104);
  // A proposal outside 1 to 14, such as the 0 of an undecided content check, falls back to the
  // format used last.
  const int chosen = proposed >= 1 && proposed <= 14 ? proposed : Data_Format_Index;
  if (chosen >= 1 && chosen <= 14) kit::WDialogPutRadioButton(Format_Buttons[static_cast<std::size_t>(chosen - 1)]);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  int choice = 0;
  // Read while the dialog is still loaded. The answer is a position in the group, counted from 1,
  // and so a format index. On Cancel the function returns before storing it, and Data_Format_Index
  // keeps its value.
  kit::WDialogGetRadioButton(Format_Buttons[0], choice);
  const bool ok = kit::Exit_Button() == kit::Exit_Ok;
  kit::WDialogUnload(104);
  if (!ok) return false;
  // The proposed button is chosen: OK takes it unless the user chose another.
  if (choice >= 1 && choice <= 14) Data_Format_Index = choice;
  return true;
}

void Open_Data_Files(std::string_view name_in, Recent_List& recent, const Data_Load_Hooks& hooks) {
  Profile_List& l = Profiles();
  const int old_count = l.nperfiles;
  std::string list(name_in);
  if (ftext::Trimmed_Both(list).empty()) {
    list.assign(600, ' ');
    kit::WSelectFile("Input Data File |*.dat;*.xy;*.xys;*.xye;*.gr;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac;*.gsa;*.gss;*.sim|",
                     kit::Sel_Must_Exist | kit::Sel_Multiple, list, "Select data files to open");
    if (kit::Exit_Button() != kit::Exit_Ok) return;
  }
  while (!list.empty() && (list.back() == '\0' || list.back() == ' ')) list.pop_back();
  list = ftext::Trimmed_Both(list);
  if (list.empty()) return;
  // A selection "/data", NUL, "a.dat", NUL, "b.dat" first becomes "/data/a.dat", NUL, "b.dat". The
  // last separator then yields the folder "/data" and leaves the names behind it.
  std::string folder;
  // A multiple selection: the folder first, then the names, all NUL-separated.
  if (const std::size_t nul = list.find('\0'); nul != std::string::npos)
    list = ftext::Trimmed_Both(list.substr(0, nul)) + Path_Separator + list.substr(nul + 1);
  if (const std::size_t sep = list.find_last_of(Path_Separator); sep == std::string::npos) {
    folder = kit::IOsDirName();
    list = std::string(1, '\0') + ftext::Trimmed_Both(list);
  } else {
    folder = list.substr(0, sep);
    // A NUL is put before the first name as well, so the loop below finds each name by the NUL in
    // front of it. The separator at the start is not a name and is what remains when the loop
    // ends.
    list = std::string(1, Path_Separator) + '\0' + list.substr(sep + 1);
  }
  // Format: from the extension of the last name, else from the chooser; one for all files.
  const std::size_t last = list.find_last_of('\0');
  const int by_extension = Data_Format_From_Extension(list.substr(last + 1));
  if (by_extension > 0) Data_Format_Index = by_extension;
  else if (!Choose_Data_Format(Data_Format_From_Content(ftext::Trimmed_Both(folder) + Path_Separator +
                                                        ftext::Trimmed_Both(list.substr(last + 1)))))
    return;
  const int index = Data_Format_Index;
  const std::string key = Key(index);

  // Cleared only when a single-pattern file fails to read or fails its checks, which ends the
  // loading and skips the closing steps. Stopping at a full list leaves it true, so those steps
  // still run.
  bool reached_end = true;
  while (true) {
    const std::size_t nul = list.find_last_of('\0');
    if (nul == std::string::npos) break;
    const std::string file = ftext::Trimmed_Both(list.substr(nul + 1, 200));
    // The names are taken from the end, b.dat before a.dat. The list is shortened before the test
    // for an empty name, otherwise the loop would not advance past one.
    list.resize(nul);
    if (file.empty()) continue;
    const std::string full = ftext::Trimmed_Both(folder) + Path_Separator + file;
    if (l.nperfiles >= Max_Profiles) {
      hooks.error("The maximum number of profiles has been attained!");
      break;
    }
    // Formats 1 to 13 give one pattern per file. Format 14 can give several banks, each stored as
    // a profile of its own.
    if (index <= 13) {
      const int n = ++l.nperfiles;
      Diffraction_Pattern_Type& p = l.profiles[static_cast<std::size_t>(n)];
      p = Diffraction_Pattern_Type{};
      gemlat::Read_Diffraction_Pattern(full, p, key);
      if (gemlat::Err_Patterns) {
        hooks.error("ERROR in file: " + file + Line_Break + ftext::Trimmed_Both(gemlat::Err_Patterns_Mess));
        Drop_Newest(l, n);
        reached_end = false;
        break;
      }
      if (!gemlat::Patterns_Warning.empty() && hooks.warning)
        hooks.warning("WARNING in file: " + file + Line_Break + gemlat::Patterns_Warning);
      if (const std::string why = Check_New_Pattern(p, file, false); !why.empty()) {
        hooks.error(why);
        Drop_Newest(l, n);
        reached_end = false;
        break;
      }
      (void)Accept_Newest(l, n, file, folder, index, true, full, recent, hooks);
    } else {
      std::vector<Diffraction_Pattern_Type> banks(7);
      // The reader gets 7 as the count, and the loop below takes no more than 7 whatever comes
      // back, since banks has no further elements.
      int count = 7;
      gemlat::Reset_Patterns_Error();
      gemlat::Read_Diffraction_Patterns(full, banks, count, key);
      if (gemlat::Err_Patterns) {
        hooks.error("ERROR in file: " + file + Line_Break + ftext::Trimmed_Both(gemlat::Err_Patterns_Mess));
        // No slot has been claimed yet, so nothing needs dropping, and the next file is tried.
        continue;
      }
      if (!gemlat::Patterns_Warning.empty() && hooks.warning)
        hooks.warning("WARNING in file: " + file + Line_Break + gemlat::Patterns_Warning);
      // The break inside the bank loop leaves only that loop; this flag carries the stop on to the
      // loop over the files.
      bool full_list = false;
      for (int k = 0; k < std::min(count, 7); ++k) {
        if (l.nperfiles >= Max_Profiles) {
          hooks.error("The maximum number of profiles has been attained!");
          full_list = true;
          break;
        }
        const int n = ++l.nperfiles;
        Diffraction_Pattern_Type& p = l.profiles[static_cast<std::size_t>(n)];
        p = banks[static_cast<std::size_t>(k)];
        p.file_name = file;
        p.file_name.resize(std::max<std::size_t>(p.file_name.size(), 512), ' ');
        if (const std::string why = Check_New_Pattern(p, file, true); !why.empty()) {
          hooks.error(why);
          Drop_Newest(l, n);
          continue;
        }
        (void)Accept_Newest(l, n, file, folder, index, false, full, recent, hooks);
      }
      if (full_list) break;
    }
  }
  if (!reached_end) return;
  // End of the list: only the newest profile is purged. Its variances stay, because the
  // exports and the fits read them.
  if (l.nperfiles > 0)
    gemlat::Purge_Diffraction_Pattern(l.profiles[static_cast<std::size_t>(l.nperfiles)], l.nperfiles <= 20 ? "RIETV" : "DATAS");
  // Two files loaded into an empty list give true. A third one added later gives false, because
  // old_count is then 2 and its format may differ.
  Uniform_Profiles = old_count == 0 && l.nperfiles >= 2;
}

}  // namespace grafel
