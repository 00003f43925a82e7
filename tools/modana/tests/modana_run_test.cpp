// The representation analysis program end to end: the bundled examples against their
// golden listings and block files, the basis functions and multiplicities against an
// independent calculation, the failures of the input and of the analysis, and the text
// and operator utilities.
#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "lib/math/general_maths.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/modana/modana_state.h"
#include "tools/modana/modana_text.h"

using namespace modana;
namespace fs = std::filesystem;
using cplx = std::complex<double>;

namespace {

std::string Slurp(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& f, const std::string& text) { std::ofstream(f, std::ios::binary) << text; }

struct Run_Result {
  int status = -1;
  std::string console, mdo, rv;
  bool has_mdo = false, has_rv = false;
};

// A run in a fresh folder of its own holding the given files.
Run_Result Run_In(const std::string& folder, const std::map<std::string, std::string>& files,
                  const std::vector<std::string>& args, const std::string& code = "") {
  const fs::path dir = fs::path(::testing::TempDir()) / ("modana_" + folder);
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& [name, text] : files) Put(dir / name, text);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  Run_Result r;
  units::Reset_All();
  units::Set_Output_Sink(units::STDOUT_UNIT, [&r](std::string_view t, bool) {
    r.console += std::string(t) + "\n";
  });
  r.status = Run_Modana(args);
  units::Reset_All();
  const std::string c = code.empty() ? (args.empty() ? std::string() : args[0]) : code;
  r.has_mdo = fs::exists(c + ".mdo");
  r.has_rv = fs::exists(c + ".rv");
  if (r.has_mdo) r.mdo = Slurp(c + ".mdo");
  if (r.has_rv) r.rv = Slurp(c + ".rv");
  // nothing half-written is left behind
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".part") << e.path();
  fs::current_path(old);
  return r;
}

std::string Example(const std::string& name) {
  return Slurp(fs::path(RVS_SOURCE_DIR) / "examples" / "modana" / (name + ".smb"));
}

// ------------------------------------------------------------------ goldens

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, Listing_And_Block_File) {
  const std::string name = GetParam();
  const Run_Result r = Run_In("golden_" + name, {{name + ".smb", Example(name)}}, {name});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" => Normal End ... Results in file: " + name + ".mdo"), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("Warning"), std::string::npos) << r.console;   // as many functions as mult x dim
  const fs::path data = fs::path(RVS_TEST_DATA);
  if (std::getenv("RVS_UPDATE_GOLDEN")) {
    Put(data / (name + ".mdo"), r.mdo);
    Put(data / (name + ".rv"), r.rv);
  }
  EXPECT_EQ(r.mdo, Slurp(data / (name + ".mdo")));
  EXPECT_EQ(r.rv, Slurp(data / (name + ".rv")));
}

INSTANTIATE_TEST_SUITE_P(Examples, Golden, ::testing::Values("pnma_k0", "pnma_kx", "p2m_read", "p21c_k3"));

// ------------------------------------------------------------------ independent references

// Multiplicities and normalised basis functions of P n m a, axial vectors, computed with
// numpy from the operators of spglib (hall 292) and independently built irreps: at k = 0
// the characters of mmm, at k = (1/2,0,1/2) the eight irreps generated from D(2z screw) =
// +-i, D(2y screw) = +-1, D(-1) = +-1 with the lattice phases of the products. Operators in
// the order x,y,z; -x+1/2,-y,z+1/2; -x,y+1/2,-z; x+1/2,-y+1/2,-z+1/2; -x,-y,-z;
// x+1/2,y,-z+1/2; x,-y+1/2,z; -x+1/2,y+1/2,z+1/2.
struct Reference_Irrep {
  int site;
  std::string characters;   // 1, -1, i, -i per operator
  int mult;
  std::vector<std::vector<std::array<double, 2>>> functions;
};

const std::vector<Reference_Irrep> Pnma_K0 = {
    {1, "1 1 1 1 1 1 1 1", 3, {{{1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}},
                               {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}},
                               {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}}}},
    {1, "1 1 -1 -1 1 1 -1 -1", 3, {{{1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}},
                                   {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}},
                                   {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}}}},
    {1, "1 -1 1 -1 1 -1 1 -1", 3, {{{1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}},
                                   {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}},
                                   {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}}}},
    {1, "1 -1 -1 1 1 -1 -1 1", 3, {{{1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}},
                                   {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}},
                                   {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}}}},
    {2, "1 1 1 1 1 1 1 1", 1, {{{0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}}}},
    {2, "1 1 1 1 -1 -1 -1 -1", 2, {{{1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}},
                                   {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}}}},
    {2, "1 1 -1 -1 1 1 -1 -1", 2, {{{1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}},
                                   {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}}}},
    {2, "1 1 -1 -1 -1 -1 1 1", 1, {{{0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}}}},
    {2, "1 -1 1 -1 1 -1 1 -1", 1, {{{0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}}}},
    {2, "1 -1 1 -1 -1 1 -1 1", 2, {{{1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}},
                                   {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}}}},
    {2, "1 -1 -1 1 1 -1 -1 1", 2, {{{1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}},
                                   {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}}}},
    {2, "1 -1 -1 1 -1 1 1 -1", 1, {{{0, 0}, {1, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}}}},
};

const std::vector<Reference_Irrep> Pnma_Kx = {
    {1, "1 i 1 i 1 i 1 i", 3, {{{1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 1}}}},
    {1, "1 i -1 -i 1 i -1 -i", 3, {{{1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}}}},
    {1, "1 -i 1 -i 1 -i 1 -i", 3, {{{1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, -1}}}},
    {1, "1 -i -1 i 1 -i -1 i", 3, {{{1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}}, {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}}}},
    {2, "1 i 1 i 1 i 1 i", 1, {{{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}}}},
    {2, "1 i 1 i -1 -i -1 -i", 2, {{{1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 1}}}},
    {2, "1 i -1 -i 1 i -1 -i", 2, {{{1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}}}},
    {2, "1 i -1 -i -1 -i 1 i", 1, {{{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}}}},
    {2, "1 -i 1 -i 1 -i 1 -i", 1, {{{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}}}},
    {2, "1 -i 1 -i -1 i -1 i", 2, {{{1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, -1}}}},
    {2, "1 -i -1 i 1 -i -1 i", 2, {{{1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 1}}}},
    {2, "1 -i -1 i -1 i 1 -i", 1, {{{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, -1}, {0, 0}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 0}}}},
};

cplx Char_Value(const std::string& word) {
  if (word == "1") return {1, 0};
  if (word == "-1") return {-1, 0};
  if (word == "i") return {0, 1};
  return {0, -1};
}

// site -> irrep -> multiplicity, and (site, irrep) -> functions, read back from the listing
struct Parsed {
  std::map<int, std::map<int, int>> mult;
  std::map<std::pair<int, int>, std::vector<std::vector<cplx>>> functions;
};

std::vector<double> Numbers_In_Groups(const std::string& line) {
  std::vector<double> v;
  const std::size_t start = line.find('(', line.find("Re ") != std::string::npos ? line.find("Re ") : 0);
  std::string t = line.substr(start == std::string::npos ? line.size() : start);
  for (char& c : t)
    if (c == '(' || c == ')') c = ' ';
  std::istringstream in(t);
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

Parsed Parse_Listing(const std::string& mdo) {
  Parsed p;
  std::istringstream in(mdo);
  std::string line;
  int site = 0, gamma_site = 0, irrep = 0;
  const std::regex term(R"((-?\d+) Irep_k\(\s*(\d+)\))");
  while (std::getline(in, line)) {
    if (line.rfind(" -> GAMMA(Magnetic):", 0) == 0 || line.rfind(" -> GAMMA(Mechanic):", 0) == 0) {
      ++gamma_site;
      for (std::sregex_iterator it(line.begin(), line.end(), term), end; it != end; ++it)
        p.mult[gamma_site][std::stoi((*it)[2])] = std::stoi((*it)[1]);
    } else if (line.find("Calculation for SITE number:") != std::string::npos) {
      site = std::stoi(line.substr(line.find(':') + 1));
    } else if (line.rfind(" => Basis functions of Representation IRrep(", 0) == 0) {
      irrep = std::stoi(line.substr(45, 2));
    } else if (line.rfind(" BsV(", 0) == 0) {
      std::vector<cplx> f;
      for (double x : Numbers_In_Groups(line)) f.emplace_back(x, 0.0);
      p.functions[{site, irrep}].push_back(f);
    } else if (line.rfind("               Im (", 0) == 0) {
      auto& f = p.functions[{site, irrep}].back();
      const std::vector<double> im = Numbers_In_Groups(line);
      for (std::size_t k = 0; k < im.size() && k < f.size(); ++k) f[k] = cplx(f[k].real(), im[k]);
    }
  }
  return p;
}

void Check_Against(const std::string& name, const std::vector<Reference_Irrep>& ref) {
  const Run_Result r = Run_In("reference_" + name, {{name + ".smb", Example(name)}}, {name});
  ASSERT_EQ(r.status, 0) << r.console;
  const Parsed p = Parse_Listing(r.mdo);
  Analysis_State& a = Analysis();
  ASSERT_EQ(a.Num_Gk_Ops, 8);
  // the program's irreps, told apart by their characters
  int found_total = 0;
  std::map<int, int> sum_site;
  for (const Reference_Irrep& ir : ref) {
    std::istringstream w(ir.characters);
    std::vector<cplx> chi;
    std::string word;
    while (w >> word) chi.push_back(Char_Value(word));
    int match = 0;
    for (int v = 1; v <= a.Num_Irreps && match == 0; ++v) {
      bool same = true;
      for (int g = 1; g <= 8 && same; ++g)
        same = std::abs(cplx(a.Irrep_Char_Re[v - 1][g - 1], a.Irrep_Char_Im[v - 1][g - 1]) - chi[g - 1]) < 1e-4;
      if (same) match = v;
    }
    ASSERT_NE(match, 0) << "no irrep of the program has the characters " << ir.characters;
    EXPECT_EQ(p.mult.at(ir.site).at(match), ir.mult) << ir.characters;
    sum_site[ir.site] += ir.mult;
    const auto& fs = p.functions.at({ir.site, match});
    ASSERT_EQ(fs.size(), ir.functions.size()) << ir.characters;
    for (std::size_t n = 0; n < fs.size(); ++n)
      for (std::size_t k = 0; k < 12; ++k)
        EXPECT_NEAR(std::abs(fs[n][k] - cplx(ir.functions[n][k][0], ir.functions[n][k][1])), 0.0, 1e-6)
            << ir.characters << " function " << n + 1 << " component " << k + 1;
    ++found_total;
  }
  // the multiplicities of the listing are those of the reference and nothing more
  for (const auto& [site, m] : p.mult) {
    int total = 0;
    for (const auto& [v, n] : m) total += n;
    EXPECT_EQ(total, sum_site[site]);
    EXPECT_EQ(total, 12);   // sum of multiplicity x dimension = 3N for 4 atoms
  }
  EXPECT_EQ(found_total, static_cast<int>(ref.size()));
}

TEST(Reference, Pnma_K0_Multiplicities_And_Basis_Functions) { Check_Against("pnma_k0", Pnma_K0); }
TEST(Reference, Pnma_Half_Zero_Half_Multiplicities_And_Basis_Functions) { Check_Against("pnma_kx", Pnma_Kx); }

TEST(Reference, Characters_Are_Orthogonal) {
  for (const char* name : {"pnma_k0", "pnma_kx", "p2m_read"}) {
    const Run_Result r = Run_In(std::string("ortho_") + name, {{std::string(name) + ".smb", Example(name)}}, {name});
    ASSERT_EQ(r.status, 0);
    Analysis_State& a = Analysis();
    int sum_d2 = 0;
    for (int i = 1; i <= a.Num_Irreps; ++i) {
      sum_d2 += a.Irrep_Dim[i - 1] * a.Irrep_Dim[i - 1];
      for (int j = 1; j <= a.Num_Irreps; ++j) {
        cplx s(0, 0);
        for (int g = 1; g <= a.Num_Gk_Ops; ++g)
          s += cplx(a.Irrep_Char_Re[i - 1][g - 1], a.Irrep_Char_Im[i - 1][g - 1]) *
               std::conj(cplx(a.Irrep_Char_Re[j - 1][g - 1], a.Irrep_Char_Im[j - 1][g - 1]));
        EXPECT_NEAR(std::abs(s - cplx(i == j ? a.Num_Gk_Ops : 0, 0)), 0.0, 1e-4) << name << " " << i << " " << j;
      }
    }
    EXPECT_EQ(sum_d2, a.Num_Gk_Ops) << name;
  }
}

// ------------------------------------------------------------------ failures

std::string Input(const std::string& body) { return "TITLE test\n" + body; }

// KVEC is read list-directed: commas or a repeat count give the run of the blank-separated
// vector; a number more than its three (a decimal comma) is said.
TEST(Behaviour, Kvec_In_List_Forms) {
  const std::string smb = Example("pnma_kx");
  const std::size_t at = smb.find("KVEC");
  ASSERT_NE(at, std::string::npos);
  const std::string line = smb.substr(at, smb.find('\n', at) - at);
  const Run_Result blank = Run_In("kvec_blank", {{"k.smb", smb}}, {"k"});
  ASSERT_EQ(blank.status, 0) << blank.console;
  // the three components, then the label: written with commas
  std::string words[5];
  std::istringstream in(line);
  for (std::string& w : words) in >> w;
  const std::string commas = "KVEC " + words[1] + "," + words[2] + "," + words[3] + ", " + words[4];
  std::string text = smb;
  text.replace(at, line.size(), commas);
  const Run_Result listed = Run_In("kvec_commas", {{"k.smb", text}}, {"k"});
  EXPECT_EQ(listed.status, 0) << listed.console;
  EXPECT_EQ(listed.mdo, blank.mdo);
  EXPECT_EQ(listed.rv, blank.rv);
  text = smb;
  text.replace(at, line.size(), "KVEC 0,5 " + words[2] + " " + words[3] + " " + words[4]);
  const Run_Result comma = Run_In("kvec_comma", {{"k.smb", text}}, {"k"});
  EXPECT_NE(comma.console.find("holds 4 values where 3 are read: is a decimal comma meant?"), std::string::npos)
      << comma.console;
}

TEST(Failures, Missing_Input_Writes_Nothing) {
  const Run_Result r = Run_In("missing", {}, {"nothere"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("  => Error opening the input file of code: nothere"), std::string::npos) << r.console;
  EXPECT_FALSE(r.has_mdo);
  EXPECT_FALSE(r.has_rv);
}

TEST(Failures, Code_Forms) {
  const std::string in = Example("pnma_k0");
  // a code with an extension, and a comment after "!"
  Run_Result r = Run_In("code_ext", {{"abc.smb", in}}, {"abc.smb"}, "abc");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_mdo && r.has_rv);
  // a path: the extension is that of the file name, the outputs go beside it
  r = Run_In("code_path", {{"abc.smb", in}}, {"./abc.smb"}, "abc");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_mdo && r.has_rv);
  r = Run_In("code_comment", {{"abc.smb", in}}, {"abc!comment"}, "abc");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_mdo);
  // .gmx is taken before .smb
  r = Run_In("code_gmx", {{"abc.gmx", in}, {"abc.smb", "garbage\n"}}, {"abc"}, "abc");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.mdo.find("CALCULATIONS FOR SITE : 2"), std::string::npos);
  // the code typed at the prompt
  units::Reset_All();
  bool given = false;
  units::Set_Input_Source([&given](std::string& rec) {
    if (given) return false;
    rec = "abc";
    given = true;
    return true;
  });
  const fs::path dir = fs::path(::testing::TempDir()) / "modana_prompt";
  fs::create_directories(dir);
  Put(dir / "abc.smb", in);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  std::string console;
  units::Set_Output_Sink(units::STDOUT_UNIT, [&console](std::string_view t, bool) { console += std::string(t) + "\n"; });
  EXPECT_EQ(Run_Modana({}), 0);
  units::Reset_All();
  units::Set_Input_Source({});
  EXPECT_NE(console.find(" => Code of the Input file (XX for XX.opr or XX.smb): "), std::string::npos);
  EXPECT_TRUE(fs::exists("abc.mdo"));
  fs::current_path(old);
}

struct Bad_Case {
  const char* name;
  std::string input;
  const char* message;
};

class Bad_Input : public ::testing::TestWithParam<Bad_Case> {};

TEST_P(Bad_Input, Stops_With_Its_Message_And_No_Block_File) {
  const Bad_Case& c = GetParam();
  const Run_Result r = Run_In(std::string("bad_") + c.name, {{"x.smb", c.input}}, {"x"});
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
  EXPECT_FALSE(r.has_rv);
  if (std::string(c.name) == "long_line") {   // refused before anything is written
    EXPECT_FALSE(r.has_mdo);
  } else {
    EXPECT_TRUE(r.has_mdo);   // the listing keeps what was done and why it stopped
    EXPECT_NE(r.console.find(" => The program has finished with errors!"), std::string::npos);
  }
  EXPECT_EQ(r.console.find("Normal End"), std::string::npos);
}

std::string Many_Sites() {
  std::string s = "SPGR P 1\nKVEC 0 0 0 GM\n";
  for (int i = 0; i < 251; ++i) s += "ATOM A" + std::to_string(i % 10) + " A 0.1 0.2 0.3\n";
  return s;
}

std::string Subl(int n) {
  std::string s = "SPGR P 1\nKVEC 0 0 0 GM\nSUBL Fe " + std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) s += "At  0.1 0.2 0.3\n";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bad_Input,
    ::testing::Values(
        Bad_Case{"no_kvec", Input("SPGR P 1\n"), " => Calculation of IRreps omitted ... no KVEC keyword given! "},
        Bad_Case{"no_atoms", Input("SPGR P 1\nKVEC 0 0 0 GM\n"),
                 " => Calculation of basis functions omitted ... no ATOM keywords given! "},
        Bad_Case{"no_group", Input("KVEC 0 0 0 GM\n"),
                 " => No information on space group is given, please provide SPGR/GEN before KVEC !"},
        Bad_Case{"kvec_text", Input("SPGR P 1\nKVEC 0.5 abc 0 X\n"),
                 " => Error reading the three components of the propagation vector in line 3 of x.smb: KVEC 0.5 abc 0 X "
                 "('abc' is no number)"},
        Bad_Case{"kvec_short", Input("SPGR P 1\nKVEC 0.5\n"),
                 " => Error reading the three components of the propagation vector in line 3 of x.smb: KVEC 0.5 (it ends "
                 "before value 2)"},
        Bad_Case{"kvec_null", Input("SPGR P 1\nKVEC 0.5,,0 X\n"),
                 " => Error reading the three components of the propagation vector in line 3 of x.smb: KVEC 0.5,,0 X (value "
                 "2 is a null)"},
        Bad_Case{"atom_before_kvec", Input("SPGR P 1\nATOM A A 0 0 0\nKVEC 0 0 0 GM\n"),
                 " => The propagation vector (KVEC) must be given before the atoms"},
        Bad_Case{"atom_position", Input("SPGR P 1\nKVEC 0 0 0 GM\nATOM A A 0.1 x 0.3\n"),
                 " => Error reading the position of the atom in: ATOM A A 0.1 x 0.3"},
        Bad_Case{"subl_count", Input("SPGR P 1\nKVEC 0 0 0 GM\nSUBL Fe two\n"),
                 " => Error reading the number of positions in: SUBL Fe two"},
        Bad_Case{"subl_position", Input("SPGR P 1\nKVEC 0 0 0 GM\nSUBL Fe 1\nAt  0.1 y 0.3\n"),
                 " => Error reading position 1 of the SUBL site Fe"},
        Bad_Case{"subl_foreign", Input("SPGR P -1\nKVEC 0 0 0 GM\nSUBL Fe 2\nAt  0.1 0.2 0.3\nAt  0.3 0.3 0.3\n"),
                 " => The program has finished with errors!"},
        Bad_Case{"subl_too_many", Input(Subl(49)), "The number of positions of a SUBL site must be from 1 to 48"},
        Bad_Case{"too_many_sites", Input(Many_Sites()),
                 " => Calculation of basis functions omitted ... too many atoms given! "},
        Bad_Case{"lg_counts", Input("SPGR P 1\nLITTLE_GROUP one 1 1\n"), " => Error reading the numbers of operators and irreps"},
        Bad_Case{"lg_ops", Input("SPGR P 1\nLITTLE_GROUP 49 1 1\n"), " => The number of operators must be from 1 to 48"},
        Bad_Case{"lg_irreps", Input("SPGR P 1\nLITTLE_GROUP 1 25 1\n"), " => The number of irreps must be from 1 to 24"},
        Bad_Case{"lg_dim", Input("SPGR P 1\nLITTLE_GROUP 1 1 49\n"), " => The dimension of an irrep must be from 1 to 48"},
        Bad_Case{"lg_value", Input("SPGR P 1\nLITTLE_GROUP 1 1 2\nS(1):    x,y,z\nIR1: 1 0 0\n"), " => Error reading IR1: 1 0 0"},
        Bad_Case{"lg_operator", Input("SPGR P 1\nLITTLE_GROUP 1 1 1\nS(1):    x,q,z\nIR1: 1\n"),
                 " => The operator 'x,q,z' of line 4 of x.smb cannot be read: the character 'q' belongs to no operator"},
        Bad_Case{"lg_short", Input("SPGR P 1\nLITTLE_GROUP 2 1 1\nS(1):    x,y,z\nIR1: 1\n"),
                 " => The input ends inside the block of irreps"},
        Bad_Case{"long_line", Input(std::string(2531, 'x') + "\n"), "has more than 2530 characters"},
        // a site not closed under the little group: its second image has no atom to fall on
        Bad_Case{"not_closed", Input("SPGR P 1 2/m 1\nKVEC 0 0 0 GM\nSUBL Fe 2\nAt  0.1 0.2 0.3\nAt -0.1 0.2 -0.3\n"),
                 " => Warning! no returning vector found for atom at: "}),
    [](const ::testing::TestParamInfo<Bad_Case>& i) { return std::string(i.param.name); });

TEST(Failures, Open_Site_Names_The_Lost_Image) {
  const Run_Result r = Run_In("open_site", {{"x.smb", Input("SPGR P 1 2/m 1\nKVEC 0 0 0 GM\nSUBL Fe 2\nAt  0.1 0.2 0.3\nAt -0.1 0.2 -0.3\n")}}, {"x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.mdo.find(" subsequent calculations are wrong!!!\n => Check the list of atoms in your input file!"), std::string::npos);
  EXPECT_EQ(r.mdo.find("BASIS FUNCTIONS"), std::string::npos);
}

// ------------------------------------------------------------------ behaviour

// The atoms of a site are told apart at one tolerance, its orbit and its characters alike,
// whichever site it is. An atom 0.0008 from a centre of inversion has its image (0.0016 away)
// as the other atom of its orbit; one 0.0015 off the mirror of P n m a gives 8 atoms whose
// characters are those of 8 atoms (3 times each of the 8 irreps), as the first site and as the
// second (after the basis functions of the first, whose integer tests run at 0.002).
TEST(Behaviour, A_Site_Gives_One_Analysis_Whichever_Site_It_Is) {
  const Run_Result r = Run_In("tolerance", {{"x.smb", Input("SPGR P -1\nKVEC 0 0 0 GM\nATOM A A 0.0008 0 0\nATOM B A 0.0008 0 0\n")}}, {"x"});
  ASSERT_EQ(r.status, 0) << r.console;
  const std::size_t s1 = r.mdo.find("CALCULATIONS FOR SITE : 1"), s2 = r.mdo.find("CALCULATIONS FOR SITE : 2");
  ASSERT_NE(s2, std::string::npos);
  for (const std::string& site : {r.mdo.substr(s1, s2 - s1), r.mdo.substr(s2)}) {
    EXPECT_NE(site.find("       Atoms:          2               1"), std::string::npos) << site;
    EXPECT_NE(site.find(" -> GAMMA(Mechanic):   3 Irep_k( 1) + 3 Irep_k( 2)"), std::string::npos) << site;
  }
  const std::string r1 = "ATOM R1 Nd 0.0350 0.25075 0.9920\n", mn = "ATOM Mn1 Mn 0.0 0.0 0.0\n";
  const std::string head = "SPGR P n m a\nKVEC 0 0 0 GM\nBASIR AXIAL\n";
  const Run_Result first = Run_In("order_first", {{"x.smb", Input(head + r1 + mn)}}, {"x"});
  const Run_Result second = Run_In("order_second", {{"x.smb", Input(head + mn + r1)}}, {"x"});
  ASSERT_EQ(first.status, 0) << first.console;
  ASSERT_EQ(second.status, 0) << second.console;
  // The block of R1's site, up to the basis functions, without its number.
  auto block = [](const std::string& mdo, int site) {
    const std::size_t at = mdo.find("CALCULATIONS FOR SITE : " + std::to_string(site));
    std::string b = mdo.substr(at, mdo.find("BASIS FUNCTIONS", at) - at);
    return std::regex_replace(b, std::regex("SITE : [12]"), "SITE : n");
  };
  const std::string as_first = block(first.mdo, 1), as_second = block(second.mdo, 2);
  EXPECT_EQ(as_first, as_second);
  const std::string gamma = " -> GAMMA(Magnetic):   3 Irep_k( 1) + 3 Irep_k( 2) + 3 Irep_k( 3) + 3 Irep_k( 4) + 3 Irep_k( 5) + "
                            "3 Irep_k( 6) + 3 Irep_k( 7) + 3 Irep_k( 8)";
  EXPECT_NE(as_second.find(gamma), std::string::npos) << as_second;
}

// Characters that do not decompose the representation of a site into whole multiples are
// reported on the console and in the listing, the multiplicity taken to the nearest whole
// number, and the run goes on to the next site and its blocks (it stopped at the first).
TEST(Behaviour, A_Decomposition_That_Is_Not_Integral_Is_Reported_And_The_Run_Goes_On) {
  const Run_Result r =
      Run_In("not_integral",
             {{"x.smb", Input("SPGR P -1\nLITTLE_GROUP 2 1 1\nS(1):    x,y,z\nIR1: 1\nS(2):    -x,-y,-z\nIR1: 0.5\n"
                              "KVEC 0 0 0 GM\nATOM A A 0 0 0\nATOM B A 0.1 0.2 0.3\n")}},
             {"x"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" => Warning! Non-integer N_nu! -> 0.75000\n"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" => Warning! Non-integer N_nu(Perm)! -> 0.75000\n"), std::string::npos) << r.console;
  const std::size_t s2 = r.mdo.find("CALCULATIONS FOR SITE : 2");
  ASSERT_NE(s2, std::string::npos) << r.mdo;
  // In the listing, before the decomposition of the site they are about.
  const std::size_t warned = r.mdo.find(" => Warning! Non-integer N_nu! -> 0.75000\n");
  EXPECT_LT(warned, r.mdo.find(" => Decomposition of the Magnetic/Mechanic representation:")) << r.mdo;
  EXPECT_NE(r.mdo.find(" => Warning! Non-integer N_nu(Perm)! -> 0.75000\n"), std::string::npos);
  EXPECT_LT(r.mdo.rfind(" => Warning! Non-integer N_nu"), s2);   // the second site decomposes
  EXPECT_NE(r.mdo.substr(0, s2).find(" -> GAMMA(Mechanic):   1 Irep_k( 1)"), std::string::npos);   // 0.75 taken as 1
  EXPECT_NE(r.mdo.substr(s2).find(" -> GAMMA(Mechanic):   3 Irep_k( 1)"), std::string::npos) << r.mdo.substr(s2);
  EXPECT_TRUE(r.has_rv);
  EXPECT_NE(r.console.find(" => Normal End"), std::string::npos);
}

// A generator list written after one blank keeps its first character.
TEST(Behaviour, Generator_List_After_One_Blank) {
  const Run_Result r = Run_In("gen", {{"x.smb", Input("GEN -x,-y,-z\nKVEC 0 0 0 GM\nATOM A A 0.1 0.2 0.3\n")}}, {"x"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.mdo.find(" => List of space group generators: -x,-y,-z"), std::string::npos);
  EXPECT_NE(r.mdo.find(" => Number of elements of G_k:    2"), std::string::npos) << r.mdo;
  // no symbol: the block starts with the lattice letter of the group built
  EXPECT_NE(r.rv.find("\nP -1                           <--Space group symbol for hkl generation\n"), std::string::npos);
}

TEST(Behaviour, Kvector_Snapping_Label_And_Short_Output) {
  const Run_Result r = Run_In("kvec", {{"x.smb", Input("SHORT_OUTPUT\nSPGR P -1\nkvec 0.5 0 0.4999 X\nBASIR AXI\nATOM A A 0.1 0.2 0.3\n")}}, {"x"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.mdo.find(" => Propagation vector:   0.5000  0.0000  0.5000\n => BZ-point labelled as  X\n"), std::string::npos);
  EXPECT_NE(r.mdo.find(" => Short output selected. "), std::string::npos);
  EXPECT_EQ(r.mdo.find("General information relating"), std::string::npos);
  EXPECT_EQ(r.mdo.find("Exchange multiplets"), std::string::npos);
  EXPECT_NE(r.mdo.find("    The matrices of IRreps have been multiplied by the appropriate phase factor"), std::string::npos);
  EXPECT_NE(r.mdo.find(" -> GAMMA(Magnetic):   3 Irep_k( 1) + 3 Irep_k( 2)"), std::string::npos);
}

TEST(Behaviour, Split_Orbit_Becomes_Several_Sites) {
  // the little group of a general k in P 21/c keeps the identity and the glide: the four
  // positions of the general orbit fall into two orbits of two
  const Run_Result r = Run_In("split", {{"x.smb", Input("SPGR P 1 21/c 1\nKVEC 0.3 0 0.1 GP\nATOM Fe1 Fe 0.1 0.2 0.3\n")}}, {"x"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.mdo.find("   -> The atom site: Fe1   is split in  2 orbits"), std::string::npos) << r.mdo;
  EXPECT_NE(r.mdo.find(" -> Fe11_1  :"), std::string::npos);
  EXPECT_NE(r.mdo.find(" -> Fe12_1  :"), std::string::npos);
  EXPECT_NE(r.mdo.find(" => No. of sites:    2"), std::string::npos);
  EXPECT_NE(r.mdo.find("   -> The total number of sites has been increased consequently"), std::string::npos);
  EXPECT_NE(r.mdo.find("       We consider only the propagation vector pair (k,-k) with k = ( 0.30000, 0.00000, 0.10000)"), std::string::npos);
}

// ------------------------------------------------------------------ utilities

TEST(Text_Utilities, Seitz_Symbols) {
  std::string s, e;
  Get_Seitz_Letter_Text("x,y,z", s, nullptr, &e);
  EXPECT_EQ(s, "{ 1 | 0 0 0}");
  const std::string one = "  1            ->  h1        ";
  Get_Seitz_Letter_Text("x,y,z", s, &one);
  EXPECT_EQ(s, "{1|000}");
  const std::string two = "  2 ( 0, y, 0) ->  h3        ";
  Get_Seitz_Letter_Text("-x,y+1/2,-z", s, &two);
  EXPECT_EQ(s, "{2_0y0|0p0}");
  Get_Seitz_Letter_Text("-x,-y,z+1/5", s);
  EXPECT_EQ(s.substr(s.find('|')), "| 0 0 0}");
  EXPECT_EQ(Translation_Code("-x-3/4", true), "-t");
}

TEST(Text_Utilities, Positions) {
  int n = 0;
  std::vector<int> pos;
  Get_Sign_Positions("-u+v", n, pos);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(pos[1], 3);
  Get_Sign_Positions("    ", n, pos);
  EXPECT_EQ(n, 0);
  Get_Substring_Positions("aaa", "aa", n, &pos);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pos[0], 1);
  EXPECT_EQ(pos[1], 2);
}

TEST(Text_Utilities, Common_Constant) {
  struct Case {
    std::array<std::string, 3> in;
    std::string out;
  };
  for (const Case& c : {Case{{" r0.u-r0.v", "-r0.w", "0"}, "r0.(u-v,-w,0)"}, Case{{" u", "-v", "0"}, "( u,-v,0)"},
                        Case{{" r0.u-v", "r0.w", "0"}, "( r0.u-v,r0.w,0)"},
                        Case{{" r1.u+r0.v", "r0.w", "0"}, "( r1.u+r0.v,r0.w,0)"}}) {
    std::array<std::string, 3> in = c.in;
    for (auto& s : in) s = ftext::Fixed(s, 40);
    EXPECT_EQ(Factor_Common_Constant(in), c.out) << c.in[0];
  }
}

TEST(Text_Utilities, Complex_Pairs_And_Exponential_Form) {
  std::string c = "Sk(1):r0.(u,v,w)+ir1.(u,v,w)";
  EXPECT_TRUE(Rewrite_Complex_Pair(c));
  EXPECT_EQ(c, "Sk(1): (r0+i.r1).(u,v,w)");
  Append_Exponential_Form(c, {"r0", "r1"}, {0.5f, 0.8660254f});
  EXPECT_EQ(c, "Sk(1): (r0+i.r1).(u,v,w) = (u,v,w) . exp{ 2.pi.i. 0.1666667}");
  c = "Sk(1):r0.(u,v,w)+ir1.(-u,-v,-w)";
  EXPECT_TRUE(Rewrite_Complex_Pair(c));
  EXPECT_EQ(c, "Sk(1): (r0-i.r1).(u,v,w)");
  Append_Exponential_Form(c, {"r0", "r1"}, {0.0f, 1.0f});
  EXPECT_EQ(c, "Sk(1): (r0-i.r1).(u,v,w) = (u,v,w) . exp{-2.pi.i. 0.2500000}");
  c = "Sk(2):(u,v,0)";
  EXPECT_FALSE(Rewrite_Complex_Pair(c));
  Rewrite_Colon_And_Imaginary(c);
  EXPECT_EQ(c, "Sk(2): (u,v,0)");
  c = "Sk(3):i(u,v,w)";
  Rewrite_Colon_And_Imaginary(c);
  EXPECT_EQ(c, "Sk(3): i.(u,v,w)");
  std::string out;
  Join_Complex_Pair("Sk(1):r0.(u,v,w)", "+ir1.(u,v,w)", out);
  EXPECT_EQ(out, "Sk(1): (r0+i.r1).(u,v,w)");
  Join_Complex_Pair("Sk(1):(u,v,w)", "", out);
  EXPECT_EQ(out, "Sk(1):(u,v,w)");
}

TEST(Int_Operators, Copy_Invert_Generate) {
  std::vector<Int_Seitz_Op> a(3), b;
  a[1] = Int_Seitz_Identity();
  a[1].T(1) = -6;
  a[1].T(2) = 30;
  Copy_Int_Seitz_Ops(a, b, 1);
  EXPECT_EQ(b[1].T(1), 18);
  EXPECT_EQ(b[1].T(2), 6);
  // 2-fold screw along z: -x,-y,z+1/2 ; its inverse is -x,-y,z-1/2
  a[2] = Int_Seitz_Identity();
  a[2].R(1, 1) = a[2].R(2, 2) = -1;
  a[2].T(3) = 12;
  std::vector<Int_Seitz_Op> inv;
  Invert_Int_Seitz_Op(a, 2, inv, 1);
  EXPECT_EQ(inv[1].R(1, 1), -1);
  EXPECT_EQ(inv[1].T(3), -12);
  // m m m from three generators: order 8
  std::vector<Int_Seitz_Op> ops(50);
  auto diag = [](int x, int y, int z) {
    Int_Seitz_Op o = Int_Seitz_Identity();
    o.R(1, 1) = x;
    o.R(2, 2) = y;
    o.R(3, 3) = z;
    return o;
  };
  ops[48] = diag(-1, -1, 1);
  ops[47] = diag(-1, 1, -1);
  ops[46] = diag(-1, -1, -1);
  std::vector<int> start;
  int n = 0;
  EXPECT_EQ(Generate_Int_Group(start, 3, n, ops), 8);
  EXPECT_EQ(n, 8);
  EXPECT_EQ(start[1], 2);
}

}  // namespace

namespace {

// A body-centred group: built from its symbol, the site of one atom carries the axial
// vector representation once (a three-dimensional irrep), and with CEL the images are
// brought into the cell, centring translations removed.
TEST(Behaviour, Centred_Group_And_Cell_Option) {
  const Run_Result r = Run_In("centred", {{"x.smb", Input("SPGR I m -3 m\nKVEC 0 0 0 GM\nBASIR AXIAL CEL\nATOM Fe Fe 0 0 0\n"
                                                          "ATOM Mn Mn 0.75 0.25 0.25\n")}}, {"x"});
  ASSERT_EQ(r.status, 0) << r.console;
  const Parsed p = Parse_Listing(r.mdo);
  ASSERT_EQ(p.mult.size(), 2u);
  for (const auto& [site, m] : p.mult) {
    int sum = 0;
    for (const auto& [v, n] : m) sum += n * Analysis().Irrep_Dim[v - 1];
    EXPECT_EQ(sum, site == 1 ? 3 : 3 * 4) << site;   // 3N: 1 atom, and the 4 atoms of 8c in the primitive cell
  }
  // every position of the second site lies in the cell
  const std::regex atom(R"( -> Mn_\d+\s*:\s+(-?[0-9.]+)\s+(-?[0-9.]+)\s+(-?[0-9.]+))");
  int n = 0;
  for (std::sregex_iterator it(r.mdo.begin(), r.mdo.end(), atom), end; it != end; ++it, ++n)
    for (int c = 1; c <= 3; ++c) {
      const double x = std::stod((*it)[c]);
      EXPECT_TRUE(x >= 0 && x < 1) << (*it)[0];
    }
  EXPECT_EQ(n, 4);
}

}  // namespace

#include "tools/irreps/pir_irreps_writer.h"
#include "tools/irreps/pir_matrices.h"
#include "tools/irreps/pir_tables.h"
#include "tools/irreps/smb_file.h"

namespace {

// A symbol file as the window front end writes it, with the physically irreducible
// representations of P m m m at X from the tables of our own: read and used as given.
TEST(Behaviour, Symbol_File_Of_The_Window_With_Full_Group_Irreps) {
  modanaw::Smb_Input_Type in;
  in.title = ftext::Fixed("Pmmm at X", 80);
  in.space_group = ftext::Fixed("P m m m", 80);
  in.kvec = {0.5f, 0, 0};
  in.zone_label = "X ";
  in.polar = false;
  in.full_pir = true;
  in.natoms = 1;
  in.atoms[0].label = "Fe1 ";
  in.atoms[0].x = {0.1f, 0.2f, 0.3f};
  const std::string tables = std::string(RVS_SOURCE_DIR) + "/tools/modanaw/tests/data/generated/";
  bool loaded = false;
  std::string text;
  for (const std::string& l : modanaw::Smb_File_Lines(in, [&](const modanaw::Smb_Input_Type& i, bool ext, std::vector<std::string>& out) {
         std::string msg;
         return modanaw::pir_data_write_irreps(out, tables, "P m m m", i.kvec, loaded, ext, msg);
       }))
    text += l + "\n";
  ASSERT_NE(text.find("FULL_GROUP_IR"), std::string::npos) << text;
  const Run_Result r = Run_In("window_smb", {{"w.smb", text}}, {"w"});
  ASSERT_EQ(r.status, 0) << r.console << r.mdo;
  EXPECT_NE(r.mdo.find(" => The full representations of the space group are read from the input file "), std::string::npos);
  EXPECT_NE(r.mdo.find("    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS"), std::string::npos);
  EXPECT_NE(r.mdo.find(" => Number of elements of G: "), std::string::npos);
  EXPECT_EQ(r.console.find("basis functions than"), std::string::npos);   // no count warnings for full-group irreps
  EXPECT_NE(r.rv.find("BASR"), std::string::npos);
  // the irreps of the extended little group, likewise
  in.full_pir = false;
  in.extended_little_group = true;
  text.clear();
  for (const std::string& l : modanaw::Smb_File_Lines(in, [&](const modanaw::Smb_Input_Type& i, bool ext, std::vector<std::string>& out) {
         std::string msg;
         return modanaw::pir_data_write_irreps(out, tables, "P m m m", i.kvec, loaded, ext, msg);
       }))
    text += l + "\n";
  const Run_Result e = Run_In("window_smb_ext", {{"w.smb", text}}, {"w"});
  ASSERT_EQ(e.status, 0) << e.console << e.mdo;
  EXPECT_NE(e.mdo.find(" => The representations of the extended little group, G_(k,-k) are read from the input file "),
            std::string::npos);
  EXPECT_NE(e.mdo.find(" => Number of elements of G_(k,-k): "), std::string::npos);
}

// The two-dimensional irrep Y1 of P 1 21/c 1 in the block the window front end writes comes
// back into modana equal to the tables' matrices, entry by entry, not transposed: the screw
// axis {2|0 1/2 1/2} has D(1,2) = -1 and D(2,1) = 1, its transpose being its negative.
TEST(Behaviour, Two_Dimensional_Irrep_Written_And_Read_Back_Equal) {
  const std::string tables = std::string(RVS_SOURCE_DIR) + "/tools/modanaw/tests/data/generated/";
  bool loaded = false;
  std::vector<std::string> block;
  std::string msg;
  ASSERT_TRUE(modanaw::pir_data_write_irreps(block, tables, "P 21/c", {0, 0.5f, 0}, loaded, false, msg)) << msg;
  std::string text = "TITLE P21/c at Y\nSPGR P 1 21/c 1\n";
  for (const std::string& l : block) text += l + "\n";
  text += "KVEC 0.0 0.5 0.0 Y\nATOM Fe Fe 0.1 0.2 0.3\n";
  const Run_Result r = Run_In("p21c_y_block", {{"y.smb", text}}, {"y"});
  ASSERT_EQ(r.status, 0) << r.console << r.mdo;
  Analysis_State& a = Analysis();
  ASSERT_EQ(a.Num_Gk_Ops, 4);
  ASSERT_EQ(a.Num_Irreps, 1);
  ASSERT_EQ(a.Irrep_Dim[0], 2);
  // the tables' own matrices of the irrep, row r and column c at (r-1)*48 + c-1
  const modanaw::Pir_Tables& t = modanaw::Pir();
  const auto range = modanaw::pir_group_irreps(14);
  int irrep = 0;
  for (int i = range[0]; i <= range[1] && irrep == 0; ++i)
    if (std::string(ftext::Trim(t.irrep_label[i])) == "Y1") irrep = i;
  ASSERT_GT(irrep, 0);
  std::array<double, 3> p{}, kv{};
  modanaw::pir_kvector_fit(t.irrep_kstart[irrep], {0, 0.5f, 0}, p, kv);
  bool screw_seen = false;
  for (int o = 1; o <= 4; ++o) {
    modanaw::Pir_Op M{};
    ASSERT_TRUE(modanaw::pir_data_unpack_operatormatrix(irrep, o, M));
    modanaw::Pir_Matrix D(48 * 48, 0.0);
    ASSERT_TRUE(modanaw::pir_data_get_irmatrix(irrep, p, M, D, 48));
    for (int row = 1; row <= 2; ++row)
      for (int col = 1; col <= 2; ++col)
        EXPECT_FLOAT_EQ(a.Irrep_Mod(row, col, 1, o), static_cast<float>(D[(row - 1) * 48 + col - 1]))
            << "operator " << o << " (" << row << "," << col << ")";
    if (a.Gk_Rot[o - 1][1][1] == 1 && a.Gk_Rot[o - 1][0][0] == -1) {
      screw_seen = true;
      EXPECT_FLOAT_EQ(a.Irrep_Mod(1, 2, 1, o), -1.0f);
      EXPECT_FLOAT_EQ(a.Irrep_Mod(2, 1, 1, o), 1.0f);
    }
  }
  EXPECT_TRUE(screw_seen);
}

// Irreps read from the input for a group given by generators only.
TEST(Behaviour, Read_Irreps_With_A_Generator_List) {
  const Run_Result r = Run_In("read_gen", {{"x.smb", Input("GEN  -x,-y,-z\nLITTLE_GROUP 2 2 1 1\nS(1):    x,y,z\nIR1: 1\nIR2: 1\n"
                                                          "S(2):    -x,-y,-z\nIR1: 1\nIR2: -1\nKVEC 0 0 0 GM\nATOM A A 0.1 0.2 0.3\n")}}, {"x"});
  ASSERT_EQ(r.status, 0) << r.console << r.mdo;
  EXPECT_NE(r.mdo.find(" -> GAMMA(Mechanic):   3 Irep_k( 1) + 3 Irep_k( 2)"), std::string::npos);
}

}  // namespace

namespace {

// An element whose text does not fit its column of the symbolic table (a modulus with a
// named phase in an irrep of dimension 4) is marked and said, not run into its neighbour.
TEST(Behaviour, Symbolic_Table_Element_Wider_Than_Its_Column) {
  const std::string in = Input(
      "SPGR P 1\nLITTLE_GROUP 1 1 -4\nS(1):    x,y,z\n"
      "IR1: 0.5 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\nIR1: 0.25 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0\nKVEC 0 0 0 GM\n");
  const Run_Result r = Run_In("wide_element", {{"x.smb", in}}, {"x"});
  EXPECT_EQ(r.status, 1);   // no atoms
  EXPECT_NE(r.mdo.find(" IRrep( 1):******  0     0     0\n             0     1     0     0\n"), std::string::npos) << r.mdo;
  EXPECT_NE(r.mdo.find(" => Elements marked with * do not fit their columns: their values are in the numeric listing above"),
            std::string::npos);
  EXPECT_NE(r.mdo.find("  Phase factor:  i = exp{2.pi.i. 0.25000}"), std::string::npos);
}

}  // namespace

namespace {

TEST(Behaviour, More_Split_Sites_Than_Messages) {
  std::string in = Input("SPGR P 1 21/c 1\nKVEC 0 0 0.3333 GP\n");
  for (int i = 0; i < 11; ++i) in += "ATOM A" + std::to_string(i) + " A 0.1" + std::to_string(i) + " 0.2 0.3\n";
  const Run_Result r = Run_In("split_many", {{"x.smb", in}}, {"x"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.mdo.find("   -> The atom site: A9    is split in  2 orbits"), std::string::npos);
  EXPECT_EQ(r.mdo.find("   -> The atom site: A10   is split"), std::string::npos);
  EXPECT_NE(r.mdo.find("   -> Further atom sites are split as well: only the first 10 are listed"), std::string::npos);
  EXPECT_NE(r.mdo.find(" => No. of sites:   22"), std::string::npos);
  EXPECT_NE(r.mdo.find(" -> A101_1  :"), std::string::npos);   // the eleventh atom's first orbit is still a site
}

}  // namespace

namespace {

// The general position of P m -3: 24 atoms (labels past 9, continuation groups of the
// atom table); the two three-dimensional irreps carry 27 functions each, more than BASR
// lines of 256 characters can hold: their block is not written, and both files say so.
TEST(Behaviour, Large_Site_And_Blocks_Too_Wide_For_The_Control_File) {
  const Run_Result r = Run_In("large", {{"x.smb", Input("SPGR P m -3\nKVEC 0 0 0 GM\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n")}}, {"x"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.mdo.find(" -> Fe_9    :"), std::string::npos);
  EXPECT_NE(r.mdo.find(" -> Fe_10   :"), std::string::npos);
  EXPECT_NE(r.mdo.find("\n                      21              22              23              24\n"), std::string::npos);
  EXPECT_NE(r.mdo.find(" BsV( 1,21:24):Re "), std::string::npos);
  const Parsed p = Parse_Listing(r.mdo);
  int sum = 0;
  for (const auto& [v, n] : p.mult.at(1)) sum += n * Analysis().Irrep_Dim[v - 1];
  EXPECT_EQ(sum, 72);
  const std::string refused = " => The 27 basis functions of this representation need BASR/BASI lines longer than 256 "
                              "characters: no block of lines for the control file";
  int n_refused = 0;
  for (std::size_t at = r.rv.find(refused); at != std::string::npos; at = r.rv.find(refused, at + 1)) ++n_refused;
  EXPECT_EQ(n_refused, 2);
  EXPECT_NE(r.mdo.find(refused), std::string::npos);
  std::istringstream lines(r.rv);
  std::string l;
  int blocks = 0;
  while (std::getline(lines, l)) {
    EXPECT_LE(l.size(), 256u);
    if (l == " ----- End-of-block of lines for PCR ") ++blocks;
  }
  EXPECT_EQ(blocks, 6);   // the one-dimensional irreps
}

}  // namespace

namespace {

// The mechanical representation (polar vectors) of the same sites at k = 0, decomposed
// with numpy by the character formula over the characters of mmm.
TEST(Reference, Pnma_K0_Mechanical_Multiplicities) {
  std::string in = Example("pnma_k0");
  in.replace(in.find("BASIR AXIAL\n"), 12, "");
  const Run_Result r = Run_In("mechanical", {{"m.smb", in}}, {"m"});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.mdo.find(" => Warning no BASIR keyword given ... default calculation for polar vectors"), std::string::npos);
  const Parsed p = Parse_Listing(r.mdo);
  const std::vector<std::pair<std::string, int>> ref[2] = {
      {{"1 1 1 1 -1 -1 -1 -1", 3}, {"1 1 -1 -1 -1 -1 1 1", 3}, {"1 -1 1 -1 -1 1 -1 1", 3}, {"1 -1 -1 1 -1 1 1 -1", 3}},
      {{"1 1 1 1 1 1 1 1", 2}, {"1 1 1 1 -1 -1 -1 -1", 1}, {"1 1 -1 -1 1 1 -1 -1", 1}, {"1 1 -1 -1 -1 -1 1 1", 2},
       {"1 -1 1 -1 1 -1 1 -1", 2}, {"1 -1 1 -1 -1 1 -1 1", 1}, {"1 -1 -1 1 1 -1 -1 1", 1}, {"1 -1 -1 1 -1 1 1 -1", 2}}};
  Analysis_State& a = Analysis();
  for (int site = 1; site <= 2; ++site) {
    std::map<int, int> expected;
    for (const auto& [chars, m] : ref[site - 1]) {
      std::istringstream w(chars);
      std::vector<double> chi;
      double x;
      while (w >> x) chi.push_back(x);
      for (int v = 1; v <= a.Num_Irreps; ++v) {
        bool same = true;
        for (int g = 1; g <= 8 && same; ++g) same = std::fabs(a.Irrep_Char_Re[v - 1][g - 1] - chi[g - 1]) < 1e-4;
        if (same) expected[v] = m;
      }
    }
    EXPECT_EQ(p.mult.at(site), expected) << site;
  }
}

}  // namespace

namespace {

// Two-dimensional irreps (P n m a at X): every irrep gives mult x dim functions and the
// multiplicities fill 3N.
TEST(Behaviour, Two_Dimensional_Irreps) {
  const Run_Result r = Run_In("pnma_x", {{"x.smb", Input("SPGR P n m a\nKVEC 0.5 0 0 X\nBASIR AXIAL\nATOM Mn Mn 0 0 0\n"
                                                        "ATOM R R 0.035 0.25 0.992\n")}}, {"x"});
  // (the input of the numpy check below)
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.console.find("Warning"), std::string::npos) << r.console;
  Analysis_State& a = Analysis();
  bool two = false;
  for (int v = 1; v <= a.Num_Irreps; ++v) two = two || a.Irrep_Dim[v - 1] == 2;
  EXPECT_TRUE(two);
  const Parsed p = Parse_Listing(r.mdo);
  for (const auto& [site, m] : p.mult) {
    int sum = 0;
    for (const auto& [v, n] : m) {
      sum += n * a.Irrep_Dim[v - 1];
      EXPECT_EQ(static_cast<int>(p.functions.at({site, v}).size()), n * a.Irrep_Dim[v - 1]) << site << " " << v;
    }
    EXPECT_EQ(sum, 12) << site;
  }
  // The functions listed, checked with numpy: the span of each irrep's functions is
  // invariant under the axial-vector representation of every operator of the group (built
  // from spglib's operators, hall 292, with the phases of the returning vectors), and the
  // spans of the two irreps together fill the 12 dimensions of the site.
  struct Ref {
    int site, irrep;
    std::vector<std::vector<int>> f;
  };
  const std::vector<Ref> ref = {
      {1, 1, {{1, 0, 0, -1, 0, 0, 1, 0, 0, -1, 0, 0}, {0, 1, 0, 0, -1, 0, 0, -1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0}, {0, -1, 0, 0, -1, 0, 0, 1, 0, 0, 1, 0}, {0, 0, -1, 0, 0, 1, 0, 0, -1, 0, 0, 1}}},
      {1, 2, {{1, 0, 0, -1, 0, 0, -1, 0, 0, 1, 0, 0}, {0, 1, 0, 0, -1, 0, 0, 1, 0, 0, -1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -1}, {1, 0, 0, 1, 0, 0, -1, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, -1, 0, 0, -1, 0, 0, 1}}},
      {2, 1, {{1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, -1}, {0, 0, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 1}, {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0}}},
      {2, 2, {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}}},
  };
  for (const Ref& x : ref) {
    const auto& fs = p.functions.at({x.site, x.irrep});
    ASSERT_EQ(fs.size(), x.f.size());
    for (std::size_t n = 0; n < fs.size(); ++n)
      for (std::size_t c = 0; c < 12; ++c) EXPECT_EQ(fs[n][c], cplx(x.f[n][c], 0)) << x.site << " " << x.irrep << " " << n;
  }
}

}  // namespace

namespace {

// More distinct phases in the irreps than the table of symbols has letters for.
TEST(Failures, More_Phase_Constants_Than_Letters) {
  std::string mods = "IR1:", phases = "IR1:";
  for (int i = 1; i <= 25; ++i) {
    mods += " 1";
    phases += " " + std::to_string(0.01 * i).substr(0, 4);
  }
  const Run_Result r = Run_In("letters", {{"x.smb", Input("SPGR P 1\nLITTLE_GROUP 1 1 -5\nS(1):    x,y,z\n" + mods + "\n" + phases +
                                                          "\nKVEC 0 0 0 GM\nATOM A A 0 0 0\n")}}, {"x"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => The irreps have more than 20 distinct phase constants: more than the table of symbols can name"),
            std::string::npos) << r.console;
  EXPECT_FALSE(r.has_rv);
}

}  // namespace
