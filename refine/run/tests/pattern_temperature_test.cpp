#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/pattern_temperature.h"

namespace rivano {
namespace {

class Pattern_Temperature_Test : public units_test::Temp_Dir_Test {
 protected:
  Pattern_Temperature_Test() : Temp_Dir_Test("rvs_temp_") {}
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    Pattern_Readers()(1).TSAMP = 10.0f;
    Temperature_File_Data() = {true, "temps.txt"};
    ASSERT_EQ(units::Open(7, "out.txt"), 0);
  }
  void TearDown() override {
    Temperature_File_Data() = {};
    units::Close(7);
    units_test::Temp_Dir_Test::TearDown();
  }
  void Names(const std::string& name, const std::string& ext) {
    Pcr_Model_State().Head.Files[0].Data_Name = name;
    Pcr_Model_State().Head.Files[0].Data_Ext = ext;
  }
  void File(const std::vector<std::string>& lines) {
    std::ofstream f("temps.txt");
    for (const auto& l : lines) f << l << "\n";
  }
  std::vector<std::string> Listing() {
    units::Close(7);
    std::vector<std::string> r;
    std::ifstream in("out.txt");
    for (std::string l; std::getline(in, l);) r.push_back(l);
    std::filesystem::remove("out.txt");
    EXPECT_EQ(units::Open(7, "out.txt"), 0);
    return r;
  }
};

TEST_F(Pattern_Temperature_Test, LinesThatServeAPattern) {
  struct Case {
    std::vector<std::string> lines;
    bool found;
    float value;
    std::string note = {};   // what the listing says of the line that does not read
  };
  const std::string pad(140, ' ');
  const Case cases[] = {
      {{"run12.dat 300", "run12.dat TSAMP 295.3"}, true, 295.3f},
      {{"TSAMP 12.5 for /data/run12.dat"}, true, 12.5f},
      // A longer name that contains the key is another file.
      {{"xrun12.dat TSAMP 5", "run12.dat.bak TSAMP 6", "run12.dat TSAMP 7"}, true, 7.0f},
      {{"xrun12.dat TSAMP 5"}, false, 10.0f},
      // Text after TSAMP ends the search, a later good line is not read.
      {{"run12.dat TSAMP warm", "run12.dat TSAMP 300"}, false, 10.0f,
       "line 1 of temps.txt: the temperature of pattern 1 after TSAMP cannot be read ('warm' is no number): it stays 10.00"},
      {{"! temperatures", "run12.dat TSAMP ,"}, false, 10.0f,
       "line 2 of temps.txt: the temperature of pattern 1 after TSAMP cannot be read (value 1 is a null): it stays 10.00"},
      {{"run12.dat TSAMP / cooling"}, false, 10.0f,
       "line 1 of temps.txt: the temperature of pattern 1 after TSAMP cannot be read (a slash ends the values before value 1): "
       "it stays 10.00"},
      // Only 132 characters of a line are searched.
      {{pad + "run12.dat TSAMP 300"}, false, 10.0f},
      // A comment is no line of the file, whatever it names.
      {{"# run12.dat TSAMP 999.0 old value", "  ! run12.dat TSAMP none", "run12.dat TSAMP 10.5"}, true, 10.5f},
      // A decimal comma is no temperature of 30.
      {{"run12.dat TSAMP 30,5"}, false, 10.0f,
       "line 1 of temps.txt: the temperature of pattern 1 after TSAMP cannot be read (a decimal comma: '30,5'): it stays 10.00"},
      {{}, false, 10.0f},
  };
  Names("run12", ".dat");
  for (const Case& c : cases) {
    Pattern_Readers()(1).TSAMP = 10.0f;
    File(c.lines);
    Read_Pattern_Temperature(1);
    const auto out = Listing();
    ASSERT_EQ(out.size(), c.note.empty() ? 2u : 3u);
    EXPECT_EQ(out[0], " => Trying to read temperature in the external file: temps.txt");
    if (!c.note.empty()) EXPECT_EQ(out[1], " => WARNING: " + c.note);
    if (c.found)
      EXPECT_EQ(out.back(), " => The temperature of pattern   1 is " + fortio::Format("(F8.2)", c.value)) << c.lines.front();
    else
      EXPECT_EQ(out.back(), " => Unable to read the temperature of pattern   1:  temps.txt");
    EXPECT_FLOAT_EQ(Pattern_Readers()(1).TSAMP, c.value);
  }
}

// A line longer than the units read before the pattern's line ended the search without a
// word of why: the listing names it, and the temperature stays as it was.
TEST_F(Pattern_Temperature_Test, ALineLongerThanTheUnitsReadIsNamed) {
  Names("run12", ".dat");
  File({"other.dat TSAMP 1", std::string(1048580, ' '), "run12.dat TSAMP 295.3"});
  Read_Pattern_Temperature(1);
  const auto out = Listing();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], " => Line 2 of the file temps.txt cannot be read: a line is longer than 1048576 characters");
  EXPECT_EQ(out[2], " => Unable to read the temperature of pattern   1:  temps.txt");
  EXPECT_FLOAT_EQ(Pattern_Readers()(1).TSAMP, 10.0f);
  EXPECT_FALSE(units::Inquire_Unit(53).opened);
}

TEST_F(Pattern_Temperature_Test, MissingFileAndNoFileGiven) {
  Names("abc", ".dat");
  Read_Pattern_Temperature(1);
  auto out = Listing();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], " => Unable to read the temperature of pattern   1:  temps.txt");
  EXPECT_FALSE(units::Inquire_Unit(53).opened);

  Temperature_File_Data().Temperature_File_Given = false;
  File({"abc.dat TSAMP 1"});
  Read_Pattern_Temperature(1);
  EXPECT_TRUE(Listing().empty());
  EXPECT_FLOAT_EQ(Pattern_Readers()(1).TSAMP, 10.0f);
}

// The layout a series checks before its first run: each line that is not blank or a
// comment names a data file and gives TSAMP with its temperature; the first line that does
// not is named.
TEST_F(Pattern_Temperature_Test, LayoutOfTheFile) {
  struct Case {
    std::vector<std::string> lines;
    std::string refused;   // the start of the first line of why, empty when taken
  };
  const Case cases[] = {
      {{"run11.dat TSAMP 290.0", "run12.dat TSAMP 295.3"}, ""},
      {{"! temperatures of the scan", "", "# K", "TSAMP 10 run1.dat"}, ""},
      {{"10", "20", "30"}, " => The temperature file temps.txt, line 1, gives no data file with its temperature: 10"},
      {{"run11.dat TSAMP 290.0", "run12.dat 295.3"}, " => The temperature file temps.txt, line 2, gives no data file"},
      // A line that names its data file and whose temperature does not read: why.
      {{"run11.dat TSAMP warm"},
       " => The temperature file temps.txt, line 1, gives a temperature after TSAMP that cannot be read ('warm' is no number): "
       "run11.dat TSAMP warm"},
      {{"run11.dat TSAMP /"}, " => The temperature file temps.txt, line 1, gives a temperature after TSAMP that cannot be read (a "
                              "slash ends the values before value 1): run11.dat TSAMP /"},
      {{"run11.dat TSAMP ,150.5"}, " => The temperature file temps.txt, line 1, gives a temperature after TSAMP that cannot be "
                                   "read (value 1 is a null): run11.dat TSAMP ,150.5"},
      {{"run11.dat TSAMP 1*"}, " => The temperature file temps.txt, line 1, gives a temperature after TSAMP that cannot be read "
                               "(value 1 is a null): run11.dat TSAMP 1*"},
      {{"run11.dat TSAMP 1e40"}, " => The temperature file temps.txt, line 1, gives a temperature after TSAMP that cannot be "
                                 "read ('1e40' is too large for a 4-byte real): run11.dat TSAMP 1e40"},
      {{"run11.dat TSAMP=150.5"}, " => The temperature file temps.txt, line 1, gives a temperature after TSAMP that cannot be "
                                  "read ('=150.5' is no number): run11.dat TSAMP=150.5"},
      {{std::string("run11.dat TSAMP 150.5") + '\0' + " K"},
       " => The temperature file temps.txt, line 1, gives a temperature after TSAMP that cannot be read ('150.5<NUL>' is no "
       "number): run11.dat TSAMP 150.5<NUL> K"},
      {{"TSAMP 290.0"}, " => The temperature file temps.txt, line 1, gives no data file"},
      {{"! nothing but comments"}, " => The temperature file temps.txt gives no temperature"},
      {{"run1.dat TSAMP 10.0 run2.dat TSAMP 20.0"},
       " => The temperature file temps.txt, line 1, gives more than one temperature (one line per data file): "},
      {{"run1.dat TSAMP 10.0", "run2.dat TSAMP 30,5"},
       " => The temperature file temps.txt, line 2, gives its temperature with a decimal comma (the file takes a decimal "
       "point): run2.dat TSAMP 30,5"},
      {{"run1.dat TSAMP 10.0, run2.dat is later"}, ""},   // a comma after the number separates it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    File(c.lines);
    std::vector<std::string> why;
    EXPECT_EQ(Check_Temperature_File("temps.txt", why), c.refused.empty());
    if (!c.refused.empty()) {
      ASSERT_FALSE(why.empty());
      EXPECT_EQ(why[0].rfind(c.refused, 0), 0u) << why[0];
    }
    EXPECT_FALSE(units::Inquire_Unit(53).opened);
  }
  // The data files of a series, each looked up as its run looks it up.
  File({"run11.dat TSAMP 290.0", "xrun12.dat TSAMP 5", "run13.dat TSAMP 300"});
  std::vector<std::string> why;
  EXPECT_TRUE(Check_Temperature_File("temps.txt", why, {{"run11.dat", 11}, {"run13.dat", 13}}));
  EXPECT_FALSE(Check_Temperature_File("temps.txt", why, {{"run11.dat", 11}, {"run12.dat", 12}, {"run13.dat", 13}}));
  ASSERT_EQ(why.size(), 2u);
  EXPECT_EQ(why[0], " => The temperature file temps.txt has no line for the data file run12.dat (number 12 of the series)");
  // A comment that names a data file does not count for it.
  File({"run11.dat TSAMP 290.0", "! run12.dat TSAMP was not logged", "run12.dat TSAMP 295", "# run13.dat TSAMP 1"});
  EXPECT_TRUE(Check_Temperature_File("temps.txt", why, {{"run11.dat", 11}, {"run12.dat", 12}}));
  EXPECT_FALSE(Check_Temperature_File("temps.txt", why, {{"run12.dat", 12}, {"run13.dat", 13}}));
  ASSERT_FALSE(why.empty());
  EXPECT_EQ(why[0], " => The temperature file temps.txt has no line for the data file run13.dat (number 13 of the series)");
  // One line for two data files of the series would give both the temperature of the first.
  File({"run11.dat TSAMP 290.0 (run12.dat too)", "run12.dat TSAMP 295"});
  EXPECT_FALSE(Check_Temperature_File("temps.txt", why, {{"run11.dat", 11}, {"run12.dat", 12}}));
  ASSERT_FALSE(why.empty());
  EXPECT_EQ(why[0],
            " => The temperature file temps.txt, line 1, names the data files run11.dat and run12.dat: one line per data file");
  EXPECT_TRUE(Check_Temperature_File("temps.txt", why, {{"run11.dat", 11}}));
  why.clear();
  EXPECT_FALSE(Check_Temperature_File("absent.txt", why));
  ASSERT_EQ(why.size(), 1u);
  EXPECT_EQ(why[0].rfind(" => The temperature file absent.txt cannot be opened: ", 0), 0u) << why[0];
}

}  // namespace
}  // namespace rivano
