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
  Pcr_Text merged;   // a value filling its field runs into the one before it
  merged.Put("(2F9.6)", 1.5f, 11.0f);
  EXPECT_EQ(merged.Lines()[0], " 1.50000011.000000");
  EXPECT_TRUE(merged.Overflow());
  for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    Pcr_Text word;   // written as a word the reader does not take for a number
    word.Put("(F13.5)", bad);
    EXPECT_TRUE(word.Overflow()) << word.Lines()[0];
  }
  t.Put("(F8.3)", 123456.0f);   // ********
  EXPECT_TRUE(t.Overflow());
  EXPECT_FALSE(Save_Control_Text(t, "run.pcr", "run.new", true));
  EXPECT_EQ(Get_File("run.pcr"), "the user's only copy\n");
  EXPECT_EQ(Get_File("run.new"), "a * in a text is no overflow\n 1.500000 2.500000\n********\n");
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_EQ(Msg(2), " '********'");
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
  wide.Put("(F8.3)", 123456.0f);
  EXPECT_FALSE(Save_Control_Text(wide, "run.pcr", "run.new", true, &d));
  EXPECT_FALSE(d.File);
  EXPECT_EQ(Get_File("run.new"), "********\n");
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
  // Biso of the second atom, written with F9.5 on its atom line.
  Pcr_Model_State().Atom_Parameters.V(2, 4) = 12345.0f;
  Pcr_Model_State().Head.Pcr = 1;
  Write_Control_File();
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_NE(Msg(2).find("Ox     O"), std::string::npos) << Msg(2);
  EXPECT_NE(Msg(3).find("kept unchanged"), std::string::npos) << Msg(3);
  EXPECT_EQ(Get_File("run.pcr"), user);
  EXPECT_NE(Get_File("run.new").find("*********"), std::string::npos);
}

}  // namespace
}  // namespace rivano
