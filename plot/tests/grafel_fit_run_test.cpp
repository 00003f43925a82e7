// The plotting program run as a user would for a peak fit: a pattern given on the command
// line, a peak file loaded (it marks the background and the peaks), the fit dialog accepted,
// then the graph exported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/kit/picture.h"
#include "platform/os/os.h"

namespace {

std::string Read_All(const std::string& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// grafel-2006 run in `dir` on the script written there, with the arguments given; its exit
// status and the transcript of what it showed.
struct Grafel_Run {
  int status = -1;
  std::string transcript;
};
Grafel_Run Run_Grafel(const std::string& dir, std::vector<std::string> args = {}) {
  osys::Run_Options o;
  o.working_directory = dir;
  osys::Set_Env("RVS_KIT_SCRIPT", dir + "script");
  osys::Set_Env("RVS_KIT_TRANSCRIPT", dir + "transcript");
  osys::Set_Env("HOME", dir);
  args.insert(args.begin(), GRAFEL_PATH);
  Grafel_Run r;
  r.status = osys::Run(args, o).exit_status;
  r.transcript = Read_All(dir + "transcript");
  return r;
}

TEST(GrafelFit, ScriptedConstantWavelengthFitWritesItsFiles) {
  const std::string dir = ::testing::TempDir() + "grafel_cw_fit/";
  std::filesystem::remove_all(dir);   // nothing of an earlier run in it
  osys::Make_Directory(dir);
  const std::string data = std::string(RVS_SOURCE_DIR) + "/plot/fit/tests/data/";
  ASSERT_TRUE(osys::Copy_File(data + "cw_doublet.xy", dir + "cw_doublet.xy"));
  ASSERT_TRUE(osys::Copy_File(data + "doublets-0200-0400.pik", dir + "start.pik"));
  std::ofstream(dir + "script") << "box ok\nmenu 40095\nmenu 40224\nfile start.pik\nfield 170 1612 50\n"
                                   "field 170 1622 1\nfield 170 1738 1\npush 170 1\nbox ok\n"
                                   "menu 40044\nfield 122 1022 1\npush 122 1\nfile fit.png\nmenu 40005\n";
  const auto [status, transcript] = Run_Grafel(dir, {"cw_doublet.xy"});
  ASSERT_EQ(status, 0) << transcript;
  EXPECT_NE(transcript.find("Convergence reached"), std::string::npos) << transcript;
  EXPECT_NE(Read_All(dir + "cw_doublet_pf.out").find(" => Final   Chi2:"), std::string::npos);
  EXPECT_NE(Read_All(dir + "cw_doublet_pf.irf").find("<<<< Include number of points"), std::string::npos);
  const std::string pik = Read_All(dir + "cw_doublet-0200-0400.pik");
  EXPECT_NE(pik.find("     30.000000      2000.0"), std::string::npos) << pik;
  kit::Image img;
  std::string why;
  ASSERT_TRUE(kit::Read_PNG(dir + "fit.png", img, &why)) << why;
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(img, std::string(RVS_TEST_DATA) + "/cw_fit.png", 8, 0.002, dir + "fit.png", msg)) << msg;
}

// The time-of-flight fit the same way: the pattern's x beyond 180 makes it a time-of-flight
// pattern, the peak file marks three background points and three peaks, and the plot shows
// the fitted curve, the difference and one tick per peak.
TEST(GrafelFit, ScriptedTimeOfFlightFitWritesItsFiles) {
  const std::string dir = ::testing::TempDir() + "grafel_tof_fit/";
  std::filesystem::remove_all(dir);   // nothing of an earlier run in it
  osys::Make_Directory(dir);
  const std::string data = std::string(RVS_SOURCE_DIR) + "/plot/fit/tests/data/";
  ASSERT_TRUE(osys::Copy_File(data + "tof_b2b.xy", dir + "b2b.xy"));
  ASSERT_TRUE(osys::Copy_File(data + "b2b-start.pik", dir + "start.pik"));
  ASSERT_TRUE(osys::Copy_File(data + "b2b.irf", dir + "b2b.irf"));
  // The instrument values come once more from a resolution file (the same as the peak file's).
  std::ofstream(dir + "script") << "box ok\nmenu 40095\nmenu 40224\nfile start.pik\nfield 178 1051 80\n"
                                   "push 178 1050\nfile " << dir << "b2b.irf\n"
                                   "push 178 1\nbox ok\n"
                                   "menu 40044\nfield 122 1022 1\npush 122 1\nfile fit.png\nmenu 40005\n";
  const auto [status, transcript] = Run_Grafel(dir, {"b2b.xy"});
  ASSERT_EQ(status, 0) << transcript;
  EXPECT_NE(transcript.find("Convergence reached"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("cursor 0 busy"), std::string::npos);
  EXPECT_NE(transcript.find("put 178 1035 \"" + dir + "b2b.irf\""), std::string::npos) << transcript;
  EXPECT_NE(Read_All(dir + "b2b_pf.out").find("--- PROGRAM: Brisca ---"), std::string::npos);
  const std::string pik = Read_All(dir + "b2b.pik");
  EXPECT_NE(pik.find("!    TOF_init"), std::string::npos) << pik;
  kit::Image img;
  std::string why;
  ASSERT_TRUE(kit::Read_PNG(dir + "fit.png", img, &why)) << why;
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(img, std::string(RVS_TEST_DATA) + "/tof_fit.png", 8, 0.002, dir + "fit.png", msg)) << msg;
}

}  // namespace

namespace {

TEST(GrafelNumors, HeaderViewAndLoadingFromAnArchiveFolder) {
  const std::string dir = ::testing::TempDir() + "grafel_numors/";
  std::filesystem::remove_all(dir);   // nothing of an earlier run in it
  osys::Make_Directory(dir);
  osys::Make_Directory(dir + "data");
  osys::Make_Directory(dir + "data/r52");
  const std::string numor = dir + "data/r52/012345";
  ASSERT_TRUE(osys::Copy_File(std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/numors/r52_012345", numor));
  std::ofstream(dir + "script") << "box ok\nmenu 40210\nfile " << numor << "\nedit close\nmenu 40212\nfile " << numor
                                << "\nmenu 40005\n";
  const auto [status, transcript] = Run_Grafel(dir);
  ASSERT_EQ(status, 0) << transcript;
  EXPECT_NE(transcript.find("child 1 open \"Internal Viewer Window\""), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("status 0 5 \"single\""), std::string::npos) << transcript;
  // The file route keeps the picked name (the folder is the current one after the choice).
  EXPECT_NE(Read_All(dir + "grafel.mlf").find("012345"), std::string::npos);
  EXPECT_EQ(Read_All(dir + "grafel.mlf").find(numor), std::string::npos);
}

TEST(GrafelNumors, SeveralFilesPickedAtOnce) {
  const std::string dir = ::testing::TempDir() + "grafel_numors_multi/";
  std::filesystem::remove_all(dir);   // nothing of an earlier run in it
  osys::Make_Directory(dir);
  osys::Make_Directory(dir + "data");
  osys::Make_Directory(dir + "data/r52");
  osys::Make_Directory(dir + "tmp");
  const std::string folder = dir + "data/r52";
  const std::string numors = std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/numors/";
  ASSERT_TRUE(osys::Copy_File(numors + "r52_012345", folder + "/012345"));
  ASSERT_TRUE(osys::Copy_File(numors + "r52_012345.Z", folder + "/012346.Z"));
  ASSERT_TRUE(osys::Copy_File(numors + "r52_012345", folder + "/012347"));
  // Three numors, one of them compressed, loaded at once; then the headers of two.
  std::ofstream(dir + "script") << "box ok\nmenu 40212\nfiles " << folder << "|012345|012346.Z|012347\n"
                                << "menu 40210\nfiles " << folder << "|012347|012345\nedit close\nmenu 40005\n";
  osys::Set_Env("TEMP", dir + "tmp");
  const auto [status, transcript] = Run_Grafel(dir);
  ASSERT_EQ(status, 0) << transcript;
  // The load runs under the busy cursor with its progress shown, numor by numor.
  for (const char* seen : {"cursor 0 busy", "progress 32701 1/3", "progress 32701 3/3", "status 0 5 \"multi\""})
    EXPECT_NE(transcript.find(seen), std::string::npos) << seen << "\n" << transcript;
  EXPECT_LT(transcript.find("cursor 0 busy"), transcript.find("progress 32701 1/3"));
  EXPECT_EQ(transcript.find("Error"), std::string::npos) << transcript;
  // The expanded copy is gone; the recent list holds the picked names, ".Z" cut.
  EXPECT_FALSE(osys::File_Exists(dir + "tmp/012346"));
  const std::string recent = Read_All(dir + "grafel.mlf");
  for (const char* name : {"012345", "012346", "012347"}) EXPECT_NE(recent.find(name), std::string::npos) << recent;
  EXPECT_EQ(recent.find("012346.Z"), std::string::npos) << recent;
  EXPECT_NE(transcript.find("child 1 open \"Internal Viewer Window\""), std::string::npos) << transcript;
}

}  // namespace

namespace {

TEST(GrafelFit, AutoDetectedPeaksFittedFromTheMenu) {
  const std::string dir = ::testing::TempDir() + "grafel_auto_fit/";
  std::filesystem::remove_all(dir);   // nothing of an earlier run in it
  osys::Make_Directory(dir);
  ASSERT_TRUE(osys::Copy_File(std::string(RVS_SOURCE_DIR) + "/plot/fit/tests/data/cw_doublet.xy", dir + "cw_doublet.xy"));
  // Without any width the peaks have no profile: the fit is refused, not "converged"; with W
  // typed in the profile row it runs.
  std::ofstream(dir + "script") << "box ok\nmenu 40095\nmenu 40194\npush 148 1\nmenu 40150\nfield 170 1612 50\n"
                                   "push 170 1\nbox ok\n"
                                   "menu 40150\ncell 170 1615 5 1 0.01\npush 170 1\nbox ok\nmenu 40005\n";
  const auto [status, transcript] = Run_Grafel(dir, {"cw_doublet.xy"});
  ASSERT_EQ(status, 0) << transcript;
  const std::size_t refused = transcript.find("has no width at its position (FWHM <= 0): give U, V, W or Z before fitting!");
  EXPECT_NE(refused, std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("Convergence reached"), transcript.find("Convergence reached", refused)) << transcript;
  EXPECT_NE(transcript.find("Convergence reached"), std::string::npos) << transcript;
  EXPECT_NE(Read_All(dir + "cw_doublet_pf.out").find("FINAL LIST OF REFINED PARAMETERS"), std::string::npos);
  EXPECT_FALSE(Read_All(dir + "cw_doublet-0200-0400.pik").empty());
}

}  // namespace
