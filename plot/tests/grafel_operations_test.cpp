// The plotting program run on our synthetic pattern as a user runs it: the peaks found and
// saved for the indexing and propagation-vector programs, smoothing, a sum and a difference,
// the HKL generator's cell moved, the pattern exported and read back; and the recent files
// reopened by their extension.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/os/os.h"
#include "plot/image_windows/detector_panel.h"
#include "plot/io/pattern_export.h"
#include "plot/io/peak_files.h"
#include "plot/io/raw_detector_files.h"
#include "plot/ops/hkl_generator.h"
#include "plot/ops/profile_sums.h"
#include "plot/ops/scaling.h"
#include "plot/ops/smoothing.h"

namespace {

const std::string kOps = std::string(RVS_SOURCE_DIR) + "/plot/ops/tests/data/";
const std::string kIo = std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/";

std::string Read(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The text without its line `skip` (0-based): the run stamp of the day.
std::string Without_Line(const std::string& text, int skip) {
  std::istringstream in(text);
  std::string out, l;
  for (int k = 0; std::getline(in, l); ++k)
    if (k != skip) out += l + "\n";
  return out;
}

struct Program_Result {
  int status = -1;
  std::string transcript, dir;
};

Program_Result Run_Grafel_With(const std::string& name, const std::string& script, std::vector<std::string> args,
           const std::vector<std::pair<std::string, std::string>>& files = {}) {
  Program_Result r;
  r.dir = ::testing::TempDir() + "grafel_ops_" + name + "/";
  std::filesystem::remove_all(r.dir);   // nothing of an earlier run in it
  osys::Make_Directory(r.dir);
  for (const auto& [from, to] : files) osys::Copy_File(from, r.dir + to);
  std::ofstream(r.dir + "script") << script;
  osys::Run_Options o;
  o.working_directory = r.dir;
  osys::Set_Env("RVS_KIT_SCRIPT", r.dir + "script");
  osys::Set_Env("RVS_KIT_TRANSCRIPT", r.dir + "transcript");
  osys::Set_Env("HOME", r.dir);
  osys::Set_Env("RIVANO", "");
  args.insert(args.begin(), GRAFEL_PATH);
  r.status = osys::Run(args, o).exit_status;
  r.transcript = Read(r.dir + "transcript");
  return r;
}

TEST(Grafel_Operations, Peaks_Saved_Smoothing_Sum_Difference_Hkl_Generator_And_Export) {
  const std::string script =
      "box ok\n"
      // Peak detection, then the four input files.
      "menu 40096\nmenu 40092\npush 148 1\n"
      "menu 40098\npush 150 1\nfile ours.dic\nbox no\n"
      "menu 40160\npush 167 1\nfile ours.ito\nbox no\n"
      "menu 40191\npush 168 1\nfile ours.inp\nbox no\n"
      "menu 40177\npush 164 1\nfile ours.sat\nbox no\n"
      "menu 40097\nmenu 40138\nmenu 40159\npush 149 1\nmenu 40002\nfile ours.bgr\n"
      // A smoothed copy, the sum of both, the difference of the first and the copy.
      "menu \"Smoothing > Polynomial filtering\"\nfield 140 1330 1\npush 140 1\n"
      "menu 40100\ncell 141 1331 4 1 1\ncell 141 1331 4 2 1\npush 141 1\n"
      "menu 40101\nfield 139 1227 2\npush 139 1\n"
      // The list now holds four profiles: the difference dialog offers a fourth entry.
      "menu 40101\nfield 139 1226 4\npush 139 2\n"
      // The HKL generator: a cubic group, started, its a track bar moved, closed.
      "menu 40154\nfield 157 1424 P m -3 m\nfield 157 1421 1.5406\npush 157 1\n"
      "field 156 1423 4.0\npush 156 1437\nfield 156 1426 10\npush 156 2\n"
      // The first profile exported as .xys and as .dat.
      "menu 40209\npush 199 1\nfile ours_export.xys\n"
      "menu 40208\nfile ours_export\n"
      "menu 40005\n";
  Program_Result r = Run_Grafel_With("all", script, {"ours.xy"}, {{kOps + "synthetic_peaks.xy", "ours.xy"}});
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_EQ(r.transcript.find("box stop"), std::string::npos) << r.transcript;   // no error box
  // The four inputs, without the run stamp of the day.
  struct Golden { const char* file; int stamp_line; };
  for (const Golden& g : {Golden{"ours.dic", 1}, Golden{"ours.sat", 1}, Golden{"ours.ito", -1}, Golden{"ours.inp", -1}}) {
    std::string got = Without_Line(Read(r.dir + g.file), g.stamp_line);
    // The folder of this run stands as RUN in the committed file.
    const std::string folder = r.dir.substr(0, r.dir.size() - 1);
    for (std::size_t p = got.find(folder); p != std::string::npos; p = got.find(folder)) got.replace(p, folder.size(), "RUN");
    const std::string want = Read(kOps + "run_" + g.file);   // kept without the stamp
    if (got != want) {
      std::ofstream(kOps + "run_" + std::string(g.file) + ".new") << got;
      ADD_FAILURE() << g.file << " differs from the committed one";
    }
  }
  EXPECT_EQ(Read(r.dir + "ours.bgr").rfind("! Data file : ", 0), 0u);
  // The HKL generator opened, started and closed (its markers drawn in between).
  EXPECT_NE(r.transcript.find("dialog 156 show"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("dialog 156 unload"), std::string::npos) << r.transcript;
  // The exports read back: the .xys holds the 2501 points, the .dat the header and 251 lines.
  const std::string xys = Read(r.dir + "ours_export.xys");
  EXPECT_EQ(xys.rfind("XYDATA\n", 0), 0u);
  int lines = 0;
  for (char c : xys) lines += c == '\n';
  EXPECT_EQ(lines, 6 + 2501);
  const std::string dat = Read(r.dir + "ours_export.dat");
  lines = 0;
  for (char c : dat) lines += c == '\n';
  EXPECT_EQ(lines, 1 + 251);
  EXPECT_EQ(dat.substr(0, 45), "      10.000000       0.020000      60.000000");
}

// Every control the pattern operations, the peak files, the exports and the HKL generator use
// is in their dialog resources, with the kind the code takes it for; the 2D window's
// resources, registered before them in one session, keep theirs (the numor progress dialog
// is no export dialog).
TEST(Grafel_Operations, Dialog_Resources_Hold_The_Controls_The_Code_Uses) {
  kit::headless::Use();
  grafel::Register_Detector_Resources();
  grafel::Register_Peak_File_Dialogs();
  grafel::Register_HKLGen_Dialogs();
  grafel::Register_Smoothing_Dialog();
  grafel::Register_Sum_Dialogs();
  grafel::Register_Scaling_Dialog();
  grafel::Register_Export_Dialogs();
  grafel::Register_Raw_Data_Dialog();
  std::vector<kit::Control_Use> uses;
  auto add = [&](int dialog, kit::Control_Kind kind, std::initializer_list<int> ids) {
    for (int id : ids) uses.push_back({dialog, id, kind});
  };
  using K = kit::Control_Kind;
  add(150, K::Ctl_Edit, {1386});
  add(150, K::Ctl_Integer_Edit, {1384, 1379});
  add(150, K::Ctl_Radio, {1020, 1021, 1022, 1023});
  add(150, K::Ctl_Check_Box, {1360, 1361, 1362, 1363, 1364, 1365, 1380, 1381, 1593});
  add(150, K::Ctl_Real_Edit, {1366, 1367, 1368, 1369, 1370, 1371, 1372, 1373, 1374, 1375, 1376, 1377, 1378});
  add(164, K::Ctl_Edit, {1565, 1566, 1567, 1568, 1569, 1570, 1575});
  add(164, K::Ctl_Radio, {1571, 1572, 1573});
  add(164, K::Ctl_Check_Box, {1574});
  add(167, K::Ctl_Edit, {1594});
  add(167, K::Ctl_Real_Edit, {1598, 1602});
  add(168, K::Ctl_Edit, {1603});
  add(168, K::Ctl_Radio, {1604, 1605, 1606});
  add(168, K::Ctl_Real_Edit, {1607, 1608, 1609, 1610, 1611, 1613});
  add(156, K::Ctl_Real_Edit, {1423, 1425, 1427, 1429, 1432, 1433});
  add(156, K::Ctl_Trackbar, {1426, 1428, 1430, 1431, 1434, 1436});
  add(156, K::Ctl_Check_Box, {1507, 1508, 1509, 1510, 1511, 1512});
  add(156, K::Ctl_Label, {1513, 1514, 1515, 1516, 1517, 1518, 1519, 1520, 1521, 1522, 1523, 1524, 1439, 1440});
  add(156, K::Ctl_Push_Button, {2, 1437, 1438, 1441});
  add(157, K::Ctl_Edit, {1424});
  add(157, K::Ctl_Radio, {1020, 1021});
  add(157, K::Ctl_Real_Edit, {1421, 1422, 1435});
  add(140, K::Ctl_Label, {1329});
  add(140, K::Ctl_Integer_Spinner, {1282});
  add(140, K::Ctl_Radio, {1020, 1021});
  add(140, K::Ctl_Check_Box, {1330, 1647});
  add(141, K::Ctl_Label, {1338});
  add(141, K::Ctl_Grid, {1331});
  add(141, K::Ctl_Push_Button, {1, 2, 1332, 1333});
  add(139, K::Ctl_List, {1226, 1227});
  add(159, K::Ctl_Grid, {1527});
  add(159, K::Ctl_Real_Edit, {1530, 1531, 1666});
  add(159, K::Ctl_Push_Button, {1332, 1333, 1528, 1529, 1665, 1532, 1533, 1534});
  add(grafel::Dialog_Xys_Export, K::Ctl_Real_Edit, {1291, 1292, 1293, 1294});
  add(grafel::Dialog_Numor_Progress, K::Ctl_Progress_Bar, {1595});
  add(158, K::Ctl_Radio, {1525, 1526});
  const std::vector<std::string> missing = kit::Check_Control_Uses(uses);
  EXPECT_TRUE(missing.empty()) << missing.front();
}

// The two instrument files of the shared data, from the command line and from the File menu,
// drawn as the committed pictures (their points are checked against xyconv in the loader's
// tests).
TEST(Grafel_Operations, Instrument_Files_Draw_As_The_Committed_Pictures) {
  const std::string lib = std::string(RVS_SOURCE_DIR) + "/lib/patterns/tests/data/";
  const std::string png = "menu 40044\nfield 122 1022 1\npush 122 1\nfile graph.png\n";
  struct Case { const char* file; bool menu; const char* picture; };
  for (const Case& c : {Case{"BT86_.UXD", false, "bt86_uxd.png"}, Case{"empyrean.xrdml", true, "empyrean_xrdml.png"}}) {
    SCOPED_TRACE(c.file);
    const std::string open = c.menu ? std::string("menu 40014\nfile ") + c.file + "\n" : std::string();
    Program_Result r = Run_Grafel_With(std::string("picture_") + c.picture, "box ok\n" + open + png + "menu 40005\n",
                                       c.menu ? std::vector<std::string>{} : std::vector<std::string>{c.file},
                                       {{lib + c.file, c.file}});
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("status 0 5 \"single\""), std::string::npos) << r.transcript;
    kit::Image img;
    std::string why, msg;
    ASSERT_TRUE(kit::Read_PNG(r.dir + "graph.png", img, &why)) << why;
    EXPECT_TRUE(kit::Compare_Picture(img, std::string(RVS_TEST_DATA) + "/" + c.picture, 8, 0.002, r.dir + "graph.png", msg))
        << msg;
  }
}

TEST(Grafel_Operations, Recent_Files_Reopen_By_Their_Extension) {
  // Entries 1 to 5 of the list: a name without extension, a mixed-case extension, a data
  // file, a buffer file and an extension of no loader.
  const std::string mlf = "noext\nours.Prf\nours.xy\nours.buf\nours.uxd\n";
  // (Each load moves its name to the top of the list, so the buffer file goes before the
  // data file.)
  const std::string script = "box ok\nmenu 40038\nbox ok\nmenu 40067\nbox ok\nmenu 40070\nbox ok\n"
                             "menu 40069\nfield 104 1010 1\npush 104 1\nmenu 40068\nmenu 40005\n";
  std::ofstream(::testing::TempDir() + "recent_mlf") << mlf;
  std::ofstream(::testing::TempDir() + "recent_buf") << "ours.xy\n";
  Program_Result r = Run_Grafel_With("recent", script, {},
                 {{::testing::TempDir() + "recent_mlf", "grafel.mlf"},
                  {kOps + "synthetic_peaks.xy", "ours.xy"},
                  {::testing::TempDir() + "recent_buf", "ours.buf"}});
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("\"Bad name: without extension\""), std::string::npos) << r.transcript;
  const std::size_t unknown = r.transcript.find("\"Unknown file extension \"");
  ASSERT_NE(unknown, std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("\"Unknown file extension \"", unknown + 1), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("dialog 104 load"), std::string::npos);   // the buffer file asks its format
  EXPECT_NE(r.transcript.find("status 0 5 \"multi\""), std::string::npos);   // and the data file joins it
  (void)kIo;
}

}  // namespace
