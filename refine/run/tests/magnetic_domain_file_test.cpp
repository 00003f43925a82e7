/*
 * Checks the text file of magnetic domains that Write_Magnetic_Domain_File makes for a phase. The
 * fixture puts two domains into the shared model state, and a test changes them or the file name
 * before the write. The text is then read back through File() and compared whole or by fragments.
 * The last test covers a file that cannot be opened.
 */
#include <gtest/gtest.h>

#include "platform/units/tests/temp_dir.h"
#include "refine/model/magnetic_domain_file.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Magnetic_Domain_File_Test : public Setup_Test {
 protected:
  void SetUp() override {
    Setup_Test::SetUp();
    pcr::H().Nph = 1;
    auto& m = Pcr_Model_State();
    // The set number counts from 1, so 1 selects Domain_Sets[0], filled below.
    m.Phases[0].Domain_Set_Of_Phase = 1;
    Magnetic_Domain_Set& s = m.Domain_Sets[0];
    s = Magnetic_Domain_Set{};
    Magnetic_Domain d1, d2;
    d1.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    d1.population = {0.6f, 0.4f};
    // The second population and code (0.4, 41) are expected in the listing only when chirality is
    // on.
    d1.code = {31.0f, 41.0f};
    d2.rotation = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    d2.population = {0.4f, 0.6f};
    s.domains = {d1, d2};
  }
  void TearDown() override {
    units::Close(Magnetic_Domain_Unit);
    Pcr_Model_State().Domain_Sets[0] = Magnetic_Domain_Set{};
    Setup_Test::TearDown();
  }
  // The unit is closed before reading, so that records still held by it reach the disk.
  std::string File() {
    units::Close(Magnetic_Domain_Unit);
    return units_test::Slurp("run_mdom.hkl");
  }
};

TEST_F(Magnetic_Domain_File_Test, TwoDomainsWithoutChirality) {
  // The trailing blanks of the name must be dropped, since File() reads run_mdom.hkl. The second
  // domain sets no code and is listed with 0.0000.
  ASSERT_TRUE(Write_Magnetic_Domain_File(1, "run   "));
  const std::string want =
      " => Contributions to the square of Magnetic interaction vector of Magnetic Domains for phase: 1\n"
      " => Calculations displayed only for the first cycle\n"
      "      Matrix of Magnetic Domain #: 1 -> Population:       0.6000  Code:     31.0000\n"
      "                       1   0   0\n"
      "                       0   1   0\n"
      "                       0   0   1\n"
      "      Matrix of Magnetic Domain #: 2 -> Population:       0.4000  Code:      0.0000\n"
      "                       0   1   0\n"
      "                      -1   0   0\n"
      "                       0   0   1\n"
      "   \n"
      "  =====================================================================================\n"
      "  = h      k      l      F2mag                  F2-for each domain                    =\n"
      "  =====================================================================================\n"
      "                                     D: 1      D: 2\n";
  EXPECT_EQ(File(), want);
}

TEST_F(Magnetic_Domain_File_Test, ChiralityDomainsAndTranslationsAndAFreshFile) {
  units::Open_Options o;
  ASSERT_EQ(units::Open(31, "run_mdom.hkl", o), 0);
  // This record must be gone after the write: the file is replaced, not appended to.
  units::Write_Record(31, "left over from an earlier run");
  units::Close(31);
  auto& s = Pcr_Model_State().Domain_Sets[0];
  s.chirality = true;
  s.translations = true;
  s.domains[0].translation = {0.5f, 0, 0};
  ASSERT_TRUE(Write_Magnetic_Domain_File(1, "run"));
  const std::string f = File();
  EXPECT_EQ(f.find("left over"), std::string::npos);
  EXPECT_NE(f.find("  => Chirality domains are included for this phase\n"), std::string::npos);
  EXPECT_NE(f.find(" -> Populations:       0.6000      0.4000  Codes:     31.0000     41.0000\n"), std::string::npos);
  // With translations on, each matrix row ends with its component, here 0.5 for the first.
  EXPECT_NE(f.find("                       1   0   0  0.5000\n"), std::string::npos);
  EXPECT_NE(f.find(std::string(31, ' ') + "      D: 1      D: 2     Ch: 1     Ch: 2\n"), std::string::npos);
}

TEST_F(Magnetic_Domain_File_Test, UnopenableFileIsReportedNotFatal) {
  // The directory does not exist, so the open fails: the call returns false and leaves a message
  // on the screen.
  EXPECT_FALSE(Write_Magnetic_Domain_File(1, "no_such_dir/run"));
  EXPECT_TRUE(Has(screen.lines, "cannot be opened"));
}

}  // namespace
}  // namespace rivano
