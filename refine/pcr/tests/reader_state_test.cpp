// What the reader keeps per phase and per file: symmetry-mode tables of the phase that has
// the modes, restraint ends matched to the atoms of their phase, and nothing of one file
// left for the next.
#include <string>

#include <gtest/gtest.h>

#include "lib/symmetry/lattice_centring.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/tests/pcr_test_support.h"
#include "refine/pcr/reflection_sort.h"

namespace rivano {
namespace {

using testing::Msg;

std::string Head(int nph) {
  return "COMM state\n"
         " 0 7 " + std::to_string(nph) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
         " 0 0 1 0 1 0 0 0 0 1 0 0 0 0 0 0 0\n"
         " 1.54 1.54 0 40 8 0.91 0 0 0 0\n"
         " 1 0.1 1 1 1 1 10 0.02 120\n"
         " 0\n 0 0 0 0 0 0 1.54 0 0\n 0 0 0 0 0 0\n 0 0 0 0 0 0\n";
}
const std::string kPatternBlock =
    " 1.0 0.0 0.0 0 0 0 0\n 0 0 0 0 0 0\n 0.01 0 0.01 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
    " 5 6 7 90 90 90\n 0 0 0 0 0 0\n 1 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0 0\n";
// A phase of one Fe atom: plain (Jbt 0) or described by n polarisation vectors (Jbt 6).
std::string Fe_Phase(int vectors) {
  std::string s = "Fe phase\n " + std::string(vectors ? "1 0 0 0 0 0 6" : "1 0 0 0 0 0 0") + " 0 0 0 0 0 0 0 0\nP 1\n"
                  "Fe Fe 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\n";
  if (vectors) {
    s += "V_MODES " + std::to_string(vectors) + "\n";
    for (int v = 1; v <= vectors; ++v) s += " " + std::to_string(v) + " Fe GM1+ 1 0 0 1\n";
    s += "A_MODES " + std::to_string(vectors) + " " + std::to_string(vectors) + "\n";
    for (int v = 1; v <= vectors; ++v) s += " A" + std::to_string(v) + " 0.1 0\n";
  }
  return s + kPatternBlock;
}

class ReaderState : public testing::Pcr_Dir_Test {
 protected:
  void SetUp() override {
    Pcr_Dir_Test::SetUp();
    Data_Files({"a.dat"});
  }
  int Warnings(const std::string& text) const {
    int n = 0;
    for (const auto& l : sink_.lines) n += l.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(ReaderState, ModeTablesBelongToThePhaseThatHasModes) {
  // Modes in phase 2 only, and a later mode phase with more vectors than an earlier one.
  for (const std::string& text : {Head(2) + Fe_Phase(0) + Fe_Phase(2), Head(3) + Fe_Phase(1) + Fe_Phase(0) + Fe_Phase(3)}) {
    ASSERT_EQ(Read_Text(text), 0) << Msg(1) << "\n" << Msg(2);
    const std::string first = Text();
    ASSERT_EQ(Read_Text(first), 0) << Msg(1);
    EXPECT_EQ(Text(), first);
    EXPECT_TRUE(Mode_Blocks().Mode_Phase_Flag);
  }
  EXPECT_EQ(Modes_Of(1).N_vector_modes, 1);
  EXPECT_TRUE(Modes_Of(2).Vectors.empty());
  ASSERT_EQ(Modes_Of(3).Vectors.size(), 3u);
  EXPECT_EQ(Modes_Of(3).Vectors[2].Nm, 3);
  EXPECT_EQ(Pcr_Model_State().Phases[2].Furth, 3);
  // The next file without modes keeps none of them, nor the reflection counts of a run,
  // down to a single value left in the last phase.
  Reflection_Count()(2, 1) = 57;
  Modes_Of(16).States.back() = 5;
  Modes_Of(15).Max_Magnetic_Amplitude = 3.0f;
  ASSERT_EQ(Read_Text(Head(1) + Fe_Phase(0)), 0) << Msg(1);
  EXPECT_EQ(Reflection_Count()(2, 1), 0);
  EXPECT_FALSE(Mode_Blocks().Mode_Phase_Flag);
  for (int p = 1; p <= 3; ++p) {
    EXPECT_EQ(Modes_Of(p).N_vector_modes, 0);
    EXPECT_EQ(Modes_Of(p).N_amplitudes, 0);
    EXPECT_TRUE(Modes_Of(p).Amplitude_Names.empty());
  }
  for (int p = 1; p <= 16; ++p) EXPECT_TRUE(Modes_Of(p) == Phase_Modes{}) << "phase " << p;
}

TEST_F(ReaderState, RestraintEndsMatchTheAtomsOfTheirPhase) {
  // Phase 2 has atoms O1 and Fe; its restraints name Fe, O1, a label of phase 1 and one of
  // no phase.
  const std::string phase2 =
      "Second\n 2 3 1 0 0 0 0 0 0 0 0 0 0 0 0\nP 1\n"
      "O1 O 0.5 0.5 0.5 0.5 1 0 0 0 0\n 0 0 0 0 0\n"
      "Fe Fe 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\n" +
      kPatternBlock +
      "Fe     O1       1   0.00000   0.00000   0.00000   2.00000   0.01000\n"
      "Fe     Mn1      1   0.00000   0.00000   0.00000   2.00000   0.01000\n"
      "Zz     Fe       1   0.00000   0.00000   0.00000   2.00000   0.01000\n"
      "O1     Fe     O1       1   1  0.0 0.0 0.0  0.0 0.0 0.0  90.0 1.0\n";
  const std::string phase1 = "First\n 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nP 1\nMn1 Mn 0 0 0 0.5 1 0 0 0 0\n 0 0 0 0 0\n" +
                             kPatternBlock;
  ASSERT_EQ(Read_Text(Head(2) + phase1 + phase2), 0) << Msg(1) << "\n" << Msg(2);
  const Phase_Restraints& r = Restraints_Of(2);
  ASSERT_EQ(r.Distances.size(), 3u);
  // Run-wide numbers: Mn1 is atom 1, O1 atom 2, Fe atom 3.
  EXPECT_EQ(r.Distances[0].Atoms, (std::array<int, 2>{3, 2}));
  EXPECT_EQ(r.Distances[1].Atoms, (std::array<int, 2>{3, 0}));   // Mn1 is not an atom of phase 2
  EXPECT_EQ(r.Distances[2].Atoms, (std::array<int, 2>{0, 3}));
  ASSERT_EQ(r.Angles.size(), 1u);
  EXPECT_EQ(r.Angles[0].Atoms, (std::array<int, 3>{2, 3, 2}));
  EXPECT_EQ(Warnings("WARNING: the distance restraint atom Mn1 matches no atom of phase 2"), 1);
  EXPECT_EQ(Warnings("WARNING: the distance restraint atom Zz matches no atom of phase 2"), 1);
  EXPECT_EQ(Warnings("matches no atom"), 2);
  // Read again with the restraint ends renamed: no number of the first reading is kept.
  std::string renamed = Head(2) + phase1 + phase2;
  renamed.replace(renamed.find("Fe     O1 "), 10, "Xx     O1 ");
  ASSERT_EQ(Read_Text(renamed), 0) << Msg(1);
  EXPECT_EQ(Restraints_Of(2).Distances[0].Atoms, (std::array<int, 2>{0, 2}));
  // A restraint line that ends before its labels is a malformed line (blank labels would be
  // written back as a line that no longer reads).
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"Fe     Mn1      1   0.00000   0.00000   0.00000   2.00000   0.01000", "Fe"},
           {"O1     Fe     O1       1   1  0.0 0.0 0.0  0.0 0.0 0.0  90.0 1.0", "O1     Fe"}}) {
    std::string cut = Head(2) + phase1 + phase2;
    cut.replace(cut.find(from), from.size(), to);
    EXPECT_EQ(Read_Text(cut), 100) << to;
    EXPECT_EQ(Msg(1).rfind(" Missing atom label of a", 0), 0u) << Msg(1);
  }
}


TEST_F(ReaderState, QuirksThatStoredFilesRelyOn) {
  for (const char* title : {"COMM t", "comm t"}) {
    std::string text = Head(1) + Fe_Phase(0);
    text.replace(0, text.find('\n'), title);
    text.replace(text.find(" 40 8 0.91"), 10, " 40 2 0.91");
    ASSERT_EQ(Read_Text(text), 0) << Msg(1);
    // Wdt below 3 is read as 3, and written so.
    EXPECT_FLOAT_EQ(Pcr_Model_State().Head.Inst[0].Wdt, 3.0f);
    // Only "COMM" in capitals keeps the single-pattern form on writing.
    const bool single = std::string(title).rfind("COMM", 0) == 0;
    EXPECT_EQ(Text().find("\nNPATT ") == std::string::npos, single) << title;
  }
}

TEST_F(ReaderState, ShubnikovGroupTextSetsTheLatticeOfTheSymmetryModule) {
  // One centring and one anti-centring translation: three lattice points with the null one.
  // The file ends at the atom line, so the lattice left is the one the group text set.
  const std::string text = Head(1) + "Shubnikov\n 1 0 0 0 0 0 10 0 2 0 0 0 0 0 0\n"
                           "P2'  number: 3.3  <--Magnetic Space Group\n"
                           "N_Clat\n2 1 1 1\nCentring vectors\n 0.5 0.5 0\nAnti-Centring vectors\n 0 0 0.5\n"
                           "OP x,y,z,+1\nOP -x,y,-z,-1\n!Atom Typ\n";
  gemlat::Reset_Current_Lattice();
  EXPECT_EQ(Read_Text(text), -1) << Msg(1) << "\n" << Msg(2);
  EXPECT_EQ(gemlat::Current_Num_Lattice, 3);
  EXPECT_EQ(gemlat::Current_Lattice_Vectors[1], (gemlat::Vec3f{0.5f, 0.5f, 0.0f}));
  EXPECT_EQ(gemlat::Current_Lattice_Vectors[2], (gemlat::Vec3f{0.0f, 0.0f, 0.5f}));
  const Phase_Record& ph = Pcr_Model_State().Phases[0];
  EXPECT_EQ(ph.Space_Group.Num_Lattice, 3);
}

TEST_F(ReaderState, DataFileNamesBelongToTheirFile) {
  testing::Put_File("b.dat", "");
  // Two patterns named; the header alone (the file then ends).
  Read_Text("T\nNPATT 2 1 1\nW_PAT 1 1\n 1 0 0 0 0 0 0\n 0 7 0 0 0 0 0 0 0 0 0 0 0 0\n"
            " 0 7 0 0 0 0 0 0 0 0 0 0 0 0\na.dat\nb.dat\n 0 1 0 0 0 0\n 0 0 0 0 0 0 1 0 0 0 0\n"
            " 0 0 0 0 0 0 1 0 0 0 0\n");
  ASSERT_EQ(Pcr_Model_State().Head.Files[1].Data_Name, "b");
  // The next file has one pattern: the second name is gone, the first is the run's.
  ASSERT_EQ(Read_Text(Head(1) + Fe_Phase(0)), 0) << Msg(1);
  EXPECT_EQ(Pcr_Model_State().Head.Files[1].Data_Name, "");
  EXPECT_EQ(Pcr_Model_State().Head.Files[1].Data_Ext, "");
  EXPECT_EQ(Pcr_Model_State().Head.Files[0].Data_Name, "a");
}

}  // namespace
}  // namespace rivano

#include <memory>
#include <tuple>

namespace rivano {
namespace {

auto Fields(const Pattern_Instrument& x) {
  return std::tie(x.Lambda, x.Weight, x.Ratio_Sign, x.Bkpos, x.Wdt, x.Cthm, x.AsyLim, x.Rpolarz, x.muR, x.muR2,
                  x.Iabscor, x.Thmin, x.Step, x.Thmax, x.PSD, x.Sent0, x.Background_Position, x.Background_Refined,
                  x.Excluded, x.Extra_Pairs, x.Vary_Text, x.Fix_Text, x.Vary, x.Fix, x.Laue_Sets, x.Inc_Spect,
                  x.Abs_Model, x.Det_Eff, x.Delta_SinT_Lamb, x.Lambda_min, x.Lambda_max, x.Lambda_norm,
                  x.Intensity_Files, x.Histogram_File, x.Histogram_Wavelength, x.Multiphase, x.MORE,
                  x.Bank_Two_Theta, x.Dtt1_Total, x.Dtt2_Total, x.Dtt1t_Total, x.Dtt2t_Total, x.Fourier_Window,
                  x.Background_Profile_Count, x.Background_Profile_Codes);
}
bool Same(const Scattering_Entry& a, const Scattering_Entry& b) {
  return std::tie(a.Name, a.Dfp, a.Dfpp, a.Kind, a.Coeff, a.Table) == std::tie(b.Name, b.Dfp, b.Dfpp, b.Kind, b.Coeff, b.Table);
}
bool Same(const gemlat::Space_Group_Type& a, const gemlat::Space_Group_Type& b) {
  auto f = [](const gemlat::Space_Group_Type& g) {
    return std::tie(g.SG_Number, g.HM_Symbol, g.Hall_Symbol, g.Generalized_Hall_Symbol, g.CrystalSys, g.Laue_Class,
                    g.Point_Group, g.Table_Setting, g.Setting_Type, g.Hexagonal_Axes, g.Lattice_Letter,
                    g.Bravais_Symbol, g.Num_Lattice, g.Lattice_Vectors, g.Bravais_Text, g.Centre_Text, g.Centred,
                    g.Centre_Position, g.Num_Reduced_Ops, g.Multiplicity, g.Num_Generators, g.Operator_Texts,
                    g.Wyckoff.Num_Orbits, g.Asym_Unit);
  };
  if (!(f(a) == f(b)) || a.Operators.size() != b.Operators.size()) return false;
  for (std::size_t k = 0; k < a.Operators.size(); ++k)
    if (a.Operators[k].Rot != b.Operators[k].Rot || a.Operators[k].Tr != b.Operators[k].Tr) return false;
  for (std::size_t k = 0; k < gemlat::Max_Wyckoff_Orbits; ++k) {
    const gemlat::Wyckoff_Orbit_Type& x = a.Wyckoff.Orbits[k];
    const gemlat::Wyckoff_Orbit_Type& y = b.Wyckoff.Orbits[k];
    if (std::tie(x.Multp, x.Site, x.Num_Positions, x.Representative) != std::tie(y.Multp, y.Site, y.Num_Positions, y.Representative) ||
        !(x.Positions == y.Positions))
      return false;
  }
  return true;
}
bool Same(const Phase_Record& a, const Phase_Record& b) {
  auto f = [](const Phase_Record& p) {
    return std::tie(p.Nat, p.Jbt, p.Hel, p.Nvk, p.Furth, p.Last_Further_Slot, p.Domain_Set_Of_Phase, p.Phase_Inactive,
                    p.Structure_Fixed, p.Atom_Content_Indicator, p.Phase_Contribution, p.Irf, p.Constrained_Cell,
                    p.Propagation_Vectors, p.Propagation_Vector_Codes, p.Propagation_Vector_Numbers, p.Laue,
                    p.Table_Setting, p.Cell_Stored, p.Phase_Name, p.Mag_Only, p.Dis, p.Ang, p.Mom, p.Isy, p.Str,
                    p.More, p.Jvi, p.Jdi, p.Sol, p.Ter, p.N_Domains, p.ATZ, p.Minus_K, p.Max_dst, p.Max_ang,
                    p.Bvs_Request, p.N_cations, p.N_anions, p.Tolerance, p.Cation_Names, p.Anion_Names,
                    p.Space_Group_Symbol, p.Symmetry_Source, p.Magnetic_Group_Given, p.Magnetic_Symmetry_Below, p.Nsym);
  };
  auto cell = [](const gemlat::Cell_Type& c) {
    return std::tie(c.Lengths, c.Angles, c.Param_Codes, c.Lengths_Std, c.Angles_Std, c.Recip_Lengths, c.Recip_Angles,
                    c.GD, c.GR, c.Cr_Orth_cel, c.Orth_Cr_cel, c.BL_M, c.BL_Minv, c.Direct_Volume, c.Recip_Volume,
                    c.Cartesian_Frame);
  };
  auto pp = [](const Phase_Record::Per_Pattern& q) {
    return std::tie(q.Npr, q.Jtyp, q.Nsp_Ref, q.Ph_Shift, q.Pr, q.Brind, q.RMu, q.R_Bragg);
  };
  if (!(f(a) == f(b)) || !(cell(a.Cell) == cell(b.Cell)) || !Same(a.Space_Group, b.Space_Group)) return false;
  for (std::size_t q = 0; q < a.Pp.size(); ++q)
    if (!(pp(a.Pp[q]) == pp(b.Pp[q]))) return false;
  return true;
}
bool Same(const Atom_Record& a, const Atom_Record& b) {
  return std::tie(a.Label, a.Type, a.N_t, a.In, a.Fin, a.Spc, a.Mag, a.Vek, a.Comment, a.Nki, a.Dep, a.Dvek) ==
         std::tie(b.Label, b.Type, b.N_t, b.In, b.Fin, b.Spc, b.Mag, b.Vek, b.Comment, b.Nki, b.Dep, b.Dvek);
}

// The reading that builds the model leaves the records a file fills as they were built
// when it resets the model: so a reset of a model that files have filled must give them
// as built. Files of many
// kinds (patterns, phases, atoms, domains, cell limits, scattering tables) read one after
// the other, then a reset, against a model just built.
TEST_F(ReaderState, AResetGivesTheRecordsOfAModelJustBuilt) {
  Data_Files({"a.dat", "b.dat", "c.dat"});
  int read = 0;
  for (const char* name : {"multi_tof_ed_cw.pcr", "sxtal_domains.pcr", "magnetic_chiral.pcr", "laue.pcr",
                           "cw_single.pcr", "rigid_tls_monte_carlo.pcr", "symmetry_blocks.pcr"}) {
    const std::string text = testing::Get_File(std::string(RVS_TEST_DATA) + "/round_trip/" + name);
    ASSERT_FALSE(text.empty()) << name;
    read += Read_Text(text) == 0;
  }
  EXPECT_GE(read, 5);
  Pcr_Model& m = Pcr_Model_State();
  bool built_now = true;
  EXPECT_EQ(&Pcr_Model_State(built_now), &m);
  EXPECT_FALSE(built_now);
  Init_Phase_Pattern_Defaults();
  const auto built = std::make_unique<Pcr_Model>();
  for (std::size_t q = 0; q < m.Head.Inst.size(); ++q) {
    const Pattern_Instrument& a = m.Head.Inst[q];
    const Pattern_Instrument& b = built->Head.Inst[q];
    Pattern_Instrument expected = b;
    if (q == 0) {   // the reset's own start values of pattern 1
      expected.Lambda = {1.54056f, 1.54439f};
      expected.Weight = {1.0f, 0.5f};
    }
    EXPECT_TRUE(Fields(a) == Fields(expected)) << "pattern " << q + 1;
    ASSERT_EQ(a.Scattering.size(), b.Scattering.size()) << "pattern " << q + 1;
    for (std::size_t k = 0; k < a.Scattering.size(); ++k) EXPECT_TRUE(Same(a.Scattering[k], b.Scattering[k]));
  }
  for (std::size_t p = 0; p < m.Phases.size(); ++p) EXPECT_TRUE(Same(m.Phases[p], built->Phases[p])) << "phase " << p + 1;
  ASSERT_EQ(m.Atoms.size(), built->Atoms.size());
  for (std::size_t g = 0; g < m.Atoms.size(); ++g) EXPECT_TRUE(Same(m.Atoms[g], built->Atoms[g])) << "atom " << g + 1;
  for (std::size_t d = 0; d < m.Domain_Sets.size(); ++d) {
    const Magnetic_Domain_Set& a = m.Domain_Sets[d];
    const Magnetic_Domain_Set& b = built->Domain_Sets[d];
    EXPECT_TRUE(std::tie(a.chirality, a.twin, a.translations) == std::tie(b.chirality, b.twin, b.translations));
    EXPECT_EQ(a.domains.size(), b.domains.size());
  }
  for (std::size_t p = 0; p < m.Cell_Limit_Table.size(); ++p) {
    EXPECT_EQ(m.Cell_Limit_Table[p].Limit, built->Cell_Limit_Table[p].Limit);
    EXPECT_EQ(m.Cell_Limit_Table[p].Given, built->Cell_Limit_Table[p].Given);
  }
}

}  // namespace
}  // namespace rivano
