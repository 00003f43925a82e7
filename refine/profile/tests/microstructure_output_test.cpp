/*
 * Runs the microstructure report writer against a real temporary file and checks the text it
 * leaves there. The fixture opens a numbered unit on that file, the tests write a header,
 * reflections or a summary through the unit, and Lines() closes it and reads the result back.
 * Reflection calls also add to a Mic_Sums object, which the summary call then turns into averages,
 * so reflections must come first. Checks rely on exact line counts and fixed columns.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/units/units.h"
#include "refine/profile/microstructure_output.h"

namespace rivano {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.141592653589793;
constexpr int kUnit = 24;

// Gives each test a freshly opened unit and removes the file afterwards, so that line counts start
// from an empty report.
class MicFile : public ::testing::Test {
 protected:
  fs::path path;
  void SetUp() override {
    units::Reset_All();
    // The process id keeps test processes running at the same time from writing to one file.
    path = fs::temp_directory_path() / ("rvs_mic_" + std::to_string(::getpid()) + ".mic");
    units::Open(kUnit, path.string(), {});
  }
  void TearDown() override {
    units::Reset_All();
    fs::remove(path);
  }
  // Closes the unit before reading so that pending output reaches the file. Call it once, after
  // the last write of a test.
  std::vector<std::string> Lines() {
    units::Close(kUnit);
    std::ifstream in(path);
    std::vector<std::string> v;
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
  // A cubic phase, a = 5 A, with a Lorentzian size term Y and a Gaussian strain term U.
  static Mic_Phase_Data Cubic(float U, float Y) {
    // The diagonal 0.04 is 1/a^2 = 1/25 for the 5 A cell, and must agree with the 5.0 used for d
    // in Reflection().
    Mic_Phase_Data ph;
    ph.Lambda1 = 1.5406f;
    ph.GR = {{{0.04f, 0, 0}, {0, 0.04f, 0}, {0, 0, 0.04f}}};
    ph.U = U;
    ph.Y = Y;
    return ph;
  }
  // Builds a reflection of the 5 A cube with d from the indices and the angle from Bragg's law; 1
  // 1 1 gives d = 2.887 and 2theta near 30.95 degrees. The default Gaussian width is clearly
  // broadened, since 0.05^2 = 0.0025 exceeds GGI = 0.0001.
  static Mic_Reflection Reflection(int h, int k, int l, float lambda = 1.5406f) {
    Mic_Reflection r;
    r.h = h;
    r.k = k;
    r.l = l;
    r.d = static_cast<float>(5.0 / std::sqrt(double(h * h + k * k + l * l)));
    r.Two_Theta = static_cast<float>(2 * std::asin(lambda / (2 * r.d)) * 180 / kPi);
    r.Fwhm = 0.1f;
    r.GAM = 0.5f;
    r.HALFG = 0.05f;
    r.HALFL = 0.12f;
    r.GGI = 0.0001f;
    r.CCI = 0.02f;
    return r;
  }
  // Reads one number from a fixed zero-based column. stod skips leading blanks and throws on a
  // field without a number, which fails the test.
  static double Field(const std::string& line, std::size_t from, std::size_t width) {
    return std::stod(line.substr(from, width));
  }
};

TEST_F(MicFile, Header) {
  Write_Mic_Header(kUnit, 1, 2, "Corundum", "run", "19-Dec-2026  Time: 10:00:00");
  const std::vector<std::string> l = Lines();
  ASSERT_EQ(l.size(), 51u);
  EXPECT_EQ(l[1].size(), 69u);
  EXPECT_EQ(l[2], "!  Pattern No:  1 Phase No:   2 Corundum                      ");
  // The short arguments given here must still produce full-width lines: 21 characters, then a
  // padded field of 512 or 70.
  EXPECT_EQ(l[3].size(), 21u + 512u);
  EXPECT_EQ(l[4].size(), 21u + 70u);
  EXPECT_EQ(l[7], "!  In some cases the comment \"<- Resolution limited\" appears, this means that the reflection is not "
                  "broadened");
  // Both percent signs are expected literally in the file.
  EXPECT_EQ(l[15].substr(0, 26), "!  Strains are given in %%");
  EXPECT_EQ(l.back().substr(0, 14), "!    s=1/d    ");
  EXPECT_EQ(l.back().substr(l.back().size() - 10), "  Beta_TCH");
}

// Scherrer and Stokes-Wilson by hand: a Lorentzian size FWHM Y/cos(theta) (degrees 2theta)
// has the integral breadth (pi/2) Y/cos(theta), so the size is lambda / ((pi/2) Y pi/180); a
// Gaussian strain FWHM sqrt(U) tan(theta) gives the maximum strain beta / (4 tan(theta)),
// the same for every reflection.
TEST_F(MicFile, SizeAndStrainOfEachReflectionAndTheirAverages) {
  const Mic_Phase_Data ph = Cubic(0.01f, 0.1f);
  Mic_Sums sums;
  for (auto hkl : {std::array<int, 3>{1, 1, 1}, {2, 0, 0}, {2, 2, 0}, {3, 1, 1}})
    Add_Mic_Reflection(kUnit, ph, Reflection(hkl[0], hkl[1], hkl[2]), 100, 90, sums);
  Write_Mic_Summary(kUnit, sums);
  const std::vector<std::string> l = Lines();
  ASSERT_EQ(l.size(), 8u);
  // Comes to about 562 A. The FWHM Y = 0.1 degree is turned into an integral breadth by pi/2 and
  // then into radians.
  const double size = 1.5406 / (kPi / 2 * 0.1 * kPi / 180);
  // sqrt(pi / ln 2) / 2 = 1.0645 converts a Gaussian FWHM to its integral breadth, and sqrt(U) =
  // 0.1 degree. The result is about 4.64 in units of 1e-4.
  const double strain = std::sqrt(kPi / std::log(2.0)) / 2 * 0.1 * kPi / 180 / 4 * 10000;
  for (int i = 0; i < 4; ++i) {
    // Size occupies columns 90 to 99, strain 100 to 109, and the three indices follow from 110 in
    // six characters each.
    EXPECT_NEAR(Field(l[i], 90, 10), size, 0.02) << l[i];
    EXPECT_NEAR(Field(l[i], 100, 10), strain, 2e-3) << l[i];
    EXPECT_EQ(l[i].size(), 184u) << l[i];
  }
  EXPECT_EQ(l[0].substr(110, 18), "     1     1     1");
  EXPECT_EQ(sums.N_Size, 4);
  EXPECT_EQ(sums.N_Strain, 4);
  EXPECT_EQ(l[4], "");
  const std::string head = "  Average apparent size   and standard deviation (anisotropy): ";
  ASSERT_EQ(l[5].substr(0, head.size()), head);
  EXPECT_NEAR(std::stod(l[5].substr(head.size(), 9)), size, 0.02);
  // All four reflections yield the same size, so the deviation that measures anisotropy must print
  // as zero.
  EXPECT_EQ(l[5].substr(head.size() + 9), " (     0.00)");
  const std::string head2 = "  Average maximum strain and standard deviation (anisotropy): ";
  ASSERT_EQ(l[7].substr(0, head2.size()), head2);
  EXPECT_NEAR(std::stod(l[7].substr(head2.size(), 9)), strain, 2e-3);
  EXPECT_EQ(l[7].substr(head2.size() + 9), " (   0.0000)");
}

TEST_F(MicFile, ResolutionLimitedSatellitesAndTimeOfFlight) {
  Mic_Phase_Data ph = Cubic(0.0f, 0.0f);   // no size, no strain
  ph.Kvec = {{0.5f, 0, 0}};
  Mic_Sums sums;
  Mic_Reflection narrow = Reflection(1, 1, 1);
  // The comparison is between squares: 0.005^2 = 0.000025 lies under GGI = 0.0001, so no sample
  // broadening is left to analyse.
  narrow.HALFG = 0.005f;   // below the instrument's 0.01
  narrow.ivk = 1;
  Add_Mic_Reflection(kUnit, ph, narrow, 1, 1, sums);
  Mic_Reflection sat = Reflection(1, 1, 1);
  sat.ivk = 1;
  Add_Mic_Reflection(kUnit, ph, sat, 1, 1, sums);
  // Neither reflection may enter the averages: the first is resolution limited, and the phase of
  // the second has no size or strain terms.
  EXPECT_EQ(sums.N_Size, 0);
  EXPECT_EQ(sums.N_Strain, 0);
  Write_Mic_Summary(kUnit, sums);
  Mic_Phase_Data tof = Cubic(0.01f, 0.1f);
  tof.Uni = 1;
  tof.Tof.Sig0_i = 100;
  Mic_Reflection a = Reflection(2, 0, 0), b = Reflection(2, 2, 0);
  a.HALFG = 50;    // sigma^2 below the instrument's
  b.HALFG = 400;
  // Separate sums keep the time-of-flight reflections out of the averages already written for the
  // first phase.
  Mic_Sums tsums;
  Add_Mic_Reflection(kUnit, tof, a, 1, 1, tsums);
  Add_Mic_Reflection(kUnit, tof, b, 1, 1, tsums);   // analysed nowhere: no line
  EXPECT_EQ(tsums.N_Size + tsums.N_Strain, 0);
  const std::vector<std::string> l = Lines();
  // Two reflection lines, ten summary lines for the two failed averages, and one line for the
  // limited time-of-flight reflection.
  ASSERT_EQ(l.size(), 13u);
  EXPECT_EQ(l[0].substr(56), "     1     1     1     1 <- Resolution limited");
  // With no size broadening the size column holds the filler 99999.00 instead of a division by
  // zero breadth, while the strain is printed as plain zero.
  EXPECT_EQ(l[1].substr(90, 10), "  99999.00");
  EXPECT_EQ(l[1].substr(100, 10), "    0.0000");
  // The satellite indices include the propagation vector, 1 + 0.5 = 1.50 for h, and so are printed
  // with decimals.
  EXPECT_EQ(l[1].substr(110, 18), "  1.50  1.00  1.00");
  EXPECT_EQ(l[3], "  Average apparent size cannot be calculated (no size broadening)! ");
  EXPECT_EQ(l[5], "                    (2) No size parameter has been refined");
  EXPECT_EQ(l[8], "  Average apparent strain cannot be calculated! ");
  EXPECT_EQ(l[10], "                    (2) No strain parameter has been refined");
  EXPECT_NE(l[12].find("<- Resolution limited"), std::string::npos);
}

}  // namespace
}  // namespace rivano
