// A calculation-mode session as a user would run it, in the program's own process: the
// pattern given at start, background points set by mouse, peaks found automatically and saved
// for DICVOL06 (the run offered and started), the constant-wavelength fit started on them,
// and the HKL generator's cell moved by a track bar, one of its reflections pointed at; the
// overlays as seen on the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "plot/main_window/calc_mode.h"
#include "plot/drawing/graphics.h"
#include "plot/drawing/highlights.h"
#include "plot/ops/detection.h"
#include "plot/ops/hkl_generator.h"
#include "plot/state/plot_state.h"
#include "plot/start_up.h"

namespace {

using namespace grafel;

std::string Read(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The script used up where the program waits for the user: the test takes over.
struct Script_End {
  std::string reason;
};

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    here_ = osys::Current_Directory();
    home_ = osys::Get_Env("HOME").value_or("");
    dir_ = ::testing::TempDir() + "calc_session/";
    std::filesystem::remove_all(dir_);   // nothing of an earlier run in it
    osys::Make_Directory(dir_);
    ASSERT_TRUE(osys::Copy_File(std::string(RVS_SOURCE_DIR) + "/plot/fit/tests/data/cw_doublet.xy",
                                dir_ + "cw_doublet.xy"));
    ASSERT_TRUE(osys::Change_Directory(dir_));
    osys::Set_Env("HOME", dir_);
    osys::Set_Run_Hook([this](const std::vector<std::string>& argv, const osys::Run_Options&) {
      runs_.push_back(argv);
      osys::Run_Result r;
      r.started = true;
      r.exit_status = 0;
      return r;
    });
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    // The calculation mode of a new process (the program is started in this one): its
    // lists and switches, the HKL generator's cell, and the program's own fit, whatever stand-in a test before
    // installed.
    Calc_Lists() = Calculation_Lists{};
    Fit_Table() = Fit_Tables{};
    Calc_State() = Calc_Mode_State{};
    HKLGen() = HKLGen_Model{};
    Reset_Fit_Hooks();
    // the first wait is where the program stands ready; a wait later, inside a step, fails it
    kit::headless::Set_Starved_Hook([](const std::string& reason, const std::string& transcript) {
      if (reason != "no scripted message left for the message wait") ADD_FAILURE() << reason << "\n" << transcript;
      throw Script_End{reason};
    });
  }
  void TearDown() override {
    kit::headless::Set_Starved_Hook(nullptr);
    osys::Set_Run_Hook(nullptr);
    osys::Set_Env("HOME", home_);
    osys::Change_Directory(here_);
  }
  // The rest of the script through the main loop's dispatch, until it is used up.
  static void Pump(const std::string& script) {
    kit::headless::Set_Script(script);
    while (kit::headless::Remaining_Lines() > 0) {
      int kind = 0;
      kit::Win_Message msg;
      kit::WMessage(kind, msg);
      if (kind == 0) break;
      if (msg.win == 0 && kind != kit::Msg_Push_Button && kind != kit::Msg_Field_Changed) ihand_winroot(kind, msg);
      else if (msg.win == 156) Handle_HKLGen_Dialog(kind, msg);
    }
  }
  // A click at plot point (x, y): the move that finds the pointer inside, the press, the release.
  static std::string Click(double x, double y) {
    const Window_State& w = Win();
    const double gx = 180 + 840 * (x - w.AxisXmin) / (w.AxisXmax - w.AxisXmin);
    const double gy = 120 + 560 * (y - w.AxisYmin) / (w.AxisYmax - w.AxisYmin);
    const std::string at = " 0 " + std::to_string(gx) + " " + std::to_string(gy);
    return "umouse move" + at + "\numouse down" + at + " 1\numouse up" + at + " 1\n";
  }
  // A move without a button to plot point (x, y).
  static std::string Move_To(double x, double y) {
    const Window_State& w = Win();
    const double gx = 180 + 840 * (x - w.AxisXmin) / (w.AxisXmax - w.AxisXmin);
    const double gy = 120 + 560 * (y - w.AxisYmin) / (w.AxisYmax - w.AxisYmin);
    return "umouse move 0 " + std::to_string(gx) + " " + std::to_string(gy) + "\n";
  }
  // Texts drawn into the window (over the picture) that contain part.
  static int Window_Texts(const std::string& part) {
    int n = 0;
    for (const auto& p : kit::Target_Display_List(kit::Target_Window, 0)->items)
      if (p.kind == kit::Prim_Kind::Text && p.text.find(part) != std::string::npos) ++n;
    return n;
  }
  static void Expect_Screen(const std::string& reference) {
    const kit::Image img = kit::Render(*kit::Target_Display_List(kit::Target_Window, 0));
    std::string msg;
    EXPECT_TRUE(kit::Compare_Picture(img, std::string(RVS_TEST_DATA) + "/" + reference, 8, 0.002,
                                     ::testing::TempDir() + reference, msg))
        << msg;
  }
  static bool Has(const std::string& t) { return kit::headless::Transcript_Contains(t); }
  std::string dir_, here_, home_;
  std::vector<std::vector<std::string>> runs_;
};

TEST_F(Session, Background_Peaks_Dicvol_Fit_And_Generator) {
  kit::headless::Set_Script("box ok\n");
  // the program waits for the user with its window as the user sees it
  std::string end;
  try {
    Run_Grafel({"cw_doublet.xy", "800", "500"});
  } catch (const Script_End& e) {
    end = e.reason;
  }
  ASSERT_EQ(end, "no scripted message left for the message wait") << kit::headless::Transcript();
  ASSERT_EQ(Profiles().nperfiles, 1);
  // background by mouse: four points, one of them put twice and deleted again
  std::string s = "menu 40138\nmenu 40144\n";
  for (double x : {21.0, 26.0, 34.0, 39.0}) s += Click(x, 100 - (x - 20));
  s += Click(30.0, 90) + "menu 40145\n" + Click(30.0, 90);
  Pump(s);
  ASSERT_EQ(Calc_Lists().nbkg_points, 4) << kit::headless::Transcript();
  EXPECT_FLOAT_EQ(Calc_Lists().bkg_points[1][0], 21.0f);
  EXPECT_TRUE(Has("status 0 1 \"Background allocation: Delete point\""));
  Expect_Screen("calc_background.png");
  // peaks found automatically, saved for DICVOL06, and the run accepted
  kit::headless::Clear_Transcript();
  Pump("menu 40139\nmenu 40096\nmenu 40092\npush 148 1\n");
  ASSERT_EQ(Calc_Lists().npeaks, 3) << kit::headless::Transcript();
  Expect_Screen("calc_peaks.png");
  Pump("menu 40098\npush 150 1\nfile doublet.dic\nbox yes\n");
  EXPECT_TRUE(Has("box question yes/no \"Running DICVOL06\" \"Do you want to run DICVOL06?\"")) << kit::headless::Transcript();
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0], (std::vector<std::string>{"dicvol06", "doublet.dic"}));
  const std::string dic = Read(dir_ + "doublet.dic");
  for (const char* line : {"! DATA FILE: cw_doublet.xy\n",
                           "   3   2   1   1   1   1   0   0                      ! N,ITYPE,JC,JT,JH,JO,JM,JTR\n",
                           "      25.01533        6796.963         123.462\n"
                           "      30.01419       12533.128         224.773\n"
                           "      35.01077        8988.698         139.397\n"})
    EXPECT_NE(dic.find(line), std::string::npos) << line << dic;
  // the fit: its range on the background, three peaks by mouse, started with 50 cycles
  kit::headless::Clear_Transcript();
  s = "menu 40097\nmenu 40095\n" + Click(22, 98) + Click(38, 82);
  for (double x : {25.0, 30.0, 35.0}) s += Click(x, 3000);
  s += "menu 40150\nfield 170 1612 50\npush 170 1727\ncell 170 1625 5 1 1\ncell 170 1625 5 2 1\ncell 170 1625 5 3 1\n"
       "cell 170 1615 5 1 0.01\npush 170 1\nbox ok\n";
  Pump(s);
  EXPECT_TRUE(Has("status 0 1 \"Select now the upper limit on background points\"")) << kit::headless::Transcript();
  EXPECT_EQ(Fit_Table().nfit_peaks, 3);
  EXPECT_TRUE(Has("Convergence reached"));
  EXPECT_NE(Read(dir_ + "cw_doublet_pf.out").find(" => Final   Chi2:"), std::string::npos);
  EXPECT_TRUE(osys::File_Exists(dir_ + "cw_doublet-0210-0390.pik"));
  EXPECT_EQ(runs_.size(), 1u);   // the fit runs in the program, nothing is started
  // the HKL generator: a cubic cell whose edge a track bar moves from 5 to 6; its markers
  // follow over the pattern
  kit::headless::Clear_Transcript();
  Pump("menu 40099\nmenu 40154\nfield 157 1424 P m -3 m\nfield 157 1421 1.5406\npush 157 1\npush 156 1437\n"
       "field 156 1426 40\n");
  EXPECT_TRUE(Has("dialog 156 show modeless")) << kit::headless::Transcript();
  EXPECT_FLOAT_EQ(HKLGen().HKLGen_Cell[0], 6.0f);
  EXPECT_TRUE(Mode_Is("calculation"));
  EXPECT_EQ(State().CalcMode, 4);
  // the fit left the plot on its range, 21-39 degrees: four reflections lie in it
  EXPECT_EQ(HKLGen().HKLGen_Nref, 4);
  Expect_Screen("calc_hklgen.png");
  // the pointer half-way up the second stick: that reflection is highlighted in magenta with
  // its indices in the box beside the pointer; above the stick's top the highlight goes
  const HKLGen_Marker m = HKLGen().HKLGen_Refl[1];
  Pump(Move_To(m.position, 0.5 * m.height));
  ASSERT_EQ(Found().NFoundRefl, 1) << kit::headless::Transcript();
  EXPECT_EQ(Found().FoundRefl[0], 2);
  EXPECT_EQ(Found().FoundLabels[0], ftext::Fixed(m.label, 80));
  EXPECT_EQ(Window_Texts(m.label), 1);
  Expect_Screen("calc_hklgen_pointed.png");
  Pump(Move_To(m.position, m.height + 0.02 * (Win().ViewYmax - Win().ViewYmin)));
  EXPECT_EQ(Found().NFoundRefl, 0);
  EXPECT_EQ(Window_Texts(m.label), 0);
  Expect_Screen("calc_hklgen.png");
}

}  // namespace
