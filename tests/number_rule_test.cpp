// One rule for the numbers of every reader: each token of tests/data/number_tokens.txt (what
// Python's float() makes of it beside it, scripts/make-number-tokens) written into a numeric
// field of each reader's file, and the reader run on it as a user runs it. A token float()
// refuses, NaN, an infinity and a value beyond a 4-byte real must be refused with a message
// that names the file, the line (and in fixed columns the column) and the token; a tab in a
// free-format line must read as the blank it stands for (every output as with the blank),
// and among fixed columns be refused naming the column. Where the line is read list-directed,
// a comma parts two values: "1,5" is read as 1 and 5, the line told with a question about a
// decimal comma, or refused by their count.
//
// A reader joins the table of Readers() with one line: the folder of its files, the file and
// field the tokens go into, the command that reads it and the outputs compared.
//
// RVS_NUMBER_RULE_BIN names another bin folder to run (the folder above it is the RIVANO
// folder of the data files), and RVS_NUMBER_RULE_REPORT=1 prints what each reader did with
// each token: how the table was measured on an earlier build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/reader_calls.h"
#include "tests/reader_runs.h"
#include "tests/run_program.h"

namespace fs = std::filesystem;
using program_test::Run_Outcome;
using program_test::Run_Request;
using program_test::Slurp;
using program_test::Stdin_Kind;

namespace {

// ------------------------------------------------------------------ the tokens
struct Token {
  std::string text;     // as written into the field
  std::string python;   // float()'s repr, or "error"
  bool real4 = false;   // float()'s value is a finite 4-byte real
  bool tab() const { return text == "\t"; }
  std::string shown() const { return tab() ? "a tab" : "'" + text + "'"; }
};

std::vector<Token> Tokens() {
  std::ifstream in(std::string(RVS_SOURCE_DIR) + "/tests/data/number_tokens.txt");
  std::vector<Token> t;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    Token k;
    std::string real4;
    std::getline(f, k.text, '\t');
    std::getline(f, k.python, '\t');
    std::getline(f, real4, '\t');
    if (k.text == "\\t") k.text = "\t";
    k.real4 = real4 == "yes";
    t.push_back(k);
  }
  return t;
}

// ------------------------------------------------------------------ the readers
// Where the token goes: a line of the file (its number, or the first that begins with
// `starts` after its blanks, then `after` lines further), and in it a free-format word
// (1-based, counted after the first `prefix` of the line) or a field of columns (first column
// and width, 1-based: a fixed-column field, or with free_columns a value of a free-format
// line that stands between commas).
struct Field {
  int line = 0;
  std::string starts;
  int after = 0;
  int word = 0;
  std::string prefix;
  int column = 0, width = 0;
  bool free_columns = false;
  // The line is read list-directed: a comma parts two values, so that "1,5" is the two
  // values 1 and 5, which the reader may take (exit 0, telling the line and asking whether a
  // decimal comma is meant) or refuse by their count.
  bool list = false;
  bool fixed() const { return column > 0 && !free_columns; }
};

using reader_runs::Comparable;
using reader_runs::Reader_Run;
using reader_runs::Split_Lines;

struct Reader {
  std::string name;                      // what the table calls it
  std::vector<std::string> folders;      // copied into the run's folder, from the source root, in order
  std::string file;                      // the file the tokens go into
  Field field;
  std::vector<std::string> command;      // program (in the bin folder) and arguments
  std::vector<std::string> compare;      // outputs that a tab for a blank must leave as they are
  // A reader that no program runs alone, called here on the file in the folder: its
  // messages in the outcome's text, the values it read written to the compared outputs.
  std::function<Run_Outcome(const fs::path& folder)> call = nullptr;
};

using reader_calls::Grafel_Irf_Reader;
using reader_calls::Grafel_Prf_Reader;
using reader_calls::Lumeno_Reader;
using reader_calls::Magnetic_Cif_Reader;
using reader_calls::Selvane_Keyword_Reader;
using reader_calls::Selvane_List_Reader;
using reader_calls::Sxtal_Numor_Reader;

// The readers. The free format: a tab parts values as a blank does. Fixed columns: refused
// naming the column.
const std::vector<Reader>& Readers() {
  const std::string pat = "tests/data/number_rule/patterns";
  const auto ins = [&](const std::string& name, const std::string& code, const std::string& file, Field f) {
    return Reader{name, {pat}, file, f, {"rivanoc", code}, {code + ".prf"}};
  };
  static const std::vector<Reader> r = {
      {"control file", {"examples/rutile"}, "rutile.pcr", {.starts = "O      O", .word = 3}, {"rivanoc", "rutile"},
       {"rutile.prf", "rutile.sum"}},
      {"free format (Ins 0)", {"examples/rutile"}, "rutile.dat", {.line = 10, .word = 3, .list = true}, {"rivanoc", "rutile"},
       {"rutile.prf", "rutile.sum"}},
      ins("two-axis counts (Ins 1)", "ins1", "ins1.dat", {.line = 2, .column = 11, .width = 6}),
      ins("old cell counts (Ins 2)", "ins2", "ins2.dat", {.line = 6, .column = 14, .width = 6}),
      ins("run file (Ins 3)", "ins3", "ins3.dat", {.line = 6, .column = 23, .width = 8}),
      ins("blocked sigmas (Ins 4)", "ins4", "ins4.dat", {.line = 4, .column = 9, .width = 8}),
      ins("raw segments (Ins -4)", "insm4", "insm4.dat", {.line = 4, .column = 25, .width = 7}),
      ins("two-axis sigmas (Ins 5)", "ins5", "ins5.dat", {.line = 6, .word = 2, .list = true}),
      ins("summed monitors (Ins 6)", "ins6", "ins6.dat", {.line = 5, .column = 11, .width = 6}),
      ins("triplets (Ins 7)", "ins7", "ins7.dat", {.line = 2, .column = 9, .width = 8}),
      ins("DMC and HRPT (Ins 8)", "ins8", "ins8.dat", {.line = 4, .column = 9, .width = 8}),
      ins("UXD (Ins 9)", "ins9", "ins9.uxd", {.line = 6, .word = 2, .list = true}),
      ins("X, Y, sigma (Ins 10)", "ins10", "ins10.dat", {.line = 20, .word = 2}),
      ins("variable time (Ins 11)", "ins11", "ins11.dat", {.line = 6, .column = 7, .width = 10}),
      ins("GSAS (Ins 12)", "ins12", "ins12.dat", {.line = 3, .column = 17, .width = 8}),
      ins("CSV (Ins 13)", "ins13c", "ins13c.csv", {.line = 10, .word = 2}),
      ins("UDF (Ins 13)", "ins13u", "ins13u.udf", {.line = 5, .column = 10, .width = 8, .free_columns = true}),
      ins("JCP (Ins 13)", "ins13j", "ins13j.jcp", {.line = 7, .column = 11, .width = 11}),
      ins("XRDML (Ins 13)", "ins13x", "ins13x.xrdml", {.line = 7, .word = 2, .prefix = "\"counts\">"}),
      {"resolution file, U V W", {"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf",
       {.starts = "0.0120", .word = 2, .list = true}, {"rivanoc", "rutile"}, {"rutile.prf", "rutile.sum"}},
      {"resolution file, WAVE", {"examples/rutile", "tests/data/number_rule/irf"}, "rutile.irf",
       {.starts = "WAVE", .word = 3, .list = true}, {"rivanoc", "rutile"}, {"rutile.prf", "rutile.sum"}},
      {"background file (.bac)", {"examples/rutile", "tests/data/number_rule/bac"}, "rutile.bac", {.line = 50, .word = 3, .list = true},
       {"rivanoc", "rutile"}, {"rutile.prf"}},
      {"integrated intensities (.int)", {"examples/sxtal"}, "catio3_sx.int",
       {.starts = "2   0   0", .column = 13, .width = 10}, {"rivanoc", "catio3_sx"}, {}},
      {"raw intensities (Laue data set)", {"refine/sxtal/tests/data"}, "laue_set1.int", {.line = 3, .word = 4, .list = true},
       {"rivanoc", "sx_laue"}, {"sx_laue.sum"}},
      {"reflection file (.hkl of a phase)", {"examples/rutile", "tests/data/number_rule/hkl"}, "rutile1.hkl",
       {.line = 5, .word = 5, .list = true}, {"rivanoc", "rutile"}, {"rutile.prf", "rutile.sum"}},
      {"SHELX (Peltra)", {"tests/data/number_rule/shelx"}, "salt.ins", {.starts = "CL1", .word = 3},
       {"Peltra", "salt.buf"}, {"salt.pcr"}},
      {"CIF (Peltra)", {"tools/peltra/examples"}, "rutile.cif", {.starts = "O1", .word = 3}, {"Peltra", "rutile.cif"},
       {"rutile.pcr"}},
      {"magnetic CIF", {"tests/data/number_rule/mcif"}, "anti_c.mcif", {.starts = "O1", .word = 3}, {}, {"read.txt"},
       Magnetic_Cif_Reader},
      {".gmx (valorac)", {"tools/valorac/examples"}, "rutile.gmx", {.starts = "Atom O1", .word = 4},
       {"valorac", "rutile"}, {"rutile.bvs"}},
      {"molecule of a .gmx (corvex)", {"tools/corvex/examples"}, "water.gmx", {.starts = "H1 H", .word = 3},
       {"corvex", "water"}, {"water.tpcr"}},
      {".gmx (Pairan)", {"tests/data/number_rule/pairan"}, "ni.gmx", {.starts = "Atom", .word = 4}, {"Pairan", "ni"},
       {"ni.prf", "ni_new.gmx"}},
      {"G(r) (Pairan)", {"tests/data/number_rule/pairan"}, "ni_obs.dat", {.line = 501, .word = 2}, {"Pairan", "ni"},
       {"ni.prf", "ni_new.gmx"}},
      {"Fourier reflection file", {"examples/rutile"}, "rutile.fou", {.line = 5, .word = 4}, {"fourier", "rutile"},
       {"rutile.pks"}},
      {".red (sifterc)", {"tools/sifterc/examples"}, "nio.red", {.starts = "WAVE", .word = 2, .list = true}, {"sifterc", "nio"},
       {"nio.int"}},
      {".hkl (sifterc)", {"tools/sifterc/examples"}, "nio.hkl", {.line = 3, .word = 4, .list = true}, {"sifterc", "nio"}, {"nio.int"}},
      {".sat (kovane)", {"tools/kovane/examples"}, "half.sat", {.starts = "19.837", .word = 1, .list = true}, {"kovane", "half"},
       {"half.kup"}},
      {"numor (fetchor)", {"tools/fetchor/examples"}, "012346", {.line = 36, .column = 17, .width = 16},
       {"fetchor", "-ins", "r52", "-dir", "./", "-num", "12346", "-cod", "van"}, {"van_012346.xys"}},
      {"profile file, columns (grafel)", {"tests/data/number_rule/prf"}, "rutile.prf", {.line = 7, .column = 9, .width = 7},
       {}, {"read.txt"}, Grafel_Prf_Reader("rutile.prf")},
      {"profile file, tabs (grafel)", {"tests/data/number_rule/prf"}, "ins10.prf",
       {.line = 10, .column = 14, .width = 8}, {}, {"read.txt"}, Grafel_Prf_Reader("ins10.prf")},
      {"single-crystal numor (R12)", {"fuzz/corpus/sxtal_numor"}, "r12_001200", {.line = 19, .column = 17, .width = 16}, {},
       {"read.txt"}, Sxtal_Numor_Reader},
      {"resolution file (grafel)", {"tests/data/number_rule/irf"}, "rutile.irf", {.starts = "WAVE", .word = 3, .list = true}, {},
       {"read.txt"}, Grafel_Irf_Reader},
      {"reflections, fixed columns (selvane)", {"tools/selvane/examples"}, "pnma.hkl", {.line = 2, .column = 13, .width = 8},
       {}, {"read.txt"}, Selvane_List_Reader("pnma.hkl", 0, false)},
      {"reflections, free format (selvane)", {"tests/data/number_rule/selvane"}, "free.hkl", {.line = 2, .word = 4, .list = true}, {},
       {"read.txt"}, Selvane_List_Reader("free.hkl", 1, false)},
      {"powder intensities (selvane)", {"tests/data/number_rule/selvane"}, "powder.hkl", {.line = 4, .word = 5}, {},
       {"read.txt"}, Selvane_List_Reader("powder.hkl", 0, true)},
      {"keyword file (selvane)", {"tools/selvane/examples"}, "pnma.gmx", {.starts = "THRE", .word = 2, .list = true}, {}, {"read.txt"},
       Selvane_Keyword_Reader},
      {"structure file (lumeno)", {"tools/lumeno/examples"}, "rutile.lmv", {.starts = "CELL", .word = 3}, {}, {"read.txt"},
       Lumeno_Reader},
  };
  return r;
}

// ------------------------------------------------------------------ a run
// The 1-based number of the line the field is on.
int Line_Of(const std::vector<std::string>& lines, const Field& f) { return reader_runs::Line_Of(lines, f.line, f.starts, f.after); }

// The line with the token in its field; empty when the field is not on it.
std::string With_Token(const std::string& line, const Field& f, const Token& t) {
  if (f.column > 0 && f.free_columns && t.tab()) {
    // A value among commas: a tab for the blank before it.
    const std::size_t a = static_cast<std::size_t>(f.column - 1);
    if (line.size() <= a || line[a] != ' ') return {};
    std::string out = line;
    out[a] = '\t';
    return out;
  }
  if (f.column > 0) {
    const std::size_t a = static_cast<std::size_t>(f.column - 1), w = static_cast<std::size_t>(f.width);
    if (line.size() < a + w) return {};
    std::string out = line;
    if (t.tab()) {
      if (out[a] != ' ') return {};
      out[a] = '\t';
      return out;
    }
    if (t.text.size() > w) return {};
    out.replace(a, w, std::string(w - t.text.size(), ' ') + t.text);
    return out;
  }
  // The word's start and end.
  std::size_t p = 0, start = std::string::npos, end = 0;
  if (!f.prefix.empty()) {
    p = line.find(f.prefix);
    if (p == std::string::npos) return {};
    p += f.prefix.size();
  }
  for (int k = 1; k <= f.word; ++k) {
    p = line.find_first_not_of(' ', p);
    if (p == std::string::npos) return {};
    start = p;
    p = line.find(' ', p);
    end = p == std::string::npos ? line.size() : p;
  }
  if (t.tab()) {
    std::size_t b = start;
    while (b > 0 && line[b - 1] == ' ') --b;
    return line.substr(0, b) + "\t" + line.substr(start);
  }
  return line.substr(0, start) + t.text + line.substr(end);
}

reader_runs::Reader_Files Files_Of(const Reader& r) { return {r.folders, r.file, r.command, r.call}; }
fs::path Source_File(const Reader& r) { return reader_runs::Source_File(Files_Of(r)); }
Reader_Run Run_Reader(const Reader& r, const fs::path& folder, int line_number, const std::string& line) {
  return reader_runs::Run_Reader(Files_Of(r), folder, line.empty() ? 0 : line_number, line);
}

// ------------------------------------------------------------------ the verdicts
enum class Verdict { Right, Changed_A_Value, Refused_Without_Where, Refused_A_Blank };

const char* Verdict_Text(Verdict v) {
  switch (v) {
    case Verdict::Right: return "right";
    case Verdict::Changed_A_Value: return "changed a value";
    case Verdict::Refused_Without_Where: return "refused without line";
    case Verdict::Refused_A_Blank: return "refused a tab for a blank";
  }
  return "";
}

// Whether the text names the token: as it stands, not inside a longer word of the same kind
// (a comma after it parts it from the next value of a comma-separated line).
bool Names_Token(const std::string& text, const std::string& token) {
  const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-'; };
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + 1)) {
    const bool before = at == 0 || !part(text[at - 1]);
    const bool after = at + token.size() >= text.size() || !part(text[at + token.size()]);
    if (before && after) return true;
  }
  return false;
}

bool Names_Number(const std::string& text, const char* word, int n) {
  const std::regex re(std::string("\\b") + word + "s?:?\\s+" + std::to_string(n) + "(?![0-9])", std::regex::icase);
  return std::regex_search(text, re);
}

struct Judged {
  Verdict verdict;
  std::string why;
};

// What the reader did with the token, against the baseline run on the file as it stands.
Judged Judge(const Reader& r, const Token& t, const Reader_Run& base, const Reader_Run& run, int line_number) {
  const std::string text = run.text();
  const bool reads_as_blank = t.tab() && !r.field.fixed();
  if (reads_as_blank) {
    if (run.outcome.status != base.outcome.status)
      return {run.outcome.status != 0 ? Verdict::Refused_A_Blank : Verdict::Changed_A_Value,
              "exit status " + std::to_string(run.outcome.status) + " where the blank gives " +
                  std::to_string(base.outcome.status) + "\n" + text};
    for (const std::string& f : r.compare)
      if (Comparable(run.folder / f, run.folder) != Comparable(base.folder / f, base.folder))
        return {Verdict::Changed_A_Value, f + " differs from the run with the blank"};
    return {Verdict::Right, ""};
  }
  const bool two_values = r.field.list && t.text.find(',') != std::string::npos;
  if (run.outcome.status == 0) {
    // Read as two values: the reading tells the line that holds one value more than it
    // reads, naming the file and asking whether a decimal comma is meant.
    if (two_values && text.find(r.file) != std::string::npos && text.find("is a decimal comma meant?") != std::string::npos)
      return {Verdict::Right, ""};
    return {Verdict::Changed_A_Value, "read with exit status 0 " +
                                          std::string(two_values ? "and no word of a decimal comma\n" : "\n") + text};
  }
  std::string missing;
  if (text.find(r.file) == std::string::npos) missing += " the file";
  if (!two_values && !Names_Number(text, "line", line_number)) missing += " the line " + std::to_string(line_number);
  if (r.field.fixed()) {
    bool column = false;
    for (int c = r.field.column; c < r.field.column + r.field.width && !column; ++c) column = Names_Number(text, "column", c);
    if (!column) missing += " the column";
  }
  if (two_values) {
    // Refused by the count of its values: the file and the line named.
  } else if (t.tab() ? text.find("tab") == std::string::npos : !Names_Token(text, t.text)) {
    missing += " the token";
  }
  if (!missing.empty()) return {Verdict::Refused_Without_Where, "the refusal does not name" + missing + "\n" + text};
  return {Verdict::Right, ""};
}

class Number_Rule : public ::testing::TestWithParam<std::size_t> {};

TEST(Number_Rule_Tokens, TableIsWhatFloatGives) {
  const std::vector<Token> t = Tokens();
  ASSERT_EQ(t.size(), 15u);
  for (const Token& k : t) {
    // The rule takes nothing that float() refuses, and nothing that no 4-byte real holds.
    if (k.python == "error") {
      EXPECT_FALSE(k.real4) << k.shown();
    }
  }
}

TEST_P(Number_Rule, EveryTokenReadOrRefusedNamingWhere) {
  const Reader& r = Readers()[GetParam()];
  const fs::path root = fs::path(testing::TempDir()) / ("number_rule_" + std::to_string(GetParam()));
  fs::remove_all(root);
  const Reader_Run base = Run_Reader(r, root / "base" / "run", 0, "");
  ASSERT_FALSE(Source_File(r).empty()) << r.name << ": no " << r.file;
  // The file as it stands must read: the table's fields are fields of a file that runs.
  ASSERT_EQ(base.outcome.status, 0) << r.name << " does not read its own file\n" << base.text();
  // The field's line as the file stands before the run (a run may rewrite its control file).
  const std::vector<std::string> fresh = Split_Lines(Slurp(Source_File(r).string()));
  const int n = Line_Of(fresh, r.field);
  ASSERT_GT(n, 0) << r.name << ": no line of the field";
  const bool report = std::getenv("RVS_NUMBER_RULE_REPORT") != nullptr;
  std::map<std::string, int> counts;
  int k = 0;
  for (const Token& t : Tokens()) {
    ++k;
    const std::string line = With_Token(fresh[static_cast<std::size_t>(n - 1)], r.field, t);
    ASSERT_FALSE(line.empty()) << r.name << ": the field cannot take " << t.shown();
    const Reader_Run run = Run_Reader(r, root / ("t" + std::to_string(k)) / "run", n, line);
    const Judged j = Judge(r, t, base, run, n);
    ++counts[Verdict_Text(j.verdict)];
    if (report) std::cout << "| " << r.name << " | " << t.shown() << " | " << Verdict_Text(j.verdict) << " |\n";
    EXPECT_EQ(j.verdict, Verdict::Right) << r.name << ", " << t.shown() << " at line " << n << ": "
                                         << Verdict_Text(j.verdict) << ": " << j.why;
  }
  if (report) {
    std::cout << "# " << r.name << ":";
    for (const auto& [v, c] : counts) std::cout << " " << v << " " << c;
    std::cout << "\n";
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Readers, Number_Rule, ::testing::Range<std::size_t>(0, Readers().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) {
                           std::string s;
                           for (char c : Readers()[i.param].name) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return s;
                         });

}  // namespace
