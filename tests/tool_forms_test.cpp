// The forms the tools' readers take: each row writes a line of a file of the tools' examples
// in another form its reader calls valid (values parted by commas, a group of values closed
// by a comma, a repeat count, the rest of a line the read passes over), and the reader must
// read the file to the values it reads from the blank-separated line: the same exit status
// and the same compared outputs. A row is one line of Rows(): the reader, the form, the
// folders of the files, the file and its line (by the text the line begins with), the line
// as the form writes it, the command and the outputs compared (or a call of a reader that no
// program runs alone).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tools/lumeno/lmv_file.h"
#include "tools/selvane/selection_run.h"

namespace fs = std::filesystem;
using program_test::Run_Outcome;
using program_test::Run_Request;
using program_test::Slurp;
using program_test::Stdin_Kind;

namespace {

struct Form_Row {
  std::string reader, form;
  std::vector<std::string> folders;   // copied into the run's folder, from the source root, in order
  std::string file;                   // the file of the line
  std::string starts;                 // the line: the first that begins (after its blanks) with this
  std::string line;                   // the line as the form writes it
  std::vector<std::string> command;   // program (in the bin folder) and arguments
  std::vector<std::string> compare;   // outputs that must be the same
  std::function<Run_Outcome(const fs::path& folder)> call = nullptr;
};

Run_Outcome Lumeno_Reader(const fs::path& folder);
std::function<Run_Outcome(const fs::path&)> Selvane_List_Reader(const std::string& name, int format);
Run_Outcome Selvane_Keyword_Reader(const fs::path& folder);

const std::vector<Form_Row>& Rows() {
  static const std::vector<Form_Row> rows = {
      {"structure file (lumeno)", "commas", {"tools/lumeno/examples"}, "rutile.lmv", "CELL",
       "CELL 4.5941, 4.5941, 2.9589, 90.0, 90.0, 90.0", {}, {"read.txt"}, Lumeno_Reader},
      {"keyword file (Pairan)", "commas", {"tests/data/number_rule/pairan"}, "ni.gmx", "PDF_RANGE",
       "PDF_RANGE  1.5, 0.01, 12.0", {"Pairan", "ni"}, {"ni.prf"}},
      {"G(r) columns (Pairan)", "commas", {"tests/data/number_rule/pairan"}, "ni_obs.dat", "6.48000",
       "6.48000,8.031376,0.05000", {"Pairan", "ni"}, {"ni.prf"}},
      {"reflections, free format (selvane)", "commas", {"tests/data/number_rule/selvane"}, "free.hkl", "1 0 0",
       "1,0,0,10.5,1", {}, {"read.txt"}, Selvane_List_Reader("free.hkl", 1)},
      {".red (sifterc)", "groups closed by commas", {"tools/sifterc/examples"}, "nio.red", "SCALE",
       "SCALE 0.5,", {"sifterc", "nio"}, {"nio.int"}},
      {".sat (kovane)", "commas", {"tools/kovane/examples"}, "half.sat", "CELL", "CELL 5,5,5,90,90,90",
       {"kovane", "half"}, {"half.kup"}},
      {".sat (kovane)", "repeat counts", {"tools/kovane/examples"}, "half.sat", "CELL", "CELL 3*5 3*90",
       {"kovane", "half"}, {"half.kup"}},
      {".sat (kovane)", "a slash ending the values", {"tools/kovane/examples"}, "half.sat", "CWTOL",
       "CWTOL 1.5406 0.1 / tolerance in degrees", {"kovane", "half"}, {"half.kup"}},
      {".gmx (valorac)", "commas", {"tools/valorac/examples"}, "rutile.gmx", "DMAX", "DMAX 3.0, 0",
       {"valorac", "rutile"}, {"rutile_sum.bvs"}},
      {"molecule file (corvex)", "commas", {"tools/corvex/examples"}, "water.gmx", "CELL", "CELL 8,9,10,90,100,90",
       {"corvex", "water"}, {"water.tpcr"}},
      {"molecule file (corvex)", "repeat count", {"tools/corvex/examples"}, "water.gmx", "xyz_frame",
       "xyz_frame 0.3 0.25 0.25  0.25 0.35 0.25  3*0.25", {"corvex", "water"}, {"water.tpcr"}},
      {".red (sifterc)", "commas", {"tools/sifterc/examples"}, "nio.red", "CELL", "CELL 4.17,4.17,4.17,90,90,90",
       {"sifterc", "nio"}, {"nio.int"}},
      {".red (sifterc)", "repeat counts", {"tools/sifterc/examples"}, "nio.red", "CELL", "CELL 3*4.17 3*90",
       {"sifterc", "nio"}, {"nio.int"}},
      {".hkl, HKL_T 1 (sifterc)", "commas", {"tools/sifterc/examples"}, "nio.hkl", "0 -2 2",
       "0,-2,2,3706.883,112.192", {"sifterc", "nio"}, {"nio.int"}},
      {".hkl, HKL_T 1 (sifterc)", "a null keeping the index of the reflection before", {"tools/sifterc/examples"},
       "nio.hkl", "0 0 -4", ", 0 -4 3319.727 101.143", {"sifterc", "nio"}, {"nio.int"}},
      {".hkl, HKL_T 1 (sifterc)", "a reflection over two lines", {"tools/sifterc/examples"}, "nio.hkl", "0 -2 2",
       "0 -2 2\n3706.883 112.192", {"sifterc", "nio"}, {"nio.int"}},
      {".hkl, HKL_T 1 (sifterc)", "a slash ending the line's values", {"tools/sifterc/examples"}, "nio.hkl", "0 -2 2",
       "0 -2 2 3706.883 112.192 / measured twice", {"sifterc", "nio"}, {"nio.int"}},
      {"keyword file (selvane)", "a value closed by a comma", {"tools/selvane/examples"}, "pnma.gmx", "THRE",
       "THRE 0.5,", {}, {"read.txt"}, Selvane_Keyword_Reader},
      {"reflections, free format (selvane)", "the rest of a line passed over", {"tests/data/number_rule/selvane"},
       "free.hkl", "1 0 0", "1 0 0 10.5 1.0 99", {}, {"read.txt"}, Selvane_List_Reader("free.hkl", 1)},
  };
  return rows;
}

// ------------------------------------------------------------------ a run
std::vector<std::string> Split_Lines(const std::string& text) { return program_test::Lines(text); }

fs::path Bin() { return fs::path(RVS_BIN_DIR); }

struct Form_Run {
  Run_Outcome outcome;
  fs::path folder;
};

// The row's folders copied into folder, its line written in the form when form is set.
Form_Run Run_Row(const Form_Row& r, const fs::path& folder, bool form, std::string& missing) {
  fs::create_directories(folder);
  for (const std::string& f : r.folders)
    fs::copy(fs::path(RVS_SOURCE_DIR) / f, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  if (form) {
    std::vector<std::string> lines = Split_Lines(Slurp((folder / r.file).string()));
    bool found = false;
    for (std::string& l : lines) {
      const std::size_t b = l.find_first_not_of(" \t");
      if (found || b == std::string::npos || l.compare(b, r.starts.size(), r.starts) != 0) continue;
      l = r.line;
      found = true;
    }
    if (!found) missing = r.file + " has no line beginning with '" + r.starts + "'";
    std::ofstream out(folder / r.file, std::ios::binary);
    for (const std::string& l : lines) out << l << '\n';
  }
  if (r.call) return {r.call(folder), folder};
  Run_Request q;
  q.working_directory = folder.string();
  q.input = Stdin_Kind::Closed;
  q.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RVS_KIT_SCRIPT", "RVS_KIT_TRANSCRIPT"};
  q.set = {{"HOME", (folder / "home").string()}, {"RIVANO", Bin().parent_path().string()},
           {"PATH", Bin().string() + ":/usr/bin:/bin"}};
  fs::create_directories(folder / "home");
  q.argv = {(Bin() / r.command[0]).string()};
  q.argv.insert(q.argv.end(), r.command.begin() + 1, r.command.end());
  q.timeout_seconds = 120;
  return {program_test::Run(q), folder};
}

// An output without what differs from one run to the next (dates, times, the run's folder).
std::string Comparable(const fs::path& file, const fs::path& folder) {
  static const std::regex clock(R"(\d\d/\d\d/\d\d\d\d|\d\d:\d\d:\d\d(\.\d+)?|CPU.time.*|CPU.seconds.*|\d+\.\d+ minutes|\d+\.\d+ seconds)",
                                std::regex::icase);
  std::string out;
  for (std::string l : Split_Lines(Slurp(file.string()))) {
    for (std::size_t at; (at = l.find(folder.string())) != std::string::npos;) l.replace(at, folder.string().size(), "DIR");
    out += std::regex_replace(l, clock, "#") + "\n";
  }
  return out;
}

// ------------------------------------------------------------------ the readers no program runs alone
Run_Outcome Lumeno_Reader(const fs::path& folder) {
  lumeno::Lmv_Model m;
  std::string message;
  Run_Outcome o;
  o.status = lumeno::Read_Lmv_File((folder / "rutile.lmv").string(), m, message) ? 0 : 1;
  o.err = message;
  std::ofstream out(folder / "read.txt");
  for (float c : m.Cell) out << c << "\n";
  for (const auto& a : m.Atoms) out << a.Label << " " << a.Position[0] << " " << a.Position[1] << " " << a.Position[2] << "\n";
  return o;
}

std::function<Run_Outcome(const fs::path&)> Selvane_List_Reader(const std::string& name, int format) {
  return [=](const fs::path& folder) {
    selvane::Selection_Settings s;
    s.hkl_file = (folder / name).string();
    s.hkl_format = format;
    s.max_angle = 90;
    selvane::Reflection_Data d;
    std::string error;
    Run_Outcome o;
    o.status = selvane::Read_Reflection_List(Slurp((folder / name).string()), s, d, error) ? 0 : 1;
    o.err = error;
    std::ofstream out(folder / "read.txt");
    for (int i = 0; i < d.n_ref; ++i)
      out << d.h[i] << " " << d.k[i] << " " << d.l[i] << " " << d.intensity[i] << " " << d.sigma[i] << "\n";
    return o;
  };
}

// The keyword file of selvane: the settings read.
Run_Outcome Selvane_Keyword_Reader(const fs::path& folder) {
  selvane::Selection_Settings s;
  s.input_file = (folder / "pnma.gmx").string();
  std::string message;
  bool notice = false;
  Run_Outcome o;
  o.status = selvane::Read_Selection_Input(s, message, notice) ? 0 : 1;
  o.err = message;
  std::ofstream out(folder / "read.txt");
  out << s.title << "\n" << s.hkl_file << "\n" << s.hkl_format << " " << s.crys_sys << " " << s.cent << "\n"
      << s.threshold << " " << s.nsigma << " " << s.lambda << "\n";
  for (int k = 0; k < 3; ++k) out << s.cell[k] << " " << s.angles[k] << "\n";
  return o;
}

class Tool_Forms : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Tool_Forms, ReadToTheValuesOfTheBlankForm) {
  const Form_Row& r = Rows()[GetParam()];
  const fs::path root = fs::path(testing::TempDir()) / ("tool_forms_" + std::to_string(GetParam()));
  fs::remove_all(root);
  std::string missing;
  const Form_Run base = Run_Row(r, root / "blank" / "run", false, missing);
  ASSERT_EQ(base.outcome.status, 0) << r.reader << " does not read its own file\n" << base.outcome.out << base.outcome.err;
  const Form_Run run = Run_Row(r, root / "form" / "run", true, missing);
  ASSERT_TRUE(missing.empty()) << missing;
  EXPECT_EQ(run.outcome.status, 0) << r.reader << ", " << r.form << ": " << r.line << "\n" << run.outcome.out << run.outcome.err;
  for (const std::string& f : r.compare)
    EXPECT_EQ(Comparable(run.folder / f, run.folder), Comparable(base.folder / f, base.folder))
        << r.reader << ", " << r.form << ": " << f << " differs from the run of the blank form";
}

std::string Row_Name(const testing::TestParamInfo<std::size_t>& info) {
  std::string n = Rows()[info.param].reader + "_" + Rows()[info.param].form;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Rows, Tool_Forms, ::testing::Range<std::size_t>(0, Rows().size()), Row_Name);

}  // namespace
