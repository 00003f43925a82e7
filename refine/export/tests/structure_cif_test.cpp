#include "refine/pcr/refinement_codes.h"
#include "refine/export/structure_cif.h"
#include "refine/output/cif_values.h"
#include "platform/fortio/fortio.h"
#include <cmath>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "refine/dims/dims_state.h"
#include "refine/export/tests/export_test_support.h"
#include "refine/output/end_of_run.h"
#include "refine/patterns/pattern_state.h"
#include "refine/model/atom_sites.h"
#include "refine/lsq/pattern_statistics.h"
#include "refine/model/scattering_tables.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

using export_test::After;

std::string Item(const std::vector<std::string>& l, const std::string& name) {
  for (const auto& s : l)
    if (s.rfind(name + " ", 0) == 0) return s;
  return {};
}

// A monoclinic phase (P 1 21/c 1) with an isotropic Fe of refined B and an anisotropic O,
// measured with constant-wavelength neutrons, and a second orthorhombic phase.
class Structure_Cif_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    H().Title = "COMM Monoclinic test";
    pcr::Pat(1).Job = 0;
    auto& ph = Ph(1);
    ph.Phase_Name = "  FeO2 monoclinic";
    ph.Space_Group_Symbol = "P 1 21/c 1";
    gemlat::Set_SpaceGroup("P 1 21/c 1", ph.Space_Group);
    ph.Laue = 2;
    ph.Nat = 2;
    ph.Pp[0].Jtyp = 1;
    Set_Cell(1, {5.1f, 6.2f, 7.3f, 90.0f, 101.5f, 90.0f});
    Set_Atom(1, "Fe1", "FE+3", {0.25f, 0.1f, 0.3f});
    Set_Atom(2, "O1", "O", {-0.12f, 0.4f, 0.05f}, "", 2);
    P(1, 4) = 0.62f;   // refined: the value of its parameter
    P(1, 5) = 0.5f;    // half occupied general site: the phase scale
    P(2, 5) = 0.25f;
    const float beta[6] = {0.004f, 0.003f, 0.002f, 0.0004f, 0.0006f, -0.0002f};
    for (int j = 0; j < 6; ++j) P(2, 13 + j) = beta[j];
    Atom_Site_Data().Mult[0] = 4;
    Atom_Site_Data().Mult[1] = 4;
    // Refined: a (parameter 1), x of Fe (2), Biso of Fe (3), beta11 of O (4), occupancy of O (5).
    auto& par = Dims().Arrays.Refinable_Parameters;
    auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
    Codes_Decoded = false;   // the code cells hold code words, as the save of the control file leaves them
    pp.N(1, 6, 1) = 1;
    par.VALX(1) = 5.1234f;
    par.SVALX(1) = 0.0012f;
    Pcr_Model_State().Atom_Parameters.N(1, 1) = 2;
    Pcr_Model_State().Atom_Parameters.C(1, 1) = 21.0f;   // its code word, multiplier 1
    par.VALX(2) = 0.25f;
    par.SVALX(2) = 0.0003f;
    Pcr_Model_State().Atom_Parameters.N(1, 4) = 3;
    Pcr_Model_State().Atom_Parameters.C(1, 4) = 31.0f;   // its code word, multiplier 1
    par.VALX(3) = 0.62f;
    par.SVALX(3) = 0.05f;
    Pcr_Model_State().Atom_Parameters.N(2, 13) = 4;
    Pcr_Model_State().Atom_Parameters.C(2, 13) = 41.0f;   // its code word, multiplier 1
    par.VALX(4) = 0.004f;
    par.SVALX(4) = 0.0002f;
    Pcr_Model_State().Atom_Parameters.N(2, 5) = 5;
    Pcr_Model_State().Atom_Parameters.C(2, 5) = 51.0f;   // its code word, multiplier 1
    par.VALX(5) = 0.25f;
    par.SVALX(5) = 0.01f;
    End_Of_Run().Refined_Parameters = 5;
    // Species of pattern 1.
    Reset_Scattering_Species_Counts();
    auto& tab = Scattering_Species_Table();
    tab(1).Count = 2;
    tab(1).Name[0] = "FE+3";
    tab(1).Real_Term[0] = 0.945f;
    tab(1).Name[1] = "O   ";
    tab(1).Real_Term[1] = 0.5803f;
    tab.Scattering_Species[0][0] = 1;
    tab.Scattering_Species[1][0] = 2;
    // The pattern.
    auto& obs = Pattern_Readers()(1);
    obs.NPTS = 2001;
    obs.THMIN = 10.0f;
    obs.STEP = 0.05f;
    obs.THMAX = 110.0f;
    pcr::Inst(1).Lambda[0] = 1.5945f;
    pcr::PG().V(1, 1) = 0.02f;
    Pattern_Stats(1).A.Rp = 3.21f;
    Pattern_Stats(1).A.Rwp = 4.32f;
    Pattern_Stats(1).A.Chi2 = 1.87f;
    Pattern_Stats(1).B.Chi2 = 2.11f;
    End_Of_Run().R_Bragg[0][0] = 2.5f;
  }
};

TEST_F(Structure_Cif_Test, MonoclinicPhaseBlock) {
  Write_Structure_Cif("job.cif", 1, 1);
  const auto l = Lines_Of("job.cif");
  ASSERT_GT(l.size(), 300u);
  EXPECT_EQ(l[0], std::string(78, '#'));
  EXPECT_NE(std::find(l.begin(), l.end(), " data_global"), l.end());
  // The title of a one-pattern run loses COMM and keeps the blank after it.
  EXPECT_EQ(After(l, "_publ_section_title", 1), std::vector<std::string>{"; ' Monoclinic test'"});
  EXPECT_NE(std::find(l.begin(), l.end(), "data_FeO2 "), l.end());
  EXPECT_EQ(Item(l, "_cell_length_a"), "_cell_length_a                       5.1234(12)");
  EXPECT_EQ(Item(l, "_cell_length_b"), "_cell_length_b                       6.20000");
  EXPECT_EQ(Item(l, "_cell_angle_beta"), "_cell_angle_beta                     101.500");
  EXPECT_EQ(Item(l, "_symmetry_space_group_name_H-M"), "_symmetry_space_group_name_H-M       'P 1 21/c 1'");
  EXPECT_EQ(After(l, "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'", 4),
            (std::vector<std::string>{"'x,y,z'", "'-x,y+1/2,-z+1/2'", "'-x,-y,-z'", "'x,-y+1/2,z+1/2'"}));
  // Neutrons: one row per species, the length and the source.
  EXPECT_EQ(After(l, "    _atom_type_scat_source          ", 2),
            (std::vector<std::string>{"FE+3   0.94500 V.F._Sears_Neutron_News_3_26_(1992)",
                                      "O      0.58030 V.F._Sears_Neutron_News_3_26_(1992)"}));
  EXPECT_EQ(Item(l, "_diffrn_radiation_type"), "_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' ");
  EXPECT_EQ(Item(l, "_diffrn_radiation_wavelength"), "_diffrn_radiation_wavelength           1.59450");
  EXPECT_EQ(Item(l, "_pd_meas_number_of_points"), "_pd_meas_number_of_points         2001");
  EXPECT_EQ(Item(l, "_pd_proc_2theta_range_min"), "_pd_proc_2theta_range_min                9.9800");
  EXPECT_EQ(Item(l, "_pd_proc_ls_prof_R_factor"), "_pd_proc_ls_prof_R_factor                3.2100");
  EXPECT_EQ(Item(l, "_pd_proc_ls_prof_echi2"), "_pd_proc_ls_prof_echi2                2.1100");
  EXPECT_EQ(Item(l, "_refine_ls_number_parameters"), "_refine_ls_number_parameters                 5");
  // Atom sites: the occupancy of each site as the model gives it (value times the group's
  // multiplicity over the site's: a half occupied general site is 0.5, not scaled by the
  // first site), U of the refined B, and U_eq of the anisotropic atom from the metric
  // (monoclinic: not the mean of the diagonal).
  const auto rows = After(l, "    _atom_site_type_symbol", 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], " Fe1  0.2500(3)  0.10000  0.30000  0.0079(6)  0.50000 Uiso Fe+3  ");
  EXPECT_EQ(rows[1], " O1 -0.12000  0.40000  0.05000  0.00535(9)  0.250(10) Uani O     ");
  const auto aniso = After(l, "    _atom_site_aniso_type_symbol", 1);
  ASSERT_EQ(aniso.size(), 1u);
  EXPECT_EQ(aniso[0].substr(0, 4), " O1 ");
  EXPECT_EQ(l.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
  EXPECT_EQ(l.back().size(), 35u);
}

// Values read back from this block by two CIF readers (gemmi 0.5.7 and PyCifRW) while the
// writer was built: cell, operators, labels, coordinates, occupancies and U; the U_eq of
// O1 is the metric one (cctbx adptbx: 0.005354; the mean of the diagonal would be
// 0.005363), the U_ij those of adptbx.beta_as_u_cif.
TEST_F(Structure_Cif_Test, ValuesAsCifReadersFindThem) {
  const auto l = Structure_Cif_Lines(1, 1);
  const auto aniso = After(l, "    _atom_site_aniso_type_symbol", 1);
  ASSERT_EQ(aniso.size(), 1u);
  // adptbx: 0.005061 0.005842 0.005185 0.000628 0.001087 -0.000449
  EXPECT_EQ(aniso[0], " O1 0.0051(3) 0.00584 0.00518 0.00063 0.00109 -0.00045  O     ");
  EXPECT_EQ(Item(l, "_cell_angle_beta"), "_cell_angle_beta                     101.500");
  // Five rows of 79 characters define the items the template adds.
  const auto extra = After(l, "#     ------                              -----------                 ---------", 5);
  ASSERT_EQ(extra.size(), 5u);
  for (const auto& r : extra) EXPECT_EQ(r.size(), 79u) << r;
  EXPECT_EQ(extra[0], " '_pd_proc_ls_prof_cR_factor'    'Prof. R-factor CORRECTED for background'   no");
}

// A phase without atoms (profile matching) and a phase whose atoms have no scattering
// species of the pattern (a purely magnetic phase) gave loops without a value, and a group
// built from magnetic operators an empty crystal system: gemmi refused the file ("Wrong
// number of values in the loop", "has no value"). The atom-type loop holds a row of
// unknowns; a phase without atoms has no atom-site loop at all, since a row of unknowns
// there is read as a site without coordinates.
TEST_F(Structure_Cif_Test, PhasesWithoutAtomsOrSpeciesKeepTheLoopsValid) {
  auto rows_after = [](const std::vector<std::string>& l, const std::string& head) {
    return After(l, head, 1);
  };
  Ph().Nat = 0;
  auto l = Structure_Cif_Lines(1, 1);
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("    _atom_site_", 0) == 0; }), 0);
  EXPECT_EQ(After(l, "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS", 3),
            (std::vector<std::string>{" ", " ", "# Note: if the displacement parameters were refined anisotropically"}));
  EXPECT_EQ(rows_after(l, "    _atom_type_scat_source          "), std::vector<std::string>{" ?  ?  ?"});
  // Atoms without species of this pattern, X-rays: thirteen unknowns, one per item.
  Ph().Nat = 2;
  Ph().Pp[0].Jtyp = 0;
  auto& tab = Scattering_Species_Table();
  tab.Scattering_Species[0][0] = tab.Scattering_Species[1][0] = 0;
  Ph().Space_Group.CrystalSys = "";
  l = Structure_Cif_Lines(1, 1);
  EXPECT_EQ(rows_after(l, "    _atom_type_scat_source          "),
            std::vector<std::string>{" ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?"});
  EXPECT_EQ(Item(l, "_symmetry_cell_setting"), "_symmetry_cell_setting                ?");
}

TEST_F(Structure_Cif_Test, BlockCodesAreNonEmptyAndUnique) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {{"  FeO2 monoclinic", "Si standard"}, {"FeO2", "Si"}},
      {{"", "   "}, {"phase1", "phase2"}},
      {{"Fe2O3 alpha", "fe2o3 beta"}, {"Fe2O3", "fe2o3_2"}},   // codes ignore case
      {{"global phase", "X"}, {"global_1", "X"}},               // the global block keeps its code
      // At most 75 characters, a suffix that makes a code unique included (PyCifRW refuses
      // a longer one); characters outside printable ASCII become "_".
      {{std::string(90, 'a'), std::string(80, 'A')}, {std::string(75, 'a'), std::string(73, 'A') + "_2"}},
      {{"Fe\xc3\xa9O phase"}, {"Fe_O"}},
  };
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < c.names.size(); ++k) Ph(static_cast<int>(k) + 1).Phase_Name = c.names[k];
    EXPECT_EQ(Cif_Block_Codes(static_cast<int>(c.names.size())), c.codes) << c.names[0];
  }
  // In the file: one data_ line per block, every code distinct.
  Ph(2) = Ph(1);
  Ph(2).Nat = 0;
  Ph(1).Phase_Name = "Same name";
  Ph(2).Phase_Name = "Same thing";
  const auto l = Structure_Cif_Lines(2, 1);
  std::vector<std::string> blocks;
  for (const auto& s : l)
    if (s.rfind("data_", 0) == 0) blocks.push_back(s);
  EXPECT_EQ(blocks, (std::vector<std::string>{"data_Same ", "data_Same_2 "}));
}

TEST_F(Structure_Cif_Test, CellTextsByLaueClassAndJob) {
  auto& pp = Pcr_Model_State().Phase_Pattern_Parameters;
  pp.N(1, 11, 1) = 1;   // gamma shares parameter 1 (only to see it refused)
  Ph().Laue = 9;        // hexagonal axes: b copies a, angles without deviation
  auto l = Structure_Cif_Lines(1, 1);
  EXPECT_EQ(Item(l, "_cell_length_b"), "_cell_length_b                       5.1234(12)");
  EXPECT_EQ(Item(l, "_cell_angle_gamma"), "_cell_angle_gamma                    90.0000");
  Ph().Laue = 2;
  pcr::Pat(1).Job = 2;  // a simulation: no deviations anywhere in the cell
  l = Structure_Cif_Lines(1, 1);
  EXPECT_EQ(Item(l, "_cell_length_a"), "_cell_length_a                       5.10000");
}

TEST_F(Structure_Cif_Test, RadiationLinesOfEachPhase) {
  struct Case {
    int jtyp, uni, ilo;
    const char* type;
    bool wavelength, proc_wavelength, fixed;
  };
  const Case cases[] = {
      {1, 0, 0, "_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' ", true, true, false},
      {3, 1, 0, "_diffrn_radiation_type   'TOF Neutron Diffraction' ", false, false, true},
      {0, 0, 0, "_diffrn_radiation_type     'X-ray' ", false, true, false},
      {2, 0, 3, "_diffrn_radiation_type  ?  # Put here the name of the beam-line and site ", true, true, false},
      {4, 0, 0, "_diffrn_radiation_type           'Electrons' ", true, true, false},
      {0, 2, 0, "_diffrn_radiation_type     'X-ray' ", false, false, false},   // energy: no processed range
  };
  for (const Case& c : cases) {
    Ph().Pp[0].Jtyp = c.jtyp;
    pcr::Pat(1).Uni = c.uni;
    pcr::Pat(1).Ilo = c.ilo;
    pcr::Inst(1).Bank_Two_Theta = 145.0f;
    const auto l = Structure_Cif_Lines(1, 1);
    EXPECT_EQ(Item(l, "_diffrn_radiation_type"), c.type) << c.jtyp;
    EXPECT_EQ(!Item(l, "_diffrn_radiation_wavelength").empty(), c.wavelength) << c.jtyp;
    EXPECT_EQ(!Item(l, "_pd_proc_wavelength").empty(), c.proc_wavelength) << c.jtyp;
    EXPECT_EQ(Item(l, "_pd_meas_2theta_fixed"), c.fixed ? "_pd_meas_2theta_fixed             145.0000" : "") << c.jtyp;
  }
  // The single-crystal form writes no computed value in its sections 7 and 8.
  pcr::Pat(1).Int = true;
  Ph().Pp[0].Jtyp = 1;
  const auto l = Structure_Cif_Lines(1, 1);
  EXPECT_EQ(Item(l, "_refine_ls_number_reflns"), "_refine_ls_number_reflns             ?");
  EXPECT_EQ(Item(l, "_computing_data_reduction"), "_computing_data_reduction            'SIFTERC (GMLT-v.1)'");
  EXPECT_TRUE(Item(l, "_pd_meas_number_of_points").empty());
}

TEST_F(Structure_Cif_Test, SpeciesAndTypeSymbols) {
  // X-rays: three lines per species; a species already listed in an earlier block gives
  // no row in the next one.
  Ph().Pp[0].Jtyp = 0;
  Ph(2) = Ph(1);
  Ph(2).Phase_Name = "Second";
  Ph(2).Nat = 1;
  Ph(2).Jbt = 10;
  Ph(2).Pp[0].Jtyp = 0;
  Set_Atom(3, "Fe2", "MFE3", {0, 0, 0}, "", 1);
  Scattering_Species_Table().Scattering_Species[2][0] = 1;
  auto& b = Scattering_Species_Table()(1).Block[0];
  for (int j = 0; j < 9; ++j) b[static_cast<std::size_t>(j)] = 0.5f * static_cast<float>(j + 1);
  const auto l = Structure_Cif_Lines(2, 1);
  int fe_rows = 0, loops = 0;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i].rfind("FE+3 ", 0) == 0) {
      ++fe_rows;
      EXPECT_EQ(l[i], "FE+3   0.50000   1.00000   1.50000   2.00000   2.50000   3.00000");
      EXPECT_EQ(l[i + 1], "       3.50000   4.00000   4.50000   0.94500   0.00000");
    }
    loops += l[i] == "    _atom_type_scat_Cromer_Mann_a1 ";
  }
  EXPECT_EQ(fe_rows, 1);
  EXPECT_EQ(loops, 2);
  // MFE3 of an N_t 1 atom in a |Jbt| 10 phase is Fe; QUAD takes the label's letters.
  std::vector<std::string> second;
  for (std::size_t i = 0; i + 1 < l.size(); ++i)
    if (l[i] == "    _atom_site_type_symbol") second.push_back(l[i + 1]);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1].substr(second[1].size() - 6), "Fe    ");
  // So in a purely magnetic phase (|Jbt| 1), whose atoms are all magnetic: not "MfE3".
  Ph(2).Jbt = 1;
  const auto l1 = Structure_Cif_Lines(2, 1);
  std::string fe2;
  for (const auto& r : l1)
    if (r.rfind(" Fe2 ", 0) == 0) fe2 = r;
  EXPECT_EQ(fe2.substr(fe2.size() - 6), "Fe    ") << fe2;
  At(2).Type = "QUAD";
  const std::string o1 = After(Structure_Cif_Lines(1, 1), "    _atom_site_type_symbol", 2)[1];
  EXPECT_EQ(o1.substr(o1.size() - 12), " Uani O     ");
}

// The occupancy of a site from the value of the control file times the factor of its site:
// the digits the product has when it is not refined (0.833304 was written 0.83300 and the
// flipping example's 0.99984 as 1.00000, rounded to the decimals of the typed value, where
// the magnetic CIF wrote 0.9998), but never over 1 by the rounding of the typed decimals;
// as its deviation allows when it is refined.
TEST(Cif_Occupancy, TypedAndRefinedValues) {
  EXPECT_EQ(Cif_Occupancy_Text(0.16667f, 0.0f, 2, 12), " 1.00000");   // the rounding never takes it over 1
  EXPECT_EQ(Cif_Occupancy_Text(0.17500f, 0.0f, 2, 12), " 1.05000");   // a site typed over full stays so
  EXPECT_EQ(Cif_Occupancy_Text(0.08333f, 0.0f, 1, 12), " 0.99996");
  EXPECT_EQ(Cif_Occupancy_Text(0.02083f, 0.0f, 1, 48), " 0.99984");
  EXPECT_EQ(Cif_Occupancy_Text(0.0694420f, 0.0f, 1, 12), " 0.83330");
  EXPECT_EQ(Cif_Occupancy_Text(0.16667f, 0.0f, 12, 12), " 0.16667");   // a general position
  EXPECT_EQ(Cif_Occupancy_Text(0.04000f, 0.0f, 1, 12), " 0.48000");
  EXPECT_EQ(Cif_Occupancy_Text(0.25f, 0.01f, 4, 4), " 0.250(10)");
  EXPECT_EQ(Cif_Occupancy_Text(0.0417f, 0.0012f, 2, 48), " 1.00(3)");
  EXPECT_EQ(Cif_Occupancy_Text(0.5f, 0.0f, 0, 8), " 0.50000");        // no multiplicity: as given
}

// The group's name as a reader takes it: the origin of a group with two follows the name,
// also in a setting of other axes, where the code holds the origin and the axes; the axes
// of a rhombohedral group are named in capitals.
TEST(Cif_HM_Name, OriginAndAxes) {
  const struct {
    const char *hm, *setting, *name;
  } cases[] = {
      {"F D -3 M", "2", "F d -3 m :2"},     {"F D -3 M:1", "1", "F d -3 m:1"},
      {"B B A B", "2a-cb", "B b a b :2"},   {"C C C B:1", "1ba-c", "C c c b:1"},
      {"I 41/A M D", "2", "I 41/a m d :2"}, {"r -3 m:r", "R", "R -3 m:R"},
      {"R -3 M", "H", "R -3 m"},            {"P 1 1 21/A", "c1", "P 1 1 21/a"},
      {"P 21/C", "b1", "P 21/c"},           {"P N M A", "", "P n m a"},
      {"A B A A", "2cab", "A b a a :2"},    {"P M -3 M", "", "P m -3 m"},
  };
  for (const auto& c : cases) EXPECT_EQ(Cif_HM_Name(c.hm, c.setting), c.name) << c.hm << " " << c.setting;
}

// Every site gets its chemical occupancy, whatever the first site holds: a first site above
// full (a refined 1.05) divided nothing by it once (Fe 1.0 and O 0.2381 for 1.05 and
// 0.25), a first site of 48 (an occupancy given as the chemical one on a site of 1 in a
// group of 48) is 48 atoms on it, as the structure factors of the run count them, and an
// empty first site leaves the others as they are.
TEST_F(Structure_Cif_Test, EveryOccupancyIsTheChemicalOneOfItsSite) {
  const struct {
    float first;
    const char *fe, *o;
  } cases[] = {
      {1.05f, " 1.05000 Uiso", " 0.250(10) Uani"},    // over full
      {2.0f, " 2.00000 Uiso", " 0.250(10) Uani"},
      {48.0f, " 48.00000 Uiso", " 0.250(10) Uani"},
      {0.5f, " 0.50000 Uiso", " 0.250(10) Uani"},     // a half occupied first site stays half
      {1.0004f, " 1.00040 Uiso", " 0.250(10) Uani"},
      {0.0f, " 0.00000 Uiso", " 0.250(10) Uani"},     // an empty first site
  };
  for (const auto& c : cases) {
    P(1, 5) = c.first;
    const auto rows = After(Structure_Cif_Lines(1, 1), "    _atom_site_type_symbol", 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find(c.fe), std::string::npos) << c.first << ": " << rows[0];
    EXPECT_NE(rows[1].find(c.o), std::string::npos) << c.first << ": " << rows[1];
  }
}

TEST_F(Structure_Cif_Test, TitleOfSeveralPatternsAndUnopenableFile) {
  H().NPATT = 2;
  H().Title = "XYZ Two patterns";
  EXPECT_EQ(After(Structure_Cif_Lines(1, 1), "_publ_section_title", 1), std::vector<std::string>{"; 'Two patterns'"});
  Write_Structure_Cif("no_such_dir/job.cif", 1, 1);
  ASSERT_FALSE(sink_.lines.empty());
  EXPECT_NE(sink_.lines.back().find("cannot be opened"), std::string::npos);
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// A loop row beyond 132 columns goes on over the next lines between values: nothing is cut.
TEST(Cif_Rows, LongRowsContinueOnTheNextLine) {
  const std::string short_row = " Fe1 0.1 0.2 0.3 Uiso Fe    ";
  EXPECT_EQ(Cif_Row_Lines(short_row), std::vector<std::string>{short_row});
  std::string row = " Label";
  for (int i = 0; i < 20; ++i) row += " 12345.678(9)";
  const auto lines = Cif_Row_Lines(row);
  ASSERT_EQ(lines.size(), 3u);   // 266 columns
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(l.size(), 132u);
    joined += l;
  }
  EXPECT_EQ(std::count(joined.begin(), joined.end(), '('), 20);
  EXPECT_EQ(lines[1].front(), ' ');
}

}  // namespace
}  // namespace rivano

namespace rivano {
namespace {

// The short F field of the long loops writes what the formatted writer writes.
TEST(Cif_Rows, ShortFieldAgreesWithTheFormattedWriter) {
  const float values[] = {0.0f, -0.0f, 0.5f, -0.5f, 1.23455f, 9.99995f, -9.99995f, 123456.78f, 1.0e-6f, -1.0e-6f,
                          0.00005f, 0.00015f, 0.00025f, 12345678.0f, -1234567.9f, 1.0e10f, std::nanf(""), 99999.99999f};
  for (const float v : values)
    for (const auto& [w, d] : {std::pair{8, 4}, std::pair{14, 5}, std::pair{18, 4}, std::pair{11, 4}, std::pair{6, 4}}) {
      std::string a;
      Append_F_Field(a, v, w, d);
      const std::string b = fortio::Format("(F" + std::to_string(w) + "." + std::to_string(d) + ")", v);
      EXPECT_EQ(a, b) << v << " F" << w << "." << d;
    }
}

}  // namespace
}  // namespace rivano
