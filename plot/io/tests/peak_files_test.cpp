// The peak-list and background-point files as a user writes them: dialogs and file
// selectors answered by a script, the files compared with committed ones, and what a
// cancel, a "No" to the overwrite question or a missing list leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/kit/headless.h"
#include "platform/os/os.h"
#include "plot/io/peak_files.h"
#include "plot/ops/detection.h"
#include "plot/ops/peak_search.h"
#include "plot/ops/xspace.h"

namespace {

using namespace grafel;

// Binary mode keeps line ends as they are, so comparisons are byte for byte. A file that cannot be
// opened reads as an empty string, not as an error.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// A newline at the end of the text adds no empty last element, so the size is the number of lines
// written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}
// Fills with blanks up to `n`, and cuts a longer text. The profile and record fields set below are
// fixed-width text, so they are given in the padded form.
std::string Pad(const std::string& s, std::size_t n) {
  std::string t = s;
  t.resize(n, ' ');
  return t;
}

// A differing file fails and is left beside the committed one as .new.
void Expect_Golden(const std::string& produced, const std::string& golden_name) {
  const std::string golden = std::string(RVS_TEST_DATA) + "/" + golden_name;
  const std::string got = Slurp(produced);
  // A committed file that does not exist reads as empty, so new output fails here and leaves its
  // `.new` copy. The failure is not fatal: the rest of the test still runs.
  if (got != Slurp(golden)) {
    std::ofstream(golden + ".new", std::ios::binary) << got;
    ADD_FAILURE() << produced << " differs from " << golden << " (see " << golden << ".new)";
  }
}

// The writers take their input from global state: the first profile and its record, the peak and
// background lists, the search parameters and the x-space. `SetUp` rebuilds all of these, so a
// test states only what it changes and does not depend on which test ran before.
struct Peak_Files : ::testing::Test {
  std::filesystem::path old, dir;
  void SetUp() override {
    // Noted before the working folder moves, so that `TearDown` can return to it.
    old = std::filesystem::current_path();
    // A new folder: a file an earlier test saved would be asked about as one to replace.
    dir = std::filesystem::path(::testing::TempDir()) / "peak_files";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    // The output carries the date and time, so a fixed clock is needed for the committed files to
    // match. This one prints as ` 7/ 3/2026 at  9: 5:42`, with blanks in front of one-digit
    // values.
    osys::Set_Clock([] { return osys::Date_Time{2026, 3, 7, 9, 5, 42, 0}; });
    Search_Params() = Search_Parameters{};
    Calc_Lists() = Calculation_Lists{};
    Xspace_Now() = Xspace_State{};
    Xspace_Now().Xspace = "2theta";
    Diffraction_Pattern_Type& p = Profile(1);
    p = Diffraction_Pattern_Type{};
    p.title = Pad("Our corundum scan", 180);
    p.scattering_variable = Pad("2theta", 20);
    p.format_label = Pad("XYSIGMA", 20);
    Lambda1(p) = 1.5406f;
    Clear_Prf_Record(Record(1));
    // The name holds two dots, so that a proposed file name has to cut at the last one.
    Record(1).prf_file = Pad("corundum.scan.xy", 250);
    Record(1).prf_dir = Pad("/data/run7", 250);
    Profiles().nperfiles = 1;
    Set_Peaks(3);
  }
  // The clock, the working folder and the number of profiles belong to the whole process, and
  // tests outside this fixture would otherwise see them changed. An empty function takes the fixed
  // clock out again.
  void TearDown() override {
    osys::Set_Clock({});
    std::filesystem::current_path(old);
    Profiles().nperfiles = 0;
  }
  // Lists count from 1, and element 0 is left alone. Peak 1 lies at 22.501234 with height 1000.5,
  // peak 2 at 25.002468 with 500.5. The small third term gives positions more decimals than a
  // round step would. Entries beyond `n` keep their old values; `npeaks` alone sets how many
  // count.
  static void Set_Peaks(int n) {
    Calculation_Lists& l = Calc_Lists();
    l.npeaks = n;
    for (int i = 1; i <= n; ++i)
      l.peak_list[static_cast<std::size_t>(i)] = {20.0f + 2.5f * static_cast<float>(i) + 0.001234f * static_cast<float>(i),
                                                  1000.0f / static_cast<float>(i) + 0.5f, 50.25f};
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  // Returns true on success, the reverse of the writer's error flag. `msg` then holds the path
  // written, otherwise the reason for the refusal. Every script line must have been used, so a
  // question that was expected but not asked fails the test. Without `name` the writer gets a null
  // pointer.
  bool Write(const char* format, const std::string& script, std::string& msg, std::string* name = nullptr) {
    kit::headless::Set_Script(script);
    bool error = false;
    Write_Peaks_File(format, error, msg, name);
    EXPECT_EQ(kit::headless::Remaining_Lines(), 0u) << kit::headless::Transcript();
    return !error;
  }
};

TEST_F(Peak_Files, Nothing_To_Write_Or_An_Unknown_Format_Asks_Nothing) {
  std::string msg;
  Calc_Lists().npeaks = 0;
  // The peak count is checked before the format: even `Other` gets the message about missing
  // peaks. `name` starts as `x`, so the single blank shows that the writer resets it on a refusal.
  for (const char* f : {"FreeFormat", "kovaneFormat", "DicvolFormat", "ItoFormat", "TreorFormat", "Other"}) {
    std::string name = "x";
    EXPECT_FALSE(Write(f, "", msg, &name)) << f;
    EXPECT_EQ(msg, "No peaks has been selected");
    EXPECT_EQ(name, " ");
  }
  Set_Peaks(2);
  // Format names must match exactly, in case, in length and without a trailing blank.
  for (const char* f : {"freeformat", "Free", "DicvolFormat "}) {
    EXPECT_FALSE(Write(f, "", msg)) << f;
    EXPECT_EQ(msg, "File format unknown!");
  }
  bool error = false;
  Calc_Lists().nbkg_points = 0;
  kit::headless::Set_Script("");
  Write_Background_File(error, msg);
  EXPECT_TRUE(error);
  EXPECT_EQ(msg, "No background points has been selected");
}

TEST_F(Peak_Files, Free_Format_And_The_Overwrite_Question) {
  std::string msg, name = "x";
  const std::string f = Path("found.aps");
  // The free format opens no dialog of its own, so the script answers just the file selector.
  ASSERT_TRUE(Write("FreeFormat", "file " + f + "\n", msg, &name)) << msg;
  EXPECT_EQ(msg, f);
  EXPECT_EQ(name, " ");   // the free format never names its file to the caller
  Expect_Golden(f, "found.aps");
  // A cancelled selector and a "No" leave the file as it was; "Yes" replaces it.
  std::ofstream(f) << "keep\n";
  EXPECT_FALSE(Write("FreeFormat", "file cancel\n", msg));
  EXPECT_EQ(msg, "Cancelled");
  EXPECT_FALSE(Write("FreeFormat", "file " + f + "\nbox no\n", msg));
  EXPECT_EQ(msg, "Cancelled");
  EXPECT_EQ(Slurp(f), "keep\n");
  EXPECT_TRUE(kit::headless::Transcript_Contains("Over Write this file?"));
  EXPECT_TRUE(Write("FreeFormat", "file " + f + "\nbox yes\n", msg));
  // The earlier text `keep` must be gone completely: the file is replaced, not appended to.
  Expect_Golden(f, "found.aps");
  // A folder that does not exist: the file cannot be written.
  EXPECT_FALSE(Write("FreeFormat", "file " + Path("no/such/folder/p.aps") + "\n", msg));
  EXPECT_EQ(msg, "Unable to write peaks data file!");
}

TEST_F(Peak_Files, Background_Points_File) {
  Calculation_Lists& l = Calc_Lists();
  l.nbkg_points = 300;
  // Counts from 1 like the peaks: point 1 is 10.1 with a background of 40, the first line after
  // the headings. Three heading lines and 300 points make the 303 lines expected.
  for (int i = 1; i <= 300; ++i) l.bkg_points[static_cast<std::size_t>(i)] = {10.0f + 0.1f * static_cast<float>(i), 40.0f};
  // With a blank folder the separator is still written, so the heading shows the file name behind
  // a lone slash.
  Record(1).prf_dir = Pad("", 250);
  // Starts as true, so the false checked after the call must come from the writer.
  bool error = true;
  std::string msg;
  const std::string f = Path("b.bgr");
  kit::headless::Set_Script("file " + f + "\n");
  Write_Background_File(error, msg);
  ASSERT_FALSE(error) << msg;
  EXPECT_EQ(msg, f);
  const auto lines = Lines(Slurp(f));
  ASSERT_EQ(lines.size(), 303u);
  EXPECT_EQ(lines[0], "! Data file : /corundum.scan.xy");
  EXPECT_EQ(lines[1], "! Format    : XYSIGMA");
  EXPECT_EQ(lines[2], "! Position      Background_value");
  EXPECT_EQ(lines[3], "       10.10000       40.00000");
  // Three points into the committed file.
  l.nbkg_points = 3;
  // Lowering the count to 3 is enough to drop the other points. Points 1 and 3 keep 10.1 and 10.3
  // from the loop; point 2 gets values that break the even step and the constant background.
  l.bkg_points[2] = {22.75f, 38.125f};
  Record(1).prf_dir = Pad("/data/run7", 250);
  const std::string g = Path("three.bgr");
  kit::headless::Set_Script("file " + g + "\n");
  Write_Background_File(error, msg);
  ASSERT_FALSE(error) << msg;
  Expect_Golden(g, "three.bgr");
  // The background file asks its overwrite question with the stop icon.
  kit::headless::Set_Script("file " + f + "\nbox no\n");
  Write_Background_File(error, msg);
  EXPECT_TRUE(error);
  EXPECT_EQ(msg, "Cancelled");
  EXPECT_TRUE(kit::headless::Transcript_Contains("box stop"));
}

TEST_F(Peak_Files, Propagation_Vector_Search_Input) {
  Set_Peaks(25);
  // The title also carries the cell and the space group. The text before `CELL:` becomes the title
  // line, the part between the two marks the cell, copied as it is written, and the rest after
  // `SPGR:` the space group.
  Profile(1).title = Pad("Holmium nickel CELL:   5.01  5.01  8.22 90 90 120 SPGR: R", 180);
  std::string msg, name;
  const std::string f = Path("ho.sat");
  // The dialog is answered before the file selector. That is why the cancelled run below needs a
  // single script line and leaves no file.
  ASSERT_TRUE(Write("kovaneFormat", "push 164 1\nfile " + f + "\n", msg, &name)) << msg;
  EXPECT_EQ(name, f);
  Expect_Golden(f, "ho.sat");
  const auto lines = Lines(Slurp(f));
  EXPECT_EQ(lines[1], "! created by Grafel-2006: 7/ 3/2026 at  9: 5:42");
  EXPECT_EQ(lines[3], "TITLE Holmium nickel");
  EXPECT_EQ(lines[4], "SPGR     R");
  EXPECT_EQ(lines[5], "CELL       5.01  5.01  8.22 90 90 120");
  EXPECT_EQ(lines[12], "2THETA_LIST     25");
  // Cancel in the dialog: nothing asked further, nothing written.
  std::filesystem::remove(f);
  EXPECT_FALSE(Write("kovaneFormat", "push 164 2\n", msg, &name));
  EXPECT_EQ(msg, "Cancelled");
  EXPECT_EQ(name, " ");
  EXPECT_FALSE(std::filesystem::exists(f));
}

TEST_F(Peak_Files, Propagation_Vector_Search_Keywords_Follow_The_Pattern_And_The_Xspace) {
  struct Case {
    const char* scat_var;
    const char* xspace;
    const char* title;
    const char* tolerance_line;   // "" when none
    const char* list_line;        // "" when none
    const char* title_line;
    const char* spgr_line;
  };
  // The scattering variable chooses the tolerance line and the x-space chooses the list keyword,
  // independently: TOF data shown in q-space give `TOFTOL` with `Q_LIST`. An x-space of `----`
  // falls back to `2THETA_LIST`. Energy has neither line. Without `CELL:` the title is kept whole,
  // even when it holds `SPGR:`, and the space group is P when none is given.
  const Case cases[] = {
      {"2theta", "----", "Plain title", "CWTOL        1.54060    0.300", "2THETA_LIST      3", "TITLE Plain title",
       "SPGR     P"},
      {"2theta", "d-space", "SPGR: I a -3 name", "CWTOL        1.54060    0.300", "D_LIST      3",
       "TITLE SPGR: I a -3 name", "SPGR     I a -3 name"},
      {"TOF", "TOF", "t", "TOFTOL        1.54060   2000.00", "TOF_LIST      3", "TITLE t", "SPGR     P"},
      {"TOF", "q-space", "t", "TOFTOL        1.54060   2000.00", "Q_LIST      3", "TITLE t", "SPGR     P"},
      {"2theta", "s-space", "t", "CWTOL        1.54060    0.300", "D*_LIST      3", "TITLE t", "SPGR     P"},
      {"Energy", "Energy", "t", "", "", "TITLE t", "SPGR     P"},
  };
  for (const Case& c : cases) {
    Profile(1).scattering_variable = Pad(c.scat_var, 20);
    Profile(1).title = Pad(c.title, 180);
    Xspace_Now().Xspace = c.xspace;
    std::string msg;
    const std::string f = Path("k.sat");
    // Removing the file of the previous case keeps the overwrite question from coming up, which
    // the script does not answer. The last write of this test finds the file in place and
    // therefore adds `box yes`.
    std::filesystem::remove(f);
    ASSERT_TRUE(Write("kovaneFormat", "push 164 1\nfile " + f + "\n", msg)) << msg;
    const std::string text = Slurp(f);
    const auto lines = Lines(text);
    EXPECT_EQ(lines[3], c.title_line) << c.xspace;
    EXPECT_EQ(lines[4], c.spgr_line) << c.xspace;
    // None of these titles names a cell, so the default one is written.
    EXPECT_EQ(lines[5], "CELL       5.5000  5.5000  6.0000   90.0   90.0   90.0") << c.xspace;
    // Compares two yes-or-no values: the keyword must be present exactly when the case names a
    // line. `TOL ` matches both `CWTOL` and `TOFTOL`, so a tolerance of the wrong kind is noticed
    // in the Energy case too.
    EXPECT_EQ(*c.tolerance_line != 0, text.find("TOL ") != std::string::npos) << c.xspace;
    if (*c.tolerance_line) EXPECT_NE(text.find(std::string(c.tolerance_line) + "\n"), std::string::npos) << text;
    EXPECT_EQ(*c.list_line != 0, text.find("_LIST") != std::string::npos) << c.xspace;
    if (*c.list_line) EXPECT_NE(text.find(std::string(c.list_line) + "\n"), std::string::npos) << text;
  }
  // Long output, no special vectors.
  std::string msg;
  const std::string f = Path("k.sat");
  // Setting 1572 to 1 adds the `LONG-OUTPUT` line, and setting 1574 to 0 drops `K_COMMENSURATE`.
  ASSERT_TRUE(Write("kovaneFormat", "field 164 1572 1\nfield 164 1574 0\npush 164 1\nfile " + f + "\nbox yes\n", msg));
  const std::string text = Slurp(f);
  EXPECT_NE(text.find("\nLONG-OUTPUT\n"), std::string::npos);
  EXPECT_EQ(text.find("K_COMMENSURATE"), std::string::npos);
}

TEST_F(Peak_Files, Dicvol_Input) {
  Set_Peaks(40);
  std::string msg, name;
  const std::string f = Path("corundum.dic");
  ASSERT_TRUE(Write("DicvolFormat", "field 150 1384 20\nfield 150 1364 1\npush 150 1\nfile " + f + "\n", msg, &name))
      << msg;
  EXPECT_EQ(name, f);
  Expect_Golden(f, "corundum.dic");
  const auto lines = Lines(Slurp(f));
  ASSERT_EQ(lines.size(), 50u);
  // The 20 comes from field 1384, not from the 40 peaks in the list.
  EXPECT_EQ(lines[6].substr(0, 8), "  20   2");
  // The remarks on these four parameter lines start in the same column, whatever the width of the
  // values before them.
  EXPECT_EQ(lines[6].find('!'), 54u);
  EXPECT_EQ(lines[7].find('!'), 54u);
  EXPECT_EQ(lines[8].find('!'), 54u);
  EXPECT_EQ(lines[9].find('!'), 54u);
  // Co doublets: the dialog starts at Co K-alpha1, the comment has both lines.
  Search_Params().peak_type = 4;
  ASSERT_TRUE(Write("DicvolFormat", "push 150 1\nfile " + f + "\nbox yes\n", msg));
  const auto co = Lines(Slurp(f));
  EXPECT_EQ(co[4], "! WAVE:   1.78892  1.79285  0.50000");
  // The profile's own wavelength is 1.5406, so this value shows that the peak type decides what
  // the dialog starts with.
  EXPECT_EQ(co[8].substr(0, 9), "  1.78892");
  EXPECT_FALSE(Write("DicvolFormat", "push 150 2\n", msg));
  EXPECT_EQ(msg, "Cancelled");
}

TEST_F(Peak_Files, Ito_Input) {
  std::string msg, name;
  const std::string f = Path("corundum.ito");
  ASSERT_TRUE(Write("ItoFormat", "push 167 1\nfile " + f + "\n", msg, &name)) << msg;
  EXPECT_EQ(name, f);
  Expect_Golden(f, "corundum.ito");
  // Mo doublets give the K-alpha2 wavelength of ITO; a blank title and a wavelength of 0
  // give the default title and the line "9".
  Search_Params().peak_type = 3;
  ASSERT_TRUE(Write("ItoFormat", "push 167 1\nfile " + f + "\nbox yes\n", msg));
  // The line is made of fields ten characters wide; this is the third, right-aligned.
  EXPECT_EQ(Lines(Slurp(f))[1].substr(20, 10), "   0.71354");
  // The peak type still says Mo here, so the 0 typed into the field takes precedence over the
  // wavelength it would supply.
  ASSERT_TRUE(Write("ItoFormat", "field 167 1594 \nfield 167 1598 0\npush 167 1\nfile " + f + "\nbox yes\n", msg));
  const auto lines = Lines(Slurp(f));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "ITO input parameters");
  EXPECT_EQ(lines[1], "9");
  // A lone 9 stands where the wavelength fields were in the runs before, and the zero wavelength
  // itself opens the next line.
  EXPECT_EQ(lines[2], "   0.00000   4.00000  14.00000   0.00000");
  EXPECT_EQ(lines[6], "0.0 ");
  EXPECT_EQ(lines[7], "END");
}

TEST_F(Peak_Files, Treor_Input) {
  std::string msg, name;
  const std::string f = Path("corundum.inp");
  ASSERT_TRUE(Write("TreorFormat", "push 168 1\nfile " + f + "\n", msg, &name)) << msg;
  EXPECT_EQ(name, f);
  Expect_Golden(f, "corundum.inp");
  // d-spacings, no beta limit, no figure of merit, no cell edge, blank title.
  ASSERT_TRUE(Write("TreorFormat",
                    "field 168 1603 \nfield 168 1606 1\nfield 168 1609 0\nfield 168 1613 0\nfield 168 1607 0\n"
                    "push 168 1\nfile " + f + "\nbox yes\n",
                    msg));
  const std::string text = Slurp(f);
  const auto lines = Lines(text);
  EXPECT_EQ(lines[3], "Treor input parameters");
  EXPECT_NE(text.find("\n  CHOICE=4,\n"), std::string::npos);
  // A limit switched off leaves its keyword out altogether; it is not written with a value of 0.
  EXPECT_EQ(text.find("MONO="), std::string::npos);
  EXPECT_EQ(text.find("MERIT="), std::string::npos);
  // The cell edge behaves differently from the two keywords above: given as 0, it is still
  // written, with 20.
  EXPECT_NE(text.find("\n  CEM=  20.,\n"), std::string::npos);
  EXPECT_EQ(lines.back(), "  END*");
}

TEST(Peak_File_Names, Extension_Replaced_At_The_Last_Dot_Or_Appended) {
  struct Case { const char* prf, *ext, *want; };
  const Case cases[] = {{"corundum.xy", ".dic", "corundum.dic"},
                        {"run.7.final.dat  ", ".ito", "run.7.final.ito"},
                        {"noextension", ".inp", "noextension.inp"}};
  // Blanks at the end of the name are dropped before the extension is added, as the padded record
  // field requires. In `run.7.final.dat` just the part after the last dot is replaced, giving
  // `run.7.final.ito`; a name without a dot has the extension appended.
  for (const Case& c : cases) EXPECT_EQ(Indexing_File_Name(c.prf, c.ext), c.want);
}

}  // namespace
