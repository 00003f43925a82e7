// The runs of a reader on a copy of its files, for the tables of tests that write a form into
// a line of a valid file and run the reader as a user runs it (number_rule_test.cpp,
// list_forms_test.cpp): the copy, the line replaced, the program (or an in-process call of a
// reader that no program runs alone), and its outputs made comparable.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace reader_runs {

namespace fs = std::filesystem;

// What a run gave: its exit status, what it said (standard output and error, or a reader's
// messages) and the folder of its outputs.
struct Reader_Run {
  program_test::Run_Outcome outcome;
  fs::path folder;
  std::string text() const { return outcome.out + "\n" + outcome.err; }
};

// Where a reader's files come from and how it is run.
struct Reader_Files {
  std::vector<std::string> folders;   // copied into the run's folder, from the source root, in order
  std::string file;                   // the file whose line is replaced
  std::vector<std::string> command;   // program (in the bin folder) and arguments
  // A reader that no program runs alone, called on the file in the folder: its messages in
  // the outcome's text, the values it read written to the compared outputs.
  std::function<program_test::Run_Outcome(const fs::path& folder)> call = nullptr;
};

// The lines of a text, without their ends (a last line without one counts).
std::vector<std::string> Split_Lines(const std::string& text);

// The 1-based number of a line: the given one, or the first that begins with starts after
// its blanks, then after lines further on; 0 when none does.
int Line_Of(const std::vector<std::string>& lines, int line, const std::string& starts, int after = 0);

// The reader's file as its folders give it: the last folder that holds it.
fs::path Source_File(const Reader_Files& r);

// The bin folder of the programs run: RVS_NUMBER_RULE_BIN when set, else the build's.
fs::path Bin();

// The reader's folders copied into folder, the line line_number (1-based) of its file
// replaced by line (no line replaced when line_number is 0), and the reader run there.
Reader_Run Run_Reader(const Reader_Files& r, const fs::path& folder, int line_number, const std::string& line);
// The same with the text of the reader's file made what change makes of it (none: as it is).
Reader_Run Run_Reader_On(const Reader_Files& r, const fs::path& folder,
                         const std::function<std::string(const std::string&)>& change);

// An output as the run wrote it, without what differs from one run to the next: dates,
// times, the run's folder; the blanks and tabs between its words are one blank (an output
// that echoes the line read shows a tab where the other shows blanks).
std::string Comparable(const fs::path& file, const fs::path& folder);

}  // namespace reader_runs
