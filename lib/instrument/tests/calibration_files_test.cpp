// Detector calibration files of R7A, R8B, R6 and R52.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/instrument/calibration_files.h"

namespace fs = std::filesystem;

namespace {

// Writes small calibration texts to temporary files, reads them with Read_Calibration_File and
// checks the positions, efficiencies and active cells that come back. Row and R8B_File build the
// numeric blocks, and File stores a text and returns the path handed to the reader. Results arrive
// partly in the Calibration_Type argument and partly in the globals Numor_Error,
// Numor_Error_Message, Calibration_Read and Cell_Order, so they are checked before the next read.
// Effic and Active take the cell first and the detector second, both from 1, while positions
// counts from 0.
std::string File(const std::string& name, const std::string& text) {
  const fs::path p = fs::temp_directory_path() / ("calib_" + std::to_string(getpid()) + "_" + name);
  std::ofstream(p) << text;
  return p.string();
}

std::string Row(int n, float first, float step) {
  std::ostringstream o;
  for (int i = 0; i < n; ++i) o << first + step * i << " ";
  return o.str();
}

TEST(Calibration, R7A) {
  gemlat::Calibration_Type c;
  // The minus sign is glued to the first number of the efficiency row, so the row reads -1 1 1 ...
  // and detector 1 alone is negative. The positions run from 10 in steps of 6, the last being 10 +
  // 6 * 24 = 154.
  const std::string good = File("r7a.cal", "R7A calibration\nline two\n" + Row(25, 10, 6) + "\n-" + Row(25, 1.0f, 0.0f) + "\n");   // detector 1 at -1: inactive
  gemlat::Read_Calibration_File(good, "r7a", c);
  ASSERT_FALSE(gemlat::Numor_Error) << gemlat::Numor_Error_Message;
  EXPECT_TRUE(gemlat::Calibration_Read);
  EXPECT_EQ(c.num_det, 25);
  EXPECT_FLOAT_EQ(c.positions[24], 154.0f);
  EXPECT_FLOAT_EQ(c.Effic(1, 1), -1.0f);
  EXPECT_FALSE(c.Active(1, 1));
  EXPECT_TRUE(c.Active(1, 2));
  // One position too few (24 of 25) has to be refused, even though the efficiency row after it is
  // complete.
  const std::string short_line = File("r7a_short.cal", "a\nb\n" + Row(24, 10, 6) + "\n" + Row(25, 1, 0) + "\n");
  gemlat::Read_Calibration_File(short_line, "R7A", c);
  EXPECT_TRUE(gemlat::Numor_Error);
  EXPECT_FALSE(gemlat::Calibration_Read);
  EXPECT_EQ(gemlat::Numor_Error_Message.rfind(" Problems reading Positions of Detectors for R7A Instrument", 0), 0u) << gemlat::Numor_Error_Message;
  // The name may be in either case but is not trimmed: with a leading blank the same good file
  // ends in the general message, which quotes the name with its blank.
  gemlat::Read_Calibration_File(good, " R7A", c);
  EXPECT_EQ(gemlat::Numor_Error_Message.rfind(" Problems reading Calibration File for  R7A Instrument", 0), 0u) << gemlat::Numor_Error_Message;
}

// Builds 128 angles, 64 zone lines (one per detector pair) and 128 efficiency blocks. A non-empty
// zones_extra must be one whole line with its newline: it takes the place of the first zone line,
// so the loop then starts at 2 and the total stays 64.
std::string R8B_File(const std::string& zones_extra = "", int short_detector = 0) {
  std::ostringstream o;
  o << "R8B calibration\nangles\n";
  for (int l = 0; l < 21; ++l) o << Row(6, -1.25f * (6 * l), -1.25f) << "\n";
  o << Row(2, -1.25f * 126, -1.25f) << "\nzones\n" << zones_extra;
  for (int p = zones_extra.empty() ? 1 : 2; p <= 64; ++p) o << "1 128 129 256\n";
  o << "efficiencies\n";
  for (int d = 1; d <= 128; ++d) {
    // The short detector loses one line of six but keeps its closing line of two, which then lands
    // in cells 121 and 122 instead of 127 and 128.
    const int lines = d == short_detector ? 20 : 21;
    for (int l = 0; l < lines; ++l) o << Row(6, 1.0f + 6 * l, 1.0f) << "\n";
    o << Row(2, 127, 1) << "\n";
  }
  return o.str();
}

TEST(Calibration, R8B) {
  gemlat::Calibration_Type c;
  gemlat::Read_Calibration_File(File("r8b.cal", R8B_File("10 120 140 250\n", 3)), "R8B", c);
  ASSERT_FALSE(gemlat::Numor_Error) << gemlat::Numor_Error_Message;
  EXPECT_FLOAT_EQ(c.positions[127], -1.25f * 127);
  // Zones: cells 10-120 of detector 1 and 257-250 .. 257-140 = 7-117 of detector 2.
  EXPECT_FALSE(c.Active(9, 1));
  EXPECT_TRUE(c.Active(10, 1));
  EXPECT_TRUE(c.Active(120, 1));
  EXPECT_FALSE(c.Active(121, 1));
  EXPECT_FALSE(c.Active(6, 2));
  EXPECT_TRUE(c.Active(7, 2));
  EXPECT_TRUE(c.Active(117, 2));
  EXPECT_FALSE(c.Active(118, 2));
  // Efficiencies: odd detectors in file order, even ones reversed; a detector ended after
  // 20 lines of six keeps zeros in its last cells.
  EXPECT_FLOAT_EQ(c.Effic(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(c.Effic(1, 2), 128.0f);
  EXPECT_FLOAT_EQ(c.Effic(128, 2), 1.0f);
  EXPECT_FLOAT_EQ(c.Effic(122, 3), 128.0f);
  EXPECT_FLOAT_EQ(c.Effic(123, 3), 0.0f);
  // The zone alone decides here: an efficiency of zero left by the short block does not make the
  // cell inactive, unlike a negative one in the R7A file.
  EXPECT_TRUE(c.Active(123, 3));
  // A zone out of the cells, or a bound beyond the range of int (which used to be converted
  // to int before its test), is refused.
  for (const char* zone : {"10 120 128 250\n", "2.56E+33 120 129 250\n", "10 120 129 -3E+12\n", "10.5 120 129 250\n"}) {
    SCOPED_TRACE(zone);
    gemlat::Read_Calibration_File(File("r8b_bad.cal", R8B_File(zone)), "R8B", c);
    EXPECT_TRUE(gemlat::Numor_Error);
    EXPECT_EQ(gemlat::Numor_Error_Message.rfind(" Problems reading active zones for Detectors in R8B Instrument", 0), 0u) << gemlat::Numor_Error_Message;
  }
}

TEST(Calibration, R6AndR52) {
  gemlat::Calibration_Type c;
  std::ostringstream r6;
  r6 << "R6 calibration\nangles\n";
  // A note and an empty line before detector 4 must be skipped without upsetting the count of nine
  // angles.
  for (int d = 1; d <= 9; ++d) r6 << (d == 4 ? "   # a note\n\n" : "") << d << " " << 15.0 * d << "\n";
  // Each line holds detector, cell and value, the reverse of the argument order of Effic: "9 64
  // -2" is checked as cell 64 of detector 9.
  r6 << "efficiencies\n1 1 0.5\n9 64 -2\n";
  gemlat::Read_Calibration_File(File("r6.cal", r6.str()), "R6", c);
  ASSERT_FALSE(gemlat::Numor_Error) << gemlat::Numor_Error_Message;
  EXPECT_FLOAT_EQ(c.positions[8], 135.0f);
  EXPECT_FLOAT_EQ(c.Effic(1, 1), 0.5f);
  EXPECT_FALSE(c.Active(64, 9));
  gemlat::Read_Calibration_File(File("r6_bad.cal", "angles\n1 15 3\n"), "R6", c);
  EXPECT_TRUE(gemlat::Numor_Error);

  // The count comes from the parentheses in the title, and the positions may be split over lines
  // and by commas. The stored efficiency is the reciprocal of the value in the file, 2.0 giving
  // 0.5 and 4 giving 0.25, while 0 marks the cell inactive.
  gemlat::Read_Calibration_File(File("r52.cal", "Calibration of (4) cells\n30.0 10.0, 20.0\n40.0\n2.0 0 1 4\n"), "R52",
                                c);
  ASSERT_FALSE(gemlat::Numor_Error) << gemlat::Numor_Error_Message;
  EXPECT_EQ(c.num_det, 4);
  EXPECT_FLOAT_EQ(c.Effic(1, 1), 0.5f);
  EXPECT_FALSE(c.Active(1, 2));
  EXPECT_FLOAT_EQ(c.Effic(1, 4), 0.25f);
  // Cell numbers by rising angle: 10 is cell 2, 20 is cell 3, 30 is cell 1 and 40 is cell 4.
  EXPECT_EQ(gemlat::Cell_Order, (std::vector<int>{2, 3, 1, 4}));
  gemlat::Read_Calibration_File(File("r52_bad.cal", "no count here\n1 2\n"), "R52", c);
  EXPECT_TRUE(gemlat::Numor_Error);
  EXPECT_NE(gemlat::Numor_Error_Message.find("Problem reading the number of points of the R52 detector"), std::string::npos);
}

}  // namespace
