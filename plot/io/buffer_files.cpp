// Buffer files (.buf): saving the list of the loaded data files and loading such a list.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "lib/patterns/diffraction_patterns.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/text_file.h"
#include "plot/io/data_files.h"
#include "plot/ops/xspace.h"

namespace grafel {

namespace {

constexpr char Path_Separator = '/';
// Separates the lines inside message texts; the buffer file itself is written with line feeds.
constexpr char Line_Break = '\r';

// Splits at line feeds and takes one carriage return off the end of a line, so files with either
// kind of line end give the same lines. An empty line inside the text is kept, because the callers
// stop at it, but a final line feed adds no empty line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> v;
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t e = text.find('\n', a);
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(a, e - a);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    for (char& c : l)
      if (c == '\t') c = ' ';
    v.push_back(l.substr(0, 256));
    a = e + 1;
  }
  return v;
}

// The hook may be unset, and calling an empty std::function would throw.
void Error(const Data_Load_Hooks& h, const std::string& m) {
  if (h.error) h.error(m);
}

}  // namespace

// Returns how many leading lines are comments or titles, which Read_Buf_File uses as the index of
// the first file entry. A blank line ends the header without being counted. When several title
// lines are present, the last one wins.
int Scan_Buf_Header(const std::vector<std::string>& lines, std::string& title) {
  title.clear();
  int count = 0;
  for (const std::string& raw : lines) {
    const std::string line = ftext::Trimmed_Left(raw);
    if (ftext::Trimmed(line).empty()) break;
    if (line[0] == '!' || line[0] == '#') {
      ++count;
    } else if (line.compare(0, 7, "COMMENT") == 0) {
      // Position 8 skips the seven letters and one separator, so "COMMENT Iron" gives "Iron". The
      // size test keeps substr from throwing on a line that holds the bare word.
      title = ftext::Trimmed(line.size() > 8 ? line.substr(8, 50) : std::string());
      ++count;
    } else if (line.compare(0, 5, "TITLE") == 0) {
      title = ftext::Trimmed(line.size() > 6 ? line.substr(6, 50) : std::string());
      ++count;
    } else {
      break;
    }
  }
  return count;
}

void Write_Buf_File(const Data_Load_Hooks& hooks) {
  std::string name;
  kit::WSelectFile("Buffer Data File (*.buf)|*.buf|", kit::Sel_Save, name, "Save Buffer Data File");
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  name = ftext::Trimmed(name.substr(0, std::min<std::size_t>(name.size(), 200)));
  if (kit::IOsFileExists(name)) {
    kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 2, "The file exist,\rDo you want overwrite it?",
                     "Over Write BUF file?");
    if (kit::Exit_Button() != kit::Exit_Ok) return;
  }
  // Records are numbered from 1, so slot 0 is not visited. Only profiles of kind DATA are listed,
  // one path per line, in the form that Read_Buf_File splits again.
  std::string text;
  const Profile_List& l = Profiles();
  for (int k = 1; k <= l.nperfiles; ++k)
    if (Profile_Kind(l.prf_records[static_cast<std::size_t>(k)]) == "DATA")
      text += ftext::Trimmed(l.prf_records[static_cast<std::size_t>(k)].prf_dir) + Path_Separator +
              ftext::Trimmed(l.prf_records[static_cast<std::size_t>(k)].prf_file) + "\n";
  if (name.empty() || !osys::Write_File_Atomically(name, text)) Error(hooks, "Unable to write buffer file!");
}

void Read_Buf_File(std::string_view name_in, Recent_List& recent, const Data_Load_Hooks& hooks) {
  std::string name = ftext::Trimmed(name_in);
  if (name.empty()) {
    name.assign(256, ' ');
    kit::WSelectFile("Buffer Data File (*.buf)|*.buf|", 0, name, "Load Buffer Data File");
    if (kit::Exit_Button() != kit::Exit_Ok) return;
    name = ftext::Trimmed(name);
  }
  if (!kit::IOsFileExists(name)) {
    kit::WMessageBox(kit::Box_Ok_Cancel, kit::Icon_Exclamation, 1, "File doesn't exist...", "File doesn't exist");
    if (kit::Exit_Button() != kit::Exit_Ok) return;
  }
  Add_Recent_File(recent, name);
  if (hooks.recent_changed) hooks.recent_changed();
  if (!Choose_Data_Format()) return;
  // Must follow Choose_Data_Format, which sets Data_Format_Index. The index counts from 1 and the
  // key array from 0. This one key is used for all files in the list.
  const std::string key = ftext::Trimmed_Both(Data_Format_Keys[static_cast<std::size_t>(Data_Format_Index - 1)]);
  const std::size_t sep = name.find_last_of(Path_Separator);
  const std::string buffer_folder = sep == std::string::npos ? std::string() : name.substr(0, sep);
  Profile_List& l = Profiles();
  const int old_count = l.nperfiles;
  std::error_code ec;
  std::string text;
  // The error_code overload reports a failed directory test without throwing, and a folder name is
  // turned away before the text reader gets it.
  if (std::filesystem::is_directory(name, ec) || !units::Read_Whole_Text(name, text)) {
    Error(hooks, "Unable to read buffer file ");
    return;
  }
  const std::vector<std::string> lines = Lines_Of(text);
  std::string title;
  const int header = Scan_Buf_Header(lines, title);
  if (!title.empty() && hooks.multi_title) hooks.multi_title(title);
  for (std::size_t i = static_cast<std::size_t>(header); i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (ftext::Trimmed_Both(line).empty()) break;
    if (l.nperfiles >= Max_Profiles) {
      Error(hooks, "The maximum number of profiles has been attained!");
      return;
    }
    // The slot is claimed before the file is read. Each refusal below clears it and sets the count
    // back to n - 1, so that slots 1 to nperfiles stay filled without gaps.
    const int n = ++l.nperfiles;
    std::string folder, file;
    // "/data/run1/a.dat" gives folder "/data/run1" and file "a.dat". A bare "a.dat" listed in
    // "/data/list.buf" leaves folder empty and is read as "/data/a.dat".
    if (const std::size_t s = line.find_last_of(Path_Separator); s != std::string::npos) {
      folder = line.substr(0, s);
      file = ftext::Trimmed_Both(line.substr(s + 1));
    } else {
      file = ftext::Trimmed_Both(line);
    }
    // A buffer file named without its folder lies in the current folder, and so do the files
    // it lists without theirs.
    const std::string path = !ftext::Trimmed_Both(folder).empty() ? ftext::Trimmed_Both(line)
                             : sep == std::string::npos ? file
                                                        : ftext::Trimmed(buffer_folder) + Path_Separator + file;
    std::cout << " Reading file: " << path << '\n';
    Diffraction_Pattern_Type& p = l.profiles[static_cast<std::size_t>(n)];
    p = Diffraction_Pattern_Type{};
    // The error flag is shared by all reads, so a failure of the previous file must not be taken
    // for one of this file.
    gemlat::Reset_Patterns_Error();
    gemlat::Read_Diffraction_Pattern(path, p, key);
    if (gemlat::Err_Patterns) {
      // This file only is left out: the profiles already in the list stay.
      Error(hooks, "ERROR Opening file: " + file + Line_Break + ftext::Trimmed_Both(gemlat::Err_Patterns_Mess));
      Clear_Data_Profile(p);
      Clear_Prf_Record(l.prf_records[static_cast<std::size_t>(n)]);
      l.nperfiles = n - 1;
      continue;
    }
    if (!gemlat::Patterns_Warning.empty() && hooks.warning)
      hooks.warning("WARNING in file: " + file + Line_Break + gemlat::Patterns_Warning);
    // Keeps what follows "COMM" in the title, blank-padded to 180 characters: "COMM Iron" becomes
    // "Iron" and 176 blanks.
    if (const std::size_t c = p.title.find("COMM"); c != std::string::npos) {
      std::string t = ftext::Trimmed_Left(p.title.substr(c + 4));
      t.resize(180, ' ');
      p.title = t;
    }
    // The variances stay: the exports and the fits read them.
    gemlat::Purge_Diffraction_Pattern(p, "DATAS");
    Prf_Record& r = l.prf_records[static_cast<std::size_t>(n)];
    Clear_Prf_Record(r);
    r.prf_file = file.substr(0, 250);
    r.prf_dir = folder;
    // Four letters and 36 blanks make 40 characters, the same width that Accept_Newest builds from
    // a kind of 10 and a key of 30.
    r.file_kind = std::string("DATA") + std::string(36, ' ');
    // Starts nonzero, so the profile is kept only if the check sets it to 0.
    int ierr = -1;
    std::string m;
    Check_Xspace_New_Profile(p, r, ierr, m);
    if (ierr != 0) {
      Error(hooks, ftext::Trimmed_Both(m));
      Clear_Data_Profile(p);
      Clear_Prf_Record(r);
      l.nperfiles = n - 1;
    }
  }
  // True only when the list was empty before this load and now holds at least two profiles, that
  // is, when all of them were read with the same format.
  Uniform_Profiles = old_count == 0 && l.nperfiles >= 2;
}

}  // namespace grafel
