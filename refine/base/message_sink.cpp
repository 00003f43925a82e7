/*
 * Carries the engine's lines, prompts and boxes to the installed sink, or its screen lines to a
 * log unit when Message_Unit names one. For a fatal stop, the lines kept by Write_Stop_Detail come
 * out first, then the stop's own line, then the box, and last the program ends. The current sink,
 * the message unit and the kept lines are state shared by the whole program. A recursive mutex is
 * held while a line or box is handed to the sink, because these calls nest.
 */
#include "refine/base/message_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "refine/base/run_units.h"
#include "refine/base/thread_pool.h"

#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace rivano {
namespace {

// Built on first use, so it is ready however early the first line is written.
Console_Sink& Console() {
  static Console_Sink sink;
  return sink;
}

// Null stands for the console sink, so lines can be written before a sink is installed.
Message_Sink* current_sink = nullptr;

// The tasks of a parallel pass may report too: one line or box at a time reaches the sink.
std::recursive_mutex& Sink_Mutex() {
  // Recursive because callers hold it while calling others that lock it: Show_Stop_Warning_Box
  // calls Write_Fatal_Record, and Write_Stop_Detail reaches Emit. A plain mutex would block its
  // own thread there.
  static std::recursive_mutex m;
  return m;
}

bool Own_Prefix(std::string_view text) {
  // Looks at the first two characters alone: "=> x" and " => x" pass, while an arrow after two
  // blanks does not.
  return !text.empty() && (text[0] == '=' || (text.size() > 1 && text[1] == '='));
}

void Emit(std::string_view line) {
  const std::lock_guard<std::recursive_mutex> lock(Sink_Mutex());
  // A log unit takes the line directly, and the sink's Screen_Line is not called.
  if (Message_Unit == units::STDOUT_UNIT) Current_Message_Sink().Screen_Line(line);
  else units::Write_Record(Message_Unit, line);
}

std::string& Os_Tag_Value() {
  static std::string tag = std::string(osys::OS_Tag()).substr(0, 3);
  return tag;
}

}  // namespace

int Message_Unit = units::STDOUT_UNIT;

std::string Message_Sink::Values_Line(std::string_view text, int ival, float rval, int mode) {
  // Trailing blanks go before the number is added, so "Reflections: " with 42 in mode 1 gives "
  // =>Reflections:      42".
  std::string line = (Own_Prefix(text) ? "   " : " =>") + std::string(text.substr(0, ftext::Len_Trim(text)));
  if (mode == 1) line += fortio::Format("(I8)", ival);
  else if (mode == 2) line += fortio::Format("(G14.6)", rval);
  else if (mode == 3) line += fortio::Format("(I8,A,G14.6)", ival, "and ", rval);
  if (line.size() > 132) line.resize(132);
  line.resize(ftext::Len_Trim(line));
  return line;
}

void Message_Sink::Error_Box(std::string_view text, std::string_view title) {
  Screen_Line(" => " + std::string(title) + ": " + std::string(text));
}

void Console_Sink::Screen_Line(std::string_view text) {
  units::Write_Record(units::STDOUT_UNIT, text);
}

std::string Console_Sink::Input_Line() {
  std::string answer;
  // A failed read gives a blank answer, whatever the read left in the string.
  if (units::Read_Record(units::STDIN_UNIT, answer) != 0) answer.clear();
  return answer;
}

// The flag is not needed here: ending the program is the work of Show_Stop_Warning_Box.
void Console_Sink::Stop_Warning_Box(std::string_view text, bool) {
  units::Write_Record(units::STDOUT_UNIT, " => Stop/Warning Box: " + std::string(ftext::Trim(text)));
}

// The returned pointer may be null; passing it back later restores the console sink just the same.
Message_Sink* Set_Message_Sink(Message_Sink* sink) {
  Message_Sink* old = current_sink;
  current_sink = sink;
  return old;
}

Message_Sink& Current_Message_Sink() { return current_sink ? *current_sink : Console(); }

void Write_Screen_Line(std::string_view text) {
  text = text.substr(0, ftext::Len_Trim(text));
  std::string line;
  if (text.empty()) {
    line = "  ";
  } else if (Own_Prefix(text)) {
    line = std::string(text);
  } else {
    line = " => " + std::string(text);
  }
  Emit(line);
}

void Write_Screen_Values(std::string_view text, int ival, float rval, int mode) {
  // The sink lays out the line even when Emit then sends it to a log unit.
  Emit(Current_Message_Sink().Values_Line(text, ival, rval, mode));
}

void Read_Input_Line(std::string& text) {
  const std::lock_guard<std::recursive_mutex> lock(Sink_Mutex());
  // The length is taken before the answer overwrites the text. The mutex stays held during the
  // wait, so lines from other threads do not break into the prompt.
  const std::size_t len = text.size();
  std::string answer = Current_Message_Sink().Input_Line();
  text = len ? ftext::Fixed(answer, len) : answer;
}

namespace {

// Standard error is another file than the screen lines go to (a run whose screen is a log
// file, or whose output is redirected apart from its errors).
bool Error_Stream_Apart() {
  if (Message_Unit != units::STDOUT_UNIT) return true;
  struct stat out {}, err {};
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &err) != 0) return true;
  // Same device and inode mean one file or terminal, where a copy on standard error would show the
  // line twice. If either stream cannot be examined they count as apart, so the line is repeated
  // rather than lost.
  return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

// The lines Write_Stop_Detail keeps for the stop that follows.
struct Stop_Detail {
  std::string text;
  std::optional<std::string> listing_text;
};
std::vector<Stop_Detail>& Kept_Stop_Details() {
  static std::vector<Stop_Detail> lines;
  return lines;
}

// The line to the listing (listing_text in its place, when given), the summary and standard
// error.
void Write_Fatal_Line(std::string_view text, const std::optional<std::string>& listing_text = std::nullopt) {
  const std::string_view t = ftext::Trim(text);
  const std::string line = t.empty() ? std::string("  ") : Own_Prefix(t) ? std::string(t) : " => " + std::string(t);
  Current_Message_Sink().Fatal_Line(line);
  // Closed units, and the one that already takes the screen lines, are passed over. The special
  // layout goes to the listing alone; the summary gets the prefixed line.
  for (int unit : {Listing_Unit, Summary_Unit})
    if (unit != Message_Unit && units::Inquire_Unit(unit).opened)
      units::Write_Record(unit, unit == Listing_Unit && listing_text ? std::string_view(*listing_text) : line);
  if (Error_Stream_Apart()) {
    // Buffered output goes out first, so the error line does not overtake what was written before
    // it.
    units::Flush_All();
    units::Write_Record(units::STDERR_UNIT, line);
  }
}

}  // namespace

void Write_Fatal_Record(std::string_view text) {
  const std::lock_guard<std::recursive_mutex> lock(Sink_Mutex());
  std::vector<Stop_Detail> details;
  // Taking the lines out of the shared list first means a later stop cannot repeat them.
  details.swap(Kept_Stop_Details());
  for (const Stop_Detail& d : details) Write_Fatal_Line(d.text, d.listing_text);
  Write_Fatal_Line(text);
}

void Write_Stop_Detail(std::string_view text, std::optional<std::string_view> listing_text) {
  const std::lock_guard<std::recursive_mutex> lock(Sink_Mutex());
  Write_Screen_Line(text);
  // Copies the text, since the caller's string may be gone by the time the stop is made.
  Stop_Detail d{std::string(text), std::nullopt};
  if (listing_text) d.listing_text = std::string(*listing_text);
  Kept_Stop_Details().push_back(std::move(d));
}

void Drop_Stop_Details() {
  const std::lock_guard<std::recursive_mutex> lock(Sink_Mutex());
  Kept_Stop_Details().clear();
}

void Write_Error_Line(std::string_view text) {
  if (!Error_Stream_Apart()) return;
  units::Flush_All();
  units::Write_Record(units::STDERR_UNIT, text);
}

void Show_Stop_Warning_Box(std::string_view text, bool stop) {
  std::unique_lock<std::recursive_mutex> lock(Sink_Mutex());
  Message_Sink& sink = Current_Message_Sink();
  // False for a warning and for a sink that declines stops; the call then shows the box and
  // returns.
  const bool ends = stop && !sink.Declines_Stop();
  if (ends && In_Pool_Pass()) {
    // Inside a parallel pass the first stop is shown and the pass ends; the program stops on
    // the thread that started the pass.
    if (First_Stop_Of_Pass()) {
      Write_Fatal_Record(text);
      sink.Stop_Warning_Box(ftext::Trim(text), stop);
    }
    lock.unlock();
    throw Deferred_Stop{};
  }
  // Written before the box, so the record is made even while a box waits for the user.
  if (ends) Write_Fatal_Record(text);
  else Kept_Stop_Details().clear();   // no stop follows the lines kept for one
  sink.Stop_Warning_Box(ftext::Trim(text), stop);
  // The sink has shown the text; the stop adds nothing to it.
  if (ends) osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

void Show_Error_Box(std::string_view text, std::optional<std::string_view> title) {
  const std::lock_guard<std::recursive_mutex> lock(Sink_Mutex());
  // The title is cut to 80 characters first and trimmed afterwards.
  std::string t = title ? std::string(title->substr(0, 80)) : std::string("Error Message");
  Current_Message_Sink().Error_Box(ftext::Trim(text), ftext::Trim(t));
}

const std::string& Short_OS_Tag() { return Os_Tag_Value(); }
// Keeps the tag at the length given; just the starting value is cut to three letters.
void Set_Short_OS_Tag(std::string_view tag) { Os_Tag_Value() = std::string(tag); }

}  // namespace rivano
