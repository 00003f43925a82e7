// The plotting program run as a user runs it, headless: four patterns loaded, the 3D model
// window opened from the main window, its model saved and read back, the window closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/kit/gl/w3d.h"
#include "platform/os/os.h"

namespace {

std::string Read(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(GrafelModel3D, OpensOnFourPatternsSavesItsModelAndCloses) {
  const std::string dir = ::testing::TempDir() + "grafel_model3d/";
  std::filesystem::remove_all(dir);   // nothing of an earlier run in it
  osys::Make_Directory(dir);
  std::string script = "box ok\n";
  for (int k = 1; k <= 4; ++k) {
    const std::string f = "series_" + std::to_string(k) + ".xy";
    ASSERT_TRUE(osys::Copy_File(std::string(RVS_TEST_DATA) + "/" + f, dir + f));
    script += "menu 40014\nfile " + f + "\n";
  }
  // The window is the program's first child window: 1.
  script += "menu 40022\nmouse down 1 10 10 5\nmenu 40223 1\nbox ok\nfile series_model\nmenu 40041 1\nmenu 40005\n";
  std::ofstream(dir + "script") << script;
  osys::Run_Options o;
  o.working_directory = dir;
  osys::Set_Env("RVS_KIT_SCRIPT", dir + "script");
  osys::Set_Env("RVS_KIT_TRANSCRIPT", dir + "transcript");
  osys::Set_Env("HOME", dir);
  osys::Set_Env("RIVANO", "");
  const int status = osys::Run({GRAFEL_PATH}, o).exit_status;
  const std::string transcript = Read(dir + "transcript");
  if (transcript.find("The 3D model needs OpenGL") != std::string::npos) GTEST_SKIP() << transcript;
  ASSERT_EQ(status, 0) << transcript;
  EXPECT_NE(transcript.find("child 1 open \"Grafel-2006 Version: 0.50\" 800x600"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("child 1 close"), std::string::npos);
  // Back in the main window, in the plot mode it had.
  EXPECT_LT(transcript.find("child 1 close"), transcript.rfind("status 0 5 \"multi\""));
  kit::W3d_Model m;
  std::string why;
  ASSERT_TRUE(kit::W3dLoad(dir + "series_model.w3d", m, why)) << why;
  EXPECT_GT(m.vertices.size(), 4u * 100u);
  EXPECT_EQ(m.texts.back().text, "Temperature");
}

}  // namespace
