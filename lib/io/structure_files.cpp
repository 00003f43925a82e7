// Structure-file entry point.
#include "lib/io/structure_files.h"

#include <algorithm>

#include "lib/io/cif_reader.h"
#include "lib/io/gmx_reader.h"
#include "lib/io/pcr_phase_reader.h"
#include "lib/io/shelx_reader.h"
#include "lib/symmetry/space_groups.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace io_detail {

bool Entry_Lines(std::string_view filename, File_Line_List_Type* line_list,
                 std::vector<std::string>& lines) {
  lines.clear();
  // A count other than zero means the caller supplies the lines, and the file name is then not
  // used; zero means the list is to be filled from the file.
  if (line_list && line_list->Nlines != 0) {
    if (line_list->Nlines < 0 || line_list->Line.empty()) {
      Set_Structure_IO_Error(" The line list given holds no lines");
      return false;
    }
    // Works on a padded copy, so the caller's list keeps its own lines.
    lines = Working_Lines(*line_list);
    return true;
  }
  const std::string name(ftext::Trim(filename));
  int n = 0;
  Count_File_Lines(name, n);
  if (n <= 0) {
    Set_Structure_IO_Error("The file " + name + " contains nothing");
    return false;
  }
  // Lines are read whole (blank-padded to the working length): a reader that takes fixed
  // fields says so when a line goes beyond them.
  // A line that cannot be read is an error naming it, not the end of the file.
  const auto unreadable = [&] {
    if (!Strings_Error) return false;
    Set_Structure_IO_Error(" => " + std::string(ftext::Trim(Strings_Error_Message)));
    lines.clear();
    return true;
  };
  // Without a list the lines are read straight into the result and padded in place.
  if (!line_list) {
    lines.assign(static_cast<std::size_t>(n), std::string());
    Read_File_Lines(name, n, lines);
    if (unreadable()) return false;
    for (std::string& l : lines) l = Padded(l, kWorking_Line_Len);
    return true;
  }
  // Reads into a local vector, so a failed reading leaves the caller's list as it was.
  std::vector<std::string> full(static_cast<std::size_t>(n), std::string());
  Read_File_Lines(name, n, full);
  if (unreadable()) return false;
  lines.reserve(full.size());
  for (std::string& l : full) {
    // The working copy must be taken before the line is padded for the list: in the other order a
    // short line would come out 256 characters long instead of 132.
    lines.push_back(Padded(l, kWorking_Line_Len));
    l = Padded(l, kFile_Line_Len);
  }
  line_list->Nlines = n;
  line_list->Line = std::move(full);
  return true;
}

std::string Mode_Word(std::optional<std::string_view> mode) {
  // Fixed cuts or pads to three characters before the comparison, so "CIF file" gives "cif", while
  // a missing mode becomes three blanks and falls through to "gmx".
  const std::string m = ftext::Lower(ftext::Fixed(mode ? *mode : std::string_view(), 3));
  return m == "cif" || m == "pcr" || m == "shx" ? m : "gmx";
}

}  // namespace io_detail

void Read_Structure_File(std::string_view filename, Cell_Type& cell, Space_Group_Type& spg,
                         Atom_List_Type& atoms, std::optional<std::string_view> mode,
                         std::optional<int> phase, Job_Info_Type* job,
                         File_Line_List_Type* line_list, std::optional<char> frame) {
  // The resets come before the lines are fetched, so a file that cannot be read leaves no atoms,
  // notes or error of an earlier reading behind; the cell is not touched here.
  if (job) Init_Job_Info(*job);
  atoms = Atom_List_Type{};
  Init_Space_Group(spg);
  Reset_Structure_IO_Error();
  Clear_Structure_IO_Notes();
  std::vector<std::string> lines;
  if (!io_detail::Entry_Lines(filename, line_list, lines)) return;
  const int n = static_cast<int>(lines.size());
  const std::string m = io_detail::Mode_Word(mode);
  // Must live until the reader returns: the readers' messages and notes take the file name from
  // it, and its destructor puts the former name back.
  const Structure_IO_File_Scope named(ftext::Trimmed_Both(filename));
  // Only the .gmx reader receives job, and the SHELX reader takes no phase number.
  if (m == "cif") Read_Cif_Structure(lines, n, cell, spg, atoms, frame, phase);
  else if (m == "pcr") Read_Pcr_Structure(lines, n, cell, spg, atoms, frame, phase);
  else if (m == "shx") Read_Shx_Structure(lines, n, cell, spg, atoms, frame);
  else Read_GMX_Structure(lines, n, cell, spg, atoms, frame, phase, job);
}

std::string Structure_Read_Failure(std::string_view filename) {
  const std::string file(ftext::Trim(filename));
  std::string m(ftext::Trim(ftext::Adjustl(Structure_IO_Message)));
  if (m.starts_with("=>")) m = ftext::Trim(ftext::Adjustl(m.substr(2)));
  // A message that names the file already (by its name without the folder) stands alone.
  const std::size_t slash = file.find_last_of('/');
  const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  // The check for an empty base is needed for a blank name or one ending in a slash: an empty text
  // is found in every message, and the file would then never be put in front.
  if (!base.empty() && m.find(base) != std::string::npos) return m;
  return file.empty() ? m : file + ": " + m;
}

// Returns cleaned copies; the stored notes stay until the next reading clears them.
std::vector<std::string> Structure_Read_Notes() {
  std::vector<std::string> out;
  for (const std::string& n : Structure_IO_Notes) {
    std::string m(ftext::Trim(ftext::Adjustl(n)));
    if (m.starts_with("=>")) m = ftext::Trim(ftext::Adjustl(m.substr(2)));
    out.push_back(m);
  }
  return out;
}

}  // namespace gemlat
