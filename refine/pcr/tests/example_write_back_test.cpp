// The control files of examples/ read and written back as they stand: the text the writer
// makes of a file just read is the file, byte for byte, whether the refinement program's
// reading or the editor's (which starts from the model of a new file) read it. Each file is
// read in a copy of its own example folder, where the data and reflection files it names
// are.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pcr/editor_model.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

namespace fs = std::filesystem;
using testing::Get_File;

fs::path Examples() { return fs::path(RVS_SOURCE_DIR) / "examples"; }

// Every control file under examples/, as a path relative to that folder.
std::vector<std::string> Example_Control_Files() {
  std::vector<std::string> v;
  for (const auto& e : fs::recursive_directory_iterator(Examples()))
    if (e.is_regular_file() && e.path().extension() == ".pcr") v.push_back(fs::relative(e.path(), Examples()).string());
  std::sort(v.begin(), v.end());
  return v;
}

class Example_Write_Back : public testing::Pcr_Dir_Test, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    const fs::path file = Examples() / GetParam();
    for (const auto& e : fs::directory_iterator(file.parent_path()))
      if (e.is_regular_file()) fs::copy_file(e.path(), dir_ / e.path().filename(), fs::copy_options::overwrite_existing);
    text_ = Get_File(file.string());
    ASSERT_FALSE(text_.empty());
    Pcr_Context().Code = file.stem().string();
    Pcr_Context().Data_Name = file.stem().string();
    Pcr_Context().Data_Ext = ".dat";
  }
  void TearDown() override {
    Leave_Editor_Model_Build();
    Pcr_Dir_Test::TearDown();
  }
  static std::string Messages() {
    std::string s;
    for (int k = 1; k <= gemlat::FindFMT_Messages.Count; ++k) s += testing::Msg(k) + "\n";
    return s;
  }
  std::string text_;
};

// The data lines of a control text (comment lines and what follows a "!" left out), each
// as its blank-separated words.
std::vector<std::vector<std::string>> Data_Lines(const std::string& text) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Comments: after "!", and the writer's markers "<--Space group symbol", "<-Betas" ...
    for (const char* mark : {"!", "<-"}) {
      const std::size_t at = line.find(mark);
      if (at != std::string::npos) line.resize(at);
    }
    // Numbers the fixed columns of the writer join ("1.0000-10.0000") are two words.
    for (std::size_t k = 1; k < line.size(); ++k)
      if (line[k] == '-' && std::isdigit(static_cast<unsigned char>(line[k - 1]))) line.insert(k++, " ");
    std::istringstream w(line);
    std::vector<std::string> words;
    for (std::string x; w >> x;) words.push_back(x);
    if (!words.empty()) out.push_back(words);
  }
  return out;
}

bool Number(const std::string& s, double& v) {
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end != s.c_str() && *end == '\0';
}

// Where the written text says something else than the file: the data lines are compared in
// order, word by word, numbers by value; the words one of the two lines has past the end
// of the other must be zeros (the file leaves them to their defaults, or the writer leaves
// out zeros that are not read), and the written text may have lines after the file's last.
std::string Differences(const std::string& file, const std::string& written, const std::set<std::size_t>& derived) {
  const auto a = Data_Lines(file), b = Data_Lines(written);
  std::ostringstream s;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (derived.count(i + 1)) continue;
    if (i >= b.size()) {
      s << "data line " << i + 1 << " missing\n";
      break;
    }
    bool same = true;
    for (std::size_t k = 0; same && k < std::max(a[i].size(), b[i].size()); ++k) {
      double x = 0, y = 0;
      if (k >= a[i].size() || k >= b[i].size())
        same = Number(k < a[i].size() ? a[i][k] : b[i][k], x) && x == 0.0;
      else if (Number(a[i][k], x) && Number(b[i][k], y))
        same = std::fabs(x - y) <= 1e-6 * std::max(1.0, std::fabs(x)) + 0.5e-5;
      else
        same = a[i][k] == b[i][k];
    }
    if (!same) {
      s << "data line " << i + 1 << ":\n  file:   ";
      for (const auto& w : a[i]) s << w << ' ';
      s << "\n  written:";
      for (const auto& w : b[i]) s << ' ' << w;
      s << "\n";
    }
  }
  return s.str();
}

// The data lines where the writer writes what the reader derives rather than the file's
// word, which the reader does not take: the number of amplitudes of a symmetry-mode phase
// in its Furth column (counted from its amplitude block), and the number of the local
// frame of a multipole atom in its Spc column.
std::set<std::size_t> Derived_Lines(const std::string& example) {
  if (example == "magnetic.pcr") return {175};
  if (example == "magnetic_sim.pcr") return {172};
  if (example == "flip.pcr" || example == "flip_sim.pcr") return {10};
  return {};
}

TEST_P(Example_Write_Back, EditorReadingWritesTheFileBack) {
  Enter_Editor_Model_Build();
  Init_Pcr_Defaults();
  ASSERT_EQ(Read_Text(text_), 0) << Messages();
  Pcr_Text out;
  ASSERT_TRUE(Compose_Control_File(out));
  EXPECT_FALSE(out.Overflow()) << out.Overflow_Line();
  const std::string first = out.Joined();
  EXPECT_EQ(Differences(text_, first, Derived_Lines(fs::path(GetParam()).filename().string())), "") << first;
  // The written text is the writer's layout: read again, it is written again byte for byte.
  Init_Pcr_Defaults();
  ASSERT_EQ(Read_Text(first), 0) << Messages();
  EXPECT_EQ(Text(), first);
}

INSTANTIATE_TEST_SUITE_P(Examples, Example_Write_Back, ::testing::ValuesIn(Example_Control_Files()),
                         [](const auto& info) {
                           std::string s = fs::path(info.param).stem().string();
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

class Kept_Blocks : public testing::Pcr_Dir_Test {
 protected:
  void TearDown() override {
    Leave_Editor_Model_Build();
    Pcr_Dir_Test::TearDown();
  }
  static std::string Kept_Lines(const std::string& text) {
    std::string kept;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      if (l.rfind(kKept_Prefix, 0) == 0) kept += l + "\n";
    return kept;
  }
};

// Phase 1 of the joint example no longer contributes to pattern 2: the file keeps its lines
// for pattern 2 as comments, its codes line and its block where they stood. The editor reads
// them back (contributing again, the file is as it was); a run reads them as comments and
// writes them back unchanged.
TEST_F(Kept_Blocks, ThePhasesValuesInAPatternItLeftAreKeptReadAndWrittenBack) {
  const std::string joint = testing::Get_File((Examples() / "joint" / "joint.pcr").string());
  Data_Files({"joint_xray.dat", "joint_neutron.dat"});
  Enter_Editor_Model_Build();
  Init_Pcr_Defaults();
  ASSERT_EQ(Read_Text(joint), 0) << testing::Msg(1);
  const std::string as_read = Text();
  Phase_Record& ph = Pcr_Model_State().Phases[0];
  ph.Phase_Contribution[1] = 0;
  ph.Pp[1].Kept = true;
  const std::string left = Text();
  const std::string kept = Kept_Lines(left);
  for (const char* line : {"!|   0   5    1      0      0\n", "!|!-------> Profile Parameters for Pattern #  2\n",
                           "!|   0.220000  -0.380000   0.330000"})
    EXPECT_NE(kept.find(line), std::string::npos) << line << "\n" << left;
  EXPECT_NE(left.find(" 1 0\n"), std::string::npos);
  // Read back by the editor, and ticked again: the file as it was.
  Init_Pcr_Defaults();
  ASSERT_EQ(Read_Text(left), 0) << testing::Msg(1) << testing::Msg(2);
  EXPECT_TRUE(Pcr_Model_State().Phases[0].Pp[1].Kept);
  EXPECT_EQ(Text(), left);
  Pcr_Model_State().Phases[0].Phase_Contribution[1] = 1;
  EXPECT_EQ(Text(), as_read);
  // A run takes the lines as comments and writes them back where they stood.
  Leave_Editor_Model_Build();
  Init_Pcr_Defaults();
  ASSERT_EQ(Read_Text(left), 0) << testing::Msg(1) << testing::Msg(2);
  EXPECT_FALSE(Pcr_Model_State().Phases[0].Pp[1].Kept);
  EXPECT_EQ(Kept_Lines(Text()), kept);
  // Kept lines that do not read are kept as they stand by the editor too.
  std::string broken = left;
  const std::size_t cell = broken.find("!|   5.446000");
  ASSERT_NE(cell, std::string::npos);
  broken.replace(cell, 13, "!|   x.446000");
  Enter_Editor_Model_Build();
  Init_Pcr_Defaults();
  ASSERT_EQ(Read_Text(broken), 0) << testing::Msg(1) << testing::Msg(2);
  EXPECT_FALSE(Pcr_Model_State().Phases[0].Pp[1].Kept);
  EXPECT_EQ(Kept_Lines(Text()), Kept_Lines(broken));
}

}  // namespace
}  // namespace rivano
