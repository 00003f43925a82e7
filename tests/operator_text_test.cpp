// The operator-text table: every reader of a symmetry operator written as text reads it by one
// rule. Each form of the table is written into a copy of a file of the reader's own kind (the
// control file's SYMM and GEN lines, a CIF loop, SHELX SYMM lines, the GEN and Symm lines of a
// .gmx file, the viewer's GENR and SYMM lines, Modana's GEN line and operators of irreps, the
// magnetic CIF and block, the generators typed into Gyrane, the editor's symmetry dialog) and
// the reader run as a user runs it:
// - fractions, upper case and fractions before the letters read as the group;
// - a decimal translation within 0.005 of a 24th is read as that 24th and said, naming the
//   file and the line (where the reader has words to say: a dialog has none);
// - a damaged text (1/31/3), a list whose group holds translations no lattice letter gives
//   (-x,y+0.3,-z+1/2) and a translation that is no fraction of the cell of a space group (1/25)
//   are refused, naming the operator, the file and its line;
// - a whole list that lacks an operator of its group is completed, saying which;
// - an operator that does not keep the cell of the file is refused, naming it and its line.
// The group is P 1 21/c 1: -x,y+1/2,-z+1/2 is the operator each form changes.
//
// A second test scans the sources: every place that reads operators as text (the library's
// primitives, Read_Symop_Text, Read_Symop, Set_SpaceGroup given texts, and the rule's own
// Read_Operator_Text and Build_Operator_Group) stands at most 15 lines below a marker
// "[operator text: NAME ...]" in a comment, each NAME a row of the table or "own" (texts the
// program made itself, or read by the rule at another place of the same reader); a reader
// added without a row fails the scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/operator_text_calls.h"
#include "tests/reader_calls.h"
#include "tests/reader_runs.h"
#include "tests/run_program.h"

namespace fs = std::filesystem;
using program_test::Run_Outcome;
using program_test::Slurp;
using reader_runs::Reader_Files;
using reader_runs::Reader_Run;
using reader_runs::Split_Lines;

namespace {

// ------------------------------------------------------------------ the forms
enum class List { Whole, Generators, Single };

// The operators of P 1 21/c 1 as each kind of list gives them, and the place of the one the
// forms change.
const std::vector<std::string> kWhole = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
const std::vector<std::string> kGenerators = {"-x,y+1/2,-z+1/2", "-x,-y,-z"};
const std::string kChanged = "-x,y+1/2,-z+1/2";

enum class Expect { Read, Said, Refused, Completed };

struct Form {
  std::string name;
  std::string text;          // the changed operator as the form writes it (empty: left out)
  Expect expect;
  std::string words;         // what the reader must say (Said, Completed) or name (Refused)
  bool group = false;        // a form of lists only
  bool whole = false;        // a form of whole lists only
  bool cell = false;         // a form of readers that give the group a cell
};

const std::vector<Form>& Forms() {
  static const std::vector<Form> f = {
      {"fractions", kChanged, Expect::Read, ""},
      {"upper case, fractions first", "-X,1/2+Y,1/2-Z", Expect::Read, ""},
      {"decimals", "-x,y+0.50,-z+0.499", Expect::Said, "has a translation within 0.005 of a 24th: it is read as -x,y"},
      {"damaged", "-x,y+1/2,-z+1/31/3", Expect::Refused, "holds two slashes"},
      {"no lattice letter", "-x,y+0.3,-z+1/2", Expect::Refused, "no lattice letter gives it", true},
      {"no fraction of the cell", "-x,y+1/25,-z+1/2", Expect::Refused, "no fraction of the cell", true},
      {"one lacking", "", Expect::Completed, "no group without", true, true},
      // A mirror normal to c does not keep a monoclinic cell of beta 101.5: the distances
      // through it would not be those of the structure.
      {"no isometry of the cell", "x,y+1/2,-z+1/2", Expect::Refused, "no isometry of", true, false, true},
  };
  return f;
}

// ------------------------------------------------------------------ the readers
struct Row {
  std::string name;                 // the NAME of its sites' markers
  List list = List::Whole;
  std::string file;                 // the file the operators go into
  // The file's text with these operators (the changed one at its place, or left out).
  std::function<std::string(const std::vector<std::string>&)> text;
  std::vector<std::string> folders = {};   // copied into the run's folder first
  std::vector<std::string> command = {};   // program (in the bin folder) and arguments, or
  std::function<Run_Outcome(const fs::path&)> call = nullptr;   // a call of the reader
  std::vector<std::string> listing = {};   // files whose text counts as what the run says
  bool names_file = true;           // it reads a file of a name (a typed field has none)
  bool names_line = true;           // and of lines (a dialog's grid has none)
  bool says_words = true;           // it says what it made of a decimal or a list it completed
  std::string single;               // List::Single: the operator the forms change in the file
  bool cell = false;                // it gives the group the cell of its file, which the operators must keep
};

std::vector<std::string> Lines_Of(const std::string& text) { return Split_Lines(text); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The control file of P 1 21/c 1 by its symbol (refine/console/tests/data/operators), its
// phase given by the operators: SYMM lines, or GEN lines.
std::string Control_File(const std::vector<std::string>& ops, const char* key) {
  std::string pcr = Slurp(std::string(RVS_SOURCE_DIR) + "/refine/console/tests/data/operators/p21c_sim.pcr");
  pcr = Replaced(pcr, "   3   0   0 0.0 0.0 1.0   0   0   0   0   0", "   3   0   0 0.0 0.0 1.0   0   0   3   0   0");
  char count[64];
  std::snprintf(count, sizeof count, "%4d   1   2   0\n", static_cast<int>(ops.size()));
  std::string block = "P 1 21/c 1                <--Space group symbol\n!Nsym Cen Laue MagMat\n" + std::string(count);
  for (const std::string& o : ops) block += std::string(key) + o + "\n";
  return Replaced(pcr, "P 1 21/c 1                <--Space group symbol\n", block);
}

const char* const kAtoms_Gmx = "Atom Fe1 Fe3+ 0.12 0.21 0.33 0.5\nAtom O1 O2- 0.35 0.05 0.15 0.5\nDISTANCE\nDMAX 3.0 0\n";

std::string Gmx_File(const std::vector<std::string>& ops, const char* key) {
  std::string t = "TITLE a monoclinic oxide of our own\nCell 5.1 6.2 7.3 90 101.5 90\n";
  for (const std::string& o : ops) t += std::string(key) + o + "\n";
  return t + kAtoms_Gmx;
}

std::string Cif_File(const std::vector<std::string>& ops) {
  std::string t = "data_m\n_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n_cell_angle_alpha 90\n"
                  "_cell_angle_beta 101.5\n_cell_angle_gamma 90\nloop_\n_space_group_symop_operation_xyz\n";
  for (const std::string& o : ops) t += "'" + o + "'\n";
  return t + "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
             "Fe1 Fe3+ 0.12 0.21 0.33\nO1 O2- 0.35 0.05 0.15\n";
}

std::string Shelx_File(const std::vector<std::string>& ops) {
  std::string t = "TITL a monoclinic oxide of our own\nCELL 1.5406 5.1 6.2 7.3 90 101.5 90\nZERR 4 0.001 0.001 0.001 0 0.01 0\nLATT -1\n";
  for (const std::string& o : ops) t += "SYMM " + o + "\n";
  return t + "SFAC FE O\nUNIT 4 4\nFE1 1 0.12 0.21 0.33 11.0 0.01\nO1 2 0.35 0.05 0.15 11.0 0.01\nEND\n";
}

std::string Sablon_File(const std::vector<std::string>& ops) {
  std::string t = "Title  a monoclinic oxide of our own\nCell     5.1000    6.2000    7.3000     90.00    101.50     90.00\n";
  for (const std::string& o : ops) t += "Symm " + o + "\n";
  return t + "Jobtype   X-rays\nLambda      1.54056\nPattern         5.00 0.0200       60.00\n"
             "Atom   Fe1  Fe   0.1200  0.2100  0.3300  0.5000   1.000\n";
}

std::string Lmv_File(const std::vector<std::string>& ops, const char* key) {
  std::string t = "CELL 5.1 6.2 7.3 90 101.5 90\n";
  for (const std::string& o : ops) t += std::string(key) + o + "\n";
  return t + "ATOM Fe1 Fe 0.12 0.21 0.33\n";
}

// A single operator in its place in the file of a row of List::Single.
std::function<std::string(const std::vector<std::string>&)> Single_In(std::string file_text, std::string line_with) {
  return [file_text, line_with](const std::vector<std::string>& op) { return Replaced(file_text, line_with, op.front()); };
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> r = [] {
    std::vector<Row> rows;
    rows.push_back({.name = "control-symm", .list = List::Whole, .file = "ops.pcr",
                    .text = [](const auto& ops) { return Control_File(ops, "SYMM "); }, .command = {"rivanoc", "ops"},
                    .listing = {"ops.out"}, .cell = true});
    rows.push_back({.name = "control-gen", .list = List::Generators, .file = "ops.pcr",
                    .text = [](const auto& ops) { return Control_File(ops, "GEN  "); }, .command = {"rivanoc", "ops"},
                    .listing = {"ops.out"}, .cell = true});
    rows.push_back({.name = "cif", .list = List::Generators, .file = "m.cif", .text = Cif_File, .command = {"valorac", "m"},
                    .listing = {"m.bvs"}, .cell = true});
    rows.push_back({.name = "shelx", .list = List::Generators, .file = "salt.ins", .text = Shelx_File,
                    .folders = {"tests/data/number_rule/shelx"}, .command = {"Peltra", "salt.buf"}, .cell = true});
    rows.push_back({.name = "gmx-symm", .list = List::Whole, .file = "m.gmx",
                    .text = [](const auto& ops) { return Gmx_File(ops, "Symm "); }, .command = {"valorac", "m"},
                    .listing = {"m.bvs"}, .cell = true});
    rows.push_back({.name = "gmx-gen", .list = List::Generators, .file = "m.gmx",
                    .text = [](const auto& ops) { return Gmx_File(ops, "GEN "); }, .command = {"valorac", "m"},
                    .listing = {"m.bvs"}, .cell = true});
    rows.push_back({.name = "sablon", .list = List::Whole, .file = "job.gmx", .text = Sablon_File,
                    .call = reader_calls::Sablon_Job_Reader("job.gmx"), .cell = true});
    rows.push_back({.name = "lumeno-symm", .list = List::Whole, .file = "m.lmv",
                    .text = [](const auto& ops) { return Lmv_File(ops, "SYMM "); }, .call = operator_calls::Lumeno_File("m.lmv")});
    rows.push_back({.name = "lumeno-genr", .list = List::Generators, .file = "m.lmv",
                    .text = [](const auto& ops) { return Lmv_File(ops, "GENR "); }, .call = operator_calls::Lumeno_File("m.lmv")});
    rows.push_back({.name = "lumeno-magnetic", .list = List::Single, .file = "m.lmv",
                    .text = Single_In("CELL 10.2 6.2 7.3 90 101.5 90\nSPACEG P 1\nATOM Fe1 Fe 0.1 0.2 0.3\n{\nLATTICE P\n"
                                      "K 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM @OP@\nMSYM -u,v,-w,0.0\n"
                                      "MATOM Fe1 Fe 0.1 0.2 0.3 SCALE 1.0\nSKP 1 1 0 2 0 0 0 0 0\n}\n",
                                      "@OP@"),
                    .call = operator_calls::Lumeno_File("m.lmv"), .single = kChanged});
    rows.push_back({.name = "modana-gen", .list = List::Generators, .file = "m.smb",
                    .text =
                        [](const std::vector<std::string>& ops) {
                          std::string g;
                          for (const std::string& o : ops) g += (g.empty() ? "" : ";") + o;
                          return "TITLE P 21/c by its generators\nGEN " + g + "\nKVEC 0 0 0.3333 GP\nBASIR AXIAL\nATOM Fe1 Fe 0.1 0.2 0.3\n";
                        },
                    .command = {"modana", "m"}, .listing = {"m.mdo"}});
    {
      const std::string smb = Slurp(std::string(RVS_SOURCE_DIR) + "/examples/modana/p2m_read.smb");
      rows.push_back({.name = "modana-irreps", .list = List::Single, .file = "m.smb",
                      .text = Single_In(Replaced(smb, "SYMM(2): -x,y,-z", "SYMM(2): @OP@"), "@OP@"),
                      .command = {"modana", "m"}, .listing = {"m.mdo"}, .single = "-x,y,-z"});
    }
    {
      const std::string mcif = Slurp(std::string(RVS_SOURCE_DIR) + "/tests/data/number_rule/mcif/anti_c.mcif");
      rows.push_back({.name = "magnetic-cif", .list = List::Single, .file = "m.mcif",
                      .text = Single_In(Replaced(mcif, "2 -x,y+1/2,-z+1/2,-1", "2 @OP@,-1"), "@OP@"),
                      .call = operator_calls::Magnetic_Cif_File("m.mcif"), .single = kChanged});
    }
    {
      const std::string pcr = Slurp(std::string(RVS_SOURCE_DIR) + "/examples/magnetic/magnetic.pcr");
      rows.push_back({.name = "control-magdomt", .list = List::Single, .file = "magnetic.pcr",
                      .text = Single_In(Replaced(pcr, "MAGDOM -u,v,-w,0.5: 0.5 0.0", "MAGDOMT @OP@ : 0.5 0.0"), "@OP@"),
                      .folders = {"examples/magnetic"}, .command = {"rivanoc", "magnetic"}, .listing = {"magnetic.out"},
                      .single = kChanged});
    }
    rows.push_back({.name = "magnetic-block", .list = List::Single, .file = "m.gmx",
                    .text = Single_In("Title  test phase\nSpgr  P 21/c\nMAG_STRUCTURE\n  Lattice P\n  kvect  0.5 0.0 0.0\n"
                                      "  symm  x,y,z\n  msym  u,v,w, 0.0\n  symm  @OP@\n  msym  -u,v,-w, 0.0\n"
                                      "  matom  Fe1  MFE3  0.1 0.2 0.3 0.5 1.0\n  skp  1 1  1.0 0.0 2.0  0.0 0.0 0.0  0.0\nEND_MAG\n",
                                      "@OP@"),
                    .call = operator_calls::Magnetic_Block_File("m.gmx"), .names_file = false, .says_words = false,
                    .single = kChanged});
    rows.push_back({.name = "gyrane-generators", .list = List::Generators, .file = "typed.txt",
                    .text =
                        [](const std::vector<std::string>& ops) {
                          std::string g;
                          for (const std::string& o : ops) g += (g.empty() ? "" : ";") + o;
                          return g + "\n";
                        },
                    .call = operator_calls::Gyrane_Generators("typed.txt"), .names_file = false, .names_line = false});
    rows.push_back({.name = "cardel-symmetry", .list = List::Whole, .file = "ops.pcr",
                    .text =
                        [](const std::vector<std::string>& ops) {
                          // The phase by its symbol; the operators are typed into the dialog.
                          std::string t = Slurp(std::string(RVS_SOURCE_DIR) + "/refine/console/tests/data/operators/p21c_sim.pcr");
                          for (const std::string& o : ops) t += "! typed " + o + "\n";
                          return t;
                        },
                    .call = operator_calls::Cardel_Symmetry_Dialog("ops.pcr"), .names_file = false, .names_line = false,
                    .says_words = false});
    return rows;
  }();
  return r;
}

// The operators of a form for a row: the list with the changed operator as the form writes it.
std::vector<std::string> Operators(const Row& row, const Form& f) {
  if (row.list == List::Single) {
    std::string t = f.text;
    if (row.single != kChanged) {
      // The row's own operator, changed the same way.
      static const std::map<std::string, std::string> as = {{kChanged, "-x,y,-z"},
                                                            {"-X,1/2+Y,1/2-Z", "-X,Y,-Z"},
                                                            {"-x,y+0.50,-z+0.499", "-x,y,-z+0.001"},
                                                            {"-x,y+1/2,-z+1/31/3", "-x,y,-z+1/31/3"}};
      t = as.at(f.text);
    }
    return {t};
  }
  std::vector<std::string> ops = row.list == List::Whole ? kWhole : kGenerators;
  if (f.text.empty()) {
    ops.pop_back();   // x,-y+1/2,z+1/2
  } else {
    for (std::string& o : ops)
      if (o == kChanged) o = f.text;
  }
  return ops;
}

Reader_Run Run_Form(const Row& row, const std::vector<std::string>& ops, const fs::path& folder, std::string& file_text) {
  fs::create_directories(folder);
  file_text = row.text(ops);
  Reader_Files files{row.folders, row.file, row.command, row.call};
  return reader_runs::Run_Reader_On(files, folder, [&](const std::string&) { return file_text; });
}

// What the run said: its screen and its listings.
std::string Said(const Row& row, const Reader_Run& run) {
  std::string t = run.text();
  for (const std::string& l : row.listing) t += "\n" + Slurp((run.folder / l).string());
  return t;
}

int Line_Holding(const std::string& text, const std::string& what) {
  const std::vector<std::string> lines = Lines_Of(text);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(what) != std::string::npos && lines[i].rfind("! typed", 0) != 0) return static_cast<int>(i) + 1;
  return 0;
}

bool Names_Line(const std::string& text, int line) {
  return std::regex_search(text, std::regex("\\bline:? +" + std::to_string(line) + "(?![0-9])"));
}

class Operator_Text : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Operator_Text, EveryFormReadByTheRule) {
  const Row& row = Rows()[GetParam()];
  const fs::path root = fs::path(testing::TempDir()) / ("operator_text_" + std::to_string(GetParam()));
  fs::remove_all(root);
  int k = 0;
  for (const Form& f : Forms()) {
    ++k;
    if ((f.group && row.list == List::Single) || (f.whole && row.list != List::Whole) || (f.cell && !row.cell)) continue;
    SCOPED_TRACE(row.name + ", " + f.name);
    std::string file_text;
    const std::vector<std::string> ops = Operators(row, f);
    const Reader_Run run = Run_Form(row, ops, root / ("f" + std::to_string(k)) / "run", file_text);
    const std::string said = Said(row, run);
    const std::string shown = file_text + "\n--- said:\n" + said;
    const std::string changed = row.list == List::Single ? ops.front() : f.text;
    const int line = changed.empty() ? 0 : Line_Holding(file_text, changed);
    const std::string base = fs::path(row.file).filename().string();
    switch (f.expect) {
      case Expect::Read:
        EXPECT_EQ(run.outcome.status, 0) << shown;
        EXPECT_EQ(said.find("within 0.005"), std::string::npos) << shown;
        break;
      case Expect::Said:
      case Expect::Completed:
        EXPECT_EQ(run.outcome.status, 0) << shown;
        if (!row.says_words) break;
        EXPECT_NE(said.find(f.words), std::string::npos) << shown;
        if (f.expect == Expect::Completed) break;   // the list, not a line
        if (row.names_file) EXPECT_NE(said.find(base), std::string::npos) << shown;
        if (row.names_line) EXPECT_TRUE(Names_Line(said, line)) << "line " << line << "\n" << shown;
        break;
      case Expect::Refused:
        EXPECT_NE(run.outcome.status, 0) << shown;
        EXPECT_NE(said.find(f.words), std::string::npos) << shown;
        if (f.name == "damaged") EXPECT_NE(said.find(changed), std::string::npos) << shown;
        if (row.names_file) EXPECT_NE(said.find(base), std::string::npos) << shown;
        if (row.names_line) EXPECT_TRUE(Names_Line(said, line)) << "line " << line << "\n" << shown;
        break;
    }
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Readers, Operator_Text, ::testing::Range<std::size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& i) {
                           std::string s;
                           for (char c : Rows()[i.param].name) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return s;
                         });

// ------------------------------------------------------------------ the scan
// The places that read operators as text, in the sources of the programs and of the library
// outside the rule's own module and the symmetry library that holds the primitives.
TEST(Operator_Text_Sites, EveryReaderOfOperatorTextHasARow) {
  const fs::path src(RVS_SOURCE_DIR);
  std::set<std::string> rows;
  for (const Row& r : Rows()) rows.insert(r.name);
  const std::regex site(R"re(\b(Read_Symop_Text|Read_Symop|Read_Operator_Text|Build_Operator_Group|Structure_Operator_Group)\s*\(|\bSet_SpaceGroup\s*\(.*"(GEN|FIX|gen|fix)")re");
  const std::regex marker(R"(\[operator text: ([^\]]+)\])");
  std::set<std::string> named;
  std::vector<std::string> unmarked, unknown;
  for (const char* top : {"lib", "refine", "plot", "editor", "tools"})
    for (const auto& e : fs::recursive_directory_iterator(src / top)) {
      if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
      const std::string rel = fs::relative(e.path(), src).string();
      if (rel.find("/tests/") != std::string::npos || rel.rfind("lib/symmetry/", 0) == 0) continue;
      const std::vector<std::string> lines = Lines_Of(Slurp(e.path().string()));
      int last_marker = -1000;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        std::smatch m;
        if (std::regex_search(l, m, marker)) {
          last_marker = static_cast<int>(i);
          std::string names = m[1].str();
          const std::size_t paren = names.find(" (");
          if (paren != std::string::npos) names.resize(paren);
          std::istringstream in(names);
          for (std::string n; in >> n;) {
            if (n == "own") continue;
            named.insert(n);
            if (!rows.count(n)) unknown.push_back(rel + ":" + std::to_string(i + 1) + ": " + n);
          }
        }
        const std::string code = l.substr(0, l.find("//"));
        if (code.find("Reset_Symmetry") != std::string::npos && !std::regex_search(code, site)) continue;
        if (std::regex_search(code, site) && code.find("bool Read_Symop(") == std::string::npos &&
            static_cast<int>(i) - last_marker > 15)
          unmarked.push_back(rel + ":" + std::to_string(i + 1) + ": " + l);
      }
    }
  std::string u, n;
  for (const std::string& s : unmarked) u += "  " + s + "\n";
  for (const std::string& s : unknown) n += "  " + s + "\n";
  EXPECT_TRUE(unmarked.empty()) << "places that read operator text without a marker naming their row:\n" << u;
  EXPECT_TRUE(unknown.empty()) << "markers naming no row of the table:\n" << n;
  // Every row that reads through a marked place of its own has one.
  for (const Row& r : Rows())
    if (r.name != "sablon") EXPECT_TRUE(named.count(r.name)) << r.name << ": no place of the sources names this row";
}

}  // namespace
