#include "refine/pcr/refinement_codes.h"
#include "refine/export/magnetic_cif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/symmetry/symop_texts.h"
#include "refine/dims/dims_state.h"
#include "refine/export/tests/export_test_support.h"
#include "refine/lsq/magnetic_results.h"
#include "refine/model/atom_sites.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

using export_test::After;

// A monoclinic magnetic group P2'/c' (parent P 1 21/c 1, operators with the time
// inversion of the 2-fold and the glide), with an Fe moment and an O atom.
class Magnetic_Cif_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    pcr::Pat(1).Job = 0;
    auto& ph = Ph(1);
    ph.Phase_Name = "FeO magnetic";
    ph.Jbt = 10;
    ph.Isy = 2;
    ph.Nat = 2;
    ph.Laue = 2;
    ph.Space_Group.Multiplicity = 4;
    Set_Cell(1, {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f});
    auto& mg = Symmetry_Of(1).Magnetic_Group;
    mg.Parent_Symbol = "P 1 21/c 1";
    mg.Parent_Number = 14;
    mg.BNS_Number = "14.78";
    mg.BNS_Symbol = "P2_1'/c'";
    mg.Trn_From_Parent = "a,b,c;0,0,0";
    mg.Trn_To_Standard = "a,b,c;0,0,0";
    mg.Num_Lat = 1;
    mg.Num_aLat = 0;
    mg.Centred = 2;
    mg.Num_Ops = 2;
    mg.Multip = 4;
    const char* ops[] = {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
    const float tr[] = {1.0f, -1.0f, 1.0f, -1.0f};
    for (int i = 0; i < 4; ++i) {
      mg.Symop_Text.push_back(ops[i]);
      mg.Sym_Ops.push_back(gemlat::Read_Symop(ops[i]));
      gemlat::Magnetic_Symop_Type m;
      m.Rot = mg.Sym_Ops.back().Rot;
      m.Phase = tr[i];
      mg.Msym_Ops.push_back(m);
    }
    Set_Atom(1, "Fe1", "MFE3", {0.25f, 0.1f, 0.3f}, "", 1);
    Set_Atom(2, "O1", "O", {0.1f, 0.4f, 0.05f}, "", 0);
    P(1, 4) = 0.4f;
    P(2, 4) = 0.6f;
    P(1, 6) = 1.5f;
    P(1, 7) = 0.0f;
    P(1, 8) = -2.5f;
    Atom_Site_Data().Mult[0] = 4;
    Atom_Site_Data().Mult[1] = 4;
    auto& par = Dims().Arrays.Refinable_Parameters;
    Codes_Decoded = false;   // the code cells hold code words, as the save of the control file leaves them
    Pcr_Model_State().Atom_Parameters.N(1, 6) = 1;
    Pcr_Model_State().Atom_Parameters.C(1, 6) = 11.0f;   // its code word, multiplier 1
    par.VALX(1) = 1.5f;
    par.SVALX(1) = 0.05f;
  }
};

// Read back while the writer was built: gemmi 0.5.7 finds the block FeO, the four
// operators with their time inversions and the moment row; pymatgen's CifParser (given the
// phase block) builds 4 Fe and 4 O in the cell (5, 6, 7; 90, 100, 90), every Fe with the
// Cartesian moment (1.4772, 0, -2.7605) of the crystal-axis components (1.5, 0, -2.5).
TEST_F(Magnetic_Cif_Test, GroupCellOperatorsSitesAndMoments) {
  Write_Magnetic_Cif("job1.mcif", 1, 1);
  const auto l = Lines_Of("job1.mcif");
  ASSERT_GT(l.size(), 60u);
  EXPECT_EQ(l[1], "###      Rivano-generated mCIF output file  (version: March 2017)        ###");
  // One data block (an empty global block ahead of it is refused by some readers).
  EXPECT_EQ(l[8], "data_FeO");
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.find("data_") != std::string::npos; }), 1);
  EXPECT_NE(std::find(l.begin(), l.end(), "_parent_space_group_name_H-M  \"P121/c1\""), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_parent_space_group.IT_number   14"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_space_group.magn_name_BNS   P2_1'/c'"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "_cell_angle_beta  100.000"), l.end());
  // Centre code 2: the two reduced operators doubled; primitive: no centring loop.
  EXPECT_EQ(After(l, "    _space_group_symop_magn_operation.xyz", 5),
            (std::vector<std::string>{"   1  x,y,z,+1", "   2  -x,y+1/2,-z+1/2,-1", "   3  -x,-y,-z,+1",
                                      "   4  x,-y+1/2,z+1/2,-1", ""}));
  EXPECT_EQ(std::find(l.begin(), l.end(), "    _space_group_symop_magn_centering.id"), l.end());
  EXPECT_EQ(After(l, "    _atom_site_adp_type", 2),
            (std::vector<std::string>{" Fe1 Fe 0.25000 0.10000 0.30000 0.00507 1.00000 Uiso",
                                      " O1 O 0.10000 0.40000 0.05000 0.00760 1.00000 Uiso"}));
  EXPECT_EQ(After(l, "    _atom_site_moment.crystalaxis_z", 2),
            (std::vector<std::string>{" Fe1 1.50(5) 0.00000 -2.50000", ""}));
  EXPECT_EQ(l.back(), "");
}

TEST_F(Magnetic_Cif_Test, CentringsOccupancyAndMomentTable) {
  auto& mg = Symmetry_Of(1).Magnetic_Group;
  // An anti-centring (x+1/2,y+1/2,z with time inversion) after the reduced operators.
  mg.Centred = 1;
  mg.Num_Ops = 2;
  mg.Num_aLat = 1;
  mg.Symop_Text = {"x,y,z", "-x,y,-z", "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z"};
  mg.Sym_Ops.clear();
  mg.Msym_Ops.clear();
  const float tr[] = {1.0f, 1.0f, -1.0f, -1.0f};
  for (int i = 0; i < 4; ++i) {
    mg.Sym_Ops.push_back(gemlat::Read_Symop(mg.Symop_Text[static_cast<std::size_t>(i)]));
    gemlat::Magnetic_Symop_Type m;
    m.Rot = mg.Sym_Ops.back().Rot;
    m.Phase = tr[i];
    mg.Msym_Ops.push_back(m);
  }
  // Scaled occupancies: 0.9995 becomes 1.0, 0.9985 stays.
  P(2, 5) = 0.9995f;
  Ph().Jbt = -10;
  Magnetisation_Store(1, 1).M = {0.5f, 1.0f, -1.5f};
  Magnetisation_Store(1, 1).Sigma = {0.02f, 0.00005f, 0.0f};
  auto l = Magnetic_Cif_Lines(1, 1);
  EXPECT_EQ(After(l, "    _space_group_symop_magn_centering.xyz", 3),
            (std::vector<std::string>{"   1  x,y,z,+1", "   2  x+1/2,y+1/2,z,-1", ""}));
  EXPECT_EQ(After(l, "    _atom_site_adp_type", 2)[1], " O1 O 0.10000 0.40000 0.05000 0.00760 1.00000 Uiso");
  // Jbt -10: the moments of the table, deviations only above 1E-4.
  EXPECT_EQ(After(l, "    _atom_site_moment.crystalaxis_z", 1)[0], " Fe1 0.500(20) 1.00000 -1.50000");
  P(2, 5) = 0.9985f;
  l = Magnetic_Cif_Lines(1, 1);
  EXPECT_EQ(After(l, "    _atom_site_adp_type", 2)[1], " O1 O 0.10000 0.40000 0.05000 0.00760 0.99850 Uiso");
}

// The occupancies are those of the structure CIF, the chemical one of each site: a half
// occupied first site stays half (it made the O beside it 2.0 once), and a first site above
// full divides nothing (Mn 1.05 was written 1.0 and F 0.95238).
TEST_F(Magnetic_Cif_Test, OccupanciesAreTheChemicalOnes) {
  const struct {
    float fe, o;
    const char *fe_row, *o_row;
  } cases[] = {
      {0.5f, 1.0f, " Fe1 Fe 0.25000 0.10000 0.30000 0.00507 0.50000 Uiso", " O1 O 0.10000 0.40000 0.05000 0.00760 1.00000 Uiso"},
      {1.05f, 1.0f, " Fe1 Fe 0.25000 0.10000 0.30000 0.00507 1.05000 Uiso", " O1 O 0.10000 0.40000 0.05000 0.00760 1.00000 Uiso"},
      {2.0f, 1.0f, " Fe1 Fe 0.25000 0.10000 0.30000 0.00507 2.00000 Uiso", " O1 O 0.10000 0.40000 0.05000 0.00760 1.00000 Uiso"},
  };
  for (const auto& c : cases) {
    P(1, 5) = c.fe;
    P(2, 5) = c.o;
    EXPECT_EQ(After(Magnetic_Cif_Lines(1, 1), "    _atom_site_adp_type", 2), (std::vector<std::string>{c.fe_row, c.o_row}))
        << c.fe;
  }
}

TEST_F(Magnetic_Cif_Test, UnopenableFileIsReported) {
  Write_Magnetic_Cif("no_such_dir/job1.mcif", 1, 1);
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_NE(sink_.lines.back().find("cannot be opened"), std::string::npos);
}

}  // namespace
}  // namespace rivano
