// The G(r) calculation of a phase and its building blocks: checked against G(r) computed
// independently with numpy from the pair sum (tests/reference/pdf_reference.py), the size
// envelope against the scipy gamma average of the sphere shape, densities against the
// element masses of periodictable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lib/symmetry/space_groups.h"
#include "tools/pairan/cell_atoms.h"
#include "tools/pairan/distance_sharpening.h"
#include "tools/pairan/lattice_translations.h"
#include "tools/pairan/pair_histogram.h"
#include "tools/pairan/size_envelope.h"
#include "tools/pairan/tests/pairan_test_support.h"

namespace {

using namespace pairan;
using pairan_test::Pairan_Fixture;
using pairan_test::Stopped;

const char* kNickel =
    "TITLE  Nickel, fcc\n"
    "PDF_RANGE  1.0  0.01  8.0\n"
    "Cell  3.524 3.524 3.524 90 90 90\n"
    "Spgr  F m -3 m\n"
    "Atom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\n";

const char* kSalt =
    "TITLE  Rock salt\n"
    "PDF_RANGE  1.0  0.01  10.0\n"
    "Cell  5.64 5.64 5.64 90 90 90\n"
    "Spgr  F m -3 m\n"
    "Atom  Na1  Na  0.0 0.0 0.0  1.00  1.0\n"
    "Atom  Cl1  Cl  0.5 0.5 0.5  0.80  1.0\n";

struct Ref_Point {
  float r;
  double g;
};

// numpy, pdf_reference.py: Ni number density 0.091401283, max |G| 21.287768.
const Ref_Point kNickel_Ref[] = {
    {1.00f, -1.1485824}, {2.40f, 10.3125295}, {2.49f, 16.2371969}, {2.50f, 16.0901733},
    {2.51f, 15.7595084}, {2.52f, 15.2544975}, {3.00f, -3.44570085}, {3.52f, 2.70732966},
    {4.16f, 2.10228419}, {4.52f, -2.49207456}, {6.00f, -3.7827643}, {8.00f, -2.97683765}};
// NaCl number density 0.044591561, max |G| 6.319130.
const Ref_Point kSalt_Ref[] = {
    {1.00f, -0.560354081}, {2.70f, 2.57192708}, {2.80f, 3.78573619}, {2.82f, 3.78340128},
    {2.90f, 2.90756438}, {3.99f, 6.30437259}, {4.99f, 0.368531493}, {5.90f, -2.4251859},
    {6.64f, -0.977904511}, {8.00f, -0.187919313}, {10.00f, -1.66486723}};

class Phase_PDF : public Pairan_Fixture {
 protected:
  // The calculated G(r) of phase 1 on the PDF_RANGE grid of pattern 1.
  void Calculate(const char* text, const char* code) {
    ASSERT_TRUE(Load(code, text)) << screen_;
    PDF_Pattern& pat = Patterns[0];
    Grid(pat, pat.RMin, pat.DR, pat.RMax);
    Phases[0].Write_Pairs = true;
    if (std::any_of(Sharp_Active.begin(), Sharp_Active.end(), [](bool b) { return b; }))
      Set_Distance_Sharpening(Sharp_Dist_Mode, pairan_test::Test_Dir() + "/" + code, Write_Sharp_List);
    std::string error;
    ASSERT_TRUE(Compute_Phase_PDF(1, 1, pat, &error)) << error;
  }
  float At(float r) const {
    const PDF_Pattern& pat = Patterns[0];
    const int k = static_cast<int>(std::lround((r - pat.RMin) / pat.DR));
    return pat.G_Calc[static_cast<std::size_t>(k)];
  }
};

TEST_F(Phase_PDF, MatchesTheIndependentPairSumOfNickelAndRockSalt) {
  struct Case {
    const char* text;
    const char* code;
    const Ref_Point* ref;
    std::size_t n;
    float density;
    double gmax;
  } cases[] = {{kNickel, "ni", kNickel_Ref, std::size(kNickel_Ref), 0.091401283f, 21.287768},
               {kSalt, "nacl", kSalt_Ref, std::size(kSalt_Ref), 0.044591561f, 6.319130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Calculate(c.text, c.code);
    EXPECT_NEAR(Phases[0].Number_Density, c.density, 1e-6f * c.density);
    // 1e-5 of the largest |G| of the curve.
    for (std::size_t i = 0; i < c.n; ++i) {
      const double g = At(c.ref[i].r);
      EXPECT_NEAR(g, c.ref[i].g, 1e-5 * c.gmax) << "r = " << c.ref[i].r;
    }
  }
}

TEST_F(Phase_PDF, PairsListGroupsTheNickelShells) {
  Calculate(kNickel, "ni");
  ASSERT_EQ(Pairs_PDF.NKinds, 1);
  const Pair_Kind_Type& k = Pairs_PDF.Kinds[0];
  ASSERT_GE(k.NDist, 3);
  // 12, 6 and 24 neighbours, times the site multiplicity 4 of the one Ni site.
  EXPECT_NEAR(k.Dist[0], 2.4918f, 1e-4f);
  EXPECT_EQ(k.Mult[0], 48);
  EXPECT_NEAR(k.Dist[1], 3.5240f, 1e-4f);
  EXPECT_EQ(k.Mult[1], 24);
  EXPECT_EQ(k.Mult[2], 96);
  // Every recorded pair is in the sorted word list.
  EXPECT_EQ(static_cast<int>(Pairs_PDF.Words.size()), N_Gauss);
}

TEST_F(Phase_PDF, TerminationOfATwoPointGridStaysInsideItsArray) {
  // 2 points with QMax 3.5: ncut = 1, so every frequency goes (the band would run one past
  // the 3-entry array).
  std::string text = std::string(kNickel) + "QMAX 3.5\n";
  ASSERT_TRUE(Load("ni_two", text)) << screen_;
  PDF_Pattern& pat = Patterns[0];
  ASSERT_TRUE(pat.Termination);
  Grid(pat, 2.40f, 0.01f, 2.41f);
  ASSERT_EQ(pat.NPoints, 2);
  ASSERT_TRUE(Compute_Phase_PDF(1, 1, pat));
  EXPECT_NEAR(pat.G_Calc[0], 0.0f, 1e-5f);
  EXPECT_NEAR(pat.G_Calc[1], 0.0f, 1e-5f);
}

TEST_F(Phase_PDF, TerminationAboveTheGridLeavesGUnchanged) {
  Calculate(kNickel, "ni");
  const std::vector<float> plain = Patterns[0].G_Calc;
  PDF_Pattern& pat = Patterns[0];
  pat.Termination = true;
  pat.QMax = 1000.0f;   // ncut > NPoints
  ASSERT_TRUE(Compute_Phase_PDF(1, 1, pat));
  for (std::size_t k = 0; k < plain.size(); k += 50) EXPECT_NEAR(pat.G_Calc[k], plain[k], 1e-4f);
}

TEST_F(Phase_PDF, CellAtomsFindTheirAsymmetricAtomByIndexNotByTheirLabel) {
  // Two sites with one label: a look-up of the parent by label gives every cell atom the
  // first site, and no pair of kind 3 (second site with second site) would be found.
  const char* text =
      "PDF_RANGE  1.0  0.02  6.0\n"
      "Cell  5.64 5.64 5.64 90 90 90\n"
      "Spgr  F m -3 m\n"
      "Atom  Ion1  Na  0.0 0.0 0.0  1.00  1.0\n"
      "Atom  Ion1  Cl  0.5 0.5 0.5  0.80  1.0\n";
  Calculate(text, "labels");
  ASSERT_EQ(Pairs_PDF.NKinds, 3);
  ASSERT_GT(Pairs_PDF.Kinds[2].NDist, 0);
  // Cl-Cl neighbours at a/sqrt(2), Na-Cl at a/2 (both orientations, four sites each).
  EXPECT_NEAR(Pairs_PDF.Kinds[2].Dist[0], 5.64f / std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(Pairs_PDF.Kinds[1].Dist[0], 2.82f, 1e-3f);
  EXPECT_EQ(Pairs_PDF.Kinds[1].Mult[0], 2 * 4 * 6);
  EXPECT_EQ(Pairs_PDF.Kinds[0].Mult[0], 4 * 12);
}

TEST_F(Phase_PDF, ASupercellBeyondThePackedFieldIsRefused) {
  std::string text = std::string(kNickel) + "SUPCEL 7 7 7 N\n";   // 1372 atoms
  ASSERT_TRUE(Load("ni_big", text)) << screen_;
  PDF_Pattern& pat = Patterns[0];
  Grid(pat, 1.0f, 0.05f, 3.0f);
  std::string error;
  EXPECT_FALSE(Compute_Phase_PDF(1, 1, pat, &error));
  EXPECT_NE(error.find("Too many atoms in the (super)cell: 1372"), std::string::npos) << error;
}

TEST_F(Phase_PDF, SupercellGivesTheSameGAsTheUnitCell) {
  // Rock salt has a site off the origin: its coordinates must follow the super-cell.
  for (const char* text : {kNickel, kSalt}) {
    Calculate(text, "unit");
    const std::vector<float> unit = Patterns[0].G_Calc;
    const float density = Phases[0].Number_Density;
    Calculate((std::string(text) + "SUPCEL 2 1 2 N\n").c_str(), "super");
    EXPECT_FLOAT_EQ(Phases[0].Number_Density, density);
    for (std::size_t k = 0; k < unit.size(); k += 37)
      EXPECT_NEAR(Patterns[0].G_Calc[k], unit[k], 1e-4f * std::max(1.0f, std::fabs(unit[k]))) << k;
  }
}

TEST_F(Phase_PDF, DampingAndSizeEnvelopesMultiplyG) {
  Calculate(kNickel, "ni");
  const std::vector<float> plain = Patterns[0].G_Calc;
  Calculate((std::string(kNickel) + "DAMP 0.05\n" + "SPHSIZE 3 10.0\n").c_str(), "ni_env");
  const PDF_Pattern& pat = Patterns[0];
  for (std::size_t k = 0; k < plain.size(); k += 61) {
    const float r = pat.R[k];
    const float x = r / 10.0f;
    const float env = (1.0f + 0.5f * x) * std::exp(-x) * std::exp(-0.5f * (0.05f * r) * (0.05f * r));
    EXPECT_NEAR(pat.G_Calc[k], plain[k] * env, 2e-5f * std::max(1.0f, std::fabs(plain[k])));
  }
}

TEST_F(Phase_PDF, IntramolecularPairsAreSharpened) {
  // A C-O molecule in a large P 1 cell: the bonded pair narrows by the factor, the others not.
  const std::string base =
      "PDF_RANGE  0.5  0.01  6.0\nCell 8 8 8 90 90 90\nSpgr P 1\n"
      "Atom C1 C 0.10 0.10 0.10 1.0 1.0\nAtom O1 O 0.25 0.10 0.10 1.0 1.0\n";
  Calculate(base.c_str(), "mol");
  const float plain = Pairs_PDF.Kinds[1].FWHM[0];   // C1-O1 at 1.2 A
  EXPECT_NEAR(Pairs_PDF.Kinds[1].Dist[0], 1.2f, 1e-4f);
  Calculate((base + "SHARPF 0.5\nMODEL_SHARPF factor intra_dist list\n").c_str(), "mol_sharp");
  EXPECT_NEAR(Pairs_PDF.Kinds[1].FWHM[0], 0.5f * plain, 1e-5f);
  EXPECT_NEAR(Pairs_PDF.Kinds[1].Dist[0], 1.2f, 1e-4f);
  const std::string list = pairan_test::Read_Text(pairan_test::Test_Dir() + "/mol_sharp_dist_sharp.out");
  EXPECT_NE(list.find("Mode  :Intra_Dist\nModel :FACTOR\n"), std::string::npos) << list;
  EXPECT_NE(list.find("    1.2000    1.2000  Sharpening Factor:    0.5000"), std::string::npos) << list;
  // The next C1-O1 distance (through a lattice translation) keeps its width.
  ASSERT_GE(Pairs_PDF.Kinds[1].NDist, 2);
  EXPECT_NEAR(Pairs_PDF.Kinds[1].FWHM[1], plain, 1e-5f);
}

// A cell much longer than the r range asked (a layer 6 x 6 A in a cell 2500 A long): the work
// and the pairs list follow the range, not the cell. The G(r) of the layer (its pair sum,
// without the density baseline, which the cell's volume sets) is the same for a cell of
// 100, 925.9 or 2500 A, no pair is recorded beyond the range and its margin (the range
// itself here), and the translations are a few hundred, not a million.
TEST_F(Phase_PDF, ALongCellCostsWhatTheRangeAsks) {
  std::vector<float> layer;
  for (const char* c : {"100", "925.9", "2500"}) {
    SCOPED_TRACE(c);
    const std::string text = std::string("TITLE layer\nPDF_RANGE  1.0  0.01  20.0\nCell 6 6 ") + c +
                             " 90 90 90\nSpgr P 1\nAtom Ni1 Ni 0 0 0 0.4 1\nAtom Ni2 Ni 0.5 0.5 0 0.4 1\n"
                             "Atom Ni3 Ni 0.5 0 0.5 0.4 1\nAtom Ni4 Ni 0 0.5 0.5 0.4 1\n";
    Calculate(text.c_str(), "layer");
    const PDF_Pattern& pat = Patterns[0];
    EXPECT_LT(N_Translations, 1000);
    EXPECT_LT(N_Gauss, 20000);
    std::vector<float> sum(pat.G_Calc.size());
    for (std::size_t k = 0; k < sum.size(); ++k)
      sum[k] = pat.G_Calc[k] + static_cast<float>(12.566370614359172 * Phases[0].Number_Density * pat.R[k]);
    if (layer.empty()) layer = sum;
    for (std::size_t k = 0; k < sum.size(); k += 7)
      EXPECT_NEAR(sum[k], layer[k], 1e-4f * std::max(1.0f, std::fabs(layer[k]))) << pat.R[k];
    for (const Pair_Kind_Type& kind : Pairs_PDF.Kinds)
      for (int g = 0; g < kind.NDist; ++g) EXPECT_LE(kind.Dist[static_cast<std::size_t>(g)], 40.0f);
  }
}

// ------------------------------------------------------------------ building blocks
TEST(Lattice_Translations, ShortestFirstFromTheOrigin) {
  gemlat::Cell_Type cell;
  gemlat::Set_Cell_From_Params({5, 5, 5}, {90, 90, 90}, cell);
  int n = 0;
  std::vector<Translation> t;
  float diag = 0.0f;
  Calc_Lattice_Translations(cell, 0.5f, 6.0f, n, t, &diag);
  EXPECT_NEAR(diag, 8.660254f, 1e-4f);
  ASSERT_GE(n, 7);
  EXPECT_EQ(t[0], (Translation{0, 0, 0}));
  for (int i = 1; i <= 6; ++i) {
    const Translation& v = t[static_cast<std::size_t>(i)];
    EXPECT_FLOAT_EQ(std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]), 1.0f) << i;
  }
  // A 1 A cell to 500 A holds some 5e8 translations: the search stops past the most a
  // pair calculation takes and gives their estimated number, (0,0,0) alone kept.
  gemlat::Set_Cell_From_Params({1, 1, 1}, {90, 90, 90}, cell);
  Calc_Lattice_Translations(cell, 0.0f, 500.0f, n, t, &diag);
  EXPECT_GT(n, 5.0e8);
  EXPECT_LT(n, 5.5e8);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_FALSE(Check_Pair_Word_Fields(1, 1, n, 1).empty());
  // A 1 A cell to 20 A: every translation up to 21.732 A, none beyond.
  gemlat::Set_Cell_From_Params({1, 1, 1}, {90, 90, 90}, cell);
  Calc_Lattice_Translations(cell, 0.0f, 20.0f, n, t, &diag);
  int expected = 1;
  const float rhi = 20.0f + std::sqrt(3.0f);
  for (int i = -24; i <= 24; ++i)
    for (int j = -24; j <= 24; ++j)
      for (int k = -24; k <= 24; ++k) {
        const float r2 = static_cast<float>(i * i + j * j + k * k);
        if (r2 >= 0.01f && r2 <= rhi * rhi) ++expected;
      }
  EXPECT_EQ(n, expected);
  for (int p = 1; p < n; ++p) {
    auto len = [&](int q) {
      const Translation& v = t[static_cast<std::size_t>(q)];
      return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    };
    ASSERT_LE(len(p - 1), len(p)) << p;
  }
}

TEST(Pair_Histogram, GroupsAgainstTheFirstPairOfEachGroup) {
  auto pairs_at = [](std::vector<float> d, int kind) {
    std::vector<Recorded_Pair> p;
    for (std::size_t i = 0; i < d.size(); ++i) p.push_back({kind, d[i], 2, 0.1f, 1, static_cast<int>(i) + 1, 1});
    return p;
  };
  struct Case {
    std::vector<float> dist;
    float dr;
    std::vector<int> mult;
  } cases[] = {
      {{2.0080f, 2.0000f, 2.0040f}, 0.01f, {4, 2}},        // 40 < 50 joins, 80 does not
      {{2.0000f, 2.0000f, 2.0040f}, 0.00005f, {2, 2, 2}},  // tolerance 0: no merging
      {{3.0f, 3.00001f, 3.00002f, 3.00003f}, 0.01f, {8}},
  };
  for (const Case& c : cases) {
    auto p = pairs_at(c.dist, 1);
    Pair_Histogram_Type h;
    Build_Pair_Histogram(p, true, 2, c.dr, h);
    ASSERT_EQ(h.NKinds, 2);
    EXPECT_EQ(h.Kinds[0].Mult, c.mult);
    EXPECT_EQ(h.Kinds[1].NDist, 0);   // a kind without pairs keeps an empty block
    for (std::size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i - 1].Dist, p[i].Dist);
  }
}

TEST(Pair_Histogram, PackedWordsAndTheirFieldLimits) {
  std::int64_t w = 0;
  const int c = 1023, a = 5, t = 1048575, k = 16383;
  Pack_Pair_Words(std::span<std::int64_t>(&w, 1), std::span<const int>(&c, 1), std::span<const int>(&a, 1),
                  std::span<const int>(&t, 1), std::span<const int>(&k, 1));
  EXPECT_EQ(w & 1023, 1023);
  EXPECT_EQ((w >> 10) & 1023, 5);
  EXPECT_EQ((w >> 20) & 1048575, 1048575);
  EXPECT_EQ((w >> 40) & 16383, 16383);
  EXPECT_EQ(w >> 54, 0);
  EXPECT_TRUE(Check_Pair_Word_Fields(1023, 1023, 1048575, 16383).empty());
  EXPECT_FALSE(Check_Pair_Word_Fields(1024, 1, 1, 1).empty());
  EXPECT_FALSE(Check_Pair_Word_Fields(1, 1024, 1, 1).empty());
  EXPECT_FALSE(Check_Pair_Word_Fields(1, 1, 1048576, 1).empty());
  EXPECT_FALSE(Check_Pair_Word_Fields(1, 1, 1, 16384).empty());
}

TEST(Size_Envelope, IsTheGammaAverageOfTheSphereShape) {
  // scipy: integral over d of (1 - 1.5 r/d + 0.5 (r/d)^3) gamma(n+1, scale D).pdf(d), d > r.
  struct Case {
    int n;
    float d;
    float e[5];
  } cases[] = {
      {3, 10.0f, {1.0f, 0.758163325f, 0.481910739f, 0.124467671f, 0.00991500871f}},
      {5, 10.0f, {1.0f, 0.851038332f, 0.653952873f, 0.277562906f, 0.0441217887f}},
      {6, 25.0f, {1.0f, 0.950033333f, 0.88046069f, 0.707155818f, 0.454663867f}},
      {8, 7.5f, {1.0f, 0.875440914f, 0.706091177f, 0.3417611f, 0.0588097936f}},
  };
  const std::vector<float> r = {0.0f, 5.0f, 12.0f, 30.0f, 60.0f};
  for (const Case& c : cases) {
    std::vector<float> e(r.size()), de(r.size());
    Size_Envelope(r, c.d, c.n, e, de);
    for (std::size_t k = 0; k < r.size(); ++k)
      EXPECT_NEAR(e[k], c.e[k], 2e-6f) << "n " << c.n << " r " << r[k];
    // dE/dD against central differences of E.
    const float h = 1e-2f * c.d;
    std::vector<float> ep(r.size()), em(r.size());
    Size_Envelope(r, c.d + h, c.n, ep);
    Size_Envelope(r, c.d - h, c.n, em);
    for (std::size_t k = 0; k < r.size(); ++k)
      EXPECT_NEAR(de[k], (ep[k] - em[k]) / (2.0f * h), 2e-4f * std::max(1e-2f, std::fabs(de[k])) + 1e-6f)
          << "n " << c.n << " r " << r[k];
  }
  std::vector<float> e(r.size(), 7.0f);
  Size_Envelope(r, 10.0f, 1, e);   // no valid order: no envelope terms
  for (float v : e) EXPECT_EQ(v, 0.0f);
}

TEST(Set_Time_Unit, RoundsToSecondsBeforeChoosingTheUnit) {
  struct Case {
    float t;
    const char* unit;
  } cases[] = {{59.4f, " seconds"}, {59.6f, " minutes"}, {3600.4f, " minutes"}, {3600.6f, " hours"}};
  for (const Case& c : cases) {
    float f = 0.0f;
    std::string u;
    Set_Time_Unit(c.t, f, u);
    EXPECT_EQ(u, c.unit) << c.t;
  }
}

TEST(Cell_Atoms, SupercellOrderLabelsAndOperators) {
  gemlat::Space_Group_Type spg;
  Reset_PDF_Data();
  NPhase = 1;
  gemlat::Atom_List_Type asym;
  gemlat::Allocate_Atom_List(2, asym);
  asym.Atoms[0].Label = "O1";
  asym.Atoms[0].X = {0.1f, 0.2f, 0.3f};
  asym.Atoms[0].Occ = 1.0f;
  asym.Atoms[0].Mult = 1;
  asym.Atoms[1].Label = "C2";
  asym.Atoms[1].X = {0.4f, 0.5f, 0.6f};
  asym.Atoms[1].Occ = 0.5f;
  asym.Atoms[1].Mult = 1;
  gemlat::Set_SpaceGroup("P 1", spg);
  PDF_Phase_Type ph;
  ph.Supercell = {2, 1, 3};
  gemlat::Atom_List_Type cell;
  Build_Cell_Atom_Arrays(1, asym, spg, ph, cell);
  ASSERT_EQ(cell.N_Atoms, 12);
  EXPECT_EQ(cell.Atoms[0].Label, "O1_001_000000");
  EXPECT_EQ(cell.Atoms[2].Label, "O1_001_000001");
  EXPECT_EQ(cell.Atoms[7].Label, "C2_001_010000");
  EXPECT_EQ(cell.Atoms[11].Label, "C2_001_010002");
  EXPECT_FLOAT_EQ(cell.Atoms[6].X[0], 1.1f / 2.0f);
  EXPECT_FLOAT_EQ(cell.Atoms[2].X[2], 1.3f / 3.0f);
  EXPECT_FLOAT_EQ(cell.Atoms[1].Occ, 0.5f);
  EXPECT_EQ(Atom_Parent_Index[0][7], 1);
  EXPECT_EQ(Atom_Parent_Index[0][6], 0);
  EXPECT_EQ(Atom_Op_Index[0][7], 1);
}

}  // namespace
