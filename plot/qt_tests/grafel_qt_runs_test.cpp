// The sequential-run dialog and the spectral-line wavelengths on Qt's offscreen platform:
// fields typed and ticked by a user, the argument string and script that come of them; an
// anode chosen from the menu fills the wavelengths that OK stores.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kit/kit.h"
#include "platform/kit/qt/qt_backend.h"
#include "plot/main_window/calc_mode.h"
#include "plot/ops/profile_list.h"
#include "plot/pair_distribution/pdf_structure_file.h"
#include "plot/main_window/playing.h"
#include "plot/state/plot_state.h"
#include "plot/main_window/refinement_runs.h"
#include "plot/start_up.h"

namespace {

namespace fs = std::filesystem;

bool g_typed = false;
// Shared by the three polling functions below, so each test sets it back to 0 before it queues its
// own.
int g_waits = 0;

// Queues itself again until dialog 151 is visible. The count bounds the wait: looks 1 to 399 may
// re-queue, the 400th goes on even without the dialog, so the polling ends.
void Fill_Sequential() {
  if (!kit::qt::Dialog_Visible(151) && ++g_waits < 400) {
    kit::qt::After(5, Fill_Sequential);
    return;
  }
  // The chain stops at the first step that fails and leaves g_typed false. The click on 1 stands
  // outside it, so the dialog is answered either way and the test can go on to its checks.
  g_typed = kit::qt::Type_Into_Field(151, 1326, "run 1") && kit::qt::Type_Into_Field(151, 1407, "f") &&
            kit::qt::Click(151, 1403) && kit::qt::Click(151, 1710) && kit::qt::Click(151, 1736);
  kit::qt::Click(151, 1);
}

TEST(GrafelQt, The_Sequential_Dialog_Gives_Its_Arguments_And_Script) {
  const fs::path dir = fs::path(::testing::TempDir()) / "grafel_qt_sequential";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The working folder belongs to the whole process. It is kept here and restored at the end, so
  // that later tests do not run inside this one's folder.
  const std::string here = fs::current_path().string();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  grafel::init_configure();
  grafel::Set_Default_Preferences();
  g_waits = 0;
  // Queued before the call that opens the dialog, because the filling has to happen while that
  // call is still waiting for its answer.
  kit::qt::After(0, Fill_Sequential);
  std::string arguments, message;
  // Starts as true, so a call that never reports success fails the test.
  bool failed = true;
  grafel::Prepare_Sequential_Run(arguments, failed, message);
  EXPECT_TRUE(g_typed);
  EXPECT_FALSE(failed) << message;
  // The name stays unquoted here although it holds a space; only the script quotes it. Both zeros
  // are right-aligned in seven columns.
  EXPECT_EQ(arguments, "seq run 1 f      0      0 Y N N N Y");
  // the name the shell would split stands quoted in the script
  std::ifstream in(dir / "run 1_RVseq.sh");
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "rivanoc seq 'run 1' f      0      0 Y N N N Y\n");
  kit::qt::Stop();
  ASSERT_EQ(chdir(here.c_str()), 0);
}

bool g_chosen = false;

void Choose_Copper() {
  if (!kit::qt::Dialog_Visible(191) && ++g_waits < 400) {
    kit::qt::After(5, Choose_Copper);
    return;
  }
  g_chosen = kit::qt::Choose_Item(191, 1712, 4);   // "Cu"
  kit::qt::Click(191, 1);
}

TEST(GrafelQt, The_Wavelength_Dialog_Takes_An_Anode) {
  ASSERT_TRUE(kit::qt::Use());
  grafel::Set_Default_Preferences();
  // A list of one profile makes Profile(1) the one the dialog edits. Its wavelength of 0 and the
  // fresh calculation state ensure that the values checked below come from the chosen anode.
  grafel::Profiles() = grafel::Profile_List{};
  grafel::Profiles().nperfiles = 1;
  grafel::Lambda1(grafel::Profile(1)) = 0.0f;
  grafel::Calc_State() = grafel::Calc_Mode_State{};
  g_waits = 0;
  kit::qt::After(0, Choose_Copper);
  grafel::Spectral_Lines_Settings();
  EXPECT_TRUE(g_chosen);
  EXPECT_FLOAT_EQ(grafel::Lambda1(grafel::Profile(1)), 1.54059f);
  EXPECT_FLOAT_EQ(grafel::Lambda2(grafel::Profile(1)), 1.54431f);
  EXPECT_FLOAT_EQ(grafel::Calc_State().Lambda_Kbeta, 1.3922f);
  kit::qt::Stop();
}

bool g_built = false;

void Type_Crystal() {
  if (!kit::qt::Dialog_Visible(grafel::Dlg_PDF_GMX) && ++g_waits < 400) {
    kit::qt::After(5, Type_Crystal);
    return;
  }
  const int d = grafel::Dlg_PDF_GMX;
  // Cell, space group and atom line are all typed before 1701 is clicked, and one failure skips
  // the rest.
  g_built = kit::qt::Type_Into_Field(d, 1709, "4.5937 4.5937 2.9587 90 90 90") &&
            kit::qt::Type_Into_Field(d, 1373, "P 42/m n m") && kit::qt::Type_Into_Field(d, 1687, "Atom Ti Ti 0 0 0 0.4 1.0") &&
            kit::qt::Click(d, 1701);
  kit::qt::Click(d, 1708);   // "Run Vintor": written, then run
}

// The structure-file builder typed into as a user would: the file is written and the run asked.
TEST(GrafelQt, The_Structure_File_Builder_Writes_A_Typed_Crystal) {
  const fs::path dir = fs::path(::testing::TempDir()) / "grafel_qt_gmx";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string here = fs::current_path().string();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  ASSERT_TRUE(kit::qt::Use());
  grafel::Set_Default_Preferences();
  // Starts from an empty state, so the single atom counted below is the typed one.
  grafel::PDF_GMX() = grafel::PDF_GMX_State{};
  g_waits = 0;
  kit::qt::After(0, Type_Crystal);
  std::string file;
  bool run = false;
  grafel::Prepare_PDF_GMX_File(file, run);
  EXPECT_TRUE(g_built);
  EXPECT_TRUE(run);
  EXPECT_EQ(file, "PDF_GMX_File.gmx");
  EXPECT_EQ(grafel::PDF_GMX().atoms.N_Atoms, 1);
  std::ifstream in(dir / "PDF_GMX_File.gmx");
  std::stringstream s;
  s << in.rdbuf();
  // Looks for one line's text only, so the rest of the layout may change; a failure prints the
  // whole file.
  EXPECT_NE(s.str().find("JOBTYPE X-rays"), std::string::npos) << s.str();
  kit::qt::Stop();
  ASSERT_EQ(chdir(here.c_str()), 0);
}

}  // namespace
