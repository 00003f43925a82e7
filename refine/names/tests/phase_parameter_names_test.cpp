#include <gtest/gtest.h>

#include <string>

#include "refine/names/phase_parameter_names.h"

namespace rivano {
namespace {

struct Case {
  Phase_Name_Context c;
  int phase, index, pattern;
  const char* name;
};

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
Phase_Name_Context Further() {
  Phase_Name_Context c;
  c.Furth = 3;
  c.Last_Further_Index = 100;
  c.Further_Parameter_Names = {"Amp_GM1       ", "Amp_GM2", "Amp_X3"};
  c.Nsp_Ref = 2;
  return c;
}

TEST(Phase_Parameter_Names, Table) {
  const Case cases[] = {
      {Cw(), 1, 7, 1, "Cell_B_ph1_pat1"},
      {Cw(), 2, 22, 1, "Strain5_ph2_pat1"},
      {Cw(), 1, 0, 1, "PAR_unknown_ph1_pat1"},
      {Cw(), 16, 0, 80, "PAR_unknown_ph16 ..?"},
      {Uni(2), 1, 3, 1, ""},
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
    std::string e(20, '#');
    Name_Phase_Parameters(c.c, c.phase, c.index, c.pattern, e);
    ASSERT_EQ(e.size(), 20u);
    while (!e.empty() && e.back() == ' ') e.pop_back();
    EXPECT_EQ(e, c.name) << "index " << c.index;
  }
}

TEST(Phase_Parameter_Names, LongFurtherNamesAreCutWithoutMarker) {
  Phase_Name_Context c = Further();
  c.Further_Parameter_Names[0] = "Amplitude_GM4a";
  std::string e(20, ' ');
  Name_Phase_Parameters(c, 12, 98, 15, e);
  EXPECT_EQ(e, "Amplitude_GM4a_ph12_");
}

}  // namespace
}  // namespace rivano
