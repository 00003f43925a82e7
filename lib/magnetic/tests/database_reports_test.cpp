// Reports of a database group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_database_reports.h"
#include "platform/os/os.h"
#include "platform/units/units.h"

using namespace gemlat;

namespace {

// The database is loaded once and shared by the tests in this fixture, which only read it. The
// environment variable is set before the load.
struct Reports : ::testing::Test {
  static void SetUpTestSuite() {
    osys::Set_Env("RIVANO", RVS_SUITE_DIR);
    Read_Magnetic_Database();
  }
  static void TearDownTestSuite() { Free_Magnetic_Database(); }
  template <class F>
  static std::vector<std::string> Capture(F f) {
    std::vector<std::string> lines;
    std::string partial;
    // Pieces written without an advance are joined until the record ends, so one entry in lines is
    // one whole record. Only unit 6 is caught, so the reports under test must write there.
    units::Set_Output_Sink(6, [&](std::string_view t, bool advance) {
      partial += t;
      if (advance) lines.push_back(partial), partial.clear();
    });
    f();
    // The sink refers to local variables and has to be removed before they go out of scope.
    units::Set_Output_Sink(6, {});
    return lines;
  }
  // Group numbers start at 1, which leaves 0 free to mean that no group fits.
  static int Find_Group(int type, int ops) {
    for (int g = 1; g <= Mag_Db_Num_Groups; ++g)
      if (Mag_Db_Group(g).Magnetic_Type == type && Mag_Db_Group(g).Op_Count == ops) return g;
    return 0;
  }
  // Gives the first line containing s, or -1; the tests use -1 to show that a section is absent.
  static int Index(const std::vector<std::string>& l, const std::string& s) {
    for (std::size_t i = 0; i < l.size(); ++i)
      if (l[i].find(s) != std::string::npos) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(Reports, FullReport) {
  // The suite setup does not check the load, so a failed read stops the test here.
  ASSERT_FALSE(Mag_Db_Error);
  const int g8 = Find_Group(1, 8);
  ASSERT_GT(g8, 0);
  const std::string og = "OG";
  const auto plain = Capture([&] { write_magnetic_data(g8); });
  // For this type-1 group, asking for the OG description must change nothing, and null arguments
  // must act like omitted ones.
  EXPECT_EQ(plain, Capture([&] { write_magnetic_data(g8, nullptr, nullptr, nullptr, nullptr, &og); }));
  EXPECT_EQ(plain[0], " ");
  // The group number is right-justified in four columns, so 35 would appear as two blanks and 35.
  EXPECT_EQ(plain[2], " Group Ordering Number (BNS): " + std::to_string(g8).insert(0, 4 - std::to_string(g8).size(), ' '));
  const int ops = Index(plain, "   Number of operators:   8");
  ASSERT_GE(ops, 0);
  EXPECT_EQ(plain[ops + 1].substr(0, 7), "   #  1");
  EXPECT_EQ(plain[ops + 1].size(), 4u * 34 + 2);   // four entries and the two blanks
  // Eight operators at four to a row fill lines ops + 1 and ops + 2, so the blank record comes
  // third.
  EXPECT_EQ(plain[ops + 3], "  ");
  EXPECT_EQ(Index(plain, "Opechowski-Guccione"), -1);

  // A type-4 group: both descriptions; a kind in lower case leaves out the positions.
  const int g4 = 35;
  const std::string og_lower = "og";
  const int unit = 6;
  const auto low = Capture([&] { write_magnetic_data(g4, &unit, nullptr, nullptr, nullptr, &og_lower); });
  EXPECT_GE(Index(low, "   Belov-Neronova-Smirnova Description "), 0);
  EXPECT_GE(Index(low, "   Opechowski-Guccione Description "), 0);
  EXPECT_GE(Index(low, "       OG-BNS transformation: "), 0);
  EXPECT_EQ(Index(low, "Wyckoff"), -1);
  EXPECT_EQ(low.back(), "  ");
  const auto og_std = Capture([&] { write_magnetic_data(g4, &unit, nullptr, nullptr, nullptr, &og); });
  EXPECT_GE(Index(og_std, "  Number of OG Wyckoff positions: "), 0);
  EXPECT_EQ(Index(og_std, "  Number of BNS Wyckoff positions: "), -1);

  // Transformed with the unit matrix: positions only, translations reduced into [0,1).
  const Mat3f I{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Vec3f zero{0, 0, 0}, shift{0.5f, 0, 0};
  const auto tr = Capture([&] { write_magnetic_data(4, &unit, &I, &zero); });
  EXPECT_GE(Index(tr, "   Common BNS/OG Description in non-standard setting "), 0);
  // Inversion reverses the position but leaves the moment as u,v,w, because a moment is an axial
  // vector.
  EXPECT_GE(Index(tr, "   #  2: (-x,-y,-z;u,v,w)"), 0);
  EXPECT_EQ(Index(tr, "Number of operators"), -1);
  const bool inverse = false;
  const auto inv = Capture([&] { write_magnetic_data(4, &unit, &I, &shift, &inverse); });
  // With inverse false and a unit matrix, the shift (1/2,0,0) appears in the heading with its sign
  // reversed, as -1/2.
  EXPECT_GE(Index(inv, "The operators are transformed from the standard setting to: (-1/2,0,0; a,b,c)"), 0);
  // Only M: the standard report.
  EXPECT_EQ(Capture([&] { write_magnetic_data(4, &unit, &I); }), Capture([&] { write_magnetic_data(4, &unit); }));
  // A zero matrix has determinant 0 and no inverse, so the message must be the only record, with
  // no partial report before it.
  const Mat3f singular{};
  const auto bad = Capture([&] { write_magnetic_data(4, &unit, &singular, &zero); });
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0], " => Inversion Matrix Failed in: write_magnetic_data!");
}

TEST_F(Reports, ShortReports) {
  const auto s1 = Capture([] { Write_Magnetic_Group_Summary(4, 6); });
  EXPECT_EQ(s1[0], "Group Number:    4 BNS:2.4 P-1  OG:2.1.4 P-1");
  EXPECT_EQ(s1[1], "Group Type:    1");
  EXPECT_EQ(s1[2], "# Operators:   2");
  EXPECT_EQ(Index(s1, "(OG)"), -1);
  // Group 35 is type 4 and must list its OG operators separately, unlike group 4 above.
  const auto s4 = Capture([] { Write_Magnetic_Group_Summary(35, 6); });
  EXPECT_GE(Index(s4, "# Operators (OG) :"), 0);
  const auto d = Capture([] { Dump_Magnetic_Group(4, 6); });
  EXPECT_EQ(d[2].size(), 35u);   // the 34-character heading after the leading blank
}

}  // namespace
