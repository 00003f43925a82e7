// A background read from a file and transformed (Nba 1 written positive): the cycles take
// Back(x) = a BackRead[(1 + c) x + d] + b with the pattern's current coefficients, refine a
// and b with their own derivatives, and give the agreement of the pattern with that
// background. The run (file_background_case.h) must end where the polynomial refinement of
// the example ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"
#include "refine/drive/tests/file_background_case.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Lines;
using console_tests::Refined_Parameters;
using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;

fs::path Examples() { return fs::path(RVS_SOURCE_DIR) / "examples"; }

// The last line of text that starts with `head`, or "".
std::string Last_Starting(const std::string& text, const std::string& head) {
  std::string found;
  for (const std::string& l : Lines(text))
    if (l.rfind(head, 0) == 0) found = l;
  return found;
}

// The number after `label` on line l.
double After(const std::string& l, const std::string& label) {
  const std::size_t at = l.find(label);
  EXPECT_NE(at, std::string::npos) << l;
  return at == std::string::npos ? 0.0 : std::stod(l.substr(at + label.size()));
}

class File_Background : public console_tests::In_Own_Folder<> {
 protected:
  File_Background() : In_Own_Folder("rivano_file_background_") {}
};

TEST_F(File_Background, TheTransformedFileBackgroundIsRefinedAsTheCyclesTakeIt) {
  // The polynomial run of the example: its final Chi2 and R-factors.
  const fs::path poly = dir_ / "polynomial";
  fs::create_directories(poly);
  for (const char* f : {"rutile.pcr", "rutile.dat"}) fs::copy_file(Examples() / "rutile" / f, poly / f);
  ASSERT_EQ(Wait(Start(poly, {"rutile"})), 0) << Slurp(poly / "console.txt");

  // The same pattern with the background of a file.
  const fs::path file = dir_ / "file";
  file_background_case::Write(file);
  ASSERT_EQ(Wait(Start(file, {"rutile"})), 0) << Slurp(file / "console.txt");
  const std::string console = Slurp(file / "console.txt");
  EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
  EXPECT_EQ(console.find("did not reach a minimum"), std::string::npos) << console;

  // a and b (parameters 2 and 3) end at 0.5 and 0 within their deviations.
  const auto refined = Refined_Parameters(Slurp(file / "rutile.out"));
  ASSERT_GE(refined.size(), 3u);
  EXPECT_NEAR(refined[1].value, 0.5, 3.0 * refined[1].sigma);
  EXPECT_LT(refined[1].sigma, 0.02);
  EXPECT_NEAR(refined[2].value, 0.0, 3.0 * refined[2].sigma);

  // The fit is that of the polynomial, and so are the agreement factors of the pattern,
  // which see the background the cycles took.
  const std::string chi2_label = " => Global user-weighted Chi2 (Bragg contrib.): ";
  const double chi2_poly = After(Last_Starting(Slurp(poly / "console.txt"), chi2_label), chi2_label);
  const double chi2_file = After(Last_Starting(console, chi2_label), chi2_label);
  EXPECT_NEAR(chi2_file, chi2_poly, 0.01 * chi2_poly);
  for (const fs::path& d : {poly, file}) {
    const std::string sum = Slurp(d / "rutile.sum");
    const std::size_t at = sum.find(" =>  R-factors (not corrected for background) for Pattern:  1");
    ASSERT_NE(at, std::string::npos) << d;
    const std::string line = Lines(sum.substr(at))[1];
    EXPECT_NEAR(After(line, "Rwp:"), 6.80, 0.05) << d << ": " << line;
    EXPECT_NEAR(After(line, "Chi2:"), 1.00, 0.02) << d << ": " << line;
  }
}

// The example with a background file and a polynomial whose terms pair up (tests/data/number_rule/bac):
// the matrix is singular along Bck_0+Bck_2 and Bck_1+Bck_3 at cycle 1 and all but singular after
// it, where its rounding no longer shows those directions. Their deviations say nothing of how
// near the values are, and no list is built again ahead of a claim on them: built at cycle 7,
// the run went on uphill and ended at Chi2 4.4552 over all points where it ends at 4.4523. From
// cycle 7 the steps raise the sum at every length, rising from their start: the run keeps one,
// goes back to the values of cycle 6 and holds the parameters whose steps fail from there, and
// the reflection list generated again at those values is another, on which their Chi2 over all
// points is 4.4523 (4.4518 on the old list, where the code of commit db93f553 ended after keeping
// such steps from cycle 7 to 20; a rerun of the file it wrote went on to 4.5219).
TEST_F(File_Background, NoListIsBuiltAheadOfAClaimOnAMatrixOnceSingular) {
  const fs::path d = dir_ / "paired";
  fs::create_directories(d);
  for (const fs::path& from : {Examples() / "rutile", fs::path(RVS_SOURCE_DIR) / "tests" / "data" / "number_rule" / "bac"})
    for (const auto& e : fs::directory_iterator(from))
      fs::copy_file(e.path(), d / e.path().filename(), fs::copy_options::overwrite_existing);
  ASSERT_EQ(Wait(Start(d, {"rutile"})), 0) << Slurp(d / "console.txt");
  const std::string console = Slurp(d / "console.txt");
  EXPECT_NE(console.find("the normal matrix is singular along a combination of Bck_0_pat1 and Bck_2_pat1"), std::string::npos)
      << console;
  EXPECT_EQ(console.find("the shifts are within one deviation and Chi2 has all but settled"), std::string::npos) << console;
  std::string end = Last_Starting(console, " => The run ends at the values of cycle");
  if (end.empty()) end = Last_Starting(console, " => WARNING: no convergence:");
  ASSERT_FALSE(end.empty()) << console;
  EXPECT_LE(After(end, "(Chi2 over all points"), 4.4523 * (1.0 + 1.0e-4)) << end;
  // Where the cycles end with the values not held at their minimum, the closing warning says the
  // others settled, not that the cycles ran out before they did.
  if (console.find("stand at the minimum of those not held") != std::string::npos) {
    EXPECT_EQ(console.find("the cycles ran out before the others settled"), std::string::npos) << console;
    EXPECT_NE(console.find("the others settled with them held"), std::string::npos) << console;
  }
}

}  // namespace
