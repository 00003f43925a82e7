// The plotting program run as a user runs it, headless: its event script, its transcript and
// the pictures it writes, compared with committed ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <string>

#include "platform/kit/picture.h"
#include "platform/os/os.h"

namespace {

const std::string kData = RVS_TEST_DATA;
const std::string kPrfData = std::string(RVS_SOURCE_DIR) + "/plot/io/tests/data/";

std::string Read(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Program_Run {
  int status = -1;
  std::string transcript, dir;
};

// The folder of the runs called name, emptied: nothing an earlier test (or an earlier
// repetition of this one) left there, preferences among it, changes what a run shows.
std::string Fresh_Folder(const std::string& name) {
  const std::string dir = ::testing::TempDir() + "grafel_" + name + "/";
  std::filesystem::remove_all(dir);
  osys::Make_Directory(dir);
  return dir;
}

// Runs the program in its folder (also its HOME) with the script and arguments: a fresh one,
// or with prepared, the folder as the test has filled it (Fresh_Folder, then its files).
Program_Run Grafel(const std::string& name, const std::string& script, std::vector<std::string> args,
           const std::vector<std::string>& copies = {}, bool prepared = false) {
  Program_Run r;
  r.dir = prepared ? ::testing::TempDir() + "grafel_" + name + "/" : Fresh_Folder(name);
  for (const std::string& c : copies) osys::Copy_File(kPrfData + c, r.dir + c);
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

// The script lines that export the graph as PNG into file.
std::string Export_Png(const std::string& file) {
  return "menu 40044\nfield 122 1022 1\npush 122 1\nfile " + file + "\n";
}

void Expect_Picture(const std::string& file, const std::string& reference) {
  kit::Image img;
  std::string why;
  ASSERT_TRUE(kit::Read_PNG(file, img, &why)) << why;
  std::string msg;
  EXPECT_TRUE(kit::Compare_Picture(img, kData + "/" + reference, 8, 0.002, file, msg)) << msg;
}

TEST(Grafel, Profile_Files_Of_Every_Layout_Draw_As_The_Committed_Pictures) {
  for (const char* name : {"rutile_prf3", "rutile_prf-3", "rutile_prf1", "rutile_two_phases_prf3"}) {
    SCOPED_TRACE(name);
    const std::string prf = std::string(name) + ".prf";
    Program_Run r = Grafel(name, "box ok\n" + Export_Png("graph.png") + "menu 40005\n", {prf}, {prf});
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("status 0 5 \"single\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("status parts 0 5 widths 4500 1500 1500 1500 -1"), std::string::npos);
    EXPECT_NE(r.transcript.find("hardcopy device 6 \"graph.png\" written"), std::string::npos) << r.transcript;
    Expect_Picture(r.dir + "graph.png", std::string(name) + ".png");
    // The recent-files list holds the file, written at exit.
    EXPECT_EQ(Read(r.dir + "grafel.mlf").substr(0, prf.size() + 1), prf + "\n");
  }
}

// What make run does: the rutile example refined by the console program, then its profile
// file drawn by the plotting program.
TEST(Grafel, The_Example_Run_Profile_File_Draws_As_The_Committed_Picture) {
  const std::string dir = ::testing::TempDir() + "grafel_example/";
  std::filesystem::remove_all(dir);   // nothing of an earlier run in it
  osys::Make_Directory(dir);
  const std::string ex = std::string(RVS_SOURCE_DIR) + "/examples/rutile/";
  ASSERT_TRUE(osys::Copy_File(ex + "rutile.pcr", dir + "rutile.pcr"));
  ASSERT_TRUE(osys::Copy_File(ex + "rutile.dat", dir + "rutile.dat"));
  osys::Run_Options o;
  o.working_directory = dir;
  o.stdin_file = "/dev/null";
  o.stdout_file = dir + "rutile.console";
  ASSERT_EQ(osys::Run({RIVANOC_PATH, "rutile"}, o).exit_status, 0);
  std::ofstream(dir + "script") << "box ok\n" + Export_Png("rutile-grafel.png") + "menu 40005\n";
  osys::Set_Env("RVS_KIT_SCRIPT", dir + "script");
  osys::Set_Env("RVS_KIT_TRANSCRIPT", dir + "transcript");
  osys::Set_Env("HOME", dir);
  osys::Run_Options g;
  g.working_directory = dir;
  ASSERT_EQ(osys::Run({GRAFEL_PATH, "rutile.prf"}, g).exit_status, 0) << Read(dir + "transcript");
  Expect_Picture(dir + "rutile-grafel.png", "rutile_example.png");
}

// A file chosen in another folder by a scripted relative name: the chooser goes to that folder
// and the file is still the one the script named (in its own folder), in the headless and the
// Qt script players alike.
TEST(Grafel, A_Relative_Answer_In_A_Sub_Folder_Opens_That_File) {
  for (const char* backend : {"headless", "qt"}) {
    const std::string dir = Fresh_Folder(std::string("relative_") + backend);
    osys::Make_Directory(dir + "B");
    osys::Copy_File(kPrfData + "rutile_prf3.prf", dir + "B/view.prf");
    std::ofstream(dir + "script") << "menu 40016\nfile B/view.prf\n" + Export_Png("view.png") + "menu 40005\n";
    if (std::string(backend) == "qt") {
      osys::Set_Env("RVS_KIT_BACKEND", "qt");
      osys::Set_Env("QT_QPA_PLATFORM", "offscreen");
    }
    Program_Run r = Grafel(std::string("relative_") + backend, Read(dir + "script"), {}, {}, true);
    osys::Set_Env("RVS_KIT_BACKEND", "");
    EXPECT_EQ(r.status, 0) << backend << "\n" << r.transcript;
    EXPECT_NE(r.transcript.find("-> \"" + dir + "B/view.prf\""), std::string::npos) << backend << "\n" << r.transcript;
    EXPECT_EQ(r.transcript.find("cannot be read"), std::string::npos) << backend << "\n" << r.transcript;
    EXPECT_TRUE(std::filesystem::exists(dir + "view.png")) << backend;   // the export's relative name: the script's folder
  }
}

TEST(Grafel, Open_By_Menu_Zoom_Unzoom_And_Exports) {
  const std::string script =
      "box ok\n"
      "menu 40016\nfile rutile_prf3.prf\n"
      // zoom on the first peak: a drag from 27 to 28 degrees (graphics units)
      "umouse down 0 276 650 1\numouse move 0 353 200\numouse up 0 353 200 1\n" +
      Export_Png("zoom.png") +
      "umouse down 0 500 400 3\n" + Export_Png("unzoom.png") +
      "menu 40044\nfield 122 1020 1\npush 122 1\nfile graph.ps\n"
      "menu 40044\nfield 122 1021 1\npush 122 1\nfile graph.svg\n"
      "menu 40044\nfield 122 1023 1\npush 122 1\nfile graph.dxf\n"
      "menu 40044\nfield 122 1024 1\npush 122 1\nfile graph.cgm\n"
      // Focus fits the intensities of the view; then the log scale of the graph
      "umouse down 0 276 650 1\numouse move 0 353 200\numouse up 0 353 200 1\nmenu 40021\n" +
      Export_Png("focus.png") + "umouse down 0 500 400 3\nmenu 40005\n";
  Program_Run r = Grafel("zoom", script, {}, {"rutile_prf3.prf"});
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("select file \"Select PRF files to open\""), std::string::npos) << r.transcript;
  Expect_Picture(r.dir + "zoom.png", "rutile_zoom.png");
  Expect_Picture(r.dir + "unzoom.png", "rutile_prf3.png");
  const std::string ps = Read(r.dir + "graph.ps"), svg = Read(r.dir + "graph.svg");
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("Grafel-2006 Version: 0.50"), std::string::npos);   // the label of the export
  const std::string dxf = Read(r.dir + "graph.dxf"), cgm = Read(r.dir + "graph.cgm");
  EXPECT_EQ(dxf.rfind("0\nSECTION\n2\nHEADER\n", 0), 0u);
  EXPECT_NE(dxf.find("1\nGrafel-2006 Version: 0.50\n"), std::string::npos);
  EXPECT_EQ(cgm.rfind("BEGMF", 0), 0u);
  EXPECT_NE(cgm.find("FINAL 'Grafel-2006 Version: 0.50';"), std::string::npos);
  Expect_Picture(r.dir + "focus.png", "rutile_focus.png");
  if (osys::File_Exists("/usr/bin/xmllint")) {
    osys::Run_Result x = osys::Run({"/usr/bin/xmllint", "--noout", r.dir + "graph.svg"});
    EXPECT_EQ(x.exit_status, 0);
  }
}

// A KES numor read that is refused (Enter in the range dialog with numor 0, of which there is
// no file) says so and keeps what was shown: the profile on the screen is drawn as before.
TEST(Grafel, A_Refused_Numor_Read_Keeps_The_Plot_Shown) {
  const std::string script = "box ok\n" + Export_Png("before.png") + "menu 40211\npush 182 1\n" + Export_Png("after.png") +
                             "menu 40005\n";
  Program_Run r = Grafel("numor_refused", script, {"rutile_prf3.prf"}, {"rutile_prf3.prf"});
  ASSERT_EQ(r.status, 0) << r.transcript;
  const std::size_t read = r.transcript.find("<- push 182 1");
  ASSERT_NE(read, std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("\"Error Message\"", read), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("000000", read), std::string::npos) << r.transcript;
  Expect_Picture(r.dir + "before.png", "rutile_prf3.png");
  Expect_Picture(r.dir + "after.png", "rutile_prf3.png");
}

// A profile file or a data file that is refused, and a file selection cancelled, leave the
// plot as the user zoomed it.
TEST(Grafel, A_Refused_Read_Keeps_The_Zoom) {
  const std::string zoom = "umouse down 0 276 650 1\numouse move 0 353 200\numouse up 0 353 200 1\n";
  const std::string script = "box ok\n" + zoom + "menu 40016\nfile bad.prf\nbox ok\n" + Export_Png("after_prf.png") +
                             "menu 40014\nfile bad.dat\npush 104 1\n" + Export_Png("after_dat.png") + "menu 40016\nfile cancel\n" +
                             Export_Png("after_cancel.png") + "menu 40005\n";
  const std::string dir = Fresh_Folder("refused_zoom");
  osys::Copy_File(kPrfData + "rutile_prf3.prf", dir + "rutile_prf3.prf");
  std::ofstream(dir + "bad.prf") << "Title: a damaged profile\n1 2 3 4 5 6 7\n";
  std::ofstream(dir + "bad.dat") << "no numbers here\nat all\n";
  Program_Run r = Grafel("refused_zoom", script, {"rutile_prf3.prf"}, {}, true);
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("bad.prf cannot be read"), std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("ERROR in file: bad.dat"), std::string::npos) << r.transcript;
  for (const char* f : {"after_prf.png", "after_dat.png", "after_cancel.png"}) {
    SCOPED_TRACE(f);
    Expect_Picture(r.dir + f, "rutile_zoom.png");
  }
}

TEST(Grafel, An_Excluded_Region_By_A_Hatched_Band_And_Panning) {
  // a band from 30 to 32 degrees (graphics x 485 and 637), then a pan of the view
  const std::string script = "box ok\nmenu 40110\numouse down 0 485 400 1\numouse move 0 560 400\numouse move 0 637 400\n"
                             "umouse up 0 637 400 1\n" + Export_Png("excluded.png") +
                             "menu 40105\numouse down 0 600 400 1\numouse move 0 620 420\numouse up 0 620 420 1\n"
                             "umouse down 0 600 400 3\n" + Export_Png("panned.png") + "menu 40005\n";
  Program_Run r = Grafel("exclude", script, {"rutile_prf3.prf"}, {"rutile_prf3.prf"});
  ASSERT_EQ(r.status, 0) << r.transcript;
  Expect_Picture(r.dir + "excluded.png", "rutile_excluded.png");
  Expect_Picture(r.dir + "panned.png", "rutile_panned.png");
}

TEST(Grafel, Bad_Files_And_Names_Give_Their_Message_And_The_Program_Goes_On) {
  // a truncated profile file, one of 17 phases, a missing one
  std::string cut = Read(kPrfData + "rutile_prf3.prf").substr(0, 900);
  std::string seventeen = Read(kPrfData + "rutile_prf3.prf");
  seventeen.replace(seventeen.find('\n') + 1, 3, " 17");
  struct Case {
    std::string name, text, arg, expect;
  };
  const Case cases[] = {
      {"cut", cut, "cut.prf", "cannot be read (line 16): Error reading profile for Prf=+3 (the file ends at line 16, after 14 of its 551 points)"},
      {"seventeen", seventeen, "seventeen.prf", "ERROR: the file holds 17 phases; at most 16 can be read"},
      {"missing", "", "missing.prf", "ERROR 00: File not found"},
      {"noext", "", "rutile", "ERROR: Unknown Data File format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = Fresh_Folder("bad_" + c.name);
    if (!c.text.empty()) std::ofstream(dir + c.arg) << c.text;
    // the box of the failure, then the program still answers its menu
    Program_Run r = Grafel("bad_" + c.name, "box ok\nbox ok\nmenu 40019\nmenu 40005\n", {c.arg}, {}, true);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find(c.expect), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("<- menu 40005"), std::string::npos);
  }
}

// The navigation bar under the graph of a single pattern: its buttons without a menu item
// keep their states, "Shift all profiles graphically" (40105) and its end (40113) take
// turns, and a greyed one cannot be chosen.
TEST(Grafel, Navigation_Bar_Buttons_Keep_Their_States) {
  Program_Run r = Grafel("nav_bar", "box ok\nmenu 40133\nmenu 40105\nmenu 40113\nmenu 40105\nmenu 40113\nmenu 40005\n",
                         {"rutile_prf3.prf"}, {"rutile_prf3.prf"});
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("<- menu 40113"), std::string::npos) << r.transcript;
  Program_Run g = Grafel("nav_bar_greyed", "box ok\nmenu 40113\nmenu 40005\n", {"rutile_prf3.prf"}, {"rutile_prf3.prf"});
  EXPECT_NE(g.status, 0);
  EXPECT_NE(g.transcript.find("menu item 40113 is greyed"), std::string::npos) << g.transcript;
  Program_Run h = Grafel("nav_bar_twice", "box ok\nmenu 40105\nmenu 40105\nmenu 40005\n", {"rutile_prf3.prf"}, {"rutile_prf3.prf"});
  EXPECT_NE(h.transcript.find("menu item 40105 is greyed"), std::string::npos) << h.transcript;
}

// "Text editor" opens the internal editor window on an empty text; its close box closes it
// and the next "Text editor" opens it anew.
TEST(Grafel, The_Internal_Text_Editor_Window_Opens_And_Closes) {
  Program_Run r = Grafel("editor", "box ok\nmenu 40107\nclose 1\nmenu 40107\nmenu 40005\n", {});
  ASSERT_EQ(r.status, 0) << r.transcript;
  const std::size_t open = r.transcript.find("child 1 open \"Grafel text editor\" 600x400\nedit 1 open \"\" chars 0");
  ASSERT_NE(open, std::string::npos) << r.transcript;
  const std::size_t closed = r.transcript.find("child 1 close", open);
  ASSERT_NE(closed, std::string::npos) << r.transcript;
  EXPECT_NE(r.transcript.find("child 1 open \"Grafel text editor\"", closed), std::string::npos) << r.transcript;
}

// A text typed in the internal editor is not lost without a question: closing asks, and
// Yes names the new file and writes the text whole; its Save writes a file shown in it.
TEST(Grafel, The_Internal_Text_Editor_Asks_Before_Dropping_What_Was_Typed) {
  Program_Run r = Grafel("editor_typed",
                         "box ok\nmenu 40107\nedit type first line\\n\nclose 1\nbox cancel\nclose 1\nbox yes\n"
                         "file notes.txt\nmenu 40005\n",
                         {});
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("The text has changes that are not saved.\\r\\nSave them to a new file?"), std::string::npos)
      << r.transcript;
  EXPECT_EQ(Read(r.dir + "notes.txt"), "first line\n");
  EXPECT_NE(r.transcript.find("child 1 close"), std::string::npos) << r.transcript;
}

// "Edit a PCR file" with no control file known offers a chooser of control files.
TEST(Grafel, Edit_A_Pcr_File_With_None_Known_Offers_A_Chooser) {
  Program_Run r = Grafel("edit_pcr_none", "box ok\nmenu 40104\nfile cancel\nmenu 40005\n", {});
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("\"Edit a PCR file\""), std::string::npos) << r.transcript;
}

// The Help menu's rows send their commands: each document row opens its document of the
// suite's Docs folder (here none is there, which each says).
TEST(Grafel, The_Help_Menu_Rows_Open_Their_Documents) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"User's guides > Rivano user's guide (ASCII)", "rivano.ins"},
      {"Rivano Manual > PDF file", "Rivano_Manual.pdf"},
      {"Rivano Manual > HTML format", "rv_frame.htm"},
      {"Lumeno user's guide", "Manual_Lumeno.pdf"},
      {"Grafel-2006 news?", "grafel-2006_news.txt"},
      {"RVnews Text Editor", "rivanoc.inf"},
      {"RVnews HTML", "Rivano_News.htm"}};
  std::string script = "box ok\n";
  for (const auto& [row, doc] : rows) script += "menu \"" + row + "\"\nbox ok\n";
  Program_Run r = Grafel("help_rows", script + "menu 40005\n", {});
  ASSERT_EQ(r.status, 0) << r.transcript;
  for (const auto& [row, doc] : rows)
    EXPECT_NE(r.transcript.find("Docs/" + doc + " was not found"), std::string::npos) << row << "\n" << r.transcript;
}

// Without a preferences file the first start says so and writes the defaults: the next
// start asks nothing.
TEST(Grafel, The_Missing_Preferences_Are_Told_Once_And_Written) {
  Program_Run r = Grafel("prefs_once", "box ok\nmenu 40005\n", {});
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("WARNING: No preferences file.\\rThe default preferences are used and were saved in\\r"),
            std::string::npos)
      << r.transcript;
  EXPECT_TRUE(osys::File_Exists(r.dir + ".rvs/grafe050.set"));
  Program_Run again = Grafel("prefs_once", "menu 40005\n", {}, {}, true);
  ASSERT_EQ(again.status, 0) << again.transcript;
  EXPECT_EQ(again.transcript.find("Loading preferences file"), std::string::npos) << again.transcript;
}

TEST(Grafel, Preferences_Colour_Apply_Save_And_The_Next_Start_Reads_Them) {
  const std::string script = "box ok\nmenu 40033\npush 111 1059\ncolour 255 255 0\nfield 117 1260 1\npush 115 1\n"
                             "push 115 1076\npush 115 2\n" +
                             Export_Png("yellow.png") + "menu 40005\n";
  Program_Run r = Grafel("prefs_dialog", script, {"rutile_prf3.prf"}, {"rutile_prf3.prf"});
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("dialog 115 show"), std::string::npos) << r.transcript;
  const std::string saved = Read(r.dir + ".rvs/grafe050.set");
  std::vector<std::string> lines;
  for (std::size_t a = 0, e; a < saved.size(); a = e + 1) {
    e = saved.find('\n', a);
    lines.push_back(saved.substr(a, e - a));
  }
  ASSERT_EQ(lines.size(), 59u);
  EXPECT_EQ(lines[31].substr(0, 10), "     65535");   // the frame background, yellow
  EXPECT_EQ(lines[41], "     32768         1  T");       // live reflections on
  kit::Image img;
  ASSERT_TRUE(kit::Read_PNG(r.dir + "yellow.png", img));
  EXPECT_EQ(img.Pixel(3, 3), 0xFFFF00u);
  // the next start reads the file: no box, the same colour
  std::ofstream(r.dir + "script") << "menu 40016\nfile rutile_prf3.prf\n" + Export_Png("again.png") + "menu 40005\n";
  osys::Run_Options o;
  o.working_directory = r.dir;
  ASSERT_EQ(osys::Run({GRAFEL_PATH}, o).exit_status, 0) << Read(r.dir + "transcript");
  EXPECT_EQ(Read(r.dir + "transcript").find("Loading preferences file"), std::string::npos);
  ASSERT_TRUE(kit::Read_PNG(r.dir + "again.png", img));
  EXPECT_EQ(img.Pixel(3, 3), 0xFFFF00u);
  // and the recent-files list of the first run: the file is entry 1, shown in the menu
  EXPECT_NE(Read(r.dir + "transcript").find("rutile_prf3.prf"), std::string::npos);
}

// The swatch beside each colour button follows the working copy: a chosen colour, a
// cancelled one, "Same color" of the slot lines, and the custom contour colours beyond the
// granularity shown grey.
TEST(Grafel, Preferences_Swatches_Follow_The_Working_Copy) {
  const std::string script = "box ok\nmenu 40033\npush 111 1059\ncolour 255 255 0\npush 111 1060\ncolour cancel\n"
                             "push 116 1188\ncolour 0 0 255\nfield 125 1442 1\npush 115 2\nmenu 40005\n";
  Program_Run r = Grafel("prefs_swatches", script, {"rutile_prf3.prf"}, {"rutile_prf3.prf"});
  ASSERT_EQ(r.status, 0) << r.transcript;
  const std::string& t = r.transcript;
  const auto after = [&](const std::string& mark, const std::string& line) {
    const std::size_t at = t.find(mark);
    return at != std::string::npos && t.find(line, at) != std::string::npos;
  };
  const std::string grey = std::to_string(192 + 256 * 192 + 65536 * 192);
  const std::string blue = std::to_string(255 * 65536);
  EXPECT_TRUE(after("dialog 115 show", "colour 111 1057 -1 ")) << t;   // painted on filling
  EXPECT_TRUE(after("push 111 1059", "colour 111 1057 -1 65535")) << t;
  for (const char* f : {"1107", "1115", "1178"}) EXPECT_TRUE(after("push 116 1188", std::string("colour 116 ") + f + " -1 " + blue)) << f;
  // slot 1's marker matches its line by default
  EXPECT_TRUE(after("push 116 1188", "colour 116 1110 -1 " + blue)) << t;
  EXPECT_TRUE(after("field 125 1442", "colour 125 1447 -1 ")) << t;
  EXPECT_TRUE(after("field 125 1442", "colour 125 1448 -1 " + grey)) << t;
  EXPECT_TRUE(after("field 125 1442", "colour 125 1463 -1 " + grey)) << t;
  EXPECT_FALSE(after("field 125 1442", "colour 125 1447 -1 " + grey + "\n")) << t;
}

TEST(Grafel, Damaged_Preferences_Give_Their_Box_And_Defaults_And_Exit_Writes_The_Last_Folder) {
  const std::string dir = Fresh_Folder("prefs");
  osys::Make_Directory(dir + ".rvs");
  std::ofstream(dir + ".rvs/grafe050.set") << "<<<<< Preferences >>>>>\nGrafel\n<-- Main -->\n  abc\n";
  Program_Run r = Grafel("prefs", "box ok\nmenu 40005\n", {}, {}, true);
  EXPECT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("\"ERROR: loading preferences file.\\rError reading main window preferences values\\r"
                              "Default preferences will be used\""),
            std::string::npos)
      << r.transcript;
  EXPECT_NE(r.transcript.find("800x500"), std::string::npos);
  // The last folder goes into the settings folder HOME/.rvs, which start-up found.
  EXPECT_EQ(Read(dir + ".rvs/grafel.dir"), dir.substr(0, dir.size() - 1) + "\n");
}

TEST(Grafel, A_Series_Of_Four_Patterns_As_Lines_And_Contour_Maps) {
  std::string script = "box ok\n";
  for (int k = 1; k <= 4; ++k) script += "menu 40014\nfile series_" + std::to_string(k) + ".xy\n";
  // a click on the peak of pattern 4 (29.5 degrees, 2100 counts)
  script += "umouse down 0 574 584 1\numouse up 0 574 584 1\n";
  script += Export_Png("multi.png") + "menu 40226\n" + Export_Png("multi_log.png") + "menu 40031\n" + Export_Png("contour.png") + "menu 40227\n" +
            Export_Png("contour_log.png") + "menu 40027\nmenu 40005\n";
  const std::string dir = Fresh_Folder("series");
  for (int k = 1; k <= 4; ++k) {
    const std::string f = "series_" + std::to_string(k) + ".xy";
    ASSERT_TRUE(osys::Copy_File(kData + "/" + f, dir + f));
  }
  Program_Run r = Grafel("series", script, {}, {}, true);
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_NE(r.transcript.find("status 0 5 \"multi\""), std::string::npos);
  EXPECT_NE(r.transcript.find("status 0 5 \"graph2dcontour\""), std::string::npos);
  EXPECT_NE(r.transcript.find("status 0 5 \"graph2dcontour_log\""), std::string::npos);
  Expect_Picture(r.dir + "multi.png", "series_multi.png");
  {
    // the legend's names are read in its own colour on the light frame, a yellow profile's
    // too; the samples beside them keep the profiles' colours
    kit::Image img;
    ASSERT_TRUE(kit::Read_PNG(r.dir + "multi.png", img));
    int yellow_text = 0, dark_text = 0, yellow_sample = 0;
    for (int y = 92; y < 136 && y < img.height; ++y)
      for (int x = 560; x < 670 && x < img.width; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 3;
        const int cr = img.rgb[i], cg = img.rgb[i + 1], cb = img.rgb[i + 2];
        const bool yellow = cr > 200 && cg > 200 && cb < 80, dark = cr < 80 && cg < 80 && cb < 80;
        (x >= 588 ? yellow_text : yellow_sample) += yellow;
        if (x >= 588) dark_text += dark;
      }
    EXPECT_EQ(yellow_text, 0);
    EXPECT_GT(dark_text, 100);
    EXPECT_GT(yellow_sample, 5);
  }
  Expect_Picture(r.dir + "multi_log.png", "series_multi_log.png");
  EXPECT_NE(r.transcript.find("status 0 5 \"multi_log\""), std::string::npos);
  EXPECT_NE(r.transcript.find("status 0 2 \"Pointed Pattern    4\""), std::string::npos) << r.transcript;
  Expect_Picture(r.dir + "contour.png", "series_contour.png");
  Expect_Picture(r.dir + "contour_log.png", "series_contour_log.png");
  // 3D views: stacked curves and the surface, turned by a drag (one degree per move)
  std::string turn = "box ok\n";
  for (int k = 1; k <= 4; ++k) turn += "menu 40014\nfile series_" + std::to_string(k) + ".xy\n";
  turn += "menu 40028\n" + Export_Png("stacked.png") + "menu 40125\n" + Export_Png("surface.png") +
          "umouse down 0 600 400 1\numouse move 0 610 410\numouse move 0 620 420\numouse move 0 630 410\n"
          "umouse up 0 630 410 1\n" + Export_Png("turned.png") +
          // a contour zoom: 24 to 32 degrees over all temperatures, then all again
          "menu 40031\numouse down 0 348 120 1\numouse move 0 684 680\numouse up 0 684 680 1\n" +
          Export_Png("zoomed_map.png") + "umouse down 0 600 400 3\nmenu 40005\n";
  const std::string turn_dir = Fresh_Folder("turn");
  for (int k = 1; k <= 4; ++k) {
    const std::string f = "series_" + std::to_string(k) + ".xy";
    ASSERT_TRUE(osys::Copy_File(kData + "/" + f, turn_dir + f));
  }
  Program_Run t = Grafel("turn", turn, {}, {}, true);
  ASSERT_EQ(t.status, 0) << t.transcript;
  EXPECT_NE(t.transcript.find("status 0 3 \" Rotation : 1.00\""), std::string::npos);
  EXPECT_NE(t.transcript.find("status 0 4 \" Elevation : 23.00\""), std::string::npos);
  EXPECT_NE(t.transcript.find("status 0 3 \" Rotation : 3.00\""), std::string::npos);
  EXPECT_NE(t.transcript.find("status 0 4 \" Elevation : 22.00\""), std::string::npos);
  Expect_Picture(t.dir + "stacked.png", "series_stacked.png");
  Expect_Picture(t.dir + "surface.png", "series_surface.png");
  Expect_Picture(t.dir + "turned.png", "series_turned.png");
  Expect_Picture(t.dir + "zoomed_map.png", "series_zoomed_map.png");
  // two patterns stacked: the "Patterns" axis counts them, 1 and 2 (not 0.0, 0.1 ... 1.0),
  // and the intensity caption stands clear of its numbers
  std::string two = "box ok\nmenu 40014\nfile series_1.xy\nmenu 40014\nfile series_2.xy\nmenu 40028\n" +
                    Export_Png("two.png") + "menu 40005\n";
  const std::string two_dir = Fresh_Folder("two");
  for (int k = 1; k <= 2; ++k) {
    const std::string f = "series_" + std::to_string(k) + ".xy";
    ASSERT_TRUE(osys::Copy_File(kData + "/" + f, two_dir + f));
  }
  Program_Run w = Grafel("two", two, {}, {}, true);
  ASSERT_EQ(w.status, 0) << w.transcript;
  Expect_Picture(w.dir + "two.png", "series_two_stacked.png");
}

}  // namespace

namespace {

// An instrument file named on the command line, then Peak detection > Enable and > Auto
// detection: the
// peaks go to peak.aps in the working folder, and no error box is shown.
TEST(Grafel, Opens_An_Instrument_File_And_Detects_Its_Peaks) {
  const std::string uxd = std::string(RVS_SOURCE_DIR) + "/lib/patterns/tests/data/BT86_.UXD";
  const Program_Run r = Grafel("uxd_peaks", "menu 40096\nmenu 40092\npush 148 1\nmenu 40005\n", {uxd});
  ASSERT_EQ(r.status, 0) << r.transcript;
  EXPECT_EQ(r.transcript.find("Error"), std::string::npos) << r.transcript;
  const std::string aps = Read(r.dir + "peak.aps");
  EXPECT_EQ(aps.rfind("! Data file: BT86_.UXD\n", 0), 0u) << aps;
  EXPECT_NE(aps.find("! peak_position   peak_intensity   background\n"), std::string::npos);
}

// A window typed into Focus from the right finds the peaks of the same window: right to left
// the search took the points from the start of the pattern up to the smaller limit (16
// peaks of 9 to 30 degrees instead of the 25 of 30 to 60).
TEST(Grafel, Peaks_Of_A_Focused_Window_Typed_Either_Way_Round) {
  const std::string uxd = std::string(RVS_SOURCE_DIR) + "/lib/patterns/tests/data/BT86_.UXD";
  std::string first;
  for (const char* limits : {"30 60", "60 30"}) {
    SCOPED_TRACE(limits);
    std::istringstream in(limits);
    std::string lo, hi;
    in >> lo >> hi;
    const Program_Run r = Grafel("uxd_focus", "menu 40096\nmenu 40036\nfield 193 1716 " + lo + "\nfield 193 1717 " + hi +
                                                  "\npush 193 1\nmenu 40092\npush 148 1\nmenu 40005\n",
                                 {uxd});
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string aps = Read(r.dir + "peak.aps");
    std::istringstream lines(aps);
    std::string line, positions;
    int count = 0;
    while (std::getline(lines, line))
      if (!line.empty() && line[0] != '!') {
        ++count;
        positions += line + "\n";
        EXPECT_GE(std::stof(line), 30.0f) << line;
      }
    EXPECT_EQ(count, 25) << aps;
    if (first.empty()) first = positions;
    EXPECT_EQ(positions, first);
  }
}

}  // namespace

namespace {

// A calculation-mode session of the program: background points by mouse and saved, peaks
// detected and saved for DICVOL06, which then runs on the file (a stand-in program found on
// the path), the constant-wavelength fit started on a range set by mouse, and the HKL
// generator opened and its cell moved.
TEST(Grafel, A_Calculation_Mode_Session_Writes_Its_Files_And_Runs_The_Indexing) {
  const std::string dir = ::testing::TempDir() + "grafel_calc_session/";
  std::filesystem::remove_all(dir);   // nothing of an earlier run in it
  osys::Make_Directory(dir);
  osys::Copy_File(std::string(RVS_SOURCE_DIR) + "/plot/tests/data/series_1.xy", dir + "series_1.xy");
  std::ofstream(dir + "dicvol06") << "#!/bin/sh\necho \"ran on $1\" > dicvol_ran.txt\n";
  ASSERT_EQ(osys::Run({"chmod", "+x", dir + "dicvol06"}).exit_status, 0);
  const std::string path = osys::Get_Env("PATH").value_or("/usr/bin:/bin");
  osys::Set_Env("PATH", dir + ":" + path);
  const std::string script =
      "box ok\nmenu 40138\nmenu 40144\n"
      "umouse down 0 300 200 1\numouse up 0 300 200 1\numouse down 0 900 200 1\numouse up 0 900 200 1\n"
      "menu 40002\nfile series_1.bgr\nmenu 40139\nmenu 40096\nmenu 40092\npush 148 1\n"
      "menu 40098\npush 150 1\nfile series_1.dic\nbox yes\nmenu 40097\n"
      // the fitting range on the two background points, then the fit of the detected peaks
      "menu 40095\numouse down 0 300 200 1\numouse up 0 300 200 1\numouse down 0 900 200 1\numouse up 0 900 200 1\n"
      "menu 40150\ncell 170 1615 5 1 0.01\npush 170 1\nbox no\nmenu 40099\n"
      "menu 40154\nfield 157 1424 P m -3 m\nfield 157 1421 1.5406\npush 157 1\npush 156 1437\nfield 156 1426 20\n"
      "menu 40005\n";
  std::ofstream(dir + "script") << script;
  osys::Set_Env("RVS_KIT_SCRIPT", dir + "script");
  osys::Set_Env("RVS_KIT_TRANSCRIPT", dir + "transcript");
  osys::Set_Env("HOME", dir);
  osys::Set_Env("RIVANO", "");
  osys::Run_Options o;
  o.working_directory = dir;
  const int status = osys::Run({GRAFEL_PATH, "series_1.xy"}, o).exit_status;
  osys::Set_Env("PATH", path);
  const std::string t = Read(dir + "transcript");
  ASSERT_EQ(status, 0) << t;
  EXPECT_NE(t.find("status 0 1 \"Background allocation: Insert point\""), std::string::npos);
  EXPECT_NE(t.find("command \"dicvol06\" \"series_1.dic\" -> 0"), std::string::npos) << t;
  EXPECT_NE(t.find("From now, you only need add/delete peaks into the range defined previously"), std::string::npos);
  EXPECT_NE(t.find("Iteration number:"), std::string::npos);   // the constant-wavelength fit ran
  EXPECT_TRUE(osys::File_Exists(dir + "series_1_pf.out"));
  EXPECT_NE(t.find("dialog 156 show modeless"), std::string::npos);
  EXPECT_NE(t.find("put 156 1423 5.500"), std::string::npos);   // the cubic cell followed its track bar
  // the two clicked background points, in ascending x
  const std::string bgr = Read(dir + "series_1.bgr");
  EXPECT_NE(bgr.find("       22.85714      314.28568\n       37.14286      314.28568"), std::string::npos) << bgr;
  EXPECT_EQ(Read(dir + "dicvol_ran.txt"), "ran on series_1.dic\n");
  EXPECT_NE(Read(dir + "series_1.dic").size(), 0u);
}

}  // namespace
