// The profile-points file: profiles of consecutive points with their intensities, eight to
// a line, up to the highest point the run accepts.
#include <string>

#include <gtest/gtest.h>

#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/profile_points.h"
#include "refine/pcr/tests/pcr_test_support.h"
#include "platform/text/line_text.h"
#include "platform/units/units.h"

namespace rivano {
namespace {

using testing::Msg;
using testing::Put_File;

class ProfilePoints : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    saved_ = Dims().Dimension_Limits.MaxPOINT;
    Dims().Dimension_Limits.MaxPOINT = 100;
    Reset_Profile_Points();
    gemlat::FindFMT_Error_Code = 0;
  }
  void TearDown() override {
    Dims().Dimension_Limits.MaxPOINT = saved_;
    Reset_Profile_Points();
    Pcr_Dir_Test::TearDown();
  }
  // Intensity lines of n points 1, 2, ...: 24 skipped columns, then 8 per line.
  static std::string Intensities(int n) {
    std::string s;
    for (int i = 0; i < n; i += 8) {
      s += std::string(24, ' ');
      for (int k = i; k < std::min(n, i + 8); ++k) s += fortio::Format("(F12.4)", static_cast<float>(k + 1));
      s += "\n";
    }
    return s;
  }
  int saved_ = 0;
};

TEST_F(ProfilePoints, ProfilesUpToTheHighestPoint) {
  // Three profiles announced, the highest point 40: the third (points 35-45) ends the list.
  Put_File("pts.spr", "title\n 3 40  the label  lbl\nheading\nheading\n"
                      " 1 1 10 17 1.5 2.0 3.0 4.0 5.0\n" + Intensities(8) +
                      " 1 1\n 20 28 0.5 4.0 3.0 4.0 5.0\n" + Intensities(9) +   // one read spanning two lines
                      " 1 1 35 45 9.0 6.0 0 0 0\n" + Intensities(11));
  pcr::Files(1).Profile_Points_Name = "pts";
  ASSERT_TRUE(Read_Profile_Points_File(1)) << Msg(1);
  const Profile_Points_State& st = Profile_Points();
  EXPECT_EQ(st.Highest_Point, 40);
  EXPECT_EQ(st.Label, "lbl   ");
  ASSERT_EQ(st.Profiles.size(), 2u);
  const Profile_Point_Record& a = st.Profiles[0];
  EXPECT_EQ(a.N, 8);
  EXPECT_EQ(a.Intensity, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(a.Last_Top, 100 - 17 + 1);
  EXPECT_EQ(a.First_Top, 100 - 10 + 1);
  EXPECT_FLOAT_EQ(a.Value2, 2.0f);
  const Profile_Point_Record& b = st.Profiles[1];
  EXPECT_EQ(b.N, 9);
  ASSERT_EQ(b.Intensity.size(), 9u);
  EXPECT_EQ(b.Intensity[8], 9.0f);   // alone on the second line
  EXPECT_FLOAT_EQ(st.Total, 2.0f);
  EXPECT_FLOAT_EQ(st.Mean, 3.0f);
}

TEST_F(ProfilePoints, NamesAndFaults) {
  const std::string body = "t\n 1 10 x\nh\nh\n 1 1 1 2 1 1 1 1 1\n" + Intensities(2);
  Put_File("my.pts", body);
  pcr::Files(1).Profile_Points_Name = "my.pts";   // an extension: that file
  EXPECT_TRUE(Read_Profile_Points_File(1)) << Msg(1);
  // A file that is there but does not read names the line and why, or where it ends.
  struct Case {
    std::string name, file, text, why;
  } cases[] = {
      {"none", "", "", ""},                                                             // no file
      {"bad", "bad.spr", "t\n one 10 x\nh\nh\n",
       "line 2 of bad.spr: the count of profiles and the highest point cannot be read ('one' is no number)"},
      {"short", "short.spr", "t\n 1 10 x\nh\nh\n 1 1 1 2 1 1 1 1 1\n",
       "the file short.spr ends after line 5: the intensities of profile 1 are missing"},
      {"wide", "wide.spr", "t\n 1 500 x\nh\nh\n 1 1 90 120 1 1 1 1 1\n",
       "line 5 of wide.spr: profile 1 runs over the points 90 to 120, which do not lie within the points 1 to 100"},
      {"empty", "empty.spr", "", "the file empty.spr is empty"},
      {"title", "title.spr", "t\n", "the file title.spr ends after line 1: the count of profiles and the highest point are missing"},
      {"heads", "heads.spr", "t\n 1 10 x\nh\n",
       "the file heads.spr ends after line 3: the two heading lines before the profiles are missing"},
      {"fewer", "fewer.spr", "t\n 2 10 x\nh\nh\n 1 1 1 2 1 1 1 1 1\n" + Intensities(2),
       "the file fewer.spr ends after line 6: profile 2 of 2 is missing"},
      {"cut", "cut.spr", "t\n 1 10 x\nh\nh\n 1 1 1 2 1 1\n",
       "line 5 of cut.spr: profile 1 cannot be read (it holds fewer than 9 values: value 7 is missing)"},
      {"count", "count.spr", "t\n 1 10 x\nh\nh\n 1 1 1 2 1 1 1 1 1\n" + std::string(24, ' ') + "      1.0000      x.0000\n",
       "line 6 of count.spr: the intensities of profile 1 cannot be read (columns 37-48, '      x.0000', is no number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) Put_File(c.file, c.text);
    pcr::Files(1).Profile_Points_Name = c.name;
    Reset_Profile_Points();
    gemlat::FindFMT_Error_Code = 0;
    EXPECT_FALSE(Read_Profile_Points_File(1));
    EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
    EXPECT_EQ(Msg(1), " Error reading the profile intensity file: " + c.name + ".spr");
    EXPECT_EQ(gemlat::FindFMT_Messages.Count, c.why.empty() ? 1 : 2);
    if (!c.why.empty()) EXPECT_EQ(Msg(2), " => " + c.why);
  }
  // A name with its extension is the file named, in the message too.
  pcr::Files(1).Profile_Points_Name = "bad.spr";
  EXPECT_FALSE(Read_Profile_Points_File(1));
  EXPECT_EQ(Msg(1), " Error reading the profile intensity file: bad.spr");
}

// A mark before the title and a block of NULs in place of the last line end (or after the
// last line) are no text of the file: the profiles read are those of the plain file, the
// block told once.
TEST_F(ProfilePoints, AMarkAndANulBlockAreNoText) {
  const std::string plain = "title\n 1 40  lbl\nheading\nheading\n 1 1 10 17 1.5 2.0 3.0 4.0 5.0\n" + Intensities(8);
  const std::string nuls(300, '\0');
  const std::vector<std::string> forms = {std::string(ftext::Byte_Order_Mark) + plain,
                                          plain.substr(0, plain.size() - 1) + nuls + "\n",
                                          std::string(ftext::Byte_Order_Mark) + plain + nuls + "\r\n" + nuls};
  for (std::size_t k = 0; k < forms.size(); ++k) {
    SCOPED_TRACE(k);
    Reset_Profile_Points();
    Put_File("pts.spr", forms[k]);
    std::vector<long long> told;
    units::Set_Nul_Tail_Reporter([&told](const std::string&, long long line, long long) { told.push_back(line); });
    pcr::Files(1).Profile_Points_Name = "pts";
    const bool ok = Read_Profile_Points_File(1);
    units::Set_Nul_Tail_Reporter(nullptr);
    ASSERT_TRUE(ok) << Msg(1);
    ASSERT_EQ(Profile_Points().Profiles.size(), 1u);
    EXPECT_EQ(Profile_Points().Profiles[0].Intensity, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(told, k == 1 ? std::vector<long long>{6} : std::vector<long long>{});
  }
}

}  // namespace
}  // namespace rivano
