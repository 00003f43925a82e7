/*
 * Copies a reader's folders into a run folder, optionally rewrites one file there, runs the reader
 * and makes its outputs comparable. Run_Reader turns a line replacement into a change of the whole
 * text and passes it to Run_Reader_On, which does the copying, the change and the run. The reader
 * is either called in this process or started through program_test::Run with a controlled
 * environment. Comparable is applied to output files afterwards, with the same folder that the run
 * used.
 */
#include "tests/reader_runs.h"

#include <cstdlib>
#include <fstream>
#include <regex>

#include "platform/text/line_text.h"
#include "platform/units/units.h"

namespace reader_runs {

using program_test::Run_Request;
using program_test::Slurp;
using program_test::Stdin_Kind;

std::vector<std::string> Split_Lines(const std::string& text) {
  std::vector<std::string> l;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      l.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // "a\nb" and "a\nb\n" both give two lines, while "a\n\n" gives "a" and an empty line.
  if (!cur.empty()) l.push_back(cur);
  return l;
}

int Line_Of(const std::vector<std::string>& lines, int line, const std::string& starts, int after) {
  if (line > 0) return line;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t b = lines[i].find_first_not_of(" \t");
    // With lines "" and "  CELL 5", starts "CELL" and after 1, the match is at index 1, so the
    // result is 3. The npos test comes first because compare throws on a position past the end.
    if (b != std::string::npos && lines[i].compare(b, starts.size(), starts) == 0) return static_cast<int>(i) + 1 + after;
  }
  return 0;
}

fs::path Source_File(const Reader_Files& r) {
  fs::path found;
  // The last match wins, as in Run_Reader_On, where later folders overwrite earlier copies. The
  // path stays empty when no folder holds the file.
  for (const std::string& f : r.folders)
    if (fs::exists(fs::path(RVS_SOURCE_DIR) / f / r.file)) found = fs::path(RVS_SOURCE_DIR) / f / r.file;
  return found;
}

fs::path Bin() {
  const char* other = std::getenv("RVS_NUMBER_RULE_BIN");
  return other && *other ? fs::path(other) : fs::path(RVS_BIN_DIR);
}

Reader_Run Run_Reader(const Reader_Files& r, const fs::path& folder, int line_number, const std::string& line) {
  if (line_number <= 0) return Run_Reader_On(r, folder, nullptr);
  return Run_Reader_On(r, folder, [&](const std::string& text) {
    std::vector<std::string> lines = Split_Lines(text);
    // line_number must not exceed the file's line count. The replacement may itself hold a '\n'
    // and so become several lines.
    lines[static_cast<std::size_t>(line_number - 1)] = line;
    std::string out;
    for (const std::string& l : lines) out += l + '\n';
    return out;
  });
}

Reader_Run Run_Reader_On(const Reader_Files& r, const fs::path& folder,
                         const std::function<std::string(const std::string&)>& change) {
  fs::create_directories(folder);
  for (const std::string& f : r.folders)
    fs::copy(fs::path(RVS_SOURCE_DIR) / f, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  if (change) {
    // The text is read before the stream below opens, since opening truncates the same file; the
    // block's end closes it before the reader runs.
    const std::string text = change(Slurp((folder / r.file).string()));
    std::ofstream out(folder / r.file, std::ios::binary);
    out << text;
  }
  if (r.call) {
    // A block of NULs that ends a file is told as a program tells it, on its standard error.
    std::string told;
    units::Set_Nul_Tail_Reporter([&told](const std::string& file, long long line, long long nuls) {
      told += " => WARNING: " + ftext::Nul_Tail_Note(file, line, nuls) + "\n";
    });
    Reader_Run run{r.call(folder), folder};
    // The reporter holds a reference to the local told, so it must be removed before this block
    // returns.
    units::Set_Nul_Tail_Reporter(nullptr);
    run.outcome.err += told;
    return run;
  }
  Run_Request q;
  q.working_directory = folder.string();
  q.input = Stdin_Kind::Closed;
  q.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RVS_KIT_SCRIPT", "RVS_KIT_TRANSCRIPT"};
  const fs::path bin = Bin();
  q.set = {{"HOME", (folder / "home").string()}, {"RIVANO", bin.parent_path().string()}, {"PATH", bin.string() + ":/usr/bin:/bin"}};
  fs::create_directories(folder / "home");
  // Without a call, command needs at least the program's name.
  q.argv = {(bin / r.command[0]).string()};
  q.argv.insert(q.argv.end(), r.command.begin() + 1, r.command.end());
  q.timeout_seconds = 120;
  return {program_test::Run(q), folder};
}

std::string Comparable(const fs::path& file, const fs::path& folder) {
  static const std::regex clock(R"(\d\d/\d\d/\d\d\d\d|\d\d:\d\d:\d\d(\.\d+)?|CPU.time.*|CPU.seconds.*|\d+\.\d+ minutes|\d+\.\d+ seconds)",
                                std::regex::icase);
  static const std::regex blanks("[ \t]+");
  std::string out;
  for (std::string l : Split_Lines(Slurp(file.string()))) {
    for (std::size_t at; (at = l.find(folder.string())) != std::string::npos;) l.replace(at, folder.string().size(), "DIR");
    // "Date: 01/02/2024   10:11:12.5" becomes "Date: # #"; a CPU time match takes the rest of its
    // line.
    out += std::regex_replace(std::regex_replace(l, clock, "#"), blanks, " ") + "\n";
  }
  return out;
}

}  // namespace reader_runs
