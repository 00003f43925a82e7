// Ondara's window driven headless: an input file opened, the Fourier engine (a stub started
// by its argument vector) run once per command with its exit status checked, the map it
// wrote read, a failed run leaving no map shown, the listing viewed, bad files refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "lib/symmetry/space_groups.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "tools/ondara/isosurface_view.h"
#include "tools/ondara/map_model.h"
#include "tools/ondara/ondara_window.h"
#include "tools/ondara/plot_window.h"
#include "tools/ondara/section_draw.h"
#include "platform/kit/picture.h"
#include <cmath>

namespace {

namespace fs = std::filesystem;

const char* kInput =
    " Title  Rutile Fobs\n Cell  4.5937  4.5937  2.9587   90.00   90.00   90.00\n Spgr P 42/M N M\n"
    " Fourier fobs\n File fou rutile.fou\n File bin\n Form h k l fo fc sf ph\n End\n";

// The stub engine writes a small map and a listing beside the input file; with peaks set,
// a 24 x 24 x 16 Fo map of rutile with its density on the Ti and O sites.
bool g_rutile_peaks = false;
void Write_Engine_Output(const std::string& base) {
  ondara::Map_State& m = ondara::Map();
  m = ondara::Map_State{};
  m.Map_Title = "Rutile Fobs";
  gemlat::Set_Cell_From_Params({4.5937f, 4.5937f, 2.9587f}, {90, 90, 90}, m.Map_Cell);
  gemlat::Set_SpaceGroup("P 42/m n m", m.Map_SpG);
  m.Ngrid = g_rutile_peaks ? std::array<int, 3>{24, 24, 16} : std::array<int, 3>{4, 4, 3};
  m.Rho = gemlat::Array3<float>(m.Ngrid[0], m.Ngrid[1], m.Ngrid[2], 1.5f);
  if (g_rutile_peaks) {
    // Ti at 0,0,0 and 1/2,1/2,1/2; O at +-(x,x,0) and +-(1/2+x,1/2-x,1/2), x = 0.305
    const double x = 0.305;
    const double sites[][4] = {{0, 0, 0, 22}, {0.5, 0.5, 0.5, 22}, {x, x, 0, 8}, {-x, -x, 0, 8},
                               {0.5 + x, 0.5 - x, 0.5, 8}, {0.5 - x, 0.5 + x, 0.5, 8}};
    for (int k = 0; k < m.Ngrid[2]; ++k)
      for (int j = 0; j < m.Ngrid[1]; ++j)
        for (int i = 0; i < m.Ngrid[0]; ++i) {
          double rho = 0;
          const double f[3] = {double(i) / m.Ngrid[0], double(j) / m.Ngrid[1], double(k) / m.Ngrid[2]};
          for (const auto& st : sites) {
            double d2 = 0;
            for (int a = 0; a < 3; ++a) {
              double d = f[a] - st[a];
              d -= std::round(d);
              d *= m.Map_Cell.Lengths[static_cast<std::size_t>(a)];
              d2 += d * d;
            }
            rho += st[3] * std::exp(-6 * d2);
          }
          m.Rho(i, j, k) = static_cast<float>(rho - 0.5);
        }
    m.Rho_Sigma = 1;
  }
  for (int a = 0; a < 3; ++a) {
    m.Map_Limits[static_cast<std::size_t>(a)] = {0.0f, 1.0f};
    m.Grid_Step[static_cast<std::size_t>(a)] = 1.0f / static_cast<float>(m.Ngrid[static_cast<std::size_t>(a)]);
  }
  m.Npeaks = 2;   // a search that found nothing: no list follows
  std::string msg;
  ASSERT_TRUE(ondara::Write_Binary_Map(base + ".bin", msg)) << msg;
  std::ofstream(base + ".fout") << " Listing of the Fourier engine\n";
}

class Ondara_Window : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("ondaraw_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream("rutile.inp") << kInput;
    // The settings and last-directory files of the run go to a home of the test's own.
    old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", dir_.c_str(), 1);
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::headless::Set_Starved_Hook([](const std::string& reason, const std::string& transcript) {
      ADD_FAILURE() << reason << "\n" << transcript;
      throw std::runtime_error("starved");
    });
    osys::Set_Run_Hook([this](const std::vector<std::string>& argv, const osys::Run_Options& o) {
      runs_.push_back(argv);
      osys::Run_Result r;
      r.started = engine_present_;
      r.exit_status = engine_status_;
      // the reason a failing engine gives on its standard error
      if (engine_present_ && engine_status_ != 0 && !o.stderr_file.empty())
        std::ofstream(o.stderr_file) << "Unknown command name: garb\n";
      if (engine_present_ && engine_status_ == 0 && write_map_) Write_Engine_Output("rutile");
      return r;
    });
  }
  void TearDown() override {
    g_rutile_peaks = false;
    osys::Set_Run_Hook(nullptr);
    kit::headless::Set_Starved_Hook(nullptr);
    fs::current_path(old_);
    if (!old_home_.empty()) setenv("HOME", old_home_.c_str(), 1);
  }
  std::string old_home_;
  void Run(const std::string& script, std::vector<std::string> args = {}) {
    kit::headless::Set_Script(script);
    try {
      ondara::Run_Ondara(args);
    } catch (const std::runtime_error&) {
    }
  }
  fs::path dir_, old_;
  std::vector<std::vector<std::string>> runs_;
  bool engine_present_ = true, write_map_ = true;
  int engine_status_ = 0;
};

TEST_F(Ondara_Window, OpenRunOnceAndViewTheListing) {
  // a run that ends well draws its map; leaving the graphics mode gives the menu back
  Run("menu 40026\nfile rutile.inp\nmenu 40005\nmenu 40033\nmenu 40008\nmenu 40024\n");
  ASSERT_EQ(runs_.size(), 1u) << kit::headless::Transcript();   // once per command
  EXPECT_EQ(runs_[0], (std::vector<std::string>{"fourier", "rutile.inp"}));
  EXPECT_TRUE(ondara::Program().Map_Loaded);
  EXPECT_EQ(ondara::Map().Npeaks, 0);   // the search found none: the map opens all the same
  EXPECT_TRUE(kit::headless::Transcript_Contains("Map 4 x 4 x 3 read from rutile.bin")) << kit::headless::Transcript();
  EXPECT_TRUE(kit::headless::Transcript_Contains("View of calculations"));
  EXPECT_TRUE(kit::headless::Transcript_Contains("status parts 0 3 widths 5000 3000 -1"));
  EXPECT_EQ(ondara::Program().Job.Column_Order[5], 6);
  // The exit keeps the working directory for the next start.
  std::ifstream in(dir_ / ".ondara_dir");
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(fs::path(kept), fs::current_path());
}

TEST_F(Ondara_Window, AFailedRunShowsNoMap) {
  Write_Engine_Output("rutile");   // the map of an earlier run
  engine_status_ = 3;
  Run("menu 40026\nfile rutile.inp\nmenu 40005\nbox ok\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("fourier ended with status 3:\\r\\nUnknown command name: garb\""))
      << kit::headless::Transcript();
  EXPECT_FALSE(ondara::Program().Map_Loaded);
  // A run that ends well but writes no new map does not show the old one either.
  engine_status_ = 0;
  write_map_ = false;
  Run("menu 40026\nfile rutile.inp\nmenu 40005\nbox ok\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("no new binary map rutile.bin")) << kit::headless::Transcript();
  EXPECT_FALSE(ondara::Program().Map_Loaded);
  // No engine on the machine.
  engine_present_ = false;
  Run("menu 40026\nfile rutile.inp\nmenu 40005\nbox ok\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("the program fourier could not be started")) << kit::headless::Transcript();
}

// An input file that cannot be run is refused when it is opened, with the reason (the line
// that cannot be read, a command the Fourier program does not know, or what it needs and the
// file lacks), and the job
// opened before stays: Fourier Program runs it. A map that cannot be read leaves the map
// shown before.
TEST_F(Ondara_Window, AFileThatCannotBeUsedIsRefusedAtOnceAndTheOldOneStays) {
  const std::vector<std::pair<std::string, std::string>> junk = {
      {"hello world\nthis is no input file\n", "Error reading the input file junk.inp: line 1: Unknown command name: hello"},
      // a command fourier does not know, after a whole job
      {" Cell 4.59 4.59 2.96 90 90 90\n Spgr P 42/M N M\n File fou rutile.fou\n garb\n End\n",
       "Error reading the input file junk.inp: line 4: Unknown command name: garb"},
      {" ! no cell\n End of the directives\n", "The input file junk.inp cannot be run: You must provide cell parameters"},
      {" Cell 4.59 4.59 2.96 90 90 90\n Spgr P 42/M N M\n Grid 24 24\n File fou rutile.fou\n",
       "Error reading the input file junk.inp: line 3 cannot be read: Grid 24 24"},
      {" Cell 4.59 4.59 2.96 90 90 90\n Atom 1 0 0 0\n", "Error reading the input file junk.inp: line 2 cannot be read: Atom 1 0 0 0"},
      {" Cell 4.59 4.59 2.96 90 90 90\n File fou rutile.fou\n",
       "The input file junk.inp cannot be run: You must provide the symbol of the Space Group"},
      {" Cell 4.59 4.59 2.96 90 90 90\n Spgr P 42/M N M\n Fourier fobs\n",
       "The input file junk.inp cannot be run: You must provide a Reflections File"}};
  for (const auto& [text, reason] : junk) {
    std::ofstream("junk.inp") << text;
    runs_.clear();
    kit::headless::Clear_Transcript();
    Run("menu 40026\nfile rutile.inp\nmenu 40026\nfile junk.inp\nbox ok\nmenu 40005\nmenu 40033\nmenu 40024\n");
    const std::string t = kit::headless::Transcript();
    const std::size_t at = t.find("<- file junk.inp\nselect file \"Load Input File\" -> \"junk.inp\"\n"
                                  "box exclamation ok \"Error Message\" \"" + reason + "\"");
    EXPECT_NE(at, std::string::npos) << reason << "\n" << t;
    ASSERT_EQ(runs_.size(), 1u) << reason << "\n" << t;
    EXPECT_EQ(runs_[0], (std::vector<std::string>{"fourier", "rutile.inp"})) << reason;
    EXPECT_EQ(ondara::Program().Inp_File, "rutile.inp") << reason;
  }
  // a map that cannot be read after one that could
  Write_Engine_Output("rutile");
  std::ofstream("junk.bin") << "not a map";
  Run("menu 40033\nmenu 40026\nfile junk.bin\nbox ok\nmenu 40022\nmenu 40033\nmenu 40024\n", {"rutile.bin"});
  const std::string t = kit::headless::Transcript();
  EXPECT_NE(t.find("-> \"junk.bin\"\nbox exclamation ok \"Error Message\" \"Error reading the binary file"), std::string::npos) << t;
  EXPECT_EQ(t.find("File: junk.bin"), std::string::npos) << t;
  EXPECT_TRUE(ondara::Program().Map_Loaded);
  EXPECT_EQ(ondara::Map().Ngrid, (std::array<int, 3>{4, 4, 3}));
  EXPECT_EQ(ondara::Program().Bin_File, "rutile.bin");
  EXPECT_NE(t.find("<- menu 40022\n"), std::string::npos) << t;
}

TEST_F(Ondara_Window, CommandLineFilesAndKinds) {
  Run("menu 40033\nmenu 40024\n", {"rutile.inp"});   // an input file: the engine runs at once
  EXPECT_EQ(runs_.size(), 1u);
  EXPECT_TRUE(ondara::Program().Map_Loaded);
  runs_.clear();
  Run("menu 40033\nmenu 40024\n", {"rutile.bin"});   // a map: shown without a run
  EXPECT_TRUE(runs_.empty());
  EXPECT_TRUE(ondara::Program().Map_Loaded);
  std::ofstream("job.v2.txt") << "x\n";
  Run("menu 40026\nfile job.v2.txt\nbox ok\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("Input file type is unknown")) << kit::headless::Transcript();
  Run("box ok\nmenu 40024\n", {"none.inp"});
  EXPECT_TRUE(kit::headless::Transcript_Contains("Input Control File Not Found")) << kit::headless::Transcript();
  // A kind from the last "." of the name: job.v2.inp is an input file.
  std::ofstream("job.v2.inp") << kInput;
  Run("menu 40026\nfile job.v2.inp\nmenu 40027\nfile saved\nmenu 40024\n");
  EXPECT_TRUE(fs::exists("saved.inp")) << kit::headless::Transcript();
  EXPECT_EQ(ondara::File_Kind_Of("a.b.inp"), 0);
  EXPECT_EQ(ondara::File_Kind_Of("dir.x/map"), -1);
}

TEST_F(Ondara_Window, RutileInputDrawsTheFoSectionWithItsPeaks) {
  g_rutile_peaks = true;
  const int draws = ondara::Plot_Draw_Count();
  // ondara rutile.inp: the engine runs once, the z = 0 section is drawn; the fill mode is
  // switched on and brings its colour key, then the graphics mode is left
  Run("menu 40074\nmenu 40033\nmenu 40024\n", {"rutile.inp"});
  ASSERT_EQ(runs_.size(), 1u) << kit::headless::Transcript();
  EXPECT_EQ(ondara::Plot_Draw_Count() - draws, 2);
  EXPECT_TRUE(ondara::View().Show_Legend);
  EXPECT_TRUE(kit::headless::Transcript_Contains("Ondara Program: Rutile Fobs")) << kit::headless::Transcript();
  const auto pic = ondara::Last_Plot_Picture();
  ASSERT_TRUE(pic);
  // The frame of the 0..1 x 0..1 section, true to scale, left of the legend column.
  int W = pic->width, H = pic->height;
  const double side = std::min(0.68 * W, 0.68 * H);
  const double left = 0.45 * W - side / 2, bottom = 0.5 * H + side / 2;
  auto at = [&](double u, double v) {
    return pic->Pixel(static_cast<int>(std::lround(left + u * side)), static_cast<int>(std::lround(bottom - v * side))) & 0xFFFFFFu;
  };
  // Each grid node shows the band of its density (the bands above the last level share its
  // colour): the Ti peaks at the corners in the highest, the O peaks near x,x and 1-x,1-x
  // above the flat density between them, which lies in the lowest.
  const std::vector<double>& levels = ondara::View().Levels;
  ASSERT_EQ(levels.size(), 20u);
  auto band_colour = [&](int i, int j) {
    const double rho = ondara::Map().Rho_Ext(i, j, 0);
    const auto band = std::min<std::size_t>(static_cast<std::size_t>(std::lower_bound(levels.begin(), levels.end(), rho) - levels.begin()), 19);
    return static_cast<std::uint32_t>(kit::Palette_Colour(197 + static_cast<int>(band)));
  };
  const int nodes[][2] = {{0, 0}, {24, 24}, {0, 24}, {7, 7}, {17, 17}, {6, 18}, {12, 12}, {12, 3}};
  auto inside = [](int n) { return std::clamp(n / 24.0, 0.01, 0.99); };   // clear of the frame lines
  for (const auto& n : nodes) EXPECT_EQ(at(inside(n[0]), inside(n[1])), band_colour(n[0], n[1])) << n[0] << " " << n[1];
  EXPECT_EQ(band_colour(0, 0), static_cast<std::uint32_t>(kit::Palette_Colour(216)));
  EXPECT_EQ(band_colour(12, 3), static_cast<std::uint32_t>(kit::Palette_Colour(197)));
  EXPECT_GT(ondara::Map().Rho_Ext(7, 7, 0), levels[5]);   // O stands out
  EXPECT_EQ(pic->Pixel(5, 5) & 0xFFFFFFu, 0u);              // the graphics mode's black background
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(*pic, std::string(RVS_SOURCE_DIR) + "/tools/ondara/tests/data/rutile_fo_fill.png", 16,
                                   0.002, (dir_ / "rutile_fo_fill").string(), msg))
      << msg;
}

// Left, the graphics part leaves no picture in the window: the menu loop (where the script
// ends) finds it cleared to one colour.
// Leaving the graphics part leaves no picture of the map in the main window: it shows the
// title screen, as it does at the start and after every repaint or resize.
TEST_F(Ondara_Window, LeavingTheGraphicsPartShowsTheTitleScreen) {
  g_rutile_peaks = true;
  kit::headless::Set_Starved_Hook([](const std::string&, const std::string&) {
    throw std::runtime_error("the script ends in the menu loop");
  });
  auto title_screen = []() {
    const kit::Display_List* main = kit::Target_Display_List(kit::Target_Window, 0);
    std::vector<std::string> texts;
    if (!main) return texts;
    EXPECT_EQ(main->background, 0xFFFFFFu);
    EXPECT_EQ(main->base, nullptr);
    for (const kit::Primitive& p : main->items) {
      EXPECT_EQ(p.kind, kit::Prim_Kind::Text);
      EXPECT_EQ(p.colour, 0x0000FFu) << p.text;
      EXPECT_EQ(p.justify, kit::Justify_Centre);
      EXPECT_NEAR(p.points[0].x, 0.5 * main->width, 1.0);
      texts.push_back(p.text);
    }
    return texts;
  };
  const std::vector<std::string> title = {"Ondara Program 04.06", "A graphical tool for Fourier Maps",
                                          "(X-ray & Neutron Data)"};
  Run("menu 40074\nmenu 40033\n", {"rutile.inp"});
  ASSERT_TRUE(ondara::Last_Plot_Picture());
  EXPECT_EQ(title_screen(), title);
  // The name of the program twice the height of the lines below it, at 0.6, 0.5 and 0.45
  // of the height from the bottom.
  const kit::Display_List* main = kit::Target_Display_List(kit::Target_Window, 0);
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->items.size(), 3u);
  EXPECT_NEAR(main->items[0].char_height, 2.0 * main->items[1].char_height, 1.0);
  const double h = main->height;
  EXPECT_NEAR(main->items[0].points[0].y, 0.4 * h, 1.0);
  EXPECT_NEAR(main->items[1].points[0].y, 0.5 * h, 1.0);
  EXPECT_NEAR(main->items[2].points[0].y, 0.55 * h, 1.0);

  Run("resize 0 900 700\nexpose 0\n");
  EXPECT_EQ(title_screen(), title);
}

TEST_F(Ondara_Window, ExportsNamedBeforeTheOverwriteQuestion) {
  g_rutile_peaks = true;
  Write_Engine_Output("rutile");
  std::ofstream("x.y.wmf") << "kept";
  // x.y.z becomes x.y.wmf: it exists, and No keeps it; then a new name is written
  Run("menu 40041\nfile x.y.z\nbox no\nmenu 40041\nfile plot\nmenu 40042\nfile plot.eps\n"
      "menu 40036\nmenu 40043\nfile sect.txt\nmenu 40043\nfile /no/such/dir/s.asc\nbox ok\nmenu 40040\nmenu 40033\nmenu 40024\n",
      {"rutile.bin"});
  // the printed view went to the print command as a PostScript file, removed afterwards
  ASSERT_EQ(runs_.size(), 1u) << kit::headless::Transcript();
  EXPECT_NE(runs_[0].back().find("ondara-view-"), std::string::npos);
  EXPECT_FALSE(fs::exists(runs_[0].back()));
  std::ifstream kept("x.y.wmf");
  std::string k;
  std::getline(kept, k);
  EXPECT_EQ(k, "kept") << kit::headless::Transcript();
  EXPECT_FALSE(fs::exists("x.wmf"));
  std::ifstream wmf("plot.wmf", std::ios::binary);
  std::string head(4, '\0');
  wmf.read(head.data(), 4);
  EXPECT_EQ(head, std::string("\xD7\xCD\xC6\x9A", 4));
  std::ifstream ps("plot.ps");
  std::string first;
  std::getline(ps, first);
  EXPECT_EQ(first.substr(0, 4), "%!PS");
  // the ASCII section of the second z layer: 25 x 25 points
  std::ifstream asc("sect.asc");
  int lines = 0;
  for (std::string l; std::getline(asc, l);) ++lines;
  EXPECT_EQ(lines, 2 + 25 * 25);
  EXPECT_TRUE(kit::headless::Transcript_Contains("Opening the Ascii File")) << kit::headless::Transcript();
  EXPECT_EQ(ondara::Export_Name("dir.v/plot", "wmf"), "dir.v/plot.wmf");
  EXPECT_EQ(ondara::Export_Name("a.b.c", "ps"), "a.b.ps");
  EXPECT_EQ(ondara::Export_Name(".hidden", "asc"), ".hidden.asc");
}

TEST_F(Ondara_Window, PrintFileAndAbout) {
  // the chosen text file goes to the print command as PostScript; About shows the version
  Run("menu 40028\nfile rutile.inp\nmenu 40016\npush 113 1\nmenu 40028\nfile cancel\nmenu 40024\n");
  ASSERT_EQ(runs_.size(), 1u) << kit::headless::Transcript();
  EXPECT_NE(runs_[0].back().find(".ps"), std::string::npos);
  EXPECT_TRUE(kit::headless::Transcript_Contains("04.06")) << kit::headless::Transcript();
  // a print command that fails is told
  engine_status_ = 2;
  Run("menu 40028\nfile rutile.inp\nbox ok\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("could not be printed")) << kit::headless::Transcript();
}

TEST_F(Ondara_Window, HelpOpensTheManualOfTheSuiteFolder) {
  // without a suite folder Help does nothing; with one it opens its html manual
  const char* old = std::getenv("RIVANO");
  const std::string keep = old ? old : "";
  unsetenv("RIVANO");
  Run("menu 40029\nmenu 40024\n");
  EXPECT_FALSE(kit::headless::Transcript_Contains("help ")) << kit::headless::Transcript();
  setenv("RIVANO", "/opt/suite", 1);
  Run("menu 40029\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("/opt/suite/Html/fourier.html")) << kit::headless::Transcript();
  if (old) setenv("RIVANO", keep.c_str(), 1); else unsetenv("RIVANO");
}

TEST_F(Ondara_Window, BackgroundAndForegroundColoursChosen) {
  g_rutile_peaks = true;
  Write_Engine_Output("rutile");
  // a cancelled box before any change draws nothing; a chosen background is drawn and kept
  // in the settings; a cancelled foreground box then redraws with the colours chosen
  const int draws = ondara::Plot_Draw_Count();
  // the exit asks whether the changed settings are to be kept: yes writes them
  Run("menu 40003\ncolour cancel\nmenu 40002\ncolour 10 20 30\nmenu 40003\ncolour cancel\nmenu 40033\nmenu 40024\nbox yes\n",
      {"rutile.bin"});
  EXPECT_TRUE(kit::headless::Transcript_Contains("Do you want to save the present settings?"));
  EXPECT_TRUE(fs::exists(dir_ / ".rvs" / "ondara.set"));
  EXPECT_EQ(ondara::Plot_Draw_Count() - draws, 3) << kit::headless::Transcript();
  const auto pic = ondara::Last_Plot_Picture();
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Pixel(5, 5) & 0xFFFFFFu, 0x0A141Eu);
  EXPECT_EQ(ondara::Settings().Back_Colour, 10 + 256 * 20 + 65536 * 30);
}

TEST_F(Ondara_Window, LevelsDefinedInTheDialog) {
  g_rutile_peaks = true;
  Write_Engine_Output("rutile");
  // 4 levels from 0 to 10 in sigma units (sigma 1 here); a Cancel keeps what was there;
  // an unreadable number shows the dialog again
  Run("menu 40047\nfield 114 1088 4\nfield 114 1180 1\nfield 114 1089 0\nfield 114 1090 10\npush 114 1\n"
      "menu 40047\nfield 114 1088 7\npush 114 2\n"
      "menu 40047\nfield 114 1089 x\npush 114 1\nfield 114 1089 1\npush 114 1\nmenu 40033\nmenu 40024\n",
      {"rutile.bin"});
  const ondara::View_State& v = ondara::View();
  EXPECT_EQ(v.Nlevels, 4) << kit::headless::Transcript();
  EXPECT_TRUE(v.Levels_In_Sigma);
  EXPECT_TRUE(v.User_Level_Limits);
  EXPECT_FLOAT_EQ(v.Sigma_Level_Min, 1);
  EXPECT_FLOAT_EQ(v.Sigma_Level_Max, 10);
  ASSERT_EQ(v.Levels.size(), 4u);
  EXPECT_NEAR(v.Levels[0], 2.8, 1e-6);
  EXPECT_EQ(v.Level_Label[3], "     8.200");
}

TEST_F(Ondara_Window, PointerReadOutAndTheTurning3DView) {
  g_rutile_peaks = true;
  Write_Engine_Output("rutile");
  // the 1440 x 810 window shows the 0..1 square 550.8 pixels wide about its centre; the
  // pointer at the centre reads the density of x = y = 1/2 on layer z = 0
  Run("menu 40030\nmouse move 0 720 405\nmouse move 0 5 5\nmenu 40030\nmenu 40075\nmouse down 0 100 100 1\n"
      "mouse move 0 110 90\nmouse move 0 120 95\nmouse up 0 120 95 1\nmouse move 0 130 80\nmenu 40033\nmenu 40024\n",
      {"rutile.bin"});
  char want[96];
  std::snprintf(want, sizeof want, "X:%7.3f   Y:%7.3f   Z:%7.3f   Density:%9.3f", 0.5, 0.5, 0.0,
                double(ondara::Map().Rho_Ext(12, 12, 0)));
  EXPECT_TRUE(kit::headless::Transcript_Contains(want)) << want << "\n" << kit::headless::Transcript();
  // two drags to the right: up lowers the view, down raises it; a move without a button does nothing
  EXPECT_FLOAT_EQ(ondara::View().View_Rotation, -88);
  EXPECT_FLOAT_EQ(ondara::View().View_Tilt, 22.5f);
  EXPECT_EQ(ondara::View().Plot_Mode, 3);
  // "Initialize all graphics parameters" puts the first layer, the legend and the view
  // angles back
  Run("menu 40036\nmenu 40049\nmenu 40044\nmenu 40033\nmenu 40024\n", {"rutile.bin"});
  EXPECT_EQ(ondara::View().Layer_Z, 1);
  EXPECT_FALSE(ondara::View().Show_Legend);
  EXPECT_FLOAT_EQ(ondara::View().View_Rotation, -90);
  // "Simulation Show" in view 2 draws every x layer and stays on the last; "Contour 2D" while
  // in Contour 2D draws nothing
  const int draws = ondara::Plot_Draw_Count();
  Run("menu 40034\nmenu 40004\nmenu 40072\nmenu 40033\nmenu 40024\n", {"rutile.bin"});
  EXPECT_EQ(ondara::View().View_Axis, 2);
  EXPECT_EQ(ondara::View().Layer_X, 25);
  EXPECT_EQ(ondara::Plot_Draw_Count() - draws, 1 + 1 + 25);
}

#ifdef ONDARA_FOURIER_DIR
// ondara rutile.inp with the Fourier engine itself: the Fo map of our rutile example
// (structure factors the refinement wrote) is computed once and drawn, its density highest
// on the Ti and O sites of the z = 0 section.
TEST_F(Ondara_Window, RutileWithTheFourierEngine) {
  osys::Set_Run_Hook(nullptr);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (std::string(ONDARA_FOURIER_DIR) + ":" + old_path).c_str(), 1);
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "rutile" / "rutile.fou", "rutile.fou");
  std::ofstream("rutile.inp") << "TITLE Rutile TiO2 observed map\nCELL 4.594 4.594 2.959 90 90 90\nSPGR P 42/m n m\n"
                                 "ATOM Ti1 0 0 0\nATOM O1 0.3053 0.3053 0\nFOUR FOBS\nFILE FOU rutile.fou\nSCAN 5\n"
                                 "LIST DIST\nFILE BIN\nEND\n";
  Run("menu 40074\nmenu 40033\nmenu 40024\n", {"rutile.inp"});
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_TRUE(kit::headless::Transcript_Contains("command \"fourier\" \"rutile.inp\" -> 0")) << kit::headless::Transcript();
  ASSERT_TRUE(ondara::Program().Map_Loaded) << kit::headless::Transcript();
  const ondara::Map_State& m = ondara::Map();
  ASSERT_GT(m.Ngrid[0], 8);
  // the largest densities of the z = 0 layer: on Ti at 0,0 and on O at x,x and 1-x,1-x
  const int nx = m.Ngrid[0], ny = m.Ngrid[1];
  auto rho = [&](double u, double v) {
    return m.Rho_Ext(static_cast<int>(std::lround(u * nx)), static_cast<int>(std::lround(v * ny)), 0);
  };
  float background = -1e30f;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      const double u = double(i) / nx, v = double(j) / ny;
      auto near = [&](double a, double b) { return std::hypot(std::remainder(u - a, 1.0), std::remainder(v - b, 1.0)) < 0.15; };
      if (!near(0, 0) && !near(0.3053, 0.3053) && !near(0.6947, 0.6947)) background = std::max(background, m.Rho_Ext(i, j, 0));
    }
  EXPECT_GT(rho(0, 0), rho(0.3053, 0.3053));
  EXPECT_GT(rho(0.3053, 0.3053), background);
  EXPECT_GT(rho(0.6947, 0.6947), background);
  const std::vector<double>& levels = ondara::View().Levels;
  ASSERT_FALSE(levels.empty());
  EXPECT_GT(rho(0, 0), levels.back());
  const auto pic = ondara::Last_Plot_Picture();
  ASSERT_TRUE(pic);
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(*pic, std::string(RVS_SOURCE_DIR) + "/tools/ondara/tests/data/rutile_engine_fill.png", 16,
                                   0.002, (dir_ / "rutile_engine_fill").string(), msg))
      << msg;
}
#endif

}  // namespace

#include "platform/kit/graphics.h"
#include "tools/ondara/settings_file.h"

namespace {

TEST(Ondara_Settings, WrittenReadBackAndApplied) {
  namespace fs = std::filesystem;
  const fs::path home = fs::path(::testing::TempDir()) / "ondara_home";
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  kit::Kit_Init();
  ondara::Default_Settings();
  ondara::Settings().Level_Colour_Set = 3;
  ondara::Settings().User_Colours[0] = {255, 0, 0};
  ondara::Settings().Level_Style[4] = {201, 2, 3};
  ondara::Settings().Browser_Command = "firefox";
  ASSERT_TRUE(ondara::Write_Settings_File("ONDARA", true));
  std::ifstream in(home / ".rvs" / "ondara.set");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\n  3\n            255    0    1\n"), std::string::npos) << text.str();
  ondara::Default_Settings();
  ondara::Read_Settings_File("ONDARA", true);
  EXPECT_EQ(ondara::Settings().Level_Colour_Set, 3);
  EXPECT_EQ(ondara::Settings().User_Colours[0], (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(ondara::Settings().Level_Style[4].Line_Type, 2);
  EXPECT_EQ(ondara::Settings().Browser_Command, "firefox");
  ondara::Apply_Settings_Colours();
  EXPECT_EQ(kit::Palette_Colour(197), 0xFF0000);
  // A second data line of two numbers keeps the colour set.
  std::ofstream(home / ".rvs" / "ondara.set") << "! c\n 16777215 0\n 2 2\n";
  ondara::Default_Settings();
  ondara::Read_Settings_File("ONDARA", true);
  EXPECT_EQ(ondara::Settings().Level_Colour_Set, 1);
  // The last directory: the toolbar's later non-empty LastD line wins; without one, none.
  fs::create_directories(home / "work");
  std::ofstream(home / ".rvs" / "trv.set") << "  LastDirectory = \n  LastDirectory = " << (home / "work").string() << "\n";
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(ondara::Last_Directory("", true), (home / "work").string());
  fs::current_path(cwd);
  std::ofstream(home / ".rvs" / "trv.set") << "! nothing\n";
  std::ofstream(home / ".ondara_dir") << "/tmp\n";
  EXPECT_EQ(ondara::Last_Directory("", true), "");
  fs::current_path(cwd);
  if (!old_home.empty()) setenv("HOME", old_home.c_str(), 1);
}

}  // namespace

namespace {
std::string Read_All(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST_F(Ondara_Window, InputDataPagesEditACopy) {
  // A page that fails on OK keeps the dialog open; Cancel then leaves the job as it was,
  // the cell changed on an earlier page included.
  Run("menu 40026\nfile rutile.inp\nmenu 40013\nfield 103 1008 5.5\ntab 116 1002 104\nfield 104 1021 1\nfield 104 1020 0\n"
      "push 116 1\nbox ok\npush 116 2\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("The SpaceGroup Information is undefined")) << kit::headless::Transcript();
  EXPECT_FLOAT_EQ(ondara::Program().Job.Cell[0], 4.5937f);
  EXPECT_EQ(ondara::Program().Job.Spg_Symbol.substr(0, 10), "P 42/M N M");
  EXPECT_EQ(ondara::Program().Code_Name, "rutile");   // the page shows the code, not the file
  // an empty code: the Data Files message, the dialog stays; then a valid code, the space
  // group by number 14 (its first setting), saved
  Run("menu 40026\nfile rutile.inp\nmenu 40017\nfield 102 1028\npush 116 1\nbox ok\nfield 102 1028 rut2\n"
      "tab 116 1002 104\nfield 104 1021 1\nfield 104 1020 14\nfield 103 1008 5.5\npush 116 1\n"
      "menu 40027\nfile rut2.inp\nmenu 40024\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("Some fields are undefined on Data File Dialog")) << kit::headless::Transcript();
  EXPECT_EQ(ondara::Program().Code_Name, "rut2");
  EXPECT_FLOAT_EQ(ondara::Program().Job.Cell[0], 5.5f);
  const std::string saved = Read_All("rut2.inp");
  EXPECT_NE(saved.find("Spgr P 1 21/C 1"), std::string::npos) << saved << kit::headless::Transcript();
}

TEST_F(Ondara_Window, InputDataAtomsListAndNewJob) {
  // two atoms typed in the list replace an atoms file; the saved input lists them
  std::ofstream("rutile.inp", std::ios::app) << "";
  Run("menu 40026\nfile rutile.inp\nmenu 40009\nfield 118 1004 1\nfield 118 1006 some.atm\nfield 118 1005 1\nfield 118 1268 2\n"
      "cell 118 1007 1 1 Ti\ncell 118 1007 2 1 0\ncell 118 1007 3 1 0\ncell 118 1007 4 1 0\ncell 118 1007 5 1 1\ncell 118 1007 6 1 0.4\n"
      "cell 118 1007 1 2 O\ncell 118 1007 2 2 0.305\ncell 118 1007 3 2 0.305\ncell 118 1007 4 2 0\ncell 118 1007 5 2 1\n"
      "cell 118 1007 6 2 0.5\npush 116 1\nmenu 40027\nfile atoms.inp\nmenu 40024\n");
  ASSERT_EQ(ondara::Program().Job.Map_Atoms.N_Atoms, 2) << kit::headless::Transcript();
  EXPECT_TRUE(ondara::Program().Job.Atm_File.empty());
  std::vector<std::string> lines;
  ASSERT_TRUE(ondara::Read_Fourier_Input([&] {
    std::ifstream in("atoms.inp");
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }(), ondara::Program().Job));
  EXPECT_EQ(ondara::Program().Job.Map_Atoms.N_Atoms, 2);
  EXPECT_NEAR(ondara::Program().Job.Map_Atoms.Atoms[1].X[0], 0.305f, 1e-5);
  // File New on fresh fields: the job written under its code, the engine run enabled; Edit
  // Title of a new start shows the default title
  Run("menu 40025\nfield 102 1028 fresh\nfield 103 1008 4\nfield 103 1009 4\nfield 103 1010 4\nfield 103 1011 90\n"
      "field 103 1012 90\nfield 103 1013 90\nfield 104 1020 221\nfield 115 1050 fresh.fou\npush 116 1\nfile fresh.inp\n"
      "menu 40024\n");
  const std::string saved = Read_All("fresh.inp");
  EXPECT_NE(saved.find("P M -3 M"), std::string::npos) << saved << kit::headless::Transcript();
  EXPECT_NE(saved.find("fresh.fou"), std::string::npos);
  EXPECT_EQ(ondara::Program().Inp_File, "fresh.inp");
  kit::headless::Clear_Transcript();
  Run("menu 40010\npush 116 2\nmenu 40024\n");
  EXPECT_FALSE(kit::headless::Transcript_Contains("Do you want to save the last modifications?"));
  // a changed title not saved: the exit asks first; a cancelled edit leaves no run to make
  Run("menu 40026\nfile rutile.inp\nmenu 40010\nfield 116 1147 Rutile again\npush 116 1\nmenu 40024\nbox no\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("Do you want to save the last modifications?"));
  EXPECT_EQ(ondara::Program().Job.Map_Title, "Rutile again");
  runs_.clear();
  Run("menu 40026\nfile rutile.inp\nmenu 40013\npush 116 2\nmenu 40005\nmenu 40024\n");
  EXPECT_TRUE(runs_.empty());
  // the peak search switched on: its count enabled and the peaks file named; the count
  // shown is the one kept
  Run("menu 40026\nfile rutile.inp\nmenu 40020\nfield 109 1031 1\nfield 109 1030 7\npush 116 1\nmenu 40024\nbox no\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 109 1123 \"codefil.pks\"")) << kit::headless::Transcript();
  EXPECT_EQ(ondara::Program().Job.Npeaks, 7);
  EXPECT_TRUE(kit::headless::Transcript_Contains("put 116 1147 \"****---- Ondara Program ----****\"")) << kit::headless::Transcript();
}

TEST_F(Ondara_Window, ViewDialogsIsosurfaceAndAtoms) {
  g_rutile_peaks = true;
  Write_Engine_Output("rutile");
  // level line types: level 3 width 2 dashes stored with OK, then Cancel keeps it
  Run("menu 40047\npush 114 1244\nfield 117 1246 3\nfield 117 1245 2\nfield 117 1249 1\npush 117 1\npush 117 2\npush 114 2\n"
      // the box of the map: x 0..0.5
      "menu 40035\nfield 110 1074 0.5\npush 110 1\n"
      // a sum of layers that cannot be made, then one that can
      "menu 40048\nfield 108 1115 -0.2\nfield 108 1173 1.5\npush 108 1\nbox ok\n"
      "menu 40048\nfield 108 1115 0.2\nfield 108 1173 1.5\nfield 108 1099 1\npush 108 1\n"
      // points on a face need no plane; the atoms with their peaks
      "menu 40038\nfield 101 1095 0 0 0\nfield 101 1096 1 0 0\nfield 101 1097 0 1 0\npush 101 1\nbox ok\n"
      "menu 40032\nbox yes\n"
      // the isosurface: entered twice, the same level again, a box round the Ti site
      "menu 40076\nmenu 40076\nmenu 40047\npush 120 1\nmenu 40035\nfield 121 1261 0.5\nfield 121 1262 0.5\nfield 121 1263 0.5\n"
      "push 121 1\nmouse down 0 300 300 1\nmouse move 0 320 310\nmouse up 0 320 310\nmenu 40072\nmenu 40033\nmenu 40024\nbox no\n",
      {"rutile.bin"});
  EXPECT_EQ(ondara::Settings().Level_Style[2].Line_Width, 2) << kit::headless::Transcript();
  EXPECT_EQ(ondara::Settings().Level_Style[2].Line_Type, 3);
  EXPECT_NEAR(ondara::Map().Map_Limits[0][1], 0.5f, 1e-6);
  EXPECT_NEAR(ondara::Map().Grid_Step[0], 0.5f / 24, 1e-6);
  EXPECT_TRUE(kit::headless::Transcript_Contains("Upper conditions exceed the unit"));
  const ondara::View_State& v = ondara::View();
  EXPECT_TRUE(v.Add_Layers);
  EXPECT_TRUE(v.Sum_Positive);
  EXPECT_EQ(v.Nlayer_Ranges, 2);
  EXPECT_TRUE(kit::headless::Transcript_Contains("For these points you don't need define a plane"));
  EXPECT_FALSE(v.Plane_Mode);
  EXPECT_TRUE(kit::headless::Transcript_Contains("Do you want plot also Peaks? "));
  EXPECT_TRUE(v.Show_Peaks);
  EXPECT_EQ(v.Plot_Mode, 1);   // back to Contour 2D
  const ondara::Iso_State& iso = ondara::Iso();
  EXPECT_FALSE(iso.Iso_Ready);   // cleared by the other mode
  // the box of range 3 round (0.5, 0.5, 0.5)
  EXPECT_NEAR(iso.Iso_Box[0], 0.5 - 1.5 / 4.5937, 1e-5);
  EXPECT_NEAR(iso.Iso_Box[5], 0.5 + 1.5 / 2.9587, 1e-5);
  EXPECT_GT(iso.Iso_Npoints, 0);
  EXPECT_TRUE(kit::headless::Transcript_Contains("Do you want to save the present settings?"));
}

TEST_F(Ondara_Window, IsosurfaceEnteredOnceAndTheSameLevelDrawsNothing) {
  g_rutile_peaks = true;
  Write_Engine_Output("rutile");
  const int draws = ondara::Plot_Draw_Count();
  // the section, then the surface once; the same level and a cancelled box draw nothing;
  // a new level draws; the initialisation draws the whole surface again
  Run("menu 40076\nmenu 40076\nmenu 40047\npush 120 1\nmenu 40035\npush 121 2\nmenu 40047\nfield 120 1256 2.5\npush 120 1\n"
      "menu 40044\nmenu 40074\nmenu 40033\nmenu 40024\n",
      {"rutile.bin"});
  EXPECT_EQ(ondara::Plot_Draw_Count() - draws, 5) << kit::headless::Transcript();
  EXPECT_FLOAT_EQ(ondara::Iso().Iso_Sigma_Level, 2.5f);
  EXPECT_EQ(ondara::View().Plot_Mode, 2);
  // a structure-links file that names an atom the map does not have is refused
  std::ofstream("rutile.enl") << "! links\n7 1 0\n";
  Run("menu 40076\nbox ok\nmenu 40033\nmenu 40024\n", {"rutile.bin"});
  EXPECT_TRUE(kit::headless::Transcript_Contains("No atom 7 on line 2 of the structure links file")) << kit::headless::Transcript();
  EXPECT_FALSE(ondara::Nodes().Show_Structure);
  // leaving the graphics mode in the isosurface view and plotting again opens it there,
  // with the surface of the map computed anew and the commands of that view
  const int before = ondara::Plot_Draw_Count();
  Run("menu 40076\nmenu 40033\nmenu 40022\nmenu 40072\nmenu 40033\nmenu 40024\n", {"rutile.bin"});
  EXPECT_EQ(ondara::Plot_Draw_Count() - before, 4) << kit::headless::Transcript();
  EXPECT_EQ(ondara::View().Plot_Mode, 1);
}

TEST_F(Ondara_Window, LevelColoursOfTheUserSet) {
  g_rutile_peaks = true;
  Write_Engine_Output("rutile");
  // a swatch clicked while Set #1 is chosen opens nothing; with Set User chosen the third
  // swatch takes the colour chosen, and OK makes the user's set the levels' colours
  Run("menu 40047\npush 114 1243\npush 112 1224\nfield 112 1242 1\npush 112 1224\ncolour 10 20 30\npush 112 1\npush 114 2\n"
      "menu 40033\nmenu 40024\nbox no\n",
      {"rutile.bin"});
  const ondara::Settings_Type& s = ondara::Settings();
  EXPECT_EQ(s.Level_Colour_Set, 3) << kit::headless::Transcript();
  EXPECT_TRUE(s.User_Colours_Defined);
  EXPECT_EQ(s.User_Colours[2], (std::array<int, 3>{10, 20, 30}));
  EXPECT_EQ(kit::Palette_Colour(199), 0x0A141E);
  EXPECT_TRUE(kit::headless::Transcript_Contains("Do you want to save the present settings?"));
  // Cancel in the colours dialog leaves the set as it was
  Run("menu 40047\npush 114 1243\nfield 112 1221 1\npush 112 2\npush 114 2\nmenu 40033\nmenu 40024\n", {"rutile.bin"});
  EXPECT_EQ(ondara::Settings().Level_Colour_Set, 1);
}

TEST_F(Ondara_Window, AnIsosurfaceCutAtItsCapacityIsSaid) {
  // a density that changes sign at every node of a 48^3 grid: its surface needs more points
  // than the list holds, and the view says so
  ondara::Map_State& m = ondara::Map();
  m = ondara::Map_State{};
  m.Map_Title = "Checkerboard";
  gemlat::Set_Cell_From_Params({8, 8, 8}, {90, 90, 90}, m.Map_Cell);
  gemlat::Set_SpaceGroup("P 1", m.Map_SpG);
  m.Ngrid = {48, 48, 48};
  m.Rho = gemlat::Array3<float>(48, 48, 48, 0.0f);
  for (int k = 0; k < 48; ++k)
    for (int j = 0; j < 48; ++j)
      for (int i = 0; i < 48; ++i) m.Rho(i, j, k) = ((i + j + k) % 2) ? 1.0f : -1.0f;
  for (std::size_t a = 0; a < 3; ++a) {
    m.Map_Limits[a] = {0.0f, 1.0f};
    m.Grid_Step[a] = 1.0f / 48;
  }
  m.Rho_Sigma = 1;
  std::string msg;
  ASSERT_TRUE(ondara::Write_Binary_Map("cut.bin", msg)) << msg;
  Run("menu 40076\nmenu 40047\nfield 120 1256 0\npush 120 1\nmenu 40033\nmenu 40024\n", {"cut.bin"});
  EXPECT_TRUE(kit::headless::Transcript_Contains("The isosurface needs more than 500000 points: it is drawn with the first"))
      << kit::headless::Transcript();
  EXPECT_TRUE(ondara::Iso().Iso_Cut);
  EXPECT_GT(ondara::Iso().Iso_Npoints, ondara::kIso_Capacity - 10);
  EXPECT_LE(ondara::Iso().Iso_Npoints, ondara::kIso_Capacity);
}
