// What every program of the suite does with its command line before its own work, and how
// a console program meets its standard input.
//
//   -h, --help   the program's usage on standard output, status 0;
//   --version    the suite's version on standard output, status 0;
//   an option the program does not take, or more words than it takes: one line on standard
//   error ("NAME: unknown option -x (NAME --help gives the usage)"), status 2.
//
// Both windowed and console programs call Standard_Options first in main, so --help and
// --version answer without a display. Exit statuses of the suite: 0 a run that did its job,
// 1 a failed run (a missing or unreadable input, an input the program cannot use), 2 a wrong
// command line.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace osys {

inline constexpr int Exit_Done = 0;
inline constexpr int Exit_Failed = 1;
inline constexpr int Exit_Usage = 2;

struct Program_Usage {
  std::string_view name;                   // as the user types it ("rivanoc")
  std::string_view text;                   // the usage, beginning "Usage: NAME ..."
  std::string_view notes;                  // printed after the text (what a family of programs shares)
  std::vector<std::string_view> options;   // the options it takes besides -h/--help/--version
  std::vector<std::string_view> value_options;   // options whose value is the next word
  int max_arguments = -1;                  // words that are not options; -1: any number
  bool ignore_case = false;                // "-INS" is "-ins"
};

// The suite's version ("6.00") and a program's version line ("NAME (Rivano Suite) version 6.00").
std::string_view Suite_Version();
std::string Version_Line(std::string_view program);

// Answers -h/--help and --version and rejects a wrong command line as above, writing to out
// and err. Returns the exit status when the program is to end now, otherwise nullopt (the
// command line is the program's). A word that reads as a number ("-5", "-0.25") and a lone
// "-" are arguments, not options.
std::optional<int> Standard_Options(const std::vector<std::string>& args, const Program_Usage& usage,
                                    std::ostream& out, std::ostream& err);
// The same on main's arguments, standard output and standard error:
//   if (const auto s = osys::Standard_Options(argc, argv, kUsage)) return *s;
// It also sets what every program does with the limit on the size of its files (ulimit -f):
// a write past it fails (EFBIG) and is reported like a full disk; the signal that would end
// the program silently is ignored.
std::optional<int> Standard_Options(int argc, char** argv, const Program_Usage& usage);

// The status a program ends with once its output is flushed: status, or 1 when status is 0
// and a file it wrote through the units, or its standard output, could not be written whole
// (a full disk, the limit on the size of files); the failure is then said in one line on
// standard error ("NAME: Error writing to file 'x.bvs' on unit 1: File too large"). The stop
// of the program applies it to a normal end; a program that returns from main returns
// Checked_End_Status(status). NAME is the name Standard_Options was given.
int Checked_End_Status(int status);

// One line on standard error, "NAME: what". A program's failures say what and where this way
// besides what its listing says.
void Error_Line(std::string_view program, std::string_view what);
// "NAME: what (NAME --help gives the usage)" on standard error; returns Exit_Usage.
int Usage_Error(std::string_view program, std::string_view what);

// The words of a program's arguments joined into one line by single blanks, as the
// refinement programs hand their command line on: a word that holds a blank (a folder or
// file name with one) stands in double quotes, and Take_Command_Word takes it back whole.
// Trailing blanks of a word are dropped; the line is cut to limit characters.
std::string Join_Command_Words(const std::vector<std::string>& words, std::size_t limit);
// The first word of line, leading blanks skipped: a word that begins with a double quote
// is the text up to the next double quote (left-adjusted, the quotes dropped; with no
// closing quote it is blank and nothing is left), any other the text before the next
// blank. line becomes what follows the word, left-adjusted.
std::string Take_Command_Word(std::string& line);

// True when standard input is a terminal: only then does a prompt wait for an answer or a
// closing "Press <enter>" appear. Set_Terminal_Input replaces the answer (tests); nullopt
// restores the look at standard input.
bool Terminal_Input();
void Set_Terminal_Input(std::optional<bool> terminal);
// The input a console program's prompts read: std::cin at a terminal, otherwise an input
// that is at its end, so that every prompt takes its default at once.
std::istream& Console_Input();
// True when in is the terminal (std::cin at a terminal): the closing "Press <enter>" of a
// program that reads its answers from in is shown and waited for only then.
bool Is_Terminal(const std::istream& in);
// The closing prompt of a program that talks through units 5 and 6 (" => Press <enter> to
// finish "): at a terminal the prompt is written on unit 6 and one line read from unit 5,
// and true is returned; otherwise nothing is written or read.
bool Wait_For_Enter(std::string_view prompt);

}  // namespace osys
