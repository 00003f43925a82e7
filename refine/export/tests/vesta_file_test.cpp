/*
 * Builds a phase through the shared export fixture, then compares the VESTA text line by line,
 * either straight from Vesta_File_Lines or read back from disk after Write_Vesta_File. Bounds come
 * from the profile's Cell_Info and bonds from the atom comments, so the tests set those first.
 * Most checks address lines by fixed index: 8 is the imported structure, 11 the density, 14 the
 * bounds, and bonds start at 17.
 */
#include "refine/export/vesta_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "refine/export/cif_names.h"
#include "refine/export/tests/export_test_support.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

class Vesta_Test : public Export_Test {
 protected:
  // The base set-up runs first, then the tail is reset because one test changes Plot_Pattern and
  // itypd there and does not restore them.
  void SetUp() override {
    Export_Test::SetUp();
    Reset_Restraints_Tail();
    Orthorhombic_Phase();
    pcr::Files(1).Data_Name = "lmo_data";
  }
};

TEST_F(Vesta_Test, StructureFileOfOnePattern) {
  Profile_Of(1).Cell_Info = "#Cell box 0 1 0 1 0 1";
  At(1).Comment = "# CONN La O 0.0 2.9 POLY La";
  At(2).Comment = "# conn Mn3 O 0.0 2.1";
  Write_Vesta_File("", 0);
  // The keyword is found in lower case too. "#Cell box 0 1 0 1 0 1" has 21 characters, so 80 - 21
  // blanks remain of an 80-character field. POLY on the first bond changes its third flag to 1 and
  // ends the file with POLYS 1.
  const std::vector<std::string> expect = {
      "#VESTA_FORMAT_VERSION 3.1.9",
      " ",
      " ",
      "CRYSTAL",
      "TITLE",
      "  Test structure",
      " ",
      "IMPORT_STRUCTURE",
      "job.cif",
      " ",
      "IMPORT_DENSITY 1",
      "+1.000000E+000 job.pgrid",
      " ",
      "BOUND",
      std::string(" 0 1 0 1 0 1") + std::string(80 - 21, ' '),   // as typed, after the keyword
      "  0   0   0   0  0",
      "SBOND",
      "  1  La  O   0.0 2.9 POLY La  0  1  1  0  1",
      "  2  Mn  O   0.0 2.1  0  1  0  0  1",   // three-character species cut to two
      "  0 0 0 0",
      " ",
      "STYLE",
      "MODEL   2  1  0",
      "SURFS   0  1  1",
      "SECTS  96  0",
      "POLYS  1",
  };
  EXPECT_EQ(Lines_Of("job.vesta"), expect);
}

TEST_F(Vesta_Test, DefaultBoundAndNoPolyhedra) {
  const auto lines = Vesta_File_Lines(false, 0);
  EXPECT_EQ(lines[14], "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  EXPECT_EQ(lines[14].size(), 55u);
  EXPECT_EQ(lines[16], "SBOND");
  // With no bonds the row of zeros that ends the list follows SBOND directly.
  EXPECT_EQ(lines[17], "  0 0 0 0");
  EXPECT_EQ(lines.back(), "POLYS  0");
}

// The import lines name the files the run writes (the same names as the writers use),
// also with several patterns and with the CIF named after the data file.
TEST_F(Vesta_Test, ImportNamesAreTheNamesOfTheWrittenFiles) {
  struct Case {
    int npatt, rpa, cry, plot;
    bool magnetic;
    int k;
    const char* structure;
    const char* density;
  };
  // With rpa -4 or -5 the CIF takes the data name instead of the job code; the _2 suffix appears
  // only when npatt exceeds 1.
  const Case cases[] = {
      {1, -1, 0, 1, false, 0, "job.cif", "job.pgrid"},
      {1, -4, 0, 1, false, 0, "lmo_data.cif", "job.pgrid"},
      {2, -1, 0, 2, false, 0, "job_2.cif", "job_2.pgrid"},
      {2, -5, 0, 2, false, 0, "second_2.cif", "job_2.pgrid"},
      {2, -1, 0, 12, false, 0, "job_2.cif", "job_2.pgrid"},   // beyond the patterns: the last
      {1, -1, 1, 1, false, 0, "job.cif", "job.pgrid"},
      {2, -1, 0, 2, true, 2, "job2.mcif", "job_2.pgrid"},     // one magnetic CIF per phase
      {1, -1, 0, 1, true, 12, "job12.mcif", "job.pgrid"},
  };
  pcr::Files(2).Data_Name = "second";
  for (const Case& c : cases) {
    pcr::H().NPATT = c.npatt;
    pcr::H().Rpa = c.rpa;
    pcr::H().Cry = c.cry;
    Restraints_Tail().Tail.Plot_Pattern = c.plot;
    const auto lines = Vesta_File_Lines(c.magnetic, c.k);
    EXPECT_EQ(lines[8], c.structure) << c.npatt << " " << c.rpa << " " << c.plot;
    EXPECT_EQ(lines[11], std::string("+1.000000E+000 ") + c.density);
    if (c.magnetic) {
      EXPECT_EQ(lines[8], Magnetic_Cif_Name(c.k));
    } else {
      EXPECT_EQ(lines[8], Structure_Cif_Name(std::min(c.plot, c.npatt)));
    }
  }
  // The last case left one pattern, so the density name has no number.
  Restraints_Tail().Tail.itypd = 2;
  EXPECT_EQ(Vesta_File_Lines(false, 0)[11], "+1.000000E+000 job_dens.pgrid");
}

TEST_F(Vesta_Test, MagneticFileOfPhaseTwoTakesPhaseOneComments) {
  Ph(2).Nat = 1;
  Profile_Of(1).Cell_Info = "#BOX 0 2 0 2 0 2";
  At(1).Comment = "# CONN Fe O 0.0 2.5";
  Write_Vesta_File("p", 2);
  const auto lines = Lines_Of("job2.vesta");
  // One line fewer than the 26 of the two-bond file, as only one bond is given.
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[8], "job2.mcif");
  EXPECT_EQ(lines[14].substr(0, 13), " 0 2 0 2 0 2 ");
  EXPECT_EQ(lines[17], "  1  Fe  O   0.0 2.5  0  1  0  0  1");
}

TEST_F(Vesta_Test, FileThatCannotBeOpenedIsReported) {
  Pcr_Context().Code = "no_such_dir/job";
  Write_Vesta_File("", 0);
  // Stops here on an empty list, since back() would then be undefined.
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_NE(sink_.lines.back().find("cannot be opened"), std::string::npos);
}

}  // namespace
}  // namespace rivano
