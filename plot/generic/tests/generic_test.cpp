// The generic graphics: the .gdf and .seq readers, the quantity selection dialog, the
// charts (pictures compared with committed ones) and the window with its menu.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/kit/charts.h"
#include "platform/kit/graphics.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/kit/picture.h"
#include "platform/os/os.h"
#include "plot/generic/generic_plot.h"
#include "plot/state/plot_state.h"

using namespace grafel;

namespace {

const std::string kData = RVS_TEST_DATA;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}
std::string Read(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Generic : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    kit::headless::Clear_Transcript();
    Set_Default_Preferences();
    Release_Generic_Tables();
    Reset_Generic_Plot_Data();
    Generic_Plot().X.clear();
    Generic_Plot().Y.clear();
    Generic_Plot().Sigma.clear();
    Generic_Plot().Max_Points = Generic_Plot().Curves = 0;
    Set_Sequential_Selection(nullptr);
    dir_ = ::testing::TempDir() + "grafel_generic/";
    osys::Make_Directory(dir_);
  }
  void TearDown() override { Set_Sequential_Selection(nullptr); }
  int Gdf(const std::string& text) { return Read_Generic_Data_Lines(Lines(text)); }
  std::string dir_;
};

const char* const kTwoSets =
    "title Two sets\nN_PLOTS 2\n{/ first\nN_POINTS 5\n1 2 3\n2 3\n3\n4 5\n5 6\n/}\n"
    "{/second\nN_POINTS 12\n1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n7 7\n8 8\n9 9\n10 10\n11 11\n12 12\nMarkers\n/}\n";

TEST_F(Generic, Gdf_Readers_Refuse_Bad_Files_With_Their_Message) {
  std::string blocks40;
  for (int i = 0; i < 41; ++i) blocks40 += "{/ c\nN_POINTS 1\n1 1\n/}\n";
  std::string pie41 = "N_PLOTS 1\nPLOT_TYPE piech\n{/ p\nN_POINTS 41\n";
  for (int i = 0; i < 41; ++i) pie41 += "1 2 s\n";
  pie41 += "/}\n";
  struct Case {
    std::string text, message;
  } cases[] = {
      {"", "No lines could be read"},
      {"TITLE x\n", "Error reading the number of Plots!"},
      {"N_PLOTS 1 2\n", "Error reading the number of Plots!"},
      {"! N_PLOTS 1\n", "Error reading the number of Plots!"},
      {"N_PLOTS 0\n", "Number of plots to draw is zero!"},
      {"N_PLOTS 3\n{/ a\nN_POINTS 1\n1 1\n/}\n{/ b\nN_POINTS 1\n1 1\n/}\n",
       "Plot information incompatible with the number of curves!"},
      {"N_PLOTS 2\n{/ a\nN_POINTS 1\n1 1\n/}\n{/ b\nN_POINTS 1\n1 1\n",
       "Plot information incompatible with the number of curves!"},   // no "/}": not counted
      {"N_PLOTS 1\n{/ a\nN_POINTS 0\n/}\n", "Error reading the maximum points for curves!"},
      {"N_PLOTS 2\n{/ a\nN_POINTS 1\n1 1\n/}\n{/ b\n/}\n", "Error in the number of points for this data set"},
      {"N_PLOTS 1\n{/ a\nN_POINTS 2\n1 1\nx 2\n/}\n", "Error reading data!"},
      {"N_PLOTS 1\nPLOT_TYPE piech\n{/ a\nN_POINTS 1\n1 x lab\n/}\n", "Error reading data!"},
      // Limits the file format leaves open: refused, never read beyond the tables.
      {"N_PLOTS 41\n" + blocks40, "More than 40 data sets (\"{/\" lines) in the file!"},
      {"N_PLOTS 1\n/}\n{/ a\nN_POINTS 1\n1 1\n/}\n", "A \"/}\" line stands before any \"{/\" line!"},
      {pie41, "A pie chart holds at most 40 slices!"},
      {"N_PLOTS 1\n{/ a\nN_POINTS 2000000000\n1 1\n/}\n", "Data lines beyond the end of the file!"},
      {"N_PLOTS 1\n{/ a\n/}\nN_POINTS 3\n1 1\n", "Error reading the maximum points for curves!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    Reset_Generic_Plot_Data();
    EXPECT_EQ(Gdf(c.text), 1);
    EXPECT_EQ(Generic_Error(), c.message);
  }
}

TEST_F(Generic, Gdf_Keywords_Blocks_Points_And_Options) {
  ASSERT_EQ(Gdf(kTwoSets), 0) << Generic_Error();
  const Generic_Plot_Type& g = Generic_Plot();
  EXPECT_EQ(g.Title, "Two sets");   // lower-case keyword at the start of a line
  EXPECT_EQ(g.Plot_Type, "polyl");
  EXPECT_EQ(g.N_Plots, 2);
  EXPECT_EQ(g.Max_Points, 12);
  EXPECT_EQ(g.N_Points[0], 5);
  EXPECT_EQ(g.Curve_Name[0], "first");
  EXPECT_EQ(g.Curve_Name[1], "");   // name glued to "{/"
  EXPECT_EQ(g.Yv(0, 0), 2);
  EXPECT_EQ(g.Sv(0, 0), 3);
  EXPECT_EQ(g.Sv(1, 0), 0);   // two numbers: sigma 0
  EXPECT_EQ(g.Yv(2, 0), 0);   // one number: y 0
  EXPECT_EQ(g.Xv(7, 0), 0);   // beyond the first curve's points
  EXPECT_EQ(g.Yv(11, 1), 12);
  EXPECT_FALSE(g.Marker_On[1]);   // "markers" is not an option
  // Keywords anywhere, any case; options in capitals; a second file clears the options.
  ASSERT_EQ(Gdf("the TiTlE  Chart\n n_plots 1\nlegend_x  X axis\nPlot_Type HISTOGRAM\n{/ a\nN_POINTS 2\n1 1\n2 2\n"
                "SCATTER\nerrbar\n/}\n"),
            0);
  EXPECT_EQ(g.Title, "Chart");
  EXPECT_EQ(g.Legend_X, "X axis");
  EXPECT_EQ(g.Legend_Y, "");
  EXPECT_EQ(g.Plot_Type, "histo");
  EXPECT_TRUE(g.Marker_On[0] && g.Scatter_On[0] && g.Errbar_On[0]);
  ASSERT_EQ(Gdf("N_PLOTS 1\n{/ a\nN_POINTS 1\n1 1\n/}\n"), 0);
  EXPECT_EQ(g.Plot_Type, "histo");   // kept when the file sets none
  EXPECT_FALSE(g.Marker_On[0] || g.Scatter_On[0] || g.Errbar_On[0]);
  // Pie lines: x, the slice value and its label.
  ASSERT_EQ(Gdf("N_PLOTS 1\nPLOT_TYPE piech\n{/ p\nN_POINTS 2\n1 25 Rutile\n2 75\n/}\n"), 0);
  EXPECT_EQ(g.Yv(0, 0), 25);
  EXPECT_EQ(g.Curve_Name[0], "Rutile");
  EXPECT_EQ(g.Curve_Name[1], "");
}

TEST_F(Generic, A_Failed_Read_Never_Lets_The_Drawing_Past_The_Arrays) {
  ASSERT_EQ(Gdf("N_PLOTS 1\n{/ a\nN_POINTS 2\n1 1\n2 2\n/}\n"), 0);
  // N_Plots of the failed file (3) beside the arrays of the earlier one (1 curve, 2 points).
  EXPECT_EQ(Gdf("N_PLOTS 3\n{/ a\nN_POINTS 1\n1 1\n/}\n"), 1);
  Generic_Plot_Type& g = Generic_Plot();
  EXPECT_EQ(g.N_Plots, 3);
  EXPECT_EQ(g.Drawable_Curves(), 1);
  g.N_Points[0] = 1000;
  EXPECT_EQ(g.Drawable_Points(0), 2);
  int bmp = 0;
  kit::WBitmapCreate(bmp, 300, 200);
  kit::IGrSelect(kit::Target_Bitmap, bmp);
  for (const char* kind : {"polyl", "histo", "polar", "piech"}) {
    g.Plot_Type = kind;
    Draw_Generic_Plot();
  }
  SUCCEED();
}

TEST_F(Generic, Chart_Limits) {
  ASSERT_EQ(Gdf("N_PLOTS 2\n{/ a\nN_POINTS 3\n1 11 4\n2 12 1\n3 13 1\n/}\n{/ b\nN_POINTS 5\n1 12\n2 12\n3 12\n4 12\n5 20\n/}\n"), 0);
  float x1, x2, y1, y2;
  XY_Chart_Limits(x1, x2, y1, y2);
  // the trailing zeros of the shorter curve are not points
  EXPECT_EQ(x1, 1);
  EXPECT_EQ(x2, 5);
  EXPECT_EQ(y1, 11);
  EXPECT_EQ(y2, 20);
  Generic_Plot().Errbar_On[1] = true;   // widened by the largest |sigma| of all curves
  XY_Chart_Limits(x1, x2, y1, y2);
  EXPECT_EQ(y1, 7);
  EXPECT_EQ(y2, 24);
  // The histogram takes every stored value (zeros included) and always holds 0.
  Histogram_Limits(x1, x2, y1, y2);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(y2, 20);
  // One point: axes from 0 to 1.
  ASSERT_EQ(Gdf("N_PLOTS 1\n{/ a\nN_POINTS 1\n3 7\n/}\n"), 0);
  XY_Chart_Limits(x1, x2, y1, y2);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 1);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(y2, 1);
}

// The selection every sequential test uses: x quantity kx, curves ys (1-based).
void Choose(int kx, std::vector<int> ys, bool legend = false) {
  Set_Sequential_Selection([=]() {
    Sequential_Quantities& q = Seq_Quantities();
    std::fill(q.X_Choice.begin(), q.X_Choice.end(), 0);
    q.X_Choice[static_cast<std::size_t>(kx - 1)] = 1;
    q.kx = kx;
    for (int y : ys) {
      q.Y_Choice[static_cast<std::size_t>(y - 1)] = 1;
      q.Legend[static_cast<std::size_t>(y - 1)] = legend;
      q.Errbar[static_cast<std::size_t>(y - 1)] = 1;
    }
    Generic_Plot().N_Plots = static_cast<int>(ys.size());
    return true;
  });
}

TEST_F(Generic, Seq_Quantities_And_Values_Of_Every_Block) {
  std::vector<std::string> lines;
  ASSERT_TRUE(Read_Generic_Lines(kData + "/series.seq", lines));
  Choose(1, {2, 4, 7});
  ASSERT_EQ(Read_Sequential_Lines(lines), 0) << Generic_Error();
  const Sequential_Quantities& q = Seq_Quantities();
  ASSERT_EQ(q.Titles.size(), 7u);
  EXPECT_EQ(q.Titles[0], "Temperature/File Order");
  EXPECT_EQ(q.Titles[1], "Global Chi**2");
  EXPECT_EQ(q.Titles[2], "R_Bragg(%)");
  EXPECT_EQ(q.Titles[3], "Unit_Cell_Volume");
  EXPECT_EQ(q.Titles[4], "Weight_Fraction");
  // The refinement program glues a name of full width to its number.
  EXPECT_EQ(q.Titles[5], "Scale_ph1_pat1");
  EXPECT_EQ(q.Titles[6], "Cell_A_ph1");
  const Generic_Plot_Type& g = Generic_Plot();
  EXPECT_EQ(g.Title, "run01");
  ASSERT_EQ(g.N_Plots, 3);
  EXPECT_EQ(g.N_Points[0], 3);
  // x: the temperature, or the run's order number where it reads 0.0000
  EXPECT_EQ(g.Xv(0, 0), 10.0f);
  EXPECT_EQ(g.Xv(1, 2), 50.0f);
  EXPECT_EQ(g.Xv(2, 1), 3.0f);
  EXPECT_EQ(g.Yv(1, 0), 1.7f);
  EXPECT_EQ(g.Sv(1, 0), 0.0f);   // chi-square: no sigma
  EXPECT_EQ(g.Curve_Name[1], "Unit_Cell_Volume");
  EXPECT_EQ(g.Yv(2, 1), 62.7f);
  EXPECT_EQ(g.Sv(1, 1), 0.02f);
  EXPECT_EQ(g.Yv(1, 2), 4.595f);
  EXPECT_EQ(g.Sv(0, 2), 0.0002f);
  EXPECT_TRUE(g.Errbar_On[0]);
  // A title already there stays.
  Generic_Plot().Title = "Mine";
  ASSERT_EQ(Read_Sequential_Lines(lines), 0);
  EXPECT_EQ(g.Title, "Mine");
}

// The summary of a real series: the console refinement program run over three copies of the
// rutile example's pattern at 100, 200 and 300 K ("seq xx yy 1 3 Y N N N N n -temp t.dat").
TEST_F(Generic, The_Summary_Of_A_Console_Series_Is_Read) {
  std::vector<std::string> lines;
  ASSERT_TRUE(Read_Generic_Lines(kData + "/rutile_series.seq", lines));
  Choose(1, {2, 15});
  ASSERT_EQ(Read_Sequential_Lines(lines), 0) << Generic_Error();
  const Sequential_Quantities& q = Seq_Quantities();
  ASSERT_EQ(q.Titles.size(), 19u);
  EXPECT_EQ(q.Titles[5], "Zero_pat1");
  EXPECT_EQ(q.Titles[11], "U-Cagl_ph1_pat1");
  EXPECT_EQ(q.Titles[14], "Cell_A_ph1_pat1");
  EXPECT_EQ(q.Titles[18], "Biso_O_ph1");
  const Generic_Plot_Type& g = Generic_Plot();
  ASSERT_EQ(g.N_Points[0], 3);
  EXPECT_EQ(g.Xv(0, 0), 100.0f);
  EXPECT_EQ(g.Xv(2, 1), 300.0f);
  EXPECT_EQ(g.Yv(0, 0), 1.39268f);
  EXPECT_EQ(g.Yv(1, 0), 1.58617f);
  EXPECT_EQ(g.Yv(0, 1), 4.5936928f);
  EXPECT_EQ(g.Sv(1, 1), 0.21480038E-04f);
  EXPECT_EQ(g.Yv(2, 1), 4.5936928f);
  // Drawn: the chi-square and the cell length against temperature, with error bars.
  int bmp = 0;
  kit::WBitmapCreate(bmp, 1000, 600);
  kit::IGrSelect(kit::Target_Bitmap, bmp);
  kit::IGrBackground(0xFFFFFF);
  Generic_Plot().Legend_On[0] = Generic_Plot().Legend_On[1] = true;
  Draw_Generic_Plot();
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, bmp)),
                                   kData + "/rutile_series.png", 8, 0.002, dir_ + "rutile_series", msg))
      << msg;
}

TEST_F(Generic, Seq_Readers_Refuse_Bad_Files_With_Their_Message) {
  const std::string head = "NEW_REFINEMENT r\nNUMPAR 1\nN_PATT 1\nNPHASE 1\nPARVAL 1 5.0 1\nGLOBAL_CHI_2 1.0\n";
  const std::string phases = "1 R_Bragg(%): 1 2\n1 Unit_Cell_Volume: 3 4\n1 Weight_Fraction: 5 6\n";
  struct Case {
    std::string text, message;
  } cases[] = {
      {"", "No lines could be read"},
      {"NUMPAR 1\n", "No Sequential Blocks was found!"},
      {"NEW_REFINEMENT r\nN_PATT 1\nNPHASE 1\n", "Error reading the number of Parameters!"},
      {"NEW_REFINEMENT r\nNUMPAR 1\nNPHASE 1\n", "Error reading the number of Patterns!"},
      {"NEW_REFINEMENT r\nNUMPAR 1\nN_PATT 1\nNPHASE 1 2\n", "Error reading the number of Phases!"},
      {head + "1 R_Bragg(%): 1\n1 Unit_Cell_Volume: 3 4\n1 Weight_Fraction: 5 6\n1 Scale 1 2\n",
       "Error reading the Phase Parameters!"},
      {head + phases + "1 Scale 1\n", "Error reading the Plot Parameters!"},
      {head + phases, "Error reading the Plot Parameters!"},   // parameter line past the block
      {"NEW_REFINEMENT r\nNUMPAR 5\nN_PATT 1\nNPHASE 2000000000\nGLOBAL_CHI_2 1\n",
       "Error reading the number of Phases!"},
  };
  Choose(1, {2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(Read_Sequential_Lines(Lines(c.text)), 1);
    EXPECT_EQ(Generic_Error(), c.message);
  }
  // NUMPAR 10 offers 15 quantities.
  std::string ten = "NEW_REFINEMENT r\nNUMPAR 10\nN_PATT 1\nNPHASE 1\nPARVAL 1 5.0 1\nGLOBAL_CHI_2 1.0\n" + phases;
  for (int i = 1; i <= 10; ++i) ten += std::to_string(i) + " P" + std::to_string(i) + " 1 0.1\n";
  ASSERT_EQ(Read_Sequential_Lines(Lines(ten)), 0) << Generic_Error();
  EXPECT_EQ(Seq_Quantities().Titles.size(), 15u);
  // A cancelled selection: flag 1, no message.
  Set_Sequential_Selection([] { return false; });
  EXPECT_EQ(Read_Sequential_Lines(Lines(ten)), 1);
  EXPECT_EQ(Generic_Error(), "");
}

// Dialog 175 driven as the user drives it.
TEST_F(Generic, Quantity_Selection_Dialog) {
  std::vector<std::string> lines;
  ASSERT_TRUE(Read_Generic_Lines(kData + "/series.seq", lines));
  Generic_Plot().Legend_X = "Old X";
  kit::headless::Set_Script(
      // a second X row unticks the first
      "enter 175 1633 1 3\ncell 175 1633 1 3 1\n"
      // OK without a curve is refused
      "push 175 1\nbox ok\n"
      "enter 175 1634 1 4\ncell 175 1634 1 4 1\nenter 175 1634 3 4\ncell 175 1634 3 4 1\n"
      "enter 175 1634 5 4\ncell 175 1634 5 4 1\n"
      // histogram greys E and M, polyline makes them usable again
      "field 175 1639 1\n"
      "field 175 1638 1\n"
      "field 175 1635 Series\n"
      "push 175 1\n");
  ASSERT_EQ(Read_Sequential_Lines(lines), 0) << Generic_Error() << kit::headless::Transcript();
  const std::string t = kit::headless::Transcript();
  EXPECT_NE(t.find("Choose at least one quantity for the Y axis!"), std::string::npos) << t;
  const Sequential_Quantities& q = Seq_Quantities();
  EXPECT_EQ(q.kx, 3);
  EXPECT_EQ(q.X_Choice[0], 0);
  EXPECT_EQ(q.Y_Choice[3], 1);
  EXPECT_EQ(q.Errbar[3], 1);
  EXPECT_EQ(q.Legend[3], 1);
  const Generic_Plot_Type& g = Generic_Plot();
  EXPECT_EQ(g.Title, "Series");
  EXPECT_EQ(g.Legend_X, "Old X");
  EXPECT_EQ(g.Plot_Type, "polyl");
  ASSERT_EQ(g.N_Plots, 1);
  EXPECT_EQ(g.Xv(0, 0), 4.5f);   // R_Bragg along x
  EXPECT_EQ(g.Yv(2, 0), 62.7f);
  EXPECT_TRUE(g.Errbar_On[0] && g.Legend_On[0]);

  // Histogram: the greyed columns are not taken; Cancel leaves the plot as it was.
  kit::headless::Set_Script("enter 175 1634 1 4\ncell 175 1634 1 4 1\nenter 175 1634 3 4\ncell 175 1634 3 4 1\n"
                            "field 175 1639 1\npush 175 1\n");
  ASSERT_EQ(Read_Sequential_Lines(lines), 0) << kit::headless::Transcript();
  EXPECT_EQ(Generic_Plot().Plot_Type, "histo");
  EXPECT_EQ(Seq_Quantities().Errbar[3], 0);   // a new read starts its choices blank
  kit::headless::Set_Script("push 175 2\n");
  EXPECT_EQ(Read_Sequential_Lines(lines), 1);
  EXPECT_EQ(Generic_Plot().Plot_Type, "histo");
}

// OK with the X quantity unticked is refused with its message; the dialog stays for a choice.
TEST_F(Generic, Quantity_Selection_Without_An_X_Quantity_Is_Refused) {
  std::vector<std::string> lines;
  ASSERT_TRUE(Read_Generic_Lines(kData + "/series.seq", lines));
  kit::headless::Set_Script("enter 175 1634 1 4\ncell 175 1634 1 4 1\n"
                            "enter 175 1633 1 1\ncell 175 1633 1 1 0\npush 175 1\nbox ok\n"
                            "enter 175 1633 1 2\ncell 175 1633 1 2 1\npush 175 1\n");
  ASSERT_EQ(Read_Sequential_Lines(lines), 0) << Generic_Error() << kit::headless::Transcript();
  EXPECT_TRUE(kit::headless::Transcript_Contains("Choose the quantity of the X axis!")) << kit::headless::Transcript();
  EXPECT_EQ(Seq_Quantities().kx, 2);
  EXPECT_EQ(Generic_Plot().N_Plots, 1);
}

TEST_F(Generic, At_Most_40_Curves_Are_Ticked) {
  std::string text = "NEW_REFINEMENT r\nNUMPAR 41\nN_PATT 1\nNPHASE 1\nPARVAL 1 5.0 1\nGLOBAL_CHI_2 1.0\n"
                     "1 R_Bragg(%): 1 2\n1 Unit_Cell_Volume: 3 4\n1 Weight_Fraction: 5 6\n";
  for (int i = 1; i <= 41; ++i) text += std::to_string(i) + " P" + std::to_string(i) + " 1 0.1\n";
  std::string script;
  for (int r = 6; r <= 46; ++r)
    script += "enter 175 1634 1 " + std::to_string(r) + "\ncell 175 1634 1 " + std::to_string(r) + " 1\n";
  script += "box ok\npush 175 1\n";
  kit::headless::Set_Script(script);
  ASSERT_EQ(Read_Sequential_Lines(Lines(text)), 0) << kit::headless::Transcript();
  EXPECT_NE(kit::headless::Transcript().find("Maximum number of curves attained!"), std::string::npos);
  EXPECT_EQ(Generic_Plot().N_Plots, 40);
  EXPECT_EQ(Seq_Quantities().Y_Choice[45], 0);
}

void Expect_Picture(const kit::Image& img, const std::string& reference) {
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(img, kData + "/" + reference, 8, 0.002,
                                   ::testing::TempDir() + "grafel_generic_" + reference, msg))
      << msg;
}

TEST_F(Generic, Charts_Of_Every_Kind_Draw_As_The_Committed_Pictures) {
  const struct {
    const char* file;
    const char* kind;
  } charts[] = {{"xy.gdf", "polyl"}, {"scatter.gdf", "scatt"}, {"histo.gdf", "histo"}, {"polar.gdf", "polar"},
                {"pie.gdf", "piech"}};
  for (auto& c : charts) {
    SCOPED_TRACE(c.file);
    int bmp = 0;
    kit::WBitmapCreate(bmp, 1000, 600);
    kit::IGrSelect(kit::Target_Bitmap, bmp);
    kit::IGrBackground(0xFFFFFF);
    ASSERT_EQ(Read_Generic_Data_File(kData + "/" + c.file), 0) << Generic_Error();
    EXPECT_EQ(Generic_Plot().Plot_Type, c.kind);
    Draw_Generic_Plot();
    Expect_Picture(kit::Render(*kit::Target_Display_List(kit::Target_Bitmap, bmp)),
                   std::string(c.file).substr(0, std::string(c.file).find('.')) + ".png");
    kit::WBitmapDestroy(bmp);
  }
}

TEST_F(Generic, Export_Names_Take_The_Kind_As_Extension) {
  EXPECT_EQ(Forced_Extension("plot.eps", "ps"), "plot.ps");
  EXPECT_EQ(Forced_Extension("plot", "emf"), "plot.emf");
  EXPECT_EQ(Forced_Extension("/a/my.dir/plot", "emf"), "/a/my.dir/plot.emf");
  EXPECT_EQ(Forced_Extension("/a/my.dir/plot.x.y", "ps"), "/a/my.dir/plot.x.ps");
}

// The window as the user runs it: open a .gdf, export it, refuse a .txt, open a .seq, print,
// close, exit.
TEST_F(Generic, The_Window_Opens_Draws_Exports_Prints_And_Closes) {
  kit::Window_Spec root;
  root.title = "root";
  root.width = 800;
  root.height = 500;
  kit::WindowOpen(root);
  osys::Copy_File(kData + "/xy.gdf", dir_ + "data.GDF");
  std::ofstream(dir_ + "data.txt") << "N_PLOTS 1\n";
  const int w = 1;
  const std::string W = " " + std::to_string(w) + "\n";
  kit::headless::Set_Script("menu 40200" + W + "file " + dir_ + "data.GDF\n" +
                            "menu 40195" + W + "file " + dir_ + "plot.eps\n" +
                            "menu 40200" + W + "file " + dir_ + "data.txt\nbox ok\n" +
                            "expose" + W +
                            "menu 40201" + W + "file " + dir_ + "printed.ps\n" +
                            "menu 40203" + W + "expose" + W + "menu 40205" + W);
  Run_Generic_Graphics_Window();
  const std::string t = kit::headless::Transcript();
  EXPECT_EQ(Generic_Window(), -1);
  EXPECT_FALSE(kit::Window_Exists(w));
  EXPECT_NE(t.find("Incompatible format for Graphics representation!"), std::string::npos) << t;
  const std::string ps = Read(dir_ + "plot.ps");
  EXPECT_EQ(ps.substr(0, 4), "%!PS");
  EXPECT_FALSE(osys::File_Exists(dir_ + "plot.eps"));
  EXPECT_NE(ps.find("parabola"), std::string::npos);
  EXPECT_EQ(Read(dir_ + "printed.ps").substr(0, 4), "%!PS");
  EXPECT_EQ(Generic_Plot().N_Plots, 0);   // Close reset the plot
}

// The window on the summary of the console series: the quantities chosen in dialog 175 (the
// temperature along x, the cell length with its error bars), the chart on the screen as the
// committed picture, exported and printed as PostScript.
TEST_F(Generic, The_Window_Draws_The_Series_Summary_And_Writes_It_As_PostScript) {
  kit::Window_Spec root;
  root.title = "root";
  root.width = 800;
  root.height = 500;
  kit::WindowOpen(root);
  osys::Copy_File(kData + "/rutile_series.seq", dir_ + "rutile.seq");
  const std::string W = " 1\n";
  kit::headless::Set_Script("menu 40200" + W + "file " + dir_ + "rutile.seq\n" +
                            "enter 175 1633 1 1\ncell 175 1633 1 1 1\n"
                            "enter 175 1634 1 15\ncell 175 1634 1 15 1\nenter 175 1634 3 15\ncell 175 1634 3 15 1\n"
                            "enter 175 1634 5 15\ncell 175 1634 5 15 1\npush 175 1\n" +
                            "menu 40195" + W + "file " + dir_ + "series.ps\n" + "menu 40201" + W + "file " + dir_ +
                            "series_printed.ps\n");
  struct Waiting {};
  kit::headless::Set_Starved_Hook([](const std::string&, const std::string&) { throw Waiting{}; });
  bool waited = false;
  try {
    Run_Generic_Graphics_Window();
  } catch (const Waiting&) {
    waited = true;   // the window waits for the user, the chart on it
  }
  kit::headless::Set_Starved_Hook(nullptr);
  ASSERT_TRUE(waited);
  const std::string t = kit::headless::Transcript();
  const Generic_Plot_Type& g = Generic_Plot();
  ASSERT_EQ(g.N_Plots, 1) << t;
  EXPECT_EQ(g.Curve_Name[0], "Cell_A_ph1_pat1");
  EXPECT_EQ(g.Xv(2, 0), 300.0f);
  EXPECT_EQ(g.Yv(0, 0), 4.5936928f);
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(kit::Render(*kit::Target_Display_List(kit::Target_Window, Generic_Window())),
                                   kData + "/rutile_series_window.png", 8, 0.002, dir_ + "rutile_series_window", msg))
      << msg;
  for (const char* f : {"series.ps", "series_printed.ps"}) {
    const std::string ps = Read(dir_ + f);
    EXPECT_EQ(ps.substr(0, 4), "%!PS") << f;
    EXPECT_NE(ps.find("Cell_A_ph1_pat1"), std::string::npos) << f;
    EXPECT_NE(ps.find("showpage"), std::string::npos) << f;
  }
  Handle_Generic_Menu(40205);
}

TEST_F(Generic, The_Metafile_Export_Is_Greyed_Off_Windows_And_The_Button_Asks_For_A_File) {
  Register_Generic_Resources();
  kit::Window_Spec root;
  kit::WindowOpen(root);
  int h = -1;
  kit::Window_Spec win_spec;
  win_spec.menu = Menu_Generic;
  kit::WindowOpenChild(h, win_spec);
  kit::WindowSelect(h);
  Set_Generic_Menu_States();
#ifndef _WIN32
  EXPECT_TRUE(kit::Command_Greyed(40196));
#endif
  EXPECT_FALSE(kit::Command_Greyed(40195));
  kit::WindowCloseChild(h);
  // From the tool-bar button: the file dialog at once; cancelled, the window stays empty.
  kit::headless::Set_Script("file cancel\nclose 1\n");
  const bool open = true;
  Run_Generic_Graphics_Window(&open);
  EXPECT_EQ(Generic_Window(), -1);
  EXPECT_EQ(Generic_Plot().N_Plots, 0);
}

}  // namespace

namespace {

// The program as a user runs it: the generic window from the File menu (a chart opened and
// exported, then Exit), the tool-bar button that asks for a file at once, the quick view of
// a folder, and the PDF structure dialog cancelled.
TEST(Generic_Program, The_Windows_Open_From_The_Root_Window) {
  // A new folder and HOME: the script answers the message of a first start (no preferences
  // yet), which a run before this one in the folder would have written.
  const std::string dir = ::testing::TempDir() + "grafel_generic_program/";
  std::filesystem::remove_all(dir);
  osys::Make_Directory(dir);
  osys::Make_Directory(dir + "prf");
  osys::Copy_File(kData + "/pie.gdf", dir + "pie.gdf");
  osys::Copy_File(std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/rutile_prf3.prf", dir + "prf/r.prf");
  std::ofstream(dir + "script") << "box ok\n"
                                   "menu 40179\nmenu 40200 1\nfile " << dir << "pie.gdf\nmenu 40195 1\nfile " << dir
                                << "pie.eps\nmenu 40205 1\n"
                                   "menu 40155\nfile cancel\nclose 1\n"
                                   "menu 40030\nmenu 40127 1\ndir " << dir << "prf\nmenu 40114 1\n"
                                   "menu 40213\npush 184 2\n"
                                   "menu 40005\n";
  osys::Run_Options o;
  o.working_directory = dir;
  osys::Set_Env("RVS_KIT_SCRIPT", dir + "script");
  osys::Set_Env("RVS_KIT_TRANSCRIPT", dir + "transcript");
  osys::Set_Env("HOME", dir);
  osys::Set_Env("RIVANO", "");
  const int status = osys::Run({GRAFEL_PATH}, o).exit_status;
  const std::string t = Read(dir + "transcript");
  EXPECT_EQ(status, 0) << t;
  EXPECT_EQ(Read(dir + "pie.ps").substr(0, 4), "%!PS") << t;
  EXPECT_NE(t.find("Quick View PRF Window"), std::string::npos) << t;
  EXPECT_NE(t.find("dialog 184 unload"), std::string::npos) << t;
}

}  // namespace
