/*
 * Checks the atom report line by line, against exact texts and column positions. Report captures
 * what Write_Atom_List_Info sends to output unit 6, and Sample supplies two atoms that differ in
 * label length, activity and info text. The tests then vary the mode, the thermal tensors and the
 * presence of a cell, so a change of layout shows up as a changed line count or column.
 */
#include "lib/cell/atom_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/units/units.h"

namespace gemlat {
namespace {

// The sink writes into the local vector by reference, so it is replaced by an empty one before the
// function returns.
std::vector<std::string> Report(const Atom_List_Type& list, int mode, const Cell_Type* cell = nullptr) {
  std::vector<std::string> lines;
  units::Set_Output_Sink(6, [&](std::string_view text, bool) { lines.emplace_back(text); });
  Write_Atom_List_Info(list, mode, 6, cell);
  units::Set_Output_Sink(6, {});
  return lines;
}

Atom_List_Type Sample() {
  Atom_List_Type l;
  Allocate_Atom_List(2, l);
  Atom_Type& a = l.Atoms[0];
  a.Label = "Fe1                 ";
  a.Chem_Symbol = "Fe";
  a.X = {0.125f, 0.25f, -0.5f};
  a.Biso = 0.73f;
  a.Occ = 0.5f;
  a.Mult = 4;
  a.Moment = 3.2f;
  a.Active = false;
  Atom_Type& b = l.Atoms[1];
  b.Label = "O12345678901234567XY";
  b.Chem_Symbol = "O ";
  b.Mult = 8;
  // A blank info text makes the second row end at the multiplicity, while the first atom keeps its
  // initial "None".
  b.Info = std::string(40, ' ');
  return l;
}

TEST(AtomReport, EmptyList) {
  Atom_List_Type l;
  const auto r = Report(l, 0);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1], "  => No atoms provided!");
}

TEST(AtomReport, ShortTable) {
  const auto r = Report(Sample(), 0);
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[1], "        Atoms information:");
  EXPECT_EQ(r[4], "    Atom      Chem        x/a       y/b       z/c       Biso     Occ       Mult");
  EXPECT_EQ(r[5], "    " + std::string(75, '='));
  EXPECT_EQ(r[6], "    Fe1        Fe       0.1250    0.2500   -0.5000    0.7300    0.5000        4  None");
  // A long label loses characters 12-13 to the symbol and 17-20 to the first coordinate.
  EXPECT_EQ(r[7], "    O1234567890O 345    0.0000    0.0000    0.0000    0.0000    0.0000        8");
}

TEST(AtomReport, LongTableAndOtherModes) {
  const auto r = Report(Sample(), 1);
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[5], "    " + std::string(102, '='));
  // Column 95 carries the activity mark: a dash for the inactive first atom, a blank for the
  // active one.
  EXPECT_EQ(r[6].substr(95, 1), "-");  // inactive
  EXPECT_EQ(r[7].substr(95, 1), " ");
  EXPECT_EQ(r[6].substr(80, 10), "    0.0000");
  EXPECT_EQ(r[6].substr(70, 10), "    3.2000");
  EXPECT_EQ(r[6].substr(96, 9), "        4");
  EXPECT_EQ(r[6].substr(105), "  None");
  const auto q = Report(Sample(), 7);
  EXPECT_EQ(q.size(), 4u);  // title only
}

TEST(AtomReport, AnisotropicPart) {
  Atom_List_Type l = Sample();
  l.Atoms[0].Th_Type = "aniso";
  l.Atoms[0].U_Type = "u_ij";
  l.Atoms[0].U = {0.01f, 0.02f, 0.03f, 0, 0, 0};
  l.Atoms[1].Th_Type = "aniso";
  l.Atoms[1].U_Type = "beta";
  l.Atoms[1].U = {0.01f, 0.01f, 0.01f, 0, 0, 0};
  auto r = Report(l, 0);
  // 8 lines, two blanks, header, rule, u_ij atom + B_ij, beta atom (no cell: one line).
  ASSERT_EQ(r.size(), 15u);
  EXPECT_EQ(r[10], "    Atom       Type      T_11        T_22        T_33        T_12        T_13        T_23");
  EXPECT_EQ(r[11], "    " + std::string(85, '='));
  EXPECT_EQ(r[12], "    Fe1        u_ij    0.010000    0.020000    0.030000    0.000000    0.000000    0.000000");
  // B is 8 pi squared times U, so 0.01 becomes 0.789568.
  EXPECT_EQ(r[13], "               B_ij    0.789568    1.579137    2.368705    0.000000    0.000000    0.000000");
  EXPECT_EQ(r[14].substr(15, 4), "beta");

  Cell_Type c;
  // A cubic cell keeps the numbers easy to follow: the eigenvalues of a diagonal U are its own
  // diagonal terms.
  Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, c, 'A');
  r = Report(l, 0, &c);
  // u_ij: values, B_ij, Beta, 7 eigen lines; beta: values, U_ij, B_ij, 7 eigen lines.
  ASSERT_EQ(r.size(), 12u + 10u + 10u);
  EXPECT_EQ(r[14].substr(15, 4), "Beta");
  EXPECT_EQ(r[15], "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S (Angstroms)");
  EXPECT_EQ(r[16].substr(0, 50), "                  0.01000          ---(    1.00000");
  // The root mean square displacement is the root of the eigenvalue: 0.01 gives 0.1.
  EXPECT_EQ(r[16].substr(72), ")       0.10000");
  // Uequiv is the mean of 0.01, 0.02 and 0.03; times 8 pi squared it gives the Bequiv of 1.5791 on
  // the next line.
  EXPECT_EQ(r[19], "               Isotropic temperature factor Uequiv(A**2):   0.0200");
  EXPECT_EQ(r[20], "               Isotropic temperature factor Bequiv(A**2):   1.5791");
  EXPECT_EQ(r[21], "");
  EXPECT_EQ(r[23].substr(15, 4), "U_ij");

  // A tensor with a negative eigenvalue.
  l.Atoms[1].U = {-0.01f, 0.01f, 0.01f, 0, 0, 0};
  r = Report(l, 0, &c);
  bool flagged = false;
  for (const auto& s : r)
    if (s.find("   -> Matrix U non-positive definite!") != std::string::npos) {
      flagged = true;
      // A row with a negative eigenvalue has a blank after the dashes, where an ordinary row opens
      // the bracket of the eigenvector.
      EXPECT_EQ(s.substr(25, 14), "          --- ");
    }
  // Without this check the loop would pass silently if no row carried the warning.
  EXPECT_TRUE(flagged);
}

}  // namespace
}  // namespace gemlat
