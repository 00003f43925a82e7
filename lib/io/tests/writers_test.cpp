#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/cif_reader.h"
#include "lib/io/cif_writers.h"
#include "lib/io/shelx_reader.h"
#include "lib/io/shelx_writer.h"
#include "lib/io/structure_files.h"
#include "lib/io/tests/io_test_support.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/symmetry/space_groups.h"

namespace gemlat {
namespace {

using io_test::Msg;
using io_test::T;

class Writers : public io_test::Files {
 protected:
  void SetUp() override {
    Files::SetUp();
    Set_Cell_From_Params({5.43212f, 5.43212f, 7.1f}, {90.0f, 90.0f, 90.0f}, cell, 'A');
    cell.Lengths_Std = {0.00031f, 0.00031f, 0.002f};
    Set_SpaceGroup("P 4/m m m", spg);
    Allocate_Atom_List(3, atoms);
    auto set = [&](int i, const char* label, const char* sfac, Vec3f x, float occ) {
      Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
      ftext::Assign(a.Label, label);
      ftext::Assign(a.Sfac_Symbol, sfac);
      a.X = x;
      a.Mult = Get_Site_Multiplicity(x, spg);
      a.Occ = occ * static_cast<float>(a.Mult) / static_cast<float>(spg.Multiplicity);
      a.Biso = 0.8f;
      a.Biso_Std = 0.05f;
    };
    set(0, "Ba1", "Ba", {0.0f, 0.0f, 0.0f}, 0.3f);
    set(1, "Sr1", "Sr", {0.0f, 0.0f, 0.0f}, 0.7f);
    set(2, "O1", "O", {0.5f, 0.0f, 0.25f}, 1.0f);
    Atom_Type& o = atoms.Atoms[2];
    ftext::Assign(o.Th_Type, "aniso");
    ftext::Assign(o.U_Type, "u_ij");
    o.U = {0.01f, 0.02f, 0.03f, 0.0f, 0.0f, 0.0f};
  }
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
};

std::string Line_Starting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& l : lines)
    if (l.starts_with(start)) return l;
  return "(none)";
}

TEST_F(Writers, StructuralCifReadsBack) {
  const std::string p = Path("form2.cif");
  Write_Cif_Template(p, 2, "my block  ", cell, spg, atoms);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  const auto lines = File_Lines(p);
  EXPECT_EQ(lines[0], std::string(66, '#'));
  // A block code is one token: the blank of the name became "_" (gemmi and PyCifRW refused
  // "data_my block").
  EXPECT_EQ(Line_Starting(lines, "data_"), "data_my_block");
  EXPECT_EQ(Line_Starting(lines, "_cell_length_a"), ftext::Fixed("_cell_length_a", 37) + "5.4321(3)");
  EXPECT_EQ(Line_Starting(lines, "_cell_angle_alpha"), ftext::Fixed("_cell_angle_alpha", 37) + "90.0000");
  EXPECT_EQ(Line_Starting(lines, "_symmetry_space_group_name_H-M"),
            ftext::Fixed("_symmetry_space_group_name_H-M", 37) + "'P 4/m m m'");
  EXPECT_EQ(Line_Starting(lines, "_cell_volume").size(), 45u);
  EXPECT_EQ(Line_Starting(lines, "# 6."), "# 6. CRYSTAL DATA");
  // the first two atoms share a site: their working occupancies are kept (0.3 and 0.7)
  EXPECT_EQ(Line_Starting(lines, " Ba1"), " Ba1  0.00000  0.00000  0.00000  0.0101(6)  0.30000 Uiso Ba  ");
  EXPECT_EQ(Line_Starting(lines, " Sr1").substr(0, 43), " Sr1  0.00000  0.00000  0.00000  0.0101(6) ");
  EXPECT_NE(Line_Starting(lines, " Sr1").find(" 0.70000 Uiso"), std::string::npos);
  EXPECT_EQ(Line_Starting(lines, " O1  0.01000"), " O1  0.01000  0.02000  0.03000  0.00000  0.00000  0.00000  O   ");

  Cell_Type c2;
  Space_Group_Type s2;
  Atom_List_Type a2;
  Read_Structure_File(p, c2, s2, a2, "cif");
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(s2.SG_Number, 123);
  EXPECT_FLOAT_EQ(c2.Lengths[0], 5.4321f);
  ASSERT_EQ(a2.N_Atoms, 3);
  EXPECT_NEAR(a2.Atoms[1].Occ, atoms.Atoms[1].Occ, 1e-6);
  EXPECT_EQ(a2.Atoms[2].Th_Type, "aniso");

  // form 3: no section heading; a blank block name
  Write_Cif_Template(p, 3, "", cell, spg, atoms);
  const auto l3 = File_Lines(p);
  EXPECT_EQ(Line_Starting(l3, "# 6."), "(none)");
  EXPECT_EQ(Line_Starting(l3, "data_"), "data_?");
}

// Block codes made of titles and file names: gemmi 0.5.7 and PyCifRW 4.4 read a block of
// each of these codes, and refuse a code with a blank, one longer than 75 characters and a
// bare "data_".
TEST(Cif_Block_Codes, OneTokenOfAtMost75Characters) {
  const struct {
    std::string text, code;
  } cases[] = {
      {"RUTILE OF OURS", "RUTILE_OF_OURS"},
      {"  tabs\tand   runs \r\n", "tabs_and_runs"},
      {"it's \"quoted\" # here", "it's_\"quoted\"_#_here"},
      {"Ruth\xc3\xa9nium oxide", "Ruth_nium_oxide"},
      {"a.b-c(1)/2", "a.b-c(1)/2"},
      {"", "?"},
      {" \t ", "?"},
      {std::string(80, 'x') + " y", std::string(75, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(Cif_Block_Code(c.text, "?"), c.code) << c.text;
  EXPECT_EQ(Cif_Block_Code("", "profile"), "profile");
}

TEST_F(Writers, SubmissionForms) {
  const std::string p = Path("form0.cif");
  for (int form : {0, 1}) {
    Write_Cif_Template(p, form, "test", cell, spg, atoms);
    const auto lines = File_Lines(p);
    EXPECT_EQ(lines[0], form == 0 ? std::string(78, '#') : "#" + std::string(77, '='));
    EXPECT_EQ(Line_Starting(lines, "_journal_year").find('?'), 37u);
    EXPECT_EQ(Line_Starting(lines, "_chemical_formula_sum").find('?'), 34u);
    EXPECT_EQ(Line_Starting(lines, "# 6."), form == 0 ? "# 6. CRYSTAL DATA" : "# 6. POWDER SPECIMEN AND CRYSTAL DATA");
    EXPECT_EQ(Line_Starting(lines, "_pd_spec_size_axial") != "(none)", form == 1);
    EXPECT_EQ(Line_Starting(lines, "_exptl_crystal_F_000") != "(none)", form == 0);
    EXPECT_EQ(lines.back(), "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
    EXPECT_EQ(lines[lines.size() - 2].size(), 78u);
    EXPECT_EQ(Line_Starting(lines, "data_test"), "data_test");
    // the structure still reads back from the second block
    Cell_Type c2;
    Space_Group_Type s2;
    Atom_List_Type a2;
    Read_Structure_File(p, c2, s2, a2, "cif");
    EXPECT_FALSE(Structure_IO_Error) << Msg();
    EXPECT_EQ(a2.N_Atoms, 3);
  }
  // A structure named "Global" is no second block of the name data_global (block names are
  // compared without case: both readers refused the file).
  Write_Cif_Template(p, 1, "Global", cell, spg, atoms);
  int blocks = 0;
  for (const std::string& l : File_Lines(p)) blocks += l.starts_with("data_") ? 1 : 0;
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(Line_Starting(File_Lines(p), "data_G"), "data_Global_structure");
}

// A structure without atoms wrote the atom-site names without a row: PyCifRW refused the
// structural form and gemmi the submission forms, where the geometry loops follow. No atom
// loop is written; every loop of the file has its row.
TEST_F(Writers, StructureWithoutAtomsHasNoAtomLoop) {
  atoms.N_Atoms = 0;
  const std::string p = Path("empty.cif");
  for (int form : {0, 1, 2}) {
    Write_Cif_Template(p, form, "empty", cell, spg, atoms);
    ASSERT_FALSE(Structure_IO_Error) << Msg();
    const auto lines = File_Lines(p);
    EXPECT_EQ(Line_Starting(lines, "    _atom_site_"), "(none)") << "form " << form;
    // every loop has a row after its names
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] != "loop_") continue;
      std::size_t j = i + 1;
      while (j < lines.size() && ftext::Trimmed_Left(lines[j]).starts_with("_")) ++j;
      EXPECT_TRUE(j < lines.size() && !ftext::Trimmed(lines[j]).empty()) << "form " << form << ", loop at line " << i + 1;
    }
  }
}

TEST_F(Writers, ChemicalOccupanciesAndNullMultiplicity) {
  atoms.Atoms[1].X = {0.0f, 0.0f, 0.5f};   // no longer on the first site
  atoms.Atoms[1].Mult = Get_Site_Multiplicity(atoms.Atoms[1].X, spg);
  atoms.Atoms[2].Mult = 0;                 // never placed in the group
  const std::string p = Path("occ.cif");
  Write_Cif_Template(p, 2, "occ", cell, spg, atoms);
  const auto lines = File_Lines(p);
  // Each site its chemical occupancy, whatever the first holds: a first site below full
  // scales nothing (Ba1 was written 1.00000 and Sr1 2.33333 once), and one above full
  // divides nothing either (Ba1 2 and Sr1 1 were written 1 and 0.5).
  EXPECT_NE(Line_Starting(lines, " Ba1").find(" 0.30000 Uiso"), std::string::npos);
  EXPECT_NE(Line_Starting(lines, " Sr1").find(" 0.70000 Uiso"), std::string::npos);
  atoms.Atoms[0].Occ *= 2.0f / 0.3f;
  atoms.Atoms[1].Occ *= 1.0f / 0.7f;
  Write_Cif_Template(p, 2, "occ", cell, spg, atoms);
  const auto over = File_Lines(p);
  EXPECT_NE(Line_Starting(over, " Ba1").find(" 2.00000 Uiso"), std::string::npos);
  EXPECT_NE(Line_Starting(over, " Sr1").find(" 1.00000 Uiso"), std::string::npos);
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
    EXPECT_EQ(l.find("INF"), std::string::npos) << l;
  }
  for (Atom_Type& a : atoms.Atoms) a.Occ = 0.0f;
  Write_Cif_Template(p, 2, "occ", cell, spg, atoms);
  for (const std::string& l : File_Lines(p)) EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
}

// The sof of SHELX with the decimals the chemical occupancy needs: 1/48 on a site of 1 in 48
// was 10.02083, which reads as 0.99984 of the site.
TEST(Shelx_Sof, DigitsTheChemicalOccupancyNeeds) {
  const struct {
    float occ;
    double factor;
    int width;
    const char* text;
  } cases[] = {
      {1.0f / 48.0f, 48.0, 12, "  10.0208333"}, {0.125f, 8.0, 12, "    10.12500"},   {0.13125f, 8.0, 12, "    10.13125"},
      {0.015625f, 16.0, 12, "   10.015625"},  {1.0f, 48.0, 12, "    11.00000"},    {1.0f / 3.0f, 3.0, 12, "   10.333333"},
      {1.0f / 48.0f, 48.0, 11, " 10.0208333"},  {1.0f / 192.0f, 192.0, 11, " 10.0052083"},  // one blank kept
      {0.5f, 0.0, 12, "    10.50000"},                                                       // no factor: 1
  };
  for (const auto& c : cases) {
    const std::string t = Shelx_Sof_Field(c.occ, c.factor, c.width);
    EXPECT_EQ(t, c.text) << c.occ << " " << c.factor;
    // Read back as SHELX does (sof - 10), the chemical occupancy to its fifth decimal where
    // the width allows the digits.
    const double back = (std::stod(t) - 10.0) * (c.factor > 0 ? c.factor : 1.0);
    if (c.width >= 12 || c.factor < 100) EXPECT_NEAR(back, c.occ * (c.factor > 0 ? c.factor : 1.0), 5e-6) << t;
  }
}

TEST_F(Writers, OpenFilesAreNotClobbered) {
  // unit 61 holds another file: it must keep its content and stay open
  const std::string other = Make("other.txt", "keep me\n");
  ASSERT_EQ(units::Open(61, other, {.status = "old", .action = "read"}), 0);
  const std::string p = Make("profile.cif", "old content\n");
  // the target itself is open on unit 33: it is closed and rewritten
  ASSERT_EQ(units::Open(33, p, {.status = "old", .action = "read"}), 0);
  Write_Cif_Powder_Profile(p, 0);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_TRUE(units::Inquire_Unit(61).opened);
  EXPECT_FALSE(units::Inquire_Unit(33).opened);
  std::string rec;
  ASSERT_EQ(units::Read_Record(61, rec), 0);
  EXPECT_EQ(rec, "keep me");
  auto lines = File_Lines(p);
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[0], "data_profile");
  EXPECT_EQ(lines[2], "_pd_block_id      ?");
  EXPECT_EQ(lines[12], "?     ?     ?     ?     ?     ?     ?");
  for (int k : {14, 15, 16}) EXPECT_EQ(lines[static_cast<std::size_t>(k)].size(), 78u);
  Write_Cif_Powder_Profile(p, 1);
  EXPECT_EQ(File_Lines(p)[2], "_pd_block_id         1");
  Write_Cif_Powder_Profile(p, 1000);
  EXPECT_EQ(File_Lines(p)[2], "_pd_block_id       ***");
  // a file that cannot be written is reported and nothing is left behind
  Write_Cif_Powder_Profile(Path("no_such_dir/x.cif"), 0);
  EXPECT_TRUE(Structure_IO_Error);
}

TEST_F(Writers, ShelxTemplate) {
  const std::string p = Path("t.ins");
  Space_Group_Type c2c;
  Set_SpaceGroup("C 1 2/c 1", c2c);
  Write_Shx_Template(p, 2, "", 0.71073f, 4, cell, c2c, atoms);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  auto lines = File_Lines(p);
  EXPECT_EQ(lines[0], "TITL ");
  EXPECT_EQ(lines[1], "CELL  0.71073   5.4321   5.4321   7.1000 90.000 90.000 90.000");
  EXPECT_EQ(lines[2], "ZERR   4       0.0003  0.0003  0.0020  0.000  0.000  0.000");
  EXPECT_EQ(lines[3], "LATT  7");
  EXPECT_EQ(lines[4].size(), 55u);
  EXPECT_EQ(Line_Starting(lines, "Ba1 "), "Ba1   0    0.00000    0.00000    0.00000   10.01875");
  EXPECT_EQ(lines.back(), "END ");
  // read back: cell, group and the three atoms
  Cell_Type c;
  Space_Group_Type s;
  Atom_List_Type a;
  Read_Structure_File(p, c, s, a, "shx");
  EXPECT_EQ(s.Multiplicity, 8);
  EXPECT_FLOAT_EQ(c.Lengths[2], 7.1f);
  EXPECT_EQ(a.N_Atoms, 0);   // type 0 is no SFAC type: the atoms wait for SFAC to be filled

  Space_Group_Type p1, off;
  Set_SpaceGroup("P 1", p1);
  Write_Shx_Template(p, 3, "x", 1.0f, 1000, cell, p1, atoms);
  lines = File_Lines(p);
  EXPECT_EQ(lines[2].substr(5, 3), "***");
  EXPECT_EQ(lines[3], "LATT -1");
  EXPECT_EQ(lines[4], "SFAC ");
  EXPECT_EQ(lines[6], "HKLF 4");
  off = p1;
  off.Centred = 0;
  Write_Shx_Template(p, 2, "x", 1.0f, 1, cell, off, atoms);
  lines = File_Lines(p);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], " ERROR: Origin not at -1 ");
}

}  // namespace
}  // namespace gemlat
