// Line-level services shared by every section of the control-file reader and writer.
//
// Reading: the control file is open on unit 1; data lines go through FindFMT and are
// then read with the format it builds; lines taken whole are counted by the section and
// added to FindFMT's line counter. Faults set FindFMT_Error_Code and FindFMT_Messages
// (the reader's error code and message lines) and the section returns at once.
//
// Writing: sections append records to a Pcr_Text; the frame writes it to disk in one go
// (temporary file and rename) after checking that every line of it reads back.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fortio/fortio.h"

namespace rivano {

constexpr int kPcrUnit = 1;     // the control file, open for the whole run
constexpr int kNewUnit = 19;    // the .new file
constexpr int kDebugUnit = 111; // debug_PCR.lst

// What the run driver tells the reader and writer about the run.
struct Pcr_Run_Context {
  std::string Code;                  // the control file's name without ".pcr"
  bool Sequential = false;           // the run is repeated over numbered data files
  bool Multi_Pattern = false;        // sequential option "multi_pattern"
  bool Keep_Reflection_Lists = false;   // the series keeps each run's reflection files
  std::string Data_Name, Data_Ext;   // pattern 1's data file when the driver knows it
};
Pcr_Run_Context& Pcr_Context();

// Debug listing: 111 while "print_pcr" is in the title, else 0.
extern int Pcr_Debug_Unit;

// The fields of a data line of the control file, named for the message of a line that is
// missing or refused: one word a field of the pattern, in its order ("Job Npr Nph ..."); a
// last word ending in "*" names every field from there on, numbered ("Code*": Code1, Code2,
// ...). owner tells what the line belongs to ("of pattern 2", "of atom O1 of phase 1"),
// empty for a line of the whole file.
struct Pcr_Fields {
  std::string names;
  std::string owner;
};
// The codes line that follows a line of values: "Code(Name)" for each name.
Pcr_Fields Codes_Of(const Pcr_Fields& values);
// The names a heading comment of the writer gives ("!Atom   Typ  Mag Vek    X ..."): its words
// after the "!", up to one that begins with "/", "(" or "<".
std::string Heading_Names(std::string_view heading);
// The names from word first (from 1) on.
std::string Names_From(std::string_view names, int first);
// "base<first> base<first+1> ..." (n names).
std::string Numbered_Names(std::string_view base, int first, int n);
// The name of field k (from 1) of the line; "field k" beyond the names.
std::string Pcr_Field_Name(const Pcr_Fields& f, int k);
// "of pattern q", "of phase p", "of phase p in pattern q" (the pattern only when the file
// has several), "of atom LABEL of phase p".
std::string Of_Pattern(int q);
std::string Of_Phase(int p);
std::string Of_Phase_Pattern(int p, int q);
std::string Of_Atom(std::string_view label, int p);

// The message line of a file that ends before line `missing`, which was to give what (a
// name, a symbol: a line taken whole).
std::string Missing_Line_Note(std::string_view what, int missing);
// Names field k of the line just refused in the messages (before the line's number).
void Report_Refused_Field(const Pcr_Fields& fields, int k);
// The messages of a file that ends before line `missing`, which was to give the line of
// fields (error code -1): the line and its first field named.
void Report_Missing_Line(const Pcr_Fields& fields, int missing);

// Reads the next data line with FindFMT (pattern of field kinds) into line and then the
// values into targets. False on a fault (error code and messages set): a file that ends
// before the line names the line it misses and its first field, a line refused names its
// number and the field refused, from fields.
bool Read_Data_Line(const Pcr_Fields& fields, std::string_view pattern, fortio::Targets& targets,
                    std::string* line_out = nullptr);
template <class... A>
bool Read_Data(const Pcr_Fields& fields, std::string_view pattern, A&&... a) {
  fortio::Targets t(std::forward<A>(a)...);
  return Read_Data_Line(fields, pattern, t);
}

// Reads one line whole from the control file (CR stripped, copied to the debug listing
// when it is on). False at end of file or on a read error.
bool Read_Whole_Line(std::string& line);
// Gives the last line back: the control file (and the debug listing) step back one line.
void Give_Back_Line();

// The unit the reader takes the control file's lines from: unit 1, or the lines of a kept
// block while Read_Kept_Lines reads them.
int& Read_Unit();

// The values of a phase in a pattern it does not contribute to are kept in the control file
// as comments: the lines the writer writes for them when it contributes (its lines of the
// phase's codes for the pattern, and its block of the pattern's parameters), each with
// "!|" before it, where they would stand. A run reads them as comments and writes them
// back where they stood; the editor reads them into the model, so that ticking the phase's
// contribution again gives the values back.
inline constexpr std::string_view kKept_Prefix = "!|";
// The kept lines that follow in the control file, without their prefix (none when the next
// line is no kept line), counted in the reader's line counter.
std::vector<std::string> Take_Kept_Lines();
// Reads lines as if they stood in the control file here, with read (a section reader):
// true when they read without fault. The reader's line counter and error state are as they
// were before (a kept block that does not read is no fault of the file). With why, a fault
// is told there (the line of them, 1 for the first, and the reader's words); with rest, the
// lines after those the reader took.
bool Read_Kept_Lines(const std::vector<std::string>& lines, const std::function<bool()>& read, std::string* why = nullptr,
                     std::vector<std::string>* rest = nullptr);
// Notes that the kept lines of phase iph for pattern q, from line first of the control file
// on, could not be read (why as Read_Kept_Lines gives it): the editor tells the user.
void Note_Unread_Kept_Lines(int iph, int q, int first, const std::string& what, const std::string& why);

// Sets error code 100 with the given message lines (at most five, 132 columns each).
void Set_Pcr_Error(const std::vector<std::string>& lines, int code = 100);
// A text longer than a message line, as message lines: broken at blanks into lines of at
// most 131 columns (each starting with a blank), at most max_lines of them (the last one cut).
std::vector<std::string> Message_Lines(std::string_view text, std::size_t max_lines);
// A count or index read from the file beyond its table: error 100 with the value, its
// allowed range and the line number (the line given, of the file given, for a value read
// from a line kept earlier; the line in reading otherwise).
void Reject_Count(std::string_view what, long long value, long long low, long long high,
                  std::string_view file = {}, long long line = 0);
// The profile functions Npr selects are 0 to 13 (a phase's 0 takes its pattern's): a value
// past them has no peak shape of its own, and the reader refuses it at its field.
inline constexpr int kLast_Profile_Function = 13;
// An integer flag of the file checked where it is read: true inside [low, high]; outside,
// error 100 naming the field and its value, the allowed range and the line number, so that
// no later use of the flag meets a value it was not written for.
bool Flag_In_Range(std::string_view field, long long value, long long low, long long high);
// A value the program changed, or cannot write back as given, told to the user: the line
// goes to the screen and to the listing (when it is open).
void Report_Value_Note(std::string_view line);

// A word the line must hold (a label, a name): false with error 100 " Missing <what>" and
// the line number when it is blank.
bool Require_Word(std::string_view word, std::string_view what);

// Records of a control file being written.
class Pcr_Text {
 public:
  // Formats items with fmt (a Fortran format) and appends the records. The records of a
  // data line (any but comment lines, "!...") are those of fortio::Write_Blank_Led_Records:
  // the reader takes them by blanks, and a number too wide for its field is given a wider
  // one rather than run into the number before it.
  template <class... A>
  void Put(std::string_view fmt, const A&... a) {
    fortio::Items it(a...);
    Put_Items(fmt, it);
  }
  void Put_Items(std::string_view fmt, const fortio::Items& items);
  void Line(std::string_view text);
  const std::vector<std::string>& Lines() const { return lines_; }
  // What the lines written next belong to ("of pattern 2", "of phase 1", "of atom O1 of
  // phase 1"; empty for the whole file), kept beside each line: two texts of the writer are
  // compared field by field under their owners.
  void Owner(std::string owner) { owner_ = std::move(owner); }
  const std::string& Owner() const { return owner_; }
  // The names of the fields of the next data line, where the heading above it does not name
  // them field by field: one a field, or one for a line taken whole ("The data file").
  void Names(std::vector<std::string> names) { names_ = std::move(names); }
  // Per line: its owner, and the names given for it (empty when none was).
  const std::vector<std::string>& Line_Owners() const { return owners_; }
  const std::vector<std::vector<std::string>>& Line_Names() const { return line_names_; }
  std::string Joined() const;
  // True when some line would not read back: a number that no width holds (asterisks of
  // an exponent too wide for its digits), an infinite or undefined value (a word, not a
  // number), a text that runs into a number beside it, or a text too long for its line.
  bool Overflow() const { return overflow_; }
  const std::string& Overflow_Line() const { return overflow_line_; }
  // A text that no line the reader takes can hold whole (a name or a command too long for
  // its line): the line is written as it stands and, as for a value too wide for its field,
  // the file would not read back to the model; what names the text ("The phase name").
  void Text_Too_Long(std::string_view line, std::string_view what);
  // The text named when the first fault was a text too long for its line, else empty (a
  // number too wide for its field).
  const std::string& Overflow_Text() const { return overflow_text_; }
  // Per line: the words whose field's decimals do not give back the value written there,
  // each (its place among the words of the line) with the text of the value in up to three
  // more decimals (0.799812 for the 0.7998 of an F7.4).
  using Fuller_Words = std::vector<std::pair<std::size_t, std::string>>;
  const Fuller_Words& Fuller(std::size_t line) const;
  // Writes `text` in place of the word-th word of a line (a wider text takes the blanks
  // before it but one).
  void Replace_Word(std::size_t line, std::size_t word, const std::string& text);

 private:
  void Append(std::string line, Fuller_Words fuller = {});
  std::vector<std::string> lines_, owners_;
  std::vector<Fuller_Words> fuller_;
  std::vector<std::vector<std::string>> line_names_;
  std::vector<std::string> names_;
  std::string owner_;
  bool overflow_ = false;
  std::string overflow_line_;
  std::string overflow_text_;
};

// The lines of block, or the lines given, as kept lines (each with its "!|").
void Write_Kept_Lines(Pcr_Text& out, const Pcr_Text& block);
void Write_Kept_Lines(Pcr_Text& out, const std::vector<std::string>& lines);

}  // namespace rivano
