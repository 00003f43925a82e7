// Every control file of the examples and of the test fixtures, refined by rivanoc and written
// back, compared field by field with the file it was: only refined values (those with a
// refinement code) may differ, and every other field the run wrote otherwise has its line in
// the run's listing, which names the field and the value written.
//
// Each file is a test of its own, run in a copy of its folder. A fixture that holds no observed
// pattern takes the pattern its folder's calculation (CODE_sim.pcr) writes, as the tests of
// those folders do; a file with Pcr 0 is run with Pcr 1, so that it is written. A file that does
// not run to its end (a fixture of a reader, without the files it names) writes nothing to
// compare.
// The two files are compared as the writer lays them out: each is read as the editor reads a
// file (the values it holds, nothing the run takes in their place), its refined values are set
// to 0, and it is written again; the data lines of the two texts are compared word by word,
// each named by its heading comment.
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

// The heading comment of a data line, "!Job Npr Nph ...", as field names: the words after
// its "!" up to one that begins with "<", "/" or "(", "->" ending the line.
std::vector<std::string> Heading_Words(const std::string& heading) {
  std::string h = heading.substr(heading.find('!') + 1);
  if (const std::size_t at = h.find("->"); at != std::string::npos) h.resize(at);
  std::vector<std::string> out;
  for (const std::string& w : Words(h)) {
    if (w[0] == '<' || w[0] == '/' || w[0] == '(') break;
    out.push_back(w);
  }
  return out;
}

// What of a line of the writer's layout is data: nothing of a comment line; before a "!" of a
// remark, and before the writer's markers ("<--Space group symbol", "-> Current calculated
// value" of a linear restraint, a value the run computes).
std::string Data_Of(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || line[first] == '!') return {};
  std::string d = line;
  for (const char* mark : {"!", "<-", "->"})
    if (const std::size_t at = d.find(mark); at != std::string::npos) d.resize(at);
  return d;
}

struct Data_Line {
  std::string key;      // the headings and the place under them
  std::vector<std::string> names, words;
  bool codes = false;   // the line of the codes of the line before it
  std::string text;
};

// A comment line that names the lines after it: more than "!", and not one of the writer's
// comments that carry a value of the run (the chi-square, the R-factors of a phase).
bool Heading(const std::string& l) {
  const std::size_t bang = l.find('!');
  if (bang == std::string::npos || l.find_first_not_of("! -", bang) == std::string::npos) return false;
  return l.find("Current global Chi2") == std::string::npos && l.find("Files => DAT-file") == std::string::npos;
}

// The head of a phase block ("!  Data for PHASE number:   2  ==> Current R_Bragg ..."), which
// names the phase-name line after it; the R-factor it shows is the run's.
bool Phase_Head(const std::string& l) { return l.find("Data for PHASE number") != std::string::npos; }

// The data lines of a text of the writer's layout, keyed by the comment headings before them
// and their count under those. Under headings H1 .. Hm, data lines 0, 2, 4, ... take the names
// of H1, H2, ... in turn (the lines between are their codes).
std::vector<Data_Line> Data_Lines(const std::string& text) {
  std::vector<Data_Line> out;
  std::vector<std::string> headings;
  bool block_open = false;   // the last line was a heading: the next one joins its block
  std::map<std::string, int> seen;
  int under = 0;
  bool first = true;
  for (const std::string& l : Lines(text)) {
    if (first) {   // the title
      first = false;
      continue;
    }
    const std::vector<std::string> w = Words(Data_Of(l));
    if (w.empty()) {
      if (Heading(l)) {
        if (!block_open) headings.clear();
        headings.push_back(Phase_Head(l) ? l.substr(0, l.find("==>")) : l);
        block_open = true;
        under = 0;
      }
      continue;
    }
    block_open = false;
    std::string block;
    for (const std::string& h : headings) block += h + " | ";
    Data_Line dl;
    dl.key = block + "#" + std::to_string(under);
    dl.key += " @" + std::to_string(seen[dl.key]++);
    dl.words = w;
    dl.codes = under % 2 == 1;
    if (!headings.empty()) dl.names = Heading_Words(headings[static_cast<std::size_t>(under / 2) % headings.size()]);
    if (under == 0 && !headings.empty() && Phase_Head(headings.back())) {
      // The phase name, one text.
      dl.names = {"name"};
      dl.words = {std::string(ftext::Trim(l))};
    }
    ++under;
    dl.text = l;
    out.push_back(std::move(dl));
  }
  return out;
}

// Sets every refinable value that has a refinement code to 0 in the model read.
void Mask_Refined_Values() {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  auto mask = [](rivano::Refinable_Block& b) {
    for (std::size_t i = 0; i < b.Value.size(); ++i)
      if (b.Code[i] != 0.0f) b.Value[i] = 0.0f;
  };
  mask(m.Atom_Parameters);
  mask(m.Phase_Pattern_Parameters);
  mask(m.Pattern_Global_Parameters);
  auto& pp = m.Phase_Pattern_Parameters;
  for (int p = 1; p <= rivano::lim::NPHT; ++p) {
    rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    for (int q = 1; q <= pp.patterns && q <= rivano::lim::NPATT; ++q)
      for (int k = 0; k < 6; ++k)
        if (pp.C(p, 6 + k, q) != 0.0f) ph.Constrained_Cell[static_cast<std::size_t>(q - 1)][static_cast<std::size_t>(k)] = 0.0f;
    for (std::size_t v = 0; v < ph.Propagation_Vectors.size() && v < ph.Propagation_Vector_Codes.size(); ++v)
      for (std::size_t c = 0; c < 3; ++c)
        if (ph.Propagation_Vector_Codes[v][c] != 0.0f) ph.Propagation_Vectors[v][c] = 0.0f;
  }
  for (auto& set : m.Domain_Sets)
    for (auto& d : set.domains)
      for (std::size_t k = 0; k < 2; ++k)
        if (d.code[k] != 0.0f) d.population[k] = 0.0f;
  for (auto& f : m.Head.Files)
    if (f.Wght.refine) f.Wght.coeff.fill(0.0f);
  // A search adapts the steps of its parameters; the limits lines name them as the run does.
  auto& par = rivano::Dims().Arrays.Refinable_Parameters;
  if (par.DVX.Allocated() && par.NAMPAR.Allocated() && par.ILI.Allocated())
    for (int l = 1; l <= m.Head.Nre && l < par.DVX.Extent(0) && l < par.ILI.Extent(0); ++l) {
      if (std::abs(m.Head.Cry) >= 2) par.DVX(l) = 0.0f;
      const int n = par.ILI(l);
      if (n >= 1 && n <= par.NAMPAR.Extent(0)) par.NAMPAR(n).Set("");
    }
  // Values the run computes from refined ones: the positions of the atoms of a rigid group
  // and of a phase given by symmetry modes, and the orientation and origin that a satellite
  // group takes from its group.
  const int phases = std::min(m.Phase_Headers_Read, static_cast<int>(rivano::lim::NPHT));
  for (int p = 1; p <= phases; ++p) {
    const rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    const int jbt = std::abs(ph.Jbt);
    // A mode phase named "magphN" after its own number gives its positions to the atoms of the
    // same labels in the later phases.
    if (jbt == 6 && ph.Phase_Name.find("magph" + std::to_string(p)) != std::string::npos) {
      std::set<std::string> labels;
      for (int g = m.Atom_Offset(p) + 1; g <= m.Atom_Offset(p) + ph.Nat; ++g) labels.insert(m.Atoms[static_cast<std::size_t>(g - 1)].Label);
      for (int g = m.Atom_Offset(p + 1) + 1; g <= m.Atom_Offset(phases + 1); ++g)
        if (labels.count(m.Atoms[static_cast<std::size_t>(g - 1)].Label))
          for (int s = 1; s <= 3; ++s) m.Atom_Parameters.V(g, s) = 0.0f;
    }
    if (jbt != 4 && jbt != 6) continue;
    for (int g = m.Atom_Offset(p) + 1; g <= m.Atom_Offset(p) + ph.Nat; ++g) {
      for (int s = 1; s <= 3; ++s) m.Atom_Parameters.V(g, s) = 0.0f;
      if (jbt == 4 && m.Atom_Parameters.V(g, 16) != 0.0f)
        for (int s : {7, 8, 12, 13, 14, 15}) m.Atom_Parameters.V(g, s) = 0.0f;
    }
  }
}

// The file, read in folder dir as the editor reads it, with its refined values at 0, written
// again; empty with the reason in why when it does not read.
std::string Layout_Without_Refined_Values(const fs::path& dir, const std::string& code, const std::string& text,
                                          std::string& why) {
  const std::string old = osys::Current_Directory();
  osys::Change_Directory(dir.string());
  rivano::Pcr_Context() = rivano::Pcr_Run_Context{};
  rivano::Pcr_Context().Code = code;
  rivano::Pcr_Context().Data_Name = code;
  rivano::Pcr_Context().Data_Ext = ".dat";
  std::ofstream(".compared.pcr", std::ios::binary) << text;
  rivano::Enter_Editor_Model_Build();
  rivano::Init_Pcr_Defaults();
  std::string out;
  units::Open_Options o;
  o.status = "old";
  if (units::Open(rivano::kPcrUnit, ".compared.pcr", o) == 0) {
    rivano::Read_Control_File();
    units::Close(rivano::kPcrUnit);
    if (gemlat::FindFMT_Error_Code == 0) {
      Mask_Refined_Values();
      rivano::Pcr_Text t;
      if (rivano::Compose_Control_File(t)) out = t.Joined();
    } else {
      for (int k = 1; k <= gemlat::FindFMT_Messages.Count; ++k)
        why += std::string(ftext::Trim(gemlat::FindFMT_Messages.Lines[static_cast<std::size_t>(k - 1)])) + " ";
    }
  }
  rivano::Leave_Editor_Model_Build();
  fs::remove(".compared.pcr");
  osys::Change_Directory(old);
  return out;
}

// One field that the written file holds otherwise than the file run.
struct Difference {
  std::string field, was, written, line;
  bool code = false;   // the refinement code of the field
};

bool Number(const std::string& w, double& v) {
  char* end = nullptr;
  v = std::strtod(w.c_str(), &end);
  return !w.empty() && *end == '\0';
}

std::vector<Difference> Differences(const std::string& was, const std::string& written) {
  const std::vector<Data_Line> a = Data_Lines(was), b = Data_Lines(written);
  std::map<std::string, const Data_Line*> in_b;
  for (const Data_Line& l : b) in_b[l.key] = &l;
  std::set<std::string> in_a;
  std::vector<Difference> out;
  for (const Data_Line& l : a) {
    in_a.insert(l.key);
    const auto it = in_b.find(l.key);
    if (it == in_b.end()) {
      out.push_back({"line", l.text, "(not written)", l.key});
      continue;
    }
    const Data_Line& m = *it->second;
    for (std::size_t k = 0; k < std::max(l.words.size(), m.words.size()); ++k) {
      const std::string x = k < l.words.size() ? l.words[k] : "", y = k < m.words.size() ? m.words[k] : "";
      double u = 0, v = 0;
      if (x == y || (Number(x, u) && Number(y, v) && u == v)) continue;   // -0.000 is 0.000
      // The names of a line of values: its label and type come first where the heading has
      // them; a codes line has the codes of the values alone, last first.
      std::string name = "field " + std::to_string(k + 1);
      if (!l.codes && k < l.names.size()) name = l.names[k];
      if (l.codes && l.names.size() >= l.words.size()) name = l.names[l.names.size() - l.words.size() + k];
      out.push_back({name, x, y, l.key, l.codes});
    }
  }
  for (const Data_Line& l : b)
    if (!in_a.count(l.key)) out.push_back({"line", "(not in the file)", l.text, l.key});
  return out;
}

// A word without the punctuation around it.
std::string Bare(std::string w) {
  while (!w.empty() && std::string_view(",:;()=").find(w.back()) != std::string_view::npos) w.pop_back();
  while (!w.empty() && std::string_view(",:;()=").find(w.front()) != std::string_view::npos) w.erase(w.begin());
  return w;
}

bool Same_Value(const std::string& a, const std::string& b) {
  if (a == b) return true;
  char* ea = nullptr;
  char* eb = nullptr;
  const double x = std::strtod(a.c_str(), &ea), y = std::strtod(b.c_str(), &eb);
  return !a.empty() && !b.empty() && *ea == '\0' && *eb == '\0' && std::abs(x - y) <= 1e-4 * std::max(1.0, std::abs(x));
}

// A code whose parameter is the same and whose multiplier is the read one halved, once or more:
// the safeguard of a value that a shift took beyond its bound.
bool Halved_Multiplier(const std::string& was, const std::string& written) {
  double a = 0, b = 0;
  if (!Number(was, a) || !Number(written, b)) return false;
  const double n = std::trunc(std::abs(a) / 10.0), m = std::abs(a) - 10.0 * n;
  for (double h = m / 2; h > 1e-3; h /= 2)
    if (std::abs(std::abs(b) - (10.0 * n + h)) < 1e-3) return true;
  return false;
}

// Whether the listing has a line that names the field and the value written (a text of several
// words: holds it); a halved multiplier of a code, a line that says so.
bool Told(const std::string& listing, const Difference& d) {
  if (d.field == "line") return false;
  const bool halved = d.code && Halved_Multiplier(d.was, d.written);
  for (const std::string& l : Lines(listing)) {
    if (halved && (l.find("Multiplier divided by 2") != std::string::npos || l.find("dividing by 2 the multiplier") != std::string::npos))
      return true;
    bool names = false, value = d.written.find(' ') != std::string::npos && l.find(d.written) != std::string::npos;
    for (const std::string& w : Words(l)) {
      const std::string b = Bare(w);
      names = names || b == d.field;
      value = value || Same_Value(b, d.written);
    }
    if (names && value) return true;
  }
  return false;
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
  const std::string was_layout = Layout_Without_Refined_Values(w, code, text, why);
  const std::string written_layout = Layout_Without_Refined_Values(w, code, after, why);
  ASSERT_FALSE(was_layout.empty() || written_layout.empty()) << "the files do not read: " << why;
  if (std::getenv("RVS_WRITTEN_KEEP")) {
    std::ofstream(w / (code + ".layout_was"), std::ios::binary) << was_layout;
    std::ofstream(w / (code + ".layout_written"), std::ios::binary) << written_layout;
  }
  const std::string listing = Slurp(w / (code + ".out"));
  std::string faults;
  for (const Difference& d : Differences(was_layout, written_layout))
    if (std::getenv("RVS_WRITTEN_ALL") || !Told(listing, d))
      faults += d.field + " " + d.was + " written " + d.written + "   [" + d.line + "]\n";
  EXPECT_EQ(faults, "") << "the fields the listing does not tell of";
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
