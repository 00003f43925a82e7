#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "tools/selvane/selvane_dialog.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream b;
  b << f.rdbuf();
  return b.str();
}

// A fresh folder with our Pnma list as the working folder, and a clean headless kit; the
// folder it left is returned.
fs::path Enter_Work_Folder(const fs::path& dir) {
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  fs::copy_file(fs::path(SELVANE_DATA_DIR) / "pnma.hkl", "pnma.hkl", fs::copy_options::overwrite_existing);
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  return old;
}

// The dialog driven by a script: browse our Pnma list, a bad cell, then a good run.
TEST(SelvaneDialog, BrowseRunAndTheInputChecks) {
  const fs::path dir = fs::temp_directory_path() / ("selvane_dialog_" + std::to_string(::getpid()));
  const fs::path old = Enter_Work_Folder(dir);
  kit::headless::Set_Script(
      "field 102 1020 7.1 5.3 8.9 90 90 90\n"
      "push 102 1028\n"                          // no file yet
      "push 102 1003\nfile " + (dir / "pnma.hkl").string() + "\n"
      "field 102 1020 7.1 5.3 8.9 90 90\n"
      "push 102 1028\n"                          // five numbers
      "field 102 1020 7.1 5.3 8.9 90 90 90\n"
      "field 102 1005 2\n"
      "field 102 1024 4\n"                       // powder: spinner off, angle fields on
      "field 102 1024 1\n"
      "push 102 1028\n"
      "push 102 1029\nbox no\n");
  EXPECT_EQ(selvane::Run_Selvane({}), 0);
  const std::string t = kit::headless::Transcript();
  fs::current_path(old);
  const std::string listing = Read(dir / "pnma.spg");
  fs::remove_all(dir);
  EXPECT_NE(t.find("Bad Cell Parameters!"), std::string::npos) << t;
  EXPECT_NE(t.find("Please, Check your Input Information. Try again!"), std::string::npos);
  EXPECT_EQ(selvane::Last_Settings().code, "pnma");
  EXPECT_EQ(selvane::Last_Settings().crys_sys, 'O');
  EXPECT_NE(t.find("Program finished OK!"), std::string::npos);
  EXPECT_NE(listing.find("        62                   P n m a"), std::string::npos) << listing;
}

}  // namespace

namespace {

// A keyword file named without its extension presets the dialog; Run uses it at once.
TEST(SelvaneDialog, KeywordFileStartsTheJob) {
  const fs::path dir = fs::temp_directory_path() / ("selvane_gmx_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path old = fs::current_path();
  {
    std::ifstream in(std::string(SELVANE_DATA_DIR) + "/pnma.hkl");
    std::ofstream out(dir / "pnma.hkl");
    out << in.rdbuf();
    std::ofstream(dir / "job.gmx") << "! our Pnma list\nTITL Pnma of ours\nFILE some/where/pnma.hkl\nSYST o\nCENT n\n"
                                      "THRE 0.5\nCELL 7.1 5.3 8.9 90 90 90\n";
    std::ofstream(dir / "bad.gmx") << "SYST A\n";
  }
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("push 102 1028\npush 102 1029\n");
  EXPECT_EQ(selvane::Run_Selvane({(dir / "job").string()}), 0);
  const selvane::Selection_Settings& s = selvane::Last_Settings();
  EXPECT_EQ(s.code, "job");
  EXPECT_EQ(s.title, "Pnma of ours");
  EXPECT_EQ(s.hkl_file, "pnma.hkl");
  EXPECT_EQ(s.cent, 'N');
  EXPECT_FALSE(s.check_centred);
  const std::string listing = Read(dir / "job.spg");
  EXPECT_NE(listing.find("        62                   P n m a"), std::string::npos) << kit::headless::Transcript();

  // A crystal system the keyword file leaves blank or gives wrong: the titled notice (a
  // yes/no box with the stop icon), then the program ends.
  std::ofstream(dir / "blank.gmx") << "TITL no system\nSYST\n";
  const std::string title = "Selvane Program" + std::string(65, ' ');
  for (const auto& [file, said] : {std::pair<const char*, std::string>{"bad.gmx", "Illegal crystal system: A"},
                                   {"blank.gmx", "Crystallographic system was undefined!"}}) {
    SCOPED_TRACE(file);
    kit::headless::Clear_Transcript();
    kit::headless::Set_Script("box yes\n");
    EXPECT_NE(selvane::Run_Selvane({(dir / file).string()}), 0);
    EXPECT_NE(kit::headless::Transcript().find("box stop yes/no \"" + title + "\" \"" + said + "\""), std::string::npos)
        << kit::headless::Transcript();
    EXPECT_EQ(kit::headless::Transcript().find("dialog 102"), std::string::npos);
  }
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A chosen CIF gives the cell of its structure, the crystal system of its space group and
// its wavelength; Help shows the suite's help page (nothing without the suite's folder).
TEST(SelvaneDialog, CifCellAndHelp) {
  const fs::path dir = fs::temp_directory_path() / ("selvane_cif_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "ours.cif") << "data_ours\n_cell_length_a 7.1\n_cell_length_b 5.3\n_cell_length_c 8.9\n"
                                     "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                                     "_symmetry_space_group_name_H-M 'P n m a'\n_diffrn_radiation_wavelength 0.71073\n"
                                     "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                                     "Fe1 0.1 0.25 0.3\n";
  const fs::path old = fs::current_path();
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  const std::string suite = kit::IOsVariable("RIVANO");
  ::setenv("RIVANO", dir.c_str(), 1);
  kit::headless::Set_Script("push 102 1003\nfile " + (dir / "ours.cif").string() + "\npush 102 9\npush 102 1029\nbox no\n");
  EXPECT_EQ(selvane::Run_Selvane({}), 0);
  const std::string t = kit::headless::Transcript();
  ::unsetenv("RIVANO");
  kit::headless::Use();
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("push 102 9\npush 102 1029\n");
  EXPECT_EQ(selvane::Run_Selvane({}), 0);
  const std::string none = kit::headless::Transcript();
  if (!suite.empty()) ::setenv("RIVANO", suite.c_str(), 1);
  fs::current_path(old);
  fs::remove_all(dir);
  EXPECT_NE(t.find("put 102 1020 \"7.10000   5.30000   8.90000   90.0000   90.0000   90.0000\""), std::string::npos) << t;
  EXPECT_NE(t.find("put 102 1005 option 2"), std::string::npos) << t;
  EXPECT_NE(t.find("put 102 1022 0.71073"), std::string::npos);
  EXPECT_NE(t.find("help \"" + (dir / "Html" / "selvane.html").string() + "\""), std::string::npos) << t;
  EXPECT_EQ(none.find("help "), std::string::npos);
}

}  // namespace

namespace {

// Escape leaves the form on the screen; a reflection file that is not one says which line
// it cannot read, in a titled box, and the next run of good data goes as before.
TEST(SelvaneDialog, EscapeKeepsTheFormAndAJunkFileIsNamed) {
  const fs::path dir = fs::temp_directory_path() / ("selvane_junk_" + std::to_string(::getpid()));
  const fs::path old = Enter_Work_Folder(dir);
  std::ofstream(dir / "junk.hkl") << "this is no reflection file\n1 2 3\n";
  kit::headless::Set_Script(
      "escape 102\n"
      "field 102 1008 junk\nfield 102 1020 7.1 5.3 8.9 90 90 90\nfield 102 1005 2\n"
      "field 102 1002 junk.hkl\npush 102 1028\n"
      "field 102 1024 2\npush 102 1028\n"
      "close dialog 102\nbox no\n");
  EXPECT_EQ(selvane::Run_Selvane({}), 0);
  const std::string t = kit::headless::Transcript();
  fs::current_path(old);
  fs::remove_all(dir);
  EXPECT_NE(t.find("dialog 102 escape: stays"), std::string::npos) << t;
  EXPECT_NE(t.find("\"Error Message\" \"The file junk.hkl holds no reflection: line 1 is not h, k, l (3I4)"), std::string::npos) << t;
  EXPECT_NE(t.find("The file junk.hkl holds no reflection: line 1 is not h, k, l, intensity and sigma in free format"),
            std::string::npos);
}

// Too few good reflections: the titled notice says so (a yes/no box with the stop icon), the
// listing is not replaced, and the form stays for the next run.
TEST(SelvaneDialog, TooFewGoodReflectionsIsATitledNotice) {
  const fs::path dir = fs::temp_directory_path() / ("selvane_few_" + std::to_string(::getpid()));
  const fs::path old = Enter_Work_Folder(dir);
  // four reflections above three sigma, the rest at the level of their sigma
  std::ofstream(dir / "few.hkl") << "   0   0   2 6703.02   67.53\n   0   0   4 4638.75   46.89\n   0   1   1  122.99    1.73\n"
                                    "   0   1   3   13.26    0.63\n   0   1   5    1.00    0.50\n   0   2   0    1.20    0.50\n";
  kit::headless::Set_Script(
      "field 102 1008 few\nfield 102 1020 7.1 5.3 8.9 90 90 90\nfield 102 1005 2\n"
      "field 102 1002 few.hkl\npush 102 1028\nbox yes\n"
      "field 102 1008 pnma\nfield 102 1002 pnma.hkl\npush 102 1028\n"
      "push 102 1029\nbox no\n");   // Exit: the edited form's question, not saved
  EXPECT_EQ(selvane::Run_Selvane({}), 0);
  const std::string t = kit::headless::Transcript();
  fs::current_path(old);
  const bool few_listing = fs::exists(dir / "few.spg");
  const std::string listing = Read(dir / "pnma.spg");
  fs::remove_all(dir);
  EXPECT_NE(t.find("box stop yes/no \"Selvane Program" + std::string(65, ' ') + "\" \"Too few GOOD reflections! "),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("Humm..., re-measure your crystal!\""), std::string::npos) << t;
  EXPECT_FALSE(few_listing);
  EXPECT_NE(listing.find("        62                   P n m a"), std::string::npos) << t;
  EXPECT_NE(t.find("Program finished OK!"), std::string::npos);
}

// The Info Window's close box closes that window only: the form stays, the next run opens the
// window again and the program goes on until its own Exit.
TEST(SelvaneDialog, InfoWindowCloseBoxKeepsTheForm) {
  const fs::path dir = fs::temp_directory_path() / ("selvane_info_" + std::to_string(::getpid()));
  const fs::path old = Enter_Work_Folder(dir);
  kit::headless::Set_Script(
      "push 102 1003\nfile " + (dir / "pnma.hkl").string() + "\n"
      "field 102 1020 7.1 5.3 8.9 90 90 90\n"
      "push 102 1028\n"
      "close 1\n"                                // the Info Window's close box
      "push 102 1028\n"
      "push 102 1029\nbox no\n");
  EXPECT_EQ(selvane::Run_Selvane({}), 0);
  const std::string t = kit::headless::Transcript();
  fs::current_path(old);
  fs::remove_all(dir);
  EXPECT_EQ(kit::headless::Remaining_Lines(), 0u) << t;
  const std::size_t closed = t.find("child 1 close");
  ASSERT_NE(closed, std::string::npos) << t;
  EXPECT_NE(t.find("child 1 open \"Info Window\"", closed), std::string::npos) << t;
  EXPECT_NE(t.find("Program finished OK!", closed), std::string::npos) << t;
}

}  // namespace

namespace {

// Closing the form (its close box, Alt+F4) after an edit asks as the other forms do: Cancel
// keeps it, Yes writes the settings file whole (its comment kept), which reads back the same.
TEST(SelvaneDialog, ClosingAnEditedFormAsksAndYesSavesTheSettings) {
  const fs::path dir = fs::temp_directory_path() / ("selvane_close_" + std::to_string(::getpid()));
  const fs::path old = Enter_Work_Folder(dir);
  std::ofstream(dir / "job.gmx") << "! our Pnma list\nTITL Pnma of ours\nFILE pnma.hkl\nSYST O\nCENT Y\n"
                                    "THRE 0.5\nCELL 7.1 5.3 8.9 90 90 90\n";
  kit::headless::Set_Script("close dialog 102\n");   // nothing changed: nothing asked
  EXPECT_EQ(selvane::Run_Selvane({(dir / "job.gmx").string()}), 0);
  EXPECT_EQ(kit::headless::Transcript().find("not saved"), std::string::npos) << kit::headless::Transcript();
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("field 102 1018 A new title\nclose dialog 102\nbox cancel\nclose 0\nbox yes\n");
  EXPECT_EQ(selvane::Run_Selvane({(dir / "job.gmx").string()}), 0);
  const std::string t = kit::headless::Transcript();
  const std::string saved = Read(dir / "job.gmx");
  fs::current_path(old);
  fs::remove_all(dir);
  EXPECT_NE(t.find("The form has changes that are not saved.\\r\\nSave them to job.gmx?"), std::string::npos) << t;
  EXPECT_EQ(kit::headless::Remaining_Lines(), 0u) << t;
  EXPECT_EQ(saved,
            "! our Pnma list\nTITL A new title\nFILE pnma.hkl\nHKL_ 0\nSYST O\nCENT Y\nTHRE 0.5\nNSIG 3\n"
            "CELL 7.1 5.3 8.9 90 90 90\n");
}

}  // namespace
