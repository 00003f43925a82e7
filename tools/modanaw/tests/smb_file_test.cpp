// The symbol file written from the input state and read back.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/text/fixed_text.h"
#include "tools/irreps/smb_file.h"

using namespace modanaw;

namespace {
// Text fields are padded with blanks to their full width, and atom labels to four characters,
// hence "O_1 ". The part before the underscore names the sublattice.
Smb_Input_Type State_Of_Ours() {
  Smb_Input_Type s;
  s.code = ftext::Fixed("fe2o", 150);
  s.path = s.code;
  s.title = ftext::Fixed("iron oxide of ours", 80);
  s.space_group = ftext::Fixed("P n m a", 80);
  // These values are exact in binary and within four decimals, so the reading test can compare
  // them with plain equality.
  s.kvec = {0.5f, 0, 0.25f};
  s.zone_label = "X ";
  s.natoms = 3;
  s.atoms[0] = {"Fe_1", {0.125f, 0.125f, 0}};
  s.atoms[1] = {"Fe_2", {0, 0.5f, 0.25f}};
  s.atoms[2] = {"O_1 ", {0.25f, 0.25f, 0.25f}};
  return s;
}
}  // namespace

TEST(Smb_File, Lines_Written) {
  Smb_Input_Type s = State_Of_Ours();
  std::vector<std::string> l = Smb_File_Lines(s);
  // TITLE, SPGR, KVEC and BASIR, then one ATOM line for each of the three atoms.
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], "TITLE iron oxide of ours");
  EXPECT_EQ(l[1], "SPGR  P n m a");
  EXPECT_EQ(l[2], "KVEC   0.5000  0.0000  0.2500 X ");
  EXPECT_EQ(l[3], "BASIR");
  EXPECT_EQ(l[4], "ATOM Fe_1 Fe_1  0.12500  0.12500  0.00000");
  // A list of operators in place of a symbol turns the SPGR line into a GEN line.
  s.space_group = ftext::Fixed("x,y,z;-x,y+1/2,-z", 80);
  s.polar = false;
  s.atoms_in_cell = true;
  s.short_output = true;
  s.full_pir = s.extended_little_group = true;
  s.explicit_sublattices = true;
  // Stands in for the irreps tables and shows by its text which kind of block was asked for; both
  // options are set, so the flag passed decides the outcome.
  l = Smb_File_Lines(s, [](const Smb_Input_Type&, bool extended, std::vector<std::string>& b) {
    b.push_back(extended ? "EXTENDED_LITTLE_GROUP" : "FULL_GROUP_IR   1   1  1");
    return true;
  });
  EXPECT_EQ(l[1], "SHORT_OUTPUT");
  EXPECT_EQ(l[2], "GEN  x,y,z;-x,y+1/2,-z");
  EXPECT_EQ(l[3], "FULL_GROUP_IR   1   1  1");   // the full group wins
  EXPECT_EQ(l[5], "BASIR AXIAL CEL");
  EXPECT_EQ(l[6], "SUBL Fe       2");
  EXPECT_EQ(l[7], "At     0.12500  0.12500  0.00000");
  EXPECT_EQ(l[9], "SUBL O        1");
  // no block produced: the warning line
  l = Smb_File_Lines(s);
  EXPECT_EQ(l[3], "! Warning! The writing of the Irreps from the database PIR_data failed! ");
  // The count includes the blank at the end of the line.
  EXPECT_EQ(l[3].size(), 72u);
}

TEST(Smb_File, Read_Back) {
  Smb_Input_Type s = State_Of_Ours();
  // The "At" lines carry no labels, so the reader has to rebuild Fe_1, Fe_2 and O_1 from the SUBL
  // names and the order of the atoms.
  s.explicit_sublattices = true;
  std::string msg;
  ASSERT_TRUE(Write_Smb_File(s, msg)) << msg;
  Smb_Input_Type r;
  r.path = s.path;
  ASSERT_TRUE(Read_Smb_File(r, msg)) << msg;
  EXPECT_EQ(ftext::Trim(r.title), "iron oxide of ours");
  EXPECT_EQ(ftext::Trim(r.space_group), "P n m a");
  EXPECT_EQ(r.kvec, s.kvec);
  EXPECT_EQ(r.zone_label, "X ");
  EXPECT_FALSE(r.short_output);   // only when the file has the keyword
  ASSERT_EQ(r.natoms, 3);
  EXPECT_EQ(r.atoms[1].label, "Fe_2");
  EXPECT_EQ(r.atoms[2].label, "O_1 ");
  EXPECT_FLOAT_EQ(r.atoms[1].x[2], 0.25f);
  // by hand, lower case; a KVEC line without a label keeps k
  std::ofstream("hand.smb") << "title by hand\nshort_output\nspgr P -1\nkvec 0.5 0 0\nbasir axial\n"
                               "atom Cu1 Cu 0.1 0.2 0.3\natom Bad X 0.1 0.2\n";
  Smb_Input_Type h;
  h.path = ftext::Fixed("hand", 150);
  // Differs from the 0.5 0 0 in the file, so the test can tell a skipped KVEC line from one that
  // was taken.
  h.kvec = {0.1f, 0.1f, 0.1f};
  ASSERT_TRUE(Read_Smb_File(h, msg));
  EXPECT_TRUE(h.short_output);
  EXPECT_EQ(h.kvec, (std::array<float, 3>{0.1f, 0.1f, 0.1f}));
  EXPECT_TRUE(h.polar);   // "axial" in lower case is not AXIAL
  // The atom "Bad" has two coordinates instead of three; it is left out and the reading still
  // succeeds.
  EXPECT_EQ(h.natoms, 1);
  EXPECT_EQ(h.atoms[0].label, "Cu1 ");
  Smb_Input_Type none;
  none.path = ftext::Fixed("missing", 150);
  EXPECT_FALSE(Read_Smb_File(none, msg));
  EXPECT_EQ(msg, "File not exists");
}
