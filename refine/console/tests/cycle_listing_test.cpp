// What the cycles of a run say on the screen and write to the listing, read from runs of
// rivanoc on the rutile example and on small changes of it made here: the heading of every
// cycle, the profile pass of each pattern, the ordering of the reflections with its point
// and reflection listings (Ls2 1, Ls3), the advice after negative widths, the stops on an
// asymmetry or a preferred orientation refined where it cannot act (and the neighbouring
// control files that go on), and the set-up listing of oriented form-factor objects with
// the limit on their number. The magnetic example shows whether its magnetic structures are
// centrosymmetric, and a phase of explicit operators with a time-reversed centre is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Lines;
using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;

fs::path Examples() { return fs::path(RVS_SOURCE_DIR) / "examples"; }

int Count(const std::vector<std::string>& lines, const std::string& part) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

std::size_t Index_Of(const std::vector<std::string>& lines, const std::string& whole, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i] == whole) return i;
  return lines.size();
}

// text with its one occurrence of `from` replaced by `to` (a test that names a line the file
// does not hold fails).
std::string Changed(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string F15(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%15.6f", v);
  return b;
}

class Cycle_Listing : public console_tests::In_Own_Folder<> {
 protected:
  Cycle_Listing() : In_Own_Folder("rivano_cycle_listing_") {}
  // The rutile example, two cycles, with the changes given, run in a folder of its own.
  int Run_Rutile(const std::string& sub, const std::vector<std::pair<std::string, std::string>>& changes,
                 std::string& console) {
    std::string pcr = Changed(Slurp(Examples() / "rutile" / "rutile.pcr"), "\n 20  0.01  1.00", "\n  2  0.01  1.00");
    for (const auto& [from, to] : changes) pcr = Changed(pcr, from, to);
    return Run_Text(sub, "rutile", pcr, {Examples() / "rutile" / "rutile.dat"}, console);
  }
  int Run_Text(const std::string& sub, const std::string& code, const std::string& pcr,
               const std::vector<fs::path>& files, std::string& console) {
    const fs::path d = dir_ / sub;
    fs::create_directories(d);
    std::ofstream(d / (code + ".pcr")) << pcr;
    for (const fs::path& f : files) fs::copy_file(f, d / f.filename());
    const int status = Wait(Start(d, {code}));
    console = Slurp(d / "console.txt");
    return status;
  }
  fs::path Folder(const std::string& sub) const { return dir_ / sub; }
};

// The heading of each cycle, the pass of the pattern and the ordering of its reflections
// (cycle 1 only, Ias 0); with Ls2 1 the points of the pattern as the ordering leaves them:
// the observed counts of rutile.dat, the background, the net count and the first and last
// reflection reaching each point.
TEST_F(Cycle_Listing, HeadingPassesAndPointListing) {
  std::string console;
  const std::string flags_from = "\n   0   0   1   0   1   0   0   0   0   1", flags_to = "\n   0   0   1   0   1   0   1   0   0   1";
  ASSERT_EQ(Run_Rutile("points", {{flags_from, flags_to}, {"   0.011250    0.00000", "   0.007000    0.00000"}}, console), 0)
      << console;
  const std::vector<std::string> screen = Lines(console);
  const std::size_t c1 = Index_Of(screen, " ===================>>> CYCLE:   1");
  ASSERT_LT(c1 + 6, screen.size()) << console;
  EXPECT_EQ(screen[c1 - 1], "  ");
  EXPECT_EQ(screen[c1 + 1], "  ");
  EXPECT_EQ(screen[c1 + 2], " => Control file *.pcr: rutile");
  EXPECT_EQ(screen[c1 + 3], " => Pattern:   1  rutile");   // the data file as the run names it
  EXPECT_EQ(screen[c1 + 4], " => Calculation of Yi for all points + Normal Matrix & Vector...");
  EXPECT_EQ(screen[c1 + 5], " => Calculation for pattern:  1");
  EXPECT_EQ(screen[c1 + 6], " =>  Ordering reflections contributing to each point for pattern:       1");
  const std::size_t c2 = Index_Of(screen, " ===================>>> CYCLE:   2", c1);
  ASSERT_LT(c2 + 5, screen.size()) << console;
  EXPECT_EQ(screen[c2 + 2], " => Control file *.pcr: rutile");
  EXPECT_EQ(screen[c2 + 5], " => Calculation for pattern:  1");
  EXPECT_EQ(Count(screen, "Ordering reflections contributing"), 1);
  EXPECT_EQ(Count(screen, "Negative GAUSSIAN and/or LORENTZIAN"), 0);
  // The global Chi2 of each cycle: spelled out on the screen, and with the label the readers
  // of the listing and the summary look for in those files (the summary holds one results
  // block, the closing report's).
  EXPECT_EQ(Count(screen, " => Global user-weighted Chi2 (Bragg contrib.): "), 3);
  EXPECT_EQ(Count(Lines(Slurp(Folder("points") / "rutile.out")), " => Global user-weigthed Chi2 (Bragg contrib.): "), 3);
  EXPECT_EQ(Count(Lines(Slurp(Folder("points") / "rutile.sum")), " => Global user-weigthed Chi2 (Bragg contrib.): "), 1);
  EXPECT_EQ(Count(Lines(Slurp(Folder("points") / "rutile.sum")), "user-weighted"), 0);
  // From the scale 0.007 (0.0125 is true) the step of a single cycle overshoots: the final
  // pass halves it, and the closing report (in the summary in place of that of cycle 1: one
  // results block) gives the values kept.
  {
    std::string one;
    ASSERT_EQ(Run_Rutile("overshoot", {{"\n  2  0.01  1.00", "\n  1  0.01  1.00"}, {"   0.011250    0.00000", "   0.007000    0.00000"}},
                         one),
              0)
        << one;
    const std::vector<std::string> lines = Lines(one);
    EXPECT_EQ(Count(lines, " => The final values: Chi2 rose from "), 1) << one;
    EXPECT_EQ(Count(Lines(Slurp(Folder("overshoot") / "rutile.sum")), " => Global user-weigthed Chi2 (Bragg contrib.): "), 1);
  }

  // The observed counts, 8 a line after the range line.
  std::vector<double> counts;
  {
    std::istringstream dat(Slurp(Examples() / "rutile" / "rutile.dat"));
    std::string head;
    std::getline(dat, head);
    for (double v; dat >> v;) counts.push_back(v);
  }
  ASSERT_EQ(counts.size(), 6001u);
  const std::vector<std::string> out = Lines(Slurp(Folder("points") / "rutile.out"));
  const std::size_t r = Index_Of(out, " Pattern from " + F15(10.0) + " to" + F15(130.0) + " in steps of " +
                                          "   0.020000" + "   2theta  ");
  ASSERT_LT(r + 2 + counts.size(), out.size());
  EXPECT_EQ(out[r - 1], "");
  EXPECT_EQ(out[r + 1], "     2theta         Ytotal         Backg         Ynet      Variance  K11  K21");
  int with_reflections = 0, last_first = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const std::string& l = out[r + 2 + i];
    ASSERT_EQ(l.size(), 77u) << l;
    double x, y, b, net, var;
    int first, last;
    std::istringstream f(l);
    ASSERT_TRUE(f >> x >> y >> b >> net >> var >> first >> last) << l;
    EXPECT_NEAR(x, 10.0 + 0.02 * static_cast<double>(i), 5e-4) << l;
    EXPECT_NEAR(y, counts[i], 5e-3) << l;
    EXPECT_NEAR(net, y - b, 0.011) << l;
    EXPECT_NEAR(var, counts[i], 0.5e-3 + 1e-6 * counts[i]) << l;
    EXPECT_GT(b, 0.0) << l;
    if (first == 0) {
      EXPECT_EQ(last, 0) << l;
      continue;
    }
    ++with_reflections;
    EXPECT_LE(first, last) << l;
    EXPECT_GE(first, last_first) << l;   // the reflections are in ascending order of position
    last_first = first;
  }
  EXPECT_GT(with_reflections, 3000);
}

// With Ls3 the reflections of all the phases of a pattern in the order of position, the
// heading of a phase with a propagation vector carrying the vector's column (the magnetic
// example: pattern 1 has the perovskite, MnF2 and the Fe phase with k).
TEST_F(Cycle_Listing, OrderedReflectionsOfSeveralPhases) {
  std::string pcr = Slurp(Examples() / "magnetic" / "magnetic.pcr");
  pcr = Changed(pcr, "   1   0   1   0   0   0   7   0   1   2   1  !-> Patt#: 1",
                "   1   0   1   0   0   1   7   0   1   2   1  !-> Patt#: 1");
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(Examples() / "magnetic"))
    if (e.path().extension() != ".pcr") files.push_back(e.path());
  std::string console;
  ASSERT_EQ(Run_Text("ls3", "magnetic", pcr, files, console), 0) << console;
  const std::vector<std::string> out = Lines(Slurp(Folder("ls3") / "magnetic.out"));
  const std::string plain = " No.  Code    H   K   L  Phase      Hw           2THETA/TOF   ";
  const std::string with_k = " No.  Code    H   K   L  IVK   Phase      Hw           2THETA/TOF ";
  std::size_t at = out.size();
  for (std::size_t i = 0; i < out.size() && at == out.size(); ++i)
    if (out[i] == plain || out[i] == with_k) at = i;
  ASSERT_LT(at, out.size());
  std::vector<int> phases_seen(4, 0);
  int number = 0, headings = 0;
  double last_position = -1.0;
  for (std::size_t i = at; i < out.size(); ++i) {
    const std::string& l = out[i];
    if (l == plain || l == with_k) {
      EXPECT_EQ(number % 100, 0) << "a heading before reflection " << number + 1;
      ASSERT_LT(i + 1, out.size());
      EXPECT_EQ(out[i + 1], "");
      ++headings;
      ++i;
      continue;
    }
    std::istringstream f(l);
    int j, code, h, k, lx, phase, ivk = 0;
    if (!(f >> j >> code >> h >> k >> lx)) break;
    // 102 columns without the propagation vector, 108 with it.
    const bool kv = l.size() == 108u;
    if (kv) f >> ivk;
    double refs[6];
    ASSERT_TRUE(f >> phase >> refs[0] >> refs[1] >> refs[2] >> refs[3] >> refs[4] >> refs[5]) << l;
    EXPECT_TRUE(l.size() == 102u || kv) << l;
    EXPECT_EQ(j, ++number) << l;
    ASSERT_GE(phase, 1);
    ASSERT_LE(phase, 3) << l;
    EXPECT_EQ(kv, phase == 3) << l;
    if (kv) EXPECT_GE(ivk, 1) << l;
    ++phases_seen[static_cast<std::size_t>(phase)];
    EXPECT_GT(refs[0], 0.0) << l;   // the width
    EXPECT_GE(refs[1], last_position) << l;
    last_position = refs[1];
  }
  EXPECT_GT(number, 100);
  EXPECT_EQ(headings, (number + 99) / 100);
  for (int p = 1; p <= 3; ++p) EXPECT_GT(phases_seen[static_cast<std::size_t>(p)], 0) << p;
}

// A negative Gaussian width in the last pattern of the pass ends the cycles with the
// advice; in a first pattern only, the warning of that pattern alone.
TEST_F(Cycle_Listing, AdviceAfterNegativeWidths) {
  std::string console;
  ASSERT_EQ(Run_Rutile("rutile", {{"   0.020000  -0.004000   0.006000", "   0.020000  -0.004000  -0.050000"}}, console), 0)
      << console;
  std::vector<std::string> screen = Lines(console);
  EXPECT_GT(Count(screen, " W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:  1"), 0);
  const std::size_t end = Index_Of(screen, " => Normal end, final calculations and writing...");
  ASSERT_LT(end, screen.size()) << console;
  ASSERT_GE(end, 3u);
  EXPECT_EQ(screen[end - 3], " => Negative GAUSSIAN and/or LORENTZIAN FWHM detected ...");
  EXPECT_EQ(screen[end - 2], " => Check the FWHM in the list of reflections given in the OUT file ...");
  EXPECT_EQ(screen[end - 1], " => Restart, eventually, with new values of half-width parameters ...");

  // The joint example with the negative width in its first (X-ray) pattern.
  std::string pcr = Slurp(Examples() / "joint" / "joint.pcr");
  pcr = Changed(pcr, "\n 20  0.01  1.00", "\n  1  0.01  1.00");
  pcr = Changed(pcr, "   0.016000  -0.003000   0.005000", "   0.016000  -0.003000  -0.003000");
  ASSERT_EQ(Run_Text("joint", "joint", pcr,
                     {Examples() / "joint" / "joint_xray.dat", Examples() / "joint" / "joint_neutron.dat"}, console),
            0)
      << console;
  screen = Lines(console);
  EXPECT_GT(Count(screen, " W A R N I N G: negative GAUSSIAN FWHM somewhere in pattern:  1"), 0);
  EXPECT_EQ(Count(screen, "negative GAUSSIAN FWHM somewhere in pattern:  2"), 0);
  EXPECT_EQ(Count(screen, "Negative GAUSSIAN and/or LORENTZIAN FWHM detected"), 0);
  EXPECT_EQ(Count(screen, " => Pattern:   2  joint_neutron.dat"), 1);
  EXPECT_EQ(Count(screen, " => Calculation for pattern:  2"), 1);
}

// The first asymmetry parameter refined where the lowest reflection (the (110) of rutile, at
// 27.4 degrees) lies above the angle below which it acts: the run stops when the cycles
// order the reflections. Below 60 degrees it acts, and the run goes on.
TEST_F(Cycle_Listing, AsymmetryRefinedWhereItCannotAct) {
  const std::pair<std::string, std::string> refine_asy1 = {
      "  0.00000  0.00000  0.05000  0.01000  0.00000  0.00000  0.00000  0.00000\n     0.00     0.00     0.00",
      "  0.00000  0.00000  0.05000  0.01000  0.00000  0.00000  0.00000  0.00000\n     0.00     0.00   151.00"};
  const std::pair<std::string, std::string> count = {"  14    !Number", "  15    !Number"};
  std::string console;
  ASSERT_EQ(Run_Rutile("acts", {refine_asy1, count}, console), 0) << console;
  EXPECT_EQ(Count(Lines(console), "Asymmetry parameters usage invalid"), 0);

  ASSERT_EQ(Run_Rutile("stops", {refine_asy1, count, {"  0.0000   60.00", "  0.0000   20.00"}}, console), 1) << console;
  const std::vector<std::string> screen = Lines(console);
  const std::size_t line = Index_Of(screen, " =>  Asymmetry parameters usage invalid !! ... Check AsyLim or diminish Wdt!");
  ASSERT_LT(line + 1, screen.size()) << console;
  EXPECT_EQ(screen[line + 1], " =>  Asymmetry parameters usage invalid !!");   // the stop box
  EXPECT_EQ(Count(screen, "Writing results for cycle"), 0);
  const std::vector<std::string> out = Lines(Slurp(Folder("stops") / "rutile.out"));
  EXPECT_LT(Index_Of(out, " => Asymmetry parameters usage invalid !!"), out.size());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), " =>  Asymmetry parameters usage invalid !!");   // the stop, at the end
}

// Pref2 refined from Pref1 = Pref2 = 0, where the correction does not move with it: the
// run stops; from Pref1 = 0.05 it goes on.
TEST_F(Cycle_Listing, PreferredOrientationRefinedWhereItCannotAct) {
  const std::pair<std::string, std::string> count = {"  14    !Number", "  15    !Number"};
  auto po = [](const char* pref1) -> std::pair<std::string, std::string> {
    return {"  0.00000  0.00000  0.05000  0.01000  0.00000  0.00000  0.00000  0.00000\n     0.00     0.00",
            std::string("  ") + pref1 + "  0.00000  0.05000  0.01000  0.00000  0.00000  0.00000  0.00000\n     0.00   151.00"};
  };
  std::string console;
  ASSERT_EQ(Run_Rutile("acts", {po("0.05000"), count}, console), 0) << console;
  EXPECT_EQ(Count(Lines(console), "Preferred orientation usage invalid"), 0);

  ASSERT_EQ(Run_Rutile("stops", {po("0.00000"), count}, console), 1) << console;
  const std::vector<std::string> screen = Lines(console);
  EXPECT_EQ(Index_Of(screen, " =>  Preferred orientation usage invalid !!") < screen.size(), true) << console;
  EXPECT_EQ(Count(screen, "Writing results for cycle"), 0);
  EXPECT_EQ(screen.back(), " =>  Preferred orientation usage invalid !!");
  const std::vector<std::string> out = Lines(Slurp(Folder("stops") / "rutile.out"));
  EXPECT_LT(Index_Of(out, " => Preferred orientation usage invalid !!"), out.size());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), " =>  Preferred orientation usage invalid !!");
}

// An oriented object (a cylinder, N_t 4) in the calculation of the rutile pattern: its
// set-up listing with its sizes, angles and densities. An object after 100 other atoms
// stops the run after its heading.
TEST_F(Cycle_Listing, ObjectFormFactorSetup) {
  const std::string sim = Slurp(Examples() / "rutile" / "rutile_sim.pcr");
  const std::string cylinder =
      "Cyl    CYLI   0.50000  0.50000  0.50000  0.00000   0.01000   0   0   4    0\n"
      "                 0.00     0.00     0.00     0.00      0.00\n"
      "   2.00000   3.00000   5.00000   0.00000   0.00000   0.00000   0.00000\n"
      "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n"
      "   0.30000   0.40000   0.50000   1.00000   0.50000   0.00000   0.00000\n"
      "      0.00      0.00      0.00      0.00      0.00      0.00      0.00\n";
  const std::string o_line = "                 0.00     0.00     0.00     0.00      0.00\n!-------> Profile";
  std::string pcr = Changed(sim, "\n   2   0   0 0.0 0.0 1.0", "\n   3   0   0 0.0 0.0 1.0");
  pcr = Changed(pcr, o_line, "                 0.00     0.00     0.00     0.00      0.00\n" + cylinder + "!-------> Profile");
  std::string console;
  ASSERT_EQ(Run_Text("one", "cyl", pcr, {}, console), 0) << console;
  const std::vector<std::string> out = Lines(Slurp(Folder("one") / "cyl.out"));
  const std::size_t h = Index_Of(out, "Form factor option");
  ASSERT_LT(h + 2, out.size());
  EXPECT_EQ(out[h + 1], std::string(52, '='));
  EXPECT_EQ(out[h + 2],
            " ==> Cyl      0.50000   0.50000   0.50000   Rint.=   2.00000   Rext.=   3.00000   Height=   5.00000"
            "   Th.=   0.40000   Phi=   0.30000   Chi=   0.50000   D.Sh1=   1.00000   D.sh2=   0.50000");
  EXPECT_EQ(Count(out, "Form factor option"), 1);   // one set-up in the one cycle of a calculation

  // 100 empty Ti sites before it.
  std::string many;
  for (int k = 1; k <= 100; ++k) {
    char b[160];
    std::snprintf(b, sizeof b, "T%-5d Ti     0.10000  0.20000  0.30000  0.42000   0.00000   0   0   0    0\n", k);
    many += b;
    many += "                 0.00     0.00     0.00     0.00      0.00\n";
  }
  pcr = Changed(sim, "\n   2   0   0 0.0 0.0 1.0", "\n 103   0   0 0.0 0.0 1.0");
  pcr = Changed(pcr, o_line, "                 0.00     0.00     0.00     0.00      0.00\n" + many + cylinder + "!-------> Profile");
  ASSERT_EQ(Run_Text("many", "cyl", pcr, {}, console), 1) << console;
  const std::vector<std::string> screen = Lines(console);
  EXPECT_LT(Index_Of(screen, " => Number of objects greater than the maximum: 100"), screen.size()) << console;
  EXPECT_EQ(Count(screen, "Too many form factors"), 1) << console;
  const std::vector<std::string> listing = Lines(Slurp(Folder("many") / "cyl.out"));
  const std::size_t hm = Index_Of(listing, "Form factor option");
  ASSERT_LT(hm + 2, listing.size());
  EXPECT_EQ(listing[hm + 1], std::string(52, '='));
  EXPECT_EQ(Count(listing, " ==> Cyl"), 0);
  EXPECT_EQ(Count(listing, "Too many form factors"), 1);
}

// The magnetic example: both its magnetic phases are centrosymmetric (MnF2 in P4_2'/mnm',
// whose centre has no time inversion, and the Fe phase, whose -x,-y,-z keeps the moment);
// the Fe phase with the centre time-reversed (-u,-v,-w) is not.
TEST_F(Cycle_Listing, MagneticCentrosymmetry) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(Examples() / "magnetic"))
    if (e.path().extension() != ".pcr") files.push_back(e.path());
  const std::string pcr = Slurp(Examples() / "magnetic" / "magnetic.pcr");
  std::string console;
  ASSERT_EQ(Run_Text("kept", "magnetic", pcr, files, console), 0) << console;
  std::vector<std::string> out = Lines(Slurp(Folder("kept") / "magnetic.out"));
  const std::size_t shubnikov = Index_Of(out, " => Symmetry operators read from file as a Shubnikov group");
  const std::size_t fe = Index_Of(out, " => Symmetry operators read from file", shubnikov + 1);
  ASSERT_LT(fe, out.size());
  const std::size_t first = Index_Of(out, " => The magnetic structure is centrosymmetric", shubnikov);
  EXPECT_LT(first, fe);
  EXPECT_LT(Index_Of(out, " => The magnetic structure is centrosymmetric", fe), out.size());
  EXPECT_EQ(Count(out, "magnetic structure is non-centrosymmetric"), 0);
  EXPECT_EQ(Count(out, " => The magnetic structure is centrosymmetric"), 2);

  // (Without cycles: the centre that reverses the moments takes the phase's intensity away.)
  std::string reversed = Changed(pcr, "SYMM -x,-y,-z\nMSYM u,v,w,0.0", "SYMM -x,-y,-z\nMSYM -u,-v,-w,0.0");
  reversed = Changed(reversed, "\n 20  0.01  1.00", "\n  0  0.01  1.00");
  ASSERT_EQ(Run_Text("reversed", "magnetic", reversed, files, console), 0) << console;
  out = Lines(Slurp(Folder("reversed") / "magnetic.out"));
  EXPECT_EQ(Count(out, " => The magnetic structure is centrosymmetric"), 1);
  EXPECT_EQ(Count(out, " => The magnetic structure is non-centrosymmetric"), 1);
}

// A magnetic space group given as text whose first line has "Mag" in columns 21-30 (a short
// symbol, its "<--Magnetic Space Group" closer to it) generates its reflections with the
// operators of the group, as when the text stands further right; the run once stopped on the
// group " -1" it tried to build from a lattice letter and a Laue class such a group lacks.
TEST_F(Cycle_Listing, MagneticGroupTextWithItsMarkerCloseToTheSymbol) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(Examples() / "magnetic"))
    if (e.path().extension() != ".pcr") files.push_back(e.path());
  std::string pcr = Changed(Slurp(Examples() / "magnetic" / "magnetic.pcr"), "\n 20  0.01  1.00", "\n  1  0.01  1.00");
  pcr = Changed(pcr, "\nP4_2'/mnm'  number: 136.499  <--Magnetic Space Group\n",
                "\nP4_2'/mnm' number:136<--Magnetic Space Group\n");
  std::string console;
  ASSERT_EQ(Run_Text("close", "magnetic", pcr, files, console), 0) << console;
  const std::vector<std::string> out = Lines(Slurp(Folder("close") / "magnetic.out"));
  EXPECT_EQ(Count(out, " => Full List of symmetry operators for the Shubnikov group P4_2'/mnm' will be used to generate HKL"
                       " for pattern#   1"),
            1);
  EXPECT_EQ(Count(out, "Error building the space group"), 0);
}

}  // namespace

namespace {

// The values of the `count` lines after the last line `head` (the block of the last cycle):
// the first number of each.
std::vector<double> Block_Values(const std::vector<std::string>& lines, const std::string& head, int count) {
  std::vector<double> v;
  const auto last = std::find(lines.rbegin(), lines.rend(), head);
  const std::size_t at = last == lines.rend() ? lines.size() : static_cast<std::size_t>(lines.rend() - last - 1);
  for (std::size_t i = at + 1; i < lines.size() && static_cast<int>(v.size()) < count; ++i) {
    std::istringstream in(lines[i]);
    double x = 0;
    if (in >> x) v.push_back(x);
  }
  return v;
}

}  // namespace

// A single-crystal run (Cry 1, the neutron phase of Jtyp 1) reports the scales of its two
// sets and its extinction under their own names, in the summary and the listing, with the
// number of observations of its file and no second wavelength: it wrote them in the powder
// block (the second scale as "Overall tem. factor", the extinction as the second preferred
// orientation, rows of zeros for widths, asymmetry, size and strain) and counted 0/2
// reflections. A Laue run has the same block without the lambda/2 line.
TEST_F(Cycle_Listing, SingleCrystalAndLaueRunsNameTheirScalesAndExtinction) {
  std::string console;
  ASSERT_EQ(Run_Text("sxtal", "catio3_sx", Slurp(Examples() / "sxtal" / "catio3_sx.pcr"),
                     {Examples() / "sxtal" / "catio3_sx.int"}, console),
            0)
      << console;
  const std::vector<std::string> sum = Lines(Slurp(Folder("sxtal") / "catio3_sx.sum"));
  const std::string listing = Slurp(Folder("sxtal") / "catio3_sx.out");
  const std::vector<std::string> out = Lines(listing);
  // The last three refined parameters: the two scales and the extinction.
  const std::vector<console_tests::Refined> refined = console_tests::Refined_Parameters(listing);
  ASSERT_EQ(refined.size(), 14u);
  for (const std::vector<std::string>* l : {&sum, &out}) {
    const bool summary = l == &sum;
    SCOPED_TRACE(summary ? "summary" : "listing");
    EXPECT_EQ(Count(*l, " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#  1"), summary ? 1 : Count(out, "=> CYCLE No.:"));
    for (const char* powder : {"Overall tem. factor", "Halfwidth parameters", "Preferred orientation", "Asymmetry parameters",
                               "Strain parameters", "Size parameters", "PROFILE PARAMETERS", "verall scale factor"})
      EXPECT_EQ(Count(*l, powder), 0) << powder;
    const std::vector<double> scales = Block_Values(*l, " => Scale factors ( 1: 6): ", 2);
    ASSERT_EQ(scales.size(), 2u);
    EXPECT_NEAR(scales[0], refined[11].value, 1e-5 * refined[11].value);
    EXPECT_NEAR(scales[1], refined[12].value, 1e-5 * refined[12].value);
    const std::vector<double> extinction =
        Block_Values(*l, summary ? " => Extinction parameters: " : " => Extinction Parameters: ", 1);
    ASSERT_EQ(extinction.size(), 1u);
    EXPECT_NEAR(extinction[0], refined[13].value, 1e-5);
    // The cell that the heading names: the one of the control file, which the run does
    // not refine (the heading stood over nothing).
    const std::vector<double> cell =
        Block_Values(*l, summary ? " => Cell parameters      :" : " => Cell parameters: ", 6);
    ASSERT_EQ(cell.size(), 6u);
    const double want[6] = {5.4423, 7.6401, 5.3796, 90, 90, 90};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(cell[static_cast<std::size_t>(k)], want[k], 1e-4) << k;
  }
  EXPECT_EQ(Count(sum, " ==> OVERALL PARAMETERS:"), 1);
  EXPECT_EQ(Count(sum, " =>  No. of reflections for pattern#:   1:   221  "), 1);
  EXPECT_GT(Count(out, " => Lambda/2 param: "), 0);

  const fs::path laue = fs::path(RVS_SOURCE_DIR) / "refine" / "sxtal" / "tests" / "data";
  ASSERT_EQ(Run_Text("laue", "sx_laue_codes", Slurp(laue / "sx_laue_codes.pcr"),
                     {laue / "laue_set1.int", laue / "laue_set2.int"}, console),
            0)
      << console;
  const std::vector<std::string> lsum = Lines(Slurp(Folder("laue") / "sx_laue_codes.sum"));
  const std::vector<std::string> lout = Lines(Slurp(Folder("laue") / "sx_laue_codes.out"));
  EXPECT_EQ(Count(lsum, " ==> OVERALL PARAMETERS:"), 1);
  for (const std::vector<std::string>* l : {&lsum, &lout}) {
    EXPECT_GT(Count(*l, " => Scale factors ( 1: 6): "), 0);
    EXPECT_EQ(Count(*l, "Overall tem. factor"), 0);
    EXPECT_EQ(Count(*l, "PROFILE PARAMETERS"), 0);
  }
  EXPECT_EQ(Count(lout, " => Lambda/2 param: "), 0);
}
