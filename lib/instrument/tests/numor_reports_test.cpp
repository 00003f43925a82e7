// Numor reports against the committed references (written by numor_reports_reference.f90
// with gfortran's edit descriptors).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lib/instrument/instrument_state.h"
#include "lib/instrument/numor_records.h"
#include "lib/instrument/numor_reports.h"
#include "lib/instrument/sxtal_numors.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

namespace fs = std::filesystem;

// Checks numor reports by running a writer on a record, reading back the file it wrote and
// comparing the text with a stored reference or an expected fragment. Records are either read from
// a numor file in the test data or filled by hand. Each report passes through unit 43 and one
// fixed temporary path, so reports must be made one after another.
std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Closing the unit before Slurp ensures that the whole report is in the file when it is read.
// "replace" discards the previous report left at the same path.
template <class R, class F> std::string Report(const R& r, F write) {
  const std::string p = (fs::temp_directory_path() / "rvs_numor_report.txt").string();
  units::Open(43, p, {"replace", "write"});
  write(r, 43);
  units::Close(43);
  return Slurp(p);
}

// A reference that cannot be opened yields an empty string, so comparing it with a non-empty
// report fails.
std::string Golden(const std::string& name) { return Slurp(std::string(RVS_TEST_DATA) + "/golden/" + name); }

TEST(NumorReports, SingleCrystalReportsOfTheTwoFrameNumor) {
  Set_Default_Instrument();
  SXTAL_Numor_Type r;
  Read_SXTAL_Numor(std::string(RVS_TEST_DATA) + "/r49_004900", "R49", r);
  Close_R49_Numor_File();
  ASSERT_FALSE(Numor_Error);
  EXPECT_EQ(Report(r, Write_SXTAL_Numor_Info), Golden("sxtal_info_r49.txt"));
  EXPECT_EQ(Report(r, Write_SXTAL_Numor_Full_Info), Golden("sxtal_full_r49.txt"));
  // A phi scan is in reciprocal lattice units.
  ftext::Assign(r.scan_type, "phi");
  const std::string phi = Report(r, Write_SXTAL_Numor_Info);
  EXPECT_NE(phi.find("     SCAN_STEP :          0.100 r.l.u.\n"), std::string::npos) << phi;
  // Only the frames read have lines.
  const std::vector<int> one = {2};
  // A fresh record keeps the frames already loaded in r out of this report.
  SXTAL_Numor_Type s;
  Read_SXTAL_Numor(std::string(RVS_TEST_DATA) + "/r49_004900", "R49", s, nullptr, &one);
  Close_R49_Numor_File();
  const std::string full = Report(s, Write_SXTAL_Numor_Full_Info);
  // The searched text is 11 characters long, newline included, so the substring starts on the
  // first frame line. It runs to the end of the report, so a second frame line would fail the
  // comparison.
  EXPECT_EQ(full.substr(full.find("detector: \n") + 11),
            "        2.00     5002.00       10.20       21.00   64528   64528\n");
}

TEST(NumorReports, PowderReportsRoundHalvesAwayAndFillWideFieldsWithAsterisks) {
  Powder_Numor_Type r;
  r.numor = 1234;
  ftext::Assign(r.instrument, "R7A");
  ftext::Assign(r.header, "hdr");
  ftext::Assign(r.title, "Silicon");
  ftext::Assign(r.scan_type, "2theta");
  r.scan = {10.0f, 0.1f, 0.0f};
  r.monitor = 1.0e12f;
  r.time = 3600.5f;
  r.conditions = {300, 301, 302, 1.5f, 0.25f};
  r.principal_angle = 1;
  r.n_frames = 2;
  r.n_angles = 2;
  r.n_pixels = 25;
  // The table must be sized before cnt is written; indices start at 1, pixel first, then frame.
  Allocate_Counts(r, 25, 2);
  for (int k = 1; k <= 2; ++k)
    for (int p = 1; p <= 25; ++p) r.cnt(p, k) = 100.0f * k + p;
  // Both values are exact in binary, so they are true ties: rounding away from zero gives 3 and
  // -3, while rounding to even would give 2 and -2. They must follow the loop, which sets these
  // cells to 101 and 102.
  r.cnt(1, 1) = 2.5f;
  r.cnt(2, 1) = -2.5f;
  EXPECT_EQ(Report(r, Write_Powder_Numor_Info), Golden("powder_info_r7a.txt"));
  EXPECT_EQ(Report(r, Write_Powder_Numor_Full_Info), Golden("powder_full_r7a.txt"));
  // A header-only record (no counts table) ends with the profile title.
  Powder_Numor_Type h = r;
  // Only the table is emptied; h keeps n_frames at 2 and n_pixels at 25.
  Allocate_Counts(h, 0, 0);
  const std::string text = Report(h, Write_Powder_Numor_Full_Info);
  // The expected title line is 40 characters with its newline, so any count line after it would
  // shift the tail and fail.
  EXPECT_EQ(text.substr(text.size() - 40), "  Profile with all counts in detector: \n");
}

}  // namespace
}  // namespace gemlat
