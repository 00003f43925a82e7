/*
 * Checks the lines that open a phase: name, codes, bond-valence names, space group symbol and
 * per-pattern contributions. Good texts are read into the model, compared field by field, written
 * and read again; faulty ones must stop with code 100 and a given first message. The
 * single-pattern and two-pattern layouts have separate fixtures, since their codes lines differ.
 * Expected texts often differ from the input because the writer puts values in its own form.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "refine/pcr/phase_header.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Msg;
using testing::Put_File;

// Fixtures end where the per-pattern lines of the first phase should begin.
bool At_Atoms() { return gemlat::FindFMT_Error_Code == 0; }

class PhaseHeader : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    // Both files are needed: the two-pattern header names a.dat and b.dat, while the
    // single-pattern one relies on the data name a set here.
    Data_Files({"a.dat", "b.dat"});
  }
  Phase_Record& Ph(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }
};

// Ends just before the first phase, so a test can append a phase of its own, or nothing to provoke
// the missing name error.
const std::string kSingleHead =
    "COMM phases\n"
    " 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    " 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
    " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
    " 1 0.1 1 1 1 1 10 0.02 120\n"
    " 0\n"
    " 0 0 0 0 0 0 1.54 0 0\n"
    " 0 0 0 0 0 0\n 0 0 0 0 0 0\n";

// The last 1 of the codes line (More) brings the second codes line, and the 2 and 1 of "2 1 5.0"
// match the two cation and one anion names below it. The doubled blank and the trailing arrow text
// of the symbol are there to be normalised.
const std::string kSingle = kSingleHead +
                            "!-------------------------------------------------------------------------------\n"
                            "Phase one MAG_ONLY\n"
                            "!\n"
                            "   2   0   0 0.0 0.0 0.0   0   0   0   0   0         0.000   0   5   1\n"
                            "   0   3   0   0   0   0  0.0000  0.0000  0.0000  0.0000    7      0      0      0\n"
                            "   3.1   90.0  bvs\n"
                            "   2   1   5.0\n"
                            " Fe+3 Sr+2\n"
                            " O-2\n"
                            "P  21/c   <-- monoclinic\n"
                            "Fe Fe 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\n"
                            "O O 0.5 0.5 0.5 0.5 1 0 0 0 0\n 0 0 0 0 0\n"
                            " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
                            " 5 6 7 90 91 90\n 0 0 0 0 0 0\n 1 0 0 0 0 0\n 0 0 0 0 0 0\n";

TEST_F(PhaseHeader, SinglePatternHeaderReadsAndWritesBack) {
  ASSERT_EQ(Read_Text(kSingle), 0) << Msg(1) << Msg(2) << Msg(3);
  ASSERT_TRUE(At_Atoms()) << Msg(1) << Msg(2) << Msg(3);
  const Phase_Record& ph = Ph(1);
  EXPECT_EQ(ph.Phase_Name, "Phase one MAG_ONLY");
  EXPECT_TRUE(ph.Mag_Only);
  EXPECT_EQ(ph.Nat, 2);
  EXPECT_EQ(ph.Pp[0].Npr, 5);
  EXPECT_EQ(ph.Pp[0].Jtyp, 0);   // the Jtyp of the file is not kept
  // The file gives 0.0 here; the reading turns it into 1, which is why the written codes line
  // expected below shows 0.0 0.0 1.0.
  EXPECT_FLOAT_EQ(ph.Pp[0].Pr[2], 1.0f);
  EXPECT_FLOAT_EQ(ph.Pp[0].Brind, 1.0f);
  EXPECT_EQ(ph.Bvs_Request, "BVS");
  EXPECT_EQ(ph.Cation_Names, (std::vector<std::string>{"Fe+3", "Sr+2"}));
  EXPECT_EQ(ph.Anion_Names, (std::vector<std::string>{"O-2"}));
  EXPECT_EQ(ph.Space_Group_Symbol, "P 21/c");
  EXPECT_EQ(ph.Space_Group.SG_Number, 14);
  const std::string first = Text();
  EXPECT_NE(first.find("   2   0   0 0.0 0.0 1.0   0   0   0   0   0          0.000   0   5   1\n"), std::string::npos) << first;
  EXPECT_NE(first.find("P 21/c                   <--Space group symbol\n"), std::string::npos) << first;
  ASSERT_EQ(Read_Text(first), 0);
  ASSERT_TRUE(At_Atoms()) << first << Msg(1) << Msg(2);
  // Compared with the first writing and not with kSingle, whose spacing and defaults the writer
  // changes.
  EXPECT_EQ(Text(), first);
}

const std::string kMultiHead =
    "Two patterns\nNPATT      2       1 1\nW_PAT 1 1\n 1 0 0 0 0 0 0\n"
    " 0 7 0 0 0 0 0 0 0 0 0 0 0 0\n 2 7 0 0 0 0 0 0 0 0 0 0 0 0\n a.dat\n b.dat\n 0 1 0 0 0 0\n"
    " 0 0 1 0 0 0 1 0 0 0 0\n 0 0 1 0 0 0 1 0 0 0 0\n"
    " 1.54 1.54 0 40 8 0.91 0 0 0 0\n 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
    " 1 0.1 1 1 1 1\n 10 0.02 120 0 0\n 10 0.02 120 0 0\n 0\n"
    " 0 0 0 0 0 0 1.54 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n"
    " 0 0 0 0 0 0 1.54 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n";

// A phase of the two-pattern file that contributes to pattern 2 only, with one mode, whose
// per-pattern "Pr1 Pr2 Pr3 Brind Rmua Rmub Rmuc" line of pattern 2 is values.
std::string Multi_Pattern_Phase(const std::string& values) {
  // The flags "0 1" leave pattern 1 out, so only one set of per-pattern lines follows them, that
  // of pattern 2. The profile, cell and propagation vector lines at the end are likewise given
  // once.
  return kMultiHead +
         "Modes VARY xyz\n"
         "   1   0   0   6   0   0   3      0.0000   -1   0\n"
         " 0 1\n"
         "   0   0   0   0   0\n" +
         values + "\n" +
         "HALL -P 2ybc\n"
         "Fe Fe 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\n"
         "V_MODES 1\n 1 Fe GM1+ 1 0 0 1\nA_MODES 1 1\n A1 0.1 0\n"
         " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
         " 5 6 7 90 91 90\n 0 0 0 0 0 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n"
         " 0 0 0.5\n 0 0 0\n";
}

TEST_F(PhaseHeader, MultiPatternHeaderContributionsAndModeName) {
  const std::string text = Multi_Pattern_Phase("  0 0 0 0 0 0 0");
  ASSERT_EQ(Read_Text(text), 0);
  ASSERT_TRUE(At_Atoms()) << Msg(1) << Msg(2) << Msg(3);
  const Phase_Record& ph = Ph(1);
  EXPECT_EQ(ph.Phase_Contribution[0], 0);
  EXPECT_EQ(ph.Phase_Contribution[1], 1);
  EXPECT_EQ(ph.Pp[0].Npr, 7);   // from the pattern
  // The phase's own line holds only zeros; the 2 is the first value of pattern 2's line in
  // kMultiHead.
  EXPECT_EQ(ph.Pp[1].Jtyp, 2);
  EXPECT_EQ(ph.Phase_Name, "Modes                          FIX xyz");
  EXPECT_EQ(ph.Nvk, 2);   // -k added after the reading
  EXPECT_EQ(ph.Minus_K, 'Y');
  // Source 1 marks a group given by a HALL symbol; "-P 2ybc" yields number 14, the same group
  // number as P 21/c in the single-pattern test.
  EXPECT_EQ(ph.Symmetry_Source, 1);
  EXPECT_EQ(ph.Space_Group.SG_Number, 14);
  const std::string first = Text();
  EXPECT_NE(first.find("HALL -P 2ybc\n"), std::string::npos) << first;
  // The file's 3 in the seventh column comes back as 1, the block listing a single mode. Nvk was
  // read as -1 and became 2 with -k added, so the writer halves and negates it to restore -1.
  EXPECT_NE(first.find("   1   0   0   6   0   0   1          0.0000  -1   0\n"), std::string::npos) << first;   // -(2/2)
  ASSERT_EQ(Read_Text(first), 0);
  ASSERT_TRUE(At_Atoms()) << first << Msg(1);
}

// Each text breaks off or goes wrong at a different point. The one without atoms ends after its
// codes line, yet reports the atoms and not the absent symbol, so that check comes before the
// symbol is read. 831 is one above the limit of 830 atoms.
TEST_F(PhaseHeader, FaultsOfTheHeader) {
  const std::string tail = "!\n   0   0   0 0.0 0.0 0.0   0   0   0   0   0         0.000   0   0   0\n";
  struct Case {
    std::string text;
    std::string first_message;
  } cases[] = {
      {kSingleHead + "Ph\n" + tail + "X 99/q\n", " Error in the space group symbol of phase  1: 'X 99/q'"},
      {kSingleHead + "Ph\n   0   0   0 0.0 0.0 0.0   2   0   0   0   0         0.000   0   0   0\n",
       "  ERROR: You are trying to perform a calculation of intensities without atoms for phase  1"},
      {kSingleHead + "Ph\n 831 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nP 1\n", " Number of atoms of phase 1 (all phases at most 830):831"},
      {kSingleHead + "Ph\n" + tail, "  Error reading the space group symbol of phase  1"},
      {kSingleHead, " Error reading the phase name in PCR file. Phase:   1"},
  };
  // Sets the first value of the run header's second line to 2, which the no-atoms message depends
  // on. The first match is the header line, ahead of the phase.
  cases[1].text.replace(cases[1].text.find(" 0 7 1"), 6, " 2 7 1");
  for (const Case& c : cases) {
    EXPECT_EQ(Read_Text(c.text), 100) << c.text;
    EXPECT_EQ(Msg(1), c.first_message) << c.text;
  }
  // An unknown symbol carries the symmetry library's own message.
  Read_Text(cases[0].text);
  // The loop left the messages of its last case, so the first text had to be read again before
  // this check.
  EXPECT_FALSE(Msg(2).empty());
}

// The per-pattern lines of a phase are read by blanks: every value the reader takes, at
// the ends of the usual columns and far beyond, is written with a blank before it and
// reads back to the value written (three decimals), and the written file is written again
// unchanged.
TEST_F(PhaseHeader, PerPatternValuesOfAnyWidthReadBack) {
  // Expected values are those after rounding to three decimals: 999.9994 gives 999.999, -999.9996
  // gives -1000 and so gains a digit, 0.0004 and 1e-30 give 0. The last row goes close to the
  // largest float, about 3.4028e38.
  const struct {
    const char* values;   // Pr1 Pr2 Pr3 Brind Rmua Rmub Rmuc
    std::array<float, 7> read;
  } cases[] = {
      {"1 0 0 1 0 -10 0", {1, 0, 0, 1, 0, -10, 0}},
      {"-10 -9.9996 99.9996 10 -99.9996 100 -100", {-10, -10, 100, 10, -100, 100, -100}},
      {"999.9994 -999.9996 1e6 123456.789 -1e6 0.0004 -0.0004", {999.999f, -1000, 1e6f, 123456.789f, -1e6f, 0, 0}},
      {"3e38 -3e38 1e-30 1 -1e20 1e20 -3.4e38", {3e38f, -3e38f, 0, 1, -1e20f, 1e20f, -3.4e38f}},
  };
  for (const auto& c : cases) {
    const std::string text = Multi_Pattern_Phase(c.values);
    ASSERT_EQ(Read_Text(text), 0) << c.values << Msg(1) << Msg(2);
    // Composed here rather than through Text(), which gives only the joined text and would hide
    // the overflow state.
    Pcr_Text out;
    Compose_Control_File(out);
    EXPECT_FALSE(out.Overflow()) << c.values << ": " << out.Overflow_Line();
    const std::string first = out.Joined();
    ASSERT_EQ(Read_Text(first), 0) << c.values << "\n" << first << Msg(1) << Msg(2);
    // Taken after the second reading, so these values have passed through the written file.
    // Pattern 2, index 1, is the one the phase contributes to.
    const auto& pp = Ph(1).Pp[1];
    const std::array<float, 7> got = {pp.Pr[0], pp.Pr[1], pp.Pr[2], pp.Brind, pp.RMu[0], pp.RMu[1], pp.RMu[2]};
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_FLOAT_EQ(got[k], c.read[k]) << c.values << " value " << k + 1;
    EXPECT_EQ(Text(), first) << c.values;
  }
}

// Text from the arrow on is cut, leading blanks are dropped and inner runs of blanks shrink to
// one. It needs no scratch directory, so it uses plain TEST.
TEST(PhaseHeaderSymbol, Normalisation) {
  EXPECT_EQ(Normalise_Space_Group_Symbol("P  21/c   <-- text"), "P 21/c");
  EXPECT_EQ(Normalise_Space_Group_Symbol("  F m -3 m"), "F m -3 m");
}

}  // namespace
}  // namespace rivano
