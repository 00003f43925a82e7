#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/pattern_tools.h"
#include "lib/patterns/tests/patterns_test_support.h"

namespace gemlat {
namespace {

using testing_patterns::Trim;

std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void Expect_Golden(const std::string& produced, const std::string& name) {
  const std::string golden = std::string(RVS_TEST_DATA) + "/" + name;
  const std::string got = Slurp(produced), want = Slurp(golden);
  if (got != want) std::ofstream(golden + ".new", std::ios::binary) << got;
  EXPECT_EQ(got, want) << name << " differs (the text produced is in " << name << ".new)";
}

Diffraction_Pattern_Type Ramp(int n, float x0, float step) {
  Diffraction_Pattern_Type p;
  Allocate_Diffraction_Pattern(p, n);
  for (int i = 0; i < n; ++i) {
    p.x[i] = x0 + step * i;
    p.y[i] = 100.0f + 10.0f * i;
    p.sigma[i] = 4.0f;
  }
  p.xmin = x0;
  p.xmax = p.x[n - 1];
  p.step = step;
  p.constant_step = true;
  p.ymax = p.y[n - 1];
  ftext::Assign(p.title, "Test pattern");
  ftext::Assign(p.radiation_kind, "neutrons_cw");
  ftext::Assign(p.scattering_variable, "2Theta");
  ftext::Assign(p.format_label, "  5  - H63");
  ftext::Assign(p.file_name, "ramp.dat");
  p.conversion = {1.5f, 1.5f, 0.0f, 0, 0};
  p.tsample = 295.0f;
  p.tsetting = 300.0f;
  p.monitor = 5.0e5f;
  p.norm_monitor = 1.0e6f;
  return p;
}

TEST(PatternWriters, FreeInstrumentAndXYSigmaFiles) {
  const std::string dir = ::testing::TempDir();
  Diffraction_Pattern_Type p = Ramp(25, 10.0f, 0.5f);
  p.y[3] = 12.5f;
  p.y[4] = -12.5f;
  std::vector<bool> excl_v(25, false);
  excl_v[10] = true;   // between kept points of 190 and 210
  std::unique_ptr<bool[]> excl(new bool[25]);
  for (int i = 0; i < 25; ++i) excl[i] = excl_v[i];
  std::span<const bool> ex(excl.get(), 25);
  Write_Pattern_FreeFormat(dir + "free.dat", p, ex);
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(p.y[10], 200.0f);   // stored into the pattern too
  Expect_Golden(dir + "free.dat", "free.dat");
  const std::string free = Slurp(dir + "free.dat");
  EXPECT_NE(free.find("      13     -13"), std::string::npos);
  Write_Pattern_Instrument_Format(dir + "instr.dat", p, ex, 11.0f, 20.0f, true);
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  Expect_Golden(dir + "instr.dat", "instr.dat");
  // Read back: the window's points, temperatures and monitor columns return.
  Diffraction_Pattern_Type q;
  Read_Diffraction_Pattern(dir + "instr.dat", q, "H63");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(q.npts, 19);
  EXPECT_FLOAT_EQ(q.x[0], 11.0f);
  EXPECT_EQ(q.y[18], p.y[20]);
  EXPECT_EQ(q.tsample, 295.0f);
  EXPECT_EQ(q.monitor, 1.0e6f);
  EXPECT_FLOAT_EQ(q.sigma[0], 4.0f);
  std::vector<bool> three(25, false);
  std::unique_ptr<bool[]> ex3(new bool[25]());
  ex3[2] = ex3[7] = ex3[20] = true;
  Write_Pattern_XYSigma(dir + "xys.xys", p, std::span<const bool>(ex3.get(), 25));
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  Expect_Golden(dir + "xys.xys", "xysigma.xys");
  // Read back through the reader: the same points and variances.
  Diffraction_Pattern_Type r;
  Read_Diffraction_Pattern(dir + "xys.xys", r, "XYSIGMA");
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(r.npts, 22);
  EXPECT_EQ(Trim(r.title), "Test pattern");
  EXPECT_FLOAT_EQ(r.sigma[0], 4.0f);
  EXPECT_FLOAT_EQ(r.y[2], p.y[3]);
  // A huge count: the warning line, the flag, and still a complete file.
  p.ymax = 2.0e9f;
  Write_Pattern_Instrument_Format(dir + "big.dat", p);
  EXPECT_TRUE(Err_Patterns);
  Read_Diffraction_Pattern(dir + "big.dat", q, "H63");
  EXPECT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_EQ(q.npts, 25);
  // No temporary file is left, and an impossible path is an error with nothing written.
  EXPECT_FALSE(std::filesystem::exists(dir + "big.dat.tmp"));
  Write_Pattern_XYSigma(dir + "no/such/dir/x.xys", p);
  EXPECT_TRUE(Err_Patterns);
}

TEST(PatternWriters, WindowsAndExcludedEnds) {
  Diffraction_Pattern_Type p = Ramp(10, 1.0f, 1.0f);
  const std::string dir = ::testing::TempDir();
  Write_Pattern_FreeFormat(dir + "w.dat", p, {}, 20.0f, std::nullopt);   // no point at or above 20
  EXPECT_NE(Slurp(dir + "w.dat").find("       1.000000"), std::string::npos);
  // Excluded points with a kept neighbour on one side only take that neighbour's value.
  std::unique_ptr<bool[]> ex(new bool[10]());
  ex[0] = ex[1] = ex[2] = true;   // point 1 is the window's first and is written as it is
  ex[8] = true;
  Write_Pattern_FreeFormat(dir + "e.dat", p, std::span<const bool>(ex.get(), 10), std::nullopt, 9.0f);
  EXPECT_EQ(p.y[1], 130.0f);   // the kept point 4 above (no kept point below)
  EXPECT_EQ(p.y[2], 130.0f);
  EXPECT_EQ(p.y[8], 180.0f);   // point 9 is the window's last: not replaced
}

TEST(Backgrounds, PointsPolynomialAndFile) {
  Diffraction_Pattern_Type p = Ramp(21, 10.0f, 1.0f);
  for (float& b : p.background) b = -1.0f;
  std::vector<float> bx = {10, 20, 0}, bv = {100, 200, 0};
  Set_Background_From_Points(p, bv, bx, 2);
  EXPECT_EQ(p.background[0], 100.0f);
  EXPECT_FLOAT_EQ(p.background[5], 150.0f);
  EXPECT_EQ(p.background[10], 200.0f);
  EXPECT_EQ(p.background[19], 200.0f);
  EXPECT_EQ(p.background[20], -1.0f);   // the last point keeps its value
  // A first abscissa below xmin fills nothing before the interpolation; two points closer
  // than 1e-4 give a flat segment at the lower one's value.
  for (float& b : p.background) b = -1.0f;
  std::vector<float> lowx = {5, 15, 15.00005f, 0}, lowv = {50, 150, 900, 0};
  Set_Background_From_Points(p, lowv, lowx, 3);
  EXPECT_FLOAT_EQ(p.background[0], 100.0f);   // x = 10 on the line from (5, 50) to (15, 150)
  EXPECT_FLOAT_EQ(p.background[5], 150.0f);   // x = 15 lies in the flat segment
  std::vector<float> c = {5, 2};
  Set_Background_Polynomial(p, 10.0f, c, 2);
  EXPECT_FLOAT_EQ(p.background[0], 5.0f);
  EXPECT_FLOAT_EQ(p.background[10], 7.0f);
  const std::string f = testing_patterns::Temp_File("bck.dat", "! background\n1 0\n# c\n\n2,0\n");
  Diffraction_Pattern_Type q = Ramp(51, 0.0f, 1.0f);
  Read_Background_File(f, "pol", q);
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  EXPECT_FLOAT_EQ(q.background[50], 1.0f);
  EXPECT_FLOAT_EQ(q.background[0], -1.0f);
  const std::string g = testing_patterns::Temp_File("bck2.dat", "10 100\n20 200\n");
  Diffraction_Pattern_Type r = Ramp(31, 0.0f, 1.0f);
  Read_Background_File(g, "INT", r);
  EXPECT_EQ(r.background[5], 100.0f);
  EXPECT_FLOAT_EQ(r.background[15], 150.0f);
  EXPECT_EQ(r.background[25], 200.0f);
  for (float& b : r.background) b = 3.0f;
  Read_Background_File(g, "XYZ", r);
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Not a valid mode");
  EXPECT_EQ(r.background[5], 3.0f);
  Read_Background_File(testing_patterns::Temp_File("bck3.dat", "10 x\n"), "INT", r);
  EXPECT_EQ(Trim(Err_Patterns_Mess), " Error reading background file! line 1 of bck3.dat: 'x' is no number");
}

TEST(PeakWidth, TriangleWindowsAndEnds) {
  Diffraction_Pattern_Type p = Ramp(11, 0.0f, 1.0f);
  for (float& y : p.y) y = 0.0f;
  p.y[4] = 5;
  p.y[5] = 10;
  p.y[6] = 5;
  EXPECT_FLOAT_EQ(Calc_FWHM_Peak(p, 5.0f, 10.0f, 0.0f, 3.0f), 2.0f);
  // All points at or above half height within the window: width 0.
  for (float& y : p.y) y = 9.0f;
  p.y[5] = 10;
  EXPECT_FLOAT_EQ(Calc_FWHM_Peak(p, 5.0f, 10.0f, 0.0f, 2.0f), 0.0f);
  // A peak on the first or the last point stays inside the arrays.
  for (float& y : p.y) y = 0.0f;
  p.y[0] = 10;
  p.y[1] = 4;
  const float w0 = Calc_FWHM_Peak(p, 0.0f, 10.0f, 0.0f, 3.0f);
  EXPECT_TRUE(std::isfinite(w0));
  p.y[0] = 0;
  p.y[10] = 10;
  p.y[9] = 4;
  EXPECT_TRUE(std::isfinite(Calc_FWHM_Peak(p, 10.0f, 10.0f, 0.0f, 3.0f)));
  // Without a range the window is NINT(0.5 / step) points: 10 on a step of 0.05. The
  // search starts at point 20 (x = 0.95, just before the peak); the points below half
  // height, 9 and 33, lie outside that window and inside one of 14 points.
  Diffraction_Pattern_Type f = Ramp(41, 0.0f, 0.05f);
  for (float& yv : f.y) yv = 10.0f;
  f.y[20] = 20.0f;
  f.y[8] = f.y[32] = 0.0f;
  EXPECT_FLOAT_EQ(Calc_FWHM_Peak(f, 1.0f, 20.0f, 0.0f), 0.0f);
  EXPECT_NEAR(Calc_FWHM_Peak(f, 1.0f, 20.0f, 0.0f, 0.7f), 1.1f, 1e-5f);
  Diffraction_Pattern_Type empty;
  EXPECT_EQ(Calc_FWHM_Peak(empty, 1.0f, 1.0f, 0.0f), -1.0f);
  EXPECT_TRUE(Err_Patterns);
}

TEST(Merging, IdenticalPatternsAndNorm) {
  std::vector<Diffraction_Pattern_Type> list = {Ramp(11, 0.0f, 1.0f), Ramp(11, 0.0f, 1.0f)};
  std::unique_ptr<bool[]> act(new bool[2]{true, true});
  Diffraction_Pattern_Type out;
  Merge_Active_Patterns(list, 2, std::span<const bool>(act.get(), 2), out, 1000.0f);
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  ASSERT_EQ(out.npts, 11);
  EXPECT_NEAR(out.ymax, 1000.0f, 1e-2f);
  EXPECT_EQ(out.merged_count[3], 2);
  EXPECT_FLOAT_EQ(out.sigma[3], 2.0f);   // variances halved
  EXPECT_EQ(out.monitor, 1000.0f);
  Merge_Active_Patterns(list, 0, std::span<const bool>(act.get(), 2), out);
  EXPECT_FALSE(Err_Patterns);
  EXPECT_EQ(out.npts, 0);
}

TEST(RangeBackgroundAndNoise, ClippingSpikesAndReport) {
  Diffraction_Pattern_Type p = Ramp(20, 1.0f, 1.0f);
  for (int i = 0; i < 20; ++i) p.y[i] = 100.0f;
  p.y[7] = 400.0f;
  Estimate_Range_Background(p, 0, 2);
  ASSERT_FALSE(Err_Patterns) << Err_Patterns_Mess;
  // mean 115, minimum 100: clipped at 145.
  EXPECT_FLOAT_EQ(p.background[7], 145.0f);
  EXPECT_FLOAT_EQ(p.background[0], 100.0f);
  Estimate_Range_Background(p, 3, 2);
  EXPECT_FLOAT_EQ(p.background[3], 100.0f);
  Estimate_Range_Background(p, 1, 2, 5.0f, 5.0f);
  EXPECT_EQ(Trim(Err_Patterns_Mess), "Lower and Upper index for Xmin and Xmax are the same");

  const std::string dir = ::testing::TempDir() + "noisy";
  std::filesystem::create_directories(dir);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  int nn = 0;
  Replace_Noisy_Points(p, nn, true);
  std::filesystem::current_path(cwd);
  EXPECT_EQ(nn, 1);
  EXPECT_EQ(p.y[7], 100.0f);
  Expect_Golden(dir + "/NoisyPoints.inf", "NoisyPoints.inf");
  // A spike on a strictly rising flank, or with a zero among the five, stays.
  Diffraction_Pattern_Type q = Ramp(9, 1.0f, 1.0f);
  const float flank[9] = {10, 20, 30, 40, 900, 1000, 1100, 1200, 1300};
  for (int i = 0; i < 9; ++i) q.y[i] = flank[i];
  Replace_Noisy_Points(q, nn);
  EXPECT_EQ(nn, 0);
  Diffraction_Pattern_Type r = Ramp(4, 1.0f, 1.0f);
  Replace_Noisy_Points(r, nn);
  EXPECT_EQ(nn, 0);
}

}  // namespace
}  // namespace gemlat
