// The pattern operations: the smoothing filters against numpy and scipy (values committed
// below), the smoothing, sum, average, difference and scaling commands driven by scripted
// dialogs, and the efficiency file written and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "plot/ops/profile_sums.h"
#include "plot/ops/scaling.h"
#include "plot/ops/smoothing.h"

namespace {

using namespace grafel;

// Blanks fill the string up to n characters, and a string longer than n is cut to n. The file name
// in a test record (250) and the expected titles (180) are compared in this fixed-width form,
// trailing blanks included.
std::string Pad(const std::string& s, std::size_t n) {
  std::string t = s;
  t.resize(n, ' ');
  return t;
}
// Binary mode keeps the line ends as they are on disk, so the efficiency file can be compared byte
// for byte. A file that does not open gives an empty string, which then fails the comparison
// instead of the read.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Smoothing_Filters, Five_Point_Filter_Against_Savitzky_Golay) {
  // scipy.signal.savgol_filter(y, 5, 2) on the interior points.
  std::vector<float> y = {1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 3, 7, 2, 50, -4, 11};
  // The filter works in place, so the input is kept for the end points checked below.
  const std::vector<float> y0 = y;
  // Entry i belongs to point i + 2. The first six have only squares in their window, and a
  // quadratic fit gives a quadratic back unchanged. The seventh is centred on 81: (-3*49 + 12*64 +
  // 17*81 + 12*100 - 3*3) / 35 = 3189 / 35 = 91.114286.
  const double want[] = {9.0, 16.0, 25.0, 36.0, 49.0, 64.0, 91.114286, 71.285714, 31.028571, -7.742857, 20.6, 22.057143};
  Smooth_Savitzky_Golay5(y);
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(y[i + 2], want[i], 2e-4) << i;
  // The two points at each end have no full five-point window and must keep their exact input
  // values, hence EXPECT_EQ and not a tolerance.
  EXPECT_EQ(y[0], y0[0]);
  EXPECT_EQ(y[1], y0[1]);
  EXPECT_EQ(y[14], y0[14]);
  EXPECT_EQ(y[15], y0[15]);
  // Four values are fewer than one window and stay as they are; five give one window, so only the
  // middle value changes; a constant must come back constant because the weights add up to 35 /
  // 35.
  std::vector<float> four = {1, 9, 2, 7}, five = {1, 9, 2, 7, 3}, flat(20, 4.25f);
  Smooth_Savitzky_Golay5(four);
  EXPECT_EQ(four, (std::vector<float>{1, 9, 2, 7}));
  Smooth_Savitzky_Golay5(five);
  EXPECT_EQ(five[0], 1.0f);
  EXPECT_EQ(five[1], 9.0f);
  // With 1, 9, 2, 7, 3 the neighbours give 12 * (9 + 7), the outer points -3 * 1 and -3 * 3, and
  // the centre 17 * 2 = 34: 214 / 35, about 6.114.
  EXPECT_FLOAT_EQ(five[2], (12.0f * 16 - 3 - 9 + 34) / 35.0f);
  EXPECT_EQ(five[3], 7.0f);
  Smooth_Savitzky_Golay5(flat);
  for (float v : flat) EXPECT_FLOAT_EQ(v, 4.25f);
}

TEST(Smoothing_Filters, Packed_Transform_Against_Numpy) {
  // numpy.conj(numpy.fft.rfft(d)): the exponent +2 pi i.
  std::vector<float> d = {0.5f, 1.25f, -2.0f, 3.5f, 0.75f, -1.5f, 2.25f, 4.0f,
                          -0.25f, 1.0f, 0.0f, -3.0f, 2.5f, 1.75f, -0.5f, 0.125f};
  const std::vector<float> d0 = d;
  // Real and imaginary parts alternate for the frequencies 1 to 7. The two purely real terms are
  // not in this table: the packed form holds them in d[0] and d[1].
  const double F[] = {-2.226657, 3.361508, 0.977476, -4.899049, -6.286296, 4.847612, 3.75,     -2.125,
                      14.503810, 0.286952, -6.977476, 2.600951, -2.990857, 5.800848};
  Real_FFT_Packed(d, 16, 1);
  // d[0] is the plain sum of the sixteen values, 10.375. d[1] is the highest frequency, the sum
  // with alternating signs: 3.25 for the even places minus 7.125 for the odd ones is -3.875.
  EXPECT_NEAR(d[0], 10.375, 1e-5);
  EXPECT_NEAR(d[1], -3.875, 1e-5);
  for (int i = 0; i < 14; ++i) EXPECT_NEAR(d[static_cast<std::size_t>(i + 2)], F[i], 2e-5) << i;
  // The way back is not normalised: forward and inverse together multiply by n / 2, here 8, so a
  // caller has to divide by that itself.
  Real_FFT_Packed(d, 16, -1);
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(d[i], 8.0f * d0[i], 2e-5) << i;
}

TEST(Smoothing_Filters, Fourier_Window_Against_Numpy) {
  // The same window computed with numpy's rfft (conjugated) in double precision.
  std::vector<float> y;
  // A narrow peak of height 50 at point 40 on a level of 100 with a sine ripple of 20: the window
  // has to lower both the peak and the ripple.
  for (int k = 0; k < 100; ++k)
    y.push_back(static_cast<float>(100 + 50 * std::exp(-std::pow((k - 40) / 3.0, 2)) + 20 * std::sin(k * 0.9)));
  // A copy for the second window width, taken before the first call overwrites y.
  std::vector<float> y1 = y;
  Smooth_Fourier_Window(y, 100, 10.0f);
  // The expected values are equal at 0 and 1 and again at 98 and 99: the end points repeat their
  // inner neighbours, and sampling both shows it if that end handling changes.
  const int at[] = {0, 1, 20, 39, 40, 41, 60, 98, 99};
  const double want[] = {96.2015, 96.2015, 92.6317, 134.8253, 133.3932, 132.8582, 94.5619, 85.1373, 85.1373};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(y[static_cast<std::size_t>(at[i])], want[i], 2e-3) << at[i];
  // pts = 1 keeps (1 - 0.25) / K of the highest frequency.
  Smooth_Fourier_Window(y1, 100, 1.0f);
  const int at1[] = {0, 1, 20, 40, 98, 99};
  const double want1[] = {115.7571, 115.7571, 85.0797, 130.2191, 104.9354, 104.9354};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(y1[static_cast<std::size_t>(at1[i])], want1[i], 2e-3) << at1[i];
  // Two points: both take the second value; one point stays.
  std::vector<float> two = {3, 8}, one = {5};
  Smooth_Fourier_Window(two, 2, 5.0f);
  EXPECT_EQ(two, (std::vector<float>{8, 8}));
  Smooth_Fourier_Window(one, 1, 5.0f);
  EXPECT_EQ(one, (std::vector<float>{5}));
  // Only the first n values are touched.
  std::vector<float> part = {1, 2, 3, 4, 5, 6, 7, 99};
  Smooth_Fourier_Window(part, 7, 2.0f);
  EXPECT_EQ(part[7], 99.0f);
}

// ---- commands

struct Ops : ::testing::Test {
  // The commands write grafel-2006.eff under a relative name, so each test runs inside dir, and
  // old is kept to go back to.
  std::filesystem::path old, dir;
  std::vector<std::string> errors, infos;
  // The hook reads this member at the moment it is called, so a test can switch to single mode
  // after SetUp has run.
  bool single = false;
  int refreshed = 0;
  void SetUp() override {
    old = std::filesystem::current_path();
    dir = std::filesystem::path(::testing::TempDir()) / "pattern_ops";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // The headless kit has to be in use before a command opens a dialog; from then on the scripted
    // lines play the part of the user.
    kit::headless::Use();
    kit::headless::Clear_Transcript();
    kit::Message_Enable(kit::Msg_Field_Changed, false);
    Ops_Hooks& h = Operation_Hooks();
    // The hooks collect messages instead of showing them. They capture this fixture, so they must
    // not outlive it; TearDown replaces them.
    h.error = [this](const std::string& m) { errors.push_back(m); };
    h.info = [this](const std::string& m) { infos.push_back(m); };
    h.single_mode = [this] { return single; };
    h.refresh = [this] { ++refreshed; };
    h.expose = [] {};
    Profile_List& l = Profiles();
    // Profiles and records are global and numbered from 1. All slots are cleared, not just the
    // loaded ones, so that names, excluded regions or scaling totals from an earlier test do not
    // reach this one.
    for (int k = 1; k <= Max_Profiles; ++k) Clear_Prf_Record(Record(k));
    l.nperfiles = 0;
  }
  void TearDown() override {
    // Default hooks drop the lambdas that point to this fixture before it is destroyed.
    Operation_Hooks() = Ops_Hooks{};
    // The loop runs up to the current count, so it must come before the count is set to zero. A
    // test that raises the count to imitate a full list puts it back for the same reason.
    for (int k = 1; k <= Profiles().nperfiles; ++k) {
      Clear_Data_Profile(Profile(k));
      Clear_Prf_Record(Record(k));
    }
    Profiles().nperfiles = 0;
    std::filesystem::current_path(old);
  }
  // Profile k: n points from x0 in steps of 0.1, y from the function, variances y.
  static void Put(int k, const char* name, const char* kind, int n, float (*f)(int), float x0 = 10.0f) {
    Diffraction_Pattern_Type& p = Profile(k);
    // Starting from a fresh pattern removes points and limits left by an earlier use of the slot,
    // since the loop below only appends.
    p = Diffraction_Pattern_Type{};
    for (int i = 0; i < n; ++i) {
      // x is computed from the index and not by repeated addition, so two profiles with the same
      // x0 get bit-identical positions. The sum and difference tests need that, as the commands
      // compare the positions.
      p.x.push_back(x0 + 0.1f * static_cast<float>(i));
      p.y.push_back(f(i));
      // sigma holds the variance, not its root, with a floor of 1: an intensity of 10 gives 10,
      // and an intensity of 0 would give 1.
      p.sigma.push_back(std::max(1.0f, f(i)));
    }
    p.npts = n;
    // An empty profile is a legal argument, and front() or back() on an empty vector is undefined,
    // so its limits are set to 0.
    p.xmin = n > 0 ? p.x.front() : 0.0f;
    p.xmax = n > 0 ? p.x.back() : 0.0f;
    // The limits are taken from y, so this has to follow the filling of the points.
    Set_Y_Limits(p);
    Clear_Prf_Record(Record(k));
    Record(k).prf_file = Pad(name, 250);
    Set_Profile_Kind(Record(k), kind);
    // The count only grows here, so profiles can be put in any order and an earlier one can be
    // replaced without losing the later ones.
    Profiles().nperfiles = std::max(Profiles().nperfiles, k);
  }
  static void Script(const std::string& s) { kit::headless::Set_Script(s); }
  // Lines left over mean that the dialog closed before it used the whole script; the transcript is
  // printed to show where it stopped.
  static void Expect_Script_Done() { EXPECT_EQ(kit::headless::Remaining_Lines(), 0u) << kit::headless::Transcript(); }
};

// The values lie between 60 and 142, so variances stay above the floor of 1, and the curve is
// uneven enough that smoothing visibly changes it.
float Wavy(int i) { return 100.0f + 40.0f * std::sin(0.7f * static_cast<float>(i)) + static_cast<float>(i % 3); }
float Three(int) { return 3.0f; }
float Six(int) { return 6.0f; }
float Nine(int) { return 9.0f; }
// The value tells the point: point i, counted from 0, has 10 + i. Wrongly paired points therefore
// show up in the results.
float Ramp(int i) { return 10.0f + static_cast<float>(i); }

TEST_F(Ops, Polynomial_Smoothing_In_Place_Into_A_New_Profile_And_On_A_Full_List) {
  Put(1, "wavy.xy", "RIETV", 40, Wavy);
  // The expectation comes from the filter itself, which has its own test against reference
  // numbers. What is tested here is that the command applies it to the right data and changes
  // nothing else.
  std::vector<float> want = Profile(1).y;
  Smooth_Savitzky_Golay5(want);
  const std::vector<float> sigma = Profile(1).sigma, x = Profile(1).x;
  // Button 1 of dialog 140 accepts and button 2 cancels; the dialogs 139 and 141 use the same two
  // numbers.
  Script("push 140 1\n");
  Smooth_Profile_Polynomial();
  Expect_Script_Done();
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Profile(1).y, want);   // a RIETV profile is smoothed by the polynomial filter
  EXPECT_EQ(Profile(1).sigma, sigma);
  EXPECT_EQ(Profile(1).x, x);
  // Into a new profile; the efficiency box is ignored by the polynomial filter.
  std::filesystem::remove("grafel-2006.eff");
  Script("field 140 1330 1\nfield 140 1647 1\npush 140 1\n");
  Smooth_Profile_Polynomial();
  ASSERT_EQ(Profiles().nperfiles, 2);
  EXPECT_EQ(Profile_Kind(Record(2)), "SMOO");
  EXPECT_EQ(Record(2).prf_file, "<smoothing>");
  EXPECT_EQ(Profile(2).title, Pad("Smoothing Fourier of wavy.xy", 180));
  // The first command already smoothed profile 1 in place, so the new profile holds the data
  // smoothed twice, and want needs a second pass too.
  Smooth_Savitzky_Golay5(want);
  EXPECT_EQ(Profile(2).y, want);
  EXPECT_FALSE(std::filesystem::exists("grafel-2006.eff"));
  // A full list: the message, nothing appended, nothing smoothed.
  Profiles().nperfiles = Max_Profiles;
  const std::vector<float> before = Profile(1).y;
  Script("field 140 1330 1\npush 140 1\n");
  Smooth_Profile_Polynomial();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "The maximum number of profiles has been attained!");
  EXPECT_EQ(Profiles().nperfiles, Max_Profiles);
  EXPECT_EQ(Profile(1).y, before);
  // Back to the two profiles that exist, before the cancel case and TearDown use the count.
  Profiles().nperfiles = 2;
  // Cancel changes nothing.
  Script("push 140 2\n");
  Smooth_Profile_Polynomial();
  EXPECT_EQ(Profile(1).y, before);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Ops, Fourier_Smoothing_Kinds_Parameters_And_The_Radio_Buttons) {
  Put(1, "fit.prf", "PRF", 40, Wavy);
  Put(2, "data.xy", "DATA", 40, Wavy);
  std::vector<float> want = Profile(2).y;
  // The width 6 must match the value the script enters into field 1282 below.
  Smooth_Fourier_Window(want, 40, 6.0f);
  const std::vector<float> prf = Profile(1).y;
  // All profiles: the profile file is named and skipped, the data smoothed.
  Script("field 140 1282 6\nfield 140 1021 1\npush 140 1\n");
  Smooth_Profile_Fourier();
  Expect_Script_Done();
  ASSERT_EQ(infos.size(), 1u);
  // The carriage return is the line break inside the message text and part of what is compared.
  EXPECT_EQ(infos[0], "Profile fit.prf\ris not of DATA type. It will be ignored");
  EXPECT_EQ(Profile(1).y, prf);
  EXPECT_EQ(Profile(2).y, want);
  // Choosing "All profiles" disables the new-profile box, "First profile" enables it again.
  EXPECT_TRUE(kit::headless::Transcript_Contains("state 140 1330 0"));
  // First profile of kind PRF: refused. Out-of-range parameters: refused.
  Script("push 140 1\n");
  Smooth_Profile_Fourier();
  struct Case { const char* script; };
  // The values 0 and 251 are both refused. Profile 1 is still of kind PRF here, yet the message is
  // about the parameter, so the parameter is checked before the kind of the profile.
  const Case cases[] = {{"field 140 1282 0\npush 140 1\n"}, {"field 140 1282 251\npush 140 1\n"}};
  for (const Case& c : cases) {
    Script(c.script);
    Smooth_Profile_Fourier();
  }
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "Operation not permitted over this profile type");
  EXPECT_EQ(errors[1], "Incorrect value of parameter ");
  EXPECT_EQ(errors[2], "Incorrect value of parameter ");
  EXPECT_EQ(Profile(1).y, prf);
  // In single mode the radio buttons are disabled.
  single = true;
  // Without this, state lines of the earlier dialogs would still be in the transcript and could
  // satisfy the checks below.
  kit::headless::Clear_Transcript();
  Script("push 140 2\n");
  Smooth_Profile_Fourier();
  EXPECT_TRUE(kit::headless::Transcript_Contains("state 140 1020 0"));
  EXPECT_TRUE(kit::headless::Transcript_Contains("state 140 1021 0"));
}

TEST_F(Ops, Fourier_Smoothing_Writes_The_Efficiency_File) {
  Put(1, "data.xy", "SMOO", 6, Ramp);
  // One negative intensity among positive ones. The smoothed curve goes to a new profile, so these
  // raw values remain available for working out the expected ratios.
  Profile(1).y = {10, 12, -5, 14, 15, 16};
  Script("field 140 1282 3\nfield 140 1330 1\nfield 140 1647 1\npush 140 1\n");
  Smooth_Profile_Fourier();
  Expect_Script_Done();
  ASSERT_EQ(Profiles().nperfiles, 2);
  const std::string text = Slurp("grafel-2006.eff");
  std::vector<std::string> lines;
  std::size_t a = 0;
  while (a < text.size()) {
    const std::size_t b = text.find('\n', a);
    lines.push_back(text.substr(a, b - a));
    a = b + 1;
  }
  ASSERT_EQ(lines.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    const float raw = Profile(1).y[static_cast<std::size_t>(i)], sm = Profile(2).y[static_cast<std::size_t>(i)];
    char want[64];
    // One line for each point: its number from 1, a shift of 0 and the divisor raw / smoothed.
    // Where the smoothed value is not above zero the divisor is 1, which leaves the point
    // uncorrected when the file is applied.
    std::snprintf(want, sizeof want, "%5d%14.5f%14.5f", i + 1, 0.0, sm > 0 ? raw / sm : 1.0);
    EXPECT_EQ(lines[static_cast<std::size_t>(i)], want) << i;
  }
}

TEST_F(Ops, Sums_And_Averages_Combine_Intensities_And_Variances) {
  Put(1, "other.xy", "DATA", 7, Ramp);
  Put(2, "a.xy", "DATA", 5, Three);
  Put(3, "b.xy", "DATA", 5, Six);
  Put(4, "c.xy", "DATA", 5, Nine);
  Put(5, "fit.prf", "PRF", 5, Nine);
  // Variances that differ from the intensities, so that a mix-up of the two arrays would show in
  // the results.
  Profile(2).sigma.assign(5, 1.0f);
  Profile(3).sigma.assign(5, 2.0f);
  Profile(4).sigma.assign(5, 4.0f);
  int status = 0;
  std::string msg;
  // Average of 2, 3 and 4: the first profile has another length, which does not matter.
  Script("cell 141 1331 4 2 1\ncell 141 1331 4 3 1\ncell 141 1331 4 4 1\npush 141 1\n");
  // The first argument chooses the operation: 1 averages, 0 sums.
  Sum_Average_Profiles(1, status, msg);
  Expect_Script_Done();
  ASSERT_EQ(status, 0) << msg;
  ASSERT_EQ(Profiles().nperfiles, 6);
  for (float v : Profile(6).y) EXPECT_FLOAT_EQ(v, 6.0f);
  // The variance of a mean is the sum of the variances over the square of the count: (1 + 2 + 4) /
  // 3^2 = 7 / 9. The intensities give (3 + 6 + 9) / 3 = 6.
  for (float v : Profile(6).sigma) EXPECT_FLOAT_EQ(v, 7.0f / 9.0f);
  EXPECT_FLOAT_EQ(Profile(6).ymax, 6.0f);
  EXPECT_EQ(Profile_Kind(Record(6)), "AVER");
  EXPECT_EQ(Record(6).prf_file, "<Average>");
  EXPECT_EQ(Profile(6).title, Pad("Average of profiles ", 180));
  // "Select All" leaves the profile file out (and so the first, longer profile is refused).
  Script("push 141 1332\npush 141 1\n");
  Sum_Average_Profiles(0, status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(msg, "ERROR: The X step size of selected profiles are not equal");
  EXPECT_EQ(Profiles().nperfiles, 6);
  // A profile-file row cannot be ticked by hand either (its cell is read-only: a script
  // cannot tick it, as a user cannot), and one profile is no sum.
  Script("cell 141 1331 4 2 1\npush 141 1\n");
  Sum_Average_Profiles(0, status, msg);
  EXPECT_EQ(msg, "ERROR: Only one profile selected to make sum/average");
  // Sum of 2 and 3: intensities and variances added.
  Script("cell 141 1331 4 2 1\ncell 141 1331 4 3 1\npush 141 1\n");
  Sum_Average_Profiles(0, status, msg);
  ASSERT_EQ(status, 0) << msg;
  for (float v : Profile(7).y) EXPECT_FLOAT_EQ(v, 9.0f);
  // For a sum the variances simply add: 1 + 2 = 3.
  for (float v : Profile(7).sigma) EXPECT_FLOAT_EQ(v, 3.0f);
  EXPECT_EQ(Profile_Kind(Record(7)), "SUMM");
  EXPECT_EQ(Record(7).prf_file, "<summation>");
  // Positions that differ in the last point; no tick; cancel; a full list.
  Profile(3).x[4] += 1e-4f;
  struct Case { const char* script; const char* message; };
  // None of these may append a profile. In the third, button 1333 removes the ticks that button
  // 1332 has set, so nothing is left selected.
  const Case cases[] = {
      {"cell 141 1331 4 2 1\ncell 141 1331 4 3 1\npush 141 1\n", "ERROR: The points of selected profiles are at different positions "},
      {"push 141 1\n", "ERROR: No profile selected to make sum/average"},
      {"push 141 1332\npush 141 1333\npush 141 1\n", "ERROR: No profile selected to make sum/average"},
      {"push 141 2\n", "Cancelled"},
  };
  for (const Case& c : cases) {
    Script(c.script);
    Sum_Average_Profiles(0, status, msg);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(msg, c.message);
    EXPECT_EQ(Profiles().nperfiles, 7);
  }
  Profile(3).x[4] -= 1e-4f;
  // Subtracting the shift again need not give back the same bits, and the positions must match for
  // the full-list message to be reached; the copy makes them equal.
  Profile(3).x = Profile(2).x;
  Profiles().nperfiles = Max_Profiles;
  Script("cell 141 1331 4 2 1\ncell 141 1331 4 3 1\npush 141 1\n");
  Sum_Average_Profiles(0, status, msg);
  EXPECT_EQ(msg, "The maximum number of profiles has been attained!");
  EXPECT_EQ(Profiles().nperfiles, Max_Profiles);
  Profiles().nperfiles = 7;
}

TEST_F(Ops, Differences) {
  Put(1, "a_profile_with_a_long_name.xy", "DATA", 5, Nine);
  Put(2, "b.xy", "DATA", 5, Three);
  Put(3, "fit.prf", "PRF", 5, Three);
  Put(4, "short.xy", "DATA", 4, Three);
  Profile(1).sigma.assign(5, 2.0f);
  Profile(2).sigma.assign(5, 0.5f);
  int status = 0;
  std::string msg;
  // Field 1227 names the profile that is subtracted and 1226 the one it is subtracted from; both
  // start at profile 1.
  Script("field 139 1227 2\npush 139 1\n");
  Calc_Profile_Difference(status, msg);
  Expect_Script_Done();
  ASSERT_EQ(status, 0) << msg;
  ASSERT_EQ(Profiles().nperfiles, 5);
  for (float v : Profile(5).y) EXPECT_FLOAT_EQ(v, 6.0f);
  // Intensities are subtracted but variances add: 2 + 0.5 = 2.5.
  for (float v : Profile(5).sigma) EXPECT_FLOAT_EQ(v, 2.5f);
  EXPECT_EQ(Profile_Kind(Record(5)), "DIFF");
  EXPECT_EQ(Record(5).prf_file, "<difference>");
  EXPECT_EQ(Profile(5).title, Pad("Difference of profiles: a_profile_with_a_long_name.xy - b.xy", 180));
  // A profile minus itself: zeros.
  Script("push 139 1\n");
  Calc_Profile_Difference(status, msg);
  ASSERT_EQ(status, 0);
  for (float v : Profile(6).y) EXPECT_FLOAT_EQ(v, 0.0f);
  // The variance is zero as well. Treating the two operands as independent would give 2 + 2 = 4.
  for (float v : Profile(6).sigma) EXPECT_FLOAT_EQ(v, 0.0f);
  struct Case { const char* script; const char* message; };
  // The PRF file is refused in either place, and profile 4 has four points against five. The count
  // stays at six throughout.
  const Case cases[] = {
      {"field 139 1227 3\npush 139 1\n", "Difference operation in PRF file is not permitted"},
      {"field 139 1226 3\npush 139 1\n", "Difference operation in PRF file is not permitted"},
      {"field 139 1227 4\npush 139 1\n", "Size of selected profiles must be the same"},
      {"push 139 2\n", "Cancelled"},
  };
  for (const Case& c : cases) {
    Script(c.script);
    Calc_Profile_Difference(status, msg);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(msg, c.message);
    EXPECT_EQ(Profiles().nperfiles, 6);
  }
  // The lengths still agree, so the check of the sizes passes and the comparison of the positions
  // has to catch the difference.
  Profile(2).x[2] = 99.0f;
  Script("field 139 1227 2\npush 139 1\n");
  Calc_Profile_Difference(status, msg);
  EXPECT_EQ(msg, "The X arrays of the profiles are different");
}

TEST_F(Ops, Scale_And_Shift_Move_Every_X_Bound_Value_And_Keep_Their_Totals_With_The_Profile) {
  Put(1, "one.xy", "DATA", 5, Ramp);
  Put(2, "two.xy", "DATA", 5, Three);
  // Reflection positions and excluded regions live in the record, apart from the points, and have
  // to move with the same shift or they would no longer lie over the data.
  Record(1).refl_pos = {10.15f, 10.25f};
  Record(1).nexcl = 1;
  Record(1).excl_low[0] = 9.0f;
  Record(1).excl_high[0] = 10.05f;
  const std::vector<float> x = Profile(1).x, y = Profile(1).y, s = Profile(1).sigma;
  int status = 0;
  std::string msg;
  // In the table the column comes before the row: column 2 is the tick, 3 the shift and 4 the
  // multiplier, and the row is the profile. Button 1532 applies, 1534 writes the efficiency file
  // and 1533 leaves the dialog.
  Script("cell 159 1527 2 1 1\ncell 159 1527 3 1 0.5\ncell 159 1527 4 1 2\npush 159 1532\npush 159 1534\n"
         "push 159 1533\n");
  Scale_Shift_Profiles(status, msg);
  Expect_Script_Done();
  // Leaving always reports Cancelled here, even after values were applied; a caller must not take
  // this status to mean that the profiles are unchanged.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(msg, "Cancelled");
  const Diffraction_Pattern_Type& p = Profile(1);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(p.x[i], x[i] + 0.5f);
    EXPECT_FLOAT_EQ(p.y[i], 2 * y[i]);
    // A variance scales with the square of the multiplier: 2 * 2 = 4.
    EXPECT_FLOAT_EQ(p.sigma[i], 4 * s[i]);
  }
  EXPECT_FLOAT_EQ(p.xmin, x.front() + 0.5f);
  EXPECT_FLOAT_EQ(p.xmax, x.back() + 0.5f);
  EXPECT_FLOAT_EQ(p.ymin, 20.0f);
  EXPECT_FLOAT_EQ(p.ymax, 28.0f);
  EXPECT_FLOAT_EQ(Record(1).refl_pos[1], 10.75f);
  EXPECT_FLOAT_EQ(Record(1).excl_high[0], 10.55f);
  EXPECT_FLOAT_EQ(Shift_Accumulator(1), 0.5f);
  EXPECT_FLOAT_EQ(Multiplier_Accumulator(1), 2.0f);
  EXPECT_EQ(Profile(2).y, std::vector<float>(5, 3.0f));
  // Here a line stands for a profile, not a point: its total shift and the reciprocal of its total
  // multiplier, 1 / 2 = 0.5. The untouched second profile has the neutral pair 0 and 1.
  EXPECT_EQ(Slurp("grafel-2006.eff"), "    1       0.50000       0.50000\n    2       0.00000       1.00000\n");
  // Apply twice: applied and accumulated twice. Normalising to 1000 a maximum of 3.
  Script("cell 159 1527 2 1 1\ncell 159 1527 3 1 0.5\ncell 159 1527 4 1 2\npush 159 1532\npush 159 1532\n"
         "field 159 1666 1000\npush 159 1665\npush 159 1333\ncell 159 1527 2 2 1\npush 159 1532\npush 159 1533\n");
  Scale_Shift_Profiles(status, msg);
  Expect_Script_Done();
  // The totals carry over from the earlier dialog: 0.5 from there and twice 0.5 now make 1.5, and
  // the multipliers give 2 * 2 * 2 = 8. The last Apply has only profile 2 ticked, so it adds
  // nothing here.
  EXPECT_FLOAT_EQ(Shift_Accumulator(1), 1.5f);
  EXPECT_FLOAT_EQ(Multiplier_Accumulator(1), 8.0f);
  EXPECT_FLOAT_EQ(Profile(1).x[0], x[0] + 1.5f);
  EXPECT_NEAR(Profile(2).ymax, 1000.0f, 1e-2);
  // The maximum was 3, so normalising to 1000 multiplies by 1000 / 3, about 333.33.
  EXPECT_NEAR(Multiplier_Accumulator(2), 1000.0f / 3.0f, 1e-2);
  // The totals go with their profiles through a sort and are gone when a profile is cleared.
  std::vector<float> keys = {2.0f, 1.0f};
  // The keys 2 and 1 make the two profiles change places, so the shift of 1.5 is found under
  // number 2 afterwards.
  Sort_Profiles(1, keys);
  EXPECT_FLOAT_EQ(Shift_Accumulator(2), 1.5f);
  EXPECT_FLOAT_EQ(Multiplier_Accumulator(1), Multiplier_Accumulator(1));
  EXPECT_NEAR(Multiplier_Accumulator(1), 1000.0f / 3.0f, 1e-2);
  // Clearing the record resets the totals to their neutral values, 0 for the shift and 1 for the
  // multiplier.
  Clear_Prf_Record(Record(2));
  EXPECT_FLOAT_EQ(Shift_Accumulator(2), 0.0f);
  EXPECT_FLOAT_EQ(Multiplier_Accumulator(2), 1.0f);
  // Apply without a selection leaves the dialog with its message.
  Script("push 159 1532\n");
  Scale_Shift_Profiles(status, msg);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(msg, "ERROR: No profile selected to multiply");
}

TEST_F(Ops, Efficiency_Correction) {
  Put(1, "one.xy", "DATA", 5, Ramp);
  Put(2, "two.xy", "DATA", 3, Ramp);
  Record(1).refl_pos = {10.12f};
  const std::vector<float> x1 = Profile(1).x, y1 = Profile(1).y, s1 = Profile(1).sigma;
  const std::string f = (dir / "c.eff").string();
  // The records are out of order and a blank line stands between them: a record is matched by its
  // point number, not by its place. The stream is a temporary, closed at the end of the statement,
  // so the text is on disk before the command reads it.
  std::ofstream(f) << "    1       0.01000       2.00000\n    3       0.00000       0.00001\n\n"
                      "    2      -0.02000       4.00000\n";
  int status = -1;
  std::string msg;
  Script("file " + f + "\n");
  Apply_Efficiency_Correction(status, msg);
  ASSERT_EQ(status, 0) << msg;
  const Diffraction_Pattern_Type& p = Profile(1);
  EXPECT_FLOAT_EQ(p.x[0], x1[0] + 0.01f);
  EXPECT_FLOAT_EQ(p.x[1], x1[1] - 0.02f);
  EXPECT_FLOAT_EQ(p.y[0], y1[0] / 2);
  EXPECT_FLOAT_EQ(p.y[1], y1[1] / 4);
  EXPECT_FLOAT_EQ(p.y[2], y1[2]);   // a divisor below 1e-4 counts as 1
  // The intensity is divided by 4 and so the variance by 4 * 4 = 16.
  EXPECT_FLOAT_EQ(p.sigma[1], s1[1] / 16);
  EXPECT_FLOAT_EQ(p.xmin, x1[0] + 0.01f);
  // The limits are worked out again from the corrected points. The intensities are now 5, 2.75,
  // 12, 13 and 14, so the smallest belongs to the second point.
  EXPECT_FLOAT_EQ(p.ymin, y1[1] / 4);
  EXPECT_FLOAT_EQ(p.ymax, y1[4]);
  EXPECT_FLOAT_EQ(Record(1).refl_pos[0], 10.1f);   // with the point at 10.1, moved by -0.02
  EXPECT_FLOAT_EQ(Profile(2).y[1], 11.0f / 4);      // a shorter profile: its own points only
  // A bad index anywhere refuses the file and nothing changes; a header stops the reading.
  const std::vector<float> ynow = Profile(1).y;
  struct Case { const char* text; int status; const char* message; };
  // The upper bound 5 comes from the longest profile, not from the second one with three points. A
  // good first record before a bad second one must leave no trace, so the file has to be read
  // completely before any profile is changed. The header and the empty file succeed without
  // correcting anything.
  const Case cases[] = {
      {"    1       0.00000       2.00000\n    6       0.00000       2.00000\n", -1,
       "ERROR: line 2 of c.eff: point number 6 is outside 1..5: nothing corrected"},
      {"    0       0.00000       2.00000\n", -1, "ERROR: line 1 of c.eff: point number 0 is outside 1..5: nothing corrected"},
      // a point whose x term or divisor is no number refuses the file where it stopped the
      // reading without a word
      {"    1       0.01000       2.00000\n    2       0.01000       abc\n", -1,
       "ERROR: line 2 of c.eff: value 3 (divisor): 'abc' is no number: nothing corrected"},
      {"    1       x0.01       2.00000\n", -1, "ERROR: line 1 of c.eff: value 2 (x term): 'x0.01' is no number: nothing corrected"},
      {"! point  shift  divisor\n    1       0.00000       2.00000\n", 0, ""},
      {"  ,0.01,2.0\n", -1,
       "ERROR: line 1 of c.eff: value 1 (point number) is a null, and a point number has no value to keep: nothing corrected"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    std::ofstream(f, std::ios::trunc) << c.text;
    Script("file " + f + "\n");
    Apply_Efficiency_Correction(status, msg);
    EXPECT_EQ(status, c.status) << c.text;
    EXPECT_EQ(msg, c.message) << c.text;
    EXPECT_EQ(Profile(1).y, ynow) << c.text;
  }
  // A null or a slash keeps the x term 0 and the divisor 1 of the point, and is told.
  {
    const std::vector<float> xs = Profile(1).x, ys = Profile(1).y;
    // Two commas in a row leave the x term out, so point 1 is only divided by 2. The slash ends
    // the second record after its x term, so point 2 is only moved by -0.02.
    std::ofstream(f, std::ios::trunc) << "    1,,2.0\n    2 -0.02 /\n";
    Script("file " + f + "\n");
    Apply_Efficiency_Correction(status, msg);
    ASSERT_EQ(status, 0) << msg;
    EXPECT_FLOAT_EQ(Profile(1).x[0], xs[0]);
    EXPECT_FLOAT_EQ(Profile(1).y[0], ys[0] / 2);
    EXPECT_FLOAT_EQ(Profile(1).x[1], xs[1] - 0.02f);
    EXPECT_FLOAT_EQ(Profile(1).y[1], ys[1]);
    EXPECT_NE(kit::headless::Transcript().find("line 2 of c.eff: a slash ends the values before value 3 (divisor): the "
                                               "divisor of point 2 stays 1"),
              std::string::npos)
        << kit::headless::Transcript();
  }
  // Records without their divisor beyond the first five are told by their count.
  {
    std::string text;
    // Eight records with a point number and an x term but no divisor: five are reported one by one
    // and the remaining 8 - 5 = 3 in a single closing note, which makes six notes.
    for (int k = 0; k < 8; ++k) text += "    " + std::to_string(k + 1) + " 0.0\n";
    std::vector<float> dx, e;
    std::vector<std::string> notes;
    std::ofstream(f, std::ios::trunc) << text;
    ASSERT_TRUE(Read_Efficiency_File(f, 10, dx, e, msg, notes)) << msg;
    ASSERT_EQ(notes.size(), 6u);
    EXPECT_EQ(notes[0], "line 1 of c.eff: it ends before value 3 (divisor): the divisor of point 1 stays 1.00000000");
    EXPECT_EQ(notes[5], "3 more records of c.eff do not give all their values, the last of them line 8: those they do not "
                        "give keep their start values");
  }
  // A record that does not read after others ends the reading where it stands, and is told.
  {
    std::vector<float> dx, e;
    std::vector<std::string> notes;
    std::ofstream(f, std::ios::trunc) << "    1 0.01\n    2.0\n    2 0.02 3.0\n";
    ASSERT_TRUE(Read_Efficiency_File(f, 10, dx, e, msg, notes)) << msg;
    // The arrays are indexed by point number, so element 1 belongs to point 1.
    EXPECT_FLOAT_EQ(dx[1], 0.01f);
    EXPECT_FLOAT_EQ(e[2], 1.0f);   // point 2 is not read
    // The first note is about the missing divisor of point 1. The text 2.0 is not accepted as a
    // point number, which gives the second note and ends the reading before the complete third
    // record.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1], "line 2 of c.eff: '2.0' is no record of a point number, an x term and a divisor: the reading ends "
                        "here, and the records after it are not read");
  }
  Script("file cancel\n");
  Apply_Efficiency_Correction(status, msg);
  EXPECT_EQ(msg, "Cancelled");
  Script("file " + (dir / "none.eff").string() + "\n");
  Apply_Efficiency_Correction(status, msg);
  EXPECT_EQ(msg, "Cancelled");   // the selector takes only an existing file
  // No profile loaded: the file is read, nothing changes.
  Profiles().nperfiles = 0;
  std::ofstream(f, std::ios::trunc) << "    1       0.00000       2.00000\n";
  Script("file " + f + "\n");
  Apply_Efficiency_Correction(status, msg);
  EXPECT_EQ(status, 0);
  // Zero points in every profile.
  Put(1, "empty.xy", "DATA", 0, Ramp);
  Apply_Efficiency_Correction(status, msg);
  EXPECT_EQ(msg, "ERROR zero points in profiles!");
}

}  // namespace
