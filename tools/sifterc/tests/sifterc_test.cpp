// sifterc: the .red control file and its TWIN block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "tools/sifterc/sifterc.h"

namespace {

// Cuts the text at newlines the way a file would be read. A closing newline adds no extra element,
// while a blank line inside the text stays as an empty string, so the reader under test meets
// blank lines too.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct Outcome {
  int error;
  std::string screen;
  sifterc::Reduction_Options opt;
  sifterc::Twin_Law twin;
};

// Starts from a fresh Outcome on each call, so options and twin law hold their defaults unless
// this text changes them. The return code and the printed text are kept beside them, letting a
// test check failure and message together.
Outcome Read(const std::string& text) {
  Outcome o;
  std::ostringstream screen;
  o.error = sifterc::Read_Red_Lines(Split(text), o.opt, o.twin, screen);
  o.screen = screen.str();
  return o;
}

// The three leading lines go by position: title, reflection file, output code. Keyword lines
// appended to this start at line four. The two names follow their keys with no blank between.
const std::string Head = "TITLE nio test\nINPFILnio.hkl\nOUTFILnio\n";

TEST(RedFile, KeywordsAndDefaults) {
  // The lines are chosen to interfere with one another: the commented KVEC and the longer KVECT
  // must leave 0.5 0 0 in place, the lower-case key must work, the second CELL must replace the
  // first, and the blank line and "foo bar" must pass without an error.
  const auto o = Read(Head +
                      "! a comment KVEC 1 1 1\n"
                      "kvec 0.5 0 0\n"
                      "KVECT 0.1 0.2 0.3\n"
                      "TRANSF 1 0 0, 0 1 0, 0 0 1\n"
                      "SPGR  P 21/c\n"
                      "CELL 4.17 4.17 4.17 90 90 90\n"
                      "CELL 5 6 7 90 100 90\n"
                      "HKL_T 4\nWAVE 1.54\nNFRDL\nPOWDER\nDOMAIN\nSTATI\n\nfoo bar\n");
  ASSERT_EQ(o.error, 0) << o.screen;
  // The title is the whole first line, with the word TITLE still in it.
  EXPECT_EQ(o.opt.title, "TITLE nio test");
  EXPECT_EQ(o.opt.reflection_file, "nio.hkl");
  EXPECT_EQ(o.opt.output_code, "nio");
  EXPECT_NE(o.screen.find(" => Name of the input file: nio.hkl\n"), std::string::npos);
  EXPECT_NE(o.screen.find(" => Code of the output file: nio\n"), std::string::npos);
  EXPECT_TRUE(o.opt.has_kvec);
  EXPECT_FLOAT_EQ(o.opt.kvec[0], 0.5f);
  EXPECT_FLOAT_EQ(o.opt.kvec[1], 0.0f);
  ASSERT_TRUE(o.opt.has_trans);
  // Nine values are stored row after row, so the diagonal of the unit matrix sits at 0, 4 and 8,
  // the indices divisible by 4. The commas in the input count as separators.
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(o.opt.trans[i], i % 4 == 0 ? 1.0f : 0.0f);
  EXPECT_EQ(o.opt.spgr, "P 21/c");
  EXPECT_FLOAT_EQ(o.opt.cell[1], 6.0f);
  EXPECT_FLOAT_EQ(o.opt.cell[4], 100.0f);
  EXPECT_EQ(o.opt.hkl_type, 4);
  EXPECT_FALSE(o.opt.friedel);
  EXPECT_TRUE(o.opt.powder && o.opt.domain && o.opt.statistics && o.opt.has_wave);
  // With no SCALE line the factor is still a usable 1, and the flag tells a default from a value
  // that was given.
  EXPECT_FALSE(o.opt.has_scale);
  EXPECT_FLOAT_EQ(o.opt.scale, 1.0f);
  EXPECT_FLOAT_EQ(o.opt.epsil, 0.01f);
  EXPECT_FLOAT_EQ(o.opt.warn, 0.25f);
}

TEST(RedFile, TransValuesStartInColumnSeven) {
  // Written straight after the key, the first number loses its first digit.
  const auto o = Read(Head + "TRANS21 0 0 0 1 0 0 0 1\n");
  ASSERT_EQ(o.error, 0);
  EXPECT_FLOAT_EQ(o.opt.trans[0], 1.0f);
  // Leading blanks are dropped and the symbol is cut to 20 characters, which here ends inside
  // "too".
  EXPECT_EQ(Read(Head + "SPGR  P 1 2/c 1 with far too long a tail\n").opt.spgr,
            "P 1 2/c 1 with far t");
}

TEST(RedFile, UnreadableValuesGiveAMessage) {
  // Each row is one faulty line and the text it must print. Too few numbers, a non-number, a
  // negative cell length and an overflowing 1e999 share the "Error reading" form, while a readable
  // number outside its range, such as SCALE 0 or HKL_T 12, has a message of its own.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"KVEC 0.5 x 0", " => Error reading the propagation vector"},
      {"KVEC 0.5", " => Error reading the propagation vector"},
      {"SCALE abc", " => Error reading the value of SCALE"},
      {"SCALE 0", " => The scale factor must be positive: SCALE 0"},
      {"SCALE -1", " => The scale factor must be positive: SCALE -1"},
      {"CELL 5 5 5 90 90", " => Error reading the value of CELL"},
      {"CELL 5 5 -5 90 90 90", " => Error reading the value of CELL"},
      {"WAVE", " => Error reading the value of WAVE"},
      {"EPSIL 1e999", " => Error reading the value of EPSIL"},
      {"HKL_T 2.5", " => Error reading the value of HKL_T"},
      {"HKL_T 12", " => The kind of reflection file must be 0 to 9"},
      {"TRANS 1 0 0 0 1 0 0 0", " => Error reading the value of TRANS"},
  };
  for (const auto& c : cases) {
    // The faulty line becomes line four of a valid file, so an error can come from that line
    // alone.
    const auto o = Read(Head + c.line + "\n");
    EXPECT_EQ(o.error, 1) << c.line;
    EXPECT_NE(o.screen.find(c.message), std::string::npos) << c.line << "\n" << o.screen;
  }
  // Two lines are too few for the positional part, so the run fails with the count in the message.
  const auto short_file = Read("TITLE\nINPFILx.hkl\n");
  EXPECT_EQ(short_file.error, 1);
  EXPECT_NE(short_file.screen.find("=> The control file holds 2 lines: it needs a title, the reflection file and the output code"),
            std::string::npos);
}

TEST(RedFile, TwinBlocks) {
  // Kind 4: domain 1 is the reference, the rotations are domains 2 and 3; the block runs
  // to the end of the file without TWIN_end and is complete; lower-case items are skipped.
  auto o = Read(Head + "WAVE 0.8\nTWIN\n  TWIN_nam  twofold\nTWIN_typ 4\n"
                       "TWIN_rot 0 0 1 180\n# note\ntwin_mat 1 0 0 0 1 0 0 0 1\n"
                       "TWIN_rot 1 0 0 90\nTWIN_ubm 1 0 0 0 1 0 0 0 1\n");
  ASSERT_EQ(o.error, 0);
  EXPECT_TRUE(o.opt.twin);
  EXPECT_TRUE(o.twin.complete);
  EXPECT_EQ(o.twin.name, "twofold");
  EXPECT_EQ(o.twin.kind, 4);
  // One reference plus two TWIN_rot items gives 3. Had the lower-case twin_mat been taken, or
  // TWIN_ubm counted as a domain, the number would be higher.
  EXPECT_EQ(o.twin.n_domains, 3);
  // The first index of dmat counts domains from zero, so dmat[1] is domain 2; the second runs
  // through the matrix by rows. Element 0 is cos 180 = -1, and element 8 is 1 because z is the
  // axis.
  EXPECT_NEAR(o.twin.dmat[1][0], -1.0f, 1e-6);  // 180 degrees about z
  EXPECT_NEAR(o.twin.dmat[1][8], 1.0f, 1e-6);
  EXPECT_NEAR(o.twin.dmat[2][5], -1.0f, 1e-6);  // 90 degrees about x: y -> z
  EXPECT_NEAR(o.twin.dmat[2][7], 1.0f, 1e-6);
  // The wavelength comes from the WAVE line ahead of the block and is carried into the twin law.
  EXPECT_FLOAT_EQ(o.twin.wave, 0.8f);

  // Kind 4 after the rotations resets the count: the next domain overwrites domain 2.
  o = Read(Head + "TWIN\nTWIN_rot 0 0 1 180\nTWIN_rot 0 0 1 90\nTWIN_typ 4\n"
                  "TWIN_mat 2 0 0 0 2 0 0 0 2\nTWIN_end\nSCALE 2\n");
  ASSERT_EQ(o.error, 0);
  // The two rotations had already been counted, but TWIN_typ 4 puts the count back to the
  // reference, and TWIN_mat then makes 1 + 1 = 2. The 2.0 in dmat[1] shows that the matrix
  // replaced the earlier rotation.
  EXPECT_EQ(o.twin.n_domains, 2);
  EXPECT_FLOAT_EQ(o.twin.dmat[1][0], 2.0f);
  EXPECT_FLOAT_EQ(o.opt.scale, 2.0f);  // keyword reading goes on after the block

  // An illegal kind stops the block, not the run.
  o = Read(Head + "TWIN\nTWIN_typ 5\nTWIN_end\nWARN 0.3\n");
  ASSERT_EQ(o.error, 0);
  // The return code stays 0 after a bad kind, so a caller has to look at complete to know whether
  // the twin law can be used.
  EXPECT_FALSE(o.twin.complete);
  EXPECT_NE(o.screen.find(" => Message Error:  => Illegal TWIN_typ"), std::string::npos) << o.screen;
  EXPECT_FLOAT_EQ(o.opt.warn, 0.3f);
}

TEST(RedFile, TwinDomainsStopAt24) {
  std::string text = Head + "TWIN\n";
  // Thirty rotations are more than the table holds; the count must stay at the limit and the
  // surplus must be reported.
  for (int i = 0; i < 30; ++i) text += "TWIN_rot 0 0 1 90\n";
  const auto o = Read(text);
  EXPECT_EQ(o.twin.n_domains, sifterc::Max_Domains);
  EXPECT_NE(o.screen.find("Too many twin domains"), std::string::npos);
}

}  // namespace

namespace {

using sifterc::Reflection;

TEST(Reduce, GroupsWindowSigmasAndEmptyList) {
  // Classes by a label: 0 and 2 are one class, 1 another; 3 is absent; 4 lies 0.25
  // beyond 0 and opens its own group though equivalent.
  std::vector<Reflection> list = {{10.0f, 100, 10}, {10.05f, 50, 5}, {10.1f, 120, 10},
                                  {10.15f, 7, 1},  {10.25f, 90, 10}};
  const int cls[] = {0, 1, 0, 2, 0};
  sifterc::Reduction_Options opt;
  // Both callbacks receive positions in the list, not indices h k l, so the label table has to
  // follow the order of the list.
  auto absent = [](int f) { return f == 3; };
  auto equiv = [&](int f, int e) { return cls[f] == cls[e]; };
  auto r = sifterc::Reduce_Equivalents(list, opt, absent, equiv);
  // The groups are {0, 2}, {1} and {4}. Position 1 lies between the two members of the first group
  // without breaking it up.
  ASSERT_EQ(r.groups.size(), 3u);
  EXPECT_EQ(r.absences, 1);
  const auto& g = r.groups[0];
  EXPECT_EQ(g.members, 2);
  EXPECT_EQ(g.first, 0);
  EXPECT_EQ(g.last, 2);
  // Equal sigmas give equal weights: (100 + 120) / 2 = 110.
  EXPECT_FLOAT_EQ(g.average, 110.0f);
  // s1 = 10, s3 = (10 + 10)/2 over the two members only (position 1 is another group's).
  EXPECT_FLOAT_EQ(g.sigma, 10.0f);
  EXPECT_EQ(g.dubious, 0);
  EXPECT_FLOAT_EQ(r.groups[1].sigma, 5.0f);  // a group of one keeps its sigma
  // The owner is the position itself, which shows that this reflection was not joined to the group
  // of position 0.
  EXPECT_EQ(list[4].owner, 4);
  opt.statistics = true;
  r = sifterc::Reduce_Equivalents(list, opt, absent, equiv);
  // With statistics on, sigma is the propagated error of the mean: sqrt(10*10 + 10*10) / 2, about
  // 7.07 instead of 10.
  EXPECT_NEAR(r.groups[0].sigma, std::sqrt(200.0) / 2, 1e-4);
  // The deviations from 110 sum to 10 + 10 and the intensities to 100 + 120, giving about 9.09
  // percent. Groups of one enter neither sum.
  EXPECT_NEAR(r.r_internal, 100.0 * 20 / 220, 1e-9);
  // The average intensity is that of the independent reflections: (110 + 50 + 90) / 3.
  EXPECT_NEAR(r.average_intensity, 250.0 / 3, 1e-4);
  // Without any equivalent reflections it is still their mean, not 0.
  std::vector<Reflection> unique = {{10.0f, 8245, 30}, {20.0f, 1000, 10}, {30.0f, 15, 2}};
  // No pair is equivalent here, so the sums behind r_internal are empty and the result must be a
  // plain 0, not a division by zero.
  r = sifterc::Reduce_Equivalents(unique, opt, [](int) { return false; }, [](int, int) { return false; });
  EXPECT_EQ(r.observations_with_equivalents, 0);
  EXPECT_EQ(r.r_internal, 0.0);
  EXPECT_NEAR(r.average_intensity, (8245.0 + 1000 + 15) / 3, 1e-3);

  // An empty list must likewise give zeros for all the averages.
  std::vector<Reflection> none;
  r = sifterc::Reduce_Equivalents(none, opt, absent, equiv);
  EXPECT_TRUE(r.groups.empty());
  EXPECT_EQ(r.average_intensity, 0.0);
  EXPECT_EQ(r.average_sigma, 0.0);
  EXPECT_EQ(r.r_internal, 0.0);
}

// 600 members do not fit an 8-bit counter, so a narrow type for the member count would show up
// here.
TEST(Reduce, GroupOfMoreThan255Members) {
  std::vector<Reflection> list(600, Reflection{20.0f, 10, 1});
  // Half the values are 8 and half 12, so the mean is 10 and each deviation is 2. The expected
  // sigma is this scatter of 2, not the members' own sigma of 1.
  for (int i = 0; i < 600; ++i) list[i].intensity = i % 2 ? 12.0f : 8.0f;
  sifterc::Reduction_Options opt;
  const auto r = sifterc::Reduce_Equivalents(
      list, opt, [](int) { return false; }, [](int, int) { return true; });
  ASSERT_EQ(r.groups.size(), 1u);
  EXPECT_EQ(r.groups[0].members, 600);
  EXPECT_FLOAT_EQ(r.groups[0].average, 10.0f);
  EXPECT_FLOAT_EQ(r.groups[0].sigma, 2.0f);
}

}  // namespace

namespace {

// Reference: cctbx merge_equivalents on the same reflections in P 1 21/c 1 (Laue 2/m, the
// Friedel law obeyed), absences from is_sys_absent; values committed as they came out.
TEST(Reduce, MergedIntensitiesAgainstIndependentReference) {
  struct Obs {
    int h, k, l;
    float i, s;
  };
  const Obs obs[] = {{1, 1, 1, 100, 10}, {-1, 1, -1, 110, 11}, {1, -1, 1, 95, 9},
                     {-1, -1, -1, 105, 10}, {2, 0, 1, 50, 5}, {2, 0, 2, 80, 8},
                     {-2, 0, -2, 86, 9}, {0, 1, 0, 30, 3}, {0, 2, 0, 60, 6},
                     {0, -2, 0, 64, 6}, {1, 2, 3, 200, 20}, {-1, -2, -3, 180, 18},
                     {-1, 2, -3, 210, 21}, {3, 1, 0, 40, 4}};
  // Picks one representative per class, the larger of the two triples in lexicographic order. For
  // (-1 1 -1) the candidates are (-1 1 -1) and (1 1 1), so it falls in the class of (1 1 1).
  auto canon = [](const Obs& o) {  // 2/m with the inversion: (h k l) = (-h k -l) = (h -k l)
    std::array<int, 3> a{o.h, std::abs(o.k), o.l};
    std::array<int, 3> b{-o.h, std::abs(o.k), -o.l};
    return std::max(a, b);
  };
  // The sine squared divides the h and l terms but not k, whose axis is perpendicular to the other
  // two. For (0 2 0) the result is 4/36, a spacing of 3.
  auto d2 = [](const Obs& o) {  // 1/d^2 of a = 5, b = 6, c = 7, beta = 100
    const double be = 100 * 3.14159265358979 / 180, sb = std::sin(be);
    return (o.h * o.h / 25.0 + o.l * o.l / 49.0 - 2 * o.h * o.l * std::cos(be) / 35.0) / (sb * sb) +
           o.k * o.k / 36.0;
  };
  // The callbacks below look up sorted by list position, so list must be filled in exactly this
  // order. The stable sort keeps reflections of equal spacing in their input order.
  std::vector<Obs> sorted(std::begin(obs), std::end(obs));
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const Obs& a, const Obs& b) { return d2(a) < d2(b); });
  std::vector<Reflection> list;
  // Two-theta is 2 asin(wavelength / 2d) in degrees, with a wavelength of 1. For (0 2 0) that is 2
  // asin(0.1667), about 19.19.
  for (const auto& o : sorted)
    list.push_back({static_cast<float>(2 * std::asin(0.5 * std::sqrt(d2(o))) * 180 / 3.14159265358979),
                    o.i, o.s});
  // The c glide removes h 0 l with odd l, and the screw axis removes 0 k 0 with odd k. Comparing
  // with != 0 also catches negative odd indices, whose remainder is -1 in C++.
  auto absent = [&](int f) {
    const auto& o = sorted[f];
    return (o.k == 0 && o.l % 2 != 0) || (o.h == 0 && o.l == 0 && o.k % 2 != 0);
  };
  auto equiv = [&](int f, int e) { return canon(sorted[f]) == canon(sorted[e]); };
  sifterc::Reduction_Options opt;
  const auto r = sifterc::Reduce_Equivalents(list, opt, absent, equiv);
  EXPECT_EQ(r.absences, 2);  // (2 0 1) and (0 1 0)
  // A multiset compares the groups whatever their order, and rounding to whole units of 1e-4 lets
  // the averages be compared exactly.
  std::multiset<std::pair<int, long>> got;  // members, average in 1e-4
  for (const auto& g : r.groups) got.insert({g.members, std::lround(g.average * 1e4)});
  // The averages are weighted by 1/sigma^2: 80 and 86 with sigmas 8 and 9 give 82.648, not 83. The
  // member counts add up to 12, the 14 observations less the 2 absences.
  const std::multiset<std::pair<int, long>> want = {
      {2, std::lround(62.0 * 1e4)}, {4, std::lround(101.74626903170693 * 1e4)},
      {3, std::lround(195.0276686181731 * 1e4)}, {2, std::lround(82.64827586206896 * 1e4)},
      {1, std::lround(40.0 * 1e4)}};
  EXPECT_EQ(got, want);
  // The reference value is a fraction, while r_internal is in percent.
  EXPECT_NEAR(r.r_internal, 100 * 0.050366148358005354, 1e-4);
}

}  // namespace

namespace {

// The flags are set together with the values because the reader refuses these kinds when cell or
// wavelength is not marked as given.
sifterc::Reduction_Options Monoclinic(int kind) {
  sifterc::Reduction_Options opt;
  opt.hkl_type = kind;
  opt.cell = {5, 6, 7, 90, 100, 90};
  opt.has_cell = true;
  opt.wave = 1.54f;
  opt.has_wave = true;
  return opt;
}

TEST(ReflectionFile, KindsStopsAndTwoTheta) {
  std::vector<Reflection> list;
  std::ostringstream screen;
  // Kind 0 stops at 0 0 0; two-theta (cctbx unit_cell.two_theta: 56.05689661843667).
  auto opt = Monoclinic(0);
  // Kind 0 has fixed columns, four wide for each index and eight for intensity and sigma. 5000 has
  // no decimal point and is read as 50.00, while -1.5 keeps its own point. The line after 0 0 0
  // must not reach the list.
  ASSERT_EQ(sifterc::Read_Reflection_Lines(
                {"   1   2   3  100.00   10.00", "  -1   0   2    5000    -1.5",
                 "   0   0   0    1.00    1.00", "   2   0   0    1.00    1.00"},
                opt, list, screen), 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NEAR(list[0].two_theta, 56.05689661843667, 1e-3);
  EXPECT_FLOAT_EQ(list[1].intensity, 50.0f);  // two implied decimals
  EXPECT_FLOAT_EQ(list[1].sigma, std::sqrt(50.0f));  // sigma below the bound

  // Kind 1: five numbers whatever the line breaks, 0 0 0 read like any other; 1.004 is
  // integral within 0.01, 1.02 is removed; a negative intensity and a zero sigma bounded.
  opt = Monoclinic(1);
  // The first reflection is spread over two lines. Of the four sets of five numbers one is
  // removed, and a size of 3 also shows that the earlier contents of list were replaced.
  ASSERT_EQ(sifterc::Read_Reflection_Lines({"1.004 2 3 100", "10", "0 0 0 5 1",
                                            "1.02 2 3 9 1", "2 0 0 -5 0"},
                                           opt, list, screen), 0);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].h, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(list[1].h, (std::array<float, 3>{0, 0, 0}));
  EXPECT_FLOAT_EQ(list[2].intensity, 0.0001f);
  EXPECT_FLOAT_EQ(list[2].sigma, 0.01f);
  EXPECT_NE(screen.str().find(" => Removed reflection (non-integer):    1.020   2.000   3.000"),
            std::string::npos) << screen.str();
  // With a propagation vector, fractional indices are legitimate: the same 1.02 that was removed
  // above is now kept, and real_indices is true after the call.
  opt.has_kvec = true;
  ASSERT_EQ(sifterc::Read_Reflection_Lines({"1.02 2 3 9 1"}, opt, list, screen), 0);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(opt.real_indices);

  // Re-indexing by rows: 1 2 3 becomes 2 1 3 (cctbx: 61.70123812399106).
  opt = Monoclinic(1);
  // The first row, 0 1 0, picks the old k as the new h, and the second row picks the old h as the
  // new k. Two-theta must be computed from the new indices.
  opt.trans = {0, 1, 0, 1, 0, 0, 0, 0, 1};
  opt.has_trans = true;
  ASSERT_EQ(sifterc::Read_Reflection_Lines({"1 2 3 10 1"}, opt, list, screen), 0);
  EXPECT_EQ(list[0].h, (std::array<float, 3>{2, 1, 3}));
  EXPECT_NEAR(list[0].two_theta, 61.70123812399106, 1e-3);

  // Kind 4 needs neither cell nor wavelength, reads two-theta and stops at numor 0; a
  // negative intensity becomes 0.001 and a zero sigma 0.004.
  sifterc::Reduction_Options bare;
  bare.hkl_type = 4;
  ASSERT_EQ(sifterc::Read_Reflection_Lines(
                {"   101   1   0   0    -5.00      0.00   12.50    6.25    0.00   10.00",
                 "     0   1   1   1   100.00     10.00   20.00    0.00    0.00    0.00"},
                bare, list, screen), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].numor, 101);
  EXPECT_FLOAT_EQ(list[0].two_theta, 12.5f);
  EXPECT_FLOAT_EQ(list[0].intensity, 0.001f);
  EXPECT_FLOAT_EQ(list[0].sigma, 0.004f);
}

TEST(ReflectionFile, MissingCellOrWavelengthAndTheLimit) {
  std::vector<Reflection> list;
  sifterc::Reduction_Options opt;
  opt.hkl_type = 1;
  std::ostringstream a;
  // Neither cell nor wavelength is given, yet the whole output is the cell message, so the cell is
  // checked first and ends the reading.
  EXPECT_EQ(sifterc::Read_Reflection_Lines({"1 2 3 4 5"}, opt, list, a), 1);
  EXPECT_EQ(a.str(), "  => UNIT CELL not GIVEN! Modify your input file.\n");
  opt = Monoclinic(1);
  opt.has_wave = false;
  std::ostringstream b;
  EXPECT_EQ(sifterc::Read_Reflection_Lines({"1 2 3 4 5"}, opt, list, b), 1);
  EXPECT_EQ(b.str(), "  => WAVELENGTH not GIVEN! Modify your input file.\n");

  opt = Monoclinic(1);
  // Three lines too many cut the list at the limit and print a warning, but the return code stays
  // 0. The message spells out 400000, so a change of Max_Reflections has to be matched here.
  std::vector<std::string> lines(sifterc::Max_Reflections + 3, "1 0 0 10 1");
  std::ostringstream c;
  EXPECT_EQ(sifterc::Read_Reflection_Lines(lines, opt, list, c), 0);
  EXPECT_EQ(static_cast<int>(list.size()), sifterc::Max_Reflections);
  EXPECT_NE(c.str().find("more than 400000 reflections"), std::string::npos);
}

TEST(ReflectionFile, OrderByTwoThetaKeepsFieldsTogether) {
  // The intensities serve as labels. The two entries at 10 must stay in input order, 2 before 4,
  // so the sort has to be stable.
  std::vector<Reflection> list = {{30, 1, 1}, {10, 2, 1}, {20, 3, 1}, {10, 4, 1}};
  sifterc::Order_By_Two_Theta(list);
  const float want[] = {2, 4, 3, 1};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(list[i].intensity, want[i]);
}

}  // namespace
