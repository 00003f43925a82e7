/*
 * Checks the atom tables of the run report: which table a phase gets from Jbt, Isy and Nat, the
 * rows and extra lines written per atom, and the site symmetry blocks. The fixture keeps one phase
 * in the shared model, opens units 3 (symmetry file) and 7 (listing) in a temporary folder, and
 * turns a stop into an exception. A case adds atoms, calls a writer, then Collect, which moves the
 * unit files into out, where the searches by line start look. Some loops call SetUp and TearDown
 * themselves to start afresh.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "platform/os/stop.h"
#include "platform/units/tests/temp_dir.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/atom_extra_lines.h"
#include "refine/model/atom_sites.h"
#include "refine/run/atom_tables.h"
#include "refine/run/site_symmetry_report.h"

namespace rivano {
namespace {

struct Stopped {};

// A model of one phase whose atoms the tests fill, units 3 and 7 on files of a fresh folder.
class Atom_Table_Test : public units_test::Temp_Dir_Test {
 protected:
  Atom_Table_Test() : Temp_Dir_Test("rvs_atoms_") {}
  std::map<int, std::vector<std::string>> out;
  Capture_Sink screen;
  void SetUp() override {
    units_test::Temp_Dir_Test::SetUp();
    Init_Phase_Pattern_Defaults();
    Reset_Atom_Sections();
    Pcr_Model_State().Head.Nph = 1;
    Pcr_Model_State().Head.Sym = 0;
    // P -1 has two operators, so a general position has multiplicity 2 and an inversion centre 1;
    // a case that needs another group replaces it.
    Group("P -1");
    for (int u : {3, 7}) ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
    Set_Message_Sink(&screen);
    osys::Set_Stop_Hook([](int) { throw Stopped{}; });
  }
  void TearDown() override {
    osys::Set_Stop_Hook(nullptr);
    Set_Message_Sink(nullptr);
    for (int u : {3, 7}) units::Close(u);
    units_test::Temp_Dir_Test::TearDown();
  }
  Phase_Record& Ph() { return Pcr_Model_State().Phases[0]; }
  void Group(const char* symbol) { gemlat::Set_SpaceGroup(symbol, Ph().Space_Group); }
  // Appends to the phase: Nat is raised first and the new Nat is the atom's number, counted from
  // 1. Slots 1 to 3 take the position, 4 a fixed 0.5 and 5 the occupation. The returned reference
  // points into the model, so a case can set further fields before writing the table.
  Atom_Record& Add_Atom(const std::string& label, const std::string& type, float x, float y, float z, float occ = 1.0f) {
    const int g = ++Ph().Nat;
    Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(g - 1)];
    a.Label = label;
    a.Type = type;
    auto& ap = Pcr_Model_State().Atom_Parameters;
    ap.V(g, 1) = x;
    ap.V(g, 2) = y;
    ap.V(g, 3) = z;
    ap.V(g, 4) = 0.5f;
    ap.V(g, 5) = occ;
    return a;
  }
  // Closing a unit brings its lines to the file before it is read. The file is then removed and
  // opened again, so the next Collect finds just what was written in between.
  void Collect() {
    out.clear();
    for (int u : {3, 7}) {
      units::Close(u);
      std::ifstream in("unit" + std::to_string(u) + ".txt");
      for (std::string l; std::getline(in, l);) out[u].push_back(l);
      std::filesystem::remove("unit" + std::to_string(u) + ".txt");
      ASSERT_EQ(units::Open(u, "unit" + std::to_string(u) + ".txt"), 0);
    }
  }
  // Lines of the unit beginning with the text, in order.
  std::vector<std::string> Starting(int unit, const std::string& head) {
    std::vector<std::string> r;
    for (const auto& l : out[unit])
      if (l.rfind(head, 0) == 0) r.push_back(l);
    return r;
  }
  bool Has(int unit, const std::string& line) {
    for (const auto& l : out[unit])
      if (l == line) return true;
    return false;
  }
  int Index_Of(int unit, const std::string& head) {
    for (std::size_t k = 0; k < out[unit].size(); ++k)
      if (out[unit][k].rfind(head, 0) == 0) return static_cast<int>(k);
    return -1;
  }
};

// The table kind depends on more than Jbt: Jbt 1 gives the magnetic table with Isy 0 but the
// default one with Isy 2.
TEST_F(Atom_Table_Test, TableOfEachPhaseModel) {
  struct Case {
    int jbt, isy, nat;
    Atom_Table_Kind kind;
  };
  const Case cases[] = {
      {0, 0, 1, Atom_Table_Kind::Default},     {2, 0, 1, Atom_Table_Kind::Default},
      {-2, 0, 0, Atom_Table_Kind::None},       {-3, 0, 4, Atom_Table_Kind::None},
      {3, 0, 0, Atom_Table_Kind::None},        {6, 0, 1, Atom_Table_Kind::Default},
      {1, 2, 1, Atom_Table_Kind::Default},     {4, 0, 1, Atom_Table_Kind::Rigid_Body},
      {-10, 0, 1, Atom_Table_Kind::Nuclear_Magnetic}, {15, 0, 1, Atom_Table_Kind::Modulated},
      {1, 0, 1, Atom_Table_Kind::Magnetic},    {-5, 0, 1, Atom_Table_Kind::Magnetic},
      {7, 0, 1, Atom_Table_Kind::Magnetic},
  };
  for (const Case& c : cases) {
    Ph().Jbt = c.jbt;
    Ph().Isy = c.isy;
    Ph().Nat = c.nat;
    EXPECT_EQ(Atom_Table_Of_Phase(1), c.kind) << "Jbt " << c.jbt << " Isy " << c.isy << " Nat " << c.nat;
  }
}

// The end of the header and the start of the second line depend on the phase: Jbt -1 ends in Momr
// with Hel 0 and in Mr with Hel 2, where the Imm mark also gives way to blanks.
TEST_F(Atom_Table_Test, MagneticHeadersAndSecondLinePrefix) {
  struct Case {
    int jbt, isy, hel;
    std::string header, prefix;
  };
  const Case cases[] = {
      {1, 0, 0, " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr", " Imm-> "},
      {1, -2, 0, " Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1", "       "},
      {-1, 0, 0, " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr", " Imm-> "},
      {-1, 0, 2, " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr ", "       "},
      {5, -2, 0, " Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom", "P9-15->"},
  };
  for (const Case& c : cases) {
    SetUp();
    Ph().Jbt = c.jbt;
    Ph().Isy = c.isy;
    Ph().Hel = c.hel;
    // One vector in the phase and Vek 1 on the atom keep the vector number in range, and it is
    // then marked in Used_Vector as {1}.
    Ph().Nvk = 1;
    Atom_Record& a = Add_Atom("Fe1", "MFE3", 0.1f, 0.2f, 0.3f);
    a.Mag = 1;
    a.Vek = 1;
    Write_Atom_Table(1);
    Collect();
    SCOPED_TRACE("Jbt " + std::to_string(c.jbt));
    EXPECT_EQ(Starting(7, c.header).size(), 1u);
    EXPECT_EQ(Has(7, " => Initial parameters (Ci-> Coefficients of basis vectors) ==>"), c.isy == -2 && c.jbt == 1);
    // Row, codes, prefixed second line, codes.
    ASSERT_EQ(Starting(7, "Fe1").size(), 1u);
    EXPECT_EQ(Starting(7, "Codes: ").size(), 2u);
    const int codes = Index_Of(7, "Codes: ");
    ASSERT_GT(codes, 0);
    // The line after the first codes line is the atom's second parameter line; the expected
    // prefixes are 7 characters long, hence the cut.
    EXPECT_EQ(out[7][static_cast<std::size_t>(codes + 1)].substr(0, 7), c.prefix);
    EXPECT_EQ(Pcr_Model_State().Phases[0].Space_Group.Multiplicity, 2);
    EXPECT_EQ(Atom_Site_Data().Mult[0], 2);
    EXPECT_EQ(Atom_Section_Data().Used_Vector[0], std::vector<int>{1});
    TearDown();
  }
}

// A magnetic atom pointing at a propagation vector its phase does not have stops the run
// with a message instead of marking a vector past the end of the phase's list.
TEST_F(Atom_Table_Test, PropagationVectorOutOfRangeStops) {
  Ph().Jbt = 1;
  Ph().Nvk = 1;
  Atom_Record& a = Add_Atom("Mn1", "MMN2", 0.0f, 0.0f, 0.0f);
  a.Mag = 1;
  a.Vek = 3;
  EXPECT_THROW(Write_Atom_Table(1), Stopped);
  ASSERT_FALSE(screen.lines.empty());
  EXPECT_NE(screen.lines.back().find("Propagation vector of atom Mn1"), std::string::npos);
  ASSERT_EQ(screen.boxes.size(), 1u);
  EXPECT_TRUE(Atom_Section_Data().Used_Vector[0].empty());

  // With In = 0 the vector number is not used and nothing stops.
  a.Mag = 0;
  EXPECT_NO_THROW(Write_Atom_Table(1));
}

TEST_F(Atom_Table_Test, NuclearMagneticMultipoleAtomAndOccupation) {
  Ph().Jbt = 10;
  Pcr_Model_State().Head.Sym = 1;
  Atom_Record& a = Add_Atom("Cu1", "MULT", 0.0f, 0.0f, 0.0f, 0.5f);
  a.N_t = 4;
  a.Spc = 1;
  Local_Frame_Record f;
  f.By_Atoms = -1;
  f.Frame_Line = "O1 O2 Cu1 O3   ";
  f.Exponents = {2, 2, 4, 4, 4, 4};
  Atom_Section_Data().Frames[0].push_back(f);
  Add_Atom("O1", "O", 0.1f, 0.2f, 0.3f, 1.0f);
  Write_Atom_Table(1);
  Collect();
  EXPECT_EQ(Starting(7, "Formf: ").size(), 5u);
  const int echo = Index_Of(7, " Scattering density approximated by multipolar development ");
  ASSERT_GT(echo, Index_Of(7, "Formf: "));
  EXPECT_TRUE(Has(7, " -> V1 V2  Atoms 1->4 : O1 O2 Cu1 O3"));
  EXPECT_EQ(Starting(7, " Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):").size(), 1u);
  // Cu1 sits on an inversion centre (Mult 1 of 2), O1 in the general position.
  EXPECT_EQ(Atom_Site_Data().Mult[0], 1);
  EXPECT_EQ(Atom_Site_Data().Mult[1], 2);
  ASSERT_EQ(Atom_Site_Data().Normalised_Occupation.size(), 2u);
  // The two occupations come out alike once scaled by the site: 0.5 times 2 over 1 for Cu1 and 1.0
  // times 2 over 2 for O1, both 1.0.
  EXPECT_FLOAT_EQ(Atom_Site_Data().Normalised_Occupation[0], 1.0f);
  EXPECT_FLOAT_EQ(Atom_Site_Data().Normalised_Occupation[1], 1.0f);
  // The symmetry file gets one block per atom.
  EXPECT_EQ(Starting(3, "  -> Information on Atom: ").size(), 2u);
  // O1 alone is in a general position; Cu1 has a site group of order 2 and gets an operator list
  // instead.
  EXPECT_EQ(Starting(3, "     The above atom is in a general position").size(), 1u);
}

// The same N_t does not mean the same lines in the three tables: 5 gives betas and two form-factor
// lines in the default table and a magnetic line alone in the modulated one.
TEST_F(Atom_Table_Test, ExtraLinesByNtAndTable) {
  struct Case {
    Atom_Table_Model table;
    int nt;
    std::vector<std::string> heads;   // the first word of each extra line
  };
  const std::string M = "Mag Par ", B = "Betas: ", F = "Formf: ";
  const Case cases[] = {
      {Atom_Table_Model::Default, 5, {B, F, F}},
      {Atom_Table_Model::Default, -2, {B}},
      {Atom_Table_Model::Default, 1, {}},
      {Atom_Table_Model::Nuclear_Magnetic, 3, {M, B}},
      {Atom_Table_Model::Nuclear_Magnetic, 5, {B, F, F}},
      {Atom_Table_Model::Modulated, 3, {M}},
      {Atom_Table_Model::Modulated, 5, {M}},
      {Atom_Table_Model::Modulated, 4, {F, F}},
      {Atom_Table_Model::Modulated, 0, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    Add_Atom("Zn1", "ZN", 0.1f, 0.2f, 0.3f).N_t = c.nt;
    Write_Atom_Extra_Lines(1, c.table);
    Collect();
    std::vector<std::string> heads;
    // Codes lines are passed over, and the rest is cut to its heading: 8 characters for Mag Par, 7
    // for the other two.
    for (const auto& l : out[7])
      if (l.rfind("Codes: ", 0) != 0) heads.push_back(l.substr(0, l.rfind(M, 0) == 0 ? 8 : 7));
    EXPECT_EQ(heads, c.heads) << "N_t " << c.nt;
    // With the codes lines counted again, {B, F, F} must give 6 lines, so nothing else is written.
    EXPECT_EQ(out[7].size(), 2 * c.heads.size()) << "every line has its codes line";
    TearDown();
  }
}

TEST_F(Atom_Table_Test, HarmonicsRecordKinds) {
  Atom_Record& a = Add_Atom("S1", "SASH", 0.1f, 0.2f, 0.3f);
  a.N_t = 4;
  a.Spc = 1;
  Sash_Record r;
  // abcd is no kind the writer has an index list for, so the kind is echoed but no Indices line
  // follows even with N = 2.
  r.Kind = "abcd";
  r.N = 2;
  Atom_Section_Data().Sash[0].push_back(r);
  Write_Atom_Extra_Lines(1, Atom_Table_Model::Default);
  Collect();
  EXPECT_EQ(Starting(7, "Symmetry Adapted Spherical Harmonics: abcd").size(), 1u);
  // The caption's index plus 4 is the end of the listing, so exactly three lines, the matrix rows,
  // come after it.
  EXPECT_EQ(Index_Of(7, "Transformation matrix to local cartesian axes: ") + 4, static_cast<int>(out[7].size()));
  EXPECT_TRUE(Starting(7, "Indices of").empty());

  Atom_Section_Data().Sash[0][0].Kind = "ylmp";
  Atom_Section_Data().Sash[0][0].N = 0;
  Write_Atom_Extra_Lines(1, Atom_Table_Model::Default);
  Collect();
  EXPECT_TRUE(Has(7, "Indices of ylmp (l,m,p): "));
  // The default table has no density echo.
  EXPECT_TRUE(Starting(7, " Scattering density").empty());
}

TEST_F(Atom_Table_Test, ModulatedTableWithWaves) {
  Ph().Jbt = 15;
  Atom_Record& a = Add_Atom("Na1", "NA", 0.1f, 0.2f, 0.3f);
  a.N_t = 3;
  // Two waves are declared, and two depla lines are expected for them; the unused places of Dep
  // and Dvek stay 0.
  a.Nki = 2;
  a.Dep = {1, 2, 0, 0, 0, 0};
  a.Dvek = {1, 1, 0, 0, 0, 0};
  Write_Atom_Table(1);
  Collect();
  EXPECT_TRUE(Has(7, " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod   Mult "));
  EXPECT_EQ(Starting(7, "Mag Par ").size(), 1u);
  EXPECT_TRUE(Starting(7, "Betas: ").empty());
  EXPECT_EQ(Starting(7, "depla: ").size(), 2u);
}

TEST_F(Atom_Table_Test, RigidBodyAnglesAndEmptyTables) {
  Ph().Jbt = 4;
  Atom_Record& a = Add_Atom("C1", "C", 0.1f, 0.2f, 0.3f);
  a.Vek = 0;   // no group: the angles stay in degrees
  auto& ap = Pcr_Model_State().Atom_Parameters;
  ap.V(1, 7) = 90.0f;
  Write_Atom_Table(1);
  Collect();
  EXPECT_FLOAT_EQ(ap.V(1, 7), 90.0f);
  EXPECT_EQ(Starting(7, " P9--> ").size(), 1u);
  EXPECT_TRUE(Starting(7, "WARNING!").empty());

  // A group head converts its angles once, however often the table is written.
  a.Vek = 1;
  a.Mag = 0;
  Write_Atom_Table(1);
  Write_Atom_Table(1);
  // 90 degrees is 1.5707964 radians; a second conversion would have left about 0.0274.
  EXPECT_NEAR(ap.V(1, 7), 1.5707964f, 1e-6f);

  // Headers with no rows.
  for (int jbt : {1, 10, 15, 4}) {
    SetUp();
    Ph().Jbt = jbt;
    Write_Atom_Table(1);
    Collect();
    EXPECT_TRUE(Has(7, " => Initial parameters ==>")) << jbt;
    EXPECT_TRUE(Starting(7, "Codes: ").empty()) << jbt;
    TearDown();
  }
}

TEST_F(Atom_Table_Test, MultipleCellTransformation) {
  Ph().Jbt = 1;
  Ph().Jdi = -2;
  Atom_Section_Data().Transform[0].M = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Atom_Section_Data().Transform[0].T = {0.5f, 0, 0};
  Write_Atom_Table(1);
  Collect();
  const int k = Index_Of(7, " => Transformation Matrix for Multiple Cell coordinate calculations: ");
  ASSERT_GE(k, 0);
  // The caption, the line on the convention and three matrix rows make 5, and with no atoms
  // nothing comes after them.
  ASSERT_EQ(out[7].size(), static_cast<std::size_t>(k + 5));
  EXPECT_EQ(out[7][static_cast<std::size_t>(k + 1)],
            "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t  ");
  EXPECT_EQ(out[7][static_cast<std::size_t>(k + 2)], "       2.00000   0.00000   0.00000        0.50000");
}

TEST_F(Atom_Table_Test, SiteSymmetryBlocks) {
  Group("P 2/m");
  Pcr_Model_State().Head.Sym = 1;
  Pcr_Model_State().Head.Aut = false;
  // y = 0 lies on the mirror of P 2/m: of the 4 general positions 2 remain, and the site group has
  // order 2, hence a single Operator 2 line below.
  Add_Atom("Ba1", "BA", -0.25f, 0.0f, 0.3f);   // on the mirror
  Add_Atom("O1", "O", 0.1f, 0.2f, 0.3f);
  for (int g : {1, 2}) {
    // The block prints the stored multiplicity, so this must come before the writer.
    Store_Site_Multiplicity(1, g, g, true);
    Write_Atom_Site_Symmetry(1, g);
  }
  Collect();
  const auto info = Starting(3, "  -> Information on Atom: ");
  ASSERT_EQ(info.size(), 2u);
  EXPECT_NE(info[0].find(" at position:   -0.25000"), std::string::npos) << info[0];
  EXPECT_NE(info[0].find("Multiplicity:    2"), std::string::npos);
  EXPECT_EQ(Starting(3, "     List of symmetry operators").size(), 1u);
  EXPECT_EQ(Starting(3, "     Operator  2: ").size(), 1u);
  EXPECT_TRUE(Starting(3, "     Codes for").empty());
  // The orbit is reduced to the cell: -0.25 becomes 0.75.
  const auto orbit = Starting(3, "         Ba1(  1)");
  ASSERT_EQ(orbit.size(), 1u);
  EXPECT_NE(orbit[0].find("0.75000"), std::string::npos) << orbit[0];
  EXPECT_EQ(Starting(3, "         O1(").size(), 4u);

  // With automatic constraints the special position gets its codes lines.
  Pcr_Model_State().Head.Aut = true;
  // Collect has emptied the file, so the two codes lines counted next come from this call:
  // coordinates and betas.
  Write_Atom_Site_Symmetry(1, 1);
  Collect();
  EXPECT_EQ(Starting(3, "     Codes for").size(), 2u);

  // Sym = 0: the symmetry file stays empty.
  Pcr_Model_State().Head.Sym = 0;
  // Both writers look at Sym themselves, so calling them directly must leave unit 3 empty.
  Write_Phase_Site_Symmetry_Header(1);
  Write_Atom_Site_Symmetry(1, 2);
  Collect();
  EXPECT_TRUE(out[3].empty());
}

}  // namespace
}  // namespace rivano
