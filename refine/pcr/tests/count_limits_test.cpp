// Counts and indices read from a control file are checked against the tables they size or
// index before they are used: each one out of range stops the reading as a malformed line,
// with the value, the range allowed and the line number.
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Last_Msg;
using testing::Msg;

// The run header and pattern lines of one constant-wavelength pattern; job and output
// fields by position (Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor
// Opt Aut / Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana).
struct Head {
  std::array<int, 19> job{0, 7, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::array<int, 17> out{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  std::string vary;
  std::string Text() const {
    std::ostringstream s;
    s << "COMM limits\n";
    for (int v : job) s << ' ' << v;
    s << "\n";
    for (int v : out) s << ' ' << v;
    s << "\n 1.54 1.54 0 40 8 0.91 0 0 0 0\n" << vary << " 1 0.1 1 1 1 1 10 0.02 120\n"
      << " 0\n 0 0 0 0 0 0 1.54 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
    return s.str();
  }
};
Head With_Job(int field, int value) {
  Head h;
  h.job[static_cast<std::size_t>(field)] = value;
  return h;
}
Head With_Out(int field, int value) {
  Head h;
  h.out[static_cast<std::size_t>(field)] = value;
  return h;
}

// A phase codes line of the single-pattern form.
std::string Codes(int nat, int dis, int jbt, int isy = 0, int more = 0) {
  std::ostringstream s;
  s << ' ' << nat << ' ' << dis << " 0 0 0 0 " << jbt << " 0 " << isy << " 0 0 0 0 0 " << more << "\n";
  return s.str();
}
// The More line with Jdi and Nsp_Ref.
std::string More(int jdi, int nsp_ref = 0) {
  return " 0 " + std::to_string(jdi) + " 0 0 0 0 0 0 0 0 0 " + std::to_string(nsp_ref) + " 0 0\n";
}

const std::string kPatternBlock =
    " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 5 6 7 90 90 90\n 0 0 0 0 0 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";
// One complete phase without atoms: the tail of the file follows it.
std::string Empty_Phase() { return "P\n" + Codes(0, 0, 0) + "P 1\n" + kPatternBlock; }

const std::string kModeAtom = "Fe Fe 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\nV_MODES 1\n 1 Fe GM1+ 1 0 0 1\n";

class CountLimits : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat"});
  }
};

TEST_F(CountLimits, EveryCountBeyondItsTableIsAMalformedLine) {
  struct Case {
    std::string what;
    std::string text;
    std::string message;   // the start of message line 1 after its blank
    std::string at;        // text of the line that the message names ("" when not tested)
  };
  Head nre = With_Job(13, 1), nli = With_Out(8, 1), back;
  back.vary = "VARY back_7\n";
  Head fix_back;
  fix_back.vary = "VARY xyz\n! a comment between\nFIX back_-1\n";
  std::string atoms(830, 'x');
  const std::vector<Case> cases = {
      {"NPATT", "T\nNPATT 81\nW_PAT 1\n", "Number of patterns on the NPATT line:81", ""},
      {"Nph", With_Job(2, 17).Text(), "Number of phases (Nph):17", " 0 7 17 "},
      {"Nsc", With_Job(5, 31).Text(), "Number of additional scattering factors (Nsc) of pattern 1:31", ""},
      {"-Nsc", With_Job(5, -31).Text(), "Number of additional scattering factors (Nsc) of pattern 1:-31", ""},
      {"Nre", With_Job(13, 501).Text() + Empty_Phase(), "Number of limited parameters (Nre):501", ""},
      // the count is read once the pattern block is read: the line named is the VARY line's
      {"back_", back.Text(), "Count after back_ on the VARY line of pattern 1:7", "VARY back_7"},
      {"back_ on FIX", fix_back.Text(), "Count after back_ on the FIX line of pattern 1:-1", "FIX back_-1"},
      {"atoms", Head().Text() + "P\n" + Codes(831, 0, 0) + "P 1\n", "Number of atoms of phase 1 (all phases at most 830):831", ""},
      {"cations", Head().Text() + "P\n" + Codes(0, 0, 0, 0, 1) + More(3) + " 3.0 90 BVS\n 17 1 5.0\n",
       "Number of cation or anion names (one line holds 16):17", " 17 1 5.0"},
      {"Nsym", Head().Text() + "P\n" + Codes(0, 0, 0, 1) + "P 1\n 385 1 1 0\n",
       "Number of symmetry operators (Nsym) of phase 1:385", " 385 1 1 0"},
      {"N_Bas", Head().Text() + "P\n" + Codes(0, 0, 1, -2) + "P 1\n 1 1 1 1 13\n",
       "Number of basis functions (N_Bas) of phase 1:13", " 1 1 1 1 13"},
      {"distance restraints", Head().Text() + "P\n" + Codes(0, 501, 0) + "P 1\n" + kPatternBlock,
       "Number of distance restraints of phase 1:501", ""},
      {"amplitudes", Head().Text() + "P\n" + Codes(1, 0, 6) + "P 1\n" + kModeAtom + "A_MODES 1704\n",
       "Too many amplitudes ! Maximum number:   1703", "A_MODES 1704"},
      {"mode list", Head().Text() + "P\n" + Codes(1, 0, 6) + "P 1\n" + kModeAtom + "A_MODES 5 3 1 9 2\n",
       "Mode number in the list of selected modes:9", "A_MODES 5 3 1 9 2"},
      {"special reflections", Head().Text() + "P\n" + Codes(0, 0, 0, 0, 1) + More(0, 400) + "P 1\n" + kPatternBlock,
       "Number of special reflections of phase 1 in pattern 1", ""},
      // five slots each: the count times five passes what an int holds
      {"special reflections, huge", Head().Text() + "P\n" + Codes(0, 0, 0, 0, 1) + More(0, 2147483647) + "P 1\n" +
                                        kPatternBlock,
       "Number of special reflections of phase 1 in pattern 1", ""},
      {"ILI", nre.Text() + Empty_Phase() + " 600 0 1 0 0 name\n", "Parameter number of a limits line:600", " 600 0 1"},
      {"NLI", With_Out(8, 31).Text() + Empty_Phase(), "Number of linear restraints (NLI):31", ""},
      {"linear coefficients", nli.Text() + Empty_Phase() + " lin 11 0 1\n", "Number of coefficients of linear restraint 1:11",
       " lin 11 0 1"},
      {"linear parameter", nli.Text() + Empty_Phase() + " lin 1 0 1\n 1.0 600\n", "Parameter number in linear restraint 1:600",
       " 1.0 600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Read_Text(c.text), 100) << Msg(1) << "\n" << Msg(2);
    EXPECT_EQ(Msg(1).substr(0, c.message.size() + 1), " " + c.message);
    const std::string last = Last_Msg();
    const std::string key = " => Please check your input file at line: ";
    ASSERT_EQ(last.substr(0, key.size()), key) << last;
    if (!c.at.empty()) {
      const int n = std::stoi(last.substr(key.size()));
      std::istringstream in(c.text);
      std::string line;
      for (int k = 0; k < n && std::getline(in, line); ++k) {
      }
      EXPECT_EQ(line.substr(0, c.at.size()), c.at) << "line " << n;
    }
    EXPECT_FALSE(Pcr_Model_State().Read_Complete);
  }
  // The same lines within their limits read whole.
  for (const std::string& ok : {nre.Text() + Empty_Phase() + " 500 0 1 0 0 name\n",
                                nli.Text() + Empty_Phase() + " lin 1 0 1\n 1.0 500\n"}) {
    EXPECT_EQ(Read_Text(ok), 0) << Msg(1) << "\n" << Msg(2);
  }
}

}  // namespace
}  // namespace rivano
