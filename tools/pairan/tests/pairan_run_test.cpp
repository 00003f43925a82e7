// The pairan program run as a child process: a calculation writes its listing, pairs list,
// calculated G(r) and profile; every fatal stop ends non-zero without waiting for input.
#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Pairan_Run : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::path(RVS_TEST_DATA) / "ni.gmx", dir_ / "ni.gmx");
  }
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), PAIRAN_PATH);
    osys::Run_Options opt;
    opt.working_directory = dir_.string();
    opt.stdin_file = "/dev/null";
    opt.stdout_file = (dir_ / "screen.txt").string();
    opt.stderr_file = (dir_ / "errors.txt").string();
    const osys::Run_Result r = osys::Run(args, opt);
    EXPECT_TRUE(r.started) << r.message;
    screen_ = Slurp(dir_ / "screen.txt");
    errors_ = Slurp(dir_ / "errors.txt");
    return r.exit_status;
  }
  fs::path dir_;
  std::string screen_, errors_;
};

TEST_F(Pairan_Run, CalcpWritesTheListingPairsListAndCalculatedG) {
  ASSERT_EQ(Run({"ni.gmx", "calcp"}), 0) << screen_;
  EXPECT_NE(Slurp(dir_ / "ni_pdf.out").find(" => Pairan Finished! "), std::string::npos);
  const std::string pairs = Slurp(dir_ / "ni_pairs.lst");
  EXPECT_EQ(pairs.rfind("# List of generated pairs for given compound of formula: Ni4.000\n", 0), 0u);
  EXPECT_NE(pairs.find("  Ni1-Ni1    28.000000   28.000000     1.000000\n"), std::string::npos);
  EXPECT_NE(pairs.find("     1    2.491800    0.237032    48\n"), std::string::npos) << pairs;
  EXPECT_TRUE(fs::exists(dir_ / "ni.prf"));
  // numpy (tests/reference/pdf_reference.py) on the same grid.
  const std::string gr = Slurp(dir_ / "ni_cmp_gr.dat");
  EXPECT_EQ(gr.rfind("XYDATA\nTITLE Calculated PDF(r) for ''\n", 0), 0u);
  EXPECT_NE(gr.find("NPOINTS:    701\n"), std::string::npos);
  std::istringstream in(gr);
  std::string line;
  std::map<std::string, double> g;
  while (std::getline(in, line))
    if (line.size() == 38) g[line.substr(2, 10)] = std::stod(line.substr(12, 13));
  const std::pair<const char*, double> ref[] = {
      {"     1.000", -1.1485824}, {"     2.490", 16.2371969}, {"     3.000", -3.44570085},
      {"     4.520", -2.49207456}, {"     8.000", -2.97683765}};
  for (const auto& [r, v] : ref) {
    ASSERT_TRUE(g.count(r)) << r;
    EXPECT_NEAR(g[r], v, 1e-5 * std::max(1.0, std::fabs(v))) << r;
  }
}

TEST_F(Pairan_Run, CalcAloneWritesNoCalculatedGFile) {
  ASSERT_EQ(Run({"ni", "calc"}), 0) << screen_;
  EXPECT_TRUE(fs::exists(dir_ / "ni_pairs.lst"));
  EXPECT_FALSE(fs::exists(dir_ / "ni_cmp_gr.dat"));
}

TEST_F(Pairan_Run, FailuresEndNonZeroWithTheirMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"ni"}, "Pattern 1 has no PDFGETFILE to refine against"},
      {{"ni", "new"}, "Pattern 1 has no PDFGETFILE to refine against"},
      {{"missing", "calc"}, "File: missing.gmx doesn't exist!"},
      {{"ni", "whatever"}, "ERROR! the keyword is wrong. Try again."},
  };
  EXPECT_EQ(Run({"a", "b", "c"}), 2);   // more words than the program takes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_NE(Run(c.args), 0);
    EXPECT_NE(screen_.find(c.message), std::string::npos) << screen_;
    EXPECT_EQ(screen_.find("Press <enter>"), std::string::npos);   // no terminal: no closing prompt
  }
  // A keyword file the reader refuses.
  std::ofstream(dir_ / "bad.gmx") << "Cell 3.5 3.5 3.5 90 90 90\nSpgr F m -3 m\nAtom Ni1 Ni 0 0 0 0.4 1\nCHEM_FORM NiO\n";
  EXPECT_NE(Run({"bad", "calc"}), 0);
  EXPECT_NE(screen_.find("Error reading the GMX file!"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find(" => Pairan aborted! "), std::string::npos);
  // A super-cell too large for the packed pair words.
  std::ofstream(dir_ / "big.gmx") << Slurp(dir_ / "ni.gmx") << "SUPCEL 8 8 8 N\n";
  EXPECT_NE(Run({"big", "calcp"}), 0);
  EXPECT_NE(screen_.find("Too many atoms in the (super)cell"), std::string::npos) << screen_;
  EXPECT_FALSE(fs::exists(dir_ / "big_cmp_gr.dat"));
}

// A reader's refusal names the file, the line and the value refused on standard error and
// at the end of the listing, as on the screen: a G(r) value "1.2.3" at line 928 of a file
// of 1053 lines was "Error reading the PDF experimental data file: obs.gr" there, and a
// lone CR in an atom line of the .gmx "Error reading the GMX file!".
TEST_F(Pairan_Run, ReadersRefusalsNameTheLineOnStandardErrorAndInTheListing) {
  const std::string gmx = "TITLE  Nickel, fcc\nPDF_RANGE  1.5  0.01  12.0\nPDFGETFILE obs.gr\nPDFFORMAT free\n"
                          "Cell  3.524 3.524 3.524 90 90 90\nSpgr  F m -3 m\nAtom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\n"
                          "GVARY Scalef\n";
  std::string obs = "# r  G(r)  sigma\n";
  for (int i = 0; i <= 1051; ++i) {
    const double r = 1.5 + 0.01 * i;
    std::ostringstream l;
    l << "   " << r << "   " << (i == 926 ? std::string("1.2.3") : std::to_string(std::sin(3.0 * r))) << "   0.05\n";
    obs += l.str();
  }
  const struct {
    const char* name;
    std::string gmx;
    const char* file;
    const char* says;
  } cases[] = {
      {"G(r) 1.2.3", gmx, "obs.gr", "Line 928 of the file obs.gr cannot be read as a point (r, G, sigma): '10.76   1.2.3   0.05' ('1.2.3' is no number)"},
      {"lone CR", std::string(gmx).replace(gmx.find("0.40  1.0"), 9, "0.40\r1.0"), "ni.gmx",
       "ni.gmx: Line 8 (atom Ni1): values and no keyword ('1.0'): a line end (a lone CR) inside the atom line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / "ni.gmx", std::ios::binary) << c.gmx;
    std::ofstream(dir_ / "obs.gr") << obs;
    EXPECT_EQ(Run({"ni"}), 1) << screen_;
    EXPECT_NE(errors_.find(c.says), std::string::npos) << errors_;
    const std::string listing = Slurp(dir_ / "ni_pdf.out");
    const std::size_t at = listing.rfind(c.says);
    ASSERT_NE(at, std::string::npos) << listing;
    EXPECT_EQ(listing.substr(listing.find('\n', at)), "\n => Pairan aborted! \n");
  }
}

// An r range far longer than the cell asks for more lattice translations than a pair
// calculation takes: the run says so at once, before the search has filled the memory
// (to 2000 A it held more than 2 GB and ended in std::bad_alloc).
TEST_F(Pairan_Run, RangesBeyondTheTranslationsAreRefusedAtOnce) {
  for (const char* range : {"1.0 0.01 900", "1.0 0.01 2000", "2000 0.01 1.0"}) {
    SCOPED_TRACE(range);
    std::string text = Slurp(dir_ / "ni.gmx");
    text.replace(text.find("PDF_RANGE"), text.find('\n', text.find("PDF_RANGE")) - text.find("PDF_RANGE"),
                 std::string("PDF_RANGE ") + range);
    std::ofstream(dir_ / "long.gmx") << text;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run({"long", "calc"}), 1);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_NE(screen_.find("Too many lattice translations"), std::string::npos) << screen_;
    EXPECT_FALSE(fs::exists(dir_ / "long.prf"));
  }
}

TEST_F(Pairan_Run, NoCodeWithoutATerminalIsAWrongCommandLine) {
  EXPECT_EQ(Run({}), 2);
  EXPECT_EQ(screen_.find(" => Code of the file xx.gmx (give xx): "), std::string::npos);   // nothing asked
}

}  // namespace
