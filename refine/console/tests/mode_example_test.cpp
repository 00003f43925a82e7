// Phases described by symmetry modes, run end to end. The modes example (examples/modes): a
// Jbt -6 phase whose name holds "magph1", its Fe moments built from three magnetic modes in
// Pmm'm', and a magnetic phase of k = (0,0,1/2) on the same Fe sites, which takes the
// positions the displacive modes of phase 1 give them. And two mode phases in either order
// (refine/console/tests/data/mode_order): the one with more mode vectors may come second.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Lines;
using console_tests::Refined_Parameters;
using console_tests::Slurp;

std::size_t Find(const std::vector<std::string>& l, const std::string& text, std::size_t from = 0) {
  for (std::size_t i = from; i < l.size(); ++i)
    if (l[i].find(text) != std::string::npos) return i;
  return l.size();
}

// The first line from `from` on that begins with `text`.
std::size_t Find_Start(const std::vector<std::string>& l, const std::string& text, std::size_t from = 0) {
  for (std::size_t i = from; i < l.size(); ++i)
    if (l[i].rfind(text, 0) == 0) return i;
  return l.size();
}

// The numbers of a line after `head`, parentheses read as blanks.
std::vector<double> Numbers_After(const std::string& line, const std::string& head) {
  const std::size_t at = line.find(head);
  if (at == std::string::npos) return {};
  std::string rest = line.substr(at + head.size());
  for (char& c : rest)
    if (c == '(' || c == ')') c = ' ';
  std::istringstream in(rest);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

class Mode_Phases : public console_tests::In_Own_Folder<> {
 protected:
  Mode_Phases() : In_Own_Folder("rivano_mode_phases_") {}
  static int Run(const fs::path& d, const std::string& code) {
    return console_tests::Wait(console_tests::Start(d, {code}));
  }
  void Copy(const fs::path& from, const std::vector<std::string>& names, const fs::path& to) {
    fs::create_directories(to);
    for (const std::string& n : names) fs::copy_file(from / n, to / n, fs::copy_options::overwrite_existing);
  }
};

// The example: the amplitudes refine back to the true model, the Fe moment of phase 1 is
// the sum of its magnetic modes, the magnetisation of the cell is its eight images (only
// the ferromagnetic component along a survives the group, with deviation 0 on b and c), and
// phase 2's Fe sits where A1 moves the Fe of phase 1: in the summary, the listing and the
// refined control file.
TEST_F(Mode_Phases, MagneticPhaseFollowsTheModePhaseAndModeMomentsFillTheMagnetisation) {
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "modes";
  Copy(ex, {"modes.pcr", "modes.dat"}, dir_);
  ASSERT_EQ(Run(dir_, "modes"), 0) << Slurp(dir_ / "console.txt");
  EXPECT_NE(Slurp(dir_ / "console.txt").find("Convergence reached"), std::string::npos);
  const std::string out = Slurp(dir_ / "modes.out");
  const auto p = Refined_Parameters(out);
  ASSERT_EQ(p.size(), 17u);
  // True model: A1 0.60, A2 -0.40, M1 4, M2 5, M3 -2, Rz 1.2; a, b, c 5.3, 5.6, 7.8.
  const double truth[] = {0.60, -0.40, 4.0, 5.0, -2.0, 1.2};
  for (int k = 12; k <= 17; ++k)
    EXPECT_LT(std::abs(p[k - 1].value - truth[k - 12]), 3.0 * p[k - 1].sigma) << "parameter " << k;
  const double a = p[8].value, b = p[9].value, c = p[10].value, A1 = p[11].value;
  const double M1 = p[13].value, M2 = p[14].value, M3 = p[15].value;

  const auto sum = Lines(Slurp(dir_ / "modes.sum"));
  // Fe1 (0.24, 0.26, 0.18): mode 1 of (0.1, 0, 0), mode 2 of (0, 0.08, 0), mode 3 of
  // (0.04, 0, 0.06), each component times its cell length.
  const std::size_t mm = Find(sum, " => Magnetic Moment Components and Standard Deviations");
  const std::size_t fe = Find(sum, " Fe1  ", mm);
  ASSERT_LT(fe, sum.size());
  const std::vector<double> m = Numbers_After(sum[fe], " Fe1");
  ASSERT_EQ(m.size(), 8u) << sum[fe];
  const double mx = a * (0.1 * M1 + 0.04 * M3), my = b * 0.08 * M2, mz = c * 0.06 * M3;
  EXPECT_NEAR(m[0], mx, 1e-4);
  EXPECT_NEAR(m[2], my, 1e-4);
  EXPECT_NEAR(m[4], mz, 1e-4);
  EXPECT_NEAR(m[6], std::sqrt(mx * mx + my * my + mz * mz), 1e-4);

  // Pmm'm' keeps the component along a on all eight Fe and reverses b and c on half of them.
  const std::size_t v = Find(sum, " => Vector Magnetization per unit cell:");
  ASSERT_LT(v + 1, sum.size());
  const std::vector<double> cell = Numbers_After(sum[v], "unit cell:");
  ASSERT_EQ(cell.size(), 6u) << sum[v];
  EXPECT_NEAR(cell[0], 8.0 * mx, 1.5e-3);
  EXPECT_NE(sum[v].find("    0.000( 0.000)    0.000( 0.000)"), std::string::npos) << sum[v];
  EXPECT_GT(cell[1], 0.05);
  const std::vector<double> module = Numbers_After(sum[v + 1], "unit cell:");
  ASSERT_EQ(module.size(), 2u) << sum[v + 1];
  EXPECT_NEAR(module[0], 8.0 * mx, 1.5e-3);
  EXPECT_NEAR(module[1], cell[1], 1e-3);   // along a, the deviation of the a component
  EXPECT_NE(out.find(sum[v]), std::string::npos) << "the listing has the block too";

  // Phase 2: its Fe, given at 0.24 in the control file, is at 0.24 + 0.02 A1.
  const double x = 0.24 + 0.02 * A1;
  const std::size_t ph2 = Find(sum, " => Phase No.  2 Fe moments of k=(0,0,1/2)");
  const std::size_t fe2 = Find(sum, " Fe1  ", ph2);
  ASSERT_LT(fe2, sum.size());
  const std::vector<double> pos = Numbers_After(sum[fe2], " Fe1");
  ASSERT_GE(pos.size(), 6u) << sum[fe2];
  EXPECT_NEAR(pos[0], x, 1.5e-5) << sum[fe2];
  EXPECT_EQ(pos[2], 0.26);
  EXPECT_EQ(pos[4], 0.18);
  // Phase 1 keeps its own undisplaced Fe.
  const std::size_t fe1 = Find(sum, " Fe1  ", Find(sum, " => Phase No.  1"));
  ASSERT_LT(fe1, sum.size());
  EXPECT_EQ(Numbers_After(sum[fe1], " Fe1").at(0), 0.24) << sum[fe1];
  // The refined control file holds the moved position for phase 2 and the undisplaced one
  // for phase 1, which the next run displaces again.
  const auto pcr = Lines(Slurp(dir_ / "modes.pcr"));
  const std::size_t at1 = Find_Start(pcr, "Fe1 "), at2 = Find_Start(pcr, "Fe1 ", at1 + 1);
  ASSERT_LT(at2, pcr.size());
  const std::vector<double> w1 = Numbers_After(pcr[at1], "MFE3"), w2 = Numbers_After(pcr[at2], "MFE3");
  ASSERT_GE(w1.size(), 3u) << pcr[at1];
  ASSERT_GE(w2.size(), 3u) << pcr[at2];
  EXPECT_EQ(w1[2], 0.24) << pcr[at1];
  EXPECT_NEAR(w2[2], x, 1.5e-5) << pcr[at2];
}

// The magnetic amplitudes fixed at their true values: the moments are still those of the
// modes (they are what the structure factors use), with no deviation, and so is the
// magnetisation of the cell.
TEST_F(Mode_Phases, FixedMagneticAmplitudesStillGiveTheModeMoments) {
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "modes";
  Copy(ex, {"modes.pcr", "modes.dat"}, dir_);
  std::string pcr = Slurp(dir_ / "modes.pcr");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {" M1  3.50 141.0", " M1  4.00 0.0"}, {" M2  4.50 151.0", " M2  5.00 0.0"},
           {" M3 -1.50 161.0", " M3 -2.00 0.0"}, {"  17    !Number", "  14    !Number"},
           {"    0.00  171.00", "    0.00  141.00"}}) {
    const std::size_t at = pcr.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    pcr.replace(at, from.size(), to);
  }
  std::ofstream(dir_ / "modes.pcr", std::ios::binary) << pcr;
  ASSERT_EQ(Run(dir_, "modes"), 0) << Slurp(dir_ / "console.txt");
  const auto p = Refined_Parameters(Slurp(dir_ / "modes.out"));
  ASSERT_EQ(p.size(), 14u);
  const double a = p[8].value, b = p[9].value, c = p[10].value;
  const auto sum = Lines(Slurp(dir_ / "modes.sum"));
  const std::size_t mm = Find(sum, " => Magnetic Moment Components and Standard Deviations");
  const std::size_t fe = Find(sum, " Fe1  ", mm);
  ASSERT_LT(fe, sum.size()) << "no moment table of the modes";
  const std::vector<double> m = Numbers_After(sum[fe], " Fe1");
  ASSERT_EQ(m.size(), 8u) << sum[fe];
  const double mx = a * (0.1 * 4.0 + 0.04 * -2.0);
  EXPECT_NEAR(m[0], mx, 1e-4);
  EXPECT_NEAR(m[2], b * 0.08 * 5.0, 1e-4);
  EXPECT_NEAR(m[4], c * 0.06 * -2.0, 1e-4);
  for (int i : {1, 3, 5, 7}) EXPECT_EQ(m[static_cast<std::size_t>(i)], 0.0) << sum[fe];
  const std::size_t v = Find(sum, " => Vector Magnetization per unit cell:");
  ASSERT_LT(v, sum.size());
  const std::vector<double> cell = Numbers_After(sum[v], "unit cell:");
  ASSERT_EQ(cell.size(), 6u) << sum[v];
  EXPECT_NEAR(cell[0], 8.0 * mx, 1.5e-3) << sum[v];
  for (int i : {1, 2, 3, 4, 5}) EXPECT_EQ(cell[static_cast<std::size_t>(i)], 0.0) << sum[v];
}

// Two mode phases, the one with one mode vector first or second: the run refines the same
// values, writes the same moments, magnetisation and mode structures, and the refined
// control file keeps every vector of each phase and runs again.
TEST_F(Mode_Phases, LaterPhaseWithMoreModeVectorsRefinesAsWhenItIsFirst) {
  const fs::path data = fs::path(RVS_SOURCE_DIR) / "refine" / "console" / "tests" / "data" / "mode_order";
  Copy(data, {"two_modes_sim.pcr", "two_modes.pcr", "two_modes_swapped.pcr"}, dir_);
  ASSERT_EQ(Run(dir_, "two_modes_sim"), 0) << Slurp(dir_ / "console.txt");
  fs::copy_file(dir_ / "two_modes_sim.sim", dir_ / "two_modes.dat");
  fs::copy_file(dir_ / "two_modes_sim.sim", dir_ / "two_modes_swapped.dat");
  ASSERT_EQ(Run(dir_, "two_modes"), 0) << Slurp(dir_ / "console.txt");
  ASSERT_EQ(Run(dir_, "two_modes_swapped"), 0) << Slurp(dir_ / "console.txt");
  const auto first = Refined_Parameters(Slurp(dir_ / "two_modes.out"));
  const auto second = Refined_Parameters(Slurp(dir_ / "two_modes_swapped.out"));
  ASSERT_EQ(first.size(), 11u);
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(first[k].value, second[k].value) << "parameter " << k + 1;
    EXPECT_EQ(first[k].sigma, second[k].sigma) << "parameter " << k + 1;
  }
  EXPECT_NEAR(first[4].value, 0.16, 3.0 * first[4].sigma);   // the one amplitude of CaTiO3
  EXPECT_NEAR(first[8].value, 4.0, 3.0 * first[8].sigma);    // M1 of the Fe2O3 phase

  auto block = [&](const std::string& code, const std::string& head, std::size_t n) {
    const auto l = Lines(Slurp(dir_ / (code + ".sum")));
    const std::size_t at = Find(l, head);
    std::string s;
    for (std::size_t i = at; i < std::min(l.size(), at + n); ++i) s += l[i] + "\n";
    return s;
  };
  for (const auto& [head, n] : std::vector<std::pair<std::string, std::size_t>>{
           {" => Magnetic Moment Components and Standard Deviations", 5},
           {" => Vector Magnetization per unit cell:", 2},
           {" => Amplitudes of magnetic symmetry modes ==>", 5}}) {
    const std::string a = block("two_modes", head, n);
    EXPECT_FALSE(a.empty()) << head;
    EXPECT_EQ(a, block("two_modes_swapped", head, n));
  }
  // The structures of the modes of each phase, written under its phase number.
  for (const auto& [x, y] : std::vector<std::pair<std::string, std::string>>{
           {"two_modes_1_mode_1.lmv", "two_modes_swapped_2_mode_1.lmv"},
           {"two_modes_2_Irrep_GM1+.lmv", "two_modes_swapped_1_Irrep_GM1+.lmv"},
           {"two_modes2.mcif", "two_modes_swapped1.mcif"}}) {
    ASSERT_TRUE(fs::exists(dir_ / x)) << x;
    EXPECT_EQ(Slurp(dir_ / x), Slurp(dir_ / y)) << x << " and " << y;
  }
  // The refined file of the order the reader once refused: both blocks whole, and a second
  // run from it ends where the first did.
  const auto pcr = Lines(Slurp(dir_ / "two_modes.pcr"));
  const std::size_t v1 = Find(pcr, "V_MODES "), v2 = Find(pcr, "V_MODES ", v1 + 1);
  ASSERT_LT(v2, pcr.size());
  EXPECT_EQ(Numbers_After(pcr[v1], "V_MODES"), std::vector<double>{1});
  EXPECT_EQ(Numbers_After(pcr[v2], "V_MODES"), std::vector<double>{2});
  const std::size_t m2 = Find(pcr, "M_MODES ", v2);
  ASSERT_LT(m2, pcr.size());
  EXPECT_EQ(Numbers_After(pcr[m2], "M_MODES"), std::vector<double>{3});
  ASSERT_EQ(Run(dir_, "two_modes"), 0) << Slurp(dir_ / "console.txt");
  const auto again = Refined_Parameters(Slurp(dir_ / "two_modes.out"));
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t k = 0; k < first.size(); ++k)
    EXPECT_NEAR(again[k].value, first[k].value, 0.5 * first[k].sigma) << "parameter " << k + 1;
}

// Every file the end of the run writes with the atoms of the mode phase holds the positions
// the run calculated: the reference ones displaced once by the refined amplitudes (Fe1 x
// 0.24 + 0.02 A1; O1 y 0.05 + 0.03 A2 and z 0.37 + 0.02 A2; O2 unmoved). Phase 2's Fe takes
// the same position. The magnetic CIF and the viewer file once added the displacements
// again (Fe1 x 0.26402).
TEST_F(Mode_Phases, EveryExportHoldsThePositionsTheModesGaveOnce) {
  const fs::path ex = fs::path(RVS_SOURCE_DIR) / "examples" / "modes";
  const std::string flags = "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   1";
  struct Export {
    std::string file, prefix, label;
    std::size_t first;   // the word that holds x
  };
  // Rpa -1 writes the CIFs; Fou 2 the SHELX file, Fou 4 the Fourier job.
  const struct {
    std::string fou;
    std::vector<Export> files;
  } runs[] = {
      {" 2",
       {{"modes.cif", " Fe1 ", "Fe1", 1}, {"modes.cif", " O1 ", "O1", 1}, {"modes.cif", " O2 ", "O2", 1},
        {"modes1.mcif", " Fe1 ", "Fe1", 2}, {"modes1.mcif", " O1 ", "O1", 2}, {"modes1.mcif", " O2 ", "O2", 2},
        {"modes.ins", "Fe1 ", "Fe1", 2}, {"modes.ins", "O1 ", "O1", 2}, {"modes.ins", "O2 ", "O2", 2},
        {"modes1.lmv", "ATOM Fe1 ", "Fe1", 3}, {"modes1.lmv", "ATOM O1 ", "O1", 3}, {"modes1.lmv", "ATOM O2 ", "O2", 3},
        {"modes1.lmv", "MATOM Fe1 ", "Fe1", 3}, {"modes_1.gmx", "Atom Fe1 ", "Fe1", 3}, {"modes_1.gmx", "Atom O1 ", "O1", 3},
        {"modes2.lmv", "MATOM Fe1 ", "Fe1", 3}}},
      {" 4", {{"modes.inp", "Atom  Fe1 ", "Fe1", 2}, {"modes.inp", "Atom  O1 ", "O1", 2}, {"modes.inp", "Atom  O2 ", "O2", 2}}},
  };
  for (const auto& r : runs) {
    const fs::path d = dir_ / ("fou" + r.fou.substr(1));
    Copy(ex, {"modes.pcr", "modes.dat"}, d);
    std::string pcr = Slurp(d / "modes.pcr");
    const std::size_t at = pcr.find(flags);
    ASSERT_NE(at, std::string::npos);
    std::string set = flags;
    set.replace(44, 4, "  -1");          // Rpa
    set.replace(56, 4, "  " + r.fou);    // Fou
    pcr.replace(at, flags.size(), set);
    std::ofstream(d / "modes.pcr", std::ios::binary) << pcr;
    ASSERT_EQ(Run(d, "modes"), 0) << Slurp(d / "console.txt");
    const auto p = Refined_Parameters(Slurp(d / "modes.out"));
    ASSERT_EQ(p.size(), 17u);
    const double A1 = p[11].value, A2 = p[12].value;
    const std::map<std::string, std::array<double, 3>> want = {
        {"Fe1", {0.24 + 0.02 * A1, 0.26, 0.18}}, {"O1", {0.21, 0.05 + 0.03 * A2, 0.37 + 0.02 * A2}}, {"O2", {0.0, 0.31, 0.11}}};
    for (const Export& e : r.files) {
      SCOPED_TRACE(e.file + " " + e.prefix);
      const auto l = Lines(Slurp(d / e.file));
      const std::size_t row = Find_Start(l, e.prefix);
      ASSERT_LT(row, l.size());
      // The values only, without their deviations in parentheses.
      std::istringstream in(l[row]);
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w.substr(0, w.find('(')));
      ASSERT_GE(words.size(), e.first + 3) << l[row];
      for (std::size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(std::stod(words[e.first + c]), want.at(e.label)[c], 1.5e-5) << l[row];
    }
  }
}

}  // namespace
