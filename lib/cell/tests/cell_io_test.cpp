/*
 * Checks the printed cell report line by line and the binary cell record byte by byte. The report
 * is caught by redirecting output unit 6 into a vector of strings, so column positions and field
 * widths count as much as the numbers. The binary test writes a cell through a numbered unit,
 * inspects the raw file, reads it back, then cuts the file short to see what a failed read leaves
 * behind.
 */
#include "lib/cell/cell_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/units/units.h"

namespace gemlat {
namespace {

namespace fs = std::filesystem;

// The sink holds a reference to the local vector, so it must be cleared before returning;
// otherwise later output on unit 6 would write into a destroyed object.
std::vector<std::string> Capture(const Cell_Type& c) {
  std::vector<std::string> lines;
  units::Set_Output_Sink(6, [&](std::string_view text, bool) { lines.emplace_back(text); });
  Write_Cell_Metrics(c);
  units::Set_Output_Sink(6, {});
  return lines;
}

TEST(CellReport, CubicCell) {
  Cell_Type c;
  Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, c, 'A');
  const auto l = Capture(c);
  // A fatal check, because the lines below index the vector directly.
  ASSERT_EQ(l.size(), 36u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], "        Metric information:");
  EXPECT_EQ(l[6], "         a =       5.0000      b =       5.0000      c =       5.0000");
  EXPECT_EQ(l[7], "     alpha =       90.000   beta =       90.000  gamma =       90.000");
  EXPECT_EQ(l[8], "                        Direct Cell Volume =     125.0000");
  EXPECT_EQ(l[12], "         a*=     0.200000      b*=     0.200000      c*=     0.200000");
  EXPECT_EQ(l[14], "                    Reciprocal Cell Volume =   0.00800000");
  EXPECT_EQ(l[19], "     25.0000      0.0000      0.0000          0.040000    0.000000    0.000000");
  EXPECT_EQ(l[23], " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   ");
  // Rounded zeros may carry the sign of a tiny negative value.
  EXPECT_EQ(l[27].substr(0, 54), "      5.0000      0.0000      0.0000          0.200000");
  // The first 54 characters hold four numbers; the remaining two fields of 12 are checked by
  // length alone.
  EXPECT_EQ(l[27].size(), 78u);
  EXPECT_EQ(l[33].substr(0, 54), "    0.200000    0.000000    0.000000            5.0000");
  EXPECT_EQ(l[33].size(), 78u);
  EXPECT_EQ(l[32], "                BL_M                                      BL_Minv  ");
}

TEST(CellReport, FrameTextAndOverflow) {
  Cell_Type c;
  Set_Cell_From_Params({300, 300, 300}, {90, 90, 90}, c);
  const auto l = Capture(c);
  ASSERT_EQ(l.size(), 36u);
  EXPECT_EQ(l[23], " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
  // 300^3 = 27000000.0000 needs 13 characters, one more than the field has, so it is filled with
  // asterisks.
  EXPECT_EQ(l[8], "                        Direct Cell Volume = ************");
}

TEST(CellBinary, RoundTripAndShortFile) {
  const fs::path dir = fs::temp_directory_path() / "rvs_cell_io_test";
  fs::create_directories(dir);
  const std::string file = (dir / "cell.bin").string();
  Cell_Type c;
  Vec3f sl{0.001f, 0.002f, 0.003f}, sa{0.01f, 0.02f, 0.03f};
  Set_Cell_From_Params({5.1f, 7.3f, 9.2f}, {81, 97, 104}, c, 'A', &sl, &sa);
  // Nonzero codes make it visible later that the record leaves them out.
  c.Param_Codes = {1, 2, 3, 4, 5, 6};
  units::Open_Options w;
  w.access = "stream";
  w.form = "unformatted";
  w.action = "write";
  w.status = "replace";
  ASSERT_EQ(units::Open(41, file, w), 0);
  Write_Bin_Cell(c, 41);
  units::Close(41);
  // 74 four-byte values and one frame character: 74 * 4 + 1 = 297, with no record markers.
  EXPECT_EQ(fs::file_size(file), 297u);
  {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes[296], 'A');
    float f;
    std::memcpy(&f, bytes.data() + 72 + 4, 4);  // GD(2,1)
    EXPECT_EQ(f, c.GD[1][0]);
    // Matrices are stored by columns: 12 bytes skip the three elements of column 1, landing on row
    // 1 of column 2. This element tells the two orders apart, since its mirror [1][0] is zero in
    // this frame.
    std::memcpy(&f, bytes.data() + 144 + 12, 4);  // Cr_Orth_cel(1,2)
    EXPECT_EQ(f, c.Cr_Orth_cel[0][1]);
  }
  units::Open_Options r = w;
  r.action = "read";
  r.status = "old";
  Cell_Type back;
  bool ok = false;
  ASSERT_EQ(units::Open(42, file, r), 0);
  Read_Bin_Cell(back, 42, ok);
  units::Close(42);
  EXPECT_TRUE(ok);
  EXPECT_EQ(back.Lengths, c.Lengths);
  EXPECT_EQ(back.Angles_Std, c.Angles_Std);
  EXPECT_EQ(back.GR, c.GR);
  EXPECT_EQ(back.BL_Minv, c.BL_Minv);
  EXPECT_EQ(back.Recip_Volume, c.Recip_Volume);
  EXPECT_EQ(back.Cartesian_Frame, 'A');
  EXPECT_EQ(back.Param_Codes[0], 0);  // not stored

  // The cut at byte 200 falls after the lengths but before the frame character at byte 296. The
  // read must turn ok from true to false, keep what it got and leave the frame alone.
  fs::resize_file(file, 200);
  Cell_Type part;
  part.Cartesian_Frame = 'Q';
  ASSERT_EQ(units::Open(43, file, r), 0);
  Read_Bin_Cell(part, 43, ok);
  units::Close(43);
  EXPECT_FALSE(ok);
  EXPECT_EQ(part.Lengths, c.Lengths);  // read before the end
  EXPECT_EQ(part.Cartesian_Frame, 'Q');
  fs::remove_all(dir);
}

}  // namespace
}  // namespace gemlat
