/*
 * Screens a program's arguments, answers its help and version requests, joins and splits the
 * quoted words of a command line, and settles the status the program ends with. Standard_Options
 * is to run first: it stores the program's name in a function-local static, which
 * Checked_End_Status reads much later for its failure line. A second static can stand in for the
 * look at the terminal, and the prompt functions consult it before isatty.
 */
#include "platform/os/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "platform/units/unit_faults.h"
#include "platform/units/units.h"

#ifndef RVS_SUITE_VERSION
#define RVS_SUITE_VERSION "6.00"
#endif

namespace osys {
namespace {

std::string& Program_Name() {
  static std::string name;
  return name;
}

// Empty means ask isatty; true or false is the answer itself, so a stored false differs from
// nothing stored.
std::optional<bool>& Terminal_Override() {
  static std::optional<bool> t;
  return t;
}

// "-5", "-0.25", "-.5e3": a negative number given as an argument.
bool Is_Number(std::string_view w) {
  if (w.size() < 2 || w[0] != '-') return false;
  const std::string s(w);
  char* end = nullptr;
  std::strtod(s.c_str(), &end);
  // The whole word has to be used up, so "-5x" is an option. The test of the second character
  // keeps out "-inf" and "-nan", which strtod also reads as numbers.
  return end == s.c_str() + s.size() && (std::isdigit(static_cast<unsigned char>(s[1])) || s[1] == '.');
}

bool Listed(const std::vector<std::string_view>& list, std::string_view w, bool ignore_case) {
  auto same = [ignore_case](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const char x = ignore_case ? static_cast<char>(std::tolower(static_cast<unsigned char>(a[i]))) : a[i];
      const char y = ignore_case ? static_cast<char>(std::tolower(static_cast<unsigned char>(b[i]))) : b[i];
      if (x != y) return false;
    }
    return true;
  };
  for (std::string_view o : list)
    if (same(o, w)) return true;
  return false;
}

}  // namespace

std::string_view Suite_Version() { return RVS_SUITE_VERSION; }

std::string Version_Line(std::string_view program) {
  return std::string(program) + " (Rivano Suite) version " + std::string(Suite_Version());
}

std::optional<int> Standard_Options(const std::vector<std::string>& args, const Program_Usage& usage,
                                    std::ostream& out, std::ostream& err) {
  const std::string name(usage.name);
  Program_Name() = name;
  // Help and version first, wherever they stand: "prog FILE --help" still only helps.
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      for (std::string_view t : {usage.text, usage.notes}) {
        out << t;
        if (!t.empty() && t.back() != '\n') out << '\n';
      }
      out.flush();
      return Exit_Done;
    }
    if (a == "--version") {
      out << Version_Line(name) << '\n';
      out.flush();
      return Exit_Done;
    }
  }
  int words = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty word fall through to the count, as "-5" does.
    if (a.size() > 1 && a[0] == '-' && !Is_Number(a)) {
      if (Listed(usage.value_options, a, usage.ignore_case)) {
        if (i + 1 == args.size()) {
          err << name << ": the option " << a << " needs a value (" << name << " --help gives the usage)\n";
          return Exit_Usage;
        }
        // The value is stepped over unseen: it may begin with "-" and does not count as a word.
        // With -o in value_options, "-o -x a" gives words = 1.
        ++i;
        continue;
      }
      if (Listed(usage.options, a, usage.ignore_case)) continue;
      err << name << ": unknown option " << a << " (" << name << " --help gives the usage)\n";
      return Exit_Usage;
    }
    ++words;
  }
  if (usage.max_arguments >= 0 && words > usage.max_arguments) {
    err << name << ": too many arguments (" << name << " --help gives the usage)\n";
    return Exit_Usage;
  }
  return std::nullopt;
}

std::optional<int> Standard_Options(int argc, char** argv, const Program_Usage& usage) {
  // A write past the limit on the size of a file (ulimit -f) would end the program by the
  // signal, without a word and with the file cut: ignored, the write fails (EFBIG), and the
  // program says which file it could not write, as it does for a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Standard_Options(args, usage, std::cout, std::cerr);
}

int Checked_End_Status(int status) {
  units::Flush_All();
  std::cout.flush();
  // ferror also finds a write that failed earlier, when this flush has nothing left to report.
  const bool stdout_failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::cout.fail();
  // Tested after the flushing, so a failed run gets its output out too and keeps its own status.
  if (status != Exit_Done) return status;
  std::string what;
  if (const auto f = units::First_Write_Failure()) what = f->message;
  else if (stdout_failed) what = "Error writing to the standard output";
  if (what.empty()) return status;
  Error_Line(Program_Name().empty() ? std::string_view("program") : std::string_view(Program_Name()), what);
  return Exit_Failed;
}

void Error_Line(std::string_view program, std::string_view what) {
  // Keeps the two streams in order when both go to the same terminal or file.
  std::cout.flush();
  std::cerr << program << ": " << what << '\n';
  std::cerr.flush();
}

int Usage_Error(std::string_view program, std::string_view what) {
  Error_Line(program, std::string(what) + " (" + std::string(program) + " --help gives the usage)");
  return Exit_Usage;
}

std::string Join_Command_Words(const std::vector<std::string>& words, std::size_t limit) {
  std::string line;
  for (const std::string& w : words) {
    // For a word of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0: the word
    // becomes empty.
    std::string word = w.substr(0, w.find_last_not_of(' ') + 1);
    if (word.find(' ') != std::string::npos) word = "\"" + word + "\"";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += " " + word;
    // The first word brings a leading blank with it, which goes here; a line of blanks only is
    // emptied.
    line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    if (line.size() > limit) line.resize(limit);
  }
  return line;
}

std::string Take_Command_Word(std::string& line) {
  auto left = [](std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return std::string();
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
  };
  std::string s = left(line);
  std::string word;
  if (!s.empty() && s[0] == '"') {
    const std::size_t close = s.find('"', 1);
    if (close == std::string::npos) {
      line.clear();
      return {};
    }
    // For "a b" c, with the quotes, close is 4: the word is the 3 characters from 1, and line
    // becomes c.
    word = left(std::string_view(s).substr(1, close - 1));
    line = left(std::string_view(s).substr(close + 1));
    return word;
  }
  const std::size_t b = s.find(' ');
  word = s.substr(0, b);
  // b is npos when the word is the last one; b + 1 would then wrap to 0 and hand the word back
  // again.
  line = b == std::string::npos ? std::string() : left(std::string_view(s).substr(b + 1));
  return word;
}

bool Terminal_Input() {
  if (Terminal_Override()) return *Terminal_Override();
  return ::isatty(STDIN_FILENO) != 0;
}

void Set_Terminal_Input(std::optional<bool> terminal) { Terminal_Override() = terminal; }

std::istream& Console_Input() {
  if (Terminal_Input()) return std::cin;
  static std::istringstream at_end;
  return at_end;
}

bool Is_Terminal(const std::istream& in) {
  if (Terminal_Override()) return *Terminal_Override();
  // Compared by address: another stream is not the terminal even while standard input is one.
  return &in == &std::cin && ::isatty(STDIN_FILENO) != 0;
}

bool Wait_For_Enter(std::string_view prompt) {
  if (!Terminal_Input()) return false;
  units::Write_Partial(units::STDOUT_UNIT, prompt);
  // The read below blocks, so the prompt has to be out before it.
  units::Flush(units::STDOUT_UNIT);
  std::string answer;
  units::Read_Record(units::STDIN_UNIT, answer);   // the end of input returns at once
  return true;
}

}  // namespace osys
