// Line-level services shared by every section of the control-file reader and writer.
//
// Reading: the control file is open on unit 1; data lines go through FindFMT and are
// then read with the format it builds; lines taken whole are counted by the section and
// added to FindFMT's line counter. Faults set FindFMT_Error_Code and FindFMT_Messages
// (the reader's error code and message lines) and the section returns at once.
//
// Writing: sections append records to a Pcr_Text; the frame writes it to disk in one go
// (temporary file and rename) after checking that no number overflowed its field.
#pragma once

#include <optional>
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
  std::string Data_Name, Data_Ext;   // pattern 1's data file when the driver knows it
};
Pcr_Run_Context& Pcr_Context();

// Debug listing: 111 while "print_pcr" is in the title, else 0.
extern int Pcr_Debug_Unit;

// Reads the next data line with FindFMT (pattern of field kinds) into line and then the
// values into targets. False on a fault (error code and messages set).
bool Read_Data_Line(std::string_view pattern, fortio::Targets& targets, std::string* line_out = nullptr);
template <class... A>
bool Read_Data(std::string_view pattern, A&&... a) {
  fortio::Targets t(std::forward<A>(a)...);
  return Read_Data_Line(pattern, t);
}

// Reads one line whole from the control file (CR stripped, copied to the debug listing
// when it is on). False at end of file or on a read error.
bool Read_Whole_Line(std::string& line);
// Gives the last line back: the control file (and the debug listing) step back one line.
void Give_Back_Line();

// Sets error code 100 with the given message lines (at most five, 132 columns each).
void Set_Pcr_Error(const std::vector<std::string>& lines, int code = 100);
// A count or index read from the file beyond its table: error 100 with the value, its
// allowed range and the line number.
void Reject_Count(std::string_view what, long long value, long long low, long long high);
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
  // Formats items with fmt (a Fortran format) and appends the records.
  template <class... A>
  void Put(std::string_view fmt, const A&... a) {
    fortio::Items it(a...);
    Put_Items(fmt, it);
  }
  void Put_Items(std::string_view fmt, const fortio::Items& items);
  void Line(std::string_view text) { lines_.emplace_back(text); }
  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Joined() const;
  // True when some number did not fit its field: written as asterisks, or so wide that it
  // runs into the number before it.
  bool Overflow() const { return overflow_; }
  const std::string& Overflow_Line() const { return overflow_line_; }
  // A text that no line the reader takes can hold whole (a name or a command too long for
  // its line): the line is written as it stands and, as for a value too wide for its field,
  // the file would not read back to the model; what names the text ("The phase name").
  void Text_Too_Long(std::string_view line, std::string_view what);
  // The text named when the first fault was a text too long for its line, else empty (a
  // number too wide for its field).
  const std::string& Overflow_Text() const { return overflow_text_; }

 private:
  std::vector<std::string> lines_;
  bool overflow_ = false;
  std::string overflow_line_;
  std::string overflow_text_;
};

}  // namespace rivano
