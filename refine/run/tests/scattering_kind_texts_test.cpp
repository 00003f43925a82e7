/*
 * Checks what is written about the kind of scattering: the title of a phase whose job differs from
 * its pattern's, the electron note that also clears the dispersion terms, and the listing of
 * tables given for linear interpolation. The tests fill the shared model through the pcr
 * accessors, call the writers and compare the records of unit 7, in the job test also those of
 * unit 8.
 */
#include <gtest/gtest.h>

#include "refine/run/scattering_kind_texts.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;

class Scattering_Kind_Texts_Test : public Setup_Test {};

TEST_F(Scattering_Kind_Texts_Test, PhaseJobDifferentFromItsPattern) {
  pcr::H().Nph = 1;
  pcr::Pat(1).Job = 1;
  auto& pp = Pcr_Model_State().Phases[0].Pp[0];
  pp.Jtyp = 1;
  EXPECT_EQ(Write_Phase_Job_Title(1, 1), "");
  pp.Jtyp = 0;
  EXPECT_EQ(Write_Phase_Job_Title(1, 1), "    X-ray diffraction data");
  pp.Jtyp = 7;
  EXPECT_EQ(Write_Phase_Job_Title(1, 1), "");
  // Three calls leave one record: a job equal to the pattern's and the job 7 both return an empty
  // text and write nothing.
  EXPECT_EQ(Records(7), std::vector<std::string>{"    X-ray diffraction data"});
  EXPECT_EQ(Records(8), std::vector<std::string>{"    X-ray diffraction data"});
}

TEST_F(Scattering_Kind_Texts_Test, ElectronPatternClearsAnomalousTerms) {
  pcr::Pat(1).Job = -4;
  Write_Electron_Diffraction_Note(1);   // no species: the note alone
  auto& sc = pcr::Inst(1).Scattering;
  sc.resize(3);
  for (auto& e : sc) e.Dfp = e.Dfpp = 0.7f;
  pcr::Pat(1).Nsc = -3;
  Write_Electron_Diffraction_Note(1);
  for (const auto& e : sc) {
    EXPECT_EQ(e.Dfp, 0.0f);
    EXPECT_EQ(e.Dfpp, 0.0f);
  }
  const auto out = Records(7);
  // The records of both calls are counted together, since nothing is read between them.
  EXPECT_EQ(out.size(), 4u);
  EXPECT_TRUE(Has(out, " => Electron diffraction, scattering factors calculated using the Mott formula fe=(Z-fx(s))/s^2"));
}

TEST_F(Scattering_Kind_Texts_Test, TabulatedFactors) {
  auto& sc = pcr::Inst(1).Scattering;
  sc.resize(2);
  sc[0].Name = "O2-";
  sc[0].Dfp = 0.05f;
  // Pairs of abscissa and factor. The abscissa is 1000/d, so 250 stands for d = 4.
  sc[0].Table = {{0.0f, 8.0f}, {250.0f, 5.5f}};
  // Without a table the entry still gets its heading and its closing line of one blank.
  sc[1].Name = "VAC";
  pcr::Pat(1).Nsc = -2;
  Write_Tabulated_Scattering_Factors(1);
  const auto out = Records(7);
  const std::vector<std::string> want = {"",
                                         "     *(Tables for Linear Interpolation)*",
                                         "",
                                         " => For O2-  Dfp=  0.050000 Dfpp=  0.000000",
                                         " =>  R*=1000/d       F(R*)   ",
                                         "",
                                         "       0.00000       8.00000",
                                         "     250.00000       5.50000",
                                         " ",
                                         " => For VAC  Dfp=  0.000000 Dfpp=  0.000000",
                                         " =>  R*=1000/d       F(R*)   ",
                                         "",
                                         " "};
  EXPECT_EQ(out, want);
}

}  // namespace
}  // namespace rivano
