#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_commands.h"
#include "refine/pcr/phase_symmetry.h"
#include "refine/run/phase_refinement_kind.h"
#include "refine/model/atomic_masses.h"
#include "refine/run/phase_report.h"
#include "refine/run/tests/stage_test_support.h"

namespace rivano {
namespace {

class Phase_Report_Test : public stage_test::Stage_Test {
 protected:
  Pcr_Model& m = Pcr_Model_State();
  Phase_Record& ph = m.Phases[0];
  void SetUp() override {
    Stage_Test::SetUp();
    Reset_Phase_Symmetry();
    pcr::H().Nph = 1;
    pcr::Pat(1).Job = 0;
    pcr::Pat(1).Npr = 7;
    ph.Phase_Name = "Test phase";
    ph.Space_Group_Symbol = "P n m a";
    gemlat::Set_SpaceGroup("P n m a", ph.Space_Group);
    ph.Pp[0].Npr = 7;
    ph.Pp[0].Jtyp = 0;
  }
  void Atom(const char* label, const char* type, float x, float y, float z, float occ) {
    const int a = ++ph.Nat;
    Atom_Record& at = m.Atoms[static_cast<std::size_t>(a - 1)];
    at.Label = label;
    at.Type = type;
    m.Atom_Parameters.V(a, 1) = x;
    m.Atom_Parameters.V(a, 2) = y;
    m.Atom_Parameters.V(a, 3) = z;
    m.Atom_Parameters.V(a, 5) = occ;
  }
};

TEST_F(Phase_Report_Test, PatternLinesOnlyForContributedPatterns) {
  pcr::H().NPATT = 2;
  pcr::Pat(2).Job = 1;
  pcr::Pat(2).Npr = 5;
  ph.Phase_Contribution[1] = 1;   // pattern 2 only
  ph.Pp[1].Npr = 7;
  ph.Pp[1].Jtyp = 1;
  Write_Phase_Report(1);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Phase  No.  1      Test phase"));
  EXPECT_FALSE(Has(out, " =>-------> Pattern#  1"));
  EXPECT_TRUE(Has(out, " =>-------> Pattern#  2"));
  EXPECT_TRUE(Has(out, " => The   7th profile function was selected for phase no.   1"));
  EXPECT_FALSE(Has(out, " => Different job for phase:"));
  EXPECT_TRUE(Has(out, " => Symmetry information on space group: P n m a"));

  ph.Pp[1].Npr = 5;
  Clear(7);
  Write_Phase_Report(1);
  EXPECT_FALSE(Has(Records(7), "th profile function was selected"));
}

TEST_F(Phase_Report_Test, SiteMultiplicitiesAndOccupationNumbers) {
  Atom("O1", "O", 0.1f, 0.2f, 0.3f, 0.7f);     // general position of P n m a, M = 8
  Atom("Fe1", "FE", 0.1f, 0.25f, 0.3f, 0.4f);  // mirror plane, 4c
  ph.Phase_Contribution[0] = 1;
  Write_Phase_Report(1);
  const Site_Occupation_State& so = Site_Occupations();
  EXPECT_EQ(so.Mult[0], 8);
  EXPECT_NEAR(so.Occupation[0], 0.7f, 1e-6f);
  EXPECT_EQ(so.Mult[1], 4);
  EXPECT_NEAR(so.Occupation[1], 0.8f, 1e-6f);
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Initial parameters ==>"));
  EXPECT_TRUE(Has(out, " O1     O                  0.10000   0.20000   0.30000   0.00000   0.70000           0    0    0    8"));
  EXPECT_TRUE(Has(out, " Fe1    FE                 0.10000   0.25000   0.30000   0.00000   0.40000           0    0    0    4"));
  EXPECT_TRUE(Has(out, " => Number of atoms:     2"));
  EXPECT_GT(Covalent_Radii()[1], 0.0f);
}

// Index of the first record holding s (-1 when none).
int Index(const std::vector<std::string>& v, const std::string& s) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].find(s) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// The frame of the phase report in order: output request after the banner; per pattern
// the job, the integrated-intensity lines, the refinement kind (with its layer line), the
// phase's own profile function with its description and the orientation vector; then the
// counts, the symmetry and the default table with each atom's extra lines.
TEST_F(Phase_Report_Test, PhaseBlockInOrder) {
  pcr::H().NPATT = 2;
  pcr::Pat(2).Job = 0;
  pcr::Pat(2).Npr = 7;
  ph.More = 1;
  ph.Jvi = 1;
  ph.Str = 1;
  Commands_Of(1).Layer_Axis = 2;
  ph.Phase_Contribution = {1, 1};
  ph.Irf[0] = -4;
  ph.Pp[0].Jtyp = 1;
  ph.Pp[1].Jtyp = 0;
  ph.Pp[1].Npr = 12;
  Atom("O1", "O", 0.1f, 0.2f, 0.3f, 1.0f);
  m.Atoms[0].N_t = 2;
  m.Atom_Parameters.V(1, 13) = 0.0125f;
  Write_Phase_Report(1);
  const auto out = Records(7);
  const std::vector<std::string> order = {
      " => Phase  No.  1      Test phase",
      " => Schakal File (*.sch) is output for phase:  1",
      " =>-------> Pattern#  1",
      " => Different job for phase:   1",
      "    Neutron diffraction data",
      " => Integrated intensities or Flipping Ratios as observations for phase:  1",
      "    Partial Structure Factors, Fp=A+iB, read from file",
      " => Crystal Structure Refinement",
      " => Layered structure along b: y-coordinates in Angstroms trasformed to fractional ",
      " => Preferred orientation vector: ",
      " =>-------> Pattern#  2",
      " => Crystal Structure Refinement",
      " => The  12th profile function was selected for phase no.   1",
      " => Preferred orientation vector: ",
      " =>-------> Data for PHASE:  1",
      " => Symmetry information on space group: P n m a",
      " => Initial parameters ==>",
      " O1     O ",
      "Betas: ",
  };
  std::size_t at = 0;
  for (const std::string& s : order) {
    while (at < out.size() && out[at].find(s) == std::string::npos) ++at;
    EXPECT_LT(at, out.size()) << "missing or out of order: " << s;
    ++at;
  }
  if (HasFailure())
    for (const auto& l : out) std::cerr << "|" << l << "\n";
  EXPECT_EQ(ph.Str, 0);   // an integrated-intensity phase has no size-strain model
  // The description of function 12 follows its line; function 7 of the pattern gets none.
  const int f12 = Index(out, " => The  12th profile function was selected for phase no.   1");
  ASSERT_GE(f12, 0);
  EXPECT_NE(out[static_cast<std::size_t>(f12) + 1].find(" => "), std::string::npos);
  EXPECT_TRUE(Has(Records(8), " => Crystal Structure Refinement for phase:  1"));
}

// Profile matching: |Jbt| 2 without atoms has no atom table and withdraws the permission to
// stop on divergence; |Jbt| 3 with a reflection input other than 2 stops the run.
TEST_F(Phase_Report_Test, ProfileMatchingPhases) {
  Refinement_Kind_Data().Divergence_Stop_Allowed = true;
  ph.Jbt = 2;
  ph.Phase_Contribution[0] = 1;
  Write_Phase_Report(1);
  auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Profile Matching (fixed scale)"));
  EXPECT_FALSE(Has(out, " => Initial parameters ==>"));
  EXPECT_FALSE(Refinement_Kind_Data().Divergence_Stop_Allowed);
  Refinement_Kind_Data().Divergence_Stop_Allowed = true;

  ph.Jbt = 3;
  ph.Irf[0] = 0;
  EXPECT_THROW(Write_Phase_Report(1), stage_test::Stopped);
  EXPECT_EQ(Last_Box(), "Illegal JBT and IRF");
}

// With Sym 1 the symmetry file gets the phase header and one block per atom.
TEST_F(Phase_Report_Test, SymmetryFileBlocks) {
  ASSERT_EQ(units::Open(3, "phase.sym"), 0);
  pcr::H().Sym = 1;
  Atom("O1", "O", 0.1f, 0.2f, 0.3f, 1.0f);
  Atom("Fe1", "FE", 0.1f, 0.25f, 0.3f, 0.5f);
  Write_Phase_Report(1);
  pcr::H().Sym = 0;
  const auto sym = File_Lines("phase.sym", 3);
  EXPECT_TRUE(Has(sym, "            SYMMETRY INFORMATION ON PHASE:"));
  const int o1 = Index(sym, "  -> Information on Atom: O1");
  const int fe1 = Index(sym, "  -> Information on Atom: Fe1");
  EXPECT_GT(o1, Index(sym, "INFORMATION ON SITE SYMMETRY OF ATOMS IN PHASE:"));
  EXPECT_GT(fe1, o1);
  EXPECT_TRUE(Has(sym, "Multiplicity:    4"));
}

// A phase with magnetic domains lists them in every pattern it contributes to; with
// Hkl 10 the domain-contributions file is started.
TEST_F(Phase_Report_Test, MagneticDomainsAndTheirFile) {
  Pcr_Context().Code = "dom";
  ph.Phase_Contribution[0] = 1;
  ph.Domain_Set_Of_Phase = 1;
  Magnetic_Domain d;
  d.rotation = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  d.population[0] = 0.5f;
  m.Domain_Sets[0].domains = {d, d};
  pcr::Pat(1).Hkl = 10;
  Write_Phase_Report(1);
  units::Close(30);
  Pcr_Context().Code.clear();
  const auto out = Records(7);
  EXPECT_TRUE(Has(out, " => Magnetic Domains read for phase:  1"));
  EXPECT_EQ(Count(out, "      Matrix of Magnetic Domain #:"), 2);
  EXPECT_TRUE(Has(out, "                       1   0   0"));
  EXPECT_TRUE(Has(Records(8), " => Magnetic Domains read for phase:  1"));
  EXPECT_TRUE(Has(File_Lines("dom_mdom.hkl"), " => Calculations displayed only for the first cycle"));
}

}  // namespace
}  // namespace rivano
