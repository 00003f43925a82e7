// The forms of a list-directed line, the same values whatever form the line takes: for every
// reader whose lines are read list-directed, in free format or "separated by blanks or
// commas", each form such a read takes (commas between the values, a repeat count, nulls and
// a slash where the variables already hold the file's values, a text after the values) is
// written into one line of a copy of a valid file, and the reader, run as a user runs it,
// must read it to the same outputs as the file with blanks between its values, exit status
// and all, and say nothing the blank-separated file does not make it say. Where the reader
// passes over the rest of the line, a number more on it must be told, naming the file and
// the line (a decimal comma, "1,5" for 1.5, makes one value two).
//
// A second table holds the readings that fall back to a value the line does not give (a
// default, or the value kept from before): each is made to fall back, and the run must say
// so on the screen and in the listing, naming the file and the line, and go on.
//
// A reader joins the table of Readers() with one line: its files, the line and the words of
// it that are the values read, what its Part allows (nulls, a slash, a text or a number more
// after the values), the command that reads it and the outputs compared. A fallback joins
// Fallbacks() the same way, with the line written to make it fall back and the words that the
// run must say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/reader_runs.h"
#include "tests/run_program.h"

namespace fs = std::filesystem;
using program_test::Slurp;
using reader_runs::Comparable;
using reader_runs::Reader_Files;
using reader_runs::Reader_Run;
using reader_runs::Split_Lines;

namespace {

// ------------------------------------------------------------------ the readers
struct Line_At {
  int line = 0;             // its number, or
  std::string starts = {};  // the first line that begins with this after its blanks,
  int after = 0;            // then this many lines further on
};

struct Reader {
  std::string name;
  Reader_Files files;
  Line_At at;
  int first = 1;                   // the first word of the line that is a value read (after a keyword)
  int values = 0;                  // how many words from first on are values read (0: the rest of the line)
  std::vector<int> nullable = {};  // values (1-based) whose variables hold the file's value before the read
  bool slash = false;              // a slash may end the line's values from the first of the last nullable run on
  bool text_after = false;         // a text after the values is passed over
  bool number_after = false;       // a number after the values is passed over, and told
  std::vector<std::string> compare = {};   // outputs that every form must leave as they are
  std::string listing = {};        // where a note must stand besides the screen (the run's listing)
  std::string line = {};           // the line, blank-separated, in place of the file's (values the defaults do not give)
};

const std::vector<Reader>& Readers() {
  const std::string pat = "tests/data/number_rule/patterns";
  const auto rivanoc = [](std::vector<std::string> folders, std::string file, std::string code) {
    return Reader_Files{std::move(folders), std::move(file), {"rivanoc", code}};
  };
  static const std::vector<Reader> r = {
      {"W_PAT line", rivanoc({"examples/joint"}, "joint.pcr", "joint"), {.starts = "W_PAT"}, 2, 0, {2}, true, false, true,
       {"joint.sum", "joint_1.prf", "joint_2.prf"}, "joint.out", "W_PAT   3.000 1.000"},
      {"NPATT line", rivanoc({"examples/joint"}, "joint.pcr", "joint"), {.starts = "NPATT"}, 2, 3, {2}, false, true, true,
       {"joint.sum", "joint_1.prf"}, "joint.out", "NPATT      2       1 0 <- Flags for patterns (1:refined, 0: excluded)"},
      {"resolution file, U V W X Y Z", rivanoc({"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf", "rutile"),
       {.starts = "0.0120"}, 1, 6, {5, 6}, true, true, true, {"rutile.prf", "rutile.sum"}, "rutile.out"},
      {"resolution file, WAVE", rivanoc({"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf", "rutile"),
       {.starts = "WAVE"}, 2, 3, {}, false, true, true, {"rutile.prf", "rutile.sum"}, "rutile.out"},
      {"free format (Ins 0), range", rivanoc({"examples/rutile"}, "rutile.dat", "rutile"), {.line = 1}, 1, 3, {}, false, true,
       false, {"rutile.prf", "rutile.sum"}},
      {"free format (Ins 0), intensities", rivanoc({"examples/rutile"}, "rutile.dat", "rutile"), {.line = 10}, 1, 0, {}, false,
       false, false, {"rutile.prf", "rutile.sum"}},
      {"background file (.bac), values", rivanoc({"examples/rutile", "tests/data/number_rule/bac"}, "rutile.bac", "rutile"),
       {.line = 50}, 1, 0, {}, false, false, false, {"rutile.prf", "rutile.sum"}},
      {"WGHT line", rivanoc({"examples/rutile", "tests/data/list_forms/wght"}, "rutile.pcr", "rutile"), {.starts = "WGHT"}, 2, 6,
       {2, 3, 4, 5}, false, false, true, {"rutile.prf", "rutile.sum"}, "rutile.out",
       "WGHT    0.1000   0.0000   0.0000   0.0000   0.0000   0.3333  refine"},
      {"UXD header value (Ins 9)", rivanoc({pat}, "ins9.uxd", "ins9"), {.starts = "_STEPSIZE"}, 2, 1, {}, false, true, true,
       {"ins9.prf"}, "ins9.out", "_STEPSIZE= 0.02"},
      {"range line (Ins 4)", rivanoc({pat}, "ins4.dat", "ins4"), {.line = 3}, 1, 3, {}, false, true, true, {"ins4.prf"},
       "ins4.out"},
      {"Laue raw intensities", rivanoc({"refine/sxtal/tests/data"}, "laue_set1.int", "sx_laue"), {.line = 3}, 1, 0, {}, false,
       true, true, {"sx_laue.sum"}, "sx_laue.out"},
  };
  return r;
}

// ------------------------------------------------------------------ the forms
// The words of a line and the blanks before each.
struct Words {
  std::vector<std::string> lead, word;
  std::string tail;   // blanks after the last word
};

Words Split_Words(const std::string& line) {
  Words w;
  std::size_t p = 0;
  while (p < line.size()) {
    const std::size_t b = line.find_first_not_of(" \t", p);
    if (b == std::string::npos) {
      w.tail = line.substr(p);
      break;
    }
    const std::size_t e = std::min(line.find_first_of(" \t", b), line.size());
    w.lead.push_back(line.substr(p, b - p));
    w.word.push_back(line.substr(b, e - b));
    p = e;
  }
  return w;
}

struct Form {
  std::string name;
  std::string line;
  bool told = false;   // the run must tell the line (a number more after the values)
};

// The line of the reader with its values v (the words first .. first+n-1) written as
// joined gives them, the words before and after them as they stand.
std::string With_Values(const Words& w, int first, int n, const std::string& values) {
  std::string out;
  for (int k = 0; k < first - 1; ++k) out += w.lead[static_cast<std::size_t>(k)] + w.word[static_cast<std::size_t>(k)];
  out += w.lead[static_cast<std::size_t>(first - 1)] + values;
  for (std::size_t k = static_cast<std::size_t>(first - 1 + n); k < w.word.size(); ++k) out += w.lead[k] + w.word[k];
  return out + w.tail;
}

std::vector<Form> Forms(const Reader& r, const std::string& line) {
  const Words w = Split_Words(line);
  const int n = r.values > 0 ? r.values : static_cast<int>(w.word.size()) - r.first + 1;
  std::vector<std::string> v(w.word.begin() + r.first - 1, w.word.begin() + r.first - 1 + n);
  const auto joined = [&](const std::vector<std::string>& items, const std::string& sep) {
    std::string s;
    for (std::size_t k = 0; k < items.size(); ++k) s += (k ? sep : "") + items[k];
    return s;
  };
  std::vector<Form> f;
  f.push_back({"commas", With_Values(w, r.first, n, joined(v, ","))});
  f.push_back({"commas and blanks", With_Values(w, r.first, n, joined(v, " , "))});
  f.push_back({"a comma after the last value", With_Values(w, r.first, n, joined(v, " ") + ",")});
  {
    std::vector<std::string> one = v;
    one[0] = "1*" + one[0];
    f.push_back({"a repeat count of 1", With_Values(w, r.first, n, joined(one, " "))});
  }
  for (std::size_t k = 0; k + 1 < v.size(); ++k)
    if (v[k] == v[k + 1]) {
      std::vector<std::string> two(v.begin(), v.begin() + static_cast<long>(k));
      two.push_back("2*" + v[k]);
      two.insert(two.end(), v.begin() + static_cast<long>(k) + 2, v.end());
      f.push_back({"a repeat count of 2", With_Values(w, r.first, n, joined(two, " "))});
      break;
    }
  if (!r.nullable.empty()) {
    std::vector<std::string> nulls = v;
    for (int k : r.nullable) nulls[static_cast<std::size_t>(k - 1)] = "";
    std::string s;   // a null is nothing between two commas; one at the end needs its comma after it
    for (std::size_t k = 0; k < nulls.size(); ++k) s += (k ? "," : "") + nulls[k];
    if (nulls.back().empty()) s += ",";
    f.push_back({"nulls", With_Values(w, r.first, n, s)});
    // The last run of nulls as r*.
    int from = r.nullable.back(), count = 1;
    while (count < static_cast<int>(r.nullable.size()) &&
           r.nullable[r.nullable.size() - 1 - static_cast<std::size_t>(count)] == from - 1)
      --from, ++count;
    if (r.nullable.back() == n) {
      std::vector<std::string> star(v.begin(), v.begin() + from - 1);
      star.push_back(std::to_string(count) + "*");
      f.push_back({"nulls as a repeat count", With_Values(w, r.first, n, joined(star, " "))});
      if (r.slash) {
        std::vector<std::string> cut(v.begin(), v.begin() + from - 1);
        cut.push_back("/");
        f.push_back({"a slash", With_Values(w, r.first, n, joined(cut, " "))});
      }
    }
  }
  if (r.text_after) f.push_back({"a text after the values", With_Values(w, r.first, n, joined(v, " ") + "   ! a note")});
  if (r.number_after) f.push_back({"a number more", With_Values(w, r.first, n, joined(v, " ") + " 7"), true});
  return f;
}

// The lines of a text that warn.
std::multiset<std::string> Warnings(const std::string& text) {
  std::multiset<std::string> w;
  for (const std::string& l : Split_Lines(text))
    if (l.find("WARNING") != std::string::npos) w.insert(l);
  return w;
}

bool Names_Line(const std::string& text, const std::string& file, int line) {
  const std::regex re("line " + std::to_string(line) + " of [^ ]*" + std::regex_replace(file, std::regex(R"([.])"), R"(\.)"));
  return std::regex_search(text, re);
}

class List_Forms : public ::testing::TestWithParam<std::size_t> {};

TEST_P(List_Forms, EveryFormReadsAsTheBlankSeparatedLine) {
  const Reader& r = Readers()[GetParam()];
  const fs::path root = fs::path(testing::TempDir()) / ("list_forms_" + std::to_string(GetParam()));
  fs::remove_all(root);
  const fs::path source = reader_runs::Source_File(r.files);
  ASSERT_FALSE(source.empty()) << r.name << ": no " << r.files.file;
  const std::vector<std::string> fresh = Split_Lines(Slurp(source.string()));
  const int n = reader_runs::Line_Of(fresh, r.at.line, r.at.starts, r.at.after);
  ASSERT_GT(n, 0) << r.name << ": no line";
  const std::string line = r.line.empty() ? fresh[static_cast<std::size_t>(n - 1)] : r.line;
  const Reader_Run base = reader_runs::Run_Reader(r.files, root / "base" / "run", r.line.empty() ? 0 : n, line);
  ASSERT_EQ(base.outcome.status, 0) << r.name << " does not read its own file\n" << base.text();
  int k = 0;
  for (const Form& f : Forms(r, line)) {
    SCOPED_TRACE(r.name + ", " + f.name + ": '" + f.line + "'");
    const Reader_Run run = reader_runs::Run_Reader(r.files, root / ("f" + std::to_string(++k)) / "run", n, f.line);
    ASSERT_EQ(run.outcome.status, base.outcome.status) << run.text();
    for (const std::string& out : r.compare)
      EXPECT_EQ(Comparable(run.folder / out, run.folder), Comparable(base.folder / out, base.folder)) << out << " differs";
    if (!f.told) {
      EXPECT_EQ(Warnings(run.text()), Warnings(base.text())) << run.text();
      continue;
    }
    EXPECT_TRUE(Names_Line(run.text(), r.files.file, n)) << "the run does not tell line " << n << "\n" << run.text();
    if (!r.listing.empty()) {
      EXPECT_TRUE(Names_Line(Slurp((run.folder / r.listing).string()), r.files.file, n)) << r.listing << " does not tell it";
    }
  }
  fs::remove_all(root);
}

std::string Test_Name(const std::string& s) {
  std::string t;
  for (char c : s) t += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return t;
}

INSTANTIATE_TEST_SUITE_P(Readers, List_Forms, ::testing::Range<std::size_t>(0, Readers().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return Test_Name(Readers()[i.param].name); });

// ------------------------------------------------------------------ the fallbacks
struct Fallback {
  std::string name;
  Reader_Files files;
  Line_At at;
  std::string line;                 // written in its place
  std::vector<std::string> says;    // what the run must say (each on the screen, and in the listing)
  std::string listing = {};
};

const std::vector<Fallback>& Fallbacks() {
  const auto rivanoc = [](std::vector<std::string> folders, std::string file, std::string code) {
    return Reader_Files{std::move(folders), std::move(file), {"rivanoc", code}};
  };
  static const std::vector<Fallback> f = {
      {"W_PAT weights that cannot be read", rivanoc({"examples/joint"}, "joint.pcr", "joint"), {.starts = "W_PAT"},
       "W_PAT   1.000 x", {"line 3 of joint.pcr", "W_PAT", "'x' is no number", "every weight is taken as 1.0"}, "joint.out"},
      {"NPATT flags that cannot be read", rivanoc({"examples/joint"}, "joint.pcr", "joint"), {.starts = "NPATT"},
       "NPATT      2       1 x", {"line 2 of joint.pcr", "pattern flags", "every pattern is refined"}, "joint.out"},
      {"a WGHT line that cannot be read", rivanoc({"examples/rutile", "tests/data/list_forms/wght"}, "rutile.pcr", "rutile"),
       {.starts = "WGHT"}, "WGHT    0.1000   0.0000   x   0.0000   0.0000   0.3333  fixed",
       {"line 4 of rutile.pcr: the WGHT line cannot be read ('x' is no number): the coefficients are taken as 0.1 0 0 0 0 "
        "0.3333333, fixed"},
       "rutile.out"},
      {"no WGHT line after Iwg 3", rivanoc({"examples/rutile", "tests/data/list_forms/wght"}, "rutile.pcr", "rutile"),
       {.starts = "WGHT"}, "!", {"line 6 of rutile.pcr: pattern 1 has Iwg 3, and this line is no WGHT line"}, "rutile.out"},
      {"the Chi2 of the previous run", rivanoc({"examples/rutile"}, "rutile.pcr", "rutile"), {.line = 2},
       "! Current global Chi2 (Bragg contrib.) = x",
       {"line 2 of rutile.pcr: the Chi2 of the previous run cannot be read ('x' is no number): it stays"}, "rutile.out"},
      {"a resolution keyword line that cannot be read",
       rivanoc({"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf", "rutile"), {.starts = "WAVE"},
       "WAVE 1.540560 1.544390", {"rutile.irf: the WAVE line cannot be read (it holds fewer than 3 values): it is not used"},
       "rutile.out"},
      {"a second resolution line that cannot be read",
       rivanoc({"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf", "rutile"), {.starts = "0.0120"},
       "   0.0120  -0.0080   0.0045   0.012   0.000   0.000\n   0.0120  -0.0080",
       {"rutile.irf: the second resolution line cannot be read (it holds fewer than 6 values): the second wavelength "
        "takes the U V W X Y Z of the first"},
       "rutile.out"},
      {"a temperature after TSAMP (Ins 0)", rivanoc({"examples/rutile"}, "rutile.dat", "rutile"), {.line = 1},
       "       10.000000        0.020000      130.000000   TSAMP x",
       {"line 1 of rutile.dat: the temperature after TSAMP cannot be read: it is taken as 0"}, "rutile.out"},
  };
  return f;
}

class Fallbacks_Said : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Fallbacks_Said, TheValueTakenIsTold) {
  const Fallback& c = Fallbacks()[GetParam()];
  const fs::path root = fs::path(testing::TempDir()) / ("fallback_" + std::to_string(GetParam()));
  fs::remove_all(root);
  const std::vector<std::string> fresh = Split_Lines(Slurp(reader_runs::Source_File(c.files).string()));
  const int n = reader_runs::Line_Of(fresh, c.at.line, c.at.starts, c.at.after);
  ASSERT_GT(n, 0) << c.name << ": no line";
  const Reader_Run run = reader_runs::Run_Reader(c.files, root / "run", n, c.line);
  EXPECT_EQ(run.outcome.status, 0) << run.text();
  const std::string listing = c.listing.empty() ? std::string() : Slurp((run.folder / c.listing).string());
  for (const std::string& s : c.says) {
    EXPECT_NE(run.outcome.out.find(s), std::string::npos) << "the screen does not say '" << s << "'\n" << run.outcome.out;
    if (!c.listing.empty()) {
      EXPECT_NE(listing.find(s), std::string::npos) << c.listing << " does not say '" << s << "'";
    }
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Fallbacks, Fallbacks_Said, ::testing::Range<std::size_t>(0, Fallbacks().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) { return Test_Name(Fallbacks()[i.param].name); });

}  // namespace
