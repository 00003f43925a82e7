/*
 * Checks the names of atom, propagation-vector, magnetic-domain and pattern parameters, and the
 * index format, by comparing whole strings. Tables of cases cover the atom and pattern names,
 * while short sequences on one reused entry cover the rest. Widths at, above and below the length
 * of a name show where the overflow marker starts and how it is cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "refine/names/parameter_names.h"

namespace rivano {
namespace {

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The entry starts full of '#', so a character that is not overwritten shows up in the comparison.
// The size is checked before trimming, because the width must not change.
std::string Atom(const Atom_Name_Context& a, int m, int phase, std::size_t width = 20) {
  std::string e(width, '#');
  Name_Atom_Parameters(a, m, phase, e);
  EXPECT_EQ(e.size(), width);
  return Trim(e);
}

Atom_Name_Context Ctx(int jbt, int isy = 0, int hel = 0, float form = 0) {
  return {"Fe1", jbt, isy, hel, form};
}

struct Atom_Case {
  Atom_Name_Context atom;
  int m, phase;
  const char* name;
};

TEST(Parameter_Names, AtomParameters) {
  // The same m changes its name with the context: 6 is C1 with Isy -2, Mr with Hel 2 and Rmom with
  // Jbt 4. The moment form must exceed 1.0 to give spherical names, so exactly 1.0 still gives Ry.
  // Form factors count from 18: m = 21 is FF3. An m of 0 gives a blank.
  const Atom_Case cases[] = {
      {Ctx(0), 4, 2, "Biso_Fe1_ph2"},
      {Ctx(0), 1, 10, "X_Fe1_ph10"},
      {Ctx(0), 21, 1, "FF3_Fe1_ph1"},
      {Ctx(0), 28, 1, "FF10_Fe1_ph1"},
      {Ctx(0), 64, 16, "FF46_Fe1_ph16"},
      {{"O1    ", 0, 0, 0, 0}, 1, 1, "X_O1_ph1"},
      {Ctx(0), 13, 1, "bet11_Fe1_ph1"},
      {Ctx(0), 7, 1, "ThRGB_Fe1_ph1"},
      {Ctx(1, -2), 12, 1, "Mphas_Fe1_ph1"},
      {Ctx(1, -2), 13, 1, "C7_Fe1_ph1"},
      {Ctx(1, -2), 6, 1, "C1_Fe1_ph1"},
      {Ctx(1, 0, 2), 6, 1, "Mr_Fe1_ph1"},
      {Ctx(1, 0, 2), 11, 1, "Iz_Fe1_ph1"},
      {Ctx(-1, 0, 2), 12, 1, "Mphas_Fe1_ph1"},
      {Ctx(-10), 12, 1, "Mphas_Fe1_ph1"},
      {Ctx(-1), 9, 1, "Imon_Fe1_ph1"},
      {Ctx(-6, 0, 0, 2.0f), 7, 1, "RPhi_Fe1_ph1"},
      {Ctx(-6, 0, 0, 1.0f), 7, 1, "Ry_Fe1_ph1"},
      {Ctx(-6, 0, 0, 1.0f), 9, 1, "Dm_In_Fe1_ph1"},
      {Ctx(5), 8, 1, "Mphas_Fe1_ph1"},
      {Ctx(5), 10, 1, "ThCon_Fe1_ph1"},
      {Ctx(4), 6, 1, "Rmom_Fe1_ph1"},
      {Ctx(-4), 15, 1, "ChRGB_Fe1_ph1"},
      {Ctx(4), 12, 1, "X_RGB_Fe1_ph1"},
      {Ctx(3), 18, 1, "bet23_Fe1_ph1"},
      {Ctx(0), 0, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Atom(c.atom, c.m, c.phase), c.name) << c.m;
  // A narrow entry keeps what fitted and is marked.
  EXPECT_EQ(Atom(Ctx(0), 4, 2, 10), "Biso_Fe1 .");
}

TEST(Parameter_Names, VectorsAndDomains) {
  std::string e(20, ' ');
  Name_Kvector_Parameters(1, 10, 2, e);
  EXPECT_EQ(Trim(e), "Ky_10_ph1");
  Name_Kvector_Parameters(11, 1, 1, e);
  EXPECT_EQ(Trim(e), "Kx_1_ph11");
  // A component outside 1 to 3 gives the unknown name, which still carries the vector number.
  Name_Kvector_Parameters(3, 2, 4, e);
  EXPECT_EQ(Trim(e), "PVK_unknown2_ph3");
  Name_Magdom_Parameters(2, 2, 12, e);
  EXPECT_EQ(e, "Pop_Chir_MagD_12_ph2");   // exactly 20 characters
  Name_Magdom_Parameters(1, 1, 2, e);
  EXPECT_EQ(Trim(e), "Pop_MagD_2_ph1");
  Name_Magdom_Parameters(1, 7, 2, e);
  EXPECT_EQ(Trim(e), "PMagD_unknown2_ph1");
  // 21 characters: the phase number does not fit.
  Name_Magdom_Parameters(10, 2, 12, e);
  // The 19 characters up to "_ph" fit and the phase number does not. Only the leading blank of the
  // marker has room, so the entry is compared untrimmed.
  EXPECT_EQ(e, "Pop_Chir_MagD_12_ph ");
  EXPECT_EQ(e.size(), 20u);
}

struct Pattern_Case {
  int index, pattern, uni;
  const char* name;
};

TEST(Parameter_Names, PatternParameters) {
  // Background names count from slot 14, so slot 300 is Bck_286. Uni 10 has series of its own,
  // with Laue_Abs_0 at 12 and Laue_flux_0 at 40, and index 0 is blank there instead of
  // GLB_unknown.
  const Pattern_Case cases[] = {
      {2, 1, 1, "Dtt1_pat1"},          {2, 1, 0, "SyCos_pat1"},
      {9, 1, 1, "TOF_2Theta_pat1"},    {9, 3, 0, "Lambda_pat3"},
      // energy dispersive: E = Zero + StE1 s + StE2 s^2 (the slots of Dtt1 and Dtt2)
      {1, 1, 2, "Zero_pat1"},          {2, 1, 2, "StE1_pat1"},
      {3, 1, 2, "StE2_pat1"},          {9, 1, 2, "ED_2Theta_pat1"},
      {3, 1, 1, "Dtt2_pat1"},          {3, 1, 0, "SySin_pat1"},
      {13, 80, 0, "Lambda_rat_pat80"}, {14, 1, 0, "Bck_0_pat1"},
      {120, 2, 0, "Bck_106_pat2"},     {300, 1, 1, "Bck_286_pat1"},
      {0, 1, 0, "GLB_unknown_pat1"},   {-3, 12, 1, "GLB_unknown_pat12"},
      {0, 1, 10, ""},                  {11, 1, 10, "Laue_DEff_11_pat1"},
      {12, 3, 10, "Laue_Abs_0_pat3"},  {40, 1, 10, "Laue_flux_0_pat1"},
      {300, 80, 10, "Laue_flux_260_pat80"},
  };
  for (const auto& c : cases) {
    std::string e(20, 'x');
    Name_Pattern_Parameters(c.index, c.pattern, c.uni, e);
    EXPECT_EQ(Trim(e), c.name) << c.index << " " << c.uni;
  }
  std::string narrow(12, ' ');
  Name_Pattern_Parameters(13, 80, 0, narrow);
  EXPECT_EQ(narrow, "Lambda_rat .");
}

TEST(Parameter_Names, IndexFormat) {
  std::string f(12, ' ');
  Get_Index_Format(0, 10, f);
  EXPECT_EQ(f, "(a,i1,a,i2) ");
  Get_Index_Format(100, 3, f);
  EXPECT_EQ(f, "(a,i3,a,i1) ");
  Get_Index_Format(55, 80, f);
  EXPECT_EQ(f, "(a,i2,a,i2) ");
  // The field must keep the format of the call before: had 3 been used as the second number, the
  // format would end in i1.
  Get_Index_Format(-1, 3, f);
  EXPECT_EQ(f, "(a,i2,a,i2) ");
}

}  // namespace
}  // namespace rivano
