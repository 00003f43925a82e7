// The Gaussian kernel and the current-PDF operations: the kernel's normalisation and
// width, the window of a pair, a G(r) recomputed from the pair histogram against the full
// calculation, Gaussians of tables, unpacking, and the sine transform against numpy.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/pairan/current_pdf.h"
#include "tools/pairan/lattice_translations.h"
#include "tools/pairan/tests/pairan_test_support.h"

namespace {

using namespace pairan;

TEST(Gaussian_Kernel, UnitAreaAndHalfMaximumAtHalfWidth) {
  std::vector<float> x;
  for (int k = -400; k <= 400; ++k) x.push_back(0.001f * static_cast<float>(k));
  const float h = 0.11774f;
  const std::vector<float> g = Gaussian_Profile(x, h);
  EXPECT_EQ(N_Window, 801);
  double area = 0.0;
  for (float v : g) area += v * 0.001;
  EXPECT_NEAR(area, 1.0, 1e-5);
  EXPECT_FLOAT_EQ(g[400], 0.93943727f / h);
  const float half[2] = {-0.5f * h, 0.5f * h};
  for (float v : Gaussian_Profile(half, h)) EXPECT_NEAR(v, 0.5f * 0.93943727f / h, 1e-4f);
  // The allocating form gives the same values into a vector it sizes anew.
  std::vector<float> same(3, -1.0f);
  Calc_Gaussian_Profile(half, h, same);
  ASSERT_EQ(same.size(), 2u);
  EXPECT_EQ(same, Gaussian_Profile(half, h));
  const auto w = Unpack_Pair(5 + 7 * (1LL << 10) + 1234 * (1LL << 20) + 12 * (1LL << 40));
  EXPECT_EQ(w, (std::array<int, 4>{5, 7, 1234, 12}));
  // Every word of a list, fields at their widths' ends (bits 0-9, 10-19, 20-39, 40-53).
  const std::int64_t words[] = {1023 + 1023 * (1LL << 10) + 1048575 * (1LL << 20) + 16383 * (1LL << 40), 0};
  const auto rows = Unpack_Pair_List(words);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::array<int, 4>{1023, 1023, 1048575, 16383}));
  EXPECT_EQ(rows[1], (std::array<int, 4>{0, 0, 0, 0}));
}

class Current : public pairan_test::Pairan_Fixture {};

TEST_F(Current, UpdateFromThePairHistogramMatchesTheCalculation) {
  const char* text =
      "PDF_RANGE 1.0 0.01 8.0\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\nAtom Ni1 Ni 0 0 0 0.40 1.0\n";
  ASSERT_TRUE(Load("cur", text)) << screen_;
  PDF_Pattern& pat = Patterns[0];
  Grid(pat, 1.0f, 0.01f, 8.0f);
  Phases[0].Write_Pairs = true;
  ASSERT_TRUE(Compute_Phase_PDF(1, 1, pat));
  Current_PDF& c = Cur();
  c = Current_PDF{};
  c.Npts = pat.NPoints;
  c.R = pat.R;
  c.RMin = pat.RMin;
  c.DR = pat.DR;
  c.Number_Density = Phases[0].Number_Density;
  c.N_Cell_Atoms = Cell_Atoms[0].N_Atoms;
  c.N_Kinds = Pairs_PDF.NKinds;
  c.Kind_Weights = Pair_Tables[0][0].Weights;
  Set_Pair_Tensors(Asym_Atoms[0], Cells[0], Pair_Tables[0][0]);
  c.Kind_Tensors = Pair_Tables[0][0].Tensors;
  c.Cr_Orth = Cells[0].Cr_Orth_cel;
  c.Atoms_A = &Cell_Atoms[0];
  c.Atoms_B = &Asym_Atoms[0];
  Update_PDF();
  // Same pairs, grouped by distance; the windows differ (2.12 against 2.15 widths).
  for (int k = 0; k < pat.NPoints; k += 7)
    EXPECT_NEAR(c.G_Calc[static_cast<std::size_t>(k)], pat.G_Calc[static_cast<std::size_t>(k)], 2e-3f) << pat.R[static_cast<std::size_t>(k)];
}

TEST_F(Current, WindowsSharpeningAndTablesOfGaussians) {
  Current_PDF& c = Cur();
  c = Current_PDF{};
  c.Npts = 1000;
  c.RMin = 0.01f;
  c.DR = 0.01f;
  for (int k = 0; k < c.Npts; ++k) c.R.push_back(0.01f + 0.01f * static_cast<float>(k));
  c.G_Calc.assign(1000, 0.0f);
  // A pair at 2.0 A with sigma 0.05 spans points 175 to 225 (its window of 2.12 widths).
  gemlat::Atom_List_Type a, b;
  gemlat::Allocate_Atom_List(1, a);
  gemlat::Allocate_Atom_List(1, b);
  a.Atoms[0].X = {0.2f, 0.0f, 0.0f};
  c.Cr_Orth = {{{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}};
  c.Atoms_A = &a;
  c.Atoms_B = &b;
  Lattice_Translations = {{0, 0, 0}};
  Pairs_PDF = {};
  Pairs_PDF.NKinds = 1;
  Pairs_PDF.Kinds.resize(1);
  Pairs_PDF.Kinds[0].Words = {1 + (1LL << 10) + (1LL << 20) + (1LL << 40)};
  c.N_Kinds = 1;
  c.Kind_Weights = {1.0f};
  // The tensor in the cell's fractional frame (GD B GD): U a^2 for U = 0.0025 A^2, a = 10 A.
  c.Kind_Tensors = {{0.25f, 0.25f, 0.25f, 0, 0, 0}};
  c.N_Cell_Atoms = 1;
  Update_PDF();
  EXPECT_EQ(N_Window, 225 - 175 + 1);
  const float peak = c.G_Calc[199];
  // Below RCut the width shrinks by SRatio: the peak grows by 1 / 0.7.
  c.RCut = 3.0f;
  c.SRatio = 0.7f;
  Update_PDF();
  EXPECT_NEAR(c.G_Calc[199], peak / 0.7f, 1e-3f * peak);
  // Tables of Gaussians add to what G holds.
  c.G_Calc.assign(1000, 0.0f);
  const std::vector<std::vector<float>> d = {{3.0f}}, w = {{0.1f}};
  const std::vector<std::vector<int>> m = {{2}};
  const float tw[1] = {1.5f};
  const int cnt[1] = {1};
  Calc_All_Gaussians(d, w, tw, m, cnt);
  const float once = c.G_Calc[299];
  EXPECT_NEAR(once, 3.0f * 0.93943727f / 0.1f, 1e-3f);
  Calc_All_Gaussians(d, w, tw, m, cnt);
  EXPECT_FLOAT_EQ(c.G_Calc[299], 2.0f * once);
}

TEST_F(Current, SineTransformAgainstNumpy) {
  Current_PDF& c = Cur();
  c = Current_PDF{};
  c.R = {1.0f, 2.0f, 3.3f};
  c.Npts = 3;
  std::vector<std::vector<float>> data;
  for (int k = 1; k <= 400; ++k) {
    const float q = 0.05f * static_cast<float>(k);
    data.push_back({q, std::exp(-0.02f * q * q) * std::sin(2.0f * q)});
  }
  // numpy: (2/pi) sum Q f(Q) sin(Q r) dQ.
  const double ref[3] = {-0.3311183, 7.975683, -0.191482};
  Fourier_Transform_Data(data);
  const std::vector<float> direct = c.G_Data;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(direct[static_cast<std::size_t>(k)], ref[k], 1e-4) << k;
  Fourier_Transform_Data_Matrix(data);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(c.G_Data[static_cast<std::size_t>(k)], direct[static_cast<std::size_t>(k)]);
  c.Termination = true;
  c.QMax = 0.0f;
  Fourier_Transform_Data(data);
  EXPECT_FLOAT_EQ(c.QMax, 20.0f);
  // The window at depth 0 is the sphere of 2 pi / Qlast everywhere and damps the sum.
  c.Modif_On = true;
  c.Modif = {0.0f, 10.0f, 0.0f};
  Fourier_Transform_Data(data);
  EXPECT_LT(std::fabs(c.G_Data[1]), std::fabs(direct[1]));
}

}  // namespace

#include "tools/pairan/formula_ops.h"

namespace {

TEST(Formula_Ops, FormulaDensitiesAndSupercell) {
  gemlat::Atom_List_Type atoms;
  gemlat::Allocate_Atom_List(3, atoms);
  const char* sym[3] = {"C", "C", "H"};
  const float occ[3] = {1.0f, 1.0f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    atoms.Atoms[static_cast<std::size_t>(i)].Chem_Symbol = sym[i];
    atoms.Atoms[static_cast<std::size_t>(i)].Occ = occ[i];
  }
  std::string f;
  pairan::Get_Chemical_Formula(atoms, 4, f);
  EXPECT_EQ(f, "C8.000H2.000");
  // Water: periodictable masses H 1.00794, O 15.9994.
  gemlat::Atom_List_Type water;
  gemlat::Allocate_Atom_List(3, water);
  const char* w[3] = {"O", "H", "H"};
  for (int i = 0; i < 3; ++i) {
    water.Atoms[static_cast<std::size_t>(i)].Chem_Symbol = w[i];
    water.Atoms[static_cast<std::size_t>(i)].Occ = 1.0f;
  }
  float nd = 0, md = 0;
  pairan::Calc_Densities(water, 1, 30.0f, nd, md);
  EXPECT_NEAR(nd, 0.1f, 1e-6f);
  EXPECT_NEAR(md, (15.9994 + 2 * 1.00794) * 1.66058 / 30.0, 2e-3);
  pairan::Calc_Densities(water, 1, 0.0f, nd, md);
  EXPECT_EQ(nd, 0.0f);
  pairan::Reset_PDF_Data();
  pairan::Supercell_Source src;
  src.Labels = {"O1", "C2"};
  src.X = {{0.2f, 0.3f, 0.4f}, {0.6f, 0.1f, 0.9f}};
  src.Occ = {1.0f, 0.5f};
  src.Op_Index = {1, 3};
  pairan::PDF_Phase_Type ph;
  ph.Supercell = {2, 1, 1};
  gemlat::Atom_List_Type out;
  EXPECT_EQ(pairan::Build_Supercell_Atoms(1, src, 2, ph, out), 4);
  EXPECT_EQ(out.Atoms[2].Label, "O1_010000");
  EXPECT_FLOAT_EQ(out.Atoms[2].X[0], 0.6f);
  EXPECT_FLOAT_EQ(out.Atoms[1].X[0], 0.3f);
  EXPECT_EQ(pairan::Atom_Op_Index[0][3], 3);
  pairan::PDF_Pattern p;
  pairan::Deallocate_PDF_Pattern_Arrays(p);   // nothing allocated: nothing to do
  EXPECT_TRUE(p.R.empty());
}

}  // namespace

#include "tools/pairan/vesta_file.h"

namespace {

TEST(Vesta_File, BoxBondsAndPolyhedraFromTheViewerLines) {
  pairan::Reset_PDF_Data();
  pairan::Phases.assign(1, pairan::PDF_Phase_Type{});
  pairan::Phases[0].Title = "Nickel";
  pairan::Lmv_Commands = {"box -0.5 1.5 -0.5 1.5 -0.5 1.5", "conn Ni Ni 0.0 2.6", "poly Ni"};
  const std::string t = pairan::Vesta_Text("ni");
  EXPECT_EQ(t.rfind("#VESTA_FORMAT_VERSION 3.1.9\n\n\nCRYSTAL\nTITLE\n  Nickel\n\nIMPORT_STRUCTURE\nni.cif\n", 0), 0u) << t;
  EXPECT_NE(t.find("BOUND\n -0.5 1.5 -0.5 1.5 -0.5 1.5\n  0   0   0   0  0\n"), std::string::npos) << t;
  EXPECT_NE(t.find("SBOND\n  1 Ni Ni 0.0 2.6\n  2 Ni\n  0 0 0 0\n\nSTYLE\n"), std::string::npos) << t;
  EXPECT_NE(t.find("STYLE\nMODEL   2  1  0\nSURFS   0  1  1\nSECTS  96  0\nPOLYS  \n"), std::string::npos);
  pairan::Lmv_Commands.clear();
  EXPECT_NE(pairan::Vesta_Text("ni").find("BOUND\n    -0.1      1.1      -0.1      1.1      -0.1     1.1 \n"), std::string::npos);
}

}  // namespace
