// Every number of a control file's data lines at the widths that fill or overflow the
// writer's usual fields: over the bundled examples and every control-file fixture the tests
// hold, each numeric word of the data lines (comment lines left out) is replaced by values
// such as -10.0, 100.0, -1000.25 and 12345.5 (-10, 1000 and 12345 for a word without a
// point), and the file is read and written as a run reads and saves it. Where the reader
// takes the value, the written text must read back: read again, it gives the same text, so
// that every number written reads back as the number it was written from (to the decimals
// written). A value the writer has no field for would be refused as a whole text
// (Overflow): there are none.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

namespace fs = std::filesystem;
using testing::Get_File;
using testing::Put_File;

// The control files: the examples and the fixtures of the tests (folders of their own, with
// the data and instrument files they name beside them).
std::vector<fs::path> Control_Files() {
  const fs::path src(RVS_SOURCE_DIR);
  std::vector<fs::path> v;
  for (const char* dir : {"examples", "refine", "editor/tests/data", "conformance/data"}) {
    if (!fs::exists(src / dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(src / dir)) {
      if (!e.is_regular_file() || e.path().extension() != ".pcr") continue;
      const std::string p = e.path().generic_string();
      if (std::string_view(dir) == "refine" && p.find("/tests/data/") == std::string::npos) continue;
      v.push_back(e.path());
    }
  }
  std::sort(v.begin(), v.end());
  return v;
}

struct Word {
  std::size_t line = 0;    // from 0
  std::size_t begin = 0, end = 0;
  bool integer = false;
};

bool Number_Word(std::string_view w, double* value = nullptr) {
  if (w.empty() || w.size() > 40) return false;
  const std::string s(w);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  if (std::none_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) return false;
  if (value) *value = v;
  return true;
}

std::vector<std::string> Split_Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The part of a line that is data: a comment line gives none, a line gives what precedes
// its "!" (a remark after the values).
std::string_view Data_Part(std::string_view line) {
  const std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos || line[at] == '!' || line[at] == '#') return {};
  const std::size_t bang = line.find('!');
  return bang == std::string_view::npos ? line : line.substr(0, bang);
}

// The numeric words of the data lines, but for the first line (the title).
std::vector<Word> Numeric_Words(const std::vector<std::string>& lines) {
  std::vector<Word> out;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view d = Data_Part(lines[i]);
    std::size_t k = 0;
    while (k < d.size()) {
      while (k < d.size() && (d[k] == ' ' || d[k] == '\t')) ++k;
      const std::size_t b = k;
      while (k < d.size() && d[k] != ' ' && d[k] != '\t') ++k;
      if (k > b && Number_Word(d.substr(b, k - b))) {
        const std::string_view w = d.substr(b, k - b);
        out.push_back({i, b, k, w.find_first_of(".eEdD") == std::string_view::npos});
      }
    }
  }
  return out;
}

// The numbers of the data lines of a text, each with the decimals it was written with.
struct Written_Number {
  double value;
  int decimals;
};
std::vector<Written_Number> Data_Numbers(const std::string& text) {
  std::vector<Written_Number> out;
  for (const auto& l : Split_Lines(text)) {
    std::istringstream w{std::string(Data_Part(l))};
    for (std::string x; w >> x;) {
      double v = 0;
      if (!Number_Word(x, &v)) continue;
      const std::size_t point = x.find('.');
      const std::size_t exp = x.find_first_of("eEdD");
      int decimals = 0;
      if (point != std::string::npos) decimals = static_cast<int>((exp == std::string::npos ? x.size() : exp) - point - 1);
      // An exponent form (G beyond its fixed range): the digits its mantissa shows.
      if (exp != std::string::npos) decimals -= std::atoi(x.c_str() + exp + 1);
      out.push_back({v, decimals});
    }
  }
  return out;
}

// How many numbers of the text's data lines are the value, to the decimals they show.
int Count_Of(const std::vector<Written_Number>& numbers, double v) {
  int n = 0;
  for (const auto& w : numbers) {
    const double tol = 0.5 * std::pow(10.0, -w.decimals) + 1e-9 * std::fabs(v);
    n += std::fabs(w.value - v) <= tol * 1.0001;
  }
  return n;
}

class Wide_Values : public testing::Pcr_Dir_Test {
 protected:
  // The files of the fixture's folder beside the text read (data, instrument and
  // reflection files): small ones copied, large ones as empty files of their name; no
  // control file of the folder is copied, so that nothing of the source tree is written.
  void Folder_Of(const fs::path& file) {
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
      if (!e.is_regular_file() || e.path().extension() == ".pcr") continue;
      const fs::path to = dir_ / e.path().filename();
      if (e.file_size() <= (1u << 20))
        fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing);
      else
        Put_File(to.string(), "");
    }
    for (const char* f : {"a.dat", "b.dat", "c.dat", "d.dat", "laue1.hkl", "laue2.hkl", "flux.his"})
      if (!fs::exists(dir_ / f)) Put_File((dir_ / f).string(), "");
    Pcr_Context() = Pcr_Run_Context{};
    Pcr_Context().Code = "run";
    Pcr_Context().Data_Name = fs::exists(file.parent_path() / (file.stem().string() + ".dat")) ? file.stem().string() : "a";
    Pcr_Context().Data_Ext = ".dat";
  }
};

// The values put in: they fill the usual fields of the writer, or overflow them.
constexpr const char* kRealFilling[] = {"-10.0", "100.0"};
constexpr const char* kRealOverflowing[] = {"-1000.25", "12345.5"};
constexpr const char* kIntegerFilling[] = {"-10", "1000"};
constexpr const char* kIntegerOverflowing[] = {"12345"};

TEST_F(Wide_Values, EveryNumberOfEveryDataLineReadsBack) {
  struct Outcome {
    int cases = 0, refused_by_reader = 0, not_taken = 0, read_back = 0;
    int overflow = 0, unreadable = 0, not_same_text = 0, value_lost = 0;   // value_lost: replaced by the reader
  } n;
  std::vector<std::string> faults;
  std::map<std::string, int> overflow_lines;   // the writer's refusals, by the line it refused
  std::map<std::string, int> fault_kinds;
  auto fault = [&](const std::string& what) {
    const std::string k = what.substr(what.find(':'));
    if (fault_kinds[k.substr(0, 40)]++ < (std::getenv("WIDE_ALL") ? 100000 : 3)) faults.push_back(what);
  };
  int files = 0;
  // The cases: each word of each kind of data line (its heading comment, the count of its
  // numbers and the word's place among them), in the first file that has it (the files
  // taken from the smallest up), with a value that fills a usual field and one that
  // overflows it, each in turn from its list.
  std::vector<fs::path> all = Control_Files();
  std::stable_sort(all.begin(), all.end(), [](const fs::path& a, const fs::path& b) { return fs::file_size(a) < fs::file_size(b); });
  std::set<std::string> kinds_seen;
  std::size_t turn = 0;
  for (const fs::path& file : all) {
    const std::string text = Get_File(file.string());
    const std::vector<std::string> lines = Split_Lines(text);
    const std::vector<Word> words = Numeric_Words(lines);
    struct Case {
      Word word;
      std::size_t place;
      std::vector<std::string> values;
    };
    std::vector<Case> cases;
    std::size_t word_of_line = 0;
    for (std::size_t w = 0; w < words.size(); ++w) {
      const Word& wd = words[w];
      word_of_line = w > 0 && words[w - 1].line == wd.line ? word_of_line + 1 : 0;
      std::size_t words_on_line = 0;
      for (const Word& o : words) words_on_line += o.line == wd.line;
      std::string heading;
      for (std::size_t i = wd.line; i-- > 0;)
        if (Data_Part(lines[i]).empty() && lines[i].find('!') != std::string::npos) {
          heading = ftext::Trimmed(lines[i]);
          break;
        }
      const std::string kind = heading + "|" + std::to_string(words_on_line) + "|" + std::to_string(word_of_line);
      if (!kinds_seen.insert(kind).second) continue;
      const std::size_t k = turn++;
      if (wd.integer)
        cases.push_back({wd, word_of_line, {kIntegerFilling[k % 2], kIntegerOverflowing[0]}});
      else
        cases.push_back({wd, word_of_line, {kRealFilling[k % 2], kRealOverflowing[k / 2 % 2]}});
    }
    if (cases.empty()) continue;
    Folder_Of(file);
    if (Read_Text(text) != 0) continue;   // a fixture of a refusal
    Pcr_Text base;
    if (!Compose_Control_File(base) || base.Overflow()) continue;
    ++files;
    const std::vector<Written_Number> base_numbers = Data_Numbers(base.Joined());
    for (const Case& c : cases) {
      const Word& wd = c.word;
      const std::size_t word_of_line = c.place;
      const std::vector<std::string>& values = c.values;
      for (std::size_t v = 0; v < values.size(); ++v) {
        std::vector<std::string> changed = lines;
        std::string& l = changed[wd.line];
        l = l.substr(0, wd.begin) + values[v] + l.substr(wd.end);
        std::string input;
        for (const auto& x : changed) input += x + "\n";
        const std::string where = file.filename().string() + " line " + std::to_string(wd.line + 1) + " word " +
                                  std::to_string(word_of_line + 1) + " = " + values[v];
        ++n.cases;
        if (Read_Text(input) != 0) {
          ++n.refused_by_reader;
          continue;
        }
        Pcr_Text first;
        if (!Compose_Control_File(first)) {
          ++n.refused_by_reader;
          continue;
        }
        if (first.Overflow()) {
          ++n.overflow;
          ++overflow_lines[file.filename().string() + ": " + ftext::Trimmed(first.Overflow_Line())];
          continue;
        }
        const std::string written = first.Joined();
        if (written == base.Joined()) {
          ++n.not_taken;
          continue;
        }
        if (Read_Text(written) != 0) {
          ++n.unreadable;
          fault(where + ": the written text is refused: " + testing::Msg(1) + " / " + testing::Msg(2));
          continue;
        }
        Pcr_Text second;
        Compose_Control_File(second);
        if (second.Joined() != written) {
          ++n.not_same_text;
          const auto a = Split_Lines(written), b = Split_Lines(second.Joined());
          std::size_t i = 0;
          while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
          fault(where + ": written again differs at line " + std::to_string(i + 1) + ":\n  " + (i < a.size() ? a[i] : "") +
                "\n  " + (i < b.size() ? b[i] : ""));
          continue;
        }
        // The text reads back to itself: the model read from it writes the same numbers, to
        // the decimals written, as the model it was written from (the writer rounds, it
        // never cuts a value to its field). The value put in is then on a data line, unless
        // the reader put another in its place (a count beyond its limit, a default for a
        // value out of range), which the written text keeps as well.
        const double value = std::strtod(values[v].c_str(), nullptr);
        if (Count_Of(Data_Numbers(written), value) <= Count_Of(base_numbers, value)) {
          ++n.value_lost;
          std::string diff;
          if (std::getenv("WIDE_DEBUG")) {
            const auto a = Split_Lines(base.Joined()), b = Split_Lines(written);
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
              if (a[i] != b[i]) {
                diff = "\n   base:    " + a[i] + "\n   written: " + b[i];
                break;
              }
          }
          fault(where + ": replaced by the reader" + diff);
          continue;
        }
        ++n.read_back;
      }
    }
  }
  std::ostringstream report;
  report << files << " files, " << kinds_seen.size() << " kinds of word, " << n.cases << " cases: " << n.read_back << " read back, " << n.refused_by_reader
         << " refused by the reader, " << n.not_taken << " not kept by the reader, " << n.overflow
         << " refused by the writer (Overflow), " << n.unreadable << " written but refused, " << n.not_same_text
         << " written again otherwise, " << n.value_lost << " replaced by the reader\n";
  for (const auto& [line, count] : overflow_lines) report << "  Overflow x" << count << ": " << line << "\n";
  for (const auto& f : faults) report << "  " << f << "\n";
  std::cout << report.str();
  EXPECT_GT(files, 30);
  EXPECT_GT(kinds_seen.size(), 1500u);
  EXPECT_GT(n.read_back, 1000);
  EXPECT_EQ(n.unreadable, 0) << report.str();
  EXPECT_EQ(n.not_same_text, 0) << report.str();
  EXPECT_EQ(n.overflow, 0) << report.str();
}

}  // namespace
}  // namespace rivano
