/*
 * Checks the text that Write_Symmetry_Mode_Report leaves on unit 7 and on the screen for a phase
 * with symmetry modes. The fixture fills one phase with structural and magnetic mode vectors, some
 * of whose atom labels match no atom, and with five amplitudes. Each test then sets the sign of
 * Jbt, writes the report and searches the records for fixed-width text, so column spacing counts
 * as well as wording.
 */
#include <gtest/gtest.h>

#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/run/symmetry_mode_report.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Symmetry_Mode_Report_Test : public Setup_Test {
 protected:
  // Codes_Decoded outlives a test, so its value is kept here and put back in TearDown.
  bool saved_decoded = false;
  void SetUp() override {
    Setup_Test::SetUp();
    saved_decoded = Codes_Decoded;
    Codes_Decoded = false;
    Reset_Mode_Blocks();
    pcr::H().Nph = 1;
    auto& m = Pcr_Model_State();
    m.Phases[0].Nat = 2;
    m.Atoms[0].Label = "Ti1";
    m.Atoms[1].Label = "O1";
    Phase_Modes& md = Modes_Of(1);
    // The second label differs from atom Ti1 only in case, so exactly one structural vector has no
    // atom.
    md.Vectors = {Mode_Vector{1, "Ti1", "GM4-", 1.0f, {0, 0, 1}}, Mode_Vector{2, "ti1", "GM4-", 0.5f, {1, 0, 0}}};
    md.N_vector_modes = 2;
    md.Magnetic_Vectors = {Mode_Vector{1, "Mn9", "mGM1+", 1.0f, {0, 1, 0}}};
    md.N_magnetic_modes = 1;
    md.N_amplitudes = 3;
    md.N_magnetic_amplitudes = 2;
    md.Amplitude_Names = {"A1", "A2", "A3", "MA1", "MA2"};
    // Slots 98 to 102 hold 0.1 to 0.5, the three structural amplitudes first: A3 reads slot 100
    // (0.3) and MA1 slot 101 (0.4).
    for (int i = 1; i <= 5; ++i) m.Phase_Pattern_Parameters.V(1, 97 + i, 1) = 0.1f * static_cast<float>(i);
  }
  void TearDown() override {
    Reset_Mode_Blocks();
    Codes_Decoded = saved_decoded;
    Setup_Test::TearDown();
  }
};

// Jbt 6: the structural lists only; a label differing only in case is missing.
TEST_F(Symmetry_Mode_Report_Test, StructuralModesAndCaseSensitiveLabels) {
  Pcr_Model_State().Phases[0].Jbt = 6;
  Write_Symmetry_Mode_Report(1, 0);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, "      Number of vector modes:    2"));
  EXPECT_TRUE(Has(out, "  W A R N I N G! The following polarisation vector contribution not applied "));
  EXPECT_TRUE(Has(out, "  The atom label ti1    is not in the asymmetric unit! "));
  EXPECT_FALSE(Has(out, "Ti1    is not"));
  EXPECT_TRUE(Has(out, "       Number of independent modes:    3"));
  EXPECT_TRUE(Has(out, "   A3                  0.300000    0.0000"));
  EXPECT_FALSE(Has(out, "Magnetic"));
  ASSERT_EQ(screen.lines.size(), 1u);
  EXPECT_NE(screen.lines[0].find("W A R N I N G! The atom label ti1    is not in the asymmetric unit!"),
            std::string::npos);
}

// Jbt -6: the magnetic lists follow; the magnetic amplitudes are the entries after the
// structural ones.
TEST_F(Symmetry_Mode_Report_Test, MagneticModesFollowTheStructuralAmplitudes) {
  Pcr_Model_State().Phases[0].Jbt = -6;
  Write_Symmetry_Mode_Report(1, 0);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, "  W A R N I N G! The following basis vector contribution not applied "));
  EXPECT_TRUE(Has(out, "  The atom label Mn9    is not in the asymmetric unit! "));
  EXPECT_TRUE(Has(out, " ==>   Amplitudes of Magnetic Symmetry Modes  "));
  EXPECT_TRUE(Has(out, "   MA1                 0.400000    0.0000"));
  EXPECT_TRUE(Has(out, "   MA2                 0.500000    0.0000"));
  // One screen warning for ti1 and one for Mn9.
  EXPECT_EQ(screen.lines.size(), 2u);
}

}  // namespace
}  // namespace rivano
