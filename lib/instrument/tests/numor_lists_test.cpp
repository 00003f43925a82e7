// Adding powder numors into one pattern.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/instrument/numor_lists.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

// The sums below rest on the numbers set here: start angle 10, step 0.1, monitor 500 and time 30.
// The number of cells follows from the length of counts, so a shorter list makes a shorter numor.
Powder_Numor_Type One_Frame(const char* inst, int numor, std::vector<float> counts, float wave = 1.5f) {
  Powder_Numor_Type r;
  ftext::Assign(r.instrument, inst);
  ftext::Assign(r.title, "Nickel");
  ftext::Assign(r.header, "24-Jun-15");
  r.numor = numor;
  r.n_pixels = static_cast<int>(counts.size());
  r.n_frames = 1;
  r.scan = {10.0f, 0.1f, 0};
  r.monitor = 500;
  r.time = 30;
  r.wavelength = wave;
  // Allocate_Counts sets the shape of the table. The assignment after it brings a vector of the
  // same length, n_pixels times 1, so shape and data stay in step.
  Allocate_Counts(r, r.n_pixels, 1);
  r.counts = counts;
  return r;
}

// Trim takes the padding off the end of the fixed-width title but keeps blanks at its front, which
// is why some expected titles below begin with two blanks.
std::string Title(const Diffraction_Pattern_Type& p) { return std::string(ftext::Trim(p.title)); }

TEST(AddNumors, SumOfOneFrameAndNormalisation) {
  std::vector<Powder_Numor_Type> l = {One_Frame("R52", 1234, {4, 9, 1})};
  Diffraction_Pattern_Type p;
  // The second argument is the number of list entries to look at, and the flags select among them.
  // Without a norm the counts come through with factor 1.
  Add_Powder_Numors(l, 1, {true}, p);
  ASSERT_FALSE(Numor_Error);
  ASSERT_EQ(p.npts, 3);
  // Third point of a grid that starts at 10 with step 0.1: 10 + 2 x 0.1.
  EXPECT_FLOAT_EQ(p.x[2], 10.2f);
  EXPECT_EQ(p.y, (std::vector<float>{4, 9, 1}));
  // sigma holds variances, not deviations: a plain count is its own variance, so 4, 9, 1 stand in
  // both tables.
  EXPECT_EQ(p.sigma, p.y);
  // The two numbers are the first and the last numor added, right-aligned in eight columns, so a
  // single numor appears twice.
  EXPECT_EQ(Title(p), "Nickel, Instr: R52, Header:24-Jun-15  Numors added from    1234 to    1234");
  EXPECT_EQ(ftext::Trim(p.scattering_variable), "2theta");
  // norm 1000 on a monitor of 500 doubles y and quadruples the variances; the limits are
  // those of the normalised values.
  l.push_back(One_Frame("R52", 1235, {1, 1, 1}, 1.55f));
  const float norm = 1000;
  // The monitors add up to 500 + 500 = 1000, which equals the norm, so y is the plain sum 4 + 1, 9
  // + 1, 1 + 1. The wavelengths 1.5 and 1.55 differ by 0.05, which is still accepted.
  Add_Powder_Numors(l, 2, {true, true}, p, &norm);
  ASSERT_FALSE(Numor_Error);
  EXPECT_EQ(p.y, (std::vector<float>{5, 10, 2}));   // monitor 1000: factor 1
  // A negative norm is a time instead of a monitor. The first numor alone has time 30, so the
  // factor is 120 / 30 = 4 and y becomes 16, 36, 4.
  const float by_time = -120;
  Add_Powder_Numors(l, 2, {true, false}, p, &by_time);
  EXPECT_EQ(p.y, (std::vector<float>{16, 36, 4}));
  // Variances grow with the square of the factor: 16 x 4, 16 x 9, 16 x 1. The monitor is scaled
  // once, 500 x 4 = 2000.
  EXPECT_EQ(p.sigma, (std::vector<float>{64, 144, 16}));
  EXPECT_FLOAT_EQ(p.norm_monitor, 2000.0f);
  EXPECT_FLOAT_EQ(p.ymax, 36.0f);
  EXPECT_FLOAT_EQ(p.ymin, 4.0f);
  // Refusals: wavelengths 0.2 apart; a numor shorter than the first.
  l[1].wavelength = 1.7f;
  Add_Powder_Numors(l, 2, {true, true}, p);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), "Impossible to add the numors selected. Not all Numors have the same Wavelength!");
  // The title is rewritten even when the sum is refused, but then holds just the range of numors,
  // without sample and instrument.
  EXPECT_EQ(Title(p), "  Numors added from    1234 to    1235");
  // The fresh record brings the wavelength back to 1.5, so the refusal comes from the missing
  // third cell and not from the wavelength.
  l[1] = One_Frame("R52", 1235, {1, 1});
  Add_Powder_Numors(l, 2, {true, true}, p);
  EXPECT_TRUE(Numor_Error);
  EXPECT_EQ(p.npts, 0);
  // The count argument decides here, not the size of the list, which still has two entries. A list
  // with nothing selected is a separate error with its own message.
  Add_Powder_Numors(l, 0, {}, p);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Number of Numors in the List was zero!");
  Add_Powder_Numors(l, 2, {false, false}, p);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Number of active Numors in the List was zero!");
  // R8B has no rule: a default pattern with the title text.
  l[0] = One_Frame("R8B", 7, {1});
  Add_Powder_Numors(l, 1, {true}, p);
  // No Reset_Numor_Error stands between the refused call and this one, so Add_Powder_Numors has to
  // clear the old error itself.
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(p.npts, 0);
  EXPECT_EQ(Title(p), "  Numors added from       7 to       7");
}

// Detector 2 stands at the frame angle and detector 1 is 6 degrees lower, so they cover 10 to 17
// and 4 to 11 and overlap at 10 and 11. The counts of a detector are splined over its uneven
// angles, read off on the grid, and averaged where both detectors contribute.
TEST(AddNumors, R7AMergeAgainstCubicSplines) {
  // Two detectors 6 degrees apart scanned over six frames; reference: scipy CubicSpline with
  // the end secants as end slopes.
  Powder_Numor_Type r;
  ftext::Assign(r.instrument, "R7A");
  r.numor = 5;
  r.n_pixels = 2;
  r.n_frames = 6;
  r.time = 10;
  Allocate_Counts(r, 2, 6);
  Allocate_Frame_Values(r, 4, 6);
  // The angles advance by 1, 1.5, 0.5, 2 and 2, so the grid points 12, 14 and 16 fall between
  // frames of detector 2 and have to be interpolated.
  const float a[6] = {10, 11, 12.5f, 13, 15, 17}, c1[6] = {1, 2, 3, 4, 2, 5}, c2[6] = {5, 9, 4, 7, 6, 8};
  for (int f = 1; f <= 6; ++f) {
    // Row 2 is the monitor and row 3 the angle. Equal monitors give the frames equal weight, so
    // the splines run through the raw counts.
    r.fv(2, f) = 100;
    r.fv(3, f) = a[f - 1];
    r.cnt(1, f) = c1[f - 1];
    r.cnt(2, f) = c2[f - 1];
  }
  Powder_Numor_Type other = One_Frame("R52", 1, {1});   // list entry 1 need not be selected
  std::vector<Powder_Numor_Type> l = {other, r};
  Diffraction_Pattern_Type p;
  Add_Powder_Numors(l, 2, {false, true}, p);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  // The step of 1 is the distance between the first two frames, 11 - 10, although 12.5 and 13 lie
  // closer together.
  ASSERT_EQ(p.npts, 14);   // 4 to 17, step 1
  struct Case {
    int x;
    float y, var;
    int m;
  };
  // At 11 both detectors meet a frame: detector 1 in frame 6 (17 - 6) with 5 counts, detector 2 in
  // frame 2 with 9. So y = (5 + 9) / 2 = 7 and the variance is 14 / 4 = 3.5. At 4 detector 1 is
  // alone with its first count.
  for (const Case& c : {Case{4, 1.0f, 1.0f, 1}, Case{8, 3.428376f, 3.428376f, 1}, Case{10, 4.019662f, 2.009831f, 2},
                        Case{11, 7.0f, 3.5f, 2}, Case{12, 4.524113f, 4.524113f, 1}, Case{14, 8.296058f, 8.296058f, 1},
                        Case{16, 6.415788f, 6.415788f, 1}}) {
    // Start 4 and step 1 turn an angle into an index: 11 is element 7.
    const std::size_t i = static_cast<std::size_t>(c.x - 4);
    EXPECT_FLOAT_EQ(p.x[i], static_cast<float>(c.x));
    EXPECT_NEAR(p.y[i], c.y, 2e-5f) << c.x;
    EXPECT_NEAR(p.sigma[i], c.var, 2e-5f) << c.x;
    EXPECT_EQ(p.merged_count[i], c.m) << c.x;
  }
  EXPECT_EQ(ftext::Trim(p.instr), "R7A");
  // Two frames at one angle have no grid step.
  l[1].fv(3, 2) = l[1].fv(3, 1);
  Add_Powder_Numors(l, 2, {false, true}, p);
  EXPECT_TRUE(Numor_Error);
}

TEST(AddNumors, R6Banks) {
  Powder_Numor_Type r;
  ftext::Assign(r.instrument, "R6");
  r.n_pixels = 64;
  r.n_frames = 9;
  r.monitor = 1000;
  Allocate_Counts(r, 64, 9);
  Allocate_Frame_Values(r, 9, 9);
  // The one angle given is that of bank 1; the positions of the other eight banks are derived from
  // it.
  r.fv(3, 1) = 2.0f;
  // The cells of bank b hold the count b, so a y value tells which bank it came from. cnt takes
  // the cell first and the bank second.
  for (int b = 1; b <= 9; ++b)
    for (int j = 1; j <= 64; ++j) r.cnt(j, b) = static_cast<float>(b);
  std::vector<Powder_Numor_Type> l = {r};
  Diffraction_Pattern_Type p;
  Add_Powder_Numors(l, 1, {true}, p);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  // Banks 15 degrees apart, 64 cells of 0.125: 2 .. 2 + 120 + 7.875.
  EXPECT_FLOAT_EQ(p.xmin, 2.0f);
  EXPECT_FLOAT_EQ(p.xmax, 129.875f);
  // (129.875 - 2) / 0.125 + 1 = 1024 points, against 9 x 64 = 576 cells: the grid also runs
  // through the gaps between the banks.
  EXPECT_EQ(p.npts, 1024);
  EXPECT_FLOAT_EQ(p.y[0], 1.0f);
  EXPECT_FLOAT_EQ(p.y[static_cast<std::size_t>(p.npts - 1)], 9.0f);
  // Bank 1 ends at 2 + 7.875 = 9.875 and bank 2 begins at 17. A point without a cell gets variance
  // 1, not 0, so merged_count is what tells it from a measured one.
  EXPECT_EQ(p.merged_count[70], 0);   // 10.75: between bank 1 and bank 2
  EXPECT_FLOAT_EQ(p.sigma[70], 1.0f);
  // With bank 2 alone the grid still starts at 2, so point 120 stays at 2 + 120 x 0.125 = 17 while
  // the points of bank 1 become empty.
  const int bank = 2;
  Add_Powder_Numors(l, 1, {true}, p, nullptr, &bank);
  EXPECT_EQ(p.merged_count[0], 0);
  EXPECT_FLOAT_EQ(p.y[120], 2.0f);   // 17.0 in bank 2
}

}  // namespace
}  // namespace gemlat

#include <fstream>
#include <iterator>

#include "lib/instrument/numor_files.h"
#include "lib/instrument/powder_numors.h"

namespace gemlat {
namespace {

// Binary mode keeps the bytes as they are on disk. A path that cannot be opened gives an empty
// vector, not an error.
std::vector<std::uint8_t> Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(CompressedNumors, DecodesTheCompressForm) {
  // The .Z files were made by our compressor and checked with "gzip -dc"; the text one runs
  // the codes up to 12 bits.
  for (const char* name : {"r7a_004711", "r52_012345", "text.txt"}) {
    const std::string base = std::string(RVS_TEST_DATA) + "/" + name;
    std::vector<std::uint8_t> out;
    std::string msg;
    ASSERT_TRUE(Uncompress_LZW(Bytes(base + ".Z"), out, msg)) << name << ": " << msg;
    EXPECT_EQ(out, Bytes(base)) << name;
  }
  const std::string tmp = (std::filesystem::path(::testing::TempDir()) / "rvs_expanded_004711").string();
  std::string msg;
  // This call goes from file to file. The powder reader then opens the result like a plain numor
  // and finds the number 4711 inside it.
  ASSERT_TRUE(Expand_Compressed_Numor(std::string(RVS_TEST_DATA) + "/r7a_004711.Z", tmp, msg)) << msg;
  Powder_Numor_Type r;
  Read_Powder_Numor(tmp, "R7A", r);
  EXPECT_FALSE(Numor_Error);
  EXPECT_EQ(r.numor, 4711);
  // Refusals: not the form, a truncated stream, a code beyond the table, a bomb.
  std::vector<std::uint8_t> out;
  // The compress form opens with 0x1f 0x9d; 0x1f 0x8b belongs to gzip, a different format in spite
  // of the shared first byte.
  EXPECT_FALSE(Uncompress_LZW({0x1f, 0x8b, 0x08}, out, msg));
  EXPECT_FALSE(Uncompress_LZW({0x1f, 0x9d, 0x88}, out, msg));   // 8 bits
  EXPECT_FALSE(Uncompress_LZW({0x1f, 0x9d, 0x90, 0x41, 0xff, 0xff}, out, msg));
  EXPECT_TRUE(out.empty());
  auto z = Bytes(std::string(RVS_TEST_DATA) + "/text.txt.Z");
  // The last argument limits the size of the output. A text that expands beyond 100 bytes is
  // refused, so a small archive cannot fill the memory.
  EXPECT_FALSE(Uncompress_LZW(z, out, msg, 100));
  // The .Z form carries neither a length nor a checksum, so half a stream cannot be told from a
  // whole one and counts as success.
  z.resize(z.size() / 2);
  EXPECT_TRUE(Uncompress_LZW(z, out, msg));   // a cut stream gives its beginning
  EXPECT_FALSE(Expand_Compressed_Numor("/nonexistent/000001.Z", tmp, msg));
}

}  // namespace
}  // namespace gemlat

#include "lib/instrument/numor_reports.h"

namespace gemlat {
namespace {

// A newline follows the last line too, so the result compares directly with a text file. An empty
// list gives an empty string.
std::string Join(const std::vector<std::string>& l) {
  std::string s;
  for (auto& x : l) s += x + "\n";
  return s;
}

// What a writer puts on unit 6.
template <class F>
std::vector<std::string> On_Unit_6(F write) {
  std::vector<std::string> out;
  // The sink refers to the local vector out, so it has to be taken off unit 6 before the function
  // returns; later output would otherwise go to a vector that is gone. The text arrives as a view
  // and is copied into a string.
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { out.emplace_back(t); });
  write();
  units::Set_Output_Sink(6, {});
  return out;
}

TEST(NumorReports, PowderHeaderAndFullReports) {
  Powder_Numor_Type r;
  Read_Powder_Numor(std::string(RVS_TEST_DATA) + "/r7a_004711", "R7A", r);
  ASSERT_FALSE(Numor_Error);
  // The golden report belongs to the record as changed here, not as read: counts of 2.5 and -2.5,
  // halfway between whole numbers, and a monitor of 13 digits.
  r.cnt(1, 1) = 2.5f;
  r.cnt(2, 1) = -2.5f;
  r.monitor = 1.0e12f;
  const std::string golden = [] {
    std::ifstream f(std::string(RVS_TEST_DATA) + "/r7a_004711.report");
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }();
  EXPECT_EQ(Join(Powder_Numor_Info_Lines(r, false)) + "====\n" + Join(Powder_Numor_Info_Lines(r, true)), golden);
  // The unit writers write these lines.
  EXPECT_EQ(Join(On_Unit_6([&] { Write_Powder_Numor_Info(r, 6); })) + "====\n" +
                Join(On_Unit_6([&] { Write_Powder_Numor_Full_Info(r); })),
            golden);
}

TEST(NumorReports, SingleCrystalScanUnits) {
  SXTAL_Numor_Type r;
  r.numor = 1234;
  ftext::Assign(r.scan_type, "phi");
  // The unit comes from the global instrument, not from the record. Its trailing blank is printed
  // too, so the expected line for omega ends in one.
  Current_Instrument.angl_units = "deg ";
  auto l = SXTAL_Numor_Info_Lines(r, false);
  EXPECT_EQ(l[1], " ---  Information about the NUMOR:   1234 of instrument ");
  // scan_type chooses the unit: phi is printed in r.l.u., omega in the angular unit of the
  // instrument.
  EXPECT_EQ(l[10], "     SCAN_START:          0.000 r.l.u.");
  ftext::Assign(r.scan_type, "omega");
  l = SXTAL_Numor_Info_Lines(r, false);
  EXPECT_EQ(l[10], "     SCAN_START:          0.000 deg ");
  // A record of selected frames (fewer columns than frames): only the columns it holds.
  r.n_frames = 5;
  Allocate_Frame_Values(r, 7, 2);
  Allocate_Counts(r, 4, 2);
  l = SXTAL_Numor_Info_Lines(r, true);
  EXPECT_EQ(l.back(), "        0.00        0.00        0.00        0.00       0       0");
  // Two lines follow this heading, matching the two columns held. Going by n_frames = 5 would read
  // columns 3 to 5, which the tables do not have.
  EXPECT_EQ(l[l.size() - 3], "  Profile with all counts in detector: ");
  EXPECT_EQ(On_Unit_6([&] { Write_SXTAL_Numor_Full_Info(r, 6); }), l);
  EXPECT_EQ(On_Unit_6([&] { Write_SXTAL_Numor_Info(r); }), SXTAL_Numor_Info_Lines(r, false));
}

}  // namespace
}  // namespace gemlat

#include "lib/instrument/calibration_files.h"

namespace gemlat {
namespace {

// The unnamed stream is closed at the end of its statement, so the file is complete on disk before
// a reader opens the returned path.
std::string Cal_File(const std::string& name, const std::string& text) {
  const std::string p = (std::filesystem::path(::testing::TempDir()) / name).string();
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

// sep follows the last number as well: Seq(6, 3) is "6 7 8 ".
std::string Seq(int from, int n, const char* sep = " ") {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(from + i) + sep;
  return s;
}

TEST(Calibrations, R7AAndR52) {
  Calibration_Type c;
  // Efficiencies 1 to 24 and a 25th of -1. A negative efficiency is stored as read but makes its
  // cell inactive.
  std::string eff = Seq(1, 24) + "-1\n";
  Read_Calibration_File(Cal_File("r7a.cal", "head\nhead\n" + Seq(0, 25) + "\n" + eff), "r7a", c);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  EXPECT_TRUE(Calibration_Read);
  EXPECT_FLOAT_EQ(c.positions[24], 24.0f);
  EXPECT_FLOAT_EQ(c.Effic(1, 25), -1.0f);
  EXPECT_FALSE(c.Active(1, 25));
  EXPECT_TRUE(c.Active(1, 24));
  // One position is missing. It is not taken from the efficiencies on the next line, so the
  // failure is reported for the positions.
  Read_Calibration_File(Cal_File("r7a_short.cal", "h\nh\n" + Seq(0, 24) + "\n" + eff), "R7A", c);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Problems reading Positions of Detectors for R7A Instrument");
  EXPECT_FALSE(Calibration_Read);
  // The message repeats the name as it was passed, leading blank included, hence the two blanks
  // before R7A.
  Read_Calibration_File("x", " R7A", c);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Problems reading Calibration File for  R7A Instrument");

  // The number of cells stands in parentheses in the first line. The values may be split by
  // blanks, commas or line ends.
  Read_Calibration_File(Cal_File("r52.cal", "R52 detector (4) cells\n3.0 1.0, 2.0\n 0.5\n2.0 0 1 4\n"), "R52", c);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  EXPECT_EQ(c.num_det, 4);
  // Cell numbers in the order of rising position: 0.5 is cell 4, 1.0 cell 2, 2.0 cell 3 and 3.0
  // cell 1.
  EXPECT_EQ(Cell_Order, (std::vector<int>{4, 2, 3, 1}));
  // For R52 the reciprocal is stored: 2 becomes 0.5 and 4 becomes 0.25. A 0 has no reciprocal and
  // switches its cell off.
  EXPECT_FLOAT_EQ(c.Effic(1, 1), 0.5f);
  EXPECT_FALSE(c.Active(1, 2));
  EXPECT_FLOAT_EQ(c.Effic(1, 4), 0.25f);
  const std::string nmsg = " Problem reading the number of points of the R52 detector in calibration file: ";
  for (const char* head : {"no parentheses\n", "(0)\n", "(-5)\n", "(2000000000)\n", "(x)\n"}) {
    const std::string p = Cal_File("r52_bad.cal", std::string(head) + "1 2\n");
    Read_Calibration_File(p, "R52", c);
    EXPECT_EQ(ftext::Trim(Numor_Error_Message), nmsg + p) << head;
    // c still held four positions from the good file; a refused header must leave none of them.
    EXPECT_TRUE(c.positions.empty()) << head;
  }
  const std::string p = Cal_File("r52_eff.cal", "(3)\n1 2 3\n1 1\n");
  Read_Calibration_File(p, "R52", c);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Problem reading efficiencies of R52 detector in calibration file: " + p);
}

// A zone line serves two detectors: its first pair of limits lies in 1 to 128 and belongs to the
// odd one, its second pair lies in 129 to 256 and belongs to the even one. So 64 lines cover 128
// detectors.
TEST(Calibrations, R8BZonesAndEfficiencies) {
  std::string t = "angles\n";
  for (int i = 0; i < 128; i += 4) t += Seq(i, 4) + "\n";
  t += "zones\n10 120 140 250\n";
  for (int p = 2; p <= 64; ++p) t += "1 128 129 256\n";
  t += "efficiencies\n";
  for (int d = 1; d <= 128; ++d) {
    for (int l = 0; l < 21; ++l) t += Seq(6 * l + 1, 6) + "\n";
    t += "127 128\n";
  }
  Calibration_Type c;
  Read_Calibration_File(Cal_File("r8b.cal", t), "R8B", c);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  EXPECT_TRUE(c.Active(10, 1) && c.Active(120, 1) && !c.Active(9, 1) && !c.Active(121, 1));
  // Detector 2 is mirrored, cell = 257 - n: the limits 140 and 250 become the cells 117 and 7.
  EXPECT_TRUE(c.Active(7, 2) && c.Active(117, 2) && !c.Active(6, 2) && !c.Active(118, 2));
  // The same mirror holds for efficiencies: the last value of detector 2 belongs to its cell 1,
  // while detector 1 keeps the order of the file.
  EXPECT_FLOAT_EQ(c.Effic(1, 2), 128.0f);
  EXPECT_FLOAT_EQ(c.Effic(128, 2), 1.0f);
  EXPECT_FLOAT_EQ(c.Effic(128, 1), 128.0f);
  std::string bad = t;
  // 128 belongs to the first half, so it cannot open the second zone, which starts at 129 or
  // above.
  bad.replace(bad.find("10 120 140 250"), 14, "10 120 128 250");
  Read_Calibration_File(Cal_File("r8b_bad.cal", bad), "R8B", c);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Problems reading active zones for Detectors in R8B Instrument");
}

TEST(Calibrations, R6RefusesCellsOutsideItsTable) {
  std::string t = "angles\n";
  for (int d = 1; d <= 9; ++d) t += std::to_string(d) + " " + std::to_string(15 * d) + "\n" + (d == 3 ? "   # a note\n\n" : "");
  // A line gives detector, cell, value, but Effic and Active take the cell first: "9 64 -0.5" is
  // checked as Active(64, 9).
  t += "efficiencies\n1 1 0.9\n9 64 -0.5\n";
  Calibration_Type c;
  Read_Calibration_File(Cal_File("r6.cal", t), "r6", c);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  EXPECT_FLOAT_EQ(c.positions[8], 135.0f);
  EXPECT_FLOAT_EQ(c.Effic(1, 1), 0.9f);
  EXPECT_FALSE(c.Active(64, 9));
  // Each line is added to a file that is good without it: detector 10, cell 65, detector 0, and a
  // line without its value.
  for (const char* line : {"10 1 0.9\n", "1 65 0.9\n", "0 1 1\n", "1 1\n"}) {
    Read_Calibration_File(Cal_File("r6_bad.cal", t + line), "R6", c);
    EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Problems reading Efficiencies values for Detectors in R6 Instrument") << line;
  }
  std::string three = t;
  three.replace(three.find("2 30\n"), 5, "2 30 7\n");
  Read_Calibration_File(Cal_File("r6_bad2.cal", three), "R6", c);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " Problems reading Angles positions for Detectors in R6 Instrument");
}

}  // namespace
}  // namespace gemlat

#include "platform/os/os.h"

namespace gemlat {
namespace {

TEST(NumorDirectories, LocateInCyclesCurrentFoldersAndCompressed) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / "rvs_kesdata";
  // Files of an earlier run could otherwise be found in place of those made here.
  fs::remove_all(root);
  const fs::path tmp = fs::path(::testing::TempDir()) / "rvs_kestemp";
  fs::create_directories(tmp);
  setenv("KESDATA", root.c_str(), 1);
  setenv("TEMP", tmp.c_str(), 1);
  // The search starts from the current date. With the clock held in June 2017 the years and cycles
  // expected below do not move with the calendar.
  osys::Set_Clock([] { return osys::Date_Time{2017, 6, 1, 12, 0, 0, 0}; });
  const std::string plain = std::string(RVS_TEST_DATA) + "/r7a_004711";
  auto put = [&](const fs::path& p, const std::string& from) {
    fs::create_directories(p.parent_path());
    fs::copy_file(from, p, fs::copy_options::overwrite_existing);
  };
  // The folder 163 stands for year 16, cycle 3, the pair asked for below.
  put(root / "163" / "r7a" / "001234", plain);
  put(root / "data-1" / "r7a" / "004711", plain);
  put(root / "152" / "r52" / "r52_0" / "001235.Z", plain + ".Z");
  Init_Numor_Directories();
  EXPECT_EQ(Data_Directory, root.string() + "/");
  ASSERT_TRUE(Data_Directory_Ok && Temp_Directory_Ok);
  std::string path, archive;
  const int y = 2016, c = 3;
  Locate_Numor_File(1234, "R7A", path, &y, &c, &archive);
  EXPECT_EQ(path, (root / "163" / "r7a" / "001234").string());
  Locate_Numor_File(4711, "r7a", path, &y, &c, &archive);
  // The folder of the cycle asked for does not hold 4711, and the search goes on to data-1.
  EXPECT_EQ(path, (root / "data-1" / "r7a" / "004711").string());
  // Without year and cycle the search steps back from 2017 to folder 152. path is the expanded
  // copy in TEMP and archive the .Z file it came from; Search_Year and Search_Cycle keep the place
  // of the find.
  Locate_Numor_File(1235, "R52", path, nullptr, nullptr, &archive);
  EXPECT_EQ(path, (tmp / "001235").string());
  EXPECT_EQ(archive, (root / "152" / "r52" / "r52_0" / "001235.Z").string());
  EXPECT_EQ(Search_Year, 15);
  EXPECT_EQ(Search_Cycle, 2);
  Powder_Numor_Type r;
  Read_Powder_Numor(path, "R7A", r);
  EXPECT_EQ(r.numor, 4711);
  Locate_Numor_File(999, "R7A", path, nullptr, nullptr, &archive);
  EXPECT_TRUE(path.empty() && archive.empty());
  // Years have two digits here: the search runs from 17 down to 0, on to 99 and back to 72, where
  // it gives up with both paths empty.
  EXPECT_EQ(Search_Year, 72);
  // An outside command that fails is reported with its exit status.
  Set_Uncompress_Command("false");
  Locate_Numor_File(1235, "R52", path);
  EXPECT_TRUE(path.empty());
  EXPECT_NE(std::string(Numor_Error_Message).find("exit status 1"), std::string::npos) << Numor_Error_Message;
  Set_Uncompress_Command("gzip -dc");
  // Cycle texts step back over the year.
  Search_Year = 0;
  Search_Cycle = 1;
  std::string t;
  Get_Cycle_Text(t);
  // One step back from year 0, cycle 1 is year 99, cycle 7.
  EXPECT_EQ(t, "997");
  // A restart begins again at cycle 7 of the clock's year, 17, so the clock may be released only
  // after this call.
  const bool restart = true;
  Get_Cycle_Text(t, &restart);
  EXPECT_EQ(t, "177");
  osys::Set_Clock({});
  Set_Numor_Directory();
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), "A working directory or an instrument name must be at least provided.");
  unsetenv("KESDATA");
  Init_Data_Directory();
  EXPECT_EQ(Data_Directory, Default_Numor_Share);
}

TEST(NumorDirectories, FrameBlockLines) {
  namespace fs = std::filesystem;
  const std::string f = (fs::path(::testing::TempDir()) / "rvs_frames.dat").string();
  int h = 0, n = 0;
  std::ofstream(f) << "RRRRRRRRRR\nhead\nSSSSSSSSSS\n1\n2\nSSSSSSSSSS\n1\n2\n";
  Count_Numor_Lines(f, h, n);
  EXPECT_FALSE(Numor_Error);
  // The header is what stands before the first S line. A frame is counted with its marker: S, 1, 2
  // makes three lines.
  EXPECT_EQ(h, 2);
  EXPECT_EQ(n, 3);
  std::ofstream(f) << "SSSSSSSSSS\n1\n";
  Count_Numor_Lines(f, h, n);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " " + f + " has no header.");
  std::ofstream(f) << "head\nSSSSSSSSSS\n";
  Count_Numor_Lines(f, h, n);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " " + f + " has no frame.");
  Count_Numor_Lines(f + ".none", h, n);
  EXPECT_EQ(ftext::Trim(Numor_Error_Message), " The file " + f + ".none does not exist.");
}

}  // namespace
}  // namespace gemlat

#include "lib/instrument/instrument_update.h"

namespace gemlat {
namespace {

std::string Slurp_File(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(InstrumentWriter, BothFormsAndReadBack) {
  Current_Instrument = Diffractometer_Type{};
  Set_Default_Instrument();
  const std::string golden = Slurp_File(std::string(RVS_TEST_DATA) + "/four_circle.instrument");
  EXPECT_EQ(Join(Current_Instrument_Lines(true)) + "====\n" + Join(Current_Instrument_Lines(false)), golden);
  EXPECT_EQ(Join(On_Unit_6([] { Write_Current_Instrument(6, true); })) + "====\n" +
                Join(On_Unit_6([] { Write_Current_Instrument(); })),
            golden);
  // The file form reads back into the same instrument.
  const std::string f = (std::filesystem::path(::testing::TempDir()) / "rvs_back.geom").string();
  auto save = [&](const std::vector<std::string>& l) { std::ofstream(f, std::ios::binary) << Join(l); };
  save(Current_Instrument_Lines(true));
  // The instrument is copied and then cleared, so the equal values found afterwards come from the
  // file.
  const Diffractometer_Type before = Current_Instrument;
  const UB_Orientation_Type orient = Current_Orientation;
  Current_Instrument = Diffractometer_Type{};
  Reset_Numor_Error();
  Read_Current_Instrm(f);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  EXPECT_EQ(Current_Instrument.name, before.name);
  EXPECT_EQ(Current_Instrument.geom_code, 2);
  EXPECT_EQ(Current_Instrument.number_ang, 4);
  EXPECT_EQ(Current_Instrument.ang_limits, before.ang_limits);
  EXPECT_EQ(Current_Instrument.det_alphas, before.det_alphas);
  // The file holds the matrix as rounded decimals, hence a tolerance instead of equality.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(Current_Orientation.ub[i][j], orient.ub[i][j], 1e-7f);
  // A Laue instrument keeps its band; no motors, no motor block; one ipsd clause.
  Set_Default_Instrument(true, std::array<float, 2>{0.8f, 3.2f});
  Current_Instrument.number_ang = 0;
  // The clause already stands in det_type and ipsd holds the same number, so the writer must not
  // append it a second time.
  ftext::Assign(Current_Instrument.det_type, "Flat_rect ipsd 3");
  Current_Instrument.ipsd = 3;
  save(Current_Instrument_Lines(true));
  Reset_Numor_Error();
  Read_Current_Instrm(f);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  EXPECT_FLOAT_EQ(Current_Instrument.lambda_min, 0.8f);
  EXPECT_FLOAT_EQ(Current_Instrument.lambda_max, 3.2f);
  EXPECT_EQ(Current_Instrument.ipsd, 3);
  EXPECT_EQ(Slurp_File(f).find("ipsd", Slurp_File(f).find("ipsd") + 1), std::string::npos);
}

TEST(InstrumentWriter, UpdateKeepsLinesWholeAndTheBackup) {
  const std::string f = (std::filesystem::path(::testing::TempDir()) / "rvs_update.geom").string();
  Current_Instrument_Set = false;
  std::filesystem::remove(f + ".bak");
  Reset_Numor_Error();
  // The call is refused before the file is touched, so no backup appears either.
  Update_Instrm_File(f, {}, 1.0f);
  EXPECT_EQ(std::string(ftext::Trim(Numor_Error_Message)), " Current Instrument not set! (call subroutine: Read_Current_Instrm)");
  EXPECT_FALSE(std::filesystem::exists(f + ".bak"));
  // A line of 155 characters has to come out uncut.
  const std::string long_info = "INFO " + std::string(150, 'x');
  const std::string text = long_info + "\n   WAVE   1.2\nUBMAT\n1 0 0\n0 1 0\n0 0 1\nNUM_ANG 0\n";
  std::ofstream(f, std::ios::binary) << text;
  Set_Default_Instrument();
  Reset_Numor_Error();
  const Mat3f ub = {{{0.1f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.3f}}};
  Update_Instrm_File(f, ub, 1.54f);
  ASSERT_FALSE(Numor_Error) << Numor_Error_Message;
  EXPECT_EQ(Slurp_File(f + ".bak"), text);
  // The WAVE value and the three rows below UBMAT are replaced; the indent of the keyword and the
  // other lines stay as they were.
  EXPECT_EQ(Slurp_File(f), long_info + "\n   WAVE    1.54000\nUBMAT\n   0.1000000   0.0000000   0.0000000\n"
                                      "   0.0000000   0.2000000   0.0000000\n   0.0000000   0.0000000   0.3000000\nNUM_ANG 0\n");
  // The orientation in memory follows the file, so no new read is needed after an update.
  EXPECT_FLOAT_EQ(Current_Orientation.wavelength, 1.54f);
  EXPECT_FLOAT_EQ(Current_Orientation.ub[2][2], 0.3f);
}

}  // namespace
}  // namespace gemlat
