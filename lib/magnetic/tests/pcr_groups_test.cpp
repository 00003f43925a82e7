// Magnetic groups from the Shubnikov-group lines of a control file.
#include <gtest/gtest.h>

#include <vector>

#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

using namespace gemlat;

namespace {

// Feeds short control-file fragments held in memory to Read_Magnetic_Group_Pcr and checks the
// record it fills. One layout gives counts, vectors and operators, which are expanded to the full
// operator list; the other gives a symbol and a setting change, and the group comes from the
// magnetic database. Failures show in the shared Mag_Error and Mag_Error_Message, so the tests
// look at these before they compare the record. The last test turns operator texts into moment
// texts without a group.
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

// Every line gets a width of 256 characters through Fixed, so the reader sees fixed-width text
// with trailing blanks, not bare literals.
std::vector<std::string> Lines(std::initializer_list<const char*> l) {
  std::vector<std::string> v;
  for (const char* s : l) v.push_back(ftext::Fixed(s, 256));
  return v;
}

// RIVANO must point to the suite's folder for the database layout to find its data. The error
// state is global, so it is cleared here or a failure would carry over into the next test.
struct Pcr : ::testing::Test {
  void SetUp() override {
    osys::Set_Env("RIVANO", RVS_SUITE_DIR);
    Reset_Magnetic_Error();
  }
};

// The counts 4 2 1 1 announce four SYMM lines, an inversion centre, one centring vector and one
// anti-centring vector. The line starting with "!" and the text after "!" in a SYMM line are
// remarks and must not end up in an operator.
const std::vector<std::string> kExplicit = Lines({
    "Pn'ma'   number: 62.448   <--Magnetic Space Group Symbol (BNS symbol & number)",
    "Transform to standard:  a,b,c;0,0,0   ",
    "Parent Space Group: Pnma  IT_number:   62",
    "Transform from Parent:   a,b,c;0,0,0",
    "  Nsym  Cen  N_Clat  N_Ant",
    "   4  2  1  1",
    " Centring vectors",
    "  0.5 0.5 0.0",
    " Anti-Centring vectors",
    "  0.0 0.0 0.5",
    "! the reduced set",
    "SYMM  x,y,z  u,v,w  +1",
    "SYMM  -x,-y,z  -u,-v,w +1   ! twofold along c",
    "SYMM  -x,y,-z  u,-v,w -1",
    "SYMM  x,-y,-z  -u,v,w -1",
});

TEST_F(Pcr, ExplicitLayout) {
  Magnetic_Space_Group_Type g;
  // The two numbers are the first and last line to read, counted from 1 and both included. The
  // mode is written "PCR" here and "pcr" below: its case does not matter.
  Read_Magnetic_Group_Pcr(kExplicit, 1, static_cast<int>(kExplicit.size()), g, "PCR");
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(T(g.BNS_Symbol), "Pn'ma'");
  EXPECT_EQ(T(g.BNS_Number), "62.448");
  EXPECT_EQ(T(g.Parent_Symbol), "Pnma");
  EXPECT_EQ(g.Parent_Number, 62);
  EXPECT_EQ(T(g.Trn_From_Parent), "a,b,c;0,0,0");
  EXPECT_EQ(g.Magnetic_Kind, 4);
  EXPECT_EQ(g.Centred, 2);
  EXPECT_EQ(g.Num_Ops, 4);
  // The 2 in the brackets is the zero translation plus the listed centring vector, the 1 is the
  // anti-centring vector. This is an ASSERT because the checks below index operators up to 18.
  ASSERT_EQ(g.Multip, 24);   // 4 x 2 x (2 + 1)
  EXPECT_FALSE(g.Mxyz_Texts);
  EXPECT_EQ(T(g.Msymop_Text[2]), "u,-v,w");
  EXPECT_EQ(g.Msym_Ops[2].Phase, -1.0f);
  // 5-8: the inverted copies; 9-16: centred copies of 1-8; 17-24: anti-centred copies.
  EXPECT_EQ(T(g.Symop_Text[4]), "-x,-y,-z");
  // Moments are axial vectors: inversion has R = -1 and det(R) = -1, so det(R) R is the identity
  // and the moment rotation stays that of operator 1.
  EXPECT_EQ(g.Msym_Ops[4].Rot, g.Msym_Ops[0].Rot);
  EXPECT_EQ(T(g.Symop_Text[8]), "x+1/2,y+1/2,z");
  EXPECT_EQ(T(g.Symop_Text[12]), "-x+1/2,-y+1/2,-z");
  // Index 18 is the third operator of the block that starts at 16: -x,y,-z with (0,0,1/2) added.
  EXPECT_EQ(T(g.Symop_Text[18]), "-x,y,-z+1/2");
  EXPECT_EQ(g.Msym_Ops[18].Phase, 1.0f);   // a primed operator anti-translated
  // The anti-translation reverses the moment: u,-v,w of operator 3 becomes -u,v,-w, and its sign
  // becomes (-1)(-1) = +1.
  EXPECT_EQ(T(g.Msymop_Text[18]), "-u,v,-w");
}

TEST_F(Pcr, ExplicitLayoutForms) {
  // Without centring lines and with the moment derived from the operator (two words).
  const auto derived = Lines({"P2'  number: 3.3  <--Magnetic Space Group", "N_Clat", "2 1 0 0", "OP x,y,z,+1",
                              "OP -x,y,-z,-1"});
  Magnetic_Space_Group_Type g;
  Read_Magnetic_Group_Pcr(derived, 1, 5, g, "pcr");
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  // The counts line lists 0 centring vectors, yet Num_Lat is 1 because the zero translation is
  // counted.
  EXPECT_EQ(g.Num_Lat, 1);
  EXPECT_EQ(g.Multip, 2);
  // The moment rotation is theta det(R) R. For -x,y,-z, det(R) = +1 and theta = -1, which gives
  // diag(1,-1,1).
  EXPECT_EQ(g.Msym_Ops[1].Rot, (Mat3i{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(g.Msym_Ops[1].Phase, -1.0f);
  // mx,my,mz texts give the magnetic CIF form unless the u,v,w form is asked for.
  const auto mx = Lines({"P2'  number: 3.3  <--Magnetic Space Group", "N_Clat", "2 1 0 0", "OP x,y,z mx,my,mz",
                         "OP -x,y,-z mx,-my,mz"});
  Read_Magnetic_Group_Pcr(mx, 1, 5, g, "pcr");
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_TRUE(g.Mxyz_Texts);
  EXPECT_EQ(T(g.Msymop_Text[1]), "mx,-my,mz");
  // No sign is written in this form, so it follows from the moment text: det(R) R is
  // diag(-1,1,-1), the text says diag(1,-1,1), hence theta = -1.
  EXPECT_EQ(g.Msym_Ops[1].Phase, -1.0f);
  const std::string uvw = "uvw";
  Read_Magnetic_Group_Pcr(mx, 1, 5, g, "pcr", &uvw);
  EXPECT_FALSE(g.Mxyz_Texts);
  EXPECT_EQ(T(g.Msymop_Text[1]), "u,-v,w");
}

TEST_F(Pcr, DatabaseLayout) {
  const auto lines = Lines({"Pn'ma'    <--Magnetic Space Group Symbol", "Transform from standard: a,b,c;0,0,0     <--",
                            "Parent space group: Pnma   IT_number:   62  <--", "Transform from Parent: a,b,c;0,0,0 <--"});
  Magnetic_Space_Group_Type g;
  // "Transform from standard" is the keyword meant; the "Transform to standard" line of kExplicit
  // leaves the explicit layout in force.
  Read_Magnetic_Group_Pcr(lines, 1, 4, g, "pcr");   // the keyword switches to the database layout
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(T(g.BNS_Symbol), "Pn'ma'");
  EXPECT_TRUE(g.Standard_Setting);
  EXPECT_EQ(T(g.Parent_Symbol), "Pnma");
  EXPECT_EQ(g.Parent_Number, 62);
  EXPECT_EQ(T(g.Trn_From_Parent), "a,b,c;0,0,0");
  EXPECT_FALSE(Mag_Db_Allocated);
  const auto supercell = Lines({"Pn'ma'    <--Magnetic Space Group Symbol", "Transform from standard: 2a,b,c;0,0,0"});
  Read_Magnetic_Group_Pcr(supercell, 1, 2, g, "database");
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_FALSE(g.Standard_Setting);
  // The 8 operators of Pn'ma' are doubled by the cell 2a, in which the old translation a becomes
  // the centring (1/2,0,0).
  EXPECT_EQ(g.Multip, 16);
}

TEST_F(Pcr, Errors) {
  struct Case {
    std::vector<std::string> lines;
    const char* mode;
    const char* message;
  };
  // Each row stops the reader at a different point. In the counts, for example, 0 operators, an
  // "x" and a Cen of 3 lead to three different messages.
  const Case cases[] = {
      {Lines({"Pn'ma' number: 62.448 <--"}), "pcr", "The Magnetic Space Group symbol is not provided"},
      {Lines({"P2' number: 3.3 <--Magnetic Space"}), "pcr", "The number of symmetry operators is not provided"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "0 1 0 0"}), "pcr", "number of symmetry operators"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "2 1 x 0", "OP x,y,z,+1"}), "pcr", "Error reading the counts"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "2 3 0 0", "OP x,y,z,+1"}), "pcr", "Wrong counts"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "2 1 1 0", "Anti-Centring vectors", "0.5 0.5"}), "pcr",
       "Error reading a vector"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "2 1 1 0", "OP x,y,z,+1"}), "pcr",
       "'Centring vectors' line is not provided"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "2 1 0 0", "x,y,z,+1"}), "pcr",
       "Error in Shubnikov operator: x,y,z,+1"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "2 1 0 0", "OP x,y,z,+1"}), "pcr", "2 operators expected, 1 found"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "1 1 0 0", "OP x,y,z,a"}), "pcr",
       "Error reading the time inversion in line: OP x,y,z,a"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "1 1 0 0", "OP x,q,z,+1"}), "pcr", "Error in Shubnikov operator"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "1 1 0 0", "OP 3x,y,z,+1"}), "pcr", "Error in Shubnikov operator"},
      {Lines({"P2' number: 3.3 <--Magnetic Space", "N_Clat", "1 1 0 0", "OP x,y,z u,v,9w"}), "pcr", "Error in Shubnikov operator"},
      {Lines({"Pn'ma'  <--Magnetic Space", "Transform from Parent: a,b,c"}), "database", "transformation from standard is needed"},
  };
  for (const Case& c : cases) {
    // Without this reset the error of the previous row would satisfy EXPECT_TRUE even if the
    // present one raised none.
    Reset_Magnetic_Error();
    Magnetic_Space_Group_Type g;
    Read_Magnetic_Group_Pcr(c.lines, 1, static_cast<int>(c.lines.size()), g, c.mode);
    EXPECT_TRUE(Mag_Error) << c.message;
    // Only a part of the message is compared, since some texts also quote the offending line or
    // carry further words.
    EXPECT_NE(T(Mag_Error_Message).find(c.message), std::string::npos) << c.message << " / " << T(Mag_Error_Message);
  }
  // An unknown mode returns the initialised record.
  Reset_Magnetic_Error();
  Magnetic_Space_Group_Type g;
  Read_Magnetic_Group_Pcr(kExplicit, 1, 3, g, "other");
  EXPECT_FALSE(Mag_Error);
  EXPECT_EQ(g.Multip, 0);
  // True is the value set by the initialisation; no mx,my,mz text has been read.
  EXPECT_TRUE(g.Mxyz_Texts);
}

TEST(Moment_Text, Conversion) {
  std::string r;
  // The inner blank is dropped and the width of the input kept: 14 characters in, 10 of text and 4
  // blanks out.
  Convert_To_Moment_Text(r, "-x, y,-z      ", true);
  EXPECT_EQ(r, "-mx,my,-mz    ");
  Convert_To_Moment_Text(r, "-x,y,-z", false);
  EXPECT_EQ(r, "-u,v,-w");
}

}  // namespace
