/*
 * Checks the conversions between real numbers and texts with fractions, in both directions: single
 * values, vectors of three, 3x3 matrices written as triplets such as a+b,-a+b,2c, and a matrix
 * with an origin in one setting text. The writers pad a text of given length with blanks, or let
 * an empty one grow. The readers report through the global Strings_Error and its message, so the
 * tests of Read_Fraction_Value and Read_Linear_Expression reset it between cases.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "lib/math/general_maths.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"

namespace gemlat {
namespace {

std::string Msg() { return std::string(ftext::Trim(Strings_Error_Message)); }
const Triplet_Symbols xyz = {'x', 'y', 'z'}, abc = {'a', 'b', 'c'};

TEST(Fractions, RealToFractionText) {
  struct Case {
    float x;
    const char* text;
  } cases[] = {{0.5f, "+1/2"},          {1.0f / 24, "+1/24"}, {4.5f, "+9/2"},
               {12.5f, "+12.5000"},     {-0.0f, "0"},         {2.0f, "+2"},
               {-3.0f, "-3"},           {0.1234f, "+0.1234"}, {-0.1234f, "-0.1234"},
               {13.0f / 24, "+13/24"}, {-5.5f, "-11/2"},     {-0.75f, "-3/4"},
               {0.500004f, "+1/2"},     {11.0f / 12, "+11/12"}};
  // Zero has no sign, even -0.0, and whole numbers have no denominator. 4.5 becomes +9/2 but 12.5
  // falls back to four decimals; 0.500004 is close enough to 1/2 to be written as such.
  for (const auto& c : cases) {
    std::string t(12, '*');
    Real_To_Fraction_Text(c.x, t);
    EXPECT_EQ(t, ftext::Fixed(c.text, 12)) << c.x;
  }
  // a coarser tolerance lets coarser values match
  std::string t;
  // The distance to 1/2 is 0.0004: too far for the default tolerance, within the 0.001 set below.
  Real_To_Fraction_Text(0.5004f, t);
  EXPECT_EQ(t, "+0.5004");
  Set_Math_Tolerance(1.0e-3f);
  t.clear();
  Real_To_Fraction_Text(0.5004f, t);
  EXPECT_EQ(t, "+1/2");
  // The tolerance outlives the test, so leaving it changed could alter the results of later ones.
  Set_Math_Tolerance_Default();
}

TEST(Fractions, VectorAndTripletTexts) {
  std::string t(20, ' ');
  Get_Fraction_Vector_Text({0.5f, 0.0f, -0.25f}, t);
  EXPECT_EQ(t, ftext::Fixed("(1/2,0,-1/4)", 20));
  Get_Fraction_Vector_Text({1.0f / 3, 2.0f / 3, 1.0f}, t);
  EXPECT_EQ(t, ftext::Fixed("(1/3,2/3,1)", 20));
  // A twelfth is written as a fraction here, while Get_Fraction_Triplet_Text below writes 0.083
  // for it.
  Get_Fraction_Vector_Text({1.0f / 12, 0.0f, 0.0f}, t);
  EXPECT_EQ(ftext::Trim(t), "(1/12,0,0)");
  std::string tt(28, ' ');
  Get_Fraction_Triplet_Text({0.5f, 0.1234f, -1.0f}, tt);
  EXPECT_EQ(tt, ftext::Fixed("(1/2,0.123,-1)", 28));
  Get_Fraction_Triplet_Text({1.0f / 12, 0.0f, 0.5f}, tt);
  EXPECT_EQ(ftext::Trim(tt), "(0.083,0,1/2)");
  Get_Fraction_Triplet_Text({0.0f, 0.5f, 0.5f}, tt);
  EXPECT_EQ(ftext::Trim(tt), "(0,1/2,1/2)");
}

TEST(Fractions, TripletFromMatrix) {
  // A row gives one expression. The numerator goes before the symbol and the denominator behind
  // it, with ones left out: 1.5 and -0.75 give 3a/2-3c/4. A row of zeros leaves its place empty
  // but keeps the commas.
  struct Case {
    Mat3f m;
    const char* text;
  } cases[] = {
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, "a,b,c"},
      {{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 2}}}, "a+b,-a+b,2c"},
      {{{{0.5f, -0.5f, 0}, {1, 0, -1}, {0, 0, 0}}}, "a/2-b/2,a-c,"},
      {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, "b,a,-c"},
      {{{{1.5f, 0, -0.75f}, {0, 11.0f / 12, 0}, {-2, 0, 0}}}, "3a/2-3c/4,11b/12,-2a"},
  };
  for (const auto& c : cases) {
    std::string t(80, ' ');
    Get_Triplet_From_Matrix(c.m, t, abc);
    EXPECT_EQ(ftext::Trim(t), c.text);
  }
  std::string t;
  Get_Triplet_From_Matrix({{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}, t, xyz);
  EXPECT_EQ(t, "x,,z");
}

TEST(Fractions, ReadFractionValue) {
  // An empty text or a lone sign means 1 or -1, which is what remains of x or -y once the symbol
  // is taken away.
  struct Case {
    const char* text;
    float value;
  } cases[] = {{"", 1.0f},  {"+", 1.0f}, {"-", -1.0f},     {"1/2", 0.5f}, {"-3/4", -0.75f},
               {"2", 2.0f}, {"0.25", 0.25f}, {" 1.5 ", 1.5f}, {"1.d0", 1.0f}};
  for (const auto& c : cases) {
    Reset_Strings_Error();
    float v = -9;
    Read_Fraction_Value(c.text, v);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_FALSE(Strings_Error) << c.text;
  }
  struct Bad {
    const char* text;
    const char* message;
  } bad[] = {{"q/2", " The provided symbol is illegal: q"},
             {"1/w", " The provided symbol is illegal: w"},
             {"abc", " The provided symbol is illegal: abc"},
             {"1/0", " The provided symbol is illegal: 1/0"}};
  for (const auto& c : bad) {
    Reset_Strings_Error();
    float v = -9;
    Read_Fraction_Value(c.text, v);
    // A refused text gives 0, not the old value; 1/0 is among them, so no infinity comes out.
    EXPECT_EQ(v, 0.0f) << c.text;
    EXPECT_TRUE(Strings_Error) << c.text;
    EXPECT_EQ(Msg(), ftext::Trim(c.message)) << c.text;
  }
}

TEST(Fractions, ReadLinearExpression) {
  // Terms without a symbol are dropped, so x+1/2 reads as x, whereas the 1/2 in 1/2x is a
  // coefficient.
  struct Case {
    const char* text;
    Vec3f c;
  } cases[] = {{"x", {1, 0, 0}},          {"-y", {0, -1, 0}},      {"2z", {0, 0, 2}},
               {"x-y", {1, -1, 0}},       {"x/2", {0.5f, 0, 0}},   {"-x/2", {-0.5f, 0, 0}},
               {"3x/2", {1.5f, 0, 0}},    {"-x+y-z", {-1, 1, -1}}, {"x+1/2", {1, 0, 0}},
               {"1/2x", {0.5f, 0, 0}},    {"-3y/4+z", {0, -0.75f, 1}},
               {"x+y-z+1/2", {1, 1, -1}},   // three signs after a first term: four terms
               {"-x+y-z+1/2", {0, 0, 0}}};  // more than three signs: not read
  for (const auto& c : cases) {
    Reset_Strings_Error();
    Vec3f v{9, 9, 9};
    Read_Linear_Expression(c.text, v, xyz);
    EXPECT_EQ(v, c.c) << c.text;
    EXPECT_FALSE(Strings_Error) << c.text;
  }
  Reset_Strings_Error();
  Vec3f v;
  // A symbol given twice is an error, not a sum: the first x stays as 1 and the second is not
  // added.
  Read_Linear_Expression("x+x", v, xyz);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(Msg(), " The provided symbol is illegal: x+x");
  EXPECT_EQ(v, (Vec3f{1, 0, 0}));
  // a bad coefficient leaves its message and the other terms are read
  Reset_Strings_Error();
  Read_Linear_Expression("qx+y", v, xyz);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(v, (Vec3f{0, 1, 0}));
}

TEST(Fractions, MatrixFromTriplet) {
  Mat3f m;
  Get_Matrix_From_Triplet("x, -y, z+1/2", m, xyz);
  EXPECT_FALSE(Strings_Error);
  EXPECT_EQ(m, (Mat3f{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  Get_Matrix_From_Triplet("x,x,z", m, xyz);   // the same symbol in different rows is fine
  EXPECT_FALSE(Strings_Error);
  EXPECT_EQ(m, (Mat3f{{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}));
  Get_Matrix_From_Triplet("a,,c", m, abc);
  EXPECT_EQ(m, (Mat3f{{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}}));
  Get_Matrix_From_Triplet("x-y", m, xyz);   // no comma: the third row only
  EXPECT_EQ(m, (Mat3f{{{0, 0, 0}, {0, 0, 0}, {1, -1, 0}}}));
  Get_Matrix_From_Triplet("x+x,y,z", m, xyz);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(m[1], (Vec3f{0, 1, 0}));
}

TEST(Fractions, SettingTransformation) {
  Mat3f m;
  Vec3f o;
  // The origin may come before or after the matrix, and capitals and enclosing parentheses are
  // accepted; the four texts give the same result.
  for (const char* t : {"a-b,a+b,c;1/2,0,0", "1/2,0,0;a-b,a+b,c", "A-B,A+B,C;1/2,0,0",
                        "(a-b,a+b,c;1/2,0,0)"}) {
    Get_Setting_Transformation(t, m, o);
    EXPECT_FALSE(Strings_Error) << t << Msg();
    EXPECT_EQ(m, (Mat3f{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}})) << t;
    EXPECT_EQ(o, (Vec3f{0.5f, 0, 0})) << t;
  }
  // The fourth symbol is the separator between matrix and origin, here | in place of ;.
  Get_Setting_Transformation("x,y,z|0,1/4,0", m, o, {'x', 'y', 'z', '|'});
  EXPECT_FALSE(Strings_Error);
  EXPECT_EQ(o, (Vec3f{0, 0.25f, 0}));
  Get_Setting_Transformation("a,b,c;0,,0", m, o);   // an empty component reads as 1
  EXPECT_EQ(o, (Vec3f{0, 1, 0}));

  m = Mat3f{};
  // The 7s show that the origin is left as it was when the separator or one of its three
  // components is absent.
  o = {7, 7, 7};
  Get_Setting_Transformation("a,b,c", m, o);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(Msg(), " No appropriate separator (;) is present in the input string:a,b,c");
  EXPECT_EQ(o, (Vec3f{7, 7, 7}));
  Get_Setting_Transformation("a,b,c;0,0", m, o);
  EXPECT_EQ(Msg(), " Bad origin setting...: 0,0");
  EXPECT_EQ(o, (Vec3f{7, 7, 7}));
  Get_Setting_Transformation("a,b,c;0,q,0", m, o);
  EXPECT_EQ(Msg(), " Bad origing setting...:  The provided symbol is illegal: q :: 0,q,0");
  Get_Setting_Transformation("a+a,b,c;0,0,0", m, o);
  EXPECT_EQ(Msg(), " Bad matrix setting...:  The provided symbol is illegal: a+a");
}

}  // namespace
}  // namespace gemlat
