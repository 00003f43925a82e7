// The atom limit of a control file is the dimension file's: a model above 830 atoms reads
// whole when a fifth line NATS of rivano.dim raises the limit, every atom in its place;
// without it the atom count is refused with the line that would raise the limit.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "refine/dims/dims_state.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/tests/pcr_test_support.h"

namespace rivano {
namespace {

using testing::Msg;

// One constant-wavelength pattern and one P 1 phase of nat atoms C1, C2, ...
std::string Model(int nat) {
  std::ostringstream s;
  s << "COMM many atoms\n 0 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
    << " 1.54 1.54 0 40 8 0.91 0 0 0 0\n 1 0.1 1 1 1 1 10 0.02 120\n"
    << " 0\n 0 0 0 0 0 0 1.54 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
  s << "P\n " << nat << " 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nP 1\n";
  for (int a = 1; a <= nat; ++a) {
    s << "C" << a << " C " << (a % 97) / 97.0 << ' ' << (a % 89) / 89.0 << ' ' << (a % 83) / 83.0
      << " 0.5 1 0 0 0 0\n 0 0 0 0 0\n";
  }
  s << " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
       " 5 6 7 90 90 90\n 0 0 0 0 0 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";
  return s.str();
}

class AtomLimit : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat"});
  }
  void TearDown() override {
    Dims().Dimension_Limits = Dimension_Limits_Type{};
    Dims().Array_Memory_Total = Static_Array_Memory;
    Pcr_Dir_Test::TearDown();
  }
};

TEST_F(AtomLimit, RaisedByTheDimensionFile) {
  const std::string four = "MaxPOINT = 70000 ! p\nMaxREFLX = 20000 ! r\nMaxPARAM = 500 ! x\nMaxOVERL = 2024 ! o\n";
  testing::Put_File("rivano.dim", four + "NATS = 1200 ! atoms of all phases\n");
  ASSERT_EQ(Read_Text(Model(1000)), 0) << Msg(1) << "\n" << Msg(2) << "\n" << Msg(3);
  EXPECT_EQ(NATS.Value(), 1200);
  Pcr_Model& m = Pcr_Model_State();
  EXPECT_EQ(m.Phases[0].Nat, 1000);
  EXPECT_EQ(m.Atoms.size(), 1200u);
  EXPECT_EQ(ftext::Trim(m.Atoms[999].Label), "C1000");
  EXPECT_EQ(ftext::Trim(m.Atoms[830].Label), "C831");
  EXPECT_NEAR(m.Atom_Parameters.V(1000, 1), (1000 % 97) / 97.0f, 1e-5f);
  EXPECT_NEAR(m.Atom_Parameters.V(1000, 3), (1000 % 83) / 83.0f, 1e-5f);
  // Written back, the file holds the last atom.
  EXPECT_NE(Text().find("C1000"), std::string::npos);

  // The same model with the standard limit: refused, naming the line that raises it.
  testing::Put_File("rivano.dim", four);
  ASSERT_EQ(Read_Text(Model(1000)), 100);
  EXPECT_EQ(NATS.Value(), 830);
  EXPECT_EQ(Msg(1), " Number of atoms of phase 1 (all phases at most 830):1000");
  EXPECT_EQ(Msg(2), " Allowed range: 0 to 830");
  EXPECT_EQ(Msg(3), " => A fifth line of file rivano.dim raises the limit: NATS = 1000");
  EXPECT_EQ(Msg(4).substr(0, 41), " => Please check your input file at line:");
  EXPECT_FALSE(Pcr_Model_State().Read_Complete);

  // A limit below the model's atoms, and exactly the model's atoms.
  testing::Put_File("rivano.dim", four + "NATS = 999 ! x\n");
  ASSERT_EQ(Read_Text(Model(1000)), 100);
  EXPECT_EQ(Msg(1), " Number of atoms of phase 1 (all phases at most 999):1000");
  testing::Put_File("rivano.dim", four + "NATS = 1000 ! x\n");
  EXPECT_EQ(Read_Text(Model(1000)), 0) << Msg(1);
}

// The amplitude states of a mode phase are one per amplitude (up to 1703), not one per
// atom of the standard limit: 900 amplitudes all refined read and write back whole.
TEST_F(AtomLimit, ModePhaseOfMoreAmplitudesThanTheStandardAtoms) {
  std::string text = Model(0);
  const std::string phase = "P\n 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nP 1\n";
  std::ostringstream modes;
  modes << "P\n 1 0 0 0 0 0 6 0 0 0 0 0 0 0 0\nP 1\nFe Fe 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\n"
        << "V_MODES 1\n 1 Fe GM1+ 1 0 0 1\nA_MODES 900 900\n";
  for (int a = 1; a <= 900; ++a) modes << " A" << a << " 0.1 0\n";
  text.replace(text.find(phase), phase.size(), modes.str());
  ASSERT_EQ(Read_Text(text), 0) << Msg(1) << "\n" << Msg(2);
  const Phase_Modes& md = Mode_Blocks().Phases[0];
  EXPECT_EQ(md.N_amplitudes, 900);
  EXPECT_EQ(md.States[899], 1);
  EXPECT_EQ(md.States[900], 0);
  EXPECT_EQ(md.Amplitude_Names.size(), 900u);
  const std::string out = Text();
  EXPECT_NE(out.find("A_MODES  900  900\n"), std::string::npos) << out.substr(out.find("A_MODES"), 40);
}

}  // namespace
}  // namespace rivano
