// Storing a wavelength and UB matrix into an instrument file, and the instrument written in
// file form (which reads back) and as a report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/instrument/instrument_state.h"
#include "lib/instrument/instrument_update.h"
#include "lib/instrument/numor_records.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

namespace fs = std::filesystem;

// Checks that an instrument file survives having a new wavelength and UB matrix stored in it, and
// that the current instrument can be written out and read back unchanged. The tests work through
// the globals Current_Instrument, Current_Orientation and Numor_Error, which the fixture resets
// before each test. Put and Slurp move whole files as bytes, so comparisons catch a change in
// blanks or line ends. Written sends the current instrument through a numbered unit to a file with
// a fixed name, which later steps open again by that name.
std::string Msg() { return std::string(ftext::Trim(Numor_Error_Message)); }
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Temp(const std::string& name) {
  const fs::path d = fs::temp_directory_path() / "rvs_instrument_update";
  fs::create_directories(d);
  return (d / name).string();
}

void Put(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Longer than the 120 columns the reader takes in, so an update that rewrote the file from lines
// cut by the reader would lose its tail.
const std::string kLong = "INFO " + std::string(130, 'x') + " end of a long line";
// The WAVE line is indented and ends in a note, to show what an update keeps of it: the indent
// stays, while the rest after the keyword is replaced.
const std::string kFile = "! D19-like test instrument\n" + kLong +
                          "\nNAME  Testdiff\nGEOM 2 4C-Diff\n   WAVE   1.54 ! copper\nDIM_XY 64.0 64.0 4 2\n"
                          "UBMAT\n 0.1 0 0\n 0 0.1 0\n 0 0 0.1\nNUM_ANG 1\nANG_LIMITS\n  2Theta 2.0 130.0 0.0\n";

class InstrumentFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Set_Default_Instrument();
    Reset_Numor_Error();
  }
};

TEST_F(InstrumentFile, UpdateKeepsEveryOtherLineWholeAndABackupOfTheOld) {
  const std::string p = Temp("update.instr");
  Put(p, kFile);
  // A backup left by an earlier run would let the check of the .bak file pass without a new one
  // being made.
  fs::remove(p + ".bak");
  // The one element off the diagonal, 0.01 in the third row and first column, would show up in the
  // first row if rows and columns were swapped.
  const Mat3f ub = {{{0.2f, 0, 0}, {0, 0.25f, 0}, {0.01f, 0, 0.125f}}};
  Update_Instrm_File(p, ub, 0.8123456f);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(Slurp(p + ".bak"), kFile);
  const std::string want = "! D19-like test instrument\n" + kLong +
                           "\nNAME  Testdiff\nGEOM 2 4C-Diff\n   WAVE    0.81235\nDIM_XY 64.0 64.0 4 2\n"
                           "UBMAT\n   0.2000000   0.0000000   0.0000000\n   0.0000000   0.2500000   0.0000000\n"
                           "   0.0100000   0.0000000   0.1250000\nNUM_ANG 1\nANG_LIMITS\n  2Theta 2.0 130.0 0.0\n";
  EXPECT_EQ(Slurp(p), want);
  // The update also sets the orientation in memory, at full precision: 0.8123456 stays there,
  // while the file holds it with five decimals as 0.81235, which is what the later read returns.
  EXPECT_TRUE(Current_Orientation.is_set);
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 0.8123456f);
  EXPECT_FLOAT_EQ(Current_Orientation.ub[2][0], 0.01f);
  // The file reads back with the new values.
  Read_Current_Instrm(p);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(T(Current_Instrument.info), std::string(80, 'x'));   // its first 120 columns, as always
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 0.81235f);
  EXPECT_FLOAT_EQ(Current_Orientation.ub[1][1], 0.25f);
}

TEST_F(InstrumentFile, RefusedUpdatesChangeNothing) {
  const std::string p = Temp("refused.instr");
  const Mat3f ub = {{{0.2f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.125f}}};
  // One refused update: the file's text, the matrix to store and the message expected, without its
  // trailing blanks.
  struct Case {
    std::string text;
    Mat3f ub;
    std::string message;
  };
  // The second case has a UBMAT line with two rows instead of three. The singular matrix has a
  // second row twice the first, so its determinant is zero, and it is refused although the file
  // itself is good.
  const Case cases[] = {
      {"NAME x\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n", ub, "Error updating the file: " + p + ", it has no WAVE line"},
      {"WAVE 1.0\nUBMAT\n1 0 0\n0 1 0\n", ub, "Error updating the file: " + p + ", it has no UBMAT line followed by three rows"},
      {"WAVE 1.0\nWAVE_LIMITS 1 2\n", ub, "Error updating the file: " + p + ", it has no UBMAT line followed by three rows"},
      {kFile, Mat3f{{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}}, "Singular UB or Setting Matrix"},
      {"", ub, "Error opening the file: " + p + " => ZERO lines found!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Put(p, c.text);
    fs::remove(p + ".bak");
    // A copy, not a reference, since Current_Orientation is the global that a refused update must
    // leave alone.
    const UB_Orientation_Type before = Current_Orientation;
    Reset_Numor_Error();
    Update_Instrm_File(p, c.ub, 0.5f);
    EXPECT_EQ(Msg(), c.message);
    EXPECT_EQ(Slurp(p), c.text);
    // The backup must not be made before the checks have passed; otherwise a refused call would
    // leave a .bak behind.
    EXPECT_FALSE(fs::exists(p + ".bak"));
    EXPECT_EQ(Current_Orientation.ub, before.ub);
  }
  // With no current instrument even a good file and matrix are refused. The flag is global, hence
  // its return to true at the end.
  Current_Instrument_Set = false;
  Put(p, kFile);
  Update_Instrm_File(p, ub, 0.5f);
  EXPECT_EQ(Msg(), " Current Instrument not set! (call subroutine: Read_Current_Instrm)");
  EXPECT_FALSE(fs::exists(p + ".bak"));
  Current_Instrument_Set = true;
}

// Writes the current instrument in file form or as a report and returns the path. The unit is
// closed before returning, so the text is complete when the caller reads it, and "replace"
// discards what an earlier call left under the same name.
std::string Written(bool file_form) {
  const std::string p = Temp(file_form ? "written.instr" : "report.txt");
  units::Open(44, p, {"replace", "write"});
  Write_Current_Instrument(44, file_form);
  units::Close(44);
  return p;
}

TEST_F(InstrumentFile, BothFormsOfTheDefaultInstrument) {
  EXPECT_EQ(Slurp(Written(true)), Slurp(std::string(RVS_TEST_DATA) + "/golden/default_4c.instr"));
  EXPECT_EQ(Slurp(Written(false)), Slurp(std::string(RVS_TEST_DATA) + "/golden/default_4c_report.txt"));
}

// What the file form writes is what the reader reads back.
TEST_F(InstrumentFile, TheFileFormReadsBack) {
  // A reference to the global, so after Read_Current_Instrm it shows the values just read; want
  // below is the copy to compare them with.
  Diffractometer_Type& in = Current_Instrument;
  // The detector type already carries the words "ipsd 3" while the ipsd field holds 3 as well, so
  // a writer that added its own clause regardless would put it in the file twice.
  ftext::Assign(in.det_type, "Flat_rect ipsd 3");
  in.ipsd = 3;
  in.number_disp = 1;
  ftext::Assign(in.disp_names[0], "Zsample");
  in.disp_limits[0] = {-5.0f, 5.0f};
  in.disp_offsets[0] = 0.25f;
  in.det_alphas[5] = 0.875f;
  const Diffractometer_Type want = in;
  const UB_Orientation_Type want_o = Current_Orientation;
  const std::string p = Written(true);
  const std::string text = Slurp(p);
  EXPECT_EQ(text.find("ipsd"), text.rfind("ipsd"));   // one clause
  // Overwrites the instrument with the Laue default, so that the values checked below can only
  // come from the file.
  Set_Default_Instrument(true);   // something else first
  Read_Current_Instrm(p);
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(in.name, want.name);
  EXPECT_EQ(in.ipsd, 3);
  EXPECT_EQ(T(in.det_type), "Flat_rect ipsd 3");
  EXPECT_EQ(in.horiz_pxel, 32);
  EXPECT_EQ(in.number_ang, 4);
  EXPECT_EQ(T(in.ang_names[3]), "Phi");
  EXPECT_EQ(in.ang_limits[3], want.ang_limits[3]);
  EXPECT_EQ(T(in.disp_names[0]), "Zsample");
  EXPECT_FLOAT_EQ(in.disp_offsets[0], 0.25f);
  EXPECT_EQ(in.det_alphas, want.det_alphas);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Current_Orientation.ub[i][j], want_o.ub[i][j], 1e-7f);
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 0.71f);

  // Laue: the wavelength band survives, and there is no UB block.
  const std::array<float, 2> band = {0.85f, 4.25f};
  Set_Default_Instrument(true, band);
  const std::string laue = Slurp(Written(true));
  EXPECT_EQ(laue.find("UBMAT"), std::string::npos);
  EXPECT_EQ(laue.find("LAMBDA"), std::string::npos);
  // Goes back to the instrument with a single wavelength before reading, so the band has to come
  // from the file.
  Set_Default_Instrument();
  Read_Current_Instrm(Temp("written.instr"));
  ASSERT_FALSE(Numor_Error) << Msg();
  EXPECT_FLOAT_EQ(in.lambda_min, 0.85f);
  EXPECT_FLOAT_EQ(in.lambda_max, 4.25f);

  // No angular motors: no limit block, and the file reads back.
  Set_Default_Instrument();
  // With zero motors the writer must leave out the whole ANG_LIMITS block, and the reader must
  // accept a file without it.
  in.number_ang = 0;
  const std::string none = Slurp(Written(true));
  EXPECT_EQ(none.find("ANG_LIMITS"), std::string::npos);
  Read_Current_Instrm(Temp("written.instr"));
  EXPECT_FALSE(Numor_Error) << Msg();
  EXPECT_EQ(in.number_ang, 0);
}

TEST_F(InstrumentFile, LaueReportHasTheBandAndNoWavelength) {
  Set_Default_Instrument(true);
  const std::string r = Slurp(Written(false));
  // A Laue default made without a band gets 0.7 to 5.5 Angstroms, printed with three decimals.
  EXPECT_NE(r.find("  LAMBDA_MIN:    0.700 Angstroms\n  LAMBDA_MAX:    5.500 Angstroms\n"), std::string::npos) << r;
  EXPECT_EQ(r.find("WAVELENGTH"), std::string::npos);
}

}  // namespace
}  // namespace gemlat
