/*
 * Sets fields of pattern 1 and its instrument in the shared parameter state, calls one writer of
 * header text, and looks for exact pieces of text among the records of units 7 and 8. Records pile
 * up within a test, so a check made after several calls covers the lines of them all. Some writers
 * also change state, such as Ppl, Ls3 or the Gauss-Legendre tables, and the tests check that too.
 */
#include <gtest/gtest.h>

#include "lib/peaks/axial_peak_shapes.h"
#include "refine/run/pattern_texts.h"
#include "refine/run/tests/setup_test_support.h"

namespace rivano {
namespace {

using setup_test::Setup_Test;
using setup_test::Stopped;

// Both helpers return references into the shared state, so an assignment is what the next writer
// call sees. Fields that are not set again carry over from one call of a test to the next.
class Pattern_Texts_Test : public Setup_Test {
 protected:
  Pattern_Header& P() { return pcr::Pat(1); }
  Pattern_Instrument& I() { return pcr::Inst(1); }
};

TEST_F(Pattern_Texts_Test, RadiationGeometryAndAbscissa) {
  bool xray = false;
  P().Job = 1;
  P().Ilo = 2;
  // The flag is passed by reference: job 1 leaves it false, job 2 sets it.
  Write_Radiation_Texts(1, xray);   // a neutron pattern has no geometry line
  EXPECT_FALSE(xray);
  P().Job = 2;
  P().Ilo = -2;
  P().Uni = 3;
  Write_Radiation_Texts(1, xray);
  EXPECT_TRUE(xray);
  P().Job = -3;
  P().Uni = 0;
  bool neutron = false;
  Write_Radiation_Texts(1, neutron);
  const auto out = Records(7), sum = Records(8);
  EXPECT_FALSE(Has(out, "Transmission Geometry"));
  EXPECT_TRUE(Has(out, " => Pattern calculation, X-ray"));
  EXPECT_TRUE(Has(out, "    Debye-Scherrer Geometry (X-rays)"));
  EXPECT_TRUE(Has(sum, "    Debye-Scherrer Geometry (X-rays)"));
  EXPECT_TRUE(Has(sum, " => Abcisa variable is Q in recipr. Angstr"));
  EXPECT_TRUE(Has(out, " => Pattern calculation, Neutrons"));

  // An invalid job code ends in the stop routine, which reaches the test as the exception Stopped.
  // ADD_FAILURE therefore runs only if the call returns normally.
  P().Job = -5;
  try {
    Write_Radiation_Texts(1, neutron);
    ADD_FAILURE() << "an invalid job code must stop the run";
  } catch (const Stopped& s) {
    EXPECT_NE(s.status, 0);
  }
  ASSERT_EQ(screen.boxes.size(), 1u);
  EXPECT_EQ(screen.boxes[0], " Invalid JOBTYP");
}

TEST_F(Pattern_Texts_Test, BackgroundKinds) {
  struct Case {
    int nba, sign;
    const char* line;
  };
  // The number of points and its sign are separate fields, and both choose the text: 5 with sign 1
  // is linear interpolation between 5 points, while 5 with sign -1 is the Chebychev form.
  const Case cases[] = {
      {0, 1, " => Background refined by polynomial function"},
      {5, 1, " => Background linearly interpolated between the    5 points given"},
      {5, -1, " => Background adjusted by 24-terms Chebychev polynomials "},
      {8, -1, " => Background interpolated by cubic splines between the    8 points given"},
      {1, -1, " => Background refined by Debye-like and Polynomial functions"},
  };
  for (const Case& c : cases) {
    P().Nba = c.nba;
    P().Background_Sign = c.sign;
    Write_Background_Text(1);
  }
  // Ppl starts at zero so that the 2 can only come from the background call. The plot option text
  // is written after that change.
  P().Ppl = 0;
  P().Nba = 2;
  P().Background_Sign = -1;
  Write_Background_Text(1);
  EXPECT_EQ(P().Ppl, 2);   // Fourier filtering writes the background file
  Write_Plot_Option_Text(1);
  const auto out = Records(7);
  for (const Case& c : cases) EXPECT_TRUE(Has(out, c.line)) << c.line;
  EXPECT_TRUE(Has(out, " => Background adjusted by Fourier filtering "));
  EXPECT_TRUE(Has(out, " => Generate bacground file *.bac"));
}

TEST_F(Pattern_Texts_Test, ProfileFunctionsAndGaussLegendreTables) {
  P().Npr = 10;
  Write_Profile_Function_Text(1);
  P().Npr = 2;
  Write_Profile_Function_Text(1);
  // The flag is global and may be set already, so it is cleared to make the first call with
  // function 12 build the tables. The second call must leave the weights as they are.
  gemlat::Gauss_Legendre_Ready = false;
  P().Npr = 12;
  Write_Profile_Function_Text(1);
  EXPECT_TRUE(gemlat::Gauss_Legendre_Ready);
  const float w = gemlat::GL_Weight[0];
  Write_Profile_Function_Text(1);
  EXPECT_EQ(gemlat::GL_Weight[0], w);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => T.O.F Profile Function #1 "));
  EXPECT_TRUE(Has(out, " => Pseudo-Voigt function (ETA variable)"));
  EXPECT_TRUE(Has(out, "J. Appl. Cryst. 27, 892 (1994)"));
  // The first two calls give 4 records together and each call with function 12 gives 11, so 4 + 2
  // * 11 = 26. The text is thus repeated even when the tables are ready.
  EXPECT_EQ(out.size(), 4u + 2u * (3u + 7u + 1u));
}

TEST_F(Pattern_Texts_Test, DataFormatAndOptionLines) {
  pcr::H().Nph = 1;
  P().Ls3 = 1;
  P().Ins = -4;
  P().Ls2 = -4;
  P().Ana = 1;
  Write_Data_Format_Lines(1);
  EXPECT_EQ(P().Ls3, 0);
  P().Ins = 13;
  P().Ls2 = 1;
  P().Ana = 0;
  Write_Data_Format_Lines(1);
  const auto out = Records(7), sum = Records(8);
  EXPECT_TRUE(Has(out, " => Data in BNBL(Synchrotron) format for pattern:  1"));
  EXPECT_TRUE(Has(out, " => Plot pattern at each cycle"));
  EXPECT_TRUE(Has(out, " => Print corrected data"));
  // The message for instrument code 13 goes to unit 8 alone, and the call still returns.
  EXPECT_FALSE(Has(out, "Invalid instr"));
  EXPECT_TRUE(Has(sum, " => Invalid instr parameter for pattern:  1"));
  EXPECT_TRUE(Has(sum, " => Analysis of refinement at the end"));
  EXPECT_FALSE(Has(out, "Analysis of refinement"));
}

TEST_F(Pattern_Texts_Test, WavelengthsAndAbsorption) {
  P().Uni = 0;
  P().Ins = -4;
  I().Lambda = {1.5406f, 1.5444f};
  I().Weight = {1.0f, 0.5f};
  I().Cthm = 0.8f;
  I().AsyLim = 40.0f;
  I().muR = 0.0f;
  I().Iabscor = 2;
  Write_Wavelength_Block(1);
  auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Wavelengths:  1.54060 1.54440"));
  EXPECT_TRUE(Has(out, " => Cos(Monochromator angle)=   0.8000"));
  // These absence checks must come before the second call, which adds the polarization line (Ins
  // 4) and the name of the absorption model (muR 0.3). With muR zero the correction line is still
  // written, but without the model name.
  EXPECT_FALSE(Has(out, "Polarization"));
  EXPECT_TRUE(Has(out, " => Asymmetry correction for angles lower than   40.000 degrees"));
  EXPECT_TRUE(Has(out, " => Absorption correction (AC), muR-eff =   0.0000  0.0000"));
  EXPECT_FALSE(Has(out, "AC :"));
  P().Ins = 4;
  I().muR = 0.3f;
  Write_Wavelength_Block(1);
  out = Records(7);
  EXPECT_TRUE(Has(out, " => Polarization=   0.0000"));
  EXPECT_TRUE(Has(Records(8), " => AC : Cylinder Debye-Scherrer (Hewat formula)"));
}

TEST_F(Pattern_Texts_Test, LowAngleLineNeedsAnXrayPattern) {
  I().Sent0 = 5.0f;
  P().Ilo = 0;
  Write_Low_Angle_Line(1, false);
  EXPECT_FALSE(Has(Records(7), "Low angle"));
  Write_Low_Angle_Line(1, true);
  EXPECT_TRUE(Has(Records(7), " => Low angle scale factor multiplied by sin(theta)/sin(t0), where t0=    5.00"));
}

}  // namespace
}  // namespace rivano
