#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Get_File;
using testing::Msg;
using testing::Put_File;

class ControlFileSave : public testing::Pcr_Dir_Test {};

TEST_F(ControlFileSave, InPlaceRewriteLeavesNoOldTail) {
  Put_File("run.pcr", "old line 1\nold line 2\nold line 3\n");
  Pcr_Text t;
  t.Put("(A,I4)", "NCY", 5);
  ASSERT_TRUE(Save_Control_Text(t, "run.pcr", "run.new", true));
  EXPECT_EQ(Get_File("run.pcr"), "NCY   5\n");
  EXPECT_FALSE(units::File_Exists("run.new"));
  ASSERT_TRUE(Save_Control_Text(t, "run.pcr", "run.new", false));
  EXPECT_EQ(Get_File("run.new"), "NCY   5\n");
}

TEST_F(ControlFileSave, OverflowKeepsTheUsersFileAndWritesNew) {
  Put_File("run.pcr", "the user's only copy\n");
  Pcr_Text t;
  t.Put("(A)", "a * in a text is no overflow");
  EXPECT_FALSE(t.Overflow());
  t.Put("(2F9.6)", 1.5f, 2.5f);
  EXPECT_FALSE(t.Overflow());
  Pcr_Text wider;   // a value filling its field, or too wide for it, gets a wider one
  wider.Put("(2F9.6,F8.3)", 1.5f, 11.0f, 123456.0f);
  EXPECT_EQ(wider.Lines()[0], " 1.500000 11.000000 123456.000");
  EXPECT_FALSE(wider.Overflow());
  for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    Pcr_Text word;   // written as a word the reader does not take for a number
    word.Put("(F13.5)", bad);
    EXPECT_TRUE(word.Overflow()) << word.Lines()[0];
  }
  t.Put("(E9.3E1)", 1.0e20f);   // no width holds an exponent of two digits in one: *********
  EXPECT_TRUE(t.Overflow());
  EXPECT_FALSE(Save_Control_Text(t, "run.pcr", "run.new", true));
  EXPECT_EQ(Get_File("run.pcr"), "the user's only copy\n");
  EXPECT_EQ(Get_File("run.new"), "a * in a text is no overflow\n 1.500000 2.500000\n*********\n");
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_EQ(Msg(2), " '*********'");
  EXPECT_NE(Msg(3).find("kept unchanged"), std::string::npos);
}

TEST_F(ControlFileSave, FailedWriteKeepsTheOldFile) {
  Put_File("run.pcr", "kept\n");
  Pcr_Text t;
  t.Line("new");
  // The target cannot be written (it is a directory): the text goes to the .new file.
  std::filesystem::create_directory("dir.pcr");
  EXPECT_FALSE(Save_Control_Text(t, "dir.pcr", "run.new", true));
  EXPECT_EQ(Get_File("run.new"), "new\n");
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_GT(Msg(2).size(), 2u) << "the reason of the failure is given";
}

// A deferred save: the user's file stays whole until the save completes, and a failure
// found only then takes the way of a failed direct save.
TEST_F(ControlFileSave, DeferredSaveCompletesAsTheDirectOne) {
  Put_File("run.pcr", "old\n");
  Pcr_Text t;
  t.Put("(A,I4)", "NCY", 5);
  Deferred_Control_Save d;
  ASSERT_TRUE(Save_Control_Text(t, "run.pcr", "run.new", true, &d));
  EXPECT_EQ(Get_File("run.pcr"), "old\n");
  EXPECT_TRUE(Complete_Control_Save(d));
  EXPECT_EQ(Get_File("run.pcr"), "NCY   5\n");
  EXPECT_FALSE(units::File_Exists("run.new"));
  EXPECT_TRUE(Complete_Control_Save(d));   // nothing pending any more

  // The control file became a directory before the save completed.
  ASSERT_TRUE(Save_Control_Text(t, "gone.pcr", "gone.new", true, &d));
  std::filesystem::create_directory("gone.pcr");
  gemlat::FindFMT_Error_Code = 0;
  EXPECT_FALSE(Complete_Control_Save(d));
  EXPECT_TRUE(std::filesystem::is_directory("gone.pcr"));
  EXPECT_EQ(Get_File("gone.new"), "NCY   5\n");
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_NE(Msg(1).find("Error writing the control file: gone.pcr"), std::string::npos) << Msg(1);
  EXPECT_GT(Msg(2).size(), 2u) << "the reason of the failure is given";
  EXPECT_NE(Msg(3).find("kept unchanged"), std::string::npos) << Msg(3);

  // A text with asterisks is never deferred: it goes to the .new file at once.
  Pcr_Text wide;
  wide.Put("(E9.3E1)", 1.0e20f);
  EXPECT_FALSE(Save_Control_Text(wide, "run.pcr", "run.new", true, &d));
  EXPECT_FALSE(d.File);
  EXPECT_EQ(Get_File("run.new"), "*********\n");
  EXPECT_EQ(Get_File("run.pcr"), "NCY   5\n");
}

TEST_F(ControlFileSave, AnIncompleteModelIsNeverWritten) {
  Put_File("run.pcr", "kept\n");
  Pcr_Model_State().Read_Complete = false;   // whatever an earlier test read
  Pcr_Model_State().Head.Pcr = 1;
  Write_Control_File();
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_EQ(Get_File("run.pcr"), "kept\n");
}

}  // namespace
}  // namespace rivano

#include "refine/pcr/refinement_codes.h"

namespace rivano {
namespace {

TEST_F(ControlFileSave, AHalfDecodedModelIsNeverWritten) {
  Put_File("run.pcr", "kept\n");
  Pcr_Model& m = Pcr_Model_State();
  m.Read_Complete = true;
  m.Head.Pcr = 1;
  m.Head.NPATT = 1;
  Init_Phase_Pattern_Defaults();
  m.Pattern_Global_Parameters.C(1, 1) = 1.0e5f;   // number 10000, beyond MaxPARAM
  Decode_Refinement_Codes();
  ASSERT_TRUE(Codes_Decode_Failed);
  Write_Control_File();
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_NE(Msg(1).find("decoding fault"), std::string::npos);
  EXPECT_EQ(Get_File("run.pcr"), "kept\n");
  EXPECT_EQ(m.Pattern_Global_Parameters.C(1, 1), 1.0e5f);   // not encoded
  m.Read_Complete = false;
  Codes_Decode_Failed = false;
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// Whole models read from the round-trip fixtures and saved through the writer's frame.
class ControlFileWrite : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat", "b.dat", "c.dat"});
  }
  int Read_Fixture(const std::string& name) {
    const std::string text = Get_File(std::string(RVS_TEST_DATA) + "/round_trip/" + name);
    EXPECT_FALSE(text.empty()) << name;
    return Read_Text(text);
  }
};

TEST_F(ControlFileWrite, WholeModelsAreRewrittenInPlaceOrAsNew) {
  for (const char* name : {"cw_single.pcr", "multi_tof_ed_cw.pcr"}) {
    ASSERT_EQ(Read_Fixture(name), 0) << name << Msg(1);
    const std::string user = Get_File("run.pcr");
    for (int pcr : {2, 1}) {
      Pcr_Model_State().Head.Pcr = pcr;
      Pcr_Text expected;
      ASSERT_TRUE(Compose_Control_File(expected));
      Write_Control_File();
      EXPECT_EQ(gemlat::FindFMT_Error_Code, 0) << name << Msg(1) << Msg(2);
      EXPECT_TRUE(Get_File(pcr == 1 ? "run.pcr" : "run.new") == expected.Joined()) << name << " Pcr " << pcr;
      if (pcr == 2) {
        EXPECT_TRUE(Get_File("run.pcr") == user) << name;
      }
    }
    std::filesystem::remove("run.new");
  }
}

TEST_F(ControlFileWrite, AValueTooWideInAPhaseLineKeepsTheControlFile) {
  ASSERT_EQ(Read_Fixture("cw_single.pcr"), 0) << Msg(1);
  const std::string user = Get_File("run.pcr");
  // Biso of the second atom, written with F9.5 on its atom line: a value too wide for the
  // field gets a wider one, but an infinite one is a word the reader does not take.
  Pcr_Model_State().Atom_Parameters.V(2, 4) = std::numeric_limits<float>::infinity();
  Pcr_Model_State().Head.Pcr = 1;
  Write_Control_File();
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_NE(Msg(2).find("Ox     O"), std::string::npos) << Msg(2);
  EXPECT_NE(Msg(3).find("kept unchanged"), std::string::npos) << Msg(3);
  EXPECT_EQ(Get_File("run.pcr"), user);
  EXPECT_NE(Get_File("run.new").find("Infinity"), std::string::npos);
}

}  // namespace
}  // namespace rivano

#include <algorithm>
#include <cmath>

namespace rivano {
namespace {

// The verdict of a line on a text of a control file, worked out the long way: the line
// formatted a second time with every non-blank character of its texts made an X, and the
// words of that line counted against those the items bring.
bool Spoils_The_File(std::string_view fmt, const fortio::Items& items) {
  fortio::Status st;
  auto recs = fortio::Write_Records(fmt, items.view(), &st);
  const bool comments = !recs.empty() && std::all_of(recs.begin(), recs.end(), [](const std::string& r) {
    const std::size_t at = r.find_first_not_of(' ');
    return at != std::string::npos && r[at] == '!';
  });
  if (comments) return false;
  recs = fortio::Write_Blank_Led_Records(fmt, items.view(), &st);
  auto tokens_of = [](std::string_view r) {
    std::size_t tokens = 0;
    bool in = false;
    for (char ch : r) {
      const bool blank = ch == ' ';
      if (!blank && !in) ++tokens;
      in = !blank;
    }
    return tokens;
  };
  std::size_t text_stars = 0, out_stars = 0;
  for (const auto& it : items.view())
    if (it.kind == fortio::Kind::Character) text_stars += static_cast<std::size_t>(std::count(it.s.begin(), it.s.end(), '*'));
  for (const auto& r : recs) out_stars += static_cast<std::size_t>(std::count(r.begin(), r.end(), '*'));
  const std::size_t literal_stars = static_cast<std::size_t>(std::count(fmt.begin(), fmt.end(), '*'));
  bool merged = false;
  if (!items.view().empty() && literal_stars == 0 && fmt.find('\'') == std::string_view::npos &&
      fmt.find('"') == std::string_view::npos) {
    std::vector<std::string> masked;
    masked.reserve(items.view().size());
    fortio::Items probe;
    std::size_t expected = 0;
    std::string run;
    for (const auto& it : items.view()) {
      if (it.kind == fortio::Kind::Character) {
        std::string x(it.s);
        for (char& ch : x)
          if (ch != ' ') ch = 'X';
        run += x;
        masked.push_back(std::move(x));
        probe.Add(std::string_view(masked.back()));
      } else {
        expected += tokens_of(run);
        run.clear();
        ++expected;
        probe.Add(it);
      }
    }
    expected += tokens_of(run);
    std::size_t tokens = 0;
    for (const auto& r : fortio::Write_Blank_Led_Records(fmt, probe.view())) tokens += tokens_of(r);
    merged = tokens < expected;
  }
  const bool not_finite = std::any_of(items.view().begin(), items.view().end(), [](const fortio::Item& it) {
    return (it.kind == fortio::Kind::Real4 || it.kind == fortio::Kind::Real8) && !std::isfinite(it.re);
  });
  return !st.ok() || merged || not_finite || out_stars > text_stars + literal_stars;
}

// The writer counts the words of a line as written, texts and all: over lines of texts
// beside numbers (texts ending in signs and digits, texts cut by their field or padded,
// texts run together, blank and empty texts, lines moved by T and X, several records, a
// text under G, an item of the wrong kind, texts after numbers, asterisks that no width
// mends, words for infinite values) its verdict is the long way's. The numbers are
// widened where they would not be led by a blank: only a text can still spoil a line.
TEST(ControlFileText, WordsOfTextsAndNumbersGiveTheVerdictOfTheMaskedLine) {
  struct Case {
    const char* fmt;
    fortio::Items items;
  };
  const std::string empty;
  const Case cases[] = {
      {"(A,F8.3)", fortio::Items("Biso", 1.5f)},
      {"(A,F8.3)", fortio::Items("-12", 1234.5f)},           // a digit against a full field
      {"(A,F8.3)", fortio::Items("Scale+", 12.5f)},
      {"(A4,F8.3)", fortio::Items("Occupancy", 1234.5f)},    // cut to its field
      {"(A12,F8.3)", fortio::Items("B", 1234.5f)},           // padded in front
      {"(A,A,I5)", fortio::Items("a.dat", ",  PCR-file", 12345)},
      {"(A,A,I5)", fortio::Items("a1", "2b", 123456)},
      {"(2A,2F9.6)", fortio::Items("  ", "", 1.5f, 11.0f)},
      {"(A,1X,F8.3,A)", fortio::Items("x", 1234.5f, "y")},
      {"(A,T3,F8.3)", fortio::Items("Label9", 1234.567f)},  // the number written over the text
      {"(A,T2,A,F6.2)", fortio::Items("abc", "Z", 99.5f)},
      {"(A,TL2,I3)", fortio::Items("word", 7)},
      {"(A/F8.3,A)", fortio::Items("first", 1234.5f, "9")},
      {"(G0,I4)", fortio::Items("Ni1 ", 1234)},
      {"(G6,F6.2)", fortio::Items("Ni1", 123.25f)},
      {"(A,I4)", fortio::Items(1.5f, 3)},                      // the wrong kind for A
      {"(A,F6.2)", fortio::Items("a*b", 1.0e6f)},
      {"(A,F6.2)", fortio::Items("!note", 1.0e6f)},
      {"(A,3F8.3)", fortio::Items(empty, 1.0f, 2.0f, 3.0f)},
      {"(A,F8.3)", fortio::Items("\t", 1234.5f)},
      {"(2(A,I3))", fortio::Items("n", 123, "m", 4)},
      {"(F8.3,A)", fortio::Items(1.5f, "x")},                   // a text run into the number before it
      {"(I4,A,I2)", fortio::Items(12, "ab", 3)},
      {"(I2,A)", fortio::Items(-1, "5")},
      {"(A,E10.3E1)", fortio::Items("x", 1.0e20f)},
      {"(F10.3)", fortio::Items(std::numeric_limits<float>::infinity())},
      {"(2F9.3)", fortio::Items(1.0f, std::numeric_limits<float>::quiet_NaN())},
  };
  int spoiled = 0;
  for (const Case& c : cases) {
    Pcr_Text t;
    t.Put_Items(c.fmt, c.items);
    EXPECT_EQ(t.Overflow(), Spoils_The_File(c.fmt, c.items)) << c.fmt << " -> '" << (t.Lines().empty() ? "" : t.Lines()[0]) << "'";
    const auto plain = fortio::Write_Records(c.fmt, c.items.view());
    const bool comment = !plain.empty() && ftext::Trimmed(ftext::Adjustl(plain[0])).rfind('!', 0) == 0;
    EXPECT_EQ(t.Lines(), comment ? plain : fortio::Write_Blank_Led_Records(c.fmt, c.items.view())) << c.fmt;
    spoiled += t.Overflow();
  }
  EXPECT_GT(spoiled, 5);
  EXPECT_LT(spoiled, static_cast<int>(std::size(cases)) - 5);
}

}  // namespace
}  // namespace rivano
