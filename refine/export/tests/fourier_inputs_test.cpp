#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/export/charge_flipping_inputs.h"
#include "refine/export/fourier_template.h"
#include "refine/export/tests/export_test_support.h"
#include "refine/model/scattering_tables.h"
#include "refine/pcr/phase_symmetry.h"

namespace rivano {
namespace {

using export_test::Export_Test;
using export_test::Lines_Of;

// Phase 1 in P 21/c: Fe on a general site and O at the same place (they share the first
// site), with the species of pattern 1.
class Fourier_Inputs_Test : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    H().Title = "COMMFe oxide";
    auto& ph = Ph(1);
    ph.Space_Group_Symbol = "P 1 21/c 1";
    gemlat::Set_SpaceGroup("P 1 21/c 1", ph.Space_Group);
    ph.Nsym = 2;
    ph.Nat = 3;
    Symmetry_Of(1).Cen = 2;
    Set_Cell(1, {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f});
    Set_Atom(1, "Fe1", "FE", {0.1f, 0.2f, 0.3f});
    Set_Atom(2, "Mn1", "MN+3", {0.1f, 0.2f, 0.3f});
    Set_Atom(3, "O1", "O", {0.0f, 0.0f, 0.0f});   // on the inversion centre: 2 of 4
    P(1, 5) = 0.75f;
    P(2, 5) = 0.25f;
    P(3, 5) = 0.5f;
    Reset_Scattering_Species_Counts();
    auto& tab = Scattering_Species_Table();
    tab(1).Name[0] = "FE  ";
    tab(1).Name[1] = "MN+3";
    tab(1).Name[2] = "O   ";
    for (int i = 0; i < 3; ++i) tab.Scattering_Species[static_cast<std::size_t>(i)][0] = i + 1;
    pcr::Pat(1).Fou = 4;
  }
};

TEST_F(Fourier_Inputs_Test, FourierTemplate) {
  auto l = Fourier_Template_Lines(1);
  EXPECT_EQ(l[2], "Titl  Fe oxide");
  EXPECT_EQ(l[5], "Cell      5.0000    6.0000    7.0000   90.0000  100.0000   90.0000");
  // The first two atoms share a site: occupancies over 0.75 + 0.25; O on 2 of 4 is full.
  EXPECT_EQ(l[8], "Atom  Fe1      0.10000   0.20000   0.30000   0.75000");
  EXPECT_EQ(l[9], "Atom  Mn1      0.10000   0.20000   0.30000   0.25000");
  EXPECT_EQ(l[10], "Atom  O1       0.00000   0.00000   0.00000   1.00000");
  EXPECT_EQ(l[13], "Spgr P 1 21/c 1          ");
  EXPECT_EQ(l[16], "Fourier Fobs ");
  EXPECT_EQ(l[19], "File  fou job.fou");
  EXPECT_EQ(l[22], "Form    h k l fo fc phase");
  EXPECT_EQ(l.back(), "End ");
  EXPECT_NE(std::find(l.begin(), l.end(), "Scan   5"), l.end());
  // Fou 5: no format line; Fou -6: a difference synthesis with phases; several patterns.
  pcr::Pat(1).Fou = 5;
  l = Fourier_Template_Lines(1);
  EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("Form", 0) == 0; }), 0);
  pcr::Pat(2).Fou = -6;
  H().NPATT = 2;
  l = Fourier_Template_Lines(2);
  EXPECT_NE(std::find(l.begin(), l.end(), "Fourier Diff "), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "Form    h k l fo fc phase"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "File  fou job_2.fou"), l.end());
  // No atoms: no atom block, the blank line before the space group, Scan 5.
  Ph().Nat = 0;
  l = Fourier_Template_Lines(1);
  EXPECT_EQ(l[7], "");
  EXPECT_EQ(l[8], "  ! Space group symbol");
  H().NPATT = 1;
  Write_Fourier_Template(1);
  EXPECT_EQ(Lines_Of("job.inp"), Fourier_Template_Lines(1));
}

// The atoms of the job carry the chemical occupancy of their sites, whatever the first site
// holds: a first site above full (Fe 1.05 beside Mn 0.25) made every other site smaller.
TEST_F(Fourier_Inputs_Test, TemplateOccupanciesAreTheChemicalOnes) {
  P(1, 5) = 1.05f;
  const auto l = Fourier_Template_Lines(1);
  EXPECT_EQ(l[8], "Atom  Fe1      0.10000   0.20000   0.30000   1.05000");
  EXPECT_EQ(l[9], "Atom  Mn1      0.10000   0.20000   0.30000   0.25000");
  EXPECT_EQ(l[10], "Atom  O1       0.00000   0.00000   0.00000   1.00000");
}

// A phase read in the group of its operators, P 1 21/c 1 with its origin at (1/4,0,1/4) of the
// phase's axes: the job names that setting and gives the atoms at its origin (x - origin),
// its title says so, and it reads the run's reflections moved there. The job once named the
// setting with the atoms and phases of the moved origin: a map without peaks on several
// atoms.
TEST_F(Fourier_Inputs_Test, TemplateAtTheOriginOfTheTabulatedSetting) {
  auto& sy = Symmetry_Of(1);
  sy.Own_Group = true;
  sy.Origin_Setting = "P 1 21/c 1";
  sy.Origin = {0.25f, 0.0f, 0.25f};
  const Fourier_Job_Frame f = Fourier_Job_Frame_Of(1);
  EXPECT_TRUE(f.Moved);
  EXPECT_FALSE(f.Refused);
  EXPECT_EQ(f.Source_File, "job.fou");
  EXPECT_EQ(f.Reflection_File, "job_origin.fou");
  auto l = Fourier_Template_Lines(1);
  EXPECT_EQ(l[2], "Titl  Fe oxide - at the origin of P 1 21/c 1: x - (1/4,0,1/4)");
  EXPECT_NE(std::find(l.begin(), l.end(), "Atom  Fe1      0.85000   0.20000   0.05000   0.75000"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "Atom  O1       0.75000   0.00000   0.75000   1.00000"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "Spgr P 1 21/c 1          "), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "File  fou job_origin.fou"), l.end());
  // The run's file, moved by the writer of the job's reflections: h.origin cycles off each
  // phase (1 0 1: -180 degrees), the A and B of Fou 3 turned alike; headings stay, a second
  // phase is left out.
  const std::vector<std::string> fou = {" Phase no.:   1 Fe oxide",
                                        "   1   0   1     10.0000     12.0000     30.0000",
                                        "   2   0   0      5.0000      5.5000    -90.0000",
                                        "   1   1   0      7.0000      6.0000    170.0000",
                                        " Phase no.:   2 other",
                                        "   1   0   0      1.0000      1.0000      0.0000"};
  const auto moved = Fourier_Lines_At_Origin(fou, Fourier_Phase_Columns_Of(4, false, false), sy.Origin);
  EXPECT_EQ(moved, (std::vector<std::string>{" Phase no.:   1 Fe oxide",
                                             "   1   0   1     10.0000     12.0000   -150.0000",
                                             "   2   0   0      5.0000      5.5000     90.0000",
                                             "   1   1   0      7.0000      6.0000     80.0000"}));
  const std::vector<std::string> ab = {"   1   0   1    3.0000    4.0000    5.0000 0.12000"};
  EXPECT_EQ(Fourier_Lines_At_Origin(ab, Fourier_Phase_Columns_Of(3, false, false), sy.Origin),
            (std::vector<std::string>{"   1   0   1   -3.0000   -4.0000    5.0000 0.12000"}));
  // Written after the run's file is complete.
  {
    std::ofstream out("job.fou");
    for (const std::string& s : fou) out << s << "\n";
  }
  Write_Fourier_Job_Reflections(1);
  EXPECT_EQ(Lines_Of("job_origin.fou"), moved);
  // The setting at its own origin: the run's file and the setting's name.
  sy.Origin = {0.0f, 0.0f, 0.0f};
  l = Fourier_Template_Lines(1);
  EXPECT_EQ(l[2], "Titl  Fe oxide");
  EXPECT_NE(std::find(l.begin(), l.end(), "File  fou job.fou"), l.end());
}

// No job is written where its map could not be the phase's: a group of operators that no
// tabulated setting is at any origin, and flipping ratios (Fou 6) at a moved origin, whose
// file holds no phase to move; the listing says why.
TEST_F(Fourier_Inputs_Test, NoTemplateWhereNoMapWouldBeThePhases) {
  auto& sy = Symmetry_Of(1);
  sy.Own_Group = true;
  EXPECT_TRUE(Fourier_Job_Frame_Of(1).Refused);
  EXPECT_EQ(Fourier_Phase_Columns_Of(6, true, true).Phase + Fourier_Phase_Columns_Of(6, true, true).Pair, 0);
  EXPECT_EQ(Fourier_Phase_Columns_Of(-6, true, false).Pair, 4);
  EXPECT_EQ(Fourier_Phase_Columns_Of(-6, false, false).Phase, 6);
  EXPECT_EQ(Fourier_Phase_Columns_Of(5, false, false).Phase, 5);
  Write_Fourier_Template(1);
  EXPECT_FALSE(std::filesystem::exists("job.inp"));
  units::Close(7);
  bool said = false;
  for (const auto& s : Lines_Of("run.out")) said = said || s.find(" => No Fourier job (.inp) is written for phase 1") == 0;
  EXPECT_TRUE(said);
}

TEST_F(Fourier_Inputs_Test, SuperflipAndEdma) {
  Write_Superflip_Input(1);
  Write_Edma_Input(1);
  const auto s = Lines_Of("job.spf");
  const auto e = Lines_Of("edma.input");
  // Cen 2 x 1 lattice point x 2 operators x occupancy.
  // (the species name is taken as it stands: MN+3 gives Mn+3 and its count follows it)
  const std::string comp = "composition   Fe3  Mn+31  O2";
  EXPECT_NE(std::find(s.begin(), s.end(), comp), s.end());
  EXPECT_NE(std::find(e.begin(), e.end(), comp), e.end());
  EXPECT_NE(std::find(s.begin(), s.end(), "fbegin  job.fou"), s.end());
  EXPECT_NE(std::find(s.begin(), s.end(), "# Space group  P 1 21/c 1"), s.end());
  const auto sym = std::find(s.begin(), s.end(), "symmetry");
  ASSERT_NE(sym, s.end());
  EXPECT_EQ(*(sym + 2), ftext::Fixed("-x  y+1/2  -z+1/2", 48));
  EXPECT_EQ(*(sym + 5), "endsymmetry");
  EXPECT_EQ(e.back(), "endsymmetry");
  Ph().Nat = 0;
  const auto none = Superflip_Input_Lines(1);
  EXPECT_NE(std::find(none.begin(), none.end(), "#composition C62 H46 N14 (cell content !)"), none.end());
}

}  // namespace
}  // namespace rivano
