// Sablon's calculation: profile functions (against scipy's normal and Cauchy densities,
// derivatives against central differences), the job file, structure factors against cctbx
// and the calculated pattern with its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "lib/sfac/single_reflection.h"
#include "lib/symmetry/group_relations.h"
#include "lib/symmetry/space_groups.h"
#include "platform/text/fixed_text.h"
#include "tools/sablon/powder_pattern.h"
#include "tools/sablon/profile_functions.h"
#include "tools/sablon/sablon_job.h"

namespace {

namespace fs = std::filesystem;
using namespace sablon;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Profile_Functions, ShapesAgainstScipyAndTheirValues) {
  // scipy.stats.norm(scale=H/2.35482).pdf and cauchy(scale=H/2).pdf, H = 0.37.
  struct Point {
    float x;
    double g, l;
  } pts[] = {{0.00f, 2.53901967, 1.72059398},   {0.10f, 2.07352795, 1.33153938},
             {0.25f, 0.716044472, 0.608811878}, {-0.60f, 0.00173078812, 0.149374923},
             {1.50f, 4.11649473e-20, 0.0257800037}};
  const float h[1] = {0.37f};
  for (const Point& p : pts) {
    EXPECT_NEAR(Calc_Gaussian(p.x, h), p.g, 2e-6 * std::max(1.0, p.g)) << p.x;
    EXPECT_NEAR(Calc_Lorentzian(p.x, h), p.l, 2e-6 * std::max(1.0, p.l)) << p.x;
    const float pv[2] = {0.37f, 0.3f};
    EXPECT_NEAR(Calc_Pseudo_Voigt(p.x, pv), 0.7 * p.g + 0.3 * p.l, 3e-6) << p.x;
  }
  const float one[1] = {1.0f}, pv[2] = {1.0f, 0.5f};
  EXPECT_FLOAT_EQ(Calc_Gaussian(0.0f, one), 0.93943727f);
  EXPECT_FLOAT_EQ(Calc_Lorentzian(0.0f, one), 0.63661975f);
  EXPECT_FLOAT_EQ(Calc_Pseudo_Voigt(0.0f, pv), 0.5f * (0.93943727f + 0.63661975f));
  EXPECT_FLOAT_EQ(Calc_Hat(0.5f, one), 1.0f);
  EXPECT_FLOAT_EQ(Calc_Hat(0.5001f, one), 0.0f);
  const float b[1] = {2.0f}, ic[3] = {3.0f, 1.0f, 0.4f};
  EXPECT_EQ(Calc_Exponential(-0.1f, b), 0.0f);
  EXPECT_EQ(Calc_Ikeda_Carpenter(-0.1f, ic), 0.0f);
  // TCH limits.
  float hh = 0.0f, eta = 0.0f;
  TCH_Width_And_Mixing(0.3f, 0.0f, hh, eta);
  EXPECT_FLOAT_EQ(hh, 0.3f);
  EXPECT_FLOAT_EQ(eta, 1e-6f);
  TCH_Width_And_Mixing(0.0f, 0.3f, hh, eta);
  EXPECT_FLOAT_EQ(hh, 0.3f);
  EXPECT_NEAR(eta, 1.0f, 1e-5f);
}

TEST(Profile_Functions, DerivativesAgainstCentralDifferences) {
  using Der = void (*)(float, std::span<const float>, float&, std::span<float>);
  using Val = float (*)(float, std::span<const float>);
  struct Case {
    const char* name;
    Der der;
    Val val;
    std::vector<float> p;
    std::vector<float> xs;
  } cases[] = {
      {"b2b", Calc_Back_To_Back_Exp_Der, Calc_Back_To_Back_Exp, {1.5f, 0.8f}, {-0.7f, 0.4f, 1.3f}},
      {"exp", Calc_Exponential_Der, Calc_Exponential, {1.7f}, {0.3f, 1.1f}},
      {"gauss", Calc_Gaussian_Der, Calc_Gaussian, {0.4f}, {-0.3f, 0.05f, 0.2f}},
      // inside the hat and outside it, away from its edges
      {"hat", Calc_Hat_Der, Calc_Hat, {0.8f}, {-0.3f, 0.1f, 0.6f}},
      {"ikeda", Calc_Ikeda_Carpenter_Der, Calc_Ikeda_Carpenter, {3.0f, 1.1f, 0.4f}, {0.2f, 0.9f, 2.0f}},
      {"lorentz", Calc_Lorentzian_Der, Calc_Lorentzian, {0.4f}, {-0.3f, 0.05f, 0.6f}},
      {"pv", Calc_Pseudo_Voigt_Der, Calc_Pseudo_Voigt, {0.4f, 0.35f}, {-0.3f, 0.05f, 0.6f}},
      {"spv", Calc_Split_Pseudo_Voigt_Der, Calc_Split_Pseudo_Voigt, {0.3f, 0.5f, 0.2f, 0.6f}, {-0.25f, 0.1f, 0.4f}},
      {"tch", Calc_TCH_Profile_Der, Calc_TCH_Profile, {0.3f, 0.12f}, {-0.2f, 0.03f, 0.35f}},
  };
  for (const Case& c : cases) {
    for (float x : c.xs) {
      float v = 0.0f;
      std::vector<float> d(c.p.size() + 1);
      c.der(x, c.p, v, d);
      EXPECT_FLOAT_EQ(v, c.val(x, c.p)) << c.name;
      auto value_at = [&](float xx, const std::vector<float>& pp) {
        float w = 0.0f;
        c.der(xx, pp, w, {});
        return static_cast<double>(w);
      };
      const float hx = 1e-3f;
      const double ddx = (value_at(x + hx, c.p) - value_at(x - hx, c.p)) / (2.0 * hx);
      EXPECT_NEAR(d[0], ddx, 2e-3 * std::max(1.0, std::fabs(ddx))) << c.name << " d/dx at " << x;
      for (std::size_t k = 0; k < c.p.size(); ++k) {
        std::vector<float> pp = c.p, pm = c.p;
        const float hk = 1e-3f * std::max(0.1f, std::fabs(c.p[k]));
        pp[k] += hk;
        pm[k] -= hk;
        const double dd = (value_at(x, pp) - value_at(x, pm)) / (2.0 * hk);
        EXPECT_NEAR(d[k + 1], dd, 3e-3 * std::max(1.0, std::fabs(dd))) << c.name << " parameter " << k << " at " << x;
      }
    }
  }
}

class Sablon_Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("sablon_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy_file(fs::path(RVS_TEST_DATA) / "rutile.cif", dir_ / "rutile.cif");
    old_ = fs::current_path();
    fs::current_path(dir_);
    Job() = Sablon_Job{};
    Set_Default_Conditions();
    Set_Supercell_Seed_Hook([] { return 12345u; });
  }
  void TearDown() override {
    fs::current_path(old_);
    Set_Supercell_Seed_Hook(nullptr);
  }
  void Open(const std::string& name) {
    Job().File_Name = name;
    std::string m;
    ASSERT_EQ(Read_Pattern_Input_File(m), 0) << m;
  }
  fs::path dir_, old_;
};

TEST_F(Sablon_Files, JobFileRoundTripKeepsASmallStep) {
  Open("rutile.cif");
  Sablon_Job& j = Job();
  j.Cond.Title = "Rutile round trip";
  j.Cond.Job = 0;
  j.Cond.Lambda = 1.5406f;
  j.Cond.Step = 0.002f;
  j.Cond.Thmin = 10.0f;
  j.Cond.Thmax = 30.0f;
  j.Supercell = true;
  j.Atoms_List = true;
  j.N1 = 2, j.N2 = 3, j.N3 = 1;
  j.Reflections_List = true;
  std::string m;
  ASSERT_EQ(Write_Pattern_Input_File("trip.gmx", m), 0) << m;
  Job() = Sablon_Job{};
  Set_Default_Conditions();
  Open("trip.gmx");
  EXPECT_EQ(Job().Cond.Title, "Rutile round trip");
  EXPECT_EQ(Job().Cond.Job, 0);
  EXPECT_FLOAT_EQ(Job().Cond.Lambda, 1.5406f);
  EXPECT_FLOAT_EQ(Job().Cond.Step, 0.002f);
  EXPECT_FLOAT_EQ(Job().Cond.Thmax, 30.0f);
  EXPECT_TRUE(Job().Supercell);
  EXPECT_TRUE(Job().Atoms_List);
  EXPECT_TRUE(Job().Reflections_List);
  EXPECT_EQ(Job().N2, 3);
  EXPECT_EQ(Job().Atoms.N_Atoms, 2);
  // A step that is not positive is not written.
  Job().Cond.Step = 0.0f;
  EXPECT_EQ(Write_Pattern_Input_File("zero.gmx", m), 1);
  EXPECT_FALSE(fs::exists("zero.gmx"));
}

TEST_F(Sablon_Files, KeywordLines) {
  std::ofstream("keys.gmx") << "Title Powder\nJobtype   xrays\nLambda abc\nSupCel 2 2 2 N\nPattern 5 0.1\n"
                               "Cell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
                               "Atom Ti Ti 0 0 0 0.42 1.0\nBackgd 55\n";
  Job().Atoms_List = true;
  Job().Cond.Title = "kept";
  Open("keys.gmx");
  EXPECT_EQ(Job().Cond.Title, "kept");    // "Title" with one blank is not a title line
  EXPECT_EQ(Job().Cond.Job, 0);
  EXPECT_FLOAT_EQ(Job().Cond.Lambda, 1.56f);
  EXPECT_TRUE(Job().Atoms_List);          // an N leaves the flag set
  EXPECT_FLOAT_EQ(Job().Cond.Step, 0.05f);
  EXPECT_FLOAT_EQ(Job().Cond.Background, 20.0f);   // after the first Atom line
  std::string m;
  Job().File_Name = "job.xyz";
  EXPECT_EQ(Read_Pattern_Input_File(m), 1);
  EXPECT_EQ(m, "The file job.xyz is neither a .gmx job nor a .cif structure: its extension is unknown!");
  // Template: read back as a neutron job.
  Job().Cond.Job = 0;
  std::string name = "SrTiO3_Template.gmx";
  ASSERT_EQ(Write_Template_File(name, m), 0) << m;
  Open(Job().File_Name);
  EXPECT_EQ(Job().Cond.Job, 1);
  EXPECT_EQ(Job().Code, "SrTiO3_Template");
  EXPECT_EQ(Job().Atoms.N_Atoms, 3);
  EXPECT_EQ(Job().Output_File, "SrTiO3_Template_sablon.dat");
  // A name without an extension is given .gmx and the template reads back; another
  // extension is refused before anything is written.
  name = "plain";
  ASSERT_EQ(Write_Template_File(name, m), 0) << m;
  EXPECT_EQ(name, "plain.gmx");
  EXPECT_EQ(Job().File_Name, "plain.gmx");
  ASSERT_EQ(Read_Pattern_Input_File(m), 0) << m;
  EXPECT_EQ(Job().Atoms.N_Atoms, 3);
  name = "other.txt";
  EXPECT_EQ(Write_Template_File(name, m), 1);
  EXPECT_EQ(m, "A template is a GMX file: its name must end with .gmx (not .txt)");
  EXPECT_FALSE(std::filesystem::exists("other.txt"));
}

// A value that does not read takes its default as before, and says so with the file and the
// line; a number by the rule only (strtof took 0x10 as 16).
TEST_F(Sablon_Files, DefaultsTakenAreSaid) {
  std::ofstream("said.gmx") << "Jobtype   xrays\nLambda 0x10\nSupCel 2 2 N\nPattern 5 0.1\nUVWX    0.1 0.2\n"
                               "RandomB x\nSize_LG 100\nBackgd nan\nCell 4.5937 4.5937 2.9587 90 90 90\n"
                               "Spgr P 42/m n m\nAtom Ti Ti 0 0 0 0.42 1.0\n";
  Job().File_Name = "said.gmx";
  std::string m;
  std::vector<std::string> notes;
  ASSERT_EQ(Read_Pattern_Input_File(m, &notes), 0) << m;
  EXPECT_FLOAT_EQ(Job().Cond.Lambda, 1.56f);
  EXPECT_FLOAT_EQ(Job().Cond.Background, 20.0f);
  const std::vector<std::string> want = {
      "Line 2 of said.gmx (Lambda 0x10) does not read ('0X10' is no number): 1.56 is taken",
      "Line 3 of said.gmx (SupCel 2 2 N) does not read: the super-cell as it was (1 1 1) is taken",
      "Line 4 of said.gmx (Pattern 5 0.1) does not read (it ends before value 3): 1.0 0.05 140.0 is taken",
      "Line 5 of said.gmx (UVWX    0.1 0.2) does not read (it ends before value 3): 0.02 -0.02 0.12 0.0015 is taken",
      "Line 6 of said.gmx (RandomB x) does not read ('X' is no number): 0.5 is taken",
      "Line 7 of said.gmx (Size_LG 100) does not read (it ends before value 2): 4900.0 4900.0 is taken",
      "Line 8 of said.gmx (Backgd nan) does not read ('NAN' is no finite number): 20.0 is taken",
  };
  EXPECT_EQ(notes, want);
}

// The default title follows the radiation of the job; a title of the user's stays.
TEST(Sablon_Titles, TheDefaultTitleNamesTheRadiation) {
  Pattern_Conditions_Type c;
  c.Job = 1;
  Match_Default_Title(c);
  EXPECT_EQ(c.Title, "Default Powder Pattern (neutrons)");
  c.Job = 0;
  Match_Default_Title(c);
  EXPECT_EQ(c.Title, "Default Powder Pattern (X-rays)");
  c.Title = "My rutile";
  Match_Default_Title(c);
  EXPECT_EQ(c.Title, "My rutile");
}

TEST_F(Sablon_Files, StructureFactorsAgainstCctbx) {
  struct Ref {
    int h, k, l;
    double neutron, xray;
  } refs[] = {{1, 1, 0, 17.617305, 1447.7028}, {1, 0, 1, 208.035148, 604.3085}, {2, 0, 0, 585.721967, 221.2792},
              {1, 1, 1, 399.379111, 315.2022},  {2, 1, 1, 0.743900, 914.0770},  {3, 0, 1, 144.239311, 1080.0607}};
  Open("rutile.cif");
  Job().Code = "rutile";
  for (int job : {1, 0}) {
    Job().Cond.Job = job;
    Job().Cond.Lambda = job == 1 ? 1.56f : 0.7093f;
    std::string m;
    ASSERT_EQ(Calculate_Powder_Pattern(m), 0) << m;
    const auto& list = Calculation().Reflections;
    for (const Ref& r : refs) {
      bool found = false;
      for (const auto& x : list.Reflections) {
        const auto& hkl = x.Hkl;
        if (std::abs(hkl[0]) + std::abs(hkl[1]) != r.h + r.k || std::abs(hkl[2]) != r.l ||
            std::max(std::abs(hkl[0]), std::abs(hkl[1])) != std::max(r.h, r.k))
          continue;
        found = true;
        // cctbx: neutron lengths in fm (10 times ours); X-rays with the it1992 form factors
        // and Sasaki's f', f'' at 0.7093 A.
        const double ref = job == 1 ? r.neutron / 100.0 : r.xray;
        const double tol = 1e-3;
        EXPECT_NEAR(x.Fc * x.Fc, ref, tol * std::max(ref, job == 1 ? 0.1 : 10.0)) << job << " " << r.h << r.k << r.l;
      }
      EXPECT_TRUE(found) << r.h << r.k << r.l;
    }
  }
}

// The ten strongest X-ray lines of rutile (Cu K-alpha1) against cctbx with the Lorentz and
// unpolarised-beam polarisation factors (tests/data/make_xray_intensities.py). Without the
// polarisation factor 2 1 1 came out at 74.8 and 3 0 1 at 31.1.
TEST_F(Sablon_Files, XrayIntensitiesAgainstCctbx) {
  struct Line {
    int h, k, l;
    double relative;
  } const expected[] = {{1, 1, 0, 100.00}, {2, 1, 1, 56.05}, {1, 0, 1, 46.37}, {3, 0, 1, 19.62}, {1, 1, 1, 18.16},
                        {2, 2, 0, 16.61},  {1, 1, 2, 9.81},  {2, 1, 3, 8.27},  {3, 1, 0, 8.20},  {3, 0, 3, 7.93}};
  Open("rutile.cif");
  Job().Code = "rutile";
  Job().Cond.Job = 0;
  Job().Cond.Lambda = 1.5406f;
  std::string m;
  ASSERT_EQ(Calculate_Powder_Pattern(m), 0) << m;
  struct Got {
    gemlat::Vec3i hkl;
    double intensity;
  };
  std::vector<Got> lines;
  for (const auto& r : Calculation().Reflections.Reflections) {
    const double st = r.SinTh_Lda * 1.5406;
    if (st < std::sin(70.0 * 3.14159265358979 / 180.0)) lines.push_back({r.Hkl, Integrated_Intensity(Job().Cond, r)});
  }
  std::sort(lines.begin(), lines.end(), [](const Got& a, const Got& b) { return a.intensity > b.intensity; });
  ASSERT_GE(lines.size(), 10u);
  for (std::size_t q = 0; q < 10; ++q) {
    const Line& e = expected[q];
    const auto& hkl = lines[q].hkl;
    // Indices up to the Laue class 4/mmm: |h| and |k| in either order.
    const int a = std::abs(hkl[0]), b = std::abs(hkl[1]);
    EXPECT_EQ(std::max(a, b), std::max(e.h, e.k)) << q;
    EXPECT_EQ(std::min(a, b), std::min(e.h, e.k)) << q;
    EXPECT_EQ(std::abs(hkl[2]), e.l) << q;
    EXPECT_NEAR(100.0 * lines[q].intensity / lines[0].intensity, e.relative, 0.06) << e.h << e.k << e.l;
  }
  const std::string listing = Slurp("rutile.powder");
  EXPECT_NE(listing.find(" => Polarisation factor: (1 + cos^2(2Theta))/2 (unpolarised beam, no monochromator)"),
            std::string::npos);
}

// The profile spreads the integrated intensity: one reflection gives an X-ray pattern that is
// the neutron pattern times (1 + cos^2 2theta)/2 at every point.
TEST(Sablon_Profile, XrayPatternCarriesThePolarisationFactor) {
  for (const double two_theta : {30.0, 90.0, 120.0}) {
    Pattern_Conditions_Type c;
    c.Lambda = 1.5406f;
    c.Recip_Volume = 0.01f;
    gemlat::Reflection_List_Type refl;
    gemlat::Reflection_Type r;
    r.Hkl = {1, 0, 0};
    r.Mult = 2;
    r.Fc = 10.0f;
    r.SinTh_Lda = static_cast<float>(std::sin(two_theta * 3.14159265358979 / 360.0) / 1.5406);
    refl.Reflections = {r};
    refl.Num_Reflections = 1;
    gemlat::Diffraction_Pattern_Type xray, neutron;
    std::string m;
    c.Job = 0;
    ASSERT_EQ(Build_Pattern_Profile(c, refl, xray, m), 0) << m;
    c.Job = 1;
    ASSERT_EQ(Build_Pattern_Profile(c, refl, neutron, m), 0) << m;
    const double c2t = std::cos(two_theta * 3.14159265358979 / 180.0);
    const double factor = 0.5 * (1.0 + c2t * c2t);
    double sum = 0.0;
    for (int q = 0; q < xray.npts; ++q) {
      const double n = neutron.ycalc[static_cast<std::size_t>(q)];
      EXPECT_NEAR(xray.ycalc[static_cast<std::size_t>(q)], factor * n, 2e-6 * std::max(1.0, n)) << two_theta << " " << q;
      sum += n;
    }
    EXPECT_GT(sum, 0.0) << two_theta;
  }
}

TEST_F(Sablon_Files, PatternFilesAndTheirChecks) {
  Open("rutile.cif");
  Job().Code = "rutile";
  std::string m;
  ASSERT_EQ(Calculate_Powder_Pattern(m), 0) << m;
  EXPECT_EQ(Calculation().Pattern.npts, 2781);
  const std::string data = Slurp("rutile_sablon.dat");
  std::istringstream in(data);
  std::string title, range, line;
  std::getline(in, title);
  std::getline(in, range);
  EXPECT_NE(title.find("=> lambda,Ls,Gs:"), std::string::npos);
  EXPECT_EQ(range, "    1.0000    0.0500  140.0000");
  int lines = 0;
  double first = 0.0;
  while (std::getline(in, line)) {
    if (lines == 0) first = std::stod(line.substr(0, 16));
    ++lines;
    if (lines < 348) {
      EXPECT_EQ(line.size(), 128u);
    }
  }
  EXPECT_EQ(lines, (2781 + 7) / 8);
  EXPECT_NEAR(first, 20.0, 1e-3);   // far from every peak: the background
  EXPECT_NE(Slurp("rutile.powder").find(" => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN"), std::string::npos);
  // Resolution terms whose Gaussian width has no square root.
  Job().Cond.U = -1.0f;
  Job().Cond.W = 0.0f;
  Job().Cond.V = 0.0f;
  EXPECT_EQ(Calculate_Powder_Pattern(m), 1);
  EXPECT_NE(m.find("U tan^2 + V tan + W"), std::string::npos) << m;
}

TEST_F(Sablon_Files, SupercellOfRandomlyDisplacedAtoms) {
  Open("rutile.cif");
  Job().Supercell = true;
  Job().N1 = Job().N2 = Job().N3 = 2;
  Job().RandomB = 0.0f;
  Generate_Supercell_Atoms();
  const auto& st = Calculation();
  ASSERT_EQ(st.Atoms.N_Atoms, 8 * 6);
  EXPECT_EQ(Calculation().Spg.Multiplicity, 1);
  EXPECT_EQ(st.Atoms.Atoms[0].Label.substr(0, 9), "Ti_000000");
  EXPECT_EQ(st.Atoms.Atoms[47].Label.substr(0, 8), "O_010101");
  EXPECT_FLOAT_EQ(st.Atoms.Atoms[6].X[2], 0.5f);   // cell (0,0,1): z = (1 + 0)/2, no displacement
  const std::vector<gemlat::Atom_Type> ideal = st.Atoms.Atoms;
  // The same seed draws the same displacements, each within half the box side.
  Job().RandomB = 0.3f;
  Generate_Supercell_Atoms();
  const std::vector<gemlat::Atom_Type> first = Calculation().Atoms.Atoms;
  Generate_Supercell_Atoms();
  for (std::size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(Calculation().Atoms.Atoms[k].X, first[k].X);
    for (int c = 0; c < 3; ++c) {
      const float len = c == 2 ? 2.9587f : 4.5937f;
      EXPECT_LE(std::fabs(first[k].X[c] - ideal[k].X[c]) * 2.0f * len, 0.15f + 1e-4f) << k;
    }
  }
}

// The phase tables of the supercell against the library's sum, for isotropic atoms (rutile)
// and for images of anisotropic ones, each with its own tensor (bitio_aniso.cif).
TEST_F(Sablon_Files, SupercellStructureFactorsAgreeWithTheLibrarySum) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "bitio_aniso.cif", dir_ / "bitio_aniso.cif");
  for (const char* file : {"rutile.cif", "bitio_aniso.cif"}) {
    for (int job : {0, 1}) {
      SCOPED_TRACE(file);
      Open(file);
      Job().Supercell = true;
      Job().N1 = 2, Job().N2 = 1, Job().N3 = 2;
      Job().RandomB = 0.3f;
      Job().Cond.Thmax = 90.0f;
      Job().Cond.Job = job;
      Job().Cond.Lambda = 1.5406f;
      std::string m;
      ASSERT_EQ(Calculate_Powder_Pattern(m), 0) << m;
      auto& st = Calculation();
      ASSERT_TRUE(Is_Plain_P1(st.Spg));
      double fmax = 0.0;
      for (const auto& r : st.Reflections.Reflections) fmax = std::max(fmax, static_cast<double>(r.Fc));
      for (const auto& r : st.Reflections.Reflections) {
        float f2 = 0.0f;
        std::complex<float> f;
        gemlat::Calc_Structure_Factor_Hkl("P", job == 1 ? "N" : "X", r.Hkl, r.SinTh_Lda * r.SinTh_Lda, st.Atoms, st.Spg, f2,
                                          nullptr, &f);
        ASSERT_NEAR(r.Fc, std::sqrt(f2), 2e-5 * fmax) << job << " " << r.Hkl[0] << r.Hkl[1] << r.Hkl[2];
      }
    }
  }
}

}  // namespace

namespace {

// A job of a trigonal oxide of our own, its group given by the symbol or by Symm lines.
std::string Trigonal_Job(const std::string& group_lines, const std::string& cell) {
  return "Title  a trigonal oxide of our own\n" + cell + "\n" + group_lines +
         "Jobtype   X-rays\nLambda      1.54056\nPattern         5.00 0.0200      120.00\nBackgd       20.000\n"
         "Atom   Bi   Bi   0.0000  0.0000  0.4000  0.5000   1.000\n"
         "Atom   Te1  Te   0.0000  0.0000  0.0000  0.6000   1.000\n"
         "Atom   O    O    0.1100  0.2700  0.3300  0.8000   1.000\n";
}

}  // namespace

// The rhombohedral groups given by their operators (Symm lines) calculate the pattern of their
// symbols, on hexagonal and on rhombohedral axes: the Laue classes of such groups (-3m1, -3m R)
// had no reciprocal unit, and the job listed no reflection and wrote a flat pattern. A job that
// gives no reflection says so and writes nothing.
TEST_F(Sablon_Files, RhombohedralGroupsGivenByTheirOperatorsCalculateThePatternOfTheirSymbols) {
  const std::string hexagonal = "Cell     4.380   4.380  30.500   90.0  90.0  120.0";
  const std::string rhombohedral = "Cell    10.473  10.473  10.473   24.17 24.17  24.17";
  struct Case {
    const char* symbol;
    const std::string* cell;
  } const cases[] = {{"R -3 m", &hexagonal}, {"R -3 c", &hexagonal}, {"R 3", &hexagonal}, {"R -3 m:R", &rhombohedral}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    gemlat::Space_Group_Type g;
    gemlat::Set_SpaceGroup(c.symbol, g);
    ASSERT_GT(g.Multiplicity, 0);
    std::string symm;
    for (int k = 0; k < g.Multiplicity; ++k) symm += "Symm " + ftext::Trimmed_Both(g.Operator_Texts[static_cast<std::size_t>(k)]) + "\n";
    std::ofstream("sym.gmx") << Trigonal_Job(std::string("Spgr  ") + c.symbol + "\n", *c.cell);
    std::ofstream("ops.gmx") << Trigonal_Job(symm, *c.cell);
    std::vector<gemlat::Reflection_Type> by[2];
    for (int k = 0; k < 2; ++k) {
      Job() = Sablon_Job{};
      Set_Default_Conditions();
      Open(k == 0 ? "sym.gmx" : "ops.gmx");
      Job().Code = k == 0 ? "sym" : "ops";
      std::string m;
      ASSERT_EQ(Calculate_Powder_Pattern(m), 0) << m;
      by[k] = Calculation().Reflections.Reflections;
    }
    ASSERT_GT(by[0].size(), 20u);
    ASSERT_EQ(by[1].size(), by[0].size());
    double intensity[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k)
      for (const auto& r : by[k]) intensity[k] += r.Mult * r.Fc * r.Fc;
    EXPECT_NEAR(intensity[1], intensity[0], 1e-4 * intensity[0]);
    for (std::size_t i = 0; i < by[0].size(); ++i) {
      EXPECT_NEAR(by[1][i].SinTh_Lda, by[0][i].SinTh_Lda, 1e-6) << i;
      EXPECT_EQ(by[1][i].Mult, by[0][i].Mult) << i;
    }
    // The two patterns, point by point (the sums run over the operators in other orders).
    std::istringstream a(Slurp("sym_sablon.dat")), b(Slurp("ops_sablon.dat"));
    std::string skip;
    for (int k = 0; k < 2; ++k) std::getline(a, skip), std::getline(b, skip);
    double x = 0.0, y = 0.0, peak = 0.0;
    int points = 0;
    while (a >> x && b >> y) {
      EXPECT_NEAR(y, x, 1e-4 * std::max(1.0, x)) << points;
      peak = std::max(peak, x);
      ++points;
    }
    EXPECT_EQ(points, 5751);
    EXPECT_GT(peak, 1000.0);   // not the flat background
  }
  // Nothing below the first line: no reflection, and no file.
  fs::remove("sym_sablon.dat");
  Job().Code = "sym";
  Job().Cond.Lambda = 20.0f;
  std::string m;
  EXPECT_EQ(Calculate_Powder_Pattern(m), 1);
  EXPECT_NE(m.find("No reflection is generated up to sin(theta)/lambda"), std::string::npos) << m;
  EXPECT_FALSE(fs::exists("sym_sablon.dat"));
}

namespace {

std::string Monoclinic_Job(const std::string& group_lines,
                           const std::string& cell = "5.1000    6.2000    7.3000     90.00    101.50     90.00") {
  return "Title  a monoclinic oxide of our own\nCell     " + cell + "\n" + group_lines +
         "Jobtype   X-rays\nLambda      1.54056\nPattern         5.00 0.0200       60.00\n"
         "Atom   Fe1  Fe   0.1200  0.2100  0.3300  0.5000   1.000\n";
}

}  // namespace

// A damaged operator of a job file is refused naming its file and its line (z+2/ 1.000 was
// taken as z+0.002 without a word, saved as z+0.0020 and read back as z: another group), and
// so is a translation that is no fraction of the cell of a space group (1/25, read as typed,
// was saved as 0.0400 and read back as 1/24), and operators that do not keep the cell (a
// 3-fold in a monoclinic cell); a job saved reopens to the same group.
TEST_F(Sablon_Files, DamagedOperatorsAreRefusedAndSavedGroupsReopen) {
  const struct {
    const char* symm;
    const char* message;
  } damaged[] = {
      {"Symm x,y,z\nSymm -x,-y,z+2/ 1.000\n",
       "The operator '-x,-y,z+2/ 1.000' of line 4 of bad.gmx cannot be read: the fraction 2/1.000 holds a decimal point"},
      {"Symm x,y,z\nSymm -y+1/31/3,x,z\n", "The operator '-y+1/31/3,x,z' of line 4 of bad.gmx cannot be read: the number 1/31/3 holds two slashes"},
      {"Symm x,y,z\nSymm -x+1/25,-y,-z\n",
       "The operator '-x+1/25,-y,-z' of line 4 of bad.gmx has the translation 0.04, no fraction of the cell with a denominator up to 24"},
      {"Symm x,y,z\nSymm -x,y+0.3,-z+1/2\nSymm -x,-y,-z\nSymm x,-y+1/2,z+1/2\n",
       "The operators of bad.gmx hold the centring translation (0,0.2,0): no lattice letter gives it; the operator "
       "-x,y+0.3,-z+1/2 (line 4) shows it"},
      {"Symm x,y,z\nSymm -y,x-y,z+1/3\nSymm -x+y,-x,z+2/3\n",
       "The operator '-y,x-y,z+1/3' of line 4 of bad.gmx is no isometry of the cell 5.1000 6.2000 7.3000 90.0000 101.5000 90.0000"},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.symm);
    std::ofstream("bad.gmx") << Monoclinic_Job(c.symm);
    Job().File_Name = "bad.gmx";
    std::string m;
    EXPECT_EQ(Read_Pattern_Input_File(m), 1);
    EXPECT_EQ(m.find(c.message), 0u) << m;   // the whole message, as a box shows it
  }
  // P -1 with its centre at (1/10, 0, 0), P 1 21/c 1 with one operator lacking (completed and
  // said), P 31 by decimals (read as thirds and said).
  const struct {
    const char* symm;
    int multiplicity;
    const char* note;
  } groups[] = {
      {"Symm x,y,z\nSymm -x+1/5,-y,-z\n", 2, ""},
      {"Symm x,y,z\nSymm -x,-y,-z\nSymm -x,y+1/2,-z+1/2\n", 4, "The operators of job.gmx are no group without x,-y+1/2,z+1/2: it is added"},
      {"Symm x,y,z\nSymm -y,x-y,z+0.33\nSymm -x+y,-x,z+0.67\n", 3,
       "The operator of line 4 of job.gmx (-y,x-y,z+0.33) has a translation within 0.005 of a 24th: it is read as -y,x-y,z+1/3"},
  };
  for (const auto& c : groups) {
    SCOPED_TRACE(c.symm);
    std::ofstream("job.gmx") << (c.multiplicity == 3 ? Monoclinic_Job(c.symm, "4.0000    4.0000    6.0000     90.00     90.00    120.00")
                                                     : Monoclinic_Job(c.symm));
    Job() = Sablon_Job{};
    Set_Default_Conditions();
    Job().File_Name = "job.gmx";
    std::string m;
    std::vector<std::string> notes;
    ASSERT_EQ(Read_Pattern_Input_File(m, &notes), 0) << m;
    EXPECT_EQ(Job().Spg.Multiplicity, c.multiplicity);
    if (*c.note) EXPECT_NE(std::find(notes.begin(), notes.end(), c.note), notes.end()) << (notes.empty() ? "" : notes[0]);
    const gemlat::Space_Group_Type read = Job().Spg;
    ASSERT_EQ(Write_Pattern_Input_File("again.gmx", m), 0) << m;
    for (int round = 0; round < 2; ++round) {
      Job().File_Name = "again.gmx";
      ASSERT_EQ(Read_Pattern_Input_File(m, &notes), 0) << m;
      EXPECT_TRUE(gemlat::Same_Operator_Set(Job().Spg, read)) << Slurp("again.gmx");
      EXPECT_TRUE(notes.empty()) << notes[0];
      ASSERT_EQ(Write_Pattern_Input_File("again.gmx", m), 0) << m;
    }
  }
}
