// Every control file of the examples and of the test fixtures, refined by rivanoc and written
// back, compared field by field with the file it was: the closing lines of the run's listing
// name each field the written file holds otherwise, other than the values the run refines, in
// the written form of the field, and name no other.
//
// Each file is a test of its own, run in a copy of its folder. A fixture that holds no observed
// pattern takes the pattern its folder's calculation (CODE_sim.pcr) writes, as the tests of
// those folders do; a file with Pcr 0 is run with Pcr 1, so that it is written. A file that does
// not run to its end (a fixture of a reader, without the files it names) writes nothing to
// compare.
// The two files are compared as the writer lays them out: each is read from its folder as the
// editor reads a file (the values it holds, nothing the run takes in their place) and written
// again, the file run with its refined values masked; the data lines of the two texts are
// compared word by word, each named by its heading comment.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/text/text_utilities.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/console/tests/child_run_support.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/written_fields.h"

namespace {

namespace fs = std::filesystem;
using console_tests::Lines;
using console_tests::Slurp;

// A folder of control files: the folders copied into its scratch copy, in order, and the codes.
struct Control_Folder {
  std::string name;
  std::vector<fs::path> sources;
  std::vector<std::string> codes;
};

std::vector<Control_Folder> Control_Folders() {
  const fs::path src(RVS_SOURCE_DIR);
  std::map<std::string, Control_Folder> by;
  for (const char* top : {"examples", "refine", "editor/tests/data", "conformance/data", "tests/data",
                          "plot/io/tests/data", "lib/io/tests/data"}) {
    if (!fs::exists(src / top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(src / top)) {
      if (!e.is_regular_file() || e.path().extension() != ".pcr") continue;
      const std::string dir = fs::relative(e.path().parent_path(), src).generic_string();
      if (std::string_view(top) == "refine" && dir.find("/tests/data") == std::string::npos) continue;
      Control_Folder& f = by[dir];
      if (f.name.empty()) {
        f.name = dir;
        // The fixtures of the number rule on one file of an example stand on that example.
        if (dir.rfind("tests/data/number_rule/", 0) == 0 && dir != "tests/data/number_rule/patterns")
          f.sources.push_back(src / "examples/rutile");
        f.sources.push_back(e.path().parent_path());
      }
      f.codes.push_back(e.path().stem().string());
    }
  }
  std::vector<Control_Folder> v;
  for (auto& [k, f] : by) {
    std::sort(f.codes.begin(), f.codes.end());
    v.push_back(std::move(f));
  }
  return v;
}

bool Ends(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void Copy_Files(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from))
    if (e.is_regular_file()) fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
}

// The words of a line, split at blanks.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> w;
  std::istringstream in{std::string(line)};
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

// The file, read in folder dir as the editor reads it and written again, its refined values
// masked when asked; false with the reason in why when it does not read.
bool Layout(const fs::path& dir, const std::string& code, const std::string& text, bool masked, rivano::Pcr_Text& out,
            std::string& why) {
  const std::string old = osys::Current_Directory();
  osys::Change_Directory(dir.string());
  rivano::Pcr_Context() = rivano::Pcr_Run_Context{};
  rivano::Pcr_Context().Code = code;
  rivano::Pcr_Context().Data_Name = code;
  rivano::Pcr_Context().Data_Ext = ".dat";
  std::ofstream(".compared.pcr", std::ios::binary) << text;
  bool ok = false;
  units::Open_Options o;
  o.status = "old";
  if (units::Open(rivano::kPcrUnit, ".compared.pcr", o) == 0) {
    ok = rivano::Editor_Layout(out, masked);
    units::Close(rivano::kPcrUnit);
    for (int k = 1; !ok && k <= gemlat::FindFMT_Messages.Count; ++k)
      why += std::string(ftext::Trim(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(k - 1)])) + " ";
  }
  fs::remove(".compared.pcr");
  osys::Change_Directory(old);
  return ok;
}

// The closing lines of the listing that name a field or a line written otherwise.
std::vector<std::string> Written_Notes(const std::string& listing) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(listing))
    if (l.rfind(" => ", 0) == 0 && ((l.find(" is written ") != std::string::npos && l.find(" (the file gave ") != std::string::npos) ||
                                    l.rfind(" => A line ", 0) == 0))
      out.push_back(l);
  return out;
}

// One control file of a folder, run in a copy of the folder of its own.
struct Control_Case {
  Control_Folder folder;
  std::string code;
};

void PrintTo(const Control_Case& c, std::ostream* os) { *os << c.folder.name << "/" << c.code << ".pcr"; }

std::vector<Control_Case> Control_Cases() {
  std::vector<Control_Case> v;
  for (const Control_Folder& f : Control_Folders())
    for (const std::string& c : f.codes) v.push_back({f, c});
  return v;
}

class Written_Control_Files : public ::testing::TestWithParam<Control_Case> {};

TEST_P(Written_Control_Files, KeepWhatTheFileGave) {
  const Control_Folder& f = GetParam().folder;
  const std::string& code = GetParam().code;
  const fs::path base = fs::temp_directory_path() / ("rivano_written_" + std::to_string(::getpid()));
  fs::remove_all(base);
  const fs::path prep = base / "prep";
  for (const fs::path& s : f.sources) Copy_Files(s, prep);
  ::setenv("RIVANO_THREADS", "1", 1);
  // A file without its observed pattern takes the one of the longest calculation whose code
  // begins its own.
  const fs::path w = base / code;
  Copy_Files(prep, w);
  if (!Ends(code, "_sim") && !fs::exists(w / (code + ".dat"))) {
    std::string from;
    for (const std::string& c : f.codes)
      if (Ends(c, "_sim") && code.rfind(c.substr(0, c.size() - 4), 0) == 0 && c.size() > from.size()) from = c;
    if (!from.empty()) {
      const fs::path sim = base / from;
      Copy_Files(prep, sim);
      console_tests::Wait(console_tests::Start(sim, {from}));
      if (fs::exists(sim / (from + ".sim"))) fs::copy_file(sim / (from + ".sim"), w / (code + ".dat"));
    }
  }
  // A file that keeps no control file is run with Pcr 1.
  std::string text = Slurp(w / (code + ".pcr"));
  for (const auto& [head, field] : {std::pair<const char*, int>{"!Ipr Ppl Ioc Mat Pcr", 4}, {"!Mat Pcr NLI", 1}}) {
    for (const std::string& l : Lines(text)) {
      if (l.rfind(head, 0) != 0) continue;
      const std::string next = text.substr(text.find(l) + l.size() + 1);
      const std::vector<std::string> v = Words(next.substr(0, next.find('\n')));
      if (static_cast<int>(v.size()) > field && v[static_cast<std::size_t>(field)] == "0")
        text = console_tests::With_Field(text, head, field, "1");
      break;
    }
  }
  std::ofstream(w / (code + ".pcr"), std::ios::binary) << text;
  const int status = console_tests::Wait(console_tests::Start(w, {code}));
  const fs::path written = fs::exists(w / (code + ".new")) ? w / (code + ".new") : w / (code + ".pcr");
  const std::string after = Slurp(written);
  // A run that stopped writes nothing to compare, nor does one that keeps its file.
  if (status != 0 || after == text) {
    if (!std::getenv("RVS_WRITTEN_KEEP")) fs::remove_all(base);
    return;
  }
  std::string why;
  rivano::Pcr_Text given, wrote;
  ASSERT_TRUE(Layout(w, code, text, true, given, why) && Layout(w, code, after, false, wrote, why))
      << "the files do not read: " << why;
  if (std::getenv("RVS_WRITTEN_KEEP")) {
    std::ofstream(w / (code + ".layout_was"), std::ios::binary) << given.Joined();
    std::ofstream(w / (code + ".layout_written"), std::ios::binary) << wrote.Joined();
  }
  // Each field the two files hold otherwise has its closing line, and each closing line names
  // such a field: the line begins as the difference says, its why after it.
  std::vector<std::string> notes = Written_Notes(Slurp(w / (code + ".out")));
  std::string faults;
  for (const rivano::Field_Difference& d : rivano::Field_Differences(given, wrote)) {
    const std::string note = rivano::Difference_Note(d);
    const auto it = std::find_if(notes.begin(), notes.end(), [&](const std::string& l) {
      return l.rfind(note, 0) == 0 && (l.size() == note.size() || l.compare(note.size(), 2, ": ") == 0);
    });
    if (std::getenv("RVS_WRITTEN_ALL")) faults += "(all) " + note + "\n";
    if (it == notes.end()) faults += "not told: " + note + "\n";
    else notes.erase(it);
  }
  for (const std::string& l : notes) faults += "told of no difference: " + l + "\n";
  EXPECT_EQ(faults, "");
  if (!::testing::Test::HasFailure() && !std::getenv("RVS_WRITTEN_KEEP")) fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Files, Written_Control_Files, ::testing::ValuesIn(Control_Cases()),
                         [](const auto& info) {
                           std::string s = info.param.folder.name + "_" + info.param.code;
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

}  // namespace
