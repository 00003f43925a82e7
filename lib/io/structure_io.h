// Structure_IO: the base of the crystal-structure readers and writers. It owns the module
// error state that every reader and writer of lib/io reports through, the text file held
// in memory as a list of lines (the form in which the readers receive their input), and
// the small helpers on such lines that the readers share.
//
// Lines are passed to the readers as a span of blank-padded strings; line numbers count
// from 1 (line i is lines[i - 1]), ranges first..last are inclusive and are always clipped
// to the lines that exist.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/math/math_types.h"

namespace gemlat {

struct Space_Group_Type;
struct Cell_Type;
enum class Operator_List_Kind;

// ============================================================== module error state
inline constexpr std::size_t kStructure_IO_Message_Len = 150;
extern bool Structure_IO_Error;
extern std::string Structure_IO_Message;   // 150 characters, blank after a reset

void Reset_Structure_IO_Error();
// Sets the flag and stores the message cut or blank-padded to 150 characters.
void Set_Structure_IO_Error(std::string_view message);

// Notes of the last read that are no error (a choice the reader made between two things a
// file says, what it made of an operator text), for the caller's listing; cleared when a
// reading of a structure starts (Read_Structure_File and every reader of a whole structure),
// kept by the resets of the error state within it.
extern std::vector<std::string> Structure_IO_Notes;
void Add_Structure_IO_Note(std::string_view note);
void Clear_Structure_IO_Notes();

// The file the readers read, named in their messages and notes: set by Read_Structure_File
// for its reading (and by a caller that hands a reader the lines of a file), blank when the
// lines come from no file.
extern std::string Structure_IO_File;
// Sets Structure_IO_File for a scope and gives it back its value after.
class Structure_IO_File_Scope {
 public:
  explicit Structure_IO_File_Scope(std::string_view file) : saved_(Structure_IO_File) { Structure_IO_File = std::string(file); }
  ~Structure_IO_File_Scope() { Structure_IO_File = saved_; }
  Structure_IO_File_Scope(const Structure_IO_File_Scope&) = delete;
  Structure_IO_File_Scope& operator=(const Structure_IO_File_Scope&) = delete;

 private:
  std::string saved_;
};

// The group of the operator texts a structure file lists (lines[k] the line of texts[k] in
// Structure_IO_File), as generators or as the whole list: false, with the structure error set
// naming the operator, its file and its line, when they make no group or do not keep the
// cell; the notes of their reading go to the structure's notes.
bool Structure_Operator_Group(std::span<const std::string> texts, std::span<const int> lines, Operator_List_Kind kind,
                              bool fixed, const Cell_Type& cell, Space_Group_Type& spg);

// ============================================================== line lists
inline constexpr std::size_t kFile_Line_Len = 256;     // length of a line of a list
inline constexpr std::size_t kWorking_Line_Len = 132;  // length of a reader's working line

// A text file held in memory: Nlines lines, Line[i - 1] being line i, each blank-padded to
// 256 characters and longer lines kept whole.
struct File_Line_List_Type {
  int Nlines = 0;
  std::vector<std::string> Line;
};

// Reads the whole file into the list (what it held is released first). A missing or empty
// file leaves the list empty and sets "The file <name> contains nothing"; a successful
// read leaves the error state as it was.
void Read_File_Line_List(std::string_view filename, File_Line_List_Type& list);

// The lines of a list as working lines of a reader: each padded to 132 characters, longer
// lines kept whole.
std::vector<std::string> Working_Lines(const File_Line_List_Type& list);

// ============================================================== helpers on lines
namespace io_detail {

// The text blank-padded to len characters; a longer text is kept whole.
std::string Padded(std::string_view text, std::size_t len);
// The readers of formats whose lines have a fixed length: false, with the error state set
// naming the line, when a line of first..last that is not a comment ("!" or "#" first)
// holds text beyond column limit of its left-adjusted form (of the line as it is, for a
// reader that cuts the line before adjusting it).
bool Lines_Within(std::span<const std::string> lines, int first, int last, std::size_t limit,
                  bool adjusted = true);

// Line i (1-based) of the span, or an empty view outside it.
std::string_view Line_At(std::span<const std::string> lines, int i);
// The line with leading blanks removed, cut or padded to len characters.
std::string Adjusted(std::string_view line, std::size_t len = kWorking_Line_Len);
// True when the first characters of text equal prefix (case-insensitive when nocase).
bool Starts_With(std::string_view text, std::string_view prefix, bool nocase = false);
// A keyword of the keyword files (.gmx, SHELX) is the first word of its line, in any case,
// and may begin a longer word (cellpar, spacegroup, TITLE); the same word inside a line (a
// title, a comment, a REM, an atom's label) is no keyword. The keyword's line: the first of
// first..last whose left-adjusted text begins with it, as the range of that one line for
// the keyword readers (Read_Key_String and its kin); an empty range (1..0) when no line of
// the range has it.
struct Keyword_Range {
  int first = 1, last = 0;
};
Keyword_Range Keyword_Line(std::span<const std::string> lines, int first, int last, std::string_view key);
// Stores a result into a caller's text: cut or blank-padded to its length, or the whole
// result without trailing blanks when the caller's string is empty.
void Store_Text(std::string& dst, std::string_view src);
// 1-based position of sub in s, 0 when absent.
int Index(std::string_view s, std::string_view sub, bool back = false);
// s(i:j), 1-based inclusive, clipped.
std::string_view Sub(std::string_view s, int i, int j);
// The chemical symbol of a species text: its first character in upper case, then its
// second in lower case unless that one is a digit, a sign (or, with extra, any character
// of extra), in which case the symbol is one letter.
std::string Chemical_Symbol_Of(std::string_view species, std::string_view stops = "0123456789+-");
// The text between the first and the last single quote when there are two of them in that
// order, else between the first and the last double quote; empty (and found false) else.
std::string Unquoted(std::string_view text, bool& found);

// The multiplicity of the site of x in the group (0 for a group without operators),
// found on the position brought into the cell first, so that coordinates far outside it
// (or not finite) give a count within the group's order.
int Site_Multiplicity(const Vec3f& x, const Space_Group_Type& spg);


}  // namespace io_detail

}  // namespace gemlat
