// The HKL generator: its markers against reflection lists of an independent crystallographic
// library (values committed below), its window and cell checks, and its two dialogs driven
// by scripted events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/kit/headless.h"
#include "plot/ops/hkl_generator.h"
#include "plot/ops/xspace.h"

namespace {

using namespace grafel;

std::string Pad(const std::string& s, std::size_t n) {
  std::string t = s;
  t.resize(n, ' ');
  return t;
}

struct HKL : ::testing::Test {
  std::vector<std::string> errors;
  int closed = 0, refreshed = 0, mode = -1;
  void SetUp() override {
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::Message_Enable(kit::Msg_Field_Changed, false);
    HKLGen() = HKLGen_Model{};
    Register_HKLGen_Dialogs();
    HKLGen_Hooks& h = HKLGen_Program_Hooks();
    h.window = [](float& lo, float& hi) { lo = 20.0f, hi = 80.0f; };
    h.refresh = [this] { ++refreshed; };
    h.error = [this](const std::string& m) { errors.push_back(m); };
    h.calculation_mode = [this](int m) { mode = m; };
    h.closed = [this] { ++closed; };
    Xspace_Now() = Xspace_State{};
    Xspace_Now().Xspace = "2theta";
    Diffraction_Pattern_Type& p = Profile(1);
    p = Diffraction_Pattern_Type{};
    p.scattering_variable = Pad("2theta", 20);
    for (int i = 0; i < 601; ++i) {
      p.x.push_back(20.0f + 0.1f * static_cast<float>(i));
      p.y.push_back(100.0f + static_cast<float>(i));
    }
    p.npts = 601;
    Lambda1(p) = 1.5406f;
    Lambda2(p) = 1.5406f;
    Profiles().nperfiles = 1;
  }
  void TearDown() override {
    if (kit::Dialog_Loaded(156)) kit::WDialogUnload(156);
    kit::Message_Enable(kit::Msg_Field_Changed, false);
    HKLGen_Program_Hooks() = HKLGen_Hooks{};
    Profiles().nperfiles = 0;
  }
  // The cell dialog loaded as the generator's command loads it, with a group and a cell.
  void Load_Cell_Dialog(const char* symbol, const char* system, std::array<float, 6> cell) {
    HKLGen_Model& g = HKLGen();
    g.HKLGen_Symbol = symbol;
    g.HKLGen_CrystalSys = system;
    g.HKLGen_Cell = cell;
    kit::WDialogLoad(156);
    Init_Cell_Trackbars();
    Reset_HKLGen_Dialog();
    Put_Cell_HKLGen_Dialog();
  }
  // Hands every queued message of dialog 156 to its handler, as the main loop does.
  void Run(const std::string& script) {
    kit::headless::Set_Script(script);
    while (kit::headless::Remaining_Lines() > 0) {
      int kind = 0;
      kit::Win_Message msg;
      if (!kit::WMessagePeek(kind, msg)) kit::WMessage(kind, msg);
      if (kind != 0 && msg.win == 156) Handle_HKLGen_Dialog(kind, msg);
    }
    int kind = 0;
    kit::Win_Message msg;
    while (kit::WMessagePeek(kind, msg))
      if (msg.win == 156) Handle_HKLGen_Dialog(kind, msg);
  }
  static double Value(int field) {
    kit::Field_View v;
    kit::Field_Query(156, field, v);
    return std::atof(v.text.c_str());
  }
  static int Track(int field) {
    int p = 0;
    kit::WDialogSelect(156);
    kit::WDialogGetTrackbar(field, p);
    return p;
  }
  static int State_Of(int field) {
    kit::Field_View v;
    kit::Field_Query(156, field, v);
    return v.state;
  }
  static std::string Text(int field) {
    kit::Field_View v;
    kit::Field_Query(156, field, v);
    return v.text;
  }
};

// Positions of reflection lists built by cctbx (miller.build_set, systematic absences
// removed, one reflection per set of equivalents): 2theta 20-80 degrees at 1.5406 A, d
// 1.04-2.9 A (and the same window in q and s), and time of flight 5000-15000 with dtt1 = 5000, dtt2 = -2; the count, the
// first three positions in ascending order and the last.
TEST_F(HKL, Markers_Agree_With_An_Independent_Reflection_List) {
  struct Case {
    const char* symbol;
    const char* system;
    std::array<float, 6> cell;
    const char* xspace;
    int count;
    double first[3], last;
  };
  const Case cases[] = {
      {"F d -3 m", "Cubic", {5.431f, 5.431f, 5.431f, 90, 90, 90}, "2theta", 6, {28.4421, 47.3023, 56.1218}, 76.3754},
      {"F d -3 m", "Cubic", {5.431f, 5.431f, 5.431f, 90, 90, 90}, "d-space", 8, {1.04520, 1.04520, 1.10860}, 1.92015},
      {"F d -3 m", "Cubic", {5.431f, 5.431f, 5.431f, 90, 90, 90}, "q-space", 8, {3.27224, 3.83704, 4.00766}, 6.01149},
      {"F d -3 m", "Cubic", {5.431f, 5.431f, 5.431f, 90, 90, 90}, "s-space", 8, {0.52079, 0.61068, 0.63784}, 0.95676},
      {"F d -3 m", "Cubic", {5.431f, 5.431f, 5.431f, 90, 90, 90}, "TOF", 8, {5223.797, 5223.797, 5540.533}, 9593.368},
      {"P 63/m m c", "Hexagonal", {3.21f, 3.21f, 5.21f, 90, 90, 120}, "2theta", 11, {32.1735, 34.3991, 36.6093}, 77.8260},
      {"P 63/m m c", "Hexagonal", {3.21f, 3.21f, 5.21f, 90, 90, 120}, "d-space", 14, {1.05072, 1.08519, 1.17946}, 2.77994},
      {"P 63/m m c", "Hexagonal", {3.21f, 3.21f, 5.21f, 90, 90, 120}, "TOF", 16, {5054.805, 5147.789, 5251.388}, 13884.252},
      {"P 1 21/c 1", "Monoclinic", {5.1f, 7.3f, 8.2f, 90, 103, 90}, "2theta", 181, {21.6161, 22.2348, 22.4023}, 79.9084},
      {"P 1 21/c 1", "Monoclinic", {5.1f, 7.3f, 8.2f, 90, 103, 90}, "d-space", 261, {1.04180, 1.04247, 1.04259}, 2.88807},
      {"P 1 21/c 1", "Monoclinic", {5.1f, 7.3f, 8.2f, 90, 103, 90}, "TOF", 295, {5004.213, 5022.733, 5030.821}, 14691.314},
      {"I 4/m m m", "Tetragonal", {4.0f, 4.0f, 9.5f, 90, 90, 90}, "2theta", 24, {24.1216, 31.6074, 36.1490}, 78.6823},
      {"I 4/m m m", "Tetragonal", {4.0f, 4.0f, 9.5f, 90, 90, 90}, "d-space", 31, {1.04701, 1.05474, 1.08120}, 2.82843},
      {"I 4/m m m", "Tetragonal", {4.0f, 4.0f, 9.5f, 90, 90, 90}, "TOF", 33, {5101.002, 5103.302, 5232.841}, 14126.136},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " in " + c.xspace);
    Xspace_Now().Xspace = c.xspace;
    const std::string xs = c.xspace;
    Lambda1(Profile(1)) = xs == "TOF" ? 5000.0f : 1.5406f;
    Lambda2(Profile(1)) = xs == "TOF" ? -2.0f : 1.5406f;
    // q and s windows: the d window 1.04-2.9 A as 2 pi / d and 1 / d.
    const float lo = xs == "2theta" ? 20.0f : xs == "d-space" ? 1.04f : xs == "q-space" ? 2.16662f
                     : xs == "s-space" ? 0.344828f : 5000.0f;
    const float hi = xs == "2theta" ? 80.0f : xs == "d-space" ? 2.9f : xs == "q-space" ? 6.04152f
                     : xs == "s-space" ? 0.961538f : 15000.0f;
    Load_Cell_Dialog(c.symbol, c.system, c.cell);
    bool error = true;
    std::string msg;
    Update_HKLGen_Reflections(lo, hi, error, msg);
    ASSERT_FALSE(error) << msg;
    const HKLGen_Model& g = HKLGen();
    ASSERT_EQ(g.HKLGen_Nref, c.count);
    std::vector<double> pos;
    for (const auto& m : g.HKLGen_Refl) pos.push_back(m.position);
    std::sort(pos.begin(), pos.end());
    const double tol = xs == "TOF" ? 0.05 : xs == "2theta" ? 2e-3 : 5e-5;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pos[static_cast<std::size_t>(i)], c.first[i], tol) << i;
    EXPECT_NEAR(pos.back(), c.last, tol);
    kit::WDialogUnload(156);
  }
}

TEST_F(HKL, Markers_Heights_Labels_And_An_Empty_Window) {
  // (200) of a cubic cell of a = 4 A has s = 0.25, placed at 2 asin(1.5406 / 4) = 45.31
  // degrees.
  Load_Cell_Dialog("P m -3 m", "Cubic", {4, 7, 9, 80, 80, 80});
  bool error = true;
  std::string msg;
  Update_HKLGen_Reflections(44.0f, 46.0f, error, msg);
  ASSERT_FALSE(error) << msg;
  const HKLGen_Model& g = HKLGen();
  // b and c follow a, the angles are 90.
  EXPECT_EQ(g.HKLGen_Cell, (std::array<float, 6>{4, 4, 4, 90, 90, 90}));
  ASSERT_EQ(g.HKLGen_Nref, 1);
  EXPECT_NEAR(g.HKLGen_Refl[0].position, 45.30611, 1e-3);
  EXPECT_EQ(g.HKLGen_Refl[0].label, " 2 0 0");
  // The last point at or below the position: x = 45.3 is point 254 (y = 353).
  EXPECT_FLOAT_EQ(g.HKLGen_Refl[0].height, 353.0f);
  Update_HKLGen_Reflections(46.0f, 50.0f, error, msg);
  EXPECT_FALSE(error);
  EXPECT_EQ(g.HKLGen_Nref, 0);
  EXPECT_TRUE(g.HKLGen_Refl.empty());
  // Negative indices keep their sign in the label.
  Load_Cell_Dialog("P -1", "Triclinic", {5, 6, 7, 80, 85, 95});
  Update_HKLGen_Reflections(20.0f, 30.0f, error, msg);
  ASSERT_FALSE(error) << msg;
  bool negative = false;
  for (const auto& m : g.HKLGen_Refl) negative = negative || m.label.find(" -") != std::string::npos;
  EXPECT_TRUE(negative);
}

TEST_F(HKL, Windows_And_Cells_That_Are_Refused_Keep_The_Markers) {
  Load_Cell_Dialog("P m -3 m", "Cubic", {4, 4, 4, 90, 90, 90});
  bool error = true;
  std::string msg;
  Update_HKLGen_Reflections(20.0f, 80.0f, error, msg);
  ASSERT_FALSE(error);
  const int before = HKLGen().HKLGen_Nref;
  struct Case {
    const char* xspace;
    float lo, hi, dtt2;
    const char* message;
  };
  const Case cases[] = {
      {"d-space", 0.0f, 3.0f, 0.0f, "Bad window limits"},     // s_max would be infinite
      {"TOF", 0.0f, 9000.0f, 0.0f, "Bad window limits"},      // likewise without dtt2
      {"d-space", -3.0f, -1.0f, 0.0f, "Bad window limits"},
      {"s-space", 0.0f, 0.4f, 0.0f, "Error liminf*limsup < 0.0001"},
      {"q-space", 0.0f, 2.0f, 0.0f, "Error liminf*limsup < 0.0001"},
      {"d-space", 1.0e-6f, 3.0f, 0.0f, "Too many reflections in the plotted window: zoom in or take a smaller cell"},
      // The same windows given right to left: the room is counted up to the larger s.
      {"d-space", 3.0f, 1.0e-6f, 0.0f, "Too many reflections in the plotted window: zoom in or take a smaller cell"},
      {"TOF", 9000.0f, 1.0f, 0.0f, "Too many reflections in the plotted window: zoom in or take a smaller cell"},
      {"Energy", 1.0f, 3.0f, 0.0f, "xspace not permitted"},
  };
  for (const Case& c : cases) {
    Xspace_Now().Xspace = c.xspace;
    Lambda1(Profile(1)) = std::string(c.xspace) == "TOF" ? 5000.0f : 1.5406f;
    Lambda2(Profile(1)) = c.dtt2;
    Update_HKLGen_Reflections(c.lo, c.hi, error, msg);
    EXPECT_TRUE(error) << c.xspace << " " << c.lo;
    EXPECT_EQ(msg, c.message) << c.xspace << " " << c.lo;
    EXPECT_EQ(HKLGen().HKLGen_Nref, before);
  }
  // A window given right to left gives every marker of the window.
  Xspace_Now().Xspace = "2theta";
  Lambda1(Profile(1)) = 1.5406f;
  Update_HKLGen_Reflections(80.0f, 20.0f, error, msg);
  EXPECT_FALSE(error) << msg;
  EXPECT_EQ(HKLGen().HKLGen_Nref, before);
  // From 0 in s-space the lower limit is raised to 2e-4: a window up to 1.0 (s_max 0.5) works.
  Xspace_Now().Xspace = "s-space";
  Update_HKLGen_Reflections(0.0f, 1.0f, error, msg);
  EXPECT_FALSE(error) << msg;
  // A length typed outside the field's range is not taken: the cell keeps its value.
  Xspace_Now().Xspace = "2theta";
  Lambda1(Profile(1)) = 1.5406f;
  kit::WDialogSelect(156);
  kit::WDialogPutReal(1423, 0.0);
  Update_HKLGen_Reflections(20.0f, 80.0f, error, msg);
  EXPECT_FALSE(error);
  EXPECT_FLOAT_EQ(HKLGen().HKLGen_Cell[0], 4.0f);
  // A cell of no known system is taken as it stands, and refused with a value of 0.
  HKLGen().HKLGen_CrystalSys = "";
  HKLGen().HKLGen_Cell = {4, 4, 0, 90, 90, 90};
  Update_HKLGen_Reflections(20.0f, 80.0f, error, msg);
  EXPECT_TRUE(error);
  EXPECT_EQ(msg, "Wrong cell parameters");
}

TEST_F(HKL, Space_Group_Dialog) {
  bool error = false;
  std::string msg;
  kit::headless::Set_Script("field 157 1424 F m -3 m\nfield 157 1421 1.7890\npush 157 1\n");
  Set_HKLGen_SpaceGroup(error, msg);
  ASSERT_FALSE(error) << msg;
  EXPECT_EQ(HKLGen().HKLGen_CrystalSys, "Cubic");
  EXPECT_EQ(HKLGen().HKLGen_Symbol, "F m -3 m");
  EXPECT_FLOAT_EQ(Lambda1(Profile(1)), 1.789f);
  struct Case {
    const char* xspace;
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"2theta", "push 157 2\n", "Cancelled"},
      {"2theta", "field 157 1421 0\npush 157 1\n", "Bad wavelength"},
      {"2theta", "field 157 1424  \npush 157 1\n", "Empty SPGR field"},
      {"2theta", "field 157 1424 Q z 7\npush 157 1\n", "Bad SPGR, unknown CrystalSys"},
      {"TOF", "field 157 1422 0\nfield 157 1435 0\npush 157 1\n", "Error: if dtt2=0 then dtt1 must be > 0"},
      {"Energy", "", "xspace not permitted for this operation"},
  };
  for (const Case& c : cases) {
    Xspace_Now().Xspace = c.xspace;
    kit::headless::Set_Script(c.script);
    Set_HKLGen_SpaceGroup(error, msg);
    EXPECT_TRUE(error) << c.script;
    EXPECT_EQ(msg, c.message) << c.script;
    EXPECT_EQ(HKLGen().HKLGen_Symbol, "F m -3 m") << c.script;
    EXPECT_EQ(kit::headless::Remaining_Lines(), 0u);
  }
  // In d-space the wavelength is shown greyed and not read back.
  Xspace_Now().Xspace = "d-space";
  Lambda1(Profile(1)) = 1.5406f;
  kit::headless::Clear_Transcript();
  kit::headless::Set_Script("field 157 1424 P 63/m m c\npush 157 1\n");
  Set_HKLGen_SpaceGroup(error, msg);
  ASSERT_FALSE(error) << msg;
  EXPECT_EQ(HKLGen().HKLGen_CrystalSys, "Hexagonal");
  EXPECT_FLOAT_EQ(Lambda1(Profile(1)), 1.5406f);
  EXPECT_TRUE(kit::headless::Transcript_Contains("1421"));
}

TEST_F(HKL, Track_Bars_Move_The_Free_Parameters_And_Their_Ties) {
  Load_Cell_Dialog("P m -3 m", "Cubic", {5, 5, 5, 90, 90, 90});
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  Run("push 156 1437\nfield 156 1426 40\n");
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_TRUE(kit::Message_Enabled(kit::Msg_Field_Changed));
  EXPECT_EQ(HKLGen().HKLGen_Cell, (std::array<float, 6>{6, 6, 6, 90, 90, 90}));
  EXPECT_EQ(Track(1428), 40);
  EXPECT_EQ(Track(1430), 40);
  EXPECT_NEAR(Value(1425), 6.0, 1e-3);
  EXPECT_EQ(State_Of(1423), kit::Field_Read_Only);
  EXPECT_EQ(State_Of(1426), kit::Field_Enabled);
  EXPECT_EQ(State_Of(1428), kit::Field_Read_Only);
  EXPECT_EQ(State_Of(1437), kit::Field_Disabled);
  EXPECT_GE(refreshed, 2);
  // Stop: the cell keeps what the track bars made of it, the fields are editable again.
  Run("push 156 1438\n");
  EXPECT_FALSE(kit::Message_Enabled(kit::Msg_Field_Changed));
  EXPECT_EQ(State_Of(1423), kit::Field_Enabled);
  EXPECT_EQ(State_Of(1425), kit::Field_Read_Only);
  EXPECT_EQ(State_Of(1426), kit::Field_Disabled);
  EXPECT_NEAR(Value(1423), 6.0, 1e-3);
}

TEST_F(HKL, Fine_Mode_Narrows_A_Track_Bar) {
  Load_Cell_Dialog("P 1 21/c 1", "Monoclinic", {5, 6, 7, 90, 100, 90});
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  Run("push 156 1437\nfield 156 1434 20\nfield 156 1511 1\nfield 156 1434 -40\n");
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_FLOAT_EQ(HKLGen().HKLGen_Cell_Ref[4], 110.0f);   // the reference taken when Fine was ticked
  EXPECT_NEAR(HKLGen().HKLGen_Cell[4], 110.0 * 0.98, 1e-3);
  EXPECT_EQ(Text(1518), "-5%");
  EXPECT_EQ(Text(1520), "+5%");
  // Fine for a length: 1 %; unticked again: 50 %.
  Run("field 156 1507 1\n");
  EXPECT_FLOAT_EQ(HKLGen().HKLGen_Divisor[0], 10000.0f);
  EXPECT_EQ(Text(1524), "+1%");
  Run("field 156 1507 0\n");
  EXPECT_FLOAT_EQ(HKLGen().HKLGen_Divisor[0], 200.0f);
  EXPECT_EQ(Text(1513), "-50%");
  // beta at 100 with Fine ticked, then -40: 98.
  HKLGen().HKLGen_Cell[4] = 100;
  Run("field 156 1511 0\nfield 156 1511 1\nfield 156 1434 -40\n");
  EXPECT_FLOAT_EQ(HKLGen().HKLGen_Cell_Ref[4], 100.0f);
  EXPECT_NEAR(HKLGen().HKLGen_Cell[4], 98.0, 1e-4);
}

TEST_F(HKL, Change_Start_Failure_And_Close) {
  Load_Cell_Dialog("P m -3 m", "Cubic", {5, 5, 5, 90, 90, 90});
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  // Change while idle to a trigonal group: b follows a, the angles 90, 90, 120, read-only.
  HKLGen().HKLGen_Cell = {5, 6, 7, 80, 80, 80};
  Run("push 156 1441\nfield 157 1424 R -3 m\npush 157 1\n");
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(HKLGen().HKLGen_CrystalSys, "Trigonal");
  EXPECT_EQ(HKLGen().HKLGen_Cell, (std::array<float, 6>{5, 5, 7, 90, 90, 120}));
  EXPECT_EQ(State_Of(1425), kit::Field_Read_Only);
  EXPECT_EQ(State_Of(1433), kit::Field_Read_Only);
  EXPECT_EQ(State_Of(1427), kit::Field_Enabled);
  EXPECT_NEAR(Value(1433), 120.0, 1e-3);
  // A cancelled change says nothing.
  Run("push 156 1441\npush 157 2\n");
  EXPECT_TRUE(errors.empty());
  // Start with a cell value of 0: the message, the dialog stays idle.
  const std::string sys = HKLGen().HKLGen_CrystalSys;
  HKLGen().HKLGen_CrystalSys = "";
  HKLGen().HKLGen_Cell[0] = 0;
  Run("push 156 1437\n");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Wrong cell parameters");
  EXPECT_EQ(State_Of(1437), kit::Field_Enabled);
  EXPECT_EQ(State_Of(1438), kit::Field_Disabled);
  // Start, then Close while generating: field-changed messages stay on.
  HKLGen().HKLGen_CrystalSys = sys;
  Run("push 156 1437\npush 156 2\n");
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(HKLGen().HKLGen_Active);
  EXPECT_FALSE(kit::Dialog_Loaded(156));
  EXPECT_TRUE(kit::Message_Enabled(kit::Msg_Field_Changed));
}

TEST_F(HKL, The_Command_Opens_The_Generator_Once) {
  kit::headless::Set_Script("field 157 1424 P m -3 m\npush 157 1\n");
  Open_HKLGen();
  ASSERT_TRUE(errors.empty()) << errors[0];
  EXPECT_TRUE(HKLGen().HKLGen_Active);
  EXPECT_TRUE(kit::Dialog_Shown(156));
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(Text(1439), "P m -3 m");
  EXPECT_EQ(Text(1440), "Cubic");
  // Opened again: only the space group changes; the cell dialog stays as it is.
  mode = -1;
  kit::headless::Set_Script("field 157 1424 P 4/m m m\npush 157 1\n");
  Open_HKLGen();
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(HKLGen().HKLGen_CrystalSys, "Tetragonal");
  Run("close dialog 156\n");
  EXPECT_FALSE(HKLGen().HKLGen_Active);
}

}  // namespace
