// Where the engine's screen lines, prompts and stop box go.
//
// The control-file reader and the other run stages talk to the user through three calls
// (Write_Screen_Line, Read_Input_Line, Show_Stop_Warning_Box). They reach one message sink,
// chosen by the program: the console program writes to unit 6 and reads unit 5, the
// windowed program shows its text window and message boxes, tests capture everything.
// The engine links no GUI kit through them. A window sink shows a line without its
// leading blanks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivano {

class Message_Sink {
 public:
  virtual ~Message_Sink() = default;
  // One line of the screen, already prefixed.
  virtual void Screen_Line(std::string_view text) = 0;
  // An answer typed by the user; blank when there is none.
  virtual std::string Input_Line() = 0;
  // The stop/warning box; the caller stops the program afterwards when stop is true,
  // unless the sink declines stops (a program that carries the engine's model inside a
  // longer session, where the failing routine returns with its error instead).
  virtual void Stop_Warning_Box(std::string_view text, bool stop) = 0;
  virtual bool Declines_Stop() const { return false; }
  // A line of the record of a fatal stop (Write_Fatal_Record), as it goes to the listing: a
  // sink that shows the stop in a box of its own may say there what the record says.
  virtual void Fatal_Line(std::string_view text) { (void)text; }
  // The error box of the shell (never stops).
  virtual void Error_Box(std::string_view text, std::string_view title);
  // The line of Write_Screen_Values (text not trimmed); the windowed form by default.
  virtual std::string Values_Line(std::string_view text, int ival, float rval, int mode);
};

// Passes everything on to the sink it wraps: a sink that changes one part of what the run
// shows derives from it and overrides that part.
class Forwarding_Sink : public Message_Sink {
 public:
  explicit Forwarding_Sink(Message_Sink& inner) : inner_(inner) {}
  void Screen_Line(std::string_view text) override { inner_.Screen_Line(text); }
  std::string Input_Line() override { return inner_.Input_Line(); }
  void Stop_Warning_Box(std::string_view text, bool stop) override { inner_.Stop_Warning_Box(text, stop); }
  bool Declines_Stop() const override { return inner_.Declines_Stop(); }
  void Fatal_Line(std::string_view text) override { inner_.Fatal_Line(text); }
  void Error_Box(std::string_view text, std::string_view title) override { inner_.Error_Box(text, title); }
  std::string Values_Line(std::string_view text, int ival, float rval, int mode) override {
    return inner_.Values_Line(text, ival, rval, mode);
  }

 protected:
  Message_Sink& inner_;
};

// The screen lines of a part of the run held back, in their order, until they are shown (a
// box, a prompt or a fatal line shows them first, and the lines after it go straight on).
class Holding_Sink : public Forwarding_Sink {
 public:
  explicit Holding_Sink(Message_Sink& inner) : Forwarding_Sink(inner) {}
  std::vector<std::string> Lines;
  bool Holding = true;
  void Show() {
    for (const std::string& l : Lines) inner_.Screen_Line(l);
    Lines.clear();
    Holding = false;
  }
  void Screen_Line(std::string_view text) override {
    if (Holding) Lines.emplace_back(text);
    else inner_.Screen_Line(text);
  }
  std::string Input_Line() override {
    Show();
    return inner_.Input_Line();
  }
  void Stop_Warning_Box(std::string_view text, bool stop) override {
    Show();
    inner_.Stop_Warning_Box(text, stop);
  }
  void Fatal_Line(std::string_view text) override {
    Show();
    inner_.Fatal_Line(text);
  }
  void Error_Box(std::string_view text, std::string_view title) override {
    Show();
    inner_.Error_Box(text, title);
  }
};

// Writes to unit 6 and reads unit 5 (a closed or empty input gives a blank answer).
class Console_Sink : public Message_Sink {
 public:
  void Screen_Line(std::string_view text) override;
  std::string Input_Line() override;
  void Stop_Warning_Box(std::string_view text, bool stop) override;
};

// Keeps every line and box; answers prompts from a list (blank when it runs out).
class Capture_Sink : public Message_Sink {
 public:
  std::vector<std::string> lines;      // screen lines
  std::vector<std::string> boxes;      // stop/warning box texts
  std::vector<std::string> answers;    // given to Input_Line in order
  std::size_t next_answer = 0;
  void Screen_Line(std::string_view text) override { lines.emplace_back(text); }
  std::string Input_Line() override {
    return next_answer < answers.size() ? answers[next_answer++] : std::string();
  }
  void Stop_Warning_Box(std::string_view text, bool) override { boxes.emplace_back(text); }
  std::vector<std::string> error_boxes;   // "title|text"
  void Error_Box(std::string_view text, std::string_view title) override {
    error_boxes.push_back(std::string(title) + "|" + std::string(text));
  }
};

// The unit of every screen line: 6 is the program's screen (the sink); any other value is
// an open formatted unit (a log file), which receives each line as one record.
extern int Message_Unit;

// Installs a sink (not owned); nullptr restores the console sink. Returns the previous one.
Message_Sink* Set_Message_Sink(Message_Sink* sink);
Message_Sink& Current_Message_Sink();

// Shows text without its trailing blanks, with " => " in front unless its first or second
// character is "="; an empty or blank text shows two blanks.
void Write_Screen_Line(std::string_view text);
// Shows text followed by values, in a line of at most 132 characters: mode 1 ival (I8),
// mode 2 rval (G14.6), mode 3 ival, "and " and rval, any other mode the text alone. The
// prefix is " =>", or three blanks when the first or second character of text is "=".
void Write_Screen_Values(std::string_view text, int ival, float rval, int mode);
// Reads an answer into text (blank when none), cut or padded to the length of text
// when text is not empty.
void Read_Input_Line(std::string& text);
// Shows the trimmed text in the box titled "Stop/Warning Box"; with stop true the
// program ends after the box through the stop routine with a failure status (a fatal
// condition, a stop request), unless the sink declines the stop: the call then returns
// and the caller goes on with its own error return.
void Show_Stop_Warning_Box(std::string_view text, bool stop);
// A line of a fatal stop kept where the user looks for it afterwards: at the end of the
// listing and the summary (when they are open) and on standard error (when the screen lines
// go elsewhere), after the lines kept by Write_Stop_Detail. Show_Stop_Warning_Box with stop
// true passes its text here.
void Write_Fatal_Record(std::string_view text);
// A line that says why the stop that follows is made (the file, the line and the field that a
// reader refuses): shown on the screen now and kept, and written by the fatal record of the
// stop before its own line, so that it stands with the stop at the end of the listing and the
// summary and on standard error. A stop box that does not end the program (a warning, a sink
// that declines stops) lets the lines kept go, as Drop_Stop_Details does. listing_text, when
// given, is the listing's own layout of the line (records of fixed columns).
void Write_Stop_Detail(std::string_view text, std::optional<std::string_view> listing_text = std::nullopt);
void Drop_Stop_Details();
// A line of a warning of the end of a run on standard error too, where the screen lines go
// elsewhere (the caller writes it on the screen and into the files).
void Write_Error_Line(std::string_view text);

// Shows the trimmed text in an error box titled "Error Message", or the given title (at
// most 80 characters, trimmed); returns when the user closes it.
void Show_Error_Box(std::string_view text, std::optional<std::string_view> title = std::nullopt);

// The three-letter tag of the operating system ("WIN", "LIN", "MAC"), kept by the shell
// for the routines that build paths. It starts as this system's own tag (the first three
// letters of the platform's tag); the main program may set it again at start-up.
const std::string& Short_OS_Tag();
void Set_Short_OS_Tag(std::string_view tag);

}  // namespace rivano
