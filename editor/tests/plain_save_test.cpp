// A plain save (open, Save, Exit) of every control file of examples/: the saved file is
// refined in a fresh copy of its example folder, beside the file as it was in another one,
// and the two runs give the same results; opening the saved file and saving it again gives
// the same bytes.
#include <algorithm>
#include <sstream>

#include "editor/tests/editor_test_support.h"

namespace cardel::test {
namespace {

fs::path Examples() { return fs::path(RVS_SOURCE_DIR) / "examples"; }

std::vector<std::string> Example_Control_Files() {
  std::vector<std::string> v;
  for (const auto& e : fs::recursive_directory_iterator(Examples()))
    if (e.is_regular_file() && e.path().extension() == ".pcr") v.push_back(fs::relative(e.path(), Examples()).string());
  std::sort(v.begin(), v.end());
  return v;
}

// A listing or summary with the clock masked.
std::string Masked(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line.find("Date:") != std::string::npos || line.find("CPU Time") != std::string::npos ||
        (line.size() > 8 && line.compare(line.size() - 8, 8, " minutes") == 0))
      line = "<clock>";
    out += line + "\n";
  }
  return out;
}

class Plain_Save : public Editor_Test, public ::testing::WithParamInterface<std::string> {
 protected:
  // A fresh copy of the example folder of the file.
  fs::path Fresh_Copy(const std::string& name) {
    const fs::path to = dir_ / name;
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator((Examples() / GetParam()).parent_path()))
      if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
    return to;
  }
  int Refine_In(const fs::path& folder, const std::string& code, std::string& screen) {
    osys::Run_Options o;
    o.working_directory = folder.string();
    o.stdout_file = (folder / "screen.txt").string();
    o.stdin_file = "/dev/null";
    const osys::Run_Result r = osys::Run({RIVANOC_PATH, code}, o);
    screen = Slurp(folder / "screen.txt");
    return r.started ? r.exit_status : -1;
  }
};

TEST_P(Plain_Save, TheSavedFileRefinesAsTheFileDid) {
  const std::string code = fs::path(GetParam()).stem().string();
  const fs::path as_was = Fresh_Copy("as_was"), saved = Fresh_Copy("saved");
  const fs::path pcr = saved / (code + ".pcr");
  ASSERT_EQ(Run_Editor({pcr.string()}, "menu 40008\nmenu 40005\n"), 0);
  const std::string first = Slurp(pcr);
  ASSERT_FALSE(first.empty());
  EXPECT_FALSE(fs::exists(saved / (code + ".new")));
  // Reopened and saved again: the same bytes.
  ASSERT_EQ(Run_Editor({pcr.string()}, "menu 40008\nmenu 40005\n"), 0);
  ASSERT_EQ(Slurp(pcr), first);

  std::string screen_was, screen_saved;
  ASSERT_EQ(Refine_In(as_was, code, screen_was), 0) << screen_was;
  ASSERT_EQ(Refine_In(saved, code, screen_saved), 0) << screen_saved << "\n" << first;
  for (const std::string ext : {".out", ".sum"}) {
    SCOPED_TRACE(ext);
    const std::string a = Slurp(as_was / (code + ext)), b = Slurp(saved / (code + ext));
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(Masked(b), Masked(a));
  }
  // The control file each run rewrote with its results (a calculation with Pcr 0 leaves
  // it), and a .new file neither run wrote.
  const std::string rewritten = Slurp(as_was / (code + ".pcr"));
  if (rewritten != Slurp(Examples() / GetParam()))
    EXPECT_EQ(Slurp(saved / (code + ".pcr")), rewritten);
  else
    EXPECT_EQ(Slurp(saved / (code + ".pcr")), first);
  EXPECT_FALSE(fs::exists(as_was / (code + ".new")));
  EXPECT_FALSE(fs::exists(saved / (code + ".new")));
}

INSTANTIATE_TEST_SUITE_P(Examples, Plain_Save, ::testing::ValuesIn(Example_Control_Files()), [](const auto& info) {
  std::string s = fs::path(info.param).stem().string();
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
});

}  // namespace
}  // namespace cardel::test
