// Logical units: integer unit numbers connected to files and streams, as in Fortran.
//
//   5  standard input, 6 standard output (replaceable by a sink: the text window of a
//   windowed program, or a capture in tests), 0 standard error.
//   Any other unit is connected by Open and released by Close.
//
// Formatted sequential files hold records separated by LF; a CR before the LF is stripped
// on reading. Unformatted stream files are plain bytes, little-endian, no record markers.
// Semantics later code relies on:
//   - opening a unit that is already connected closes the old file first;
//   - a sequential write after Rewind or Backspace truncates the file at that point;
//   - Backspace steps back one record; Rewind goes to the first;
//   - a file can be looked up by name (Inquire_Name): is it open, on which unit.
// Nothing throws: every call returns an iostat (0 ok, -1 end of file, > 0 error) and,
// on failure, leaves a message for Last_Message().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fortio/fortio.h"

namespace units {

constexpr int STDERR_UNIT = 0;
constexpr int STDIN_UNIT = 5;
constexpr int STDOUT_UNIT = 6;

struct Open_Options {
  std::string status = "unknown";       // "old", "new", "replace", "unknown", "scratch"
  std::string action = "readwrite";     // "read", "write", "readwrite"
  std::string access = "sequential";    // "sequential", "stream"
  std::string form = "formatted";       // "formatted", "unformatted"
  std::string position = "asis";        // "asis", "rewind", "append"
  // The open may write over a file that the input record holds (the writer updates that
  // file by design, as a program updates its own state files).
  bool overwrites_input = false;
};

// The input record of a run: while it is kept, every file that Open connects for reading
// (action "read", or status "old" without position "append") is held in it, and an open that
// would write one of them (Open with action "write", or "readwrite" with a status other than
// "old", or position "append"; Open_Replacement) fails with Input_File_Status and a message
// naming the file, unless its options say overwrites_input. Begin starts a record afresh; End
// drops it.
constexpr int Input_File_Status = 5001;
void Begin_Input_Record();
void End_Input_Record();
// Whether the record holds the file (compared as Open compares files: canonical name, or the
// same file on disk).
bool Is_Recorded_Input(std::string_view file);

// Connects unit to file (a path relative to the working directory, or absolute).
// Option values are case-insensitive. The file must not be connected to another unit
// (names are compared as canonical paths); opening a unit again, even on its own file,
// closes it first and connects afresh. With action "readwrite" a file that allows only
// reading (or only writing) is connected for what it allows, and Inquire_Unit says which.
// Unformatted files need access "stream". A scratch file has no name and disappears
// when closed. Units 0, 5 and 6 may be connected to files; Close gives them back their
// standard streams.
int Open(int unit, std::string_view file, const Open_Options& opt = {});
// Disconnects; status "keep" (default) or "delete". Closing an unconnected unit is not an error.
int Close(int unit, std::string_view status = "keep");
// Connects unit, for writing, to a new file that is to replace target whole: a temporary
// file beside it ("." + its name + ".tmpXXXXXX", in its folder), with the access and form
// of opt (its status and position do not apply; action "readwrite" lets the unit read back
// what it wrote). Every message of the unit, and the write failure it notes, name the
// target, as do Inquire_Unit and Inquire_Name. Close (keep) puts the file in the target's
// place when every write, the flush and the close succeeded; otherwise the file goes, the
// target stays as it was and Close fails naming the target. Close(unit, "delete") drops
// the file, and so does the end of the program for a replacement still open: a file its
// program did not finish never takes the old one's place.
int Open_Replacement(int unit, std::string_view target, const Open_Options& opt = {});

struct Unit_Info {
  bool opened = false;
  std::string name;           // file name as given to Open (empty for 0, 5, 6 and scratch)
  std::string access, form, action;
};
Unit_Info Inquire_Unit(int unit);
// Is the file connected to a unit? unit receives the number, or -1.
bool Inquire_Name(std::string_view file, int& unit);
bool File_Exists(std::string_view file);
// Lowest unit in [first, last] that is not connected, or -1.
int Free_Unit(int first = 1, int last = 499);

// ---- formatted sequential records
int Write_Record(int unit, std::string_view record);                  // one full record
int Write_Records(int unit, std::span<const std::string> records);    // several, in order
// Several records already joined, each ended by '\n' (as fortio::Append_Records makes them).
int Write_Joined_Records(int unit, std::string_view records);
int Write_Partial(int unit, std::string_view text);                   // no advance (prompts)
// Reads the next record of a formatted file; -1 at end of file. The UTF-8 byte-order mark
// that may begin a file is no character of its first record. A block of NUL bytes that ends
// the file (ftext::Nul_Tail: from a NUL to the end only NULs, blanks and line ends) ends the
// reading at its first NUL: the text of its line before that NUL is the last record, and the
// reporter set by Set_Nul_Tail_Reporter is told the file, the line and the NULs' count.
int Read_Record(int unit, std::string& record);
using Nul_Tail_Reporter = std::function<void(const std::string& file, long long line, long long nuls)>;
// The reporter of every unit's NUL blocks (a program sets one that says so to its user where
// it says the rest); by default, and when given none, " => WARNING: " and
// ftext::Nul_Tail_Note on standard error.
void Set_Nul_Tail_Reporter(Nul_Tail_Reporter reporter);
// Tells the reporter of a NUL block that ends a file read otherwise than through a unit
// (units::Read_Whole_Text): the file, the line of its first NUL and the NULs' count.
void Report_Nul_Tail(const std::string& file, long long line, long long nuls);
// While one lives (on its thread), a block of NULs that ends a file is passed over untold: for
// the second reading of a file whose first reading has told it (its lines counted, then read).
class Untold_Nul_Tails {
 public:
  Untold_Nul_Tails();
  ~Untold_Nul_Tails();
  Untold_Nul_Tails(const Untold_Nul_Tails&) = delete;
  Untold_Nul_Tails& operator=(const Untold_Nul_Tails&) = delete;
};
// The records from where the unit stands to the end of its file, appended to records: 0
// when the end is reached, else the status of the record refused (a line longer than
// Max_Record_Length, a fault of the device), whose message Last_Message keeps; the records
// before it are appended.
int Read_Records_To_End(int unit, std::vector<std::string>& records);
int Rewind(int unit);
int Backspace(int unit);      // after end of file: back before the end only; on unit 5 the
                              // last record read is delivered again
int End_File(int unit);                                               // truncate here
// Where the next record of a sequential file connected for writing goes (bytes from its
// start), to come back to with Cut_Back_To; -1 for a standard stream or a unit not so
// connected.
std::int64_t Record_Mark(int unit);
// Back to a mark that Record_Mark gave: the records written after it are cut off the file,
// and the next record goes there.
int Cut_Back_To(int unit, std::int64_t mark);
// The records written between two marks that Record_Mark gave (from, then to) cut out of the
// file: those after them move back to from, and the next record follows them.
int Cut_Out(int unit, std::int64_t from, std::int64_t to);
// Writes out what the unit holds; fails, too, when an earlier write of the file failed.
int Flush(int unit);
void Flush_All();

// Formatted write of items through a format: every record the format makes is written.
int Write_Items(int unit, std::string_view fmt, std::span<const fortio::Item> items);
template <class... A>
int Write(int unit, std::string_view fmt, const A&... a) {
  fortio::Items it(a...);
  return Write_Items(unit, fmt, it.view());
}
// List-directed write ("write(unit,*)").
int Write_List_Items(int unit, std::span<const fortio::Item> items);
template <class... A>
int Write_List(int unit, const A&... a) {
  fortio::Items it(a...);
  return Write_List_Items(unit, it.view());
}
// Formatted and list-directed reads; the status carries the run time's message.
fortio::Status Read_Items(int unit, std::string_view fmt, std::span<fortio::Target> vars);
template <class... A>
fortio::Status Read(int unit, std::string_view fmt, A&&... a) {
  fortio::Targets t(std::forward<A>(a)...);
  return Read_Items(unit, fmt, t.view());
}
// List-directed reads of a file take its numbers by the rule of the suite's files
// (fortio::Read_List_Records); standard input (unit 5) is read as the Fortran run time reads
// what a user types.
fortio::Status Read_List_Items(int unit, std::span<fortio::Target> vars);
// The same, with what the read left of its last record (fortio::List_Rest).
fortio::Status Read_List_Items(int unit, std::span<fortio::Target> vars, fortio::List_Rest& rest);
// The same read of a value for each variable (fortio::Read_List_Each_Records): a null or a
// slash is refused.
fortio::Status Read_List_Each_Items(int unit, std::span<fortio::Target> vars, fortio::List_Rest& rest);
template <class... A>
fortio::Status Read_List(int unit, A&&... a) {
  fortio::Targets t(std::forward<A>(a)...);
  return Read_List_Items(unit, t.view());
}

// ---- unformatted stream
int Write_Bytes(int unit, const void* data, std::size_t n);
int Read_Bytes(int unit, void* data, std::size_t n);                  // -1 when fewer bytes remain
                                                                      // (position unchanged)
// Little-endian scalars and arrays, field by field.
int Write_I32(int unit, std::int32_t v);
int Write_F32(int unit, float v);
int Write_F64(int unit, double v);
int Read_I32(int unit, std::int32_t& v);
int Read_F32(int unit, float& v);
int Read_F64(int unit, double& v);
// Position in bytes (stream) from the start, 1-based as Fortran's POS=.
int Seek(int unit, std::int64_t pos);
// The position the next stream read or write takes (1-based); 0 for a unit that is not
// connected for stream access.
std::int64_t Stream_Position(int unit);

// ---- standard streams
// Replaces what unit 6 (or 0) writes to; an empty function restores the process stream.
// The sink receives each record without its line end; partial (no-advance) text arrives
// with advance=false.
using Sink = std::function<void(std::string_view text, bool advance)>;
void Set_Output_Sink(int unit, Sink sink);
// Replaces the source of unit 5 (tests, scripted runs); empty restores standard input.
void Set_Input_Source(std::function<bool(std::string& record)> source);

// The message of the last failing call.
const std::string& Last_Message();

// Closes every unit (keep) and restores the standard streams; tests start from here.
void Reset_All();
// Closes every unit connected to a file as the end of the program leaves them: each flushed
// and kept, a replacement still open abandoned (its temporary goes, the file it was to
// replace stays as it was); units 0, 5 and 6 go back to their standard streams, and the
// sinks and the input source stay. A program that goes on after a run it gave up uses it.
void Close_All_Files();

}  // namespace units
