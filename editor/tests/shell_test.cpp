// The editor's shell: settings, command line, file commands, the external-change check and
// the run of the refinement program.
#include "editor/tests/editor_test_support.h"

#include "editor/shell/resources.h"
#include "refine/pcr/pcr_model.h"

namespace cardel::test {
namespace {

// ---------------------------------------------------------------------------- settings

TEST(Settings, LinesAreReadByTheirFirstFiveLetters) {
  struct Case {
    const char* text;
    const char* editor;
    const char* program;
    const char* last;
    int tools;
    const char* tool1_command;
    const char* tool1_text;
  };
  const Case cases[] = {
      {"! comment\n  Editor = gedit --new\n  Rivano = rivanoc\n  LastDirectory = /data/a very long folder name that is longer than eighty characters in all, kept whole\n",
       "gedit --new", "rivanoc", "/data/a very long folder name that is longer than eighty characters in all, kept whole", 0, "", ""},
      // a tools line: the command before "Text=", the menu text after it
      {"Tools Defined = notepad Text= Notes\n", "", "rivanoc", "", 1, "notepad", "Notes"},
      // without "Text=": the command is the text too, cut to 20 characters
      {"Tools Defined = /usr/bin/a-long-tool-name --x\n", "", "rivanoc", "", 1, "/usr/bin/a-long-tool-name --x", "/usr/bin/a-long-tool"},
      // a tools line without "=" and other keys are skipped; keys are case-sensitive
      {"Tools\neditor = vi\nEditorial = nano\n", "nano", "rivanoc", "", 0, "", ""},
      // a blank program line still gives a program
      {"  Rivano = \n", "", "rivanoc", "", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Cardel_Settings s;
    Parse_Cardel_Settings(c.text, s);
    EXPECT_EQ(s.Editor_Command, c.editor);
    EXPECT_EQ(s.Refinement_Program, c.program);
    EXPECT_EQ(s.Last_Directory, c.last);
    EXPECT_EQ(s.Tool_Count, c.tools);
    if (c.tools > 0) {
      EXPECT_EQ(s.Tools[0].Command, c.tool1_command);
      EXPECT_EQ(s.Tools[0].Menu_Text, c.tool1_text);
    }
  }
  // Twelve tools, then a LastDirectory line: ten tools, and the reading stopped there.
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += "  Tools Defined = tool" + std::to_string(i) + " Text= T" + std::to_string(i) + "\n";
  twelve += "  LastDirectory = /never\n";
  Cardel_Settings s;
  Parse_Cardel_Settings(twelve, s);
  EXPECT_EQ(s.Tool_Count, 10);
  EXPECT_EQ(s.Last_Directory, "");
  EXPECT_EQ(s.Tools[9].Command, "tool10");
}

TEST(Settings, TheWrittenFileReadsBackToTheSameSettings) {
  Cardel_Settings s;
  s.Os_Tag = "UNIX";
  s.Editor_Command = "gedit";
  s.Refinement_Program = "rivanoc";
  s.Last_Directory = "/home/u/runs";
  s.Tool_Count = 2;
  s.Tools[0] = {0, "Notes", "notepad"};
  s.Tools[1] = {0, "Plot", "grafel -x"};
  const std::string text = Cardel_Settings_Text(s);
  EXPECT_EQ(text,
            "! External ASCII Editor for Cardel\n  Editor = gedit\n \n! Executable Rivano program\n  Rivano = rivanoc\n \n"
            "! Browser for Linux version\n  Browser = \n \n! Last Directory Worked\n  LastDirectory = /home/u/runs\n \n"
            "! External Programs\n  Tools Defined = notepad Text= Notes\n  Tools Defined = grafel -x Text= Plot\n \n");
  Cardel_Settings back;
  Parse_Cardel_Settings(text, back);
  EXPECT_EQ(Cardel_Settings_Text(back), text);
}

// ---------------------------------------------------------------------------- paths

TEST(Paths, CodeNamesFoldersAndExtensions) {
  EXPECT_EQ(Code_Name_Of("/a/b/job.pcr"), "/a/b/job");
  EXPECT_EQ(Code_Name_Of("a.b.pcr"), "a.b");
  EXPECT_EQ(Code_Name_Of("/a.d/job"), "/a.d/job");
  EXPECT_EQ(Folder_Of("/a/b/job.pcr"), "/a/b");
  EXPECT_EQ(Folder_Of("job.pcr"), "");
  EXPECT_EQ(Base_Name_Of("/a/b/job.pcr"), "job.pcr");
  EXPECT_TRUE(Has_Extension("x.CIF", ".cif"));
  EXPECT_TRUE(Has_Extension("x.Ins  ", ".ins"));
  EXPECT_FALSE(Has_Extension("xcif", ".cif"));
}

// ---------------------------------------------------------------------------- the editor

class Shell_Test : public Editor_Test {};

TEST_F(Shell_Test, AnArgumentInAnotherFolderOpensThatFileNotASameNamedOneHere) {
  Copy_Example("perovskite");
  // A file of the same name in the current folder must be left alone.
  Put(dir_ / "perovskite.pcr", "decoy\n");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40008\nmenu 40005\n"), 0);
  EXPECT_EQ(Slurp(dir_ / "perovskite.pcr"), "decoy\n");
  EXPECT_EQ(Shell().Code_Name, Work("perovskite").string());
  EXPECT_EQ(kit::Status_Bar_Text(0, 1), "");   // the window is closed by the exit
  EXPECT_TRUE(Saw("Profiles:  1"));
}

TEST_F(Shell_Test, SavingAnOpenedFileWritesWhatTheModelWritesAndTheRefinementReadsIt) {
  Copy_Example("perovskite");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40008\nmenu 40005\n"), 0);
  const std::string first = Slurp(Work("perovskite.pcr"));
  EXPECT_NE(first.find("!Job Npr Nph"), std::string::npos);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
  fs::remove(Work("perovskite.pcr"));
  Put(Work("perovskite.pcr"), first);
  // Reopening and saving gives the same bytes again.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40008\nmenu 40005\n"), 0);
  EXPECT_EQ(Slurp(Work("perovskite.pcr")), first);
  EXPECT_FALSE(fs::exists(Work("perovskite.new")));
}

TEST_F(Shell_Test, CloseAndExitWithoutChangesWriteNothingAndAskNothing) {
  Copy_Example("perovskite");
  const auto before = fs::last_write_time(Work("perovskite.pcr"));
  // No box is scripted: a question would starve the script and fail the test.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40041\nmenu 40005\n"), 0);
  EXPECT_EQ(fs::last_write_time(Work("perovskite.pcr")), before);
  EXPECT_TRUE(Shell().Code_Name.empty());
  EXPECT_EQ(kit::WMenuGetState(40008, kit::Menu_Enabled), -1);   // closed with the window
}

TEST_F(Shell_Test, ChangesAreAskedAboutOnCloseOpenNewAndExit) {
  Copy_Example("perovskite");
  const std::string original = Slurp(Work("perovskite.pcr"));
  // Change NCY in the Refinement dialog, then Exit: Cancel keeps the editor, No leaves
  // without writing.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\nfield 104 1045 7\npush 104 1\n"
                       "menu 40005\nbox cancel\n"
                       "menu 40006\nbox cancel\n"
                       "menu 40041\nbox cancel\n"
                       "menu 40005\nbox no\n"),
            0);
  EXPECT_EQ(Slurp(Work("perovskite.pcr")), original);
  EXPECT_EQ(rivano::Pcr_Model_State().Head.NCY, 7);
  // Yes saves first.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\nfield 104 1045 7\npush 104 1\nmenu 40041\nbox yes\nmenu 40005\n"),
            0);
  EXPECT_NE(Slurp(Work("perovskite.pcr")).find("\n  7  0.01"), std::string::npos);
}

TEST_F(Shell_Test, ACancelledSaveAsWritesNothing) {
  Copy_Example("perovskite");
  const auto before = fs::last_write_time(Work("perovskite.pcr"));
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40009\nfile cancel\nmenu 40005\n"), 0);
  EXPECT_EQ(fs::last_write_time(Work("perovskite.pcr")), before);
  // Save As with a name writes there and the editor goes on with it.
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "menu 40009\nfile " + (dir_ / "copy.pcr").string() + "\nmenu 40005\n"),
            0);
  EXPECT_NE(Slurp(dir_ / "copy.pcr").find("PCR-file: copy"), std::string::npos);
  EXPECT_EQ(Shell().Code_Name, (dir_ / "copy").string());
}

TEST_F(Shell_Test, AMissingOrMalformedFileGivesTheMessageAndTheNoFileState) {
  Put(Work("bad.pcr"), "COMM bad\n!Job Npr\n   1   5   x\n");
  ASSERT_EQ(Run_Editor({Work("missing.pcr").string()}, "box ok\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("The required input file wasn't found"));
  ASSERT_EQ(Run_Editor({Work("bad.pcr").string()}, "box ok\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("\"Error Message\""));
  EXPECT_TRUE(Saw("invalid character in a numeric field"));
  EXPECT_TRUE(Shell().Code_Name.empty());
  EXPECT_EQ(Slurp(Work("bad.pcr")), "COMM bad\n!Job Npr\n   1   5   x\n");   // never rewritten
  // Reload of a file that went bad meanwhile: the reader's message, and the model open
  // before stays, with its file and its commands.
  Copy_Example("perovskite");
  osys::Set_Run_Hook([&](const std::vector<std::string>&, const osys::Run_Options&) {
    Put(Work("perovskite.pcr"), "COMM bad\n!Job Npr\n   1   5   x\n");
    osys::Run_Result r;
    r.started = true;
    return r;
  });
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40039\nbox no\nmenu 40036\nbox ok\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("invalid character in a numeric field"));
  EXPECT_EQ(Shell().Code_Name, Work("perovskite").string());
  EXPECT_TRUE(Shell().File_Open);
}

// Open of a file that is no control file: its name and the reader's reason, and the model
// open before stays as it was, edits not saved included (Exit still asks about them, and
// Save writes them to the file open before); Escape leaves the editor as it is.
TEST_F(Shell_Test, AFileThatCannotBeReadLeavesTheOpenModel) {
  Copy_Example("perovskite");
  const std::string original = Slurp(Work("perovskite.pcr"));
  Put(Work("junk.pcr"), "garbage that is no control file\n  x  y  z\n");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "escape 181\npush 181 \"Refinement\"\n"
                       "field \"Refinement Information\" \"Cycles of Refinement\" 7\n"
                       "push \"Refinement Information\" \"OK\"\n"
                       "menu 40007\nbox no\nfile " + Work("junk.pcr").string() + "\nbox ok\nmenu 40005\nbox yes\n"),
            0)
      << kit::headless::Transcript();
  EXPECT_NE(Slurp(Work("perovskite.pcr")), original);   // the edit kept and saved at Exit
  EXPECT_TRUE(Saw("dialog 181 escape: stays"));
  EXPECT_TRUE(Saw("The file " + Work("junk").string() + ".pcr cannot be read:")) << kit::headless::Transcript();
  EXPECT_EQ(Shell().Code_Name, Work("perovskite").string());
  EXPECT_EQ(Slurp(Work("junk.pcr")), "garbage that is no control file\n  x  y  z\n");
}

// Help > Manual: the suite's documents that ship beside its data, or a box that says no
// manual is installed.
TEST_F(Shell_Test, TheManualIsTheSuitesDocuments) {
  fs::create_directories(dir_ / "suite" / "Docs");
  Put(dir_ / "suite" / "Docs" / "CONTROL-FILE.md", "# Control files\n");
  osys::Set_Env("RIVANO", (dir_ / "suite").string());
  ASSERT_EQ(Run_Editor({}, "menu 40020\nedit close\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("\"Cardel Manual: CONTROL-FILE.md\"")) << kit::headless::Transcript();
  osys::Set_Env("RIVANO", (dir_ / "nothing").string());
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({}, "menu 40020\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("No manual is installed")) << kit::headless::Transcript();
}

// The reader's message names the file it could not read, in place of the reader's own
// name, with the line and the place in it.
TEST_F(Shell_Test, TheReadersMessageNamesTheFile) {
  Put(Work("bad.pcr"), "COMM bad\n!Job Npr\n   1   5   x\n");
  ASSERT_EQ(Run_Editor({Work("bad.pcr").string()}, "box ok\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw(" bad.pcr: invalid character in a numeric field !"));
  EXPECT_TRUE(Saw("Please check your input file at line:"));
  EXPECT_FALSE(Saw("FindFMT"));
}

// A control file that ends before a line the reader needs, holds a number that does not
// read or a profile function that has no entry (Npr 14, where cardel said "Non FATAL End of
// file !, logical unit: 1"): the box names the line and the field, as the refinement
// program's stop does.
TEST_F(Shell_Test, TheReadersMessageNamesTheLineAndTheField) {
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::string> shown;
  } cases[] = {
      {"159.764   0   7   0", "159.764   0   8   0",
       {"The control file ends after line 40: the field Shp1 of phase 1 is missing (line 41)",
        "(the line of: Shp1 CShp1 Shp2 CShp2)", "Please check your input file at line:     41 !"}},
      {"159.764   0   7   0", "159.764   0  14   0",
       {"The flag Npr = 14 is out of range", "Allowed range: 0 to 13", "Please check your input file at line:     20 !"}},
      {"\n   0   7   1   0", "\n   0  14   1   0",
       {"The flag Npr = 14 is out of range", "Allowed range: 0 to 13", "Please check your input file at line:      3 !"}},
      {"\n   0   7   1   0", "\n   0 7.5   1   0",
       {"rutile.pcr: integer field found real !",
        "The field refused: Npr (field 2 of line 3: Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    Copy_Example("rutile");
    std::string text = Slurp(Work("rutile.pcr"));
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.from).size(), c.to);
    Put(Work("rutile.pcr"), text);
    kit::headless::Clear_Transcript();
    ASSERT_EQ(Run_Editor({Work("rutile.pcr").string()}, "box ok\nmenu 40005\n"), 0);
    for (const std::string& line : c.shown) EXPECT_TRUE(Saw(line)) << line << "\n" << kit::headless::Transcript();
    EXPECT_FALSE(Saw("Non FATAL End of file"));
    EXPECT_EQ(Slurp(Work("rutile.pcr")), text);   // never rewritten
  }
}

// Every chooser of the editor opens in the folder of the control file being edited, not in
// the last folder the settings name (where another run left off): Open, Save As and the
// imports. With no file open, the last folder. A script's answer is a name of the folder the
// script runs in, as SCRIPTS.md says, whatever folder the chooser shows.
TEST_F(Shell_Test, TheChoosersOpenInTheFolderOfTheFileBeingEdited) {
  Copy_Example("perovskite");
  fs::create_directories(dir_ / "other");
  Put(dir_ / "other" / "perovskite.pcr", "decoy\n");
  fs::create_directories(dir_ / "home" / ".rvs");
  Put(dir_ / "home" / ".rvs" / "cardel.set", "! Last Directory Worked\n  LastDirectory = " + (dir_ / "other").string() + "\n");
  osys::Change_Directory((dir_ / "other").string());
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "menu 40007\nfile " + Work("perovskite.pcr").string() + "\n"   // Open: the edited file's folder
                       "menu 40009\nfile cancel\n"             // Save As
                       "menu 40015\nfile cancel\nclose dialog 213\n"   // import a CIF file
                       "menu 40017\nfile cancel\nclose dialog 213\n"   // import a SHELX file
                       "menu 40005\n"),
            0);
  const std::string work = "in \"" + Work("").parent_path().string() + "\"";
  for (const std::string title : {"Rivano Files (PCR)", "Rivano Editor Files"})
    EXPECT_TRUE(Saw("select file \"" + title + "\" " + work)) << title << "\n" << kit::headless::Transcript();
  EXPECT_EQ(kit::headless::Transcript().find("other\""), std::string::npos) << kit::headless::Transcript();
  EXPECT_EQ(Shell().Code_Name, Work("perovskite").string());
  EXPECT_TRUE(Saw("Profiles:  1"));
  EXPECT_FALSE(Saw("decoy"));
  // No file open: the chooser opens in the last folder worked, and the script's name is
  // read in the script's folder, not there.
  kit::headless::Clear_Transcript();
  osys::Change_Directory((dir_ / "work").string());
  Put(dir_ / "home" / ".rvs" / "cardel.set", "! Last Directory Worked\n  LastDirectory = " + (dir_ / "other").string() + "\n");
  ASSERT_EQ(Run_Editor({}, "menu 40007\nfile perovskite.pcr\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("select file \"Rivano Files (PCR)\" in \"" + (dir_ / "other").string() + "\"")) << kit::headless::Transcript();
  EXPECT_EQ(Shell().Code_Name, Work("perovskite").string());
  EXPECT_FALSE(Saw("decoy")) << kit::headless::Transcript();
  EXPECT_EQ(Slurp(dir_ / "other" / "perovskite.pcr"), "decoy\n");
}

// A structure import that reads nothing (its file cancelled, or not there) leaves the
// template to make its own model; and a model of no pattern and no phase (nothing read, or
// a new file still empty) is never written as a control file: Save says why and leaves
// the file as it was.
TEST_F(Shell_Test, NothingReadIsNeverSavedAsAControlFile) {
  Copy_Example("perovskite");
  const std::string original = Slurp(Work("perovskite.pcr"));
  osys::Change_Directory((dir_ / "work").string());
  // The template after a CIF import that found no file: the template's phase has no space
  // group, and the model is not saved, with the line the reader would refuse named.
  ASSERT_EQ(Run_Editor({}, "menu 40018\npush 213 1452\nfile nosuch.cif\npush 213 1\n"
                           "menu 40008\nfile made.pcr\nmenu 40005\nbox no\n"),
            0);
  EXPECT_FALSE(fs::exists(Work("made.pcr")));
  EXPECT_TRUE(Saw("The model is not saved: the control file it would write could not be read again, and nothing is written."))
      << kit::headless::Transcript();
  EXPECT_TRUE(Saw("The space-group symbol is empty"));
  EXPECT_TRUE(Saw("Please check your input file at line:"));
  // A new file with nothing in it: Save and Save As refuse before any file is chosen, and
  // the file named stays as it was.
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({}, "menu 40006\nmenu 40008\nbox ok\nmenu 40009\nbox ok\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("The editor holds no pattern and no phase")) << kit::headless::Transcript();
  EXPECT_FALSE(Saw("select file \"Rivano Files (PCR)\"")) << kit::headless::Transcript();
  EXPECT_EQ(Slurp(Work("perovskite.pcr")), original);
}

// The perovskite example with a calculated X-ray pattern 2 and a phase 2 added for both
// patterns, its cell typed on pattern 1's page only: the save names what the reader would
// refuse (the cell of phase 2 in pattern 2, and the line) and writes nothing; the cell typed
// for pattern 2 too, the file is saved, and it opens again. A copy saved into a folder
// without the data file is saved as well (the files a control file names are the folder's).
TEST_F(Shell_Test, ASaveNamesWhatTheReaderWouldRefuseAndWritesNothingUntilItIsMended) {
  Copy_Example("perovskite");
  auto cell = [](const char* pattern_radio) {
    std::string s = "push 181 1030\ntab 104 1093 262\nfield 262 " + std::string(pattern_radio) + " 1\npush 262 1271\n";
    for (const char* c : {"1 1 3.9", "3 1 3.9", "5 1 3.9", "7 1 90", "9 1 90", "11 1 90"}) s += "cell 200 1378 " + std::string(c) + "\n";
    return s + "push 200 1\npush 104 1\n";
  };
  const std::string added = "push 181 1004\npush 107 1138\npush 107 1022\ntab 300 1441 \"Refinement / Simulation\"\n"
                            "field 303 1156 1\npush 300 1\npush 107 1\npush 181 1005\npush 101 1138\npush 101 1283\n"
                            "field 216 1300 1\ntab 168 1170 \"Pattern 2\"\nfield 217 1300 1\npush 168 1\npush 101 \"Symmetry\"\n"
                            "field 148 1233 P m -3 m\npush 148 1\npush 101 1\n";
  const std::string saved = Work("perov2.pcr").string();
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       added + cell("1190") + "menu 40009\nfile " + saved + "\n" + cell("1191") + "menu 40009\nfile " + saved +
                           "\nmenu 40009\nfile " + (dir_ / "elsewhere.pcr").string() + "\nmenu 40005\n"),
            0)
      << kit::headless::Transcript();
  // (perov2.pcr is not there: the box does not say it was left as it was)
  EXPECT_TRUE(Saw("The model is not saved: the control file it would write could not be read again, and nothing is written."))
      << kit::headless::Transcript();
  EXPECT_TRUE(Saw("Bad cell parameters of phase  2 in pattern  2"));
  EXPECT_TRUE(Saw("Please check your input file at line:"));
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere.pcr"));
  EXPECT_EQ(Slurp(dir_ / "elsewhere.pcr").find("!|"), std::string::npos);
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({saved}, "menu 40005\n"), 0);
  EXPECT_TRUE(Shell().File_Open);
  EXPECT_EQ(rivano::Pcr_Model_State().Head.NPATT, 2);
  EXPECT_EQ(rivano::Pcr_Model_State().Head.Nph, 2);
  EXPECT_FALSE(Saw("cannot be read")) << kit::headless::Transcript();
}

// A file the reader refuses in its phases (a cell of zeros) opens as far as it was read: the
// box names the line, the model holds the patterns and the phase, the cell is mended in the
// dialog and the file saved runs.
TEST_F(Shell_Test, AFileRefusedInItsPhasesOpensAsFarAsItWasRead) {
  Copy_Example("perovskite");
  std::string text = Slurp(Work("perovskite.pcr"));
  const std::size_t cell = text.find("   5.446000   7.645000   5.383000");
  ASSERT_NE(cell, std::string::npos);
  text.replace(cell, 33, "   0.000000   0.000000   0.000000");
  Put(Work("perovskite.pcr"), text);
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\npush 263 1271\ncell 200 1378 1 1 5.446\ncell 200 1378 3 1 7.645\ncell 200 1378 5 1 5.383\n"
                       "cell 200 1378 7 1 90\ncell 200 1378 9 1 90\ncell 200 1378 11 1 90\npush 200 1\npush 104 1\n"
                       "menu 40008\nbox no\nmenu 40005\nbox no\n"),
            0)
      << kit::headless::Transcript();
  EXPECT_TRUE(Saw("perovskite.pcr cannot be read:\\r\\n Bad cell parameters of phase  1 in pattern  1")) << kit::headless::Transcript();
  EXPECT_TRUE(Saw("The editor holds what was read up to that line"));
  EXPECT_TRUE(Saw("status 0 3 \"Phases:  1\""));
  // A save over the file read in part asks first, naming what it would lose; No writes
  // nothing.
  EXPECT_TRUE(Saw("box question yes/no \"Cardel\" \"perovskite.pcr was opened only as far as line 46, where it could not "
                  "be read: the editor holds phase 1 of its 1, and nothing of the file after that line.\\r\\nSaving over "
                  "perovskite.pcr writes it without what the file holds after line 46: that is lost."))
      << kit::headless::Transcript();
  EXPECT_EQ(Slurp(Work("perovskite.pcr")), text);
  // Yes writes it; a file opened whole, or saved since, is saved without the question.
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "push 181 1030\npush 263 1271\ncell 200 1378 1 1 5.446\ncell 200 1378 3 1 7.645\ncell 200 1378 5 1 5.383\n"
                       "cell 200 1378 7 1 90\ncell 200 1378 9 1 90\ncell 200 1378 11 1 90\npush 200 1\npush 104 1\n"
                       "menu 40008\nbox yes\nmenu 40008\nmenu 40005\n"),
            0)
      << kit::headless::Transcript();
  EXPECT_NE(Slurp(Work("perovskite.pcr")).find("   5.446000   7.645000   5.383000"), std::string::npos);
  std::string screen;
  EXPECT_EQ(Refine("perovskite", &screen), 0) << screen;
}

TEST_F(Shell_Test, TheRefinementProgramRunsFromAnArgumentVectorInTheFilesFolder) {
  Copy_Example("perovskite");
  fs::rename(Work("perovskite.pcr"), Work("my job.pcr"));
  fs::rename(Work("perovskite.dat"), dir_ / "elsewhere.dat");
  std::vector<std::string> seen;
  std::string cwd;
  osys::Set_Run_Hook([&](const std::vector<std::string>& argv, const osys::Run_Options&) {
    seen = argv;
    cwd = osys::Current_Directory();
    osys::Run_Result r;
    r.started = true;
    r.exit_status = 0;
    return r;
  });
  // The run writes no listing: the editor says so.
  ASSERT_EQ(Run_Editor({Work("my job.pcr").string()},
                       "menu 40013\nfile " + (dir_ / "elsewhere.dat").string() + "\nbox ok\nbox no\nmenu 40005\n"),
            0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "rivanoc");
  EXPECT_EQ(seen[1], "my job");                              // one argument, no quotes
  EXPECT_EQ(seen[2], (dir_ / "elsewhere").string());         // the folder is kept
  EXPECT_EQ(cwd, Work("").parent_path().string());
  EXPECT_TRUE(Saw("The run of my job wrote no listing my job.out"));
}

TEST_F(Shell_Test, TheRunsListingIsShownInAWindowOfTheEditor) {
  Copy_Example("perovskite");
  osys::Set_Run_Hook([&](const std::vector<std::string>&, const osys::Run_Options&) {
    Put(Work("perovskite.out"), " => Convergence reached at this cycle\n");
    osys::Run_Result r;
    r.started = true;
    r.exit_status = 0;
    return r;
  });
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40013\nedit close\nbox no\nmenu 40005\n"), 0);
  EXPECT_TRUE(Saw("child 1 open \"Rivano listing: perovskite.out\""));
  EXPECT_TRUE(Saw("edit 1 open \"perovskite.out\""));
  EXPECT_TRUE(Saw("edit 1 closed"));
}

// The run rewrites the control file and the editor asks once whether to read it: after a
// No, the next turn of the loop (a mouse click) asks nothing more about that change.
TEST_F(Shell_Test, TheRunsRewriteOfTheFileIsAskedAboutOnce) {
  Copy_Example("perovskite");
  osys::Set_Run_Hook([&](const std::vector<std::string>&, const osys::Run_Options&) {
    std::ofstream(Work("perovskite.pcr"), std::ios::app) << "! written again by the run\n";
    Put(Work("perovskite.out"), " => Convergence reached at this cycle\n");
    osys::Run_Result r;
    r.started = true;
    r.exit_status = 0;
    return r;
  });
  kit::headless::Clear_Transcript();
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40013\nedit close\nbox no\nmouse down 0 5 5\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("Re-load PCR File?"));
  EXPECT_FALSE(Saw("The PCR File was modified by external program")) << kit::headless::Transcript();
}

TEST_F(Shell_Test, ViewingPrefersTheFileOfTheCodeName) {
  Copy_Example("perovskite");
  Put(Work("perovskite_old.out"), "another job\n");
  Put(Work("perovskite.out"), "this job\n");
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()}, "menu 40005\n"), 0);
  Shell().Code_Name = Work("perovskite").string();
  EXPECT_EQ(Result_File_For("out"), Work("perovskite.out").string());
  fs::remove(Work("perovskite.out"));
  EXPECT_EQ(Result_File_For("out"), Work("perovskite_old.out").string());
  EXPECT_EQ(Result_File_For("sum"), "");
}

TEST_F(Shell_Test, AFileChangedByAnotherProgramIsToldOnce) {
  Copy_Example("perovskite");
  // The script: a mouse click runs the check; the file has grown meanwhile (written by
  // the run hook of a tool started from the menu).
  Cardel_Settings();
  Put(dir_ / "home" / ".rvs_placeholder", "");
  fs::create_directories(dir_ / "home" / ".rvs");
  Put(dir_ / "home" / ".rvs" / "cardel.set", "  Tools Defined = touchit Text= Touch\n");
  osys::Set_Run_Hook([&](const std::vector<std::string>& argv, const osys::Run_Options&) {
    if (argv[0] == "touchit") {
      std::ofstream(Work("perovskite.pcr"), std::ios::app) << "! appended by another program\n";
    }
    osys::Run_Result r;
    r.started = true;
    r.exit_status = 0;
    return r;
  });
  ASSERT_EQ(Run_Editor({Work("perovskite.pcr").string()},
                       "menu 40043\nbox no\nmouse down 0 5 5\nmenu 40005\n"),
            0);
  EXPECT_TRUE(Saw("The PCR File was modified by external program"));
  // One question only: the mouse click after No asked nothing (the script had no answer).
}

TEST(Resources, EveryControlTheCodeUsesExists) {
  kit::Kit_Init();
  Register_Resources();
  EXPECT_EQ(kit::Check_Control_Uses(Control_Uses()), std::vector<std::string>{});
}

}  // namespace
}  // namespace cardel::test
