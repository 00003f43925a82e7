// Runs a program of the suite as a user would from a shell, for the tests of this folder.
#pragma once

#include <string>
#include <vector>

namespace program_test {

enum class Stdin_Kind {
  Closed,     // standard input is closed
  Open_Pipe,  // a pipe that stays open and never brings a line (a wait on it never ends)
  Text,       // the text given is what standard input reads
};

struct Run_Request {
  std::vector<std::string> argv;          // argv[0]: the program's path
  std::string working_directory;
  Stdin_Kind input = Stdin_Kind::Closed;
  std::string input_text;
  std::vector<std::string> unset;         // environment variables taken away
  std::vector<std::pair<std::string, std::string>> set;   // and set
  int timeout_seconds = 60;
};

struct Run_Outcome {
  int status = -1;          // the exit status (128 + signal when killed)
  bool timed_out = false;   // killed after the timeout: it waited
  std::string out, err;
};

Run_Outcome Run(const Run_Request& request);

// The lines of a text, without their ends (a last line without an end counts).
std::vector<std::string> Lines(const std::string& text);
// A file's bytes; empty when it cannot be read.
std::string Slurp(const std::string& path);
// A message of a reader called on a file of the folder as a run in that folder says it: every
// "folder/" taken out, so that the file is named without the folder.
std::string Without_Folder(std::string text, const std::string& folder);

}  // namespace program_test
