// What the written form of a control file keeps of what the file gave: a table of control
// files (fixtures of the round trip with a line changed) read as a run reads them (in a
// search, a single-crystal calculation or a sequential series where the row says so) and
// written as the run writes them, each with the fields its written form must hold.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Get_File;

// The words of the data line `after` data lines below the first line of text that begins
// with heading (comment lines between are passed over); empty when there is none.
std::vector<std::string> Words_Under(const std::string& text, const std::string& heading, int after = 0) {
  std::istringstream in(text);
  std::string l;
  bool found = false;
  while (std::getline(in, l)) {
    if (!found) {
      found = l.rfind(heading, 0) == 0;
      continue;
    }
    const std::size_t first = l.find_first_not_of(' ');
    if (first == std::string::npos || l[first] == '!') continue;
    if (after-- > 0) continue;
    std::istringstream w(l.substr(0, l.find('!')));
    std::vector<std::string> out;
    for (std::string x; w >> x;) out.push_back(x);
    return out;
  }
  return {};
}

struct Kept {
  const char* heading;   // the comment heading of the written line
  int after;             // data lines below it
  int field;             // word of the line, from 0
  const char* value;     // as written
};

struct Row {
  const char* what;
  const char* fixture;                                        // of data/round_trip
  std::vector<std::pair<std::string, std::string>> changes;   // text of the file and what replaces it
  bool sequential = false;
  std::vector<Kept> kept;
};

class Written_Form : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat", "b.dat", "c.dat", "d.dat", "laue1.hkl", "laue2.hkl", "flux.his"});
  }
};

const char* const kOutputs = "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana";

TEST_F(Written_Form, KeepsWhatTheFileGave) {
  const std::vector<Row> rows = {
      {"the plot range of a file whose plotted pattern has Ls2 0 (the run takes 4)",
       "cw_single.pcr",
       {{"   0   0   1   0   1   0   0   0   1   1   0   2   0   0   0   0   0",
         "   0   0   1   0   1   0   0   0   1   1   0   0   0   0   0   0   0"}},
       false,
       {{"!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", 0, 0, "20.000"},
        {"!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", 0, 1, "100.000"},
        {"!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", 0, 2, "1"},
        {kOutputs, 0, 6, "0"}}},
      {"the output switches of a Monte Carlo search (the run keeps no listing and no matrix)",
       "rigid_tls_monte_carlo.pcr",
       {{"   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
         "   1   1   1   1   1   1   0   1   0   0   0   0   0   1   0   1   1"}},
       false,
       {{kOutputs, 0, 1, "1"}, {kOutputs, 0, 3, "1"}, {kOutputs, 0, 5, "1"}, {kOutputs, 0, 7, "1"},
        {kOutputs, 0, 13, "1"}, {kOutputs, 0, 15, "1"}, {kOutputs, 0, 16, "1"}}},
      {"the Job and the switches of a single-crystal calculation (the run takes Job 3 for 1)",
       "sxtal_calculation.pcr",
       {{"   0   0   1   0   0   0   0   0   0   0   0   0   0   0   4   0   0   0   0",
         "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   4   0   0   0   0"},
        {"   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
         "   0   0   1   1   1   0   0   0   0   0   0   0   0   1   0   1   1"}},
       false,
       {{"!Job Npr Nph", 0, 0, "1"}, {kOutputs, 0, 3, "1"}, {kOutputs, 0, 13, "1"}, {kOutputs, 0, 15, "1"},
        {kOutputs, 0, 16, "1"}}},
      {"the switches of a file run in a sequential series (the runs take Hkl 0, Sho 1, Ana 0 ...)",
       "cw_single.pcr",
       {{"   0   0   1   0   1   0   0   0   1   1   0   2   0   0   0   0   0",
         "   1   1   0   1   2   1   0   1   1   1   0   0   1   1   1   0   1"}},
       true,
       {{kOutputs, 0, 0, "1"}, {kOutputs, 0, 1, "1"}, {kOutputs, 0, 2, "0"}, {kOutputs, 0, 3, "1"},
        {kOutputs, 0, 4, "2"}, {kOutputs, 0, 5, "1"}, {kOutputs, 0, 7, "1"}, {kOutputs, 0, 11, "0"},
        {kOutputs, 0, 12, "1"}, {kOutputs, 0, 13, "1"}, {kOutputs, 0, 14, "1"}, {kOutputs, 0, 15, "0"},
        {kOutputs, 0, 16, "1"}}},
      {"a value read is written as the decimal the file gave (106.2, not the 106.199997 of its float)",
       "cw_single.pcr",
       {{"R -3 c", "P -1"}, {" 5.035 5.035 13.75 90 90 120 #cell", " 5.035 5.035 13.75 90 106.2 120 #cell"}},
       false,
       {{"!     a          b         c        alpha      beta", 0, 4, "106.200000"},
        {"!     a          b         c        alpha      beta", 0, 2, "13.750000"}}},
      {"scale factors of integrated intensities with more than four digits (G fields)",
       "sxtal_domains_24.pcr",
       {{" 19 20 21 22 23 24", " 19 20 21 0.0012345 12345 24"}, {" 1 2 3 4 5 6 24", " 1.5 2 3 4 5 6 24"}},
       false,
       {{"!   Sc19       Sc20", 0, 3, "0.12345E-02"},
        {"!   Sc19       Sc20", 0, 4, "12345."},
        {"!   Sc19       Sc20", 0, 5, "24.00"},
        {"!   Sc1        Sc2", 0, 0, "1.500"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string text = Get_File(std::string(RVS_TEST_DATA) + "/round_trip/" + r.fixture);
    ASSERT_FALSE(text.empty()) << r.fixture;
    for (const auto& [from, to] : r.changes) {
      const std::size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    Pcr_Context().Sequential = r.sequential;
    ASSERT_EQ(Read_Text(text), 0) << testing::Last_Msg();
    const std::string written = Text();
    Pcr_Context().Sequential = false;
    for (const Kept& k : r.kept) {
      const std::vector<std::string> w = Words_Under(written, k.heading, k.after);
      const std::string got = static_cast<std::size_t>(k.field) < w.size() ? w[static_cast<std::size_t>(k.field)] : "(no line)";
      EXPECT_EQ(got, k.value) << k.heading << " field " << k.field << "\n" << written;
    }
  }
}

// A series that keeps the reflection files of its runs (the letter for .hkl set) has each run
// write its reflection list, and the control file keeps the file's Hkl.
TEST_F(Written_Form, SeriesKeepingReflectionFilesWritesThem) {
  const std::string text = Get_File(std::string(RVS_TEST_DATA) + "/round_trip/cw_single.pcr");
  for (const bool keep : {false, true}) {
    Pcr_Context().Sequential = true;
    Pcr_Context().Keep_Reflection_Lists = keep;
    ASSERT_EQ(Read_Text(text), 0) << testing::Last_Msg();
    EXPECT_EQ(Pcr_Model_State().Head.Pat[0].Hkl, keep ? 1 : 0) << keep;
    EXPECT_EQ(Words_Under(Text(), kOutputs).at(13), "0");
  }
}

}  // namespace
}  // namespace rivano
