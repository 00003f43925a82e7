// Modanaw driven by scripted events: the form loaded from a symbol file, its checks, the
// atom grid, saving with the irreps block of our tables, Save as, New, and the run of
// modana on the file (when the build has the program).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/kit/headless.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "tools/modanaw/modanaw_window.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream b;
  b << f.rdbuf();
  return b.str();
}

bool Has(const std::string& t, const std::string& s) { return t.find(s) != std::string::npos; }

struct Modanaw_Window : ::testing::Test {
  fs::path dir, old;
  std::string old_path;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("modanaw_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "run.1");
    old = fs::current_path();
    fs::current_path(dir);
    osys::Set_Env("RIVANO", std::string(RVS_TEST_DATA) + "/generated");
    old_path = osys::Get_Env("PATH").value_or("");
#ifdef MODANA_PROGRAM
    osys::Set_Env("PATH", fs::path(MODANA_PROGRAM).parent_path().string() + ":" + old_path);
#endif
    std::ofstream(dir / "pmmm.smb") << "TITLE Pmmm of ours\nSPGR  P m m m\nKVEC   0.5000  0.0000  0.0000 X\n"
                                       "BASIR\nATOM Fe1 Fe1  0.00000  0.00000  0.00000\nATOM Fe2 Fe2  0.50000  0.50000  0.00000\n";
    fs::copy_file(dir / "pmmm.smb", dir / "run.1" / "pmmm.smb");
  }
  void TearDown() override {
    osys::Set_Env("PATH", old_path);
    fs::current_path(old);
    fs::remove_all(dir);
  }
  std::string Run(const std::vector<std::string>& args, const std::string& script) {
    return Run_Whole(args, script + "menu 40004\n");
  }
  // A script that ends the program itself.
  std::string Run_Whole(const std::vector<std::string>& args, const std::string& script) {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script(script);
    EXPECT_EQ(modanaw::Run_Modanaw(args), 0);
    return kit::headless::Transcript();
  }
};

// The file of the command line fills the form; a name without a dot loads nothing, and a
// folder with a dot in its name no longer cuts the name there.
TEST_F(Modanaw_Window, CommandLineFile) {
  std::string t = Run({(dir / "pmmm.smb").string()}, "");
  EXPECT_TRUE(Has(t, "put 101 1002 \"pmmm\"")) << t;
  EXPECT_TRUE(Has(t, "status parts 0 3 widths 6000 3000 -1"));
  EXPECT_TRUE(Has(t, "put 101 1004 \"Pmmm of ours\""));
  EXPECT_TRUE(Has(t, "put 101 1006 \"P m m m\""));
  EXPECT_TRUE(Has(t, "put 101 1012 \"X\""));
  EXPECT_TRUE(Has(t, "put 101 1020 2"));
  EXPECT_TRUE(Has(t, "put 101 1027 0"));   // the file has no SHORT_OUTPUT line
  EXPECT_EQ(modanaw::Input_State().natoms, 2);
  t = Run({"pmmm"}, "");
  EXPECT_FALSE(Has(t, "put 101 1002"));
  t = Run({(dir / "run.1" / "pmmm.smb").string()}, "");
  EXPECT_FALSE(Has(t, "File not exists"));
  EXPECT_TRUE(Has(t, "put 101 1004 \"Pmmm of ours\""));
  EXPECT_TRUE(Has(Run({(dir / "none.smb").string()}, ""), "File not exists"));
  // Open from the file selector, the input file in the editor (the tool bar's command),
  // help from the suite's folder, and the missing listing of a file never run
  t = Run({}, "menu 40006\nfile " + (dir / "pmmm.smb").string() + "\nmenu 40102\nedit close\nmenu 40003\nmenu 40007\n");
  EXPECT_TRUE(Has(t, "put 101 1004 \"Pmmm of ours\""));
  EXPECT_TRUE(Has(t, "child 1 open \"Modana Text Editor\""));
  EXPECT_TRUE(Has(t, "open \"pmmm.smb\""));
  EXPECT_TRUE(Has(t, "help \"" + std::string(RVS_TEST_DATA) + "/generated/Html/modana.html\""));
  EXPECT_TRUE(Has(t, "The file pmmm.mdo does not exist!"));
}

// The checks: an empty code, a k cell that is not a number, an atom cell left empty; each
// shows its message and nothing is written or run.
TEST_F(Modanaw_Window, ChecksStopSaveAndRun) {
  // the form keeps what was typed, so leaving it asks: No drops it
  auto Run = [this](const std::vector<std::string>& args, const std::string& script) {
    return Run_Whole(args, script + "menu 40004\nbox no\n");
  };
  std::string t = Run({"pmmm.smb"}, "field 101 1002\nmenu 40008\nmenu 40002\n");
  EXPECT_TRUE(Has(t, "Codefil isn't defined, please enter a code for files!"));
  EXPECT_FALSE(Has(t, "command"));
  t = Run({"pmmm.smb"}, "cell 101 1007 2 1 abc\nmenu 40008\n");
  EXPECT_TRUE(Has(t, "K-Vector isn't defined")) << t;
  t = Run({"pmmm.smb"}, "field 101 1020 3\nmenu 40008\n");
  EXPECT_TRUE(Has(t, "Maybe some cells on Atoms information aren't defined")) << t;
  EXPECT_EQ(Read(dir / "pmmm.smb"), Read(dir / "run.1" / "pmmm.smb"));   // never rewritten
  // the number of atoms back to 0 disables the grid
  t = Run({"pmmm.smb"}, "field 101 1020 0\n");
  EXPECT_TRUE(Has(t, "<- field 101 1020 0\nstate 101 1013 0")) << t;
}

// Save with Full PIR writes the irreps block of our tables; the zone label is taken in
// capitals; Save as names the file by the full path; New keeps the four option boxes.
TEST_F(Modanaw_Window, SaveWithTheIrrepsBlock) {
  Run({"pmmm.smb"}, "field 101 1025 1\nfield 101 1012 x\nmenu 40008\n");
  const std::string f = Read(dir / "pmmm.smb");
  EXPECT_TRUE(Has(f, "TITLE Pmmm of ours\nSPGR  P m m m\n"
                     "! Put the number of operators, irreps and dimensions of each irrep   P m m m\n"
                     "FULL_GROUP_IR    8   8  1  1  1  1  1  1  1  1\nSG_SYMM: x,y,z\nIRREPR#1(X1):    1\n")) << f;
  EXPECT_TRUE(Has(f, "KVEC   0.5000  0.0000  0.0000 X \nBASIR\nATOM Fe1"));
  // a group the tables do not hold: the warning line and the tables' message
  std::string t = Run({"pmmm.smb"}, "field 101 1025 1\nfield 101 1006 P 42/m n m\nmenu 40008\n");
  EXPECT_TRUE(Has(Read(dir / "pmmm.smb"), "! Warning! The writing of the Irreps from the database PIR_data failed!"));
  EXPECT_TRUE(Has(t, "Error Message"));
  // without the tables in the suite's folder, the message says the user supplies them
  osys::Set_Env("RIVANO", (dir / "run.1").string());
  t = Run({"pmmm.smb"}, "field 101 1025 1\nmenu 40008\n");
  EXPECT_TRUE(Has(t, "cannot be opened")) << t;
  osys::Set_Env("RIVANO", std::string(RVS_TEST_DATA) + "/generated");
  // Save as: the code becomes the path chosen
  t = Run({"pmmm.smb"}, "menu 40009\nfile " + (dir / "run.1" / "other.smb").string() + "\n");
  EXPECT_TRUE(fs::exists(dir / "run.1" / "other.smb"));
  EXPECT_EQ(ftext::Trim(modanaw::Input_State().code), (dir / "run.1" / "other").string());
  // New: the boxes kept, the fields emptied, the current folder shown
  t = Run({"pmmm.smb"}, "field 101 1028 1\nfield 101 1027 0\nmenu 40008\nmenu 40005\n");
  const std::string after = t.substr(t.find("<- menu 40005"));
  EXPECT_TRUE(Has(after, "put 101 1002 \"\""));
  EXPECT_TRUE(Has(after, "put 101 1028 1"));
  EXPECT_TRUE(Has(after, "put 101 1027 0"));
  EXPECT_TRUE(Has(after, "put 101 1022 \"" + dir.string() + "\""));
}

// Run: the file written, modana run on its code and waited for, its listing shown.
// Nothing typed or opened is lost: Escape keeps the form, closing an edited form asks
// (Cancel stays, Yes saves), and a file that is no symbol file is said with its name and
// leaves the form and its atoms as they were.
TEST_F(Modanaw_Window, ClosingAsksAndAJunkFileKeepsTheForm) {
  const std::string before = Read(dir / "pmmm.smb");
  std::string t = Run_Whole({"pmmm.smb"}, "field 101 1004 A new title\nescape 101\nclose 0\nbox cancel\nmenu 40004\nbox no\n");
  EXPECT_TRUE(Has(t, "dialog 101 escape: stays")) << t;
  EXPECT_TRUE(Has(t, "The form has changes that are not saved.\\r\\nSave them to pmmm.smb?")) << t;
  EXPECT_EQ(Read(dir / "pmmm.smb"), before);
  Run_Whole({"pmmm.smb"}, "field 101 1004 A new title\nclose 0\nbox yes\n");
  EXPECT_TRUE(Has(Read(dir / "pmmm.smb"), "TITLE A new title")) << Read(dir / "pmmm.smb");
  EXPECT_FALSE(Has(Run_Whole({"pmmm.smb"}, "close 0\n"), "not saved"));

  for (const char* junk : {"garbage\nmore garbage\n", "TITLE x\n\x01\x02\n"}) {
    std::ofstream(dir / "junk.smb") << junk;
    t = Run({"pmmm.smb"}, "menu 40006\nfile junk.smb\n");
    EXPECT_TRUE(Has(t, "The file junk.smb is not a symbol file")) << t;
    const modanaw::Smb_Input_Type& in = modanaw::Input_State();
    EXPECT_EQ(ftext::Trim(in.code), "pmmm");
    EXPECT_EQ(in.natoms, 2);
    EXPECT_EQ(ftext::Trim(in.title), "A new title");
  }
}

// The text window of "Edit current input file": what is typed is saved by its Save, or by
// Yes when it is closed; No drops it; Cancel goes back to the text.
TEST_F(Modanaw_Window, TheInputFileTextWindowSavesWhatWasTypedOrAsks) {
  const std::string before = Read(dir / "pmmm.smb");
  // Cancel, then No: the file stays as it was.
  std::string t = Run({"pmmm.smb"}, "menu 40102\nedit type ! a note\\n\nedit close\nbox cancel\nedit close\nbox no\n");
  EXPECT_TRUE(Has(t, "The text has changes that are not saved.\\r\\nSave them to pmmm.smb?")) << t;
  EXPECT_TRUE(Has(t, "edit 1 changes dropped")) << t;
  EXPECT_EQ(Read(dir / "pmmm.smb"), before);
  // Yes on closing saves the text whole.
  t = Run({"pmmm.smb"}, "menu 40102\nedit type ! a note\\n\nedit close\nbox yes\n");
  EXPECT_EQ(Read(dir / "pmmm.smb"), before + "! a note\n") << t;
  // Its menu's Save writes it at once, and closing then asks nothing.
  t = Run({"pmmm.smb"}, "menu 40102\nedit type ! two\\n\nedit save\nedit close\n");
  EXPECT_EQ(Read(dir / "pmmm.smb"), before + "! a note\n! two\n") << t;
  EXPECT_TRUE(Has(t, "edit 1 saved \"pmmm.smb\"")) << t;
  // Closed unchanged, nothing is asked.
  t = Run({"pmmm.smb"}, "menu 40102\nedit close\n");
  EXPECT_FALSE(Has(t, "not saved")) << t;
}

// A text saved in that window is what the form then holds: Save and Run write it, not the
// form's older values; changes of the form are saved (or dropped) before the text is shown.
TEST_F(Modanaw_Window, TheFormTakesTheTextSavedInTheInputFileWindow) {
  std::string t = Run({"pmmm.smb"}, "menu 40102\nedit type ATOM Fe3 Fe3  0.50000  0.00000  0.00000\\n\nedit close\nbox yes\nmenu 40008\n");
  std::string smb = Read(dir / "pmmm.smb");
  EXPECT_TRUE(Has(smb, "ATOM Fe3")) << smb << t;
  EXPECT_EQ(modanaw::Input_State().natoms, 3) << t;
  EXPECT_TRUE(Has(t, "Fe3")) << t;
  // closed without a question: the form is as its file
  EXPECT_FALSE(Has(t, "The form has changes")) << t;

  t = Run({"pmmm.smb"}, "field 101 1004 Form title\nmenu 40102\nbox yes\nedit close\n");
  EXPECT_TRUE(Has(t, "The form has changes that are not saved.\\r\\nSave them to pmmm.smb?")) << t;
  EXPECT_TRUE(Has(Read(dir / "pmmm.smb"), "TITLE Form title")) << Read(dir / "pmmm.smb");
}

// Run on the form as its file was read runs the file as it stands: the irreps block, the
// comments and the species the form does not hold stay in it. A form changed since is written
// first, as Save writes it.
TEST_F(Modanaw_Window, RunKeepsTheFileTheFormWasReadFrom) {
  const std::string text =
      "TITLE P2/m of ours\nSPGR P 1 2/m 1\n! the irreps typed by hand\nLITTLE_GROUP 2 2 1 1\nSYMM(1): x,y,z\nIR1: 1\n"
      "IR2: 1\nSYMM(2): -x,-y,-z\nIR1: 1\nIR2: -1\nKVEC 0 0.5 0 Z\nBASIR AXIAL\nATOM Co1 Co 0.1 0.2 0.3\n";
  std::ofstream(dir / "p2m.smb") << text;
  Run({"p2m.smb"}, "menu 40002\nedit close\n");
  EXPECT_EQ(Read(dir / "p2m.smb"), text);
  Run_Whole({"p2m.smb"}, "field 101 1004 Another title\nmenu 40002\nedit close\nmenu 40004\n");
  EXPECT_TRUE(Has(Read(dir / "p2m.smb"), "TITLE Another title\n")) << Read(dir / "p2m.smb");
}

TEST_F(Modanaw_Window, RunModana) {
#ifdef MODANA_PROGRAM
  std::string t = Run({"pmmm.smb"}, "menu 40002\nedit close\n");
  EXPECT_TRUE(Has(t, "modana\" \"pmmm\" -> 0")) << t;
  EXPECT_TRUE(Has(t, "open \"pmmm.mdo\"")) << t;
  // the irreps block of our tables in the file, listed by modana as read
  t = Run({"pmmm.smb"}, "field 101 1025 1\nmenu 40002\nedit close\n");
  EXPECT_TRUE(Has(Read(dir / "pmmm.smb"), "FULL_GROUP_IR    8   8"));
  const std::string mdo = Read(dir / "pmmm.mdo");
  EXPECT_TRUE(Has(mdo, "LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS"));
  EXPECT_TRUE(Has(mdo, "SG_SYMM: -x,-y,-z\nIRREPR#1(X1):    1\n")) << mdo;
#else
  const std::string t = Run({"pmmm.smb"}, "menu 40002\n");
  EXPECT_TRUE(Has(t, "modana\" \"pmmm\"")) << t;
  EXPECT_TRUE(Has(t, "The file pmmm.mdo does not exist!"));
#endif
}

}  // namespace
