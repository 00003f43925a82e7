/*
 * Checks that atoms are expanded by known space groups into the images expected in the primitive
 * or conventional cell, and that map peaks are matched to atoms. Helpers build a group from its
 * symbol and a list of atoms with preset occupancy and multiplicity, and catch printed lines
 * through an output sink. The expected counts follow from the group order, the centring and
 * whether an atom sits on a symmetry element. Set_Cell_Neighbours_Atoms writes multiplicities back
 * into the list it is given, so the order of calls on one list matters.
 */
#include "lib/symmetry/atoms_in_cell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {
namespace {

Space_Group_Type Group(const char* symbol) {
  Space_Group_Type g;
  Set_SpaceGroup(symbol, g);
  return g;
}

// Every atom starts with Occ 0.5 and Mult 2, so a test can tell a recomputed value from an
// untouched one. The chemical symbol is simply the first two characters of the label, so atom O2
// has the symbol "O2".
Atom_List_Type Atoms(std::vector<std::pair<std::string, Vec3f>> defs) {
  Atom_List_Type l;
  Allocate_Atom_List(static_cast<int>(defs.size()), l);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    l.Atoms[i].Label = ftext::Fixed(defs[i].first, 20);
    l.Atoms[i].Chem_Symbol = ftext::Fixed(defs[i].first.substr(0, 2), 2);
    l.Atoms[i].X = defs[i].second;
    l.Atoms[i].Occ = 0.5f;
    l.Atoms[i].Mult = 2;
  }
  return l;
}

std::vector<std::string> Capture(int unit, const std::function<void()>& f) {
  std::vector<std::string> lines;
  units::Set_Output_Sink(unit, [&](std::string_view t, bool) { lines.emplace_back(t); });
  f();
  // The sink refers to the local lines, so it has to be removed before the function returns.
  units::Set_Output_Sink(unit, {});
  return lines;
}

TEST(ExtendAtomList, InversionAtTheOrigin) {
  const Space_Group_Type g = Group("P -1");
  ASSERT_EQ(g.Multiplicity, 2);
  Atom_List_Type l = Atoms({{"Fe1", {0, 0, 0}}, {"O1", {0.1f, 0.2f, 0.3f}}, {"C1", {0.5f, 0.5f, 0.5f}}});
  // An inactive atom gives no images: one for Fe1 and two for O1 make up the three expected below.
  l.Atoms[2].Active = false;
  Atom_List_Type out;
  Extend_Atom_List(g, l, out, false);
  ASSERT_EQ(out.N_Atoms, 3);
  EXPECT_EQ(out.Atoms[0].Label, l.Atoms[0].Label);
  EXPECT_EQ(out.Atoms[0].Occ, 1.0f);  // both operators fall on the same image
  EXPECT_EQ(out.Atoms[0].Mult, 2);
  EXPECT_EQ(out.Atoms[1].Occ, 0.5f);
  EXPECT_EQ(ftext::Trim(out.Atoms[2].Label), "O1_2");
  EXPECT_NEAR(out.Atoms[2].X[0], 0.9f, 1e-6);
  EXPECT_NEAR(out.Atoms[2].X[2], 0.7f, 1e-6);
  EXPECT_EQ(out.Atoms[2].Mult, 1);
  EXPECT_TRUE(out.Atoms[2].Active);
  EXPECT_EQ(l.N_Atoms, 3);  // input untouched

  // Near a cell face: no wrap-around in the comparison.
  Atom_List_Type e = Atoms({{"X1", {0.000004f, 0, 0}}});
  // The inversion sends 0.000004 to 0.999996; the two differ by almost 1 and so stay separate
  // images.
  Extend_Atom_List(g, e, out, true);
  EXPECT_EQ(out.N_Atoms, 2);
  Atom_Orbit_List_Type orb;
  Write_Atoms_In_Cell(g, Cell_Type{}, e, orb);
  EXPECT_EQ(orb.Orbits[0].Mult, 2);
  Cell_Neighbours_Type r;
  // This call merges the two images kept apart above and writes the resulting multiplicity back
  // into e.
  Set_Cell_Neighbours_Atoms(6, false, true, g, e, r);
  EXPECT_EQ(r.N_Atoms, 1);
  EXPECT_EQ(e.Atoms[0].Mult, 1);
}

TEST(ExtendAtomList, CentringAndOperatorSets) {
  const Space_Group_Type i222 = Group("I 2 2 2");
  ASSERT_EQ(i222.Multiplicity, 8);
  Atom_List_Type l = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
  Atom_List_Type prim, conv;
  Extend_Atom_List(i222, l, prim, false);
  Extend_Atom_List(i222, l, conv, true);
  EXPECT_EQ(prim.N_Atoms, 4);
  EXPECT_EQ(conv.N_Atoms, 8);
  EXPECT_NEAR(conv.Atoms[4].X[0], prim.Atoms[0].X[0] + 0.5f, 1e-6);

  Cell_Neighbours_Type r;
  Set_Cell_Neighbours_Atoms(6, false, false, i222, l, r);
  EXPECT_EQ(r.N_Atoms, 4);
  EXPECT_EQ(l.Atoms[0].Mult, 4);
  Set_Cell_Neighbours_Atoms(6, false, true, i222, l, r);
  EXPECT_EQ(r.N_Atoms, 8);
  EXPECT_EQ(l.Atoms[0].Mult, 8);
  EXPECT_EQ(ftext::Trim(r.Labels[7]), "Fe1_8");

  // Centre of symmetry off the origin: the operators without centring still give all images.
  const Space_Group_Type pnnn1 = Group("P N N N:1");
  ASSERT_EQ(pnnn1.Centred, 0);
  Extend_Atom_List(pnnn1, l, prim, false);
  EXPECT_EQ(prim.N_Atoms, pnnn1.Multiplicity);
}

TEST(ExtendAtomList, LabelsAndTrivialGroup) {
  const Space_Group_Type p1 = Group("P 1");
  Atom_List_Type l = Atoms({{"Fe1", {1.0f, -0.25f, 1.25f}}});
  Atom_List_Type out;
  Extend_Atom_List(p1, l, out, true);
  ASSERT_EQ(out.N_Atoms, 1);
  // Coordinates are brought into the range from 0 up to but not including 1. The values used here
  // are exact in binary, so plain equality can be tested.
  EXPECT_EQ(out.Atoms[0].X, (Vec3f{0.0f, 0.75f, 0.25f}));
  EXPECT_EQ(out.Atoms[0].Label, l.Atoms[0].Label);
  Atom_Orbit_List_Type orb;
  Write_Atoms_In_Cell(p1, Cell_Type{}, l, orb);
  EXPECT_EQ(orb.Orbits[0].Mult, 1);
  EXPECT_EQ(ftext::Trim(orb.Orbits[0].Labels[0]), "Fe1_1");
  Cell_Neighbours_Type r;
  Set_Cell_Neighbours_Atoms(6, false, true, p1, l, r);
  EXPECT_EQ(r.Xyz[0][2], 1.25f);  // image 1 keeps the position as given

  // Many images: labels _10 and _100, and long labels cut to 20 characters.
  const Space_Group_Type fm3m = Group("F M -3 M");
  ASSERT_EQ(fm3m.Multiplicity, 192);
  Atom_List_Type g = Atoms({{"Fe1", {0.01f, 0.02f, 0.03f}}, {"ABCDEFGHIJKLMNOPQR", {0.01f, 0.02f, 0.03f}}});
  Extend_Atom_List(fm3m, g, out, true);
  ASSERT_EQ(out.N_Atoms, 384);
  // The first image keeps the bare label and the others count from _2, so index 9 is _10.
  EXPECT_EQ(ftext::Trim(out.Atoms[9].Label), "Fe1_10");
  EXPECT_EQ(ftext::Trim(out.Atoms[99].Label), "Fe1_100");
  // Image 12 of the second atom: 18 characters plus "_12" make 21, and the cut to 20 drops the
  // final 2.
  EXPECT_EQ(out.Atoms[192 + 11].Label, "ABCDEFGHIJKLMNOPQR_1");
  // Set_Cell_Neighbours_Atoms grows a record that is too small instead of writing past it.
  Cell_Neighbours_Type small;
  Allocate_Cell_Neighbours(1, 1, 1.0f, small);
  Set_Cell_Neighbours_Atoms(6, false, true, fm3m, g, small);
  EXPECT_EQ(small.N_Atoms, 384);
  EXPECT_GE(small.Labels.size(), 384u);
}

TEST(AtomsInCell, Listings) {
  const Space_Group_Type g = Group("P -1");
  Cell_Type cell;
  Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, cell, 'A');
  Atom_List_Type l = Atoms({{"Fe1", {0.1f, 0.2f, 0.3f}}});
  l.Atoms[0].Moment = 2.5f;
  l.Atoms[0].Charge = 3.0f;
  Atom_Orbit_List_Type orb;
  const int unit = 6;
  auto lines = Capture(6, [&] { Write_Atoms_In_Cell(g, cell, l, orb, &unit); });
  // Four title lines, three to head the atom, two images and two closing lines.
  ASSERT_EQ(lines.size(), 4u + 3u + 2u + 2u);
  EXPECT_EQ(lines[1], "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ");
  EXPECT_EQ(lines[5], " => Equivalent positions of atom: Fe1                 ");
  EXPECT_EQ(lines[6], "                                    x         y         z          Xc        Yc        Zc");
  EXPECT_EQ(lines[7], "       Fe1_1                    0.10000   0.20000   0.30000     0.50000   1.00000   1.50000");
  // The Cartesian columns are the fractions times the cell edge of 5: 0.1 gives 0.5.
  EXPECT_EQ(lines[8].substr(0, 12), "       Fe1_2");
  EXPECT_EQ(lines[9], "");
  Cell_Neighbours_Type r;
  lines = Capture(6, [&] { Set_Cell_Neighbours_Atoms(6, true, false, g, l, r); });
  ASSERT_EQ(lines.size(), 4u + 4u + 2u);
  EXPECT_EQ(lines[1], "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
  EXPECT_EQ(lines[5], " => Equivalent positions of atom: Fe1  ");
  EXPECT_EQ(lines[6], "       Fe1_1     0.10000   0.20000   0.30000   M =  2.500 Q =  3.000");
  // An empty list: titles and the closing lines only.
  Atom_List_Type none;
  lines = Capture(6, [&] { Write_Atoms_In_Cell(g, cell, none, orb, &unit); });
  EXPECT_EQ(lines.size(), 6u);
  EXPECT_EQ(orb.N_Atoms, 0);
  // Without a unit nothing is printed, but the orbits are still filled.
  lines = Capture(6, [&] { Write_Atoms_In_Cell(g, cell, l, orb); });
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(orb.Orbits[0].Mult, 2);
}

TEST(MatchPeaks, MergedList) {
  const Space_Group_Type g = Group("P -1");
  Cell_Type cell;
  Set_Cell_From_Params({10, 10, 10}, {90, 90, 90}, cell, 'A');
  Atom_List_Type atoms = Atoms({{"Fe1", {0.1f, 0.1f, 0.1f}}, {"O1", {0.3f, 0.3f, 0.3f}}, {"O2", {0.5f, 0.0f, 0.999f}}});
  // An inactive atom still takes part in the matching and stays in the merged list.
  atoms.Atoms[1].Active = false;
  const std::vector<Map_Peak> peaks = {
      {0.9f, 0.9f, 0.9f, 1.0f},          // inversion image of Fe1: peak 1
      {0.3f, 0.3f, 0.325f, 0.8f},        // 0.25 A from O1: matched
      {0.5f, 0.5f, 0.001f, 0.7f},        // no atom near it
      {0.7f, 0.7f, 0.7f, 0.6f},          // O1 again (inverted): O1 keeps this later peak
  };
  Atom_List_Type merged;
  Match_Peaks_To_Atoms(cell, atoms, 4, peaks, g, merged);
  ASSERT_EQ(merged.N_Atoms, 3 + 2);
  EXPECT_EQ(ftext::Trim(merged.Atoms[0].Label), "Fe1");
  // A matched atom carries its peak number, right-justified in two characters, in place of the
  // chemical symbol; the unmatched O2 keeps its own.
  EXPECT_EQ(merged.Atoms[0].Chem_Symbol, " 1");
  EXPECT_EQ(merged.Atoms[1].Chem_Symbol, " 4");
  EXPECT_EQ(merged.Atoms[2].Chem_Symbol, "O2");
  // O1 ends up with peak 4, which leaves peak 2 without an atom, so peak 2 is appended with its
  // height 0.8 as Occ. The number in the label is the place in the merged list, not that of the
  // peak.
  EXPECT_EQ(ftext::Trim(merged.Atoms[3].Label), "Pk_4");   // peak 2, at merged position 4
  EXPECT_EQ(merged.Atoms[3].Chem_Symbol, "**");
  EXPECT_EQ(merged.Atoms[3].Occ, 0.8f);
  EXPECT_EQ(ftext::Trim(merged.Atoms[4].Label), "Pk_5");
  EXPECT_EQ(merged.Atoms[4].X[2], 0.001f);
  EXPECT_EQ(merged.Atoms[4].Mult, 2);

  Atom_List_Type none;
  Match_Peaks_To_Atoms(cell, none, 2, peaks, g, merged);
  ASSERT_EQ(merged.N_Atoms, 2);
  EXPECT_EQ(ftext::Trim(merged.Atoms[1].Label), "Pk_2");
  // With a peak count of zero the merged list is just the atoms.
  Match_Peaks_To_Atoms(cell, atoms, 0, peaks, g, merged);
  EXPECT_EQ(merged.N_Atoms, 3);
  // Close across a cell face is not matched: the difference is not brought to the nearest
  // lattice vector.
  const Space_Group_Type p1 = Group("P 1");
  Atom_List_Type o2 = Atoms({{"O2", {0.5f, 0.0f, 0.999f}}});
  // Through the face the two are 0.002 x 10 = 0.02 A apart, but the plain difference in z is
  // 0.998, so the peak is added as a second entry.
  Match_Peaks_To_Atoms(cell, o2, 1, {{0.5f, 0.0f, 0.001f, 1.0f}}, p1, merged);
  EXPECT_EQ(merged.N_Atoms, 2);
  // A peak count larger than the peaks given uses the peaks there are.
  Match_Peaks_To_Atoms(cell, none, 50, peaks, g, merged);
  EXPECT_EQ(merged.N_Atoms, 4);
}

}  // namespace
}  // namespace gemlat
