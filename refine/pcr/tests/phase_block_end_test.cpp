// The end of a phase's per-pattern block: TLS lines of rigid-body phases, the cell
// completion, the special reflections in the slots after the further parameters, and the
// propagation vectors with the chiral fraction of magnetic phases.
#include <string>

#include <gtest/gtest.h>

#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Msg;

std::string Head(int nph) {
  return "COMM phase ends\n"
         " 0 7 " + std::to_string(nph) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
         " 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
         " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
         " 1 0.1 1 1 1 1 10 0.02 120\n"
         " 0\n 0 0 0 0 0 0 1.54 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
}
// The per-pattern lines up to the asymmetry line, with the cell and its codes given.
std::string Pattern_Block(const std::string& cell = " 5 6 7 90 90 90\n 0 0 0 0 0 0\n") {
  return " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n" + cell +
         " 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";
}
// Phase codes line (single-pattern form) with its More line carrying Nsp_Ref.
std::string Codes(int jbt, int furth, int nvk, int nsp_ref) {
  return " 0 0 0 0 0 0 " + std::to_string(jbt) + " 0 0 0 " + std::to_string(furth) + " 0 " + std::to_string(nvk) +
         " 0 1\n 0 0 0 0 0 0 0 0 0 0 0 " + std::to_string(nsp_ref) + " 0 0\n";
}
std::string Special(int h, float first) {
  std::string s = " " + std::to_string(h) + " 0 0 0";
  for (int k = 0; k < 5; ++k) s += " " + std::to_string(first + 0.1f * static_cast<float>(k)) + " 0";
  return s + "\n";
}

class PhaseBlockEnd : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat"});
  }
  static Phase_Record& Ph(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }
  static float PV(int p, int s) { return Pcr_Model_State().Phase_Pattern_Parameters.V(p, s, 1); }
  // Reads, writes, reads back: the second text is the first.
  std::string Round_Trip(const std::string& text) {
    EXPECT_EQ(Read_Text(text), 0) << Msg(1) << "\n" << Msg(2) << "\n" << Msg(3);
    const std::string first = Text();
    EXPECT_EQ(Read_Text(first), 0) << first << Msg(1) << "\n" << Msg(2);
    EXPECT_EQ(Text(), first);
    return first;
  }
};

TEST_F(PhaseBlockEnd, TlsLinesComeBeforeTheSpecialReflections) {
  // Rigid-body phase: three TLS parameters in slots 98-100, the reflection in 101-105.
  const std::string first = Round_Trip(Head(1) + "Rigid\n" + Codes(4, 3, 0, 1) + "P 1\n" + Pattern_Block() +
                                       "T1 0.1 0\nT2 0.2 0\nT3 0.3 0\n" + Special(1, 0.5f));
  EXPECT_EQ(Ph(1).Last_Further_Slot, 100);
  EXPECT_FLOAT_EQ(PV(1, 98), 0.1f);
  EXPECT_FLOAT_EQ(PV(1, 100), 0.3f);
  EXPECT_FLOAT_EQ(PV(1, 101), 0.5f);
  EXPECT_FLOAT_EQ(PV(1, 105), 0.9f);
  EXPECT_EQ(Profile_Of(1).Further_Names.at(2).substr(0, 2), "T3");
  EXPECT_EQ(Profile_Of(1).Pp[0].Special_Hkl.at(0), (std::array<int, 4>{1, 0, 0, 0}));
  EXPECT_NE(first.find("! TLS parameters: "), std::string::npos) << first;
  // The same Furth without the rigid-body layout: no TLS line, the reflection from slot 98.
  Round_Trip(Head(1) + "Plain\n" + Codes(0, 3, 0, 1) + "P 1\n" + Pattern_Block() + Special(1, 0.5f));
  EXPECT_EQ(Ph(1).Last_Further_Slot, 97);
  EXPECT_FLOAT_EQ(PV(1, 98), 0.5f);
}

TEST_F(PhaseBlockEnd, SpecialReflectionsOfLaterPhasesFollowThoseOfEarlierOnes) {
  Round_Trip(Head(2) + "One\n" + Codes(0, 0, 0, 2) + "P 1\n" + Pattern_Block() + Special(1, 0.5f) + Special(2, 1.5f) +
             "Two\n" + Codes(0, 0, 0, 1) + "P 1\n" + Pattern_Block() + Special(3, 2.5f));
  EXPECT_FLOAT_EQ(PV(1, 98), 0.5f);
  EXPECT_FLOAT_EQ(PV(1, 103), 1.5f);
  // Phase 2 skips the ten slots that phase 1's two reflections take.
  EXPECT_EQ(Special_Reflection_Base(2, 1), 107);
  EXPECT_FLOAT_EQ(PV(2, 108), 2.5f);
  EXPECT_FLOAT_EQ(PV(2, 112), 2.9f);
  EXPECT_FLOAT_EQ(PV(2, 98), 0.0f);
}

TEST_F(PhaseBlockEnd, MagneticPhaseOnAHexagonalMetricBecomesLaue10) {
  const std::string hex = " 5 5 7 90 90 120\n 0 0 0 0 0 ";
  Round_Trip(Head(1) + "Mag\n" + Codes(1, 0, 0, 0) + "P 1\n" + Pattern_Block(hex + "11.00\n"));
  EXPECT_EQ(Ph(1).Laue, 10);
  Round_Trip(Head(1) + "Mag\n" + Codes(1, 0, 0, 0) + "P 1\n" + Pattern_Block(hex + "0\n"));
  EXPECT_EQ(Ph(1).Laue, 1);
  Round_Trip(Head(1) + "Nuclear\n" + Codes(0, 0, 0, 0) + "P 1\n" + Pattern_Block(hex + "11.00\n"));
  EXPECT_EQ(Ph(1).Laue, 1);
}

TEST_F(PhaseBlockEnd, PropagationVectorsAndTheChiralFraction) {
  // k equivalent to -k: no keyword line, and the Irf 0 of the phase becomes -1.
  Round_Trip(Head(1) + "Mag\n" + Codes(1, 0, 1, 0) + "P 1\n" + Pattern_Block() + " 0 0 0.5\n 0 0 0\n");
  EXPECT_FALSE(Profile_Of(1).Chirality_Flag);
  EXPECT_EQ(Ph(1).Irf[0], -1);
  // k not equivalent to -k given alone with a positive Nvk.
  EXPECT_EQ(Read_Text(Head(1) + "Mag\n" + Codes(1, 0, 1, 0) + "P 1\n" + Pattern_Block() + " 0.1 0 0\n 0 0 0\n"), -2);
  EXPECT_EQ(Msg(1), "  K is not equivalent to -K and you have provided only a single vector: put Nvk=-1!");
  // With Nvk -1 the chiral block is read, and written back.
  const std::string first = Round_Trip(Head(1) + "Mag\n" + Codes(1, 0, -1, 0) + "P 1\n" + Pattern_Block() +
                                       " 0.1 0 0\n 0 0 0\n! Chiral fraction + code\n 0.3 21.0\n");
  EXPECT_TRUE(Profile_Of(1).Chirality_Flag);
  EXPECT_FLOAT_EQ(PV(1, 39), 0.3f);
  EXPECT_NE(first.find("! Chiral fraction + code\n       0.30000      21.00000\n"), std::string::npos) << first;
  // Without the keyword line the block is absent and the next line is read as what follows.
  Round_Trip(Head(1) + "Mag\n" + Codes(1, 0, -1, 0) + "P 1\n" + Pattern_Block() + " 0.1 0 0\n 0 0 0\n");
  EXPECT_FALSE(Profile_Of(1).Chirality_Flag);
}

TEST_F(PhaseBlockEnd, LaueClassShiftTermsAndSelectiveSizeConditions) {
  // Sol 1 with ModS 113: one quadratic term (slot 64) and two quartic ones (70, 71); Size-Model
  // -3: three selective conditions into slots 51-53, the third with n1 = n2 = n3 = 0.
  const std::string block =
      " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 -3\n 0 0 0 0 0 0 0\n"
      " 5 5 5 90 90 90\n 0 0 0 0 0 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n"
      " 0.01 0.02 0.03 113\n 0 0 0\n"
      " 0.5\n 0\n"
      " 0.1 0.2\n 0 0\n"
      " 1 0 0 1 0 0 1 0 0.1 0\n 0 2 0 0 1 0 1 0 0.2 0\n 0 0 3 0 0 0 1 0 0.3 0\n";
  const std::string text = Head(1) + "Cubic\n 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n 0 0 0 1 0 0 0 0 0 0 0 0 0 0\nP m -3\n" + block;
  const std::string first = Round_Trip(text);
  EXPECT_EQ(Profile_Of(1).ModS, 113);
  EXPECT_FLOAT_EQ(PV(1, 64), 0.5f);
  EXPECT_FLOAT_EQ(PV(1, 70), 0.1f);
  EXPECT_FLOAT_EQ(PV(1, 71), 0.2f);
  EXPECT_FLOAT_EQ(PV(1, 65), 0.0f);
  EXPECT_FLOAT_EQ(PV(1, 51), 0.1f);   // the condition's value replaces LorSiz of the profile line
  EXPECT_FLOAT_EQ(PV(1, 53), 0.3f);
  EXPECT_EQ(Profile_Of(1).Null_Size_Conditions, 1);
  EXPECT_EQ(Profile_Of(1).Size_Conditions[1].s, (std::array<int, 3>{0, 2, 0}));
  EXPECT_NE(first.find("!   D2_200     (Laue: m3)\n     0.50000\n        0.00\n"), std::string::npos) << first;
  EXPECT_NE(first.find("! Selective Size-Broadening:\n"), std::string::npos);
}

}  // namespace
}  // namespace rivano
