// Numor records, the instrument definition file, the block layer and the powder readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "lib/instrument/instrument_state.h"
#include "lib/instrument/numor_blocks.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/powder_numors.h"
#include "lib/instrument/tests/numor_writer.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

namespace fs = std::filesystem;
using numor_test::Numor_Writer;

std::string Msg() { return std::string(ftext::Trim(Numor_Error_Message)); }

// The directory is made but not the file, so the path of a name that was not written serves as a
// missing file.
std::string Temp(const std::string& name) {
  const fs::path d = fs::path(::testing::TempDir()) / "rvs_numor_tests";
  fs::create_directories(d);
  return (d / name).string();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// ------------------------------------------------------------------ records

TEST(NumorRecords, ResetAllocatesOnlyTablesWithBothSizes) {
  // A table needs both of its sizes: 3 angles by 5 frames give 15 zeros, while 0 pixels by 5
  // frames give no counts table.
  SXTAL_Numor_Type r;
  int na = 3, np = 0, nf = 5;
  Init_SXTAL_Numor(r, &na, &np, &nf);
  EXPECT_EQ(r.fv_rows, 3);
  EXPECT_EQ(r.fv_cols, 5);
  EXPECT_EQ(r.frame_values, std::vector<float>(15, 0.0f));
  EXPECT_FALSE(r.counts_allocated());
  // A size left out counts as 0, not as the size of the call before, so the frame table of that
  // call goes as well.
  Init_SXTAL_Numor(r, &na, &np);
  EXPECT_EQ(r.n_frames, 0);
  EXPECT_FALSE(r.frame_values_allocated());
  // A second reset of a filled record blanks it and releases its tables.
  r.file_name = ftext::Fixed("x.dat", 512);
  ftext::Assign(r.title, "t");
  Allocate_Counts(r, 4, 2);
  Init_SXTAL_Numor(r);
  EXPECT_TRUE(ftext::Trim(r.file_name).empty());
  EXPECT_TRUE(ftext::Trim(r.title).empty());
  EXPECT_FALSE(r.counts_allocated());
  std::vector<Powder_Numor_Type> list;
  Allocate_Powder_Numors(0, 0, 0, 0, list);
  EXPECT_TRUE(list.empty());
  Allocate_Powder_Numors(3, 0, 0, 0, list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FALSE(list[2].counts_allocated());
  // Single-crystal lists: n records reset with their sizes (cells first here, angles first
  // in the reset); a new allocation replaces the list.
  std::vector<SXTAL_Numor_Type> sx;
  // The sizes are plain ints, so a swapped pair would compile. The different values 6, 4 and 3
  // make a swap show in the comparisons below.
  Allocate_SXTAL_Numors(2, 6, 4, 3, sx);
  ASSERT_EQ(sx.size(), 2u);
  SXTAL_Numor_Type one;
  int n_angles = 4, n_pixels = 6, n_frames = 3;
  Init_SXTAL_Numor(one, &n_angles, &n_pixels, &n_frames);
  for (const auto& r : sx) {
    EXPECT_EQ(r.n_pixels, one.n_pixels);
    EXPECT_EQ(r.n_angles, one.n_angles);
    EXPECT_EQ(r.n_frames, one.n_frames);
    EXPECT_EQ(r.counts_allocated(), one.counts_allocated());
    EXPECT_EQ(r.frame_values_allocated(), one.frame_values_allocated());
  }
  Allocate_SXTAL_Numors(0, 0, 0, 0, sx);
  EXPECT_TRUE(sx.empty());
}

TEST(NumorRecords, FrameImageOrientations) {
  // The image takes its size from the global instrument, not from the record: 3 wide and 2 high
  // for 6 counts.
  Current_Instrument.horiz_pxel = 3;
  Current_Instrument.vert_pxel = 2;
  SXTAL_Numor_Type r;
  Allocate_Counts(r, 6, 1);
  r.counts = {1, 2, 3, 4, 5, 6};
  std::vector<float> img;
  // x and y count from 1 and a row has 3 pixels, so at(1, 2) is element 3. img is held by
  // reference, so at sees the result of the latest call.
  auto at = [&](int x, int y) { return img[static_cast<std::size_t>(y - 1) * 3 + x - 1]; };
  ASSERT_TRUE(Get_Frame_Image(1, 1, r, img));
  EXPECT_EQ(img, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // The corners checked fit counts that run down columns of two, beginning with the right-hand
  // column: 1 at (3, 1), then 5 and 6 on the left.
  ASSERT_TRUE(Get_Frame_Image(1, 3, r, img));
  EXPECT_EQ(at(1, 1), 5);
  EXPECT_EQ(at(1, 2), 6);
  EXPECT_EQ(at(3, 1), 1);
  // The first and the last count have changed corners: 6 at (1, 1) and 1 at (3, 2).
  ASSERT_TRUE(Get_Frame_Image(1, 4, r, img));
  EXPECT_EQ(at(1, 1), 6);
  EXPECT_EQ(at(3, 2), 1);
  // Frames outside the record, or shorter than the detector, copy nothing.
  img.assign(6, -1);
  // Frames count from 1, so both 2 and 0 lie outside a record with one frame.
  EXPECT_FALSE(Get_Frame_Image(2, 1, r, img));
  EXPECT_FALSE(Get_Frame_Image(0, 1, r, img));
  // 4 x 2 pixels need 8 counts and the record has 6; copying would read past its end.
  Current_Instrument.horiz_pxel = 4;
  EXPECT_FALSE(Get_Frame_Image(1, 1, r, img));
  Current_Instrument.horiz_pxel = 3;
  // With the last argument true the efficiencies multiply the counts pixel by pixel: 2 x 2 = 4 and
  // 6 x 0.5 = 3.
  Current_Instrument.det_alphas = {1, 2, 1, 1, 1, 0.5f};
  Current_Instrument.det_alphas_nx = 3;
  Current_Instrument.det_alphas_ny = 2;
  ASSERT_TRUE(Get_Frame_Image(1, 1, r, img, true));
  EXPECT_EQ(img, (std::vector<float>{1, 4, 3, 4, 5, 3}));
}

// ------------------------------------------------------------------ instrument file

struct Instrument_Fixture : ::testing::Test {
  // The reader and the setters work on globals that other tests change too. Without this reset a
  // result would depend on the order in which the tests run.
  void SetUp() override {
    Current_Instrument = Diffractometer_Type{};
    Current_Orientation = UB_Orientation_Type{};
    Current_Instrument_Set = false;
    Reset_Numor_Error();
  }
};

TEST_F(Instrument_Fixture, ReadsKeywordsAndBlocks) {
  const std::string f = Temp("d19.geom");
  // The order of some keywords matters: NUM_ANG tells how many motor lines follow ANG_LIMITS, and
  // DIM_XY how many values DET_ALPHAS has to find, so both come first.
  Write(f,
        "! a comment\n"
        "# another\n"
        "INFO  Test area detector\n"
        "NAME  D19A\n"
        "GEOM  2 4C-Diff High-Chi\n"
        "BLFR z-up\n"
        "DIST_UNITS mm\n"
        "ANGL_UNITS deg\n"
        "DET_TYPE Flat_rect ipsd 3\n"
        "DIST_DET 764.0\n"
        "WAVE 1.5\n"
        "WAVE_LIMITS 0.8, 3.2\n"
        "DIM_XY 120.0 60.0 3 2\n"
        "GAPS_DET 2.5 1.5\n"
        "SETTING 0 1 0  -1 0 0  0 0 1\n"
        "UBMAT\n"
        " 0.1 0.0 0.0\n"
        " 0.0 0.2 0.0\n"
        " 0.0 0.0 0.25\n"
        "NUM_ANG 2\n"
        "ANG_LIMITS\n"
        "Gamma 2.0 120.0 0.1\n"
        "Omega -180 180 0\n"
        "DET_OFF 1 2 3\n"
        "DET_ALPHAS\n"
        "1.0 0.9\n"
        "0.8\n"
        "1.1 1.2 1.3\n"
        "UNKNOWN_KEY whatever\n");
  Read_Current_Instrm(f);
  EXPECT_FALSE(Numor_Error) << Msg();
  const auto& in = Current_Instrument;
  EXPECT_TRUE(Current_Instrument_Set);
  EXPECT_EQ(ftext::Trim(in.name), "D19A");
  EXPECT_EQ(in.geom_code, 2);
  EXPECT_EQ(ftext::Trim(in.geom), "4C-Diff High-");   // code and text share 15 characters
  EXPECT_EQ(in.ipsd, 3);
  EXPECT_FLOAT_EQ(in.dist_sdetr, 764.0f);
  EXPECT_FLOAT_EQ(in.lambda_min, 0.8f);
  EXPECT_FLOAT_EQ(in.lambda_max, 3.2f);
  // The orientation takes (max - min)/2 of the last wavelength line.
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 1.2f);
  EXPECT_EQ(in.horiz_pxel, 3);
  EXPECT_EQ(in.vert_pxel, 2);
  EXPECT_FLOAT_EQ(in.anode_gap, 2.5f);
  EXPECT_EQ(ftext::Trim(in.ang_names[1]), "Omega");
  // A motor line gives name, lower limit, upper limit and offset.
  EXPECT_FLOAT_EQ(in.ang_limits[0][1], 120.0f);
  EXPECT_FLOAT_EQ(in.ang_offsets[0], 0.1f);
  EXPECT_FLOAT_EQ(in.det_offset[2], 3.0f);
  // The values run on over line ends until 3 x 2 = 6 are read, however many stand on one line.
  EXPECT_EQ(in.det_alphas, (std::vector<float>{1.0f, 0.9f, 0.8f, 1.1f, 1.2f, 1.3f}));
  // UB = S.UB with S's columns the setting vectors.
  EXPECT_TRUE(Current_Orientation.is_set);
  // The vectors 0 1 0 and -1 0 0, taken as columns, put -1 in row 1, column 2, which gives -1 x
  // 0.2. Taken as rows they would give +0.2.
  EXPECT_FLOAT_EQ(Current_Orientation.ub[0][1], -0.2f);
  EXPECT_FLOAT_EQ(Current_Orientation.ub[1][0], 0.1f);
  // The third axis is untouched by the setting, so its inverse is 1 / 0.25.
  EXPECT_FLOAT_EQ(Current_Orientation.ub_inverse[2][2], 4.0f);
}

TEST_F(Instrument_Fixture, CommentsOnlyResetsAndFillsDefaultAlphas) {
  const std::string f = Temp("empty.geom");
  ftext::Assign(Current_Instrument.name, "OLD");
  Current_Instrument.det_offset = {1, 1, 1};
  Write(f, "! nothing\n\nOTHER 1 2\n");
  Read_Current_Instrm(f);
  EXPECT_FALSE(Numor_Error);
  EXPECT_TRUE(Current_Instrument_Set);
  // Without a NAME line the old name stays, while the offsets go back to 0 and the wavelength band
  // to its default: a read resets some fields and leaves others alone.
  EXPECT_EQ(ftext::Trim(Current_Instrument.name), "OLD");
  EXPECT_EQ(Current_Instrument.det_offset[0], 0.0f);
  EXPECT_FLOAT_EQ(Current_Instrument.lambda_min, 0.5f);
  EXPECT_EQ(Current_Instrument.det_alphas, std::vector<float>(32 * 32, 1.0f));
  // A Laue instrument without DET_ALPHAS keeps the table of the previous one.
  Current_Instrument.det_alphas = {7.0f};
  Write(f, "GEOM 3 Laue\n");
  Read_Current_Instrm(f);
  EXPECT_EQ(Current_Instrument.det_alphas, std::vector<float>{7.0f});
}

TEST_F(Instrument_Fixture, Failures) {
  struct Case {
    std::string text, message;
  };
  const std::vector<Case> cases = {
      {"DET_TYPE Flat_rect ipsd x\n", ", reading the type of detector (ipsd)"},
      {"ANG_LIMITS\nGamma 1 2 3\n", ", Number of angular motors missing!"},
      {"NUM_DISP 1\nDISP_LIMITS\nX 1 two 3\n", ", reading the displacement limits"},
      {"NUM_ANG 16\nANG_LIMITS\n", ", reading the angular limits"},
      {"DIST_DET abc\n", ", reading the distance sample-detector (line 1: value 1, 'abc', is no number)"},
      {"! a note\nWAVE_LIMITS 0.8,\n", ", reading the wavelength limits (line 2: it ends before value 2)"},
      {"DIM_XY 1 2 3.5 4\n", ", reading the dimensions of the detector"},
      {"UBMAT\n1 0 0\n0 1 0\n", ", reading the UB-matrix"},
      {"DIM_XY 1 1 2 2\nDET_ALPHAS\n1 1\n1\n", ", reading the efficiency of 2D-detector"},
      {"SETTING 1 0 0 0 1 0 0 0\n", ", reading the setting vectors (line 1: it ends before value 9)"},
      {"GEOM Laue only\n", ", reading the geometry code"},
  };
  const std::string f = Temp("bad.geom");
  for (const auto& c : cases) {
    // Both flags are global. Without clearing them a case could pass on the error left by the case
    // before it.
    Reset_Numor_Error();
    Current_Instrument_Set = false;
    Write(f, c.text);
    Read_Current_Instrm(f);
    EXPECT_TRUE(Numor_Error) << c.text;
    EXPECT_EQ(Msg(), "Error in file: " + f + c.message) << c.text;
    EXPECT_FALSE(Current_Instrument_Set) << c.text;
  }
  Reset_Numor_Error();
  Read_Current_Instrm(Temp("missing.geom"));
  EXPECT_EQ(Msg(), "Error opening the file: " + Temp("missing.geom"));
  // NUM_ANG -1: ANG_LIMITS is ignored and its motor lines read as ordinary lines.
  Reset_Numor_Error();
  Write(f, "NUM_ANG -1\nANG_LIMITS\nGamma 1 2 3\n");
  Read_Current_Instrm(f);
  EXPECT_FALSE(Numor_Error);
}

TEST_F(Instrument_Fixture, SingularMatrixKeepsTheWholeOrientation) {
  const Mat3f ub = {{{0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}}};
  const Mat3f rot = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
  // A valid orientation is stored first, so that there is something to keep when the next call
  // fails.
  Set_Current_UB_Matrix(1.0f, ub, rot);
  ASSERT_FALSE(Numor_Error);
  const Mat3f singular = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 0}}};
  // The UB matrix is good here; the zero row of the setting matrix is what makes the call fail.
  // The wavelength 2.0 must not be stored either, or the orientation would mix values of two
  // calls.
  Set_Current_UB_Matrix(2.0f, ub, singular);
  EXPECT_EQ(Msg(), "Singular UB or Setting Matrix");
  EXPECT_EQ(Current_Orientation.wavelength, 1.0f);
  EXPECT_EQ(Current_Orientation.setting_matrix, rot);   // not the rejected one
  EXPECT_FLOAT_EQ(Current_Orientation.ub[0][1], 0.1f);
  // From a file: still read completely and marked as set.
  Reset_Numor_Error();
  const std::string f = Temp("sing.geom");
  Write(f, "WAVE 1.1\nUBMAT\n1 0 0\n0 1 0\n0 0 0\n");
  Read_Current_Instrm(f);
  EXPECT_TRUE(Numor_Error);
  // Unlike the failures above, a singular matrix does not stop the reading: the instrument counts
  // as set although Numor_Error is raised, and the 1.1 of WAVE does not reach the orientation. A
  // caller has to look at Numor_Error as well.
  EXPECT_TRUE(Current_Instrument_Set);
  EXPECT_EQ(Current_Orientation.wavelength, 1.0f);
}

TEST_F(Instrument_Fixture, DefaultInstruments) {
  Set_Default_Instrument();
  EXPECT_EQ(ftext::Trim(Current_Instrument.name), "4C-Diff");
  // The geometry text is cut at 15 characters.
  EXPECT_EQ(ftext::Trim(Current_Instrument.geom), "4C-Diff High-Ch");
  EXPECT_EQ(Current_Instrument.det_alphas.size(), 32u * 32u);
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 0.71f);
  EXPECT_EQ(ftext::Trim(Current_Instrument.ang_names[0]), "2Theta");
  // true selects the Laue instrument and the pair gives its band. The table of efficiencies is
  // rebuilt for the larger detector, 2560 x 1980 or about five million values.
  Set_Default_Instrument(true, std::array<float, 2>{1.0f, 3.0f});
  EXPECT_EQ(Current_Instrument.geom_code, 3);
  EXPECT_FLOAT_EQ(Current_Instrument.lambda_max, 3.0f);
  EXPECT_EQ(Current_Instrument.det_alphas.size(), 2560u * 1980u);
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 2.0f);
  EXPECT_TRUE(Current_Instrument_Set);
}

// ------------------------------------------------------------------ blocks

std::vector<std::string> Lines(std::initializer_list<const char*> l) { return {l.begin(), l.end()}; }

TEST(NumorBlocks, CountIndexAndEnds) {
  const auto lines = Lines({"RRRRRRRRRR", "RRRRRRRRRR", "  123456       2", "t1", "t2", "RRRRRRRRR ", "VVVVVVVVVVV",
                            "a", "b", "c", "VVVVVVVVVV"});
  // A marker is ten equal letters in the first ten columns: eleven V's still make one, nine R's
  // and a blank do not. The counts stand in the order R, A, S, F, I, J, V.
  Count_Numor_Blocks(lines, 11);
  EXPECT_EQ(Block_Counts, (std::array<int, 7>{2, 0, 0, 0, 0, 0, 2}));
  // Positions are first and last line, counted from 1. A block ends on the line before the next
  // marker or on the last line of the file; a block that does not occur has {0, 0}.
  Index_Numor_Blocks(lines, 11);
  EXPECT_EQ(Block_Position(1, 1), (std::array<int, 2>{1, 1}));   // two markers in a row
  EXPECT_EQ(Block_Position(1, 2), (std::array<int, 2>{2, 6}));
  EXPECT_EQ(Block_Position(7, 1), (std::array<int, 2>{7, 10}));
  EXPECT_EQ(Block_Position(7, 2), (std::array<int, 2>{11, 11}));   // ends on the file's last line
  EXPECT_EQ(Block_Position(5, 1), (std::array<int, 2>{0, 0}));
  // extra starts at 9 to show that the field missing from the count line is read as 0 and not left
  // alone.
  int numor = 0, extra = 9;
  Read_Block_R(lines, 2, 6, numor, extra);
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(numor, 123456);
  EXPECT_EQ(extra, 0);
  ASSERT_EQ(Block_Text_Count, 2);
  EXPECT_EQ(ftext::Trim(Block_Text[1]), "t2");
  // A V block has no count line; its text is what follows the marker, three lines here and none
  // for the block that is a marker alone.
  Read_Block_V(lines, 7, 10);
  EXPECT_EQ(Block_Text_Count, 3);
  Read_Block_V(lines, 11, 11);
  EXPECT_EQ(Block_Text_Count, 0);
  // A missing occurrence or a wrong marker is a bad block, never a read outside.
  Read_Block_I(lines, 0, 0);
  EXPECT_EQ(Msg(), " A bad Block I-Type has been found");
  // The range is that of a real block, but of type V. The reader checks the marker itself and
  // leaves an empty table, so old values cannot pass for those of this block.
  Read_Block_F(lines, 7, 10);
  EXPECT_EQ(Msg(), " A bad Block F-Type has been found");
  EXPECT_TRUE(Block_Reals.empty());
  // An S block: fields 1 to 4 and 6 of its count line, and field 5 text lines; a text line
  // beyond the block's end fails with the S message and keeps what was copied.
  const auto s_lines = Lines({"SSSSSSSSSS", "       1       2       3       4       2       6", "first", "second",
                              "SSSSSSSSSS", "       0       0       0       0       3       0", "one", "two"});
  std::array<int, 5> values{};
  Read_Block_S(s_lines, 1, 4, values);
  EXPECT_FALSE(Numor_Error);
  // The fifth field is the number of text lines and is left out of values, so the last element is
  // field 6.
  EXPECT_EQ(values, (std::array<int, 5>{1, 2, 3, 4, 6}));
  ASSERT_EQ(Block_Text_Count, 2);
  EXPECT_EQ(Block_Text[1], ftext::Fixed("second", 80));
  // The count line promises three text lines and the block has two.
  Read_Block_S(s_lines, 5, 8, values);
  EXPECT_EQ(Msg(), " Impossible to read a line for this block!");
  EXPECT_EQ(ftext::Trim(Block_Text[1]), "two");
  Read_Block_S(s_lines, 3, 4, values);
  EXPECT_EQ(Msg(), " A bad Block S-Type has been found");
  EXPECT_EQ(values, (std::array<int, 5>{}));
  const std::vector<std::string> none = {"nothing", "here"};
  Count_Numor_Blocks(none, 2);
  Index_Numor_Blocks(none, 2);
  EXPECT_EQ(Block_Positions_Max, 0);
  // With no blocks the table of positions is empty, and Block_Position has to answer {0, 0}
  // without looking into it.
  EXPECT_EQ(Block_Position(1, 1), (std::array<int, 2>{0, 0}));
}

TEST(NumorBlocks, ValuesTextAndFields) {
  Numor_Writer w;
  // 100 characters take two lines of 80 columns, which the reads below rely on.
  w.A(std::string(80, 'x') + std::string(20, 'y'));
  w.F({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1.5e-7});
  w.I({1, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  w.J({100000, 2, 3, 4, 5, 6, 7, 8, 9});
  Count_Numor_Blocks(w.lines, static_cast<int>(w.lines.size()));
  Index_Numor_Blocks(w.lines, static_cast<int>(w.lines.size()));
  auto p = Block_Position(2, 1);
  // The length of the string passed in decides how much of the text comes back.
  std::string t80(80, ' '), t1024(1024, ' ');
  int c = 0;
  Read_Block_A(w.lines, p[0], p[1], t80, c);
  // The count is the 100 characters of the block, not the 80 that fit into t80.
  EXPECT_EQ(c, 100);
  EXPECT_EQ(t80, std::string(80, 'x'));
  Read_Block_A(w.lines, p[0], p[1], t1024, c);
  // In the long string a newline follows the 80 columns of a line, the padded last one too: 80 + 1
  // + 80 + 1 = 162.
  EXPECT_EQ(t1024.substr(0, 162), std::string(80, 'x') + "\n" + std::string(20, 'y') + std::string(60, ' ') + "\n");
  EXPECT_EQ(t1024[80 + 1 + 80], '\n');
  p = Block_Position(4, 1);
  Read_Block_F(w.lines, p[0], p[1]);
  ASSERT_EQ(Block_Real_Count, 12);
  EXPECT_FLOAT_EQ(Block_Reals[10], 11.0f);
  EXPECT_FLOAT_EQ(Block_Reals[11], -1.5e-7f);
  p = Block_Position(5, 1);
  Read_Block_I(w.lines, p[0], p[1]);
  EXPECT_EQ(Block_Ints, (std::vector<int>{1, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  p = Block_Position(6, 1);
  Read_Block_J(w.lines, p[0], p[1]);
  EXPECT_EQ(Block_Ints.size(), 9u);
  EXPECT_EQ(Block_Ints[0], 100000);
  // Implied decimals and letters in a field.
  const auto lines = Lines({"FFFFFFFFFF", "       2       0", "       150000000       2.5", "IIIIIIIIII",
                            "       3       0", "       1   abc       3"});
  Count_Numor_Blocks(lines, 6);
  Index_Numor_Blocks(lines, 6);
  Read_Block_F(lines, 1, 3);
  EXPECT_FALSE(Numor_Error);
  ASSERT_EQ(Block_Reals.size(), 2u);
  // 150000000 has no point, so its last eight digits are the fraction: 1.50000000.
  EXPECT_FLOAT_EQ(Block_Reals[0], 1.5f);
  EXPECT_FLOAT_EQ(Block_Reals[1], 2.5f);
  Read_Block_I(lines, 4, 6);
  EXPECT_TRUE(Numor_Error);
  // The line is counted from the top of the lines passed in, not from the start of the block, and
  // the columns are those of the second field of eight.
  EXPECT_EQ(Msg(), " A bad Block I-Type has been found: line 6, columns 9-16, '   abc  ' is no number");
  // A value so refused stays the numor's error: no later block clears it.
  Read_Block_F(lines, 1, 3);
  EXPECT_TRUE(Numor_Error);
  EXPECT_EQ(Msg(), " A bad Block I-Type has been found: line 6, columns 9-16, '   abc  ' is no number");
  // The blanks inside a field are nothing, in the values and in the count line alike.
  {
    // A refused value outlasts the reads after it, so the error has to be cleared here before this
    // part can see its own result.
    Reset_Numor_Error();
    const auto f = Lines({"FFFFFFFFFF", "   0 2         0", "   1.000 00E+00             2 .5"});
    Count_Numor_Blocks(f, 3);
    Index_Numor_Blocks(f, 3);
    Read_Block_F(f, 1, 3);
    EXPECT_FALSE(Numor_Error) << Msg();
    // Two values are expected because "0 2" in the count line is 2; in the same way "2 .5" becomes
    // 2.5.
    ASSERT_EQ(Block_Reals.size(), 2u);
    EXPECT_FLOAT_EQ(Block_Reals[0], 1.0f);
    EXPECT_FLOAT_EQ(Block_Reals[1], 2.5f);
  }
  // A field without a point has its last 8 digits before the exponent as the fraction, as
  // with no exponent: 12345678E+02 is 0.12345678E+02.
  for (const auto& [field, value] : std::vector<std::pair<const char*, float>>{
           {"    12345678E+02", 12.345678f}, {"  0.12345678E+02", 12.345678f}, {"        12345678", 0.12345678f},
           {"   -15000000E-01", -0.015f}}) {
    // Needed for each field, since an error from one would stay raised for the next.
    Reset_Numor_Error();
    const auto f = Lines({"FFFFFFFFFF", "       1       0", field});
    Count_Numor_Blocks(f, 3);
    Index_Numor_Blocks(f, 3);
    Read_Block_F(f, 1, 3);
    EXPECT_FALSE(Numor_Error) << field << ": " << Msg();
    ASSERT_EQ(Block_Reals.size(), 1u) << field;
    // For -15000000E-01 the fraction is -0.15, and the exponent then makes it -0.015.
    EXPECT_FLOAT_EQ(Block_Reals[0], value) << field;
  }
  // Fields the rule refuses, which a read of the format takes: a letterless exponent, a tab,
  // and a field whose characters without its blanks are no number.
  for (const char* field : {"    1.0000000-05", "\t1.00000000E+00", "  1.0 0.5E+00   "}) {
    Reset_Numor_Error();
    const auto f = Lines({"FFFFFFFFFF", "       1       0", field});
    Count_Numor_Blocks(f, 3);
    Index_Numor_Blocks(f, 3);
    Read_Block_F(f, 1, 3);
    EXPECT_TRUE(Numor_Error) << field;
    // The bad field is the first on the third line, so the message gives these columns whatever is
    // wrong inside them.
    EXPECT_NE(Msg().find("line 3, columns 1-16"), std::string::npos) << Msg();
  }
  Reset_Numor_Error();
  // Text lines that run past the block.
  const auto short_r = Lines({"RRRRRRRRRR", "       1       3", "only one"});
  int numor = 0, extra = 0;
  // The count line asks for three text lines, but the block ends after one. The read stops at the
  // block's last line and keeps what it has.
  Read_Block_R(short_r, 1, 3, numor, extra);
  EXPECT_EQ(Numor_Error_Message.substr(0, 43), "  Impossible to read a line for this block!");
  EXPECT_EQ(Block_Text.size(), 1u);   // the lines inside the block
}

// The values a block holds are its values: a count line that gives more or fewer than its
// lines hold is a bad block with an empty table, never one padded with zeros or cut.
TEST(NumorBlocks, CountsThatDisagreeWithTheValuesAreBadBlocks) {
  const std::string ten = "       1       2       3       4       5       6       7       8       9      10";
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::size_t values;   // the table of a good block; 0 for a bad one
  } cases[] = {
      {"whole lines", {"IIIIIIIIII", "      12       0", ten, "      11      12"}, 12},
      {"blank lines closing the block", {"IIIIIIIIII", "      12       0", ten, "      11      12", "", "  "}, 12},
      {"a value line fewer", {"IIIIIIIIII", "      12       0", ten}, 0},
      {"no value line", {"IIIIIIIIII", "      12       0"}, 0},
      {"one value fewer on the last line", {"IIIIIIIIII", "      12       0", ten, "      11"}, 0},
      {"one value fewer on a full line", {"IIIIIIIIII", "      12       0", ten.substr(0, 72), "      11      12"}, 0},
      {"one value more on the last line", {"IIIIIIIIII", "      12       0", ten, "      11      12      13"}, 0},
      {"a line more", {"IIIIIIIIII", "      12       0", ten, "      11      12", "      13"}, 0},
      {"a blank line among the values", {"IIIIIIIIII", "      12       0", ten, "", "      11      12"}, 0},
      {"text lines, then the values", {"IIIIIIIIII", "       2       1", "a text line", "       1       2"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The range runs to the last line given, so blank lines at the end belong to the block and
    // have to be accepted there.
    Read_Block_I(c.lines, 1, static_cast<int>(c.lines.size()));
    EXPECT_EQ(Block_Ints.size(), c.values);
    // Nothing resets the error inside this loop. An error in the form of a block is cleared by the
    // next read, unlike a refused value, and the good case after the bad ones depends on that.
    EXPECT_EQ(Numor_Error, c.values == 0);
    if (c.values == 0) EXPECT_EQ(Msg(), " A bad Block I-Type has been found");
    else EXPECT_EQ(Block_Ints.back(), static_cast<int>(c.values));
  }
  // F blocks, five values a line: a cut line of a frame's values.
  const auto f = Lines({"FFFFFFFFFF", "       6       0", "  1.00000000E+00  2.00000000E+00  3.00000000E+00",
                        "  6.00000000E+00"});
  // Six values need a line of five and a line of one, but the first line holds three. Taking the
  // four that are there would shift the later ones into wrong places.
  Read_Block_F(f, 1, 4);
  EXPECT_TRUE(Numor_Error);
  EXPECT_TRUE(Block_Reals.empty());
  EXPECT_EQ(Block_Real_Count, 0);
}

// ------------------------------------------------------------------ powder readers

std::string A1(const std::string& inst) { return inst + std::string(4 - inst.size(), ' ') + "24-Jun-15  user      local     "; }

// Pairs of place and value, the place counted from 1 as in the numor's header; the rest is 0. A
// place has to lie in 1 to n, as nothing checks it.
std::vector<double> F_Header(std::initializer_list<std::pair<int, double>> at, int n = 50) {
  std::vector<double> v(static_cast<std::size_t>(n), 0.0);
  for (auto& [k, x] : at) v[static_cast<std::size_t>(k - 1)] = x;
  return v;
}
// The same for the integer header, with 31 places unless told otherwise.
std::vector<long long> I_Header(std::initializer_list<std::pair<int, long long>> at, int n = 31) {
  std::vector<long long> v(static_cast<std::size_t>(n), 0);
  for (auto& [k, x] : at) v[static_cast<std::size_t>(k - 1)] = x;
  return v;
}

// R7A: two frames of 25 cells and two angles.
Numor_Writer R7A_Numor(int pixels = 25, int angles = 2, int header_pixels = 0) {
  // header_pixels 0 lets the header agree with the data. Another value makes the header claim a
  // number of cells that the data do not have.
  Numor_Writer w;
  w.R(4711);
  w.A(A1("R7A"));
  w.A("Silicon standard");
  w.S();
  // Place 5 is the number of angles in a frame, 7 the number of frames and 24 the number of cells.
  w.I(I_Header({{4, 1}, {5, angles}, {7, 2}, {24, header_pixels ? header_pixels : pixels}}));
  // Place 18 is the wavelength, and place 50 comes out as conditions[4].
  w.F(F_Header({{18, 1.594}, {46, 300}, {47, 301}, {48, 302}, {49, 0.5}, {50, 1.0}}));
  std::vector<long long> data;
  for (int j = 1; j <= 2; ++j) {
    data.push_back(1000 * j);   // monitor
    data.push_back(60000);      // time, ms
    // Angles are stored in thousandths of a degree: 10050 is 10.05. With monitor, time, two angles
    // and 25 cells a frame takes 29 values.
    for (int a = 0; a < angles; ++a) data.push_back(10000 + 50 * j + a);
    for (int k = 1; k <= pixels; ++k) data.push_back(100 * j + k);
  }
  w.I(data);
  return w;
}

TEST(PowderNumors, R7A) {
  const std::string f = Temp("r7a_004711");
  R7A_Numor().Save(f);
  Powder_Numor_Type r;
  // The name may have a leading blank and small letters; the record then holds it as R7A.
  Read_Powder_Numor(f, " r7a", r);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.numor, 4711);
  EXPECT_EQ(ftext::Trim(r.instrument), "R7A");
  EXPECT_EQ(ftext::Trim(r.header), "24-Jun-15     user      local");
  EXPECT_EQ(ftext::Trim(r.title), "Silicon standard");
  EXPECT_EQ(ftext::Trim(r.scan_type), "2theta");
  EXPECT_FLOAT_EQ(r.wavelength, 1.594f);
  EXPECT_FLOAT_EQ(r.conditions[4], 1.0f);
  ASSERT_EQ(r.counts_rows, 25);
  ASSERT_EQ(r.counts_cols, 2);
  // A count is 100 x frame + cell, so a wrong stride shows at once: cell 25 of frame 2 has to be
  // 225.
  EXPECT_EQ(r.cnt(1, 1), 101.0f);
  EXPECT_EQ(r.cnt(25, 2), 225.0f);
  EXPECT_FLOAT_EQ(r.fv(1, 2), 60.0f);
  EXPECT_FLOAT_EQ(r.fv(2, 2), 2000.0f);
  EXPECT_FLOAT_EQ(r.fv(3, 1), 10.05f);
  // Times are added, 60 + 60 seconds, while the monitor is the mean of the frames, (1000 + 2000) /
  // 2.
  EXPECT_FLOAT_EQ(r.time, 120.0f);
  EXPECT_FLOAT_EQ(r.monitor, 1500.0f);
  // Another size of frame is read with its own stride, inside the block.
  R7A_Numor(10, 3).Save(f);
  Read_Powder_Numor(f, "R7A", r);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(r.cnt(10, 2), 210.0f);
  EXPECT_FLOAT_EQ(r.fv(3, 2), 10.1f);
  // Header only: no tables, no sums.
  const bool yes = true;
  Read_Powder_Numor(f, "R7A", r, &yes);
  // r still held the tables of the read before; reading the header alone releases them and sets
  // the time back to 0.
  EXPECT_FALSE(r.counts_allocated());
  EXPECT_EQ(r.time, 0.0f);
  // The flag passed by address acts for one call, and the global is false again afterwards.
  EXPECT_FALSE(Header_Only);
}

TEST(PowderNumors, R7BLayoutsAndStep) {
  const std::string f = Temp("r7b");
  Powder_Numor_Type r;
  // The step depends on the numor: 0.2 for 102576 and 0.1 for the next one. The two neighbours pin
  // down where it changes.
  for (int numor : {102576, 102577}) {
    Numor_Writer w;   // layout b: 1, 2, 1, 1, 2
    w.R(numor);
    w.A(A1("R7B"));
    w.A("layout b");
    w.S();
    w.I(I_Header({{8, 5}}));
    w.F(F_Header({{18, 2.4}, {46, 10}}));
    // In this layout monitor, time and angle stand in front of the counts in the same block: 5000,
    // 30 seconds and 12 degrees.
    std::vector<long long> d = {5000, 30000, 12000};
    for (int k = 0; k < 1600; ++k) d.push_back(k);
    w.I(d);
    w.Save(f);
    Read_Powder_Numor(f, "R7B", r);
    ASSERT_FALSE(Numor_Error) << Msg();
    EXPECT_FLOAT_EQ(r.scan[1], numor == 102576 ? 0.2f : 0.1f);
    EXPECT_EQ(r.n_pixels, 1600);
    EXPECT_EQ(r.cnt(1600, 1), 1599.0f);
    EXPECT_FLOAT_EQ(r.scan[0], 12.0f);
    EXPECT_FLOAT_EQ(r.time, 30.0f);
    EXPECT_EQ(r.int_values[0], 5);
  }
  // Layout a: counts of another length than the header's are refused.
  Numor_Writer w;
  w.R(1234);
  w.A(A1("R7B"));
  w.A("layout a");
  w.S();
  w.I(I_Header({{5, 1}, {24, 4}}));
  w.F(F_Header({{7, 5.0}, {18, 2.4}}));
  w.F({20000, 9000, 77, 15000, 1});
  w.I({1, 2, 3});
  w.Save(f);
  Read_Powder_Numor(f, "R7B", r);
  EXPECT_EQ(Msg(), "Problem reading Counts in Numor:001234");
  // What was read before the counts stays in the record after a refusal, so a filled record is no
  // sign of a good read; Numor_Error is.
  EXPECT_FLOAT_EQ(r.time, 20.0f);
  EXPECT_FLOAT_EQ(r.fv(4, 1), 15.0f);
}

TEST(PowderNumors, R8BFramesAndR6Detectors) {
  const std::string f = Temp("r8b");
  Numor_Writer w;
  w.R(99);
  w.A(A1("R8B"));
  // 13 + 59 = 72 characters: the title ends there and the scan type begins in column 73.
  w.A(std::string("Nickel powder") + std::string(59, ' ') + "2theta  ");
  w.S();
  w.I(I_Header({{5, 1}, {7, 2}, {24, 3}}));
  w.F(F_Header({{18, 2.52}, {36, 4}, {37, 0.1}, {38, 60}}));
  for (int j = 1; j <= 2; ++j) {
    w.F({1000.0 * j, 500.0 * j, 7, 20000.0 + j});
    w.I({j, j + 1, j + 2});
  }
  w.Save(f);
  Powder_Numor_Type r;
  Read_Powder_Numor(f, "R8B", r);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(ftext::Trim(r.title), "Nickel powder");
  EXPECT_EQ(ftext::Trim(r.scan_type), "2theta");
  // Time is the sum, (1000 + 2000) ms = 3 s, and monitor the mean, (500 + 1000) / 2.
  EXPECT_FLOAT_EQ(r.time, 3.0f);
  EXPECT_FLOAT_EQ(r.monitor, 750.0f);
  EXPECT_FLOAT_EQ(r.fv(4, 2), 20.002f);
  EXPECT_EQ(r.cnt(3, 2), 4.0f);
  // More frames in the header than F blocks in the file: refused before any table is made.
  w.lines[0] = w.lines[0];
  Numor_Writer bad = w;
  Numor_Writer big;
  big.R(99);
  big.A(A1("R8B"));
  big.A("x");
  big.S();
  // Frames times cells does not fit into an int, and the file has no F block for even one frame.
  // The number of blocks has to be checked before a table of this size is asked for.
  big.I(I_Header({{5, 1}, {7, 2000000000}, {24, 2000000000}}));
  big.F(F_Header({}));
  big.Save(f);
  Read_Powder_Numor(f, "R8B", r);
  EXPECT_TRUE(Numor_Error);
  EXPECT_EQ(Msg().substr(0, 66), "Problem reading Time, Monitor, Counts, Angles parameters in Frame:");
  // The table from the good read before is gone as well.
  EXPECT_FALSE(r.counts_allocated());

  const std::string f6 = Temp("r6");
  Numor_Writer s;
  s.R(600);
  s.A(A1("r6"));
  // The title is what stands between "Title :" and "Subtitle".
  s.A("Title : Water at 300K  Subtitle: none");
  s.F(F_Header({{1, 4000}, {2, 30}, {5, 0.7}, {11, 1.5}, {12, 2.0}, {31, 9}}, 40));
  // The third of these values becomes conditions[0].
  s.F({290, 295, 300});
  for (int j = 1; j <= 8; ++j) s.I(std::vector<long long>(64, j));
  // The ninth detector lacks one cell, and the message names it. The eight read before it stay in
  // the record.
  s.I(std::vector<long long>(63, 9));
  s.Save(f6);
  Read_Powder_Numor(f6, "R6", r);
  EXPECT_EQ(Msg(), "Problem reading Counts for Detector 9 for R6 Instrument");
  EXPECT_EQ(ftext::Trim(r.title), " Water at 300K");   // leading blanks stay
  EXPECT_EQ(ftext::Trim(r.instrument), "R6");
  EXPECT_FLOAT_EQ(r.conditions[0], 300.0f);
  EXPECT_FLOAT_EQ(r.fv(3, 1), 1.5f);
  EXPECT_EQ(r.cnt(64, 8), 8.0f);
  const bool yes = true;
  Read_Powder_Numor(f6, "R6", r, &yes);
  // With the header alone the short block is not looked at, so the same file gives no error. The
  // table still has its full shape of 64 by 9, whereas R7A and R52 then have no counts table.
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(r.counts_rows, 64);
  EXPECT_EQ(r.counts_cols, 9);
}

TEST(PowderNumors, R52TitleAndStep) {
  const std::string f = Temp("r52");
  Numor_Writer w;
  w.R(12345);
  w.A(A1("R52"));
  std::string a2 = "Title : vanadium rod Local contact";
  // The padding fills the first line of 80 columns, so SAMPLE begins the second.
  a2 += std::string(80 - a2.size(), ' ') + "SAMPLE             : V  Experimentalist";
  w.A(a2);
  w.S();
  w.F(F_Header({{4, 0.5}}, 5));
  // Blocks are found by their order, so blocks 2 to 4 have to be there for the monitor to be in
  // the fifth and the start angle in the sixth.
  for (int k = 2; k <= 4; ++k) w.F({1});
  w.F(F_Header({{51, 1e6}, {52, 600}}, 52));
  w.F(F_Header({{2, 4}, {3, 5}, {4, 6}, {5, 1.5}}, 5));
  w.J(std::vector<long long>(1600, 3));
  w.Save(f);
  Powder_Numor_Type r;
  Read_Powder_Numor(f, "R52", r);
  ASSERT_FALSE(Numor_Error) << Msg();
  // The sample name is put in front of the title: " V", "--", " vanadium rod".
  EXPECT_EQ(ftext::Trim(r.title), " V-- vanadium rod");   // leading blanks stay
  EXPECT_FLOAT_EQ(r.scan[1], 0.1f);
  EXPECT_FLOAT_EQ(r.scan[0], 1.5f);
  EXPECT_FLOAT_EQ(r.monitor, 1e6f);
  EXPECT_FLOAT_EQ(r.wavelength, 0.5f);
  const bool yes = true;
  Read_Powder_Numor(f, "r52", r, &yes);
  // The number of cells and the step are set together with the counts, so reading the header alone
  // leaves both at 0 and drops those of the read before.
  EXPECT_EQ(r.n_pixels, 0);
  EXPECT_EQ(r.scan[1], 0.0f);
  EXPECT_FALSE(r.counts_allocated());
}

TEST(PowderNumors, DispatchAndRefusals) {
  Powder_Numor_Type r;
  // An empty file name or a blank instrument name ends the call quietly, without an error.
  Read_Powder_Numor("", "R7A", r);
  EXPECT_FALSE(Numor_Error);
  Read_Powder_Numor("x", "  ", r);
  EXPECT_FALSE(Numor_Error);
  // The ending of the file name decides, before the file is opened, and both kinds of path
  // separator are understood.
  Read_Powder_Numor("c:\\data\\001234.Z", "R7A", r);
  EXPECT_EQ(Msg(), " Numor file is compressed. Please uncompress the numor before to use this routine");
  Read_Powder_Numor("/data/001234.Z", "R7A", r);
  EXPECT_TRUE(Numor_Error);
  Read_Powder_Numor(Temp("dir.Z") + "/missing", "R7A", r);   // ".Z" in the directory part
  EXPECT_EQ(Msg(), " Problems trying to read the Numor for R7A Instrument in file " + Temp("dir.Z") + "/missing");
  Read_Powder_Numor("x", "d1b ", r);
  EXPECT_EQ(Msg(), " Not Implemented for the Powder Instrument name: d1b");
  // The wrong instrument's reader refuses the layout.
  const std::string f = Temp("r7a_as_r52");
  // One R7A file goes to two other readers. Both refuse it by its blocks, and R52's message also
  // names the file.
  R7A_Numor().Save(f);
  Read_Powder_Numor(f, "R52", r);
  EXPECT_EQ(Msg(), "This numor: " + f + " does not correspond with R52 Format");
  Read_Powder_Numor(f, "R8B", r);
  EXPECT_EQ(Msg(), "This numor does not correspond to R8B Format");
  // R7A whose step table does not match its header.
  R7A_Numor(25, 2, 24).Save(f);
  Read_Powder_Numor(f, "R7A", r);
  EXPECT_EQ(Msg(), "Counts problems in Numor format for R7A Instrument");
  EXPECT_EQ(Numor_Digits(1234), "001234");
  // Seven digits do not fit into the six of a file name. Stars take their place, since a cut
  // number would name another numor.
  EXPECT_EQ(Numor_Digits(1234567), "******");
}

}  // namespace
}  // namespace gemlat
