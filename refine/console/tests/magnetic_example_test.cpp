// The magnetic example (examples/magnetic) end to end: its calculation writes the example's
// four patterns, and its refinement, whose flags ask for every end-of-run file, writes each
// of them with its fixed layout (golden files, with the date lines masked); two runs write
// the same bytes apart from those lines.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;

fs::path Example() { return fs::path(RVS_SOURCE_DIR) / "examples" / "magnetic"; }
fs::path Golden_Dir() { return fs::path(RVS_SOURCE_DIR) / "refine" / "console" / "tests" / "data" / "magnetic_example"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::string s;
  for (std::size_t i = from; i < std::min(to, lines.size()); ++i) s += lines[i] + "\n";
  return s;
}

// A date dd/mm/yyyy or dd-mm-yyyy somewhere in the line.
bool Has_Date(const std::string& l) {
  auto d = [&](std::size_t i) { return i < l.size() && std::isdigit(static_cast<unsigned char>(l[i])); };
  for (std::size_t i = 0; i + 10 <= l.size(); ++i)
    if (d(i) && d(i + 1) && (l[i + 2] == '/' || l[i + 2] == '-') && d(i + 3) && d(i + 4) && l[i + 5] == l[i + 2] &&
        d(i + 6) && d(i + 7) && d(i + 8) && d(i + 9))
      return true;
  return false;
}

// The lines that change from run to run (dates, times, the CPU time and its minutes) are
// replaced by a mark; everything else is kept byte for byte.
std::string Masked(const std::string& text) {
  std::string out;
  bool after_cpu = false;
  for (const std::string& l : Lines(text)) {
    const bool cpu = l.find("CPU Time:") != std::string::npos;
    out += (Has_Date(l) || cpu || (after_cpu && l.find(" minutes") != std::string::npos)) ? "<date or time>" : l;
    out += "\n";
    after_cpu = cpu;
  }
  return out;
}

// The text against its golden file; a missing golden file is written (and the test fails),
// a different one is left beside it as .new.
void Expect_Golden(const std::string& name, const std::string& text) {
  const fs::path g = Golden_Dir() / name;
  if (!fs::exists(g)) {
    fs::create_directories(Golden_Dir());
    std::ofstream(g, std::ios::binary) << text;
    ADD_FAILURE() << "golden file written: " << g;
    return;
  }
  const std::string want = Slurp(g);
  if (want != text) std::ofstream(g.string() + ".new", std::ios::binary) << text;
  EXPECT_EQ(text, want) << name << " differs from its golden file (the text written is in " << name << ".new)";
}

std::size_t Index_Of(const std::vector<std::string>& l, const std::string& prefix, std::size_t from = 0) {
  for (std::size_t i = from; i < l.size(); ++i)
    if (l[i].rfind(prefix, 0) == 0) return i;
  return l.size();
}

class Magnetic_Example : public console_tests::In_Own_Folder<> {
 protected:
  Magnetic_Example() : In_Own_Folder("rivano_magnetic_") {}
  // A copy of the example in a sub-folder, run with the given code (on the given number of
  // threads, or the program's choice).
  fs::path Run_Copy(const std::string& sub, const std::string& code, std::string& console, const char* threads = nullptr) {
    const fs::path d = dir_ / sub;
    fs::create_directories(d);
    for (const auto& e : fs::directory_iterator(Example()))
      if (e.is_regular_file()) fs::copy_file(e.path(), d / e.path().filename(), fs::copy_options::overwrite_existing);
    if (threads) ::setenv("RIVANO_THREADS", threads, 1);
    const int status = Wait(Start(d, {code}));
    if (threads) ::unsetenv("RIVANO_THREADS");
    console = Slurp(d / "console.txt");
    EXPECT_EQ(status, 0) << console;
    return d;
  }
};

// The files the end of the run writes, as the flags of magnetic.pcr ask for them.
const std::vector<std::string>& End_Of_Run_Files() {
  static const std::vector<std::string> f = {
      // Correlations, reflection lists, listings: in magnetic.out and magnetic.sum.
      "magnetic.out", "magnetic.sum", "magnetic.pcr",
      // Per phase: 3D-viewer files (phase 1 mode 0, phase 2 nuclear and magnetic, phase 3
      // purely magnetic, phase 5 by modes), the magnetic CIF with its VESTA file, the P1
      // magnetic CIF, the magnetic-domain viewer files, the Schakal input, the bond-valence
      // run with its structure file, distance CIF and restraints, the atom file.
      "magnetic1.lmv", "magnetic2.lmv", "magnetic3.lmv", "magnetic5.lmv", "magnetic2.mcif", "magnetic2.vesta",
      "magnetic3.mcif", "magnetic_ph3_dom1.lmv", "magnetic_ph3_dom2.lmv", "magnetic4.sch", "magnetic_1.gmx",
      "magnetic_1.dis", "magnetic_1_dis.cif", "GMLT_Restraints_1.tpcr", "magnetic_1_sum.bvs", "magnetic1.atm",
      // The symmetry-mode structures of phase 5.
      "magnetic_5.gmx", "magnetic_5_Irrep_X5+.lmv", "magnetic_5_Irrep_R4+.lmv",
      // Per pattern: Fourier and reflection files, SHELX, template, Superflip and EDMA.
      "magnetic_1.fou", "magnetic_2.fou", "magnetic_3.fou", "magnetic_1.hkl", "magnetic.ins", "magnetic_2.inp",
      "magnetic.spf", "edma.input",
      // Anomalous differences: the plot of pattern 3 and the simulation of pattern 4 against
      // pattern 2.
      "magnetic_32.ggf", "magnetic_42.ggf", "magnetic_42.prf",
      // Point contributions of the profile-matching phase, phase contributions.
      "magnetic.spr", "magnetic1_2.sub", "magnetic5_2.sub", "magnetic1_4.sub",
      // Magnetic structure factors of the phase on explicit operators.
      "magnetic3_1.hkl",
      // Profile and plot files: Grace, IGOR, .pl1/.pl2, compact profile.
      "magnetic_1.agr", "magnetic_2.prf", "magnetic_3.pl1", "magnetic_3.pl2", "magnetic_4.prf",
      // The CIF set.
      "magnetic.vesta", "magnetic_1.cif", "magnetic_2.cif", "magnetic_3.cif", "magnetic_4.cif",
      "magnetic_neutron_prof.cif", "magnetic_cu_prof.cif", "magnetic_170_prof.cif", "magnetic_180_prof.cif"};
  return f;
}

// Two runs of the example, on one thread and on seven: every file they write is the same
// apart from its date lines. The first run's files are then checked one by one.
TEST_F(Magnetic_Example, EveryEndOfRunFileWrittenTheSameByTwoRuns) {
  std::string console_a, console_b;
  const fs::path a = Run_Copy("a", "magnetic", console_a, "1");
  const fs::path b = Run_Copy("b", "magnetic", console_b, "7");
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(a))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    ASSERT_TRUE(fs::exists(b / n)) << n;
    EXPECT_EQ(Masked(Slurp(a / n)), Masked(Slurp(b / n))) << n;
    // No writer of the run is left as a stub.
    EXPECT_EQ(Slurp(a / n).find("file not written by this version"), std::string::npos) << n;
  }
  // A Rietveld refinement with a phase of free intensities beside its structures is no
  // profile matching: its closing lines call it what it is.
  for (const std::string& text : {console_a, Slurp(a / "magnetic.out"), Slurp(a / "magnetic.sum")}) {
    EXPECT_EQ(text.find("the profile matching"), std::string::npos) << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    if (text.find(" stopped after cycle") != std::string::npos)
      EXPECT_NE(text.find(" => WARNING: the refinement stopped after cycle"), std::string::npos);
  }
  for (const std::string& f : End_Of_Run_Files()) {
    EXPECT_TRUE(fs::exists(a / f)) << f;
    EXPECT_GT(fs::exists(a / f) ? fs::file_size(a / f) : 0u, 0u) << f;
  }

  // The fixed layouts, whole.
  for (const char* f : {"magnetic1.lmv", "magnetic2.lmv", "magnetic3.lmv", "magnetic5.lmv", "magnetic_ph3_dom1.lmv",
                        "magnetic_5_Irrep_X5+.lmv", "magnetic_1.cif", "magnetic2.mcif", "magnetic3.mcif", "magnetic.ins",
                        "magnetic.vesta", "magnetic2.vesta", "magnetic4.sch", "magnetic_2.inp", "magnetic.spf", "edma.input",
                        "magnetic1.atm", "magnetic.spr", "magnetic_5.gmx", "magnetic_1.gmx", "magnetic_3.pl2"})
    Expect_Golden(f, Masked(Slurp(a / f)));
  // The heads of the long files: their set-up, templates and first records.
  auto head = [&](const std::string& f, std::size_t n) { Expect_Golden(f + ".head", Masked(Joined(Lines(Slurp(a / f)), 0, n))); };
  const auto agr = Lines(Slurp(a / "magnetic_1.agr"));
  head("magnetic_1.agr", Index_Of(agr, "@target G0.S0") + 3);
  const auto prof = Lines(Slurp(a / "magnetic_neutron_prof.cif"));
  head("magnetic_neutron_prof.cif", Index_Of(prof, "loop_") + 12);
  for (const char* f : {"magnetic_32.ggf", "magnetic_42.ggf", "magnetic_42.prf", "magnetic_4.prf", "magnetic_3.pl1"})
    head(f, 12);
  head("magnetic1_2.sub", 3);
  // The IGOR commands after the waves.
  const auto igor = Lines(Slurp(a / "magnetic_2.prf"));
  Expect_Golden("magnetic_2.prf.commands", Masked(Joined(igor, Index_Of(igor, "X "))));
  // The reflection block of the powder CIF of pattern 1.
  const std::size_t refl = Index_Of(prof, "_pd_proc_number_of_points");
  Expect_Golden("magnetic_neutron_prof.cif.reflections", Masked(Joined(prof, refl - 2, refl + 20)));
  // The first and the last page of the pattern listing of pattern 1 (3001 points: twelve
  // pages of 240 and one of 121).
  const auto out = Lines(Slurp(a / "magnetic.out"));
  const std::size_t first = Index_Of(out, "1 2THETA");
  ASSERT_LT(first, out.size());
  std::size_t last = first, pages = 0;
  for (std::size_t i = first; i < out.size(); ++i)
    if (out[i].rfind("1 2THETA", 0) == 0) {
      last = i;
      ++pages;
    }
  EXPECT_EQ(pages, 13u);
  Expect_Golden("magnetic.out.listing", Joined(out, first, first + 62) + Joined(out, last, last + 33));

  // The background of pattern 4 (Nba -2) starts from the true one (magnetic_180.bac) and is
  // Fourier filtered after each cycle: it moves, smoothly.
  {
    std::istringstream bac(Slurp(a / "magnetic_180.bac"));
    std::string head_line;
    std::getline(bac, head_line);
    std::vector<double> start;
    for (double v = 0; bac >> v;) start.push_back(v);
    const auto p4 = Lines(Slurp(a / "magnetic_180_prof.cif"));
    std::vector<double> final_bk;
    for (std::size_t i = Index_Of(p4, "_pd_proc_intensity_bkg_calc") + 1; i < p4.size(); ++i) {
      std::istringstream row(p4[i]);
      std::string n, x, y, c, b;
      if (!(row >> n)) continue;   // the blank line after the names
      if (!std::isdigit(static_cast<unsigned char>(n[0])) || !(row >> x >> y >> c >> b)) break;
      final_bk.push_back(std::stod(b));
    }
    ASSERT_EQ(start.size(), 4801u);
    ASSERT_EQ(final_bk.size(), start.size());
    double moved = 0.0, largest = 0.0;
    for (std::size_t i = 0; i < start.size(); ++i) {
      moved += std::abs(final_bk[i] - start[i]);
      largest = std::max(largest, std::abs(final_bk[i] - start[i]));
    }
    EXPECT_GT(moved / static_cast<double>(start.size()), 0.5);
    EXPECT_LT(largest, 20.0);
  }

  // The reports of the listing.
  const std::string listing = Slurp(a / "magnetic.out");
  for (const char* s : {" => Window for Fourier filtering :  100.00", " => Parameters with Correlation greater that 50% ==>", " => Final Complete Structure with contribution of all modes ",
                        " => Structure corresponding to the single Irreducible representation:"})
    EXPECT_NE(listing.find(s), std::string::npos) << s;
  EXPECT_EQ(console_a.find("file not written by this version"), std::string::npos);

  // Read back while the example was made. gemmi 0.5.7 and PyCifRW find in magnetic_1.cif the
  // blocks global, CaTiO3, MnF2, Fe, Si and CaTiO3_5 (each phase of the run, the phase
  // number added where two names begin alike); for CaTiO3 the cell 5.44241(2) 7.64022(3)
  // 5.37965(2), the 8 operators of P n m a and the rows below; cctbx adptbx gives U_eq
  // 0.004400 for the U_ij of Ca (0.0044(4) in the file). gemmi and pymatgen's CifParser
  // (given the MnF2 block) find in magnetic2.mcif the group P4_2'/mnm' (136.499), its 16
  // operators, Mn at the origin with +4.57 along c and Mn at (1/2, 1/2, 1/2) with -4.57,
  // and four F. spglib 2.0.2 finds for
  // the eight Fe of the P1 magnetic CIF magnetic3.mcif (cell 10.2, 6.2, 14.6, beta 101.5) the
  // magnetic group of UNI number 7 (BNS 2.7, type IV, 8 operations: the unprimed inversion
  // and the anti-translations a/2 and c/2 of k = (1/2, 0, 1/2)). cctbx (xray.structure.
  // from_shelx) reads magnetic.ins as P n m a with Ca anisotropic and Ti, O1, O2 isotropic
  // at full occupancy. Debian's gracebat (Grace 5.1.25) loads magnetic_1.agr, draws its four
  // sets and saves them with 3001, 3001, 3001 points and 1258 Bragg ticks.
  const auto cif = Lines(Slurp(a / "magnetic_1.cif"));
  const std::size_t ca = Index_Of(cif, " Ca  ");
  ASSERT_LT(ca + 3, cif.size());
  EXPECT_EQ(cif[ca], " Ca  0.00666(16)  0.25000  0.9938(3)  0.0044(4)  1.00000 Uani Ca    ");
  EXPECT_EQ(cif[ca + 3], " O2  0.28983(13)  0.03716(8)  0.71089(11)  0.00771(13)  1.00000 Uiso O     ");
  EXPECT_NE(Index_Of(cif, " Ca 0.0038(4) 0.0044(4) 0.0050(4) 0.00000 -0.0001(4) 0.00000  Ca"), cif.size());
  EXPECT_NE(Index_Of(cif, " Fe1  0.12000  0.21000  0.33000  0.00507  1.00000 Uiso Fe"), cif.size());
  std::vector<std::string> blocks;
  for (const auto& l : cif)
    if (l.rfind("data_", 0) == 0 || l.rfind(" data_", 0) == 0) blocks.push_back(l);
  EXPECT_EQ(blocks, (std::vector<std::string>{" data_global", "data_CaTiO3 ", "data_MnF2 ", "data_Fe ", "data_Si ",
                                              "data_CaTiO3_5 "}));
  const auto mcif = Lines(Slurp(a / "magnetic2.mcif"));
  EXPECT_NE(Index_Of(mcif, "_space_group.magn_name_BNS   P4_2'/mnm'"), mcif.size());
  EXPECT_NE(Index_Of(mcif, " Mn 0.00000 0.00000 4.57(4)"), mcif.size());
  // gemmi and PyCifRW find in the powder CIF blocks of the four patterns 3001, 5501, 4801
  // and 4801 points and 1169, 363, 161 and 132 reflections (of phases 1-3, 1 and 5, 1 and
  // 4, 1), the probes neutrons and x-rays and the wavelengths 1.5940, 1.5406, 1.7000, 1.8000.
  struct Powder {
    const char* file;
    std::size_t points, reflections;
  };
  for (const Powder& pw : {Powder{"magnetic_neutron_prof.cif", 3001, 1169}, Powder{"magnetic_cu_prof.cif", 5501, 363},
                           Powder{"magnetic_170_prof.cif", 4801, 161}, Powder{"magnetic_180_prof.cif", 4801, 132}}) {
    const auto l = Lines(Slurp(a / pw.file));
    const std::size_t p0 = Index_Of(l, "_pd_proc_intensity_bkg_calc"), p1 = Index_Of(l, "_pd_proc_number_of_points");
    const std::size_t r0 = Index_Of(l, "      _refln_d_spacing");
    std::size_t r1 = r0 + 1;
    while (r1 < l.size() && l[r1] != " ") ++r1;   // the rows end at a line of one blank
    ASSERT_LT(p1, l.size()) << pw.file;
    ASSERT_LT(r1, l.size()) << pw.file;
    EXPECT_EQ(p1 - p0 - 2, pw.points) << pw.file;   // the blank line after the names
    EXPECT_EQ(r1 - r0 - 1, pw.reflections) << pw.file;
  }
  // gemmi and PyCifRW read magnetic_1_dis.cif as the block magnetic_1_dis, with 38 bond
  // distances and 34 angles of the perovskite.
  const auto dis = Lines(Slurp(a / "magnetic_1_dis.cif"));
  ASSERT_FALSE(dis.empty());
  EXPECT_EQ(dis[0], "data_magnetic_1_dis");
  std::size_t sets = 0;
  for (const auto& l : agr) sets += l.rfind("@target G0.S", 0) == 0;
  EXPECT_EQ(sets, 4u);
}

// A second run of the example in the same folder: the anomalous-difference profile of the
// first run stays as its backup (it was a second name of the file the second run wrote over),
// and the Fourier-filtered background of pattern 4 goes on from the one the first run wrote,
// magnetic_4.bac, which it writes again (it went to magnetic_4_out.bac, and every later run
// started again from the first run's).
TEST_F(Magnetic_Example, SecondRunKeepsTheFirstsFilesAndGoesOnFromItsBackground) {
  std::string console;
  const fs::path d = Run_Copy("twice", "magnetic", console);
  ASSERT_FALSE(HasFailure());
  const std::string anomalous = Slurp(d / "magnetic_42.prf") + "the first run\n";
  std::ofstream(d / "magnetic_42.prf", std::ios::binary) << anomalous;
  const std::string background = Slurp(d / "magnetic_4.bac");
  ASSERT_FALSE(background.empty());
  EXPECT_EQ(Wait(Start(d, {"magnetic"})), 0);
  console = Slurp(d / "console.txt");
  EXPECT_EQ(Slurp(d / "magnetic_42.prf.bak"), anomalous);
  EXPECT_NE(Slurp(d / "magnetic_42.prf"), anomalous);
  EXPECT_FALSE(fs::exists(d / "magnetic_4_out.bac"));
  EXPECT_EQ(console.find("is a file this run read"), std::string::npos) << console;
  EXPECT_NE(Slurp(d / "magnetic_4.bac"), background);
  EXPECT_EQ(Slurp(d / "magnetic_180.bac"), Slurp(Example() / "magnetic_180.bac"));
}

// The refined control file keeps the undistorted positions of the phase described by
// symmetry modes beside its amplitudes (it once kept the displaced ones, which the next run
// displaced again): a second run from it gives the same final structure.
TEST_F(Magnetic_Example, SavedModePhaseGivesTheSameStructureAgain) {
  std::string console;
  const fs::path d = Run_Copy("modes", "magnetic", console);
  ASSERT_FALSE(HasFailure());
  auto phase5_atoms = [](const std::string& pcr) {
    const auto l = Lines(pcr);
    std::vector<std::string> atoms;
    for (std::size_t i = Index_Of(l, "CaTiO3 second perovskite, by symmetry modes"); i < l.size(); ++i) {
      if (l[i].rfind("V_MODES", 0) == 0 || l[i].find("Polarisation Vectors") != std::string::npos) break;
      for (const char* a : {"Ca ", "Ti ", "O1 "})
        if (l[i].rfind(a, 0) == 0) {
          std::istringstream w(l[i]);
          std::string label, type, x, y, z;
          w >> label >> type >> x >> y >> z;
          atoms.push_back(label + " " + x + " " + y + " " + z);
        }
    }
    return atoms;
  };
  const std::vector<std::string> start = phase5_atoms(Slurp(Example() / "magnetic.pcr"));
  ASSERT_EQ(start.size(), 3u);
  EXPECT_EQ(phase5_atoms(Slurp(d / "magnetic.pcr")), start);
  auto final_structure = [&]() {
    const auto l = Lines(Slurp(d / "magnetic.out"));
    const std::size_t at = Index_Of(l, " => Final Complete Structure with contribution of all modes");
    return Joined(l, at, at + 5);
  };
  const std::string first = final_structure();
  EXPECT_NE(first.find("Atom Ca"), std::string::npos) << first;
  ASSERT_EQ(Wait(Start(d, {"magnetic"})), 0) << Slurp(d / "console.txt");
  EXPECT_EQ(final_structure(), first);
  EXPECT_EQ(phase5_atoms(Slurp(d / "magnetic.pcr")), start);
}

// The magnetic part of each reflection comes from its own store, whatever the dimension
// file: with MaxPOINT 17000 and MaxREFLX 16000 the rows MaxPOINT - MaxREFLX + reflection of
// the background column lie inside the 3001 points of pattern 1, whose background they hold.
// The MnF2 phase on that pattern (Ipr 2: its magnetic contributions in magnetic2_1.sub): a
// purely magnetic reflection has Imag = Icalc, a purely nuclear one Imag = 0, none more
// than Icalc, and the magnetic contributions summed over the points times the step are the
// sum of the Imag column (the same peaks, to their cut-off and the rounding of the file).
TEST_F(Magnetic_Example, MagneticPartsDoNotComeFromTheBackground) {
  const fs::path d = dir_ / "tight";
  fs::create_directories(d);
  for (const auto& e : fs::directory_iterator(Example()))
    if (e.is_regular_file()) fs::copy_file(e.path(), d / e.path().filename());
  {
    std::string pcr = Slurp(d / "magnetic.pcr");
    const std::string from = "   1   0   1   0   0   0   7   0   1   2   1  !-> Patt#: 1";
    const std::size_t at = pcr.find(from);
    ASSERT_NE(at, std::string::npos);
    pcr.replace(at, 4, "   2");
    std::ofstream(d / "magnetic.pcr", std::ios::binary) << pcr;
    std::ofstream(d / "rivano.dim") << "MaxPOINT  = 17000 ! points\nMaxREFLX  = 16000 ! reflections\n"
                                       "MaxPARAM  = 500 ! parameters\nMaxOVERL  = 2024 ! overlap\n";
  }
  ASSERT_EQ(Wait(Start(d, {"magnetic"})), 0) << Slurp(d / "console.txt");
  const auto out = Lines(Slurp(d / "magnetic.out"));
  ASSERT_NE(Index_Of(out, "    MaxPOINT=    17000"), out.size());
  const std::size_t head = Index_Of(out, " Pattern#  1 Phase No:   2");
  ASSERT_LT(head + 4, out.size());
  double imag_sum = 0.0;
  int rows = 0, magnetic = 0, nuclear = 0;
  std::string outside;   // the rows whose Imag is not within 0 and Icalc
  // The rows of the phase, in pages of 60 under their heads, up to the next phase's list.
  for (std::size_t i = head + 1; i < out.size() && out[i].rfind(" Pattern#", 0) != 0; ++i) {
    std::istringstream w(out[i]);
    double no, code, h, k, l, mult, hw, eta, pos, icalc, imag;
    if (!(w >> no >> code >> h >> k >> l >> mult >> hw >> eta >> pos >> icalc >> imag)) continue;
    ++rows;
    imag_sum += imag;
    if (imag < 0.0 || imag > icalc + 0.05) outside += out[i] + "\n";
    magnetic += icalc > 10.0 && imag == icalc;
    nuclear += icalc > 50.0 && imag == 0.0;
    if (h == 0 && k == 1 && l == 0) EXPECT_EQ(imag, icalc) << out[i];
  }
  EXPECT_GT(rows, 50);
  EXPECT_EQ(outside, "");
  EXPECT_GE(magnetic, 3);
  EXPECT_GE(nuclear, 3);
  const auto sub = Lines(Slurp(d / "magnetic2_1.sub"));
  ASSERT_GT(sub.size(), 2u);
  double sub_sum = 0.0;
  std::size_t points = 0;
  for (std::size_t i = 1; i < sub.size(); ++i) {
    std::istringstream w(sub[i]);
    for (long v = 0; w >> v; ++points) sub_sum += static_cast<double>(v);
  }
  EXPECT_EQ(points, 3001u);
  EXPECT_NEAR(sub_sum * 0.05, imag_sum, 0.02 * imag_sum);
}

// An end-of-run file that cannot be opened (a folder of its name is in the way) is named:
// in the listing, the run going on, or through the stop box, which ends the run with
// status 1; never a crash.
TEST_F(Magnetic_Example, UnopenableFilesAreNamed) {
  struct Case {
    const char* file;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"magnetic3.mcif", 0, " => The P1 magnetic CIF magnetic3.mcif cannot be opened: it is not written"},
      {"magnetic_1.agr", 0, " => The Grace file magnetic_1.agr cannot be opened: it is not written"},
      {"magnetic1_2.sub", 1, " => Error opening file: magnetic1_2.sub Unit: 23 (Is a directory)"},
  };
  for (const Case& c : cases) {
    const fs::path d = dir_ / c.file;
    fs::create_directories(d / c.file);
    for (const auto& e : fs::directory_iterator(Example()))
      if (e.is_regular_file()) fs::copy_file(e.path(), d / e.path().filename());
    const int status = Wait(Start(d, {"magnetic"}));
    const std::string console = Slurp(d / "console.txt");
    EXPECT_EQ(status, c.status) << c.file << "\n" << console;
    EXPECT_NE(console.find(c.message), std::string::npos) << c.file << "\n" << console;
  }
}

// The calculation of the example writes its four patterns: the .dat files of the example
// are these .sim files, byte for byte.
TEST_F(Magnetic_Example, CalculationWritesTheExamplePatterns) {
  std::string console;
  const fs::path d = Run_Copy("sim", "magnetic_sim", console);
  const char* data[4] = {"magnetic_neutron.dat", "magnetic_cu.dat", "magnetic_170.dat", "magnetic_180.dat"};
  for (int n = 1; n <= 4; ++n) {
    const fs::path sim = d / ("magnetic_sim_" + std::to_string(n) + ".sim");
    ASSERT_TRUE(fs::exists(sim)) << sim;
    EXPECT_EQ(Slurp(sim), Slurp(Example() / data[n - 1])) << sim;
  }
}

}  // namespace
