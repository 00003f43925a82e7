/*
 * Takes refinement codes through decoding and encoding in the shared model and checks numbers,
 * multipliers, start values and errors. A code word such as 31.5 is split into parameter number 3
 * and multiplier 1.5: C holds the word before decoding; afterwards N holds the number and C the
 * multiplier, until encoding puts the word back into C. Each test calls Fresh first, fills in
 * codes and values, decodes, and only then checks or encodes.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/refinement_codes.h"

namespace rivano {
namespace {

// A fresh model with one pattern and the given phases and atom counts.
Pcr_Model& Fresh(int nph = 1, int npatt = 1) {
  // The state that the argument-free functions work on, so a second Fresh in a test overwrites
  // what an earlier reference showed.
  Pcr_Model& m = Pcr_Model_State();
  m.Head.NPATT = npatt;
  // Every flag is set, not just the first npatt, so a pattern that an earlier test excluded is
  // included again.
  for (int q = 0; q < lim::NPATT; ++q) m.Head.Files[q].Flag = 1;
  m.Head.Aut = false;
  Dims().Dimension_Limits.MaxPARAM = 500;
  Init_Phase_Pattern_Defaults();   // VALX sized and cleared too
  // Observed X-ray patterns (a new model's are calculations, which number nothing).
  for (auto& p : m.Head.Pat) p.Job = 0;
  m.Head.Nph = nph;
  for (int p = 0; p < nph; ++p)
    for (int q = 0; q < npatt; ++q) m.Phases[p].Phase_Contribution[q] = 1;
  Codes_Decoded = false;
  Maximum_Lcode = 0;
  gemlat::Init_FindFMT();
  gemlat::FindFMT_Error_Code = 0;
  return m;
}

// Messages are counted from 1. Trim takes off trailing blanks only: the expected texts keep their
// leading ones.
std::string Msg(int n) { return std::string(ftext::Trim(gemlat::FindFMT_Messages.Lines[n - 1])); }

TEST(RefinementCodes, SplitAndBuildTheCodeWords) {
  struct Case {
    float code;
    int n;
    float mult;
    float encoded_fixed;   // Aut false
    float encoded_aut;
  } cases[] = {
      {11.0f, 1, 1.0f, 11.0f, 11.0f},   {-21.0f, 2, -1.0f, -21.0f, -21.0f}, {31.5f, 3, 1.5f, 31.5f, 31.5f},
      {40.0f, 4, 0.0f, 40.0f, 40.0f},   {0.5f, 0, 0.5f, 0.0f, 0.5f},        {-0.5f, 0, -0.5f, 0.0f, -0.5f},
      {1234.5f, 123, 4.5f, 1234.5f, 1234.5f},
  };
  for (const Case& c : cases) {
    Pcr_Model& m = Fresh();
    m.Head.Refined_Parameter_Count = 1;   // keep Aut as set
    m.Atoms[0].N_t = 0;
    m.Phases[0].Nat = 1;
    m.Atom_Parameters.V(1, 1) = 0.25f;
    m.Atom_Parameters.C(1, 1) = c.code;
    Decode_Refinement_Codes();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << c.code;
    EXPECT_EQ(m.Atom_Parameters.N(1, 1), c.n) << c.code;
    EXPECT_NEAR(m.Atom_Parameters.C(1, 1), c.mult, 1e-4) << c.code;
    EXPECT_TRUE(Codes_Decoded);
    Encode_Refinement_Codes();
    EXPECT_NEAR(m.Atom_Parameters.C(1, 1), c.encoded_fixed, 1e-3) << c.code;
    EXPECT_FALSE(Codes_Decoded);
    // VALX(0) is filled only from a positive multiplier-only code.
    EXPECT_EQ(Start_Values().VALX[0], c.code == 0.5f ? 0.25f : 0.0f) << c.code;
  }
  // Code_Word is called directly, because decoding with Aut true would give the bare multipliers
  // numbers of their own.
  for (const Case& c : cases) {
    EXPECT_NEAR(Code_Word(c.n, c.mult, true), c.encoded_aut, 1e-3) << c.code;
  }
}

TEST(RefinementCodes, NumberAboveMaxParamIsAnErrorAndStopsTheDecoding) {
  Pcr_Model& m = Fresh();
  m.Pattern_Global_Parameters.C(1, 1) = 5001.0f;   // n = 500 is accepted
  m.Pattern_Global_Parameters.C(2, 1) = 5011.0f;   // n = 501 is not
  m.Pattern_Global_Parameters.C(3, 1) = 21.0f;
  Decode_Refinement_Codes();
  EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
  EXPECT_EQ(gemlat::FindFMT_Messages.Count, 2);
  EXPECT_EQ(Msg(1), "                        Error in a code:      5011.00");
  EXPECT_EQ(Msg(2), "    The maximum number of parameters is:  500");
  EXPECT_EQ(m.Pattern_Global_Parameters.N(1, 1), 500);
  EXPECT_EQ(m.Pattern_Global_Parameters.C(2, 1), 5011.0f);   // left as read
  EXPECT_EQ(m.Pattern_Global_Parameters.C(3, 1), 21.0f);     // never reached
  // True after a failed decoding as well, so this flag does not tell success; the error code does.
  EXPECT_TRUE(Codes_Decoded);

  // Converting an infinity, a NaN or 3.0e10 / 10 = 3e9 to a 32-bit int is undefined in C++, and a
  // NaN passes a plain "greater than" test, so such codes need the error before any conversion.
  for (float bad : {INFINITY, -INFINITY, NAN, 3.0e10f}) {
    Pcr_Model& m2 = Fresh();
    m2.Pattern_Global_Parameters.C(1, 1) = bad;
    Decode_Refinement_Codes();
    EXPECT_EQ(gemlat::FindFMT_Error_Code, 100) << bad;
  }
}

// 21 and 20.5 both carry number 2, with multipliers 1 and 0.5. Atom 1 comes first, so its 0.1 is
// the start value and the 0.3 of atom 2 does not replace it.
TEST(RefinementCodes, SharedNumberTakesTheFirstPositiveStartValue) {
  Pcr_Model& m = Fresh();
  m.Phases[0].Nat = 2;
  m.Atom_Parameters.V(1, 1) = 0.1f;
  m.Atom_Parameters.C(1, 1) = 21.0f;
  m.Atom_Parameters.V(2, 1) = 0.3f;
  m.Atom_Parameters.C(2, 1) = 20.5f;
  Decode_Refinement_Codes();
  EXPECT_EQ(m.Atom_Parameters.N(1, 1), 2);
  EXPECT_EQ(m.Atom_Parameters.N(2, 1), 2);
  EXPECT_FLOAT_EQ(m.Atom_Parameters.C(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(Start_Values().VALX[2], 0.1f);
  EXPECT_EQ(Maximum_Lcode, 2);
}

// A calculated pattern among the patterns makes the run one calculation: with Aut too no
// code is numbered, and each is written back as read.
TEST(RefinementCodes, CalculatedPatternNumbersNothingWhateverAutSays) {
  for (const int job : {2, 3, -3}) {
    Pcr_Model& m = Fresh(1, 2);
    // Only pattern 2 is calculated, yet the codes of pattern 1 must stay unnumbered too.
    m.Head.Pat[1].Job = job;
    m.Head.Aut = true;
    m.Head.Refined_Parameter_Count = 0;
    auto& pg = m.Pattern_Global_Parameters;
    pg.C(1, 1) = 11.0f;
    pg.C(6, 1) = 1.0f;
    pg.C(7, 2) = 0.5f;
    Decode_Refinement_Codes();
    ASSERT_EQ(gemlat::FindFMT_Error_Code, 0) << job;
    EXPECT_EQ(pg.N(6, 1), 0) << job;
    EXPECT_EQ(pg.N(7, 2), 0) << job;
    EXPECT_EQ(m.Head.Refined_Parameter_Count, 0) << job;
    EXPECT_TRUE(m.Head.Aut) << job;
    Encode_Refinement_Codes();
    EXPECT_FLOAT_EQ(pg.C(1, 1), 11.0f) << job;
    EXPECT_FLOAT_EQ(pg.C(6, 1), 1.0f) << job;
    EXPECT_FLOAT_EQ(pg.C(7, 2), 0.5f) << job;
  }
}

// Numbers 1, 2 and 5 are given, so 3 and 4 are holes. The bare multipliers fill them in slot
// order: slot 6 gets 3, slot 7 gets 4, and slot 8 gets 6. Number 5 can stay, as 1 to 6 are then
// all in use.
TEST(RefinementCodes, AutomaticNumberingFillsHolesAndPacks) {
  Pcr_Model& m = Fresh();
  m.Head.Aut = true;
  m.Head.Refined_Parameter_Count = 7;
  auto& pg = m.Pattern_Global_Parameters;
  pg.C(1, 1) = 11.0f;
  pg.C(2, 1) = 21.0f;
  pg.V(5, 1) = 9.0f;
  pg.C(5, 1) = 51.0f;
  pg.V(6, 1) = 3.5f;
  pg.C(6, 1) = 1.0f;   // multiplier only: numbered
  pg.C(7, 1) = 2.5f;   // multiplier 1.5 after numbering
  pg.C(8, 1) = 0.5f;
  Decode_Refinement_Codes();
  ASSERT_EQ(gemlat::FindFMT_Error_Code, 0);
  EXPECT_EQ(pg.N(6, 1), 3);
  EXPECT_EQ(pg.N(7, 1), 4);
  EXPECT_FLOAT_EQ(pg.C(7, 1), 1.5f);
  EXPECT_EQ(pg.N(8, 1), 6);   // no hole left: new numbers go on from the highest
  EXPECT_FLOAT_EQ(pg.C(8, 1), 0.5f);
  EXPECT_EQ(pg.N(5, 1), 5);
  EXPECT_EQ(m.Head.Refined_Parameter_Count, 6);
  // The highest number in the codes as read, not the highest in use: 5 here although 6 is handed
  // out, and 5 again below although packing ends at 4.
  EXPECT_EQ(Maximum_Lcode, 5);
  EXPECT_FLOAT_EQ(Start_Values().VALX[3], 3.5f);

  // One new item only: it takes hole 3, and the items of 5 move into hole 4.
  Pcr_Model& m2 = Fresh();
  m2.Head.Aut = true;
  m2.Head.Refined_Parameter_Count = 7;
  auto& g2 = m2.Pattern_Global_Parameters;
  g2.C(1, 1) = 11.0f;
  g2.C(2, 1) = 21.0f;
  g2.V(5, 1) = 9.0f;
  g2.C(5, 1) = 51.0f;
  g2.C(6, 1) = 1.0f;
  Decode_Refinement_Codes();
  EXPECT_EQ(g2.N(6, 1), 3);
  EXPECT_EQ(g2.N(5, 1), 4);
  // The start value has to move with its number, from index 5 to index 4.
  EXPECT_FLOAT_EQ(Start_Values().VALX[4], 9.0f);
  EXPECT_EQ(m2.Head.Refined_Parameter_Count, 4);
  EXPECT_EQ(Maximum_Lcode, 5);
  Encode_Refinement_Codes();
  EXPECT_FLOAT_EQ(g2.C(5, 1), 41.0f);
  EXPECT_FLOAT_EQ(g2.C(6, 1), 31.0f);
}

// Clearing a pattern's codes can leave holes, so the numbers are packed although Aut is false: 31
// becomes number 1 with multiplier 1 and is written as 11. Aut is false again afterwards.
TEST(RefinementCodes, ExcludedPatternSwitchesNumberingOnForOneDecoding) {
  Pcr_Model& m = Fresh(1, 2);
  m.Head.Files[1].Flag = 0;
  auto& pg = m.Pattern_Global_Parameters;
  pg.C(1, 1) = 31.0f;          // numbers 1, 2 unused: packed to 1
  pg.C(1, 2) = 11.0f;          // excluded pattern: cleared
  m.Phases[0].Phase_Contribution[1] = 1;
  Decode_Refinement_Codes();
  EXPECT_EQ(pg.N(1, 1), 1);
  EXPECT_EQ(pg.N(1, 2), 0);
  EXPECT_FALSE(m.Head.Aut);
  EXPECT_EQ(m.Head.Refined_Parameter_Count, 0);
  EXPECT_FALSE(m.Phases[0].Phase_Inactive);
  Encode_Refinement_Codes();
  EXPECT_FLOAT_EQ(pg.C(1, 1), 11.0f);
  EXPECT_FLOAT_EQ(pg.C(1, 2), 0.0f);
}

TEST(RefinementCodes, InactivePhaseLosesAtomAndVectorCodesButNotDomains) {
  Pcr_Model& m = Fresh(1, 2);
  m.Head.Files[1].Flag = 0;
  m.Phases[0].Phase_Contribution[0] = 0;   // contributes to the excluded pattern only
  m.Phases[0].Nat = 1;
  m.Atom_Parameters.C(1, 1) = 11.0f;
  m.Phases[0].Nvk = 1;
  m.Phases[0].Propagation_Vectors = {{0.5f, 0.0f, 0.0f}};
  m.Phases[0].Propagation_Vector_Codes = {{21.0f, 0.0f, 0.0f}};
  m.Phases[0].Propagation_Vector_Numbers = {{0, 0, 0}};
  m.Phases[0].Domain_Set_Of_Phase = 1;
  // Two domains are needed: the first code of the last one is cleared, so a single domain would
  // have no code left to show that domain codes outlive an inactive phase.
  m.Domain_Sets[0].domains.resize(2);
  m.Domain_Sets[0].domains[0].population = {0.6f, 0.0f};
  m.Domain_Sets[0].domains[0].code = {31.0f, 41.0f};
  m.Domain_Sets[0].domains[1].code = {51.0f, 0.0f};
  Decode_Refinement_Codes();
  EXPECT_TRUE(m.Phases[0].Phase_Inactive);
  EXPECT_EQ(m.Atom_Parameters.N(1, 1), 0);
  EXPECT_EQ(m.Phases[0].Propagation_Vector_Numbers[0][0], 0);
  // Without chirality: every second code and the first code of the last domain are cleared.
  EXPECT_EQ(m.Domain_Sets[0].domains[0].number[0], 1.0f);   // packed from 3 to 1
  EXPECT_EQ(m.Domain_Sets[0].domains[0].number[1], 0.0f);
  EXPECT_EQ(m.Domain_Sets[0].domains[1].number[0], 0.0f);
}

TEST(RefinementCodes, HelixImaginaryPartsFollowTheRealPart) {
  Pcr_Model& m = Fresh();
  m.Phases[0].Nat = 1;
  m.Phases[0].Hel = 1;
  m.Phases[0].Jbt = 1;
  m.Phases[0].Constrained_Cell[0] = {4, 4, 4, 90, 90, 90};
  auto& ap = m.Atom_Parameters;
  ap.V(1, 8) = 1.0f;
  ap.C(1, 8) = 11.0f;
  ap.V(1, 9) = 1.0f;
  ap.V(1, 11) = 7.0f;
  ap.C(1, 11) = 21.0f;
  Decode_Refinement_Codes();
  // The 7 that was given is replaced by a calculated value, and its code 21 is dropped, since a
  // calculated value must not be refined as well.
  EXPECT_NEAR(ap.V(1, 11), 0.0f, 1e-6);
  EXPECT_EQ(ap.N(1, 11), 0);
  EXPECT_EQ(m.Phases[0].Atom_Content_Indicator, 2);

  // The imaginary direction is put at right angles to the real one, whose phi is 10. The phis then
  // differ by the angle with cosine -cot(tr) * cot(ti): for 60 and 60 that is -1/3, or 109.4712
  // degrees. For 30 and 150 it would be 3, which no cosine reaches, so phi becomes 10 and theta 30
  // + 90 = 120. For tr 0 the cotangent is infinite.
  struct Case {
    float tr, ti, iphi, itheta;
  } cases[] = {{30, 150, 10, 120}, {60, 60, 10 + 109.4712f, 60}, {0, 60, 5, 60} /* no value: kept */};
  for (const Case& c : cases) {
    Pcr_Model& m2 = Fresh();
    m2.Phases[0].Nat = 1;
    m2.Phases[0].Hel = 1;
    m2.Phases[0].Jbt = -1;
    auto& a2 = m2.Atom_Parameters;
    a2.V(1, 7) = 10.0f;
    a2.C(1, 7) = 11.0f;
    a2.V(1, 8) = c.tr;
    a2.V(1, 10) = 5.0f;
    a2.C(1, 10) = 21.0f;
    a2.V(1, 11) = c.ti;
    Decode_Refinement_Codes();
    EXPECT_NEAR(a2.V(1, 10), c.iphi, 1e-3) << c.tr << " " << c.ti;
    EXPECT_NEAR(a2.V(1, 11), c.itheta, 1e-4);
    EXPECT_EQ(a2.N(1, 10), 0);
  }
}

TEST(RefinementCodes, ProfileMatchingAtomsStayUndecodedAndFixedPhasesAreFlagged) {
  Pcr_Model& m = Fresh(2);
  m.Phases[0].Nat = 1;
  m.Phases[0].Jbt = 2;
  m.Phases[1].Nat = 1;
  m.Atom_Parameters.C(1, 1) = 11.0f;
  m.Atom_Parameters.C(2, 1) = 0.0f;
  m.Phases[0].Atom_Content_Indicator = 3;
  Decode_Refinement_Codes();
  EXPECT_EQ(m.Atom_Parameters.N(1, 1), 0);
  EXPECT_EQ(m.Phases[0].Atom_Content_Indicator, 3);
  Flag_Fixed_Structure_Phases();
  EXPECT_TRUE(m.Phases[0].Structure_Fixed);
  EXPECT_TRUE(m.Phases[1].Structure_Fixed);
  Encode_Refinement_Codes();
  EXPECT_EQ(m.Atom_Parameters.C(1, 1), 0.0f);   // never numbered, cleared with Aut false

  Pcr_Model& m2 = Fresh();
  m2.Phases[0].Nat = 1;
  m2.Phases[0].Jbt = 4;
  m2.Phases[0].Furth = 2;
  // The only code stands in slot 99 of the phase-pattern block, not with the atom; with Jbt 4 and
  // Furth 2 it is enough to keep the phase from being flagged as fixed.
  m2.Phase_Pattern_Parameters.C(1, 99, 1) = 11.0f;
  Decode_Refinement_Codes();
  Flag_Fixed_Structure_Phases();
  EXPECT_FALSE(m2.Phases[0].Structure_Fixed);
  EXPECT_EQ(m2.Phases[0].Atom_Content_Indicator, 1);
}

// The atoms of all phases share one table: after the 3 atoms of phase 1, the first atom of phase 2
// is row 3 + 1 = 4.
TEST(RefinementCodes, AtomsOfLaterPhasesFollowTheEarlierOnes) {
  Pcr_Model& m = Fresh(2);
  m.Phases[0].Nat = 3;
  m.Phases[1].Nat = 2;
  EXPECT_EQ(m.Atom_Offset(2), 3);
  m.Atom_Parameters.C(4, 2) = 11.0f;
  Decode_Refinement_Codes();
  EXPECT_EQ(m.Atom_Parameters.N(4, 2), 1);
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// The slots of the phase-pattern and pattern-global blocks are decoded in file order,
// phase after phase and then the pattern's global slots, pattern after pattern: codes at
// the ends of the blocks are split, an excluded pattern loses its codes in every block,
// and a faulty code stops the decoding with every slot after it as read.
TEST(RefinementCodes, SlotBlocksAreDecodedInOrderAndStopAtAFault) {
  {
    Pcr_Model& m = Fresh(2, 2);
    m.Head.Files[0].Flag = 0;   // pattern 1 excluded
    auto& pp = m.Phase_Pattern_Parameters;
    auto& pg = m.Pattern_Global_Parameters;
    // The excluded pattern uses the numbers 1, 2 and 3 that pattern 2 uses as well, so packing has
    // nothing to move and the numbers checked are those read.
    pp.C(1, 1, 1) = 11.0f;
    pp.C(2, lim::MPAR, 1) = 21.0f;
    pg.C(lim::NGL, 1) = 31.0f;
    pp.C(1, lim::MPAR, 2) = 11.5f;
    pp.C(2, 1, 2) = -20.5f;
    pg.C(1, 2) = 31.0f;
    pg.C(lim::NGL, 2) = -0.0f;
    pp.V(1, lim::MPAR, 2) = 2.5f;
    Decode_Refinement_Codes();
    ASSERT_FALSE(Codes_Decode_Failed);
    EXPECT_EQ(pp.N(1, 1, 1), 0);
    EXPECT_EQ(pp.C(1, 1, 1), 0.0f);
    EXPECT_EQ(pp.N(2, lim::MPAR, 1), 0);
    EXPECT_EQ(pg.N(lim::NGL, 1), 0);
    EXPECT_EQ(pp.N(1, lim::MPAR, 2), 1);
    EXPECT_FLOAT_EQ(pp.C(1, lim::MPAR, 2), 1.5f);
    EXPECT_EQ(pp.N(2, 1, 2), 2);
    EXPECT_FLOAT_EQ(pp.C(2, 1, 2), -0.5f);
    EXPECT_EQ(pg.N(1, 2), 3);
    EXPECT_EQ(pg.N(lim::NGL, 2), 0);
    // -0 compares equal to 0, so only the sign bit tells them apart.
    EXPECT_FALSE(std::signbit(pg.C(lim::NGL, 2)));   // a code of -0 is left +0
    EXPECT_EQ(Start_Values().VALX[1], 2.5f);
  }
  {
    Pcr_Model& m = Fresh(2, 2);
    auto& pp = m.Phase_Pattern_Parameters;
    auto& pg = m.Pattern_Global_Parameters;
    // The code before the fault is split; those after it stand in the same phase, the next phase,
    // the global slots and the next pattern, so going on at any of these levels would show.
    pp.C(1, 7, 1) = 11.0f;
    pp.C(1, 8, 1) = 9999.0f;   // number 999, beyond MaxPARAM 500
    pp.C(1, 9, 1) = 21.0f;
    pp.C(2, 1, 1) = 31.0f;
    pg.C(1, 1) = 41.0f;
    pp.C(1, 1, 2) = 51.0f;
    Decode_Refinement_Codes();
    EXPECT_TRUE(Codes_Decode_Failed);
    EXPECT_EQ(gemlat::FindFMT_Error_Code, 100);
    EXPECT_EQ(pp.N(1, 7, 1), 1);
    EXPECT_EQ(pp.C(1, 8, 1), 9999.0f);
    EXPECT_EQ(pp.C(1, 9, 1), 21.0f);
    EXPECT_EQ(pp.C(2, 1, 1), 31.0f);
    EXPECT_EQ(pg.C(1, 1), 41.0f);
    EXPECT_EQ(pp.C(1, 1, 2), 51.0f);
    // Cleared by hand so that the fault provoked here is not left in the global flag for later
    // tests.
    Codes_Decode_Failed = false;
  }
}

}  // namespace
}  // namespace rivano
