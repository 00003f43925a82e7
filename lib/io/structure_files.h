// Reading a crystal-structure file whole: the lines of the file (or of a line list the
// caller already holds) handed to the reader of one of four formats chosen by a mode word:
// "cif", "pcr", "shx", and the library's .gmx file for any other word or none.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/io/job_info.h"
#include "lib/io/structure_io.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// The cell is set by the reader (not reset first); spg and atoms are reset; job (filled by
// the .gmx reader only) is reset. With a line list of Nlines > 0 the file is not opened;
// an empty list receives the lines read. Only the first three characters of mode count.
void Read_Structure_File(std::string_view filename, Cell_Type& cell, Space_Group_Type& spg,
                         Atom_List_Type& atoms, std::optional<std::string_view> mode = std::nullopt,
                         std::optional<int> phase = std::nullopt, Job_Info_Type* job = nullptr,
                         File_Line_List_Type* line_list = nullptr,
                         std::optional<char> frame = std::nullopt);

// The message of a structure file that could not be read, named by the file: "FILE: " and
// the reader's message (its leading "=>" dropped), or that message alone when it names the
// file itself. The readers name the line and the atom of what they refuse; the file is the
// caller's.
std::string Structure_Read_Failure(std::string_view filename);
// The notes of the last reading (what it made of the file otherwise than it stands: a
// translation read as a 24th, an operator a list lacked), their leading "=>" dropped.
std::vector<std::string> Structure_Read_Notes();

namespace io_detail {

// The working lines of an entry point (132 characters at least, longer lines whole): those of the list when it
// holds lines, else those of the file (stored into the list when one is given). False,
// with the error state set, when there is nothing to read.
bool Entry_Lines(std::string_view filename, File_Line_List_Type* line_list,
                 std::vector<std::string>& lines);

// "cif", "pcr", "shx" or "gmx" from the mode word.
std::string Mode_Word(std::optional<std::string_view> mode);

}  // namespace io_detail

}  // namespace gemlat
