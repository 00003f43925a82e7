/*
 * Checks the names of phase parameters through the overload that takes a context, so no global
 * model is needed. Small helpers build contexts that differ from the defaults in one respect, and
 * a table goes through slots and contexts. Another test goes through the pattern kinds and peak
 * shapes, checking the expected names and that the names listed as a kind's own do not occur among
 * those listed for other kinds. The last one covers further names too long for the entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "refine/names/phase_parameter_names.h"

namespace rivano {
namespace {

struct Case {
  Phase_Name_Context c;
  int phase, index, pattern;
  const char* name;
};

// Uni keeps its default 0, so the profile function alone selects among the constant-wavelength
// names.
Phase_Name_Context Cw(int npr = 0) {
  Phase_Name_Context c;
  c.Npr = npr;
  return c;
}
Phase_Name_Context Uni(int uni) {
  Phase_Name_Context c;
  c.Uni = uni;
  return c;
}
// Irf 4 turns on the Scale and Dom_x series; a domain count above 0 chooses Dom_x.
Phase_Name_Context Integrated(int domains, int uni = 0) {
  Phase_Name_Context c;
  c.Irf = 4;
  c.N_Domains = domains;
  c.Uni = uni;
  return c;
}
Phase_Name_Context Shifts(int mods) {
  Phase_Name_Context c;
  c.ModS = mods;
  return c;
}
// Three further parameters occupy 98 to 100, so the special reflections start at 101, and two of
// them with five slots each reach 110. The first name has trailing blanks, which must not appear
// before "_ph1".
Phase_Name_Context Further() {
  Phase_Name_Context c;
  c.Furth = 3;
  c.Last_Further_Index = 100;
  c.Further_Parameter_Names = {"Amp_GM1       ", "Amp_GM2", "Amp_X3"};
  c.Nsp_Ref = 2;
  return c;
}

TEST(Phase_Parameter_Names, Table) {
  // Many cases sit at the edges of a series. Slot 38 is the last of the Irf 4 series, giving
  // Dom_x23 with domains and Scale24 without. Shift slot 70 is D4_Shf1 for ModS -101 but Shf7 for
  // ModS 1. The unknown name of phase 16 and pattern 80 would need 22 characters, so the pattern
  // part is dropped and the marker fills the entry to 20.
  const Case cases[] = {
      {Cw(), 1, 7, 1, "Cell_B_ph1_pat1"},
      {Cw(), 2, 22, 1, "Strain5_ph2_pat1"},
      {Cw(), 1, 0, 1, "PAR_unknown_ph1_pat1"},
      {Cw(), 16, 0, 80, "PAR_unknown_ph16 ..?"},
      {Uni(2), 1, 3, 1, "U-ED_ph1_pat1"},
      {Uni(2), 1, 14, 1, "Asym1_ph1_pat1"},
      {Cw(7), 1, 17, 1, ""},
      {Cw(12), 1, 17, 1, "EtaPV_ph1_pat1"},
      {Cw(6), 1, 17, 1, "MPears_ph1_pat1"},
      {Cw(11), 1, 4, 1, "V-left_ph1_pat1"},
      {Cw(), 1, 4, 1, "V-Cagl_ph1_pat1"},
      {Cw(7), 1, 41, 1, "SL_asym_ph1_pat1"},
      {Cw(), 1, 41, 1, "Shp1_ph1_pat1"},
      {Uni(1), 1, 5, 1, "Sig-0_ph1_pat1"},
      {Uni(1), 1, 34, 2, "Z1_ph1_pat2"},
      {Uni(1), 1, 48, 1, "Gam-0_ph1_pat1"},
      {Integrated(1), 1, 23, 1, "Dom_x9_ph1_pat1"},
      {Integrated(0), 1, 23, 1, "Scale10_ph1_pat1"},
      {Integrated(0), 1, 1, 1, "Scale1_ph1_pat1"},
      {Integrated(1), 1, 1, 1, "Scale_ph1_pat1"},
      {Integrated(1), 1, 12, 1, "Dom_x5_ph1_pat1"},
      {Integrated(0), 1, 19, 1, "Ext7_ph1_pat1"},
      {Integrated(0), 1, 38, 1, "Scale24_ph1_pat1"},
      {Integrated(1), 1, 38, 1, "Dom_x23_ph1_pat1"},
      {Integrated(0, 1), 1, 35, 1, "Beta0_ph1_pat1"},
      {Integrated(0, 0), 1, 35, 1, "x-Lamb1_2_ph1_pat1"},
      {Integrated(0), 1, 39, 1, "Chir_frac_ph1_pat1"},
      {Integrated(0), 1, 40, 1, ""},
      {Cw(), 1, 40, 1, "Shift3_ph1_pat1"},
      {Cw(), 1, 52, 1, "Size2_ph1_pat1"},
      {Uni(1), 1, 51, 1, "Z0_ph1_pat1"},
      {Cw(), 1, 51, 1, "L-Size_ph1_pat1"},
      {Shifts(-101), 1, 70, 1, "D4_Shf1_ph1_pat1"},
      {Shifts(100), 1, 64, 1, "D2_Shf1_ph1_pat1"},
      {Shifts(1), 1, 70, 1, "Shf7_ph1_pat1"},
      {Cw(), 1, 85, 1, "PO_MDol_1_ph1_pat1"},
      {Cw(), 1, 94, 1, "PO_Frac_5_ph1_pat1"},
      {Cw(), 12, 96, 3, "phSyCos_ph12_pat3"},
      {Further(), 1, 98, 1, "Amp_GM1_ph1_pat1"},
      {Further(), 1, 100, 1, "Amp_X3_ph1_pat1"},
      {Further(), 1, 101, 1, "DHG2_ref1_ph1_pat1"},
      {Further(), 1, 105, 1, "DYG2_ref1_ph1_pat1"},
      {Further(), 1, 106, 1, "DHG2_ref2_ph1_pat1"},
      {Further(), 1, 108, 1, "Shft_ref2_ph1_pat1"},
      {Further(), 1, 110, 1, "DYG2_ref2_ph1_pat1"},
      {Cw(), 1, 98, 1, ""},
  };
  for (const auto& c : cases) {
    // The '#' characters must be gone even where a blank name is expected, which shows that the
    // entry is cleared before anything is written.
    std::string e(20, '#');
    Name_Phase_Parameters(c.c, c.phase, c.index, c.pattern, e);
    ASSERT_EQ(e.size(), 20u);
    while (!e.empty() && e.back() == ' ') e.pop_back();
    EXPECT_EQ(e, c.name) << "index " << c.index;
  }
}

// Every profile parameter that each kind of powder pattern refines (constant wavelength,
// time of flight, energy dispersive, with the peak shapes that change names) has a name,
// and none that another kind gives to a parameter of its own: the energy-dispersive U, V,
// W, X and Y were blank.
TEST(Phase_Parameter_Names, EveryKindNamesTheParametersOfItsOwnProfile) {
  // The list own is a subset of the indices in names. EtaPV, MPears and G-Size are left out of it
  // because constant-wavelength and energy-dispersive patterns both use them.
  struct Kind {
    const char* kind;
    int uni, npr;
    std::vector<std::pair<int, const char*>> names;   // index: name
    std::vector<int> own;                             // indices whose quantity is this kind's alone
  };
  // These names depend on neither Uni nor Npr, so they are expected for each kind below.
  const std::vector<std::pair<int, const char*>> common = {
      {1, "Scale"},   {2, "Bover"},   {6, "Cell_A"},  {7, "Cell_B"},   {8, "Cell_C"},   {9, "Cell_D"},
      {10, "Cell_E"}, {11, "Cell_F"}, {12, "Or1"},    {13, "Or2"},     {18, "Strain1"}, {19, "Strain2"},
      {20, "Strain3"}, {33, "LorStr"}, {52, "Size2"}, {64, "Shf1"},    {95, "phZero"}};
  const Kind kinds[] = {
      {"constant wavelength, TCH", 0, 7,
       {{3, "U-Cagl"}, {4, "V-Cagl"}, {5, "W-Cagl"}, {14, "Asym1"}, {15, "X-tan"}, {16, "Y-cos"}, {34, "G-Size"},
        {35, "Asym2"}, {36, "Asym3"}, {37, "Asym4"}, {41, "SL_asym"}, {42, "DL_asym"}, {43, "U-Lam2"}, {51, "L-Size"}},
       {3, 4, 5, 14, 15, 16, 35, 36, 37, 41, 42}},
      {"constant wavelength, pseudo-Voigt", 0, 5, {{17, "EtaPV"}, {41, "Shp1"}, {42, "Shp2"}}, {}},
      {"constant wavelength, Pearson VII", 0, 6, {{17, "MPears"}}, {}},
      {"constant wavelength, split pseudo-Voigt", 0, 11,
       {{3, "U-left"}, {4, "V-left"}, {5, "W-left"}, {15, "X-left"}, {16, "Y-left"}, {46, "U-Rght"}, {47, "V-Rght"},
        {48, "W-Rght"}, {49, "EtaRght0"}, {50, "X-Rght"}},
       {3, 4, 5, 15, 16, 46, 47, 48, 49, 50}},
      {"time of flight", 1, 10,
       {{3, "Sig-2"}, {4, "Sig-1"}, {5, "Sig-0"}, {14, "Alpha0"}, {15, "XTOF"}, {16, "YTOF"}, {17, "ExtTOF"},
        {34, "Z1"}, {35, "Beta0"}, {36, "Alpha1"}, {37, "Beta1"}, {41, "TOF_Abs1"}, {42, "TOF_Abs2"}, {46, "Gam-2"},
        {47, "Gam-1"}, {48, "Gam-0"}, {49, "LStr"}, {50, "LSiz"}, {51, "Z0"}, {60, "Alph0t"}, {63, "Beta1t"}},
       {3, 4, 5, 14, 15, 16, 17, 34, 35, 36, 37, 41, 42, 46, 47, 48, 49, 50, 51, 60, 63}},
      {"energy dispersive, TCH", 2, 7,
       {{3, "U-ED"}, {4, "V-ED"}, {5, "W-ED"}, {15, "X-ED"}, {16, "Y-ED"}, {34, "G-Size"}},
       {3, 4, 5, 15, 16}},
      {"energy dispersive, pseudo-Voigt", 2, 5, {{3, "U-ED"}, {15, "X-ED"}, {17, "EtaPV"}}, {3, 15}},
      {"energy dispersive, Pearson VII", 2, 6, {{5, "W-ED"}, {17, "MPears"}}, {5}},
  };
  // Irf, ModS and the counts keep their defaults, so differences between results come from the
  // pattern kind, the profile function and the index alone.
  auto name_of = [](const Kind& k, int index) {
    Phase_Name_Context c;
    c.Uni = k.uni;
    c.Npr = k.npr;
    std::string e(20, '#');
    Name_Phase_Parameters(c, 1, index, 1, e);
    while (!e.empty() && e.back() == ' ') e.pop_back();
    return e;
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind);
    std::vector<std::pair<int, const char*>> all = common;
    all.insert(all.end(), k.names.begin(), k.names.end());
    for (const auto& [index, name] : all) EXPECT_EQ(name_of(k, index), std::string(name) + "_ph1_pat1") << index;
    // The names of its own quantities are nobody else's.
    for (int index : k.own)
      for (const Kind& other : kinds) {
        // Entries of the same pattern kind differ only in peak shape and may share names, so they
        // are not compared with each other.
        if (other.uni == k.uni) continue;
        // The comparison covers the names listed for the other kind, at whatever index they stand,
        // and leaves out the common ones.
        for (const auto& [j, name] : other.names)
          EXPECT_NE(name_of(k, index), std::string(name) + "_ph1_pat1")
              << "index " << index << " has the name of index " << j << " of " << other.kind;
      }
  }
}

TEST(Phase_Parameter_Names, LongFurtherNamesAreCutWithoutMarker) {
  Phase_Name_Context c = Further();
  // The name fills the 14 characters allowed to a further name. With "_ph12" it reaches 19, so
  // just the underscore of "_pat15" still fits in 20.
  c.Further_Parameter_Names[0] = "Amplitude_GM4a";
  std::string e(20, ' ');
  Name_Phase_Parameters(c, 12, 98, 15, e);
  EXPECT_EQ(e, "Amplitude_GM4a_ph12_");
}

}  // namespace
}  // namespace rivano
