// The scene built from structure files: cell and box, element defaults and vector angles,
// bonds (neighbour counts from an independent neighbour search), polyhedra, magnetic
// moments over an orbit and their listing.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "tools/lumeno/scene.h"

namespace {

using lumeno::Scene;

lumeno::Lmv_Model Model_Of(const std::string& text) {
  lumeno::Lmv_Model m;
  std::string msg;
  EXPECT_TRUE(lumeno::Read_Lmv_Text(text, m, msg)) << msg;
  return m;
}

void Load(const std::string& text) {
  lumeno::Reset_Scene();
  std::string msg;
  ASSERT_TRUE(lumeno::Load_Scene(Model_Of(text), true, msg)) << msg;
}

TEST(Scene, ElementDefaultsAndVectorAngles) {
  struct Case {
    const char* symbol;
    float radius;
    lumeno::Colour4 colour;
  };
  const Case cases[] = {{"Fe", 0.75f, {0.62f, 0.31f, 0.01f, 1}}, {"FE", 0.75f, {0.62f, 0.31f, 0.01f, 1}},
                        {"fe", 1.0f, {0.5f, 0.5f, 0.5f, 1}},     {"Rb", 1.7f, {0.55f, 0.05f, 0.59f, 1}},
                        {"RB", 1.7f, {0.55f, 0.05f, 0.59f, 1}},  {"H ", 0.37f, {0.8f, 0.8f, 0.8f, 1}},
                        {"H", 0.37f, {0.8f, 0.8f, 0.8f, 1}},     {"H1", 1.0f, {0.5f, 0.5f, 0.5f, 1}},
                        {"h ", 1.0f, {0.5f, 0.5f, 0.5f, 1}},     {"D ", 1.0f, {0.5f, 0.5f, 0.5f, 1}},
                        {"Ne", 0.38f, {0.5f, 0.5f, 0.5f, 1}},    {"Ar", 0.71f, {0.5f, 0.5f, 0.5f, 1}},
                        {"Rn", 1.2f, {0.35f, 0.35f, 0.59f, 1}},  {"K", 1.52f, {0.1f, 0.7f, 0.23f, 1}}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(lumeno::Default_Element_Radius(c.symbol), c.radius) << c.symbol;
    lumeno::Colour4 col{};
    lumeno::Default_Element_Colour(c.symbol, col);
    EXPECT_EQ(col, c.colour) << c.symbol;
  }
  auto near = [](lumeno::Vec3 a, lumeno::Vec3 b) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f);
  };
  near(lumeno::Vector_To_Angles({0, 0, 0}), {0, 0, 90});
  near(lumeno::Vector_To_Angles({1, 1, 0}), {1.41421f, 45, 0});
  near(lumeno::Vector_To_Angles({0, -2, 0}), {2, -90, 0});
  near(lumeno::Vector_To_Angles({0, 0, -3}), {3, 0, -90});
}

TEST(Scene, CellBoxAndConversions) {
  lumeno::Reset_Scene();
  EXPECT_DOUBLE_EQ(Scene().Box_Size, 1.3f);   // no cell: the fractional extent
  lumeno::Set_Cell({5, 5, 5}, {90, 90, 0});
  EXPECT_FALSE(Scene().Cell.has_value());
  lumeno::Set_Cell({4, 4, 4}, {90, 90, 90});
  ASSERT_TRUE(Scene().Cell.has_value());
  EXPECT_NEAR(Scene().Cell->Volume, 64, 1e-3);
  EXPECT_EQ(Scene().Cell->Cell_Colour, (lumeno::Colour4{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_NEAR(Scene().Box_Size, 5.2, 1e-5);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(Scene().Box_Centre[i], 2, 1e-5);
  EXPECT_TRUE(lumeno::Is_Inside_Box({1.15f, -0.15f, 0.5f}));
  EXPECT_FALSE(lumeno::Is_Inside_Box({1.1501f, 0, 0}));
  lumeno::Set_Cell({3, 3, 5}, {90, 90, 120});
  auto b = lumeno::Frac_To_Cart_Point({0, 1, 0});
  EXPECT_NEAR(b[0], -1.5f, 1e-5);
  EXPECT_NEAR(b[1], 3 * std::sqrt(3.0f) / 2, 1e-5);
  // A box typed from its upper end along an axis is the same box.
  lumeno::Set_Box(1, 0, 0, 2, 0, 1);
  EXPECT_EQ(Scene().Box_Limits, (std::array<float, 6>{0, 1, 0, 2, 0, 1}));
  EXPECT_NEAR(Scene().Box_Size, 6, 1e-5);
  // Lines across the box through a point, one per axis asked for; a point outside the box
  // gives lines outside it.
  using L = std::array<lumeno::Vec3, 6>;
  EXPECT_EQ(lumeno::Box_Cross_Lines({0.3f, 0.4f, 0.5f}, true, true, true),
            (L{{{0, 0.4f, 0.5f}, {1, 0.4f, 0.5f}, {0.3f, 0, 0.5f}, {0.3f, 2, 0.5f}, {0.3f, 0.4f, 0}, {0.3f, 0.4f, 1}}}));
  EXPECT_EQ(lumeno::Box_Cross_Lines({0.3f, 0.4f, 5.0f}, false, true, false),
            (L{{{0, 0, 0}, {0, 0, 0}, {0.3f, 0, 5}, {0.3f, 2, 5}, {0, 0, 0}, {0, 0, 0}}}));
}

// Bonds of rutile and of a P21/c structure against a neighbour search of gemmi on a 3x3x3
// supercell (counts of directed neighbours from the cell's sites, and their distances).
TEST(Scene, BondsAgreeWithAnIndependentNeighbourSearch) {
  Load("CELL 4.5941 4.5941 2.9589 90 90 90\nSPACEG P 42/m n m\nATOM Ti1 Ti 0 0 0\nATOM O1 O 0.3049 0.3049 0\n"
       "BOND Ti1 O1 0 2.1\nBOND O1 O1 0 2.6\nBOND Ti1 Ti1 0 3.0\n");
  ASSERT_EQ(Scene().Bonds.size(), 3u);
  auto count = [](const lumeno::Bond_Spec_Type& s, std::set<int>* d = nullptr) {
    int n = 0;
    for (const auto& b : s.Bonds)
      for (const auto& g : b.Segments) {
        if (g == std::array<float, 6>{}) continue;
        ++n;
        if (d) {
          auto v = lumeno::Frac_To_Cart_Point({g[0] - g[3], g[1] - g[4], g[2] - g[5]});
          d->insert(static_cast<int>(std::lround(lumeno::Vec_Norm(v) * 1e2)));
        }
      }
    return n;
  };
  std::set<int> d;
  EXPECT_EQ(count(Scene().Bonds[0], &d), 12);   // gemmi: 12 at 1.9482 and 1.9809 Å
  EXPECT_EQ(d, (std::set<int>{195, 198}));   // the site at the origin is held at 0.0001
  // One node of a kind with itself: each pair of sites once (gemmi counts them both ways).
  EXPECT_EQ(count(Scene().Bonds[1]), 2);        // gemmi: 4 directed at 2.5351 Å
  EXPECT_EQ(count(Scene().Bonds[2]), 4);        // gemmi: 4 (c = 2.9589 Å), +c and -c both kept
  EXPECT_EQ(Scene().Bonds[1].Bonds.size(), 1u);

  Load("CELL 5.6 7.8 9.1 90 104.3 90\nSPACEG P 1 21/c 1\nATOM Fe1 Fe 0.1 0.2 0.3\nATOM O1 O 0.31 0.12 0.25\n"
       "ATOM O2 O 0.05 0.43 0.18\nBOND Fe1 O1 0 2.4\nBOND Fe1 O2 0 2.4\nCONN Fe O 0 2.4\nBOND Fe1 Xx 0 2.4\n");
  ASSERT_EQ(Scene().Bonds.size(), 3u);   // no atom Xx: nothing added
  d.clear();
  EXPECT_EQ(count(Scene().Bonds[0], &d), 4);    // gemmi: 4 at 1.4979 Å
  EXPECT_EQ(d, (std::set<int>{150}));
  d.clear();
  EXPECT_EQ(count(Scene().Bonds[1], &d), 8);    // gemmi: 8 at 2.0828 and 2.2912 Å
  EXPECT_EQ(d, (std::set<int>{208, 229}));
  EXPECT_EQ(count(Scene().Bonds[2]), 12);       // the element pair: both oxygen sites
  EXPECT_EQ(Scene().Bonds[2].Bonds.size(), 2u);
  EXPECT_EQ(Scene().Bonds[0].Bonds[0].Colour1, Scene().Atoms[0].Colour);
  EXPECT_EQ(Scene().Bonds[0].Bonds[0].Colour2, Scene().Atoms[1].Colour);
  EXPECT_FLOAT_EQ(Scene().Max_Conn_Distance, 2.4f);
}

TEST(Scene, RangeLimitsAndPairsWithoutBonds) {
  // A bond of exactly the lower or the upper distance counts; a pair without any bond keeps
  // one zero segment.
  Load("CELL 4 4 4 90 90 90\nATOM A1 Fe 0.25 0 0\nATOM B1 O 0.75 0 0\nBOND A1 B1 2.0 2.0 COLOR 1 0 0 1\n"
       "BOND A1 B1 2.1 3.0\n");
  ASSERT_EQ(Scene().Bonds.size(), 2u);
  int n = 0;
  for (const auto& g : Scene().Bonds[0].Bonds[0].Segments) n += g != std::array<float, 6>{};
  EXPECT_EQ(n, 2);   // to x = 0.5 and x = -0.5
  EXPECT_EQ(Scene().Bonds[0].Bonds[0].Colour1, (lumeno::Colour4{1, 0, 0, 1}));
  EXPECT_EQ(Scene().Bonds[0].Bonds[0].Colour2, (lumeno::Colour4{1, 0, 0, 1}));
  ASSERT_EQ(Scene().Bonds[1].Bonds[0].Segments.size(), 1u);
  EXPECT_EQ(Scene().Bonds[1].Bonds[0].Segments[0], (std::array<float, 6>{}));
}

TEST(Scene, OversizedBondSearchIsRefusedWithAWarning) {
  std::string text = "CELL 30 30 30 90 90 90\nSPACEG F m -3 m\n";
  for (int i = 0; i < 60; ++i) text += "ATOM C" + std::to_string(i) + " C 0." + std::to_string(11 + i) + " 0.13 0.27\n";
  Load(text + "CONN C C 0 3\nBOND C1 C2 0 3\n");
  EXPECT_EQ(Scene().Bonds.size(), 1u);   // the pair of labels is searched, all carbon is not
  EXPECT_NE(Scene().Warning.find("The bonds C - C are not searched"), std::string::npos) << Scene().Warning;
}

TEST(Scene, BoxAndBondRangesTypedFromTheirUpperEndAreTheSame) {
  const std::string rutile = "CELL 4.5941 4.5941 2.9589 90 90 90\nSPACEG P 42/m n m\nATOM Ti1 Ti 0 0 0\n"
                             "ATOM O1 O 0.3049 0.3049 0\n";
  auto bonds = [] {
    int n = 0;
    for (const auto& t : Scene().Bonds.at(0).Bonds)
      for (const auto& g : t.Segments) n += g != std::array<float, 6>{};
    return n;
  };
  Load(rutile + "BOX -0.01 1.01 -0.01 1.01 -0.01 1.01\nBOND Ti1 O1 0 2.1\n");
  const int forward = bonds();
  const std::size_t drawn = Scene().Atoms[1].Equiv_Positions.size();
  EXPECT_EQ(forward, 12);   // the six Ti-O bonds of the two Ti of the cell
  for (const char* lines : {"BOX 1.01 -0.01 -0.01 1.01 -0.01 1.01\nBOND Ti1 O1 2.1 0\n",
                            "BOX -0.01 1.01 1.01 -0.01 1.01 -0.01\nBOND Ti1 O1 0 2.1\n"}) {
    Load(rutile + lines);
    EXPECT_EQ(bonds(), forward) << lines;
    EXPECT_EQ(Scene().Box_Limits, (std::array<float, 6>{-0.01f, 1.01f, -0.01f, 1.01f, -0.01f, 1.01f})) << lines;
    EXPECT_TRUE(lumeno::Is_Inside_Box({0.5f, 0.5f, 0.5f})) << lines;
    EXPECT_TRUE(lumeno::Is_Inside_Box({1.01f, -0.01f, 1.01f})) << lines;
    EXPECT_FALSE(lumeno::Is_Inside_Box({1.02f, 0.5f, 0.5f})) << lines;
    EXPECT_EQ(Scene().Atoms[1].Equiv_Positions.size(), drawn) << lines;
    EXPECT_EQ(Scene().Bonds[0].Dmin, 0.0f);
    EXPECT_FLOAT_EQ(Scene().Bonds[0].Dmax, 2.1f);
  }
}

TEST(Scene, ACellThatGivesNoVolumeIsRefused) {
  for (const char* cell : {"CELL 0 4 4 90 90 90", "CELL -4 4 4 90 90 90", "CELL 4 4 4 0 90 90",
                           "CELL 4 4 4 90 180 90", "CELL 4 4 4 90 200 90", "CELL 4 4 4 120 120 120"}) {
    lumeno::Reset_Scene();
    Load("CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0 0 0\n");
    lumeno::Lmv_Model m = Model_Of(std::string(cell) + "\nATOM Ti1 Ti 0 0 0\nATOM O1 O 0.3 0.3 0\nBOND Ti1 O1 0 2.1\n");
    std::string msg;
    EXPECT_FALSE(lumeno::Load_Scene(m, true, msg)) << cell;
    EXPECT_EQ(msg, lumeno::Bad_Cell_Message) << cell;
    ASSERT_TRUE(Scene().Cell.has_value());   // the scene shown before stays
    EXPECT_EQ(Scene().Cell->Cell_Length[0], 5.0f);
    EXPECT_EQ(Scene().Atoms.size(), 1u);
    EXPECT_FALSE(lumeno::Set_Cell({4, 4, 4}, {90, 0, 90})) << cell;
    EXPECT_EQ(Scene().Cell->Cell_Length[0], 5.0f);
  }
  EXPECT_TRUE(lumeno::Set_Cell({4, 4, 4}, {60, 60, 60}));   // a rhombohedral cell has a volume
}

TEST(Scene, BoxBeyondAHundredCellsIsRefused) {
  Load("CELL 4 4 4 90 90 90\nBOX -1e9 1e9 0 1 0 1\nATOM Fe1 Fe 0 0 0\n");
  EXPECT_EQ(Scene().Box_Limits, (std::array<float, 6>{-0.15f, 1.15f, -0.15f, 1.15f, -0.15f, 1.15f}));
  EXPECT_NE(Scene().Warning.find("default box"), std::string::npos);
  Load("CELL 4 4 4 90 90 90\nBOX -100 100 0 1 0 1\nATOM Fe1 Fe 0 0 0\n");
  EXPECT_TRUE(Scene().Warning.empty());
}

TEST(Scene, PolyhedraFromTheBondsOfTheirCentre) {
  const std::string rutile =
      "CELL 4.5941 4.5941 2.9589 90 90 90\nSPACEG P 42/m n m\nATOM Ti1 Ti 0 0 0\nATOM O1 O 0.3049 0.3049 0\n";
  // The polyhedra are built once every bond of the file is known, wherever the POLY line
  // stands; without a bond from the centre there is none.
  Load(rutile + "POLY Ti1\nBOND Ti1 O1 0 2.1\n");
  EXPECT_EQ(Scene().Polys.size(), 1u);
  Load(rutile + "POLY Ti1\nBOND O1 Ti1 0 2.1\n");
  EXPECT_TRUE(Scene().Polys.empty());
  Load(rutile + "BOND Ti1 O1 0 2.1\nPOLY Ti1 COLOR 0.4 0.4 0.9 0.5 EDGE EDGECOL 0 0 0\nPOLY O1\n");
  ASSERT_EQ(Scene().Polys.size(), 1u);   // O1 names no bond first
  const auto& p = Scene().Polys[0].Polyhedra.at(0);
  ASSERT_EQ(p.Centres.size(), 2u);
  for (std::size_t c = 0; c < 2; ++c) {
    EXPECT_EQ(p.Vertices[c].size(), 6u);
    EXPECT_EQ(p.Hulls[c].Triangles.size(), 8u);
    EXPECT_EQ(p.Hulls[c].Edges.size(), 12u);
  }
  EXPECT_EQ(p.Colour, (lumeno::Colour4{0.4f, 0.4f, 0.9f, 0.5f}));
  // Square-planar copper: four coplanar vertices give a flat polygon, not one triangle.
  Load("CELL 4 4 8 90 90 90\nATOM Cu1 Cu 0 0 0\nATOM O1 O 0.5 0 0\nATOM O2 O 0 0.5 0\nBOND Cu1 O1 0 2.1\n"
       "BOND Cu1 O2 0 2.1\nPOLY Cu1\n");
  ASSERT_EQ(Scene().Polys.size(), 1u);
  const auto& h = Scene().Polys[0].Polyhedra[0].Hulls[0];
  EXPECT_TRUE(h.Planar);
  EXPECT_EQ(Scene().Polys[0].Polyhedra[0].Vertices[0].size(), 4u);
  EXPECT_GE(h.Triangles.size(), 4u);   // the square from both sides
}

TEST(Scene, FailedSymmetryLeavesTheSceneAlone) {
  Load("CELL 4 4 4 90 90 90\nATOM Fe1 Fe 0.1 0.2 0.3\n");
  ASSERT_EQ(Scene().Atoms.size(), 1u);
  std::string msg;
  EXPECT_FALSE(lumeno::Load_Scene(Model_Of("SPACEG Q 99 zz\nATOM O1 O 0 0 0\nATOM O2 O 0 0 0\n"), true, msg));
  EXPECT_NE(msg.find("Q 99 zz"), std::string::npos) << msg;
  ASSERT_EQ(Scene().Atoms.size(), 1u);
  EXPECT_EQ(Scene().Atoms[0].Label, "Fe1");
  EXPECT_EQ(Scene().Spg.Multiplicity, 1);
}

TEST(Scene, MoleculeModeKeepsPositionsAndFitsTheBox) {
  Load("MOLECULE\nCELL 10 10 10 90 90 90\nATOM C1 C 1.2 -0.1 0.5\nATOM C2 C 1.5 0.3 0.25\n");
  EXPECT_EQ(Scene().Atoms[0].Position, (lumeno::Vec3{1.2f, -0.1f, 0.5f}));
  EXPECT_EQ(Scene().Atoms[0].Equiv_Positions.size(), 1u);
  EXPECT_EQ(Scene().Box_Limits, (std::array<float, 6>{1.2f, 1.5f, -0.1f, 0.3f, 0.25f, 0.5f}));
  // Without atoms the fitted limits (2 and -2 on each axis) are taken low end first.
  Load("MOLECULE\n");
  EXPECT_EQ(Scene().Box_Limits, (std::array<float, 6>{-2, 2, -2, 2, -2, 2}));
}

const char* Magnetic_Block =
    "CELL 4 5 6 90 90 90\n{\nLATTICE I\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x,y,-z\nMSYM -u,v,-w,0.5\n"
    "SYMM -x,-y,z\nMSYM u,v,w\nSYMM x,-y,-z\nMSYM u,v,w,0\n"
    "MATOM Fe1 Fe 1.2 -0.1 0.5 SCALE 1.0\nSKP 1 1 1.0 2.0 3.0 0.0 0.0 0.0 0.0 COLOR 1 0 0 1\n}\n";

TEST(Scene, MagneticOrbitAndMoments) {
  Load(Magnetic_Block);
  ASSERT_EQ(Scene().Mags.size(), 1u);
  const auto& a = Scene().Mags[0];
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.Position[i], (lumeno::Vec3{0.2f, 0.9f, 0.5f})[i], 1e-6);
  ASSERT_EQ(a.Equiv_Positions.size(), 8u);   // 4 operators times the I centring
  EXPECT_NEAR(a.Equiv_Positions[4][0], 0.7f, 1e-5);
  EXPECT_NEAR(a.Equiv_Positions[4][1], 0.4f, 1e-5);
  EXPECT_NEAR(a.Equiv_Positions[4][2], 0.0f, 1e-5);
  const auto& t = a.Moments.at(0);
  EXPECT_NEAR(t.Phase, -0.5f, 1e-5);         // k . (-1, 1, 0) for k = (1/2, 0, 0)
  // Operator 2: -u,v,-w with phase 1/2 and the reduction -x -> 1 - x, so (Sx, -Sy, Sz) up to
  // the factor exp(-2 pi i (k.d + 1/2)) with k.d = 1/2: the moment (1, 2, 3) itself.
  const auto m2 = lumeno::Moment_At(t, 1, 0);
  const auto m1 = lumeno::Moment_At(t, 0, 0);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(m1[j], -(lumeno::Vec3{1, 2, 3})[j], 1e-5) << j;   // phase -1/2
  EXPECT_NEAR(m2[0], 1, 1e-5);
  EXPECT_NEAR(m2[1], -2, 1e-5);
  EXPECT_NEAR(m2[2], 3, 1e-5);
  // Along a, k = (1/2, 0, 0) flips the moment from one cell to the next.
  const auto m1b = lumeno::Moment_At(t, 0, 0.5f);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(m1b[j], -m1[j], 1e-5);
}

TEST(Scene, CentrosymmetricMagneticLatticeAndAtomsFromMagneticAtoms) {
  Load("CELL 4 4 4 90 90 90\n{\nLATTICE -P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
       "MATOM Mn1 Mn 0.1 0.2 0.3\nSKP 1 1 1.0 0.0 2.0 0.0 0.0 0.0 0.0 COLOR 1 0 0 1\n}\n");
  ASSERT_EQ(Scene().Mags.size(), 1u);
  const auto& a = Scene().Mags[0];
  ASSERT_EQ(a.Equiv_Positions.size(), 2u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.Equiv_Positions[1][i], (lumeno::Vec3{0.9f, 0.8f, 0.7f})[i], 1e-5);
  const auto m2 = lumeno::Moment_At(a.Moments[0], 1, 0);
  EXPECT_NEAR(m2[0], 1, 1e-6);
  EXPECT_NEAR(m2[2], 2, 1e-6);
  // No ATOM line: the magnetic atom is shown as an atom too; the operator texts stay single.
  ASSERT_EQ(Scene().Atoms.size(), 1u);
  EXPECT_EQ(Scene().Atoms[0].Label, "Mn1");
  EXPECT_EQ(Scene().Model.Mag_Symm.size(), 1u);
  // A MATOM line without SKP lines: no magnetic atom, but an atom while no ATOM line came;
  // after an ATOM line a MATOM line is a magnetic atom only. The saved file reads back alike.
  Load("CELL 4 4 4 90 90 90\n{\nLATTICE P\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Mn1 Mn 0 0 0\n}\n"
       "ATOM O1 O 0.5 0 0\n{\nMATOM Mn2 Mn 0.5 0.5 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  EXPECT_TRUE(Scene().Mags.size() == 1u && Scene().Mags[0].Label == "Mn2");
  ASSERT_EQ(Scene().Atoms.size(), 2u);
  EXPECT_EQ(Scene().Atoms[0].Label, "Mn1");
  EXPECT_EQ(Scene().Atoms[1].Label, "O1");
  lumeno::Lmv_Model back = Model_Of(lumeno::Lmv_Text(lumeno::Scene_Model()));
  EXPECT_EQ(back.Atoms.size(), 2u);
  EXPECT_EQ(back.Mag_Atoms.size(), 1u);
}

TEST(Scene, ShubnikovListsSphericalMomentsAndEnvelopes) {
  Load("CELL 4 4 4 90 90 90\nSPHERICAL\n{\nLATTICE P\nK 0 0 0\nSHUB\n1 x,y,z mx,my,mz\n2 -x,y,-z mx,-my,mz\n"
       "MATOM Fe1 Fe 0.1 0.2 0.3 GROUP ENVELOP EDGE EDGECOL 0 0 1 RADIUS 3\n"
       "SKP 1 1 2.0 0.0 90.0 0.0 0.0 0.0 0.0 COLOR 0.2 0.4 0.6 1\n}\n");
  const auto& m = Scene().Model;
  ASSERT_EQ(m.Mag_Symm.size(), 2u);
  EXPECT_EQ(m.Mag_Symm[1], "-x,y,-z");
  EXPECT_EQ(m.Mag_Msym[1].at(0), "u,-v,w,0.0");
  ASSERT_EQ(Scene().Mags.size(), 1u);
  const auto& a = Scene().Mags[0];
  EXPECT_TRUE(a.Grouped);
  EXPECT_TRUE(a.Envelope);
  EXPECT_TRUE(a.Edge);
  EXPECT_FLOAT_EQ(a.Radius, 3);
  EXPECT_EQ(a.Envelope_Colour, (lumeno::Colour4{0.2f, 0.4f, 0.6f, 0.5f}));
  EXPECT_EQ(a.Edge_Colour, (lumeno::Colour4{0, 0, 1, 1}));
  // Modulus 2, azimuth 0, polar angle 90: along the Cartesian x, here the a axis.
  EXPECT_NEAR(a.Moments[0].Sk[0].real(), 2, 1e-5);
  EXPECT_NEAR(a.Moments[0].Sk[2].real(), 0, 1e-5);
  // Derived moment parts: det(R) times the time reversal times R.
  Load("CELL 4 4 4 90 90 90\n{\nLATTICE P\nK 0 0 0\nU,V,W\n1 x,y,z 1\n2 -x,y,-z -1\n3 -x,-y,-z 1\n"
       "MATOM Fe1 Fe 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n");
  const auto& d = Scene().Model;
  ASSERT_EQ(d.Mag_Msym.size(), 3u);
  EXPECT_EQ(d.Mag_Msym[1][0], "u,-v,w,0.0");
  EXPECT_EQ(d.Mag_Msym[2][0], "u,v,w,0.0");
  // The envelope written back reads back.
  Load("CELL 4 4 4 90 90 90\n{\nLATTICE P\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
       "MATOM Fe1 Fe 0 0 0 GROUP ENVELOP\nSKP 1 1 1 0 0 0 1 0 0 COLOR 1 0 0 1\n}\n");
  lumeno::Lmv_Model again = Model_Of(lumeno::Lmv_Text(Scene().Model));
  ASSERT_EQ(again.Mag_Atoms.size(), 1u);
  EXPECT_TRUE(again.Mag_Atoms[0].Envelope);
  EXPECT_TRUE(again.Mag_Atoms[0].Grouped);
  EXPECT_EQ(again.Mag_Atoms[0].Envelope_Colour, (lumeno::Colour4{1, 0, 0, 0.5f}));
}

TEST(Scene, MagneticListing) {
  lumeno::Reset_Scene();
  EXPECT_EQ(lumeno::Magnetic_List_Text(), "No moments found\n");
  Load("CELL 4 4 4 90 90 90\n{\nLATTICE P\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
       "MATOM Fe1 Fe 0 0 0\nSKP 1 1 0.0 0.0 2.0 0.0 0.0 0.0 0.0 COLOR 1 0 0 1\n"
       "SKP 1 1 1.0 0.0 0.0 0.0 0.0 0.0 0.0 COLOR 0 1 0 1\n}\n");
  const std::string t = lumeno::Magnetic_List_Text();
  EXPECT_NE(t.find(" Magnetic lattice type : P\n"), std::string::npos) << t;
  EXPECT_NE(t.find("   0.500   0.000   0.000\n"), std::string::npos) << t;
  EXPECT_NE(t.find("SYMM x,y,z"), std::string::npos);
  EXPECT_NE(t.find("        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n"),
            std::string::npos);
  // The default box lists position 0 for the translations 0 and 1 on each axis: 8 of them,
  // each with its two terms and their total; the moment changes sign along a.
  std::size_t n = 0;
  for (std::size_t p = t.find("(  "); p != std::string::npos; p = t.find("(  ", p + 1)) ++n;
  EXPECT_EQ(n, 8u);
  EXPECT_NE(t.find("(   0,   0,   0)"), std::string::npos);
  EXPECT_NE(t.find("(   1,   1,   1)"), std::string::npos);
  EXPECT_NE(t.find(std::string(56, ' ') + "    1.000    0.000    2.000    2.236\n"), std::string::npos) << t;
  EXPECT_NE(t.find(std::string(56, ' ') + "   -1.000    0.000   -2.000    2.236\n"), std::string::npos) << t;
  EXPECT_NE(t.find(std::string(46, ' ') + "    1    1    0.000    0.000    2.000\n"), std::string::npos) << t;
}

TEST(Scene, SavedModelKeepsTheScene) {
  Load("CELL 4 4 4 90 90 90 MULTIPLE\nBOX -1 2 0 1 0 1\nATOM Fe1 Fe 1.25 0 0\nATOM O1 O 0.5 0 0 COLOR 1 0 0 1\n"
       "BOND Fe1 O1 0 2.1 COLOR 0 1 0 1 NODISPLAY\n");
  const lumeno::Lmv_Model m = lumeno::Scene_Model();
  ASSERT_EQ(m.Atoms.size(), 2u);
  EXPECT_FLOAT_EQ(m.Atoms[0].Position[0], 0.25f);   // reduced into the cell
  EXPECT_FALSE(m.Atoms[0].Has_Colour);
  EXPECT_TRUE(m.Atoms[1].Has_Colour);
  ASSERT_EQ(m.Bonds.size(), 1u);
  EXPECT_TRUE(m.Bonds[0].Hidden);
  EXPECT_TRUE(m.Bonds[0].Has_Colour);
  EXPECT_TRUE(m.Cell_Multiple);
  EXPECT_EQ(m.Box[0], -1);
}

}  // namespace
