#include "tests/reader_runs.h"

#include <cstdlib>
#include <fstream>
#include <regex>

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
  if (!cur.empty()) l.push_back(cur);
  return l;
}

int Line_Of(const std::vector<std::string>& lines, int line, const std::string& starts, int after) {
  if (line > 0) return line;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t b = lines[i].find_first_not_of(" \t");
    if (b != std::string::npos && lines[i].compare(b, starts.size(), starts) == 0) return static_cast<int>(i) + 1 + after;
  }
  return 0;
}

fs::path Source_File(const Reader_Files& r) {
  fs::path found;
  for (const std::string& f : r.folders)
    if (fs::exists(fs::path(RVS_SOURCE_DIR) / f / r.file)) found = fs::path(RVS_SOURCE_DIR) / f / r.file;
  return found;
}

fs::path Bin() {
  const char* other = std::getenv("RVS_NUMBER_RULE_BIN");
  return other && *other ? fs::path(other) : fs::path(RVS_BIN_DIR);
}

Reader_Run Run_Reader(const Reader_Files& r, const fs::path& folder, int line_number, const std::string& line) {
  fs::create_directories(folder);
  for (const std::string& f : r.folders)
    fs::copy(fs::path(RVS_SOURCE_DIR) / f, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  if (line_number > 0) {
    std::vector<std::string> lines = Split_Lines(Slurp((folder / r.file).string()));
    lines[static_cast<std::size_t>(line_number - 1)] = line;
    std::ofstream out(folder / r.file, std::ios::binary);
    for (const std::string& l : lines) out << l << '\n';
  }
  if (r.call) return {r.call(folder), folder};
  Run_Request q;
  q.working_directory = folder.string();
  q.input = Stdin_Kind::Closed;
  q.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RVS_KIT_SCRIPT", "RVS_KIT_TRANSCRIPT"};
  const fs::path bin = Bin();
  q.set = {{"HOME", (folder / "home").string()}, {"RIVANO", bin.parent_path().string()}, {"PATH", bin.string() + ":/usr/bin:/bin"}};
  fs::create_directories(folder / "home");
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
    out += std::regex_replace(std::regex_replace(l, clock, "#"), blanks, " ") + "\n";
  }
  return out;
}

}  // namespace reader_runs
