// Phases given by their operators (Isy 3, the centre given as Cen 2) against the same phases
// given by their symbols (tests/data/operators): MgI2 (P -3 m 1 by six operators) refined
// against a pattern its calculation writes, and the calculation of rutile by eight
// operators. The summary, the reflection and Fourier files, the CIF and the SHELX pair of
// the two descriptions are the same: the exported group is the whole group, with its site
// multiplicities. The files are read by independent readers in scripts/check-exchange-files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/symmetry/symop_texts.h"
#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Lines;
using console_tests::Slurp;

fs::path Data() { return fs::path(RVS_SOURCE_DIR) / "refine" / "console" / "tests" / "data" / "operators"; }

// A file without the lines that differ between the two runs by their nature: dates, times,
// the codes and titles of the runs, and the file names they give.
std::string Comparable(const fs::path& path) {
  std::istringstream in(Slurp(path));
  std::string out;
  for (std::string l; std::getline(in, l);) {
    const bool varies = l.find("Date") != std::string::npos || l.find("Time") != std::string::npos ||
                        l.find("minutes") != std::string::npos || l.find("mgi2_") != std::string::npos ||
                        l.find("rutile_") != std::string::npos || l.find("given by") != std::string::npos ||
                        l.find("rutile TiO2") != std::string::npos;
    out += varies ? std::string("<varies>") : l;
    out += "\n";
  }
  return out;
}

// The operator lines of a CIF, as a sorted list: the order of the listing follows the
// description.
std::vector<std::string> Cif_Operators(const std::string& cif) {
  std::vector<std::string> ops;
  for (const std::string& l : Lines(cif))
    if (l.size() > 2 && l[0] == '\'' && l.back() == '\'' && l.find(',') != std::string::npos) ops.push_back(l);
  std::sort(ops.begin(), ops.end());
  return ops;
}

std::string Without_Operators(const std::string& text) {
  std::string out;
  for (const std::string& l : Lines(text))
    if (!(l.size() > 2 && l[0] == '\'' && l.back() == '\'' && l.find(',') != std::string::npos)) out += l + "\n";
  return out;
}

void Set_Flags(const fs::path& pcr, const std::string& from, const std::string& to) {
  std::string text = Slurp(pcr);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(pcr, std::ios::binary) << text;
}

class Operator_Phase : public console_tests::In_Own_Folder<> {
 protected:
  Operator_Phase() : In_Own_Folder("rivano_operators_") {}
  static int Run(const fs::path& d, const std::string& code) {
    return console_tests::Wait(console_tests::Start(d, {code}));
  }
};

const char* kFlags = "   0   0   1   0   0   0   0   0   0   1   0  -1   0   3   4   0   0";

TEST_F(Operator_Phase, MgI2ByOperatorsWritesTheFilesOfItsSymbol) {
  for (const char* f : {"mgi2_sim.pcr", "mgi2_sym.pcr", "mgi2_ops.pcr"}) fs::copy_file(Data() / f, dir_ / f);
  ASSERT_EQ(Run(dir_, "mgi2_sim"), 0) << Slurp(dir_ / "console.txt");
  for (const char* c : {"mgi2_sym", "mgi2_ops"}) {
    fs::copy_file(dir_ / "mgi2_sim.sim", dir_ / (std::string(c) + ".dat"));
    ASSERT_EQ(Run(dir_, c), 0) << Slurp(dir_ / "console.txt");
  }
  // The summary: I on 2d of P -3 m 1 (multiplicity 1 once, the centre left out) and the ATZ
  // of the whole group.
  EXPECT_EQ(Comparable(dir_ / "mgi2_ops.sum"), Comparable(dir_ / "mgi2_sym.sum"));
  const auto sum = Lines(Slurp(dir_ / "mgi2_ops.sum"));
  bool iodine = false;
  for (const std::string& l : sum)
    if (l.rfind(" I  ", 0) == 0 && l.find("0.66667") != std::string::npos) {
      iodine = true;
      EXPECT_EQ(l.substr(l.size() - 5), "    2") << l;
    }
  EXPECT_TRUE(iodine);
  // Hkl 3 (A and B of each reflection: B was the observed F2 once) and Fou 4 (|F|obs,
  // |F|calc, phase).
  EXPECT_EQ(Comparable(dir_ / "mgi2_ops.hkl"), Comparable(dir_ / "mgi2_sym.hkl"));
  EXPECT_EQ(Comparable(dir_ / "mgi2_ops.fou"), Comparable(dir_ / "mgi2_sym.fou"));
  // The other Fourier layouts (|F| and phases, A and B, the observed moduli of the
  // partition): the |F| of each was that of the subgroup once.
  std::string flags = kFlags;
  for (const char* fou : {"   1", "  -1", "   3", "  -3", "  -4"}) {
    SCOPED_TRACE(std::string("Fou") + fou);
    const std::string next = std::string(kFlags).substr(0, 56) + fou + std::string(kFlags).substr(60);
    for (const char* c : {"mgi2_sym", "mgi2_ops"}) {
      Set_Flags(dir_ / (std::string(c) + ".pcr"), flags, next);
      ASSERT_EQ(Run(dir_, c), 0) << Slurp(dir_ / "console.txt");
    }
    flags = next;
    EXPECT_EQ(Comparable(dir_ / "mgi2_ops.fou"), Comparable(dir_ / "mgi2_sym.fou"));
  }
  for (const char* c : {"mgi2_sym", "mgi2_ops"}) Set_Flags(dir_ / (std::string(c) + ".pcr"), flags, kFlags);
  // The CIF names P -3 m 1 (not its acentric subgroup) and lists its twelve operators.
  const std::string cif_ops = Slurp(dir_ / "mgi2_ops.cif"), cif_sym = Slurp(dir_ / "mgi2_sym.cif");
  EXPECT_NE(cif_ops.find("_symmetry_space_group_name_H-M       'P -3 m 1'"), std::string::npos);
  EXPECT_EQ(Cif_Operators(cif_ops).size(), 12u);
  EXPECT_EQ(Cif_Operators(cif_ops), Cif_Operators(cif_sym));
  const fs::path a = dir_ / "a.cif", b = dir_ / "b.cif";
  std::ofstream(a, std::ios::binary) << Without_Operators(cif_ops);
  std::ofstream(b, std::ios::binary) << Without_Operators(cif_sym);
  EXPECT_EQ(Comparable(a), Comparable(b));
  // The SHELX pair: the occupancies of the sites and UNIT of the whole group (1 Mg, 2 I;
  // the I was doubled once, and 12 x 0.08333 Mg cut to 0).
  for (const char* c : {"mgi2_sym", "mgi2_ops"}) {
    Set_Flags(dir_ / (std::string(c) + ".pcr"), kFlags, "   0   0   1   0   0   0   0   0   0   1   0   0   0   0   2   0   0");
    ASSERT_EQ(Run(dir_, c), 0) << Slurp(dir_ / "console.txt");
  }
  EXPECT_EQ(Comparable(dir_ / "mgi2_ops.ins"), Comparable(dir_ / "mgi2_sym.ins"));
  EXPECT_NE(Slurp(dir_ / "mgi2_ops.ins").find("\nUNIT    1   2\n"), std::string::npos) << Slurp(dir_ / "mgi2_ops.ins");
}

// A phase given by operators that reads its reflections from CODE1.hkl (Irf -2) writes its
// listing of merged reflections beside that file, as CODE1_out.hkl, and says so: the file it
// read stays as it was, and the run from it again gives the same listing. (The listing went
// to CODE1.hkl, and the rerun stopped on its heading.)
TEST_F(Operator_Phase, ListingOfAPhaseThatReadsItsReflectionsGoesBesideTheirFile) {
  for (const char* f : {"mgi2_sim.pcr", "mgi2_ops.pcr"}) fs::copy_file(Data() / f, dir_ / f);
  ASSERT_EQ(Run(dir_, "mgi2_sim"), 0) << Slurp(dir_ / "console.txt");
  fs::copy_file(dir_ / "mgi2_sim.sim", dir_ / "c.dat");
  fs::copy_file(dir_ / "mgi2_ops.pcr", dir_ / "c.pcr");
  const std::string generated = "   2   0   0 0.0 0.0 1.0   0   0   3   0   0        278.110   0   5   0";
  ASSERT_EQ(Run(dir_, "c"), 0) << Slurp(dir_ / "console.txt");
  // The reflections of that run (its listing: h k l, multiplicity, F2 and d) as a file of
  // reflections with their intensities and positions.
  std::string given =
      " Pattern#  1 Phase No:   1 MgI2                 Lambda:  1.540560 CELL:     4.1530    4.1530    6.8750"
      "   90.0000   90.0000  120.0000\n";
  std::string rows;
  int count = 0;
  for (const std::string& l : Lines(Slurp(dir_ / "c1.hkl"))) {
    int h = 0, k = 0, m = 0, n = 0;
    double obs = 0, calc = 0, d = 0;
    if (std::sscanf(l.c_str(), "%d %d %d %d %lf %lf %lf", &h, &k, &m, &n, &obs, &calc, &d) != 7) continue;
    char row[96];
    std::snprintf(row, sizeof row, "%4d%4d%4d%5d%15.3f%15.3f %12.4f %12.4f\n", h, k, m, n, obs, 1.0,
                  2.0 * std::asin(1.54056 / (2.0 * d)) * 180.0 / 3.141592653589793, 0.1);
    rows += row;
    ++count;
  }
  ASSERT_GT(count, 50);
  char head[64];
  std::snprintf(head, sizeof head, "%8d%8d%8.2f  SPGr: P -3 m 1\n", count, 0, 0.0);
  given += head + rows;
  std::ofstream(dir_ / "c1.hkl", std::ios::binary) << given;
  fs::remove(dir_ / "c.pcr");
  fs::copy_file(dir_ / "mgi2_ops.pcr", dir_ / "c.pcr");
  Set_Flags(dir_ / "c.pcr", generated, "   2   0   0 0.0 0.0 1.0   0  -2   3   0   0        278.110   0   5   0");
  std::string listing;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(Run(dir_, "c"), 0) << Slurp(dir_ / "console.txt");
    EXPECT_EQ(Slurp(dir_ / "c1.hkl"), given);
    ASSERT_TRUE(fs::exists(dir_ / "c1_out.hkl"));
    const std::string out = Slurp(dir_ / "c1_out.hkl");
    EXPECT_NE(out.find("F2(obs)      F2(calc)"), std::string::npos) << out;
    if (run == 2) EXPECT_EQ(Comparable(dir_ / "c1_out.hkl"), listing);
    listing = Comparable(dir_ / "c1_out.hkl");
    const std::string said = " => c1.hkl is a file this run read: it is kept as it is, and c1_out.hkl is written in its place";
    EXPECT_NE(Slurp(dir_ / "console.txt").find(said), std::string::npos) << Slurp(dir_ / "console.txt");
    EXPECT_NE(Slurp(dir_ / "c.out").find(said), std::string::npos);
  }
}

// The calculation of rutile by eight operators and its centre writes the reflection and
// Fourier files of the example's calculation by its symbol (1 1 0 once had the intensity in
// its B, and Fou 4 an |F| of 2905.69 for 38.11).
TEST_F(Operator_Phase, RutileCalculationByOperatorsGivesTheStructureFactorsOfItsSymbol) {
  fs::copy_file(Data() / "rutile_ops_sim.pcr", dir_ / "rutile_ops_sim.pcr");
  fs::copy_file(fs::path(RVS_SOURCE_DIR) / "examples" / "rutile" / "rutile_sim.pcr", dir_ / "rutile_sim.pcr");
  Set_Flags(dir_ / "rutile_sim.pcr", "   0   0   1   0   0   0   0   0   0   1   0   0   0   0   0   0   0", kFlags);
  for (const char* c : {"rutile_sim", "rutile_ops_sim"}) ASSERT_EQ(Run(dir_, c), 0) << Slurp(dir_ / "console.txt");
  EXPECT_EQ(Comparable(dir_ / "rutile_ops_sim.hkl"), Comparable(dir_ / "rutile_sim.hkl"));
  EXPECT_EQ(Comparable(dir_ / "rutile_ops_sim.fou"), Comparable(dir_ / "rutile_sim.fou"));
  EXPECT_EQ(Cif_Operators(Slurp(dir_ / "rutile_ops_sim.cif")), Cif_Operators(Slurp(dir_ / "rutile_sim.cif")));
  EXPECT_NE(Slurp(dir_ / "rutile_ops_sim.cif").find("'P 42/m n m'"), std::string::npos);
}

// A centred group with two origins given by its operators: anatase by the eight operators
// of I 41/a m d in its second origin, the centre and the lattice letter, against the same
// structure by its symbol. The CIF names the origin of the group the operators make (the
// bare name, which readers take as the first origin, once stood there) and lists its 32
// operators; the structure factors are those of the symbol.
TEST_F(Operator_Phase, CentredGroupByOperatorsNamesItsOrigin) {
  for (const char* c : {"anatase_sim", "anatase_ops_sim"}) {
    fs::copy_file(Data() / (std::string(c) + ".pcr"), dir_ / (std::string(c) + ".pcr"));
    ASSERT_EQ(Run(dir_, c), 0) << Slurp(dir_ / "console.txt");
  }
  const std::string ops = Slurp(dir_ / "anatase_ops_sim.cif"), sym = Slurp(dir_ / "anatase_sim.cif");
  for (const std::string* cif : {&ops, &sym})
    EXPECT_NE(cif->find("_symmetry_space_group_name_H-M       'I 41/a m d :2'"), std::string::npos) << *cif;
  EXPECT_EQ(Cif_Operators(ops).size(), 32u);
  EXPECT_EQ(Cif_Operators(ops), Cif_Operators(sym));
  const auto rows = [](const std::string& text) {
    std::vector<std::string> out;
    for (const std::string& l : Lines(text))
      if (l.size() > 12 && l[0] == ' ' && l.find("Phase") == std::string::npos && l.find("SPGR") == std::string::npos) out.push_back(l);
    return out;
  };
  EXPECT_EQ(rows(Slurp(dir_ / "anatase_ops_sim.hkl")), rows(Slurp(dir_ / "anatase_sim.hkl")));
  EXPECT_EQ(rows(Slurp(dir_ / "anatase_ops_sim.fou")), rows(Slurp(dir_ / "anatase_sim.fou")));
}

// The rows of a reflection or Fourier file: the header lines left out.
std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(text))
    if (l.size() > 12 && l[0] == ' ' && l.find("Phase") == std::string::npos && l.find("SPGR") == std::string::npos) out.push_back(l);
  return out;
}

// The rows as numbers, the same to the rounding of their last digit: a group summed as its
// whole list of operators adds its terms in another order than the same group summed by its
// centre. With absolute, a few units of the fourth decimal of the smallest values are the
// rounding too (36 operators of R -3 m summed one by one).
void Expect_Same_Rows(const fs::path& a, const fs::path& b, double absolute = 0.0) {
  const auto ra = Rows(Slurp(a)), rb = Rows(Slurp(b));
  ASSERT_EQ(ra.size(), rb.size()) << a;
  ASSERT_FALSE(ra.empty()) << a;
  for (std::size_t k = 0; k < ra.size(); ++k) {
    std::istringstream x(ra[k]), y(rb[k]);
    std::vector<double> u, v;
    for (double d; x >> d;) u.push_back(d);
    for (double d; y >> d;) v.push_back(d);
    ASSERT_EQ(u.size(), v.size()) << ra[k] << "\n" << rb[k];
    for (std::size_t i = 0; i < u.size(); ++i)
      EXPECT_NEAR(u[i], v[i], i < 3 ? 0.0 : std::max(absolute, 3e-4 * std::max(1.0, std::fabs(v[i]))))
          << a.filename() << ": " << ra[k] << "\n" << rb[k];
  }
}

std::string Density_Line(const std::string& sum) {
  for (const std::string& l : Lines(sum))
    if (l.find("density (volumic mass)") != std::string::npos) return l;
  return "";
}

// A trigonal group in its rhombohedral axes by six operators and the centre, with the
// symbol of the setting (R -3 m:R): its cell is primitive. The letter R once added the
// centring of the hexagonal axes: 11 11 11 had an |F| of 195.13 for 21.68, the density was
// three times its own, and the CIF named no group and listed 36 operators.
TEST_F(Operator_Phase, RhombohedralAxesByOperatorsArePrimitive) {
  for (const char* c : {"rhomb_sim", "rhomb_ops_sim"}) {
    fs::copy_file(Data() / (std::string(c) + ".pcr"), dir_ / (std::string(c) + ".pcr"));
    ASSERT_EQ(Run(dir_, c), 0) << Slurp(dir_ / "console.txt");
  }
  EXPECT_EQ(Rows(Slurp(dir_ / "rhomb_ops_sim.hkl")), Rows(Slurp(dir_ / "rhomb_sim.hkl")));
  EXPECT_EQ(Rows(Slurp(dir_ / "rhomb_ops_sim.fou")), Rows(Slurp(dir_ / "rhomb_sim.fou")));
  const std::string ops = Slurp(dir_ / "rhomb_ops_sim.cif"), sym = Slurp(dir_ / "rhomb_sim.cif");
  EXPECT_NE(ops.find("_symmetry_space_group_name_H-M       'R -3 m:R'"), std::string::npos) << ops;
  EXPECT_EQ(Cif_Operators(ops).size(), 12u);
  EXPECT_EQ(Cif_Operators(ops), Cif_Operators(sym));
  const std::string density = Density_Line(Slurp(dir_ / "rhomb_ops_sim.sum"));
  EXPECT_FALSE(density.empty());
  EXPECT_EQ(density, Density_Line(Slurp(dir_ / "rhomb_sim.sum")));
}

// Anatase given by lists that hold what the centring or the centre makes of them: all 32
// operators of the group with Cen 1, and 16 operators (the centre's products among them)
// with Cen 2. Each kept operator is summed once, as by the eight operators and by the
// symbol; the listing names the operators left out. The repeats were summed too once: the
// structure factors were twice those of the group (2 2 8: -26.157 for -13.078).
TEST_F(Operator_Phase, RepeatedOperatorsOfACentredGroupCountOnce) {
  for (const char* c : {"anatase_sim", "anatase_ops_sim", "anatase_all_sim", "anatase_cen_sim"}) {
    fs::copy_file(Data() / (std::string(c) + ".pcr"), dir_ / (std::string(c) + ".pcr"));
    ASSERT_EQ(Run(dir_, c), 0) << Slurp(dir_ / "console.txt");
  }
  struct Form {
    const char* code;
    const char* left_out;   // the listing's line, or none
  };
  const Form forms[] = {
      {"anatase_ops_sim", nullptr},
      {"anatase_cen_sim", " -> Operators left out:   8"},
      {"anatase_all_sim", " -> Operators left out:  16"},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.code);
    const std::string code = f.code;
    EXPECT_EQ(Cif_Operators(Slurp(dir_ / (code + ".cif"))), Cif_Operators(Slurp(dir_ / "anatase_sim.cif")));
    EXPECT_EQ(Density_Line(Slurp(dir_ / (code + ".sum"))), Density_Line(Slurp(dir_ / "anatase_sim.sum")));
    const std::string out = Slurp(dir_ / (code + ".out"));
    if (f.left_out == nullptr) {
      EXPECT_EQ(out.find("Operators left out"), std::string::npos);
    } else {
      EXPECT_NE(out.find(f.left_out), std::string::npos) << out.substr(0, 4000);
    }
    // Cen 2 sums the same terms as the symbol; the whole list with Cen 1 sums both halves of
    // the centre one by one.
    if (code == "anatase_all_sim") {
      Expect_Same_Rows(dir_ / (code + ".hkl"), dir_ / "anatase_sim.hkl");
      Expect_Same_Rows(dir_ / (code + ".fou"), dir_ / "anatase_sim.fou");
    } else {
      EXPECT_EQ(Rows(Slurp(dir_ / (code + ".hkl"))), Rows(Slurp(dir_ / "anatase_sim.hkl")));
      EXPECT_EQ(Rows(Slurp(dir_ / (code + ".fou"))), Rows(Slurp(dir_ / "anatase_sim.fou")));
    }
  }
}

// The control file of a calculation given by its symbol (Isy 0) rewritten with the symbol
// typed and the phase given by the operators (Isy 3, Cen 1) its CIF lists.
std::string Phase_By_Operators(const std::string& pcr, const std::vector<std::string>& ops, const std::string& typed,
                               int laue) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(pcr)) {
    if (l.find("<--Space group symbol") != std::string::npos) {
      std::string sym = typed;
      sym.resize(26, ' ');
      out.push_back(sym + "<--Space group symbol");
      out.push_back("!Nsym Cen Laue MagMat");
      char counts[64];
      std::snprintf(counts, sizeof counts, "%4d   1%4d   0", static_cast<int>(ops.size()), laue);
      out.push_back(counts);
      for (const std::string& o : ops) out.push_back("SYMM " + o.substr(1, o.size() - 2));
      continue;
    }
    out.push_back(l);
  }
  // Isy, the ninth code of the phase line.
  for (std::size_t k = 0; k + 1 < out.size(); ++k)
    if (out[k].rfind("!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy", 0) == 0) out[k + 1].replace(33, 4, "   3");
  std::string text;
  for (const std::string& l : out) text += l + "\n";
  return text;
}

std::string Line_With(const std::string& text, const std::string& key) {
  for (const std::string& l : Lines(text))
    if (l.find(key) != std::string::npos) return l;
  return "";
}

// The operators of centred groups (R, I, F, C, A) given under a P letter: the phase is read
// in the group the operators make, and every export is that of its symbol. Under the letter
// P the reflection and Fourier files listed the reflections the centring forbids (anatase:
// 207 rows for 84), the amplitudes were times the centring (1 0 1: 133.07 for 66.54), the
// ATZ was half and the Fourier job named the typed group.
TEST_F(Operator_Phase, CentringAmongTheOperatorsUnderAPrimitiveLetter) {
  struct Case {
    const char* code;
    const char* typed;
    int laue;
    const char* group;   // as the listing and the Fourier job name it
  } const cases[] = {
      {"anatase_sim", "P 4/m m m", 5, "I 41/a m d"}, {"rtri_sim", "P -3 m 1", 9, "R -3 m"},
      {"fcub_sim", "P m -3 m", 14, "F m -3 m"},      {"cmono_sim", "P 1 2/m 1", 2, "C 1 2/m 1"},
      {"aorth_sim", "P m m 2", 3, "A m m 2"},        {"itet_sim", "P 4/m", 4, "I 41/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string code = c.code, ops_code = std::string("p_") + c.code;
    fs::copy_file(Data() / (code + ".pcr"), dir_ / (code + ".pcr"));
    ASSERT_EQ(Run(dir_, code), 0) << Slurp(dir_ / "console.txt");
    const std::vector<std::string> ops = Cif_Operators(Slurp(dir_ / (code + ".cif")));
    ASSERT_GE(ops.size(), 8u);
    std::ofstream(dir_ / (ops_code + ".pcr"), std::ios::binary)
        << Phase_By_Operators(Slurp(dir_ / (code + ".pcr")), ops, c.typed, c.laue);
    ASSERT_EQ(Run(dir_, ops_code), 0) << Slurp(dir_ / "console.txt");
    Expect_Same_Rows(dir_ / (ops_code + ".hkl"), dir_ / (code + ".hkl"), 2e-3);
    Expect_Same_Rows(dir_ / (ops_code + ".fou"), dir_ / (code + ".fou"), 2e-3);
    EXPECT_EQ(Density_Line(Slurp(dir_ / (ops_code + ".sum"))), Density_Line(Slurp(dir_ / (code + ".sum"))));
    EXPECT_EQ(Line_With(Slurp(dir_ / (ops_code + ".sum")), "ATZ:"), Line_With(Slurp(dir_ / (code + ".sum")), "ATZ:"));
    EXPECT_EQ(Line_With(Slurp(dir_ / (ops_code + ".inp")), "Spgr"), Line_With(Slurp(dir_ / (code + ".inp")), "Spgr"));
    EXPECT_EQ(Cif_Operators(Slurp(dir_ / (ops_code + ".cif"))), ops);
    // The reflections of the phase's own file (a phase given by operators writes it), as
    // many as the symbol's run generates.
    const std::string head = Line_With(Slurp(dir_ / (code + ".hkl")), " reflections, N&T:");
    const std::size_t at = head.find(" reflections, N&T:");
    ASSERT_NE(at, std::string::npos);
    const std::string generated = head.substr(head.find_last_of(' ', at - 1) + 1, at - head.find_last_of(' ', at - 1) - 1);
    const auto own = Lines(Slurp(dir_ / (ops_code + "1.hkl")));
    ASSERT_GE(own.size(), 2u);
    std::istringstream second(own[1]);
    std::string listed;
    second >> listed;
    EXPECT_EQ(listed, generated);
    EXPECT_NE(Slurp(dir_ / (ops_code + ".out"))
                  .find(" -> The operators hold centring translations the lattice of the symbol '" + std::string(c.typed) +
                        "' lacks: the phase is read in the group of the operators, '" + c.group + "'"),
              std::string::npos);
  }

  // Every Fourier layout and the SHELX pair of anatase, and the control file written back,
  // which names the group and reads the same.
  std::string flags = kFlags;
  for (const char* fou : {"   1", "  -1", "   2", "  -2", "   3", "  -3", "  -4", "   6", "   7"}) {
    SCOPED_TRACE(std::string("Fou") + fou);
    const std::string next = std::string(kFlags).substr(0, 56) + fou + std::string(kFlags).substr(60);
    for (const char* code : {"anatase_sim", "p_anatase_sim"}) {
      Set_Flags(dir_ / (std::string(code) + ".pcr"), flags, next);
      ASSERT_EQ(Run(dir_, code), 0) << Slurp(dir_ / "console.txt");
    }
    flags = next;
    Expect_Same_Rows(dir_ / "p_anatase_sim.fou", dir_ / "anatase_sim.fou", 2e-3);
    if (std::string(fou) == "   2") {
      // The I lattice and the 32 operators over it, the centre at the origin among the
      // operators given: LATT 2 and 7 SYMM lines, as the symbol's file has them (LATT -2 and
      // 15 lines once said a group without the centre); the lattice P once gave LATT -1 and 31.
      const std::string ins = Slurp(dir_ / "p_anatase_sim.ins");
      EXPECT_NE(ins.find("\nLATT   2\n"), std::string::npos) << ins;
      int symm = 0;
      for (const std::string& l : Lines(ins)) symm += l.rfind("SYMM ", 0) == 0 ? 1 : 0;
      EXPECT_EQ(symm, 7);
    }
  }
  Set_Flags(dir_ / "p_anatase_sim.pcr", flags, "   0   0   1   0   1   0   0   0   0   1   0  -1   0   3   4   0   0");
  ASSERT_EQ(Run(dir_, "p_anatase_sim"), 0) << Slurp(dir_ / "console.txt");
  const std::string written = Slurp(dir_ / "p_anatase_sim.pcr");
  EXPECT_NE(written.find("\nI 41/a m d               <--Space group symbol\n"), std::string::npos) << written;
  ASSERT_EQ(Run(dir_, "p_anatase_sim"), 0) << Slurp(dir_ / "console.txt");
  Expect_Same_Rows(dir_ / "p_anatase_sim.hkl", dir_ / "anatase_sim.hkl", 2e-3);
  EXPECT_EQ(Slurp(dir_ / "p_anatase_sim.out").find("lacks: the phase is read"), std::string::npos);
}

// A translation that no lattice letter gives (1/2,0,0 among the operators of rutile) is
// refused, naming the line of the operator that holds it; the run once went on with files
// that listed half the reflections twice.
TEST_F(Operator_Phase, TranslationOfNoLatticeLetterIsRefusedWithItsLine) {
  std::string pcr = Slurp(Data() / "rutile_ops_sim.pcr");
  const std::string last = "SYMM -y,-x,-z\n";
  ASSERT_NE(pcr.find(last), std::string::npos);
  pcr.replace(pcr.find(last), last.size(), last + "SYMM x+1/2,y,z\n");
  pcr.replace(pcr.find("   8   2   5   0"), 16, "   9   2   5   0");
  std::ofstream(dir_ / "half.pcr", std::ios::binary) << pcr;
  int line = 0;
  {
    const auto l = Lines(pcr);
    for (std::size_t k = 0; k < l.size(); ++k)
      if (l[k] == "SYMM x+1/2,y,z") line = static_cast<int>(k) + 1;
  }
  EXPECT_EQ(Run(dir_, "half"), 1);
  const std::string out = Slurp(dir_ / "half.out");
  EXPECT_NE(out.find(" The operators of phase  1 hold the centring translation (0.5,0,0): no lattice letter gives it\n"
                     " => The lattice of the symbol 'P 42/m n m' lacks it: give the symbol of the group the operators make\n"),
            std::string::npos)
      << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  char where[80];
  std::snprintf(where, sizeof where, " => Please check your input file at line: %6d !", line);
  EXPECT_NE(out.find(where), std::string::npos) << where;
  EXPECT_FALSE(fs::exists(dir_ / "half.hkl"));
}


// The lines of a summary that a refinement's result lies in: the atoms and the agreement.
std::vector<std::string> Result_Lines(const std::string& sum) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(sum))
    if (l.rfind(" Al ", 0) == 0 || l.rfind(" O  ", 0) == 0 || l.find("Chi2:") != std::string::npos) out.push_back(l);
  return out;
}

// Corundum on rhombohedral axes refined from its pattern by the symbol R -3 c:R and by the
// operators of that group typed under P -3 c 1 (six and the centre, or all twelve) and under
// R -3 c: no centring translation tells the group, and the typed symbol was taken, its Laue
// class -3m1 generating the reflections (157 rows for 50 with the reflections the glide
// forbids, 1 1 1 among them), so that the refinement ended at another Chi2, Al had a Biso of
// about 1 for 0.26 and the Fourier job named P -3 c 1. Each is read as R -3 c:R, the
// listing says why, and every result and export is the symbol's; the control file written
// back names the group and its Laue class.
TEST_F(Operator_Phase, RhombohedralGroupByOperatorsIsReadInItsOwnSetting) {
  for (const char* c : {"corundum_rh_sim", "corundum_rh_sym", "corundum_rh_ops"})
    fs::copy_file(Data() / (std::string(c) + ".pcr"), dir_ / (std::string(c) + ".pcr"));
  ASSERT_EQ(Run(dir_, "corundum_rh_sim"), 0) << Slurp(dir_ / "console.txt");
  fs::copy_file(dir_ / "corundum_rh_sim.sim", dir_ / "corundum_rh_sym.dat");
  ASSERT_EQ(Run(dir_, "corundum_rh_sym"), 0) << Slurp(dir_ / "console.txt");
  const std::string ops = Slurp(dir_ / "corundum_rh_ops.pcr");
  const std::string six = "   6   2   9   0\n";
  const std::string last = "SYMM -x+1/2,-z+1/2,-y+1/2\n";
  ASSERT_NE(ops.find(six), std::string::npos);
  ASSERT_NE(ops.find(last), std::string::npos);
  std::string twelve = ops;
  twelve.replace(twelve.find(last), last.size(),
                 last + "SYMM -x,-y,-z\nSYMM -z,-x,-y\nSYMM -y,-z,-x\nSYMM y+1/2,x+1/2,z+1/2\nSYMM z+1/2,y+1/2,x+1/2\n"
                        "SYMM x+1/2,z+1/2,y+1/2\n");
  twelve.replace(twelve.find(six), six.size(), "  12   1   9   0\n");
  const std::string typed_p = "P -3 c 1                  <--Space group symbol";
  const std::string typed_r = "R -3 c                    <--Space group symbol";
  auto under_r = [&](std::string t) { return t.replace(t.find(typed_p), typed_p.size(), typed_r); };
  struct Case {
    const char* code;
    std::string pcr;
    const char* said;
  } const cases[] = {
      {"six_p", ops, " -> The operators make the group of the symbol 'R -3 c:R', not that of 'P -3 c 1': the phase is read "
                     "in the group of the operators, 'R -3 c:R'"},
      {"twelve_p", twelve, " -> The operators make the group of the symbol 'R -3 c:R', not that of 'P -3 c 1': the phase "
                           "is read in the group of the operators, 'R -3 c:R'"},
      {"six_r", under_r(ops), " -> The operators make no group with the centring of the symbol 'R -3 c': the phase is read in "
                              "the group of the operators, 'R -3 c:R'"},
      {"twelve_r", under_r(twelve), " -> The operators make no group with the centring of the symbol 'R -3 c': the phase is "
                                    "read in the group of the operators, 'R -3 c:R'"},
  };
  const std::string sym_sum = Slurp(dir_ / "corundum_rh_sym.sum");
  ASSERT_EQ(Result_Lines(sym_sum).size(), 6u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string code = c.code;
    std::ofstream(dir_ / (code + ".pcr"), std::ios::binary) << c.pcr;
    fs::copy_file(dir_ / "corundum_rh_sim.sim", dir_ / (code + ".dat"));
    ASSERT_EQ(Run(dir_, code), 0) << Slurp(dir_ / "console.txt");
    const std::string out = Slurp(dir_ / (code + ".out"));
    EXPECT_NE(out.find(c.said), std::string::npos);
    EXPECT_NE(out.find(" => Laue symmetry -3m R will be used to generate HKL for pattern#   1"), std::string::npos);
    EXPECT_EQ(Result_Lines(Slurp(dir_ / (code + ".sum"))), Result_Lines(sym_sum));
    Expect_Same_Rows(dir_ / (code + ".hkl"), dir_ / "corundum_rh_sym.hkl", 2e-3);
    Expect_Same_Rows(dir_ / (code + ".fou"), dir_ / "corundum_rh_sym.fou", 2e-3);
    for (const std::string& row : Rows(Slurp(dir_ / (code + ".hkl")))) EXPECT_NE(row.substr(0, 12), "   1   1   1");
    EXPECT_EQ(Line_With(Slurp(dir_ / (code + ".inp")), "Spgr"), "Spgr R -3 c:R            ");
    EXPECT_NE(Slurp(dir_ / (code + ".cif")).find("_symmetry_space_group_name_H-M       'R -3 c:R'"), std::string::npos);
  }
  // The same group with its origin moved by (1/4,1/4,1/4), which no symbol builds, under
  // P -3 c 1: the symbol stays, and the reflections are those of the operators (the same
  // reflections and intensities as by the symbol, the phases of the structure factors
  // moved).
  {
    std::string shifted = twelve;
    const std::string first = "SYMM x,y,z\n";
    const std::size_t from = shifted.find(first), to = shifted.find("!Atom");
    shifted.replace(from, to - from,
                    "SYMM x,y,z\nSYMM z,x,y\nSYMM y,z,x\nSYMM -y,-x,-z\nSYMM -z,-y,-x\nSYMM -x,-z,-y\n"
                    "SYMM -x+1/2,-y+1/2,-z+1/2\nSYMM -z+1/2,-x+1/2,-y+1/2\nSYMM -y+1/2,-z+1/2,-x+1/2\n"
                    "SYMM y+1/2,x+1/2,z+1/2\nSYMM z+1/2,y+1/2,x+1/2\nSYMM x+1/2,z+1/2,y+1/2\n");
    for (const auto& [a, b] : {std::pair<std::string, std::string>{"Al      0.35400  0.35400  0.35400", "Al      0.60400  0.60400  0.60400"},
                               {"O       0.55400  0.94600  0.25000", "O       0.80400  0.19600  0.50000"}}) {
      ASSERT_NE(shifted.find(a), std::string::npos) << a;
      shifted.replace(shifted.find(a), a.size(), b);
    }
    std::ofstream(dir_ / "shifted.pcr", std::ios::binary) << shifted;
    fs::copy_file(dir_ / "corundum_rh_sim.sim", dir_ / "shifted.dat");
    ASSERT_EQ(Run(dir_, "shifted"), 0) << Slurp(dir_ / "console.txt");
    const std::string out = Slurp(dir_ / "shifted.out");
    EXPECT_NE(out.find(" -> The symbol 'P -3 c 1' does not build the group of the operators, nor does any other: reflections "
                       "are generated with the Laue class and the conditions of the operators"),
              std::string::npos);
    EXPECT_NE(out.find(" => Laue symmetry -3m R will be used to generate HKL for pattern#   1\n"
                       " => The reflection conditions are those of the operators of the phase"),
              std::string::npos);
    auto chi2 = [](const std::string& sum) {
      std::vector<std::string> out;
      for (const std::string& l : Result_Lines(sum))
        if (l.find("Chi2:") != std::string::npos) out.push_back(l);
      return out;
    };
    EXPECT_EQ(chi2(Slurp(dir_ / "shifted.sum")), chi2(sym_sum));
    const auto a = Rows(Slurp(dir_ / "shifted.hkl")), b = Rows(Slurp(dir_ / "corundum_rh_sym.hkl"));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      std::istringstream x(a[k]), y(b[k]);
      std::vector<double> u, v;
      for (double d; x >> d;) u.push_back(d);
      for (double d; y >> d;) v.push_back(d);
      if (u.empty() && v.empty()) continue;   // the column heading
      ASSERT_EQ(u.size(), 9u) << a[k];
      ASSERT_EQ(v.size(), 9u) << b[k];
      for (int i : {0, 1, 2, 3}) EXPECT_EQ(u[i], v[i]) << a[k];
      EXPECT_NEAR(u[6], v[6], 1e-3) << a[k];
      EXPECT_NEAR(u[7], v[7], 3e-3 * std::max(1.0, v[7])) << a[k];
    }
  }
  // The control file written back names the group and its Laue class, and reads the same.
  Set_Flags(dir_ / "six_p.pcr", kFlags, "   0   0   1   0   1   0   0   0   0   1   0  -1   0   3   4   0   0");
  ASSERT_EQ(Run(dir_, "six_p"), 0) << Slurp(dir_ / "console.txt");
  const std::string written = Slurp(dir_ / "six_p.pcr");
  EXPECT_NE(written.find("\nR -3 c:R                 <--Space group symbol\n!Nsym Cen Laue MagMat\n   6   2   7   0\n"),
            std::string::npos)
      << written;
  ASSERT_EQ(Run(dir_, "six_p"), 0) << Slurp(dir_ / "console.txt");
  EXPECT_EQ(Slurp(dir_ / "six_p.out").find("the phase is read in the group"), std::string::npos);
  // The same reflections (the run refines on from the values written back). Reflections of
  // one d that no operator relates, such as 4 1 1 and 3 3 0 on rhombohedral axes, stand in
  // either order.
  auto indices = [](const fs::path& f) {
    std::vector<std::string> out;
    for (const std::string& row : Rows(Slurp(f))) out.push_back(row.substr(0, 20));
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(indices(dir_ / "six_p.hkl"), indices(dir_ / "corundum_rh_sym.hkl"));
}

// The files of corundum for the programs that solve and draw structures, on its rhombohedral
// axes (by the symbol R -3 c:R and by its operators) and on hexagonal axes: the SHELX file of
// the rhombohedral cell once carried the R centring of the hexagonal cell (LATT 3, UNIT 12 18,
// ZERR 6), which readers put on top of the rhombohedral cell; the charge-flipping files
// counted the cell content down (Al11 for Al12, Al3 for Al4).
TEST_F(Operator_Phase, RhombohedralAxesExportTheirOwnCell) {
  for (const char* c : {"corundum_rh_sim", "corundum_rh_sym", "corundum_rh_ops", "corundum_hex_sym"})
    fs::copy_file(Data() / (std::string(c) + ".pcr"), dir_ / (std::string(c) + ".pcr"));
  ASSERT_EQ(Run(dir_, "corundum_rh_sim"), 0) << Slurp(dir_ / "console.txt");
  struct Case {
    const char* code;
    const char *latt, *unit, *zerr, *composition;
  } const cases[] = {
      {"corundum_rh_sym", "LATT   1", "UNIT    4   6", "ZERR    2", "composition   Al4  O6"},
      {"corundum_rh_ops", "LATT   1", "UNIT    4   6", "ZERR    2", "composition   Al4  O6"},
      {"corundum_hex_sym", "LATT   3", "UNIT   12  18", "ZERR    6", "composition   Al12  O18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string code = c.code;
    fs::copy_file(dir_ / "corundum_rh_sim.sim", dir_ / (code + ".dat"));
    Set_Flags(dir_ / (code + ".pcr"), kFlags, "   0   0   1   0   0   0   0   0   0   1   0  -1   0   3   2   0   0");
    ASSERT_EQ(Run(dir_, code), 0) << Slurp(dir_ / "console.txt");
    const std::string ins = Slurp(dir_ / (code + ".ins"));
    for (const char* l : {c.latt, c.unit}) EXPECT_NE(ins.find(std::string("\n") + l + "\n"), std::string::npos) << l << "\n" << ins;
    EXPECT_NE(ins.find(std::string("\n") + c.zerr + " "), std::string::npos) << ins;
    Set_Flags(dir_ / (code + ".pcr"), "   0   0   1   0   0   0   0   0   0   1   0  -1   0   3   2   0   0",
              "   0   0   1   0   0   0   0   0   0   1   0  -1   0   3   7   0   0");
    ASSERT_EQ(Run(dir_, code), 0) << Slurp(dir_ / "console.txt");
    EXPECT_EQ(Line_With(Slurp(dir_ / (code + ".spf")), "composition"), c.composition);
  }
}

// Lists of operators that are no group, under I b a m (a structure of our own): a list
// without -x,-y,z, or without one of the centring copies it gives, is completed and the
// listing names what was added (the run went on with the three operators given, summing the
// structure factors of no group); a line given twice is named and left out; an operator with
// a wrong translation (x,-y,-z+1/4) is refused with its own line, where the message named the
// last line and a translation of the I lattice (0.5,0.5,0.75).
TEST_F(Operator_Phase, ListsThatAreNoGroupAreCompletedOrRefusedByTheirLines) {
  fs::copy_file(Data() / "ibam_sim.pcr", dir_ / "ibam_sim.pcr");
  ASSERT_EQ(Run(dir_, "ibam_sim"), 0) << Slurp(dir_ / "console.txt");
  const std::vector<std::string> all = {
      "x,y,z",           "x,-y,-z+1/2",           "-x,y,-z+1/2",       "-x,-y,z",
      "-x,-y,-z",        "-x,y,z-1/2",            "x,-y,z-1/2",        "x,y,-z",
      "x+1/2,y+1/2,z+1/2", "x+1/2,-y+1/2,-z+1",   "-x+1/2,y+1/2,-z+1", "-x+1/2,-y+1/2,z+1/2",
      "-x+1/2,-y+1/2,-z+1/2", "-x+1/2,y+1/2,z",   "x+1/2,-y+1/2,z",    "x+1/2,y+1/2,-z+1/2"};
  // The control file of the calculation with the operators (Cen) in place of the symbol's
  // Isy 0.
  auto by_operators = [&](const std::vector<std::string>& ops, int cen) {
    std::vector<std::string> quoted;
    for (const std::string& o : ops) quoted.push_back("'" + o + "'");
    std::string pcr = Phase_By_Operators(Slurp(dir_ / "ibam_sim.pcr"), quoted, "I b a m", 3);
    const std::string counts = (ops.size() < 10 ? "   " : "  ") + std::to_string(ops.size()) + "   1   3   0";
    pcr.replace(pcr.find(counts), counts.size(),
                (ops.size() < 10 ? "   " : "  ") + std::to_string(ops.size()) + "   " + std::to_string(cen) + "   3   0");
    return pcr;
  };
  auto line_of = [](const std::string& pcr, const std::string& text) {
    const auto l = Lines(pcr);
    for (std::size_t k = 0; k < l.size(); ++k)
      if (l[k] == text) return static_cast<int>(k) + 1;
    return 0;
  };
  const std::vector<std::string> three = {"x,y,z", "x,-y,-z+1/2", "-x,y,-z+1/2"};
  const std::vector<std::string> fifteen(all.begin(), all.end() - 1);
  std::vector<std::string> twice = {"x,y,z", "x,-y,-z+1/2", "-x,y,-z+1/2", "-x,-y,z", "-x,y,-z+1/2"};
  struct Case {
    const char* code;
    std::string pcr;
    std::vector<std::string> said;
  };
  const std::string pcr_twice = by_operators(twice, 2);
  char repeat[96];
  std::snprintf(repeat, sizeof repeat, " -> The operator of line%6d repeats that of line%6d: it is left out",
                line_of(pcr_twice, "SYMM -x,y,-z+1/2") + 2, line_of(pcr_twice, "SYMM -x,y,-z+1/2"));
  const Case cases[] = {
      {"ibam_three", by_operators(three, 2), {" -> The operators are no group without -x,-y,z: it is added"}},
      {"ibam_fifteen", by_operators(fifteen, 1), {" -> The operators are no group without x+1/2,y+1/2,-z+1/2: it is added"}},
      {"ibam_twice", pcr_twice, {repeat}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string code = c.code;
    std::ofstream(dir_ / (code + ".pcr"), std::ios::binary) << c.pcr;
    ASSERT_EQ(Run(dir_, code), 0) << Slurp(dir_ / "console.txt");
    const std::string out = Slurp(dir_ / (code + ".out"));
    for (const std::string& l : c.said) EXPECT_NE(out.find(l + "\n"), std::string::npos) << l;
    Expect_Same_Rows(dir_ / (code + ".hkl"), dir_ / "ibam_sim.hkl", 2e-3);
    Expect_Same_Rows(dir_ / (code + ".fou"), dir_ / "ibam_sim.fou", 2e-3);
  }
  std::vector<std::string> wrong = all;
  wrong[1] = "x,-y,-z+1/4";
  const std::string pcr = by_operators(wrong, 1);
  std::ofstream(dir_ / "ibam_wrong.pcr", std::ios::binary) << pcr;
  EXPECT_EQ(Run(dir_, "ibam_wrong"), 1);
  const std::string out = Slurp(dir_ / "ibam_wrong.out");
  char where[80];
  std::snprintf(where, sizeof where, " => Please check your input file at line: %6d !", line_of(pcr, "SYMM x,-y,-z+1/4"));
  EXPECT_NE(out.find(" The operators of phase  1 hold the centring translation (0,0,0.25): no lattice letter gives it\n"
                     " => The lattice of the symbol 'I b a m' lacks it: give the symbol of the group the operators make\n"
                     " => The operator x,-y,-z+1/4 does not fit the others\n" +
                     std::string(where)),
            std::string::npos)
      << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  EXPECT_FALSE(fs::exists(dir_ / "ibam_wrong.hkl"));
}

// The operators of a CIF list ('x,y,z' quoted) with the origin moved to p: (R, t) becomes
// (R, t + p - R p), translations within the cell.
std::vector<std::string> Moved_Operators(const std::vector<std::string>& quoted, const std::array<float, 3>& p) {
  std::vector<std::string> out;
  for (const std::string& q : quoted) {
    gemlat::Sym_Oper_Type o = gemlat::Read_Symop(q.substr(1, q.size() - 2));
    for (int i = 0; i < 3; ++i) {
      o.Tr[i] += p[i] - (o.Rot[i][0] * p[0] + o.Rot[i][1] * p[1] + o.Rot[i][2] * p[2]);
      o.Tr[i] -= std::floor(o.Tr[i] + 1e-4f);
    }
    out.push_back("'" + gemlat::Get_Symop_Text(o) + "'");
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The same list with each translation brought into the cell, sorted: a CIF may write a
// translation 1 for 0.
std::vector<std::string> Reduced_Operators(const std::vector<std::string>& quoted) { return Moved_Operators(quoted, {}); }

// A control file with the atoms at x + p (eight decimals, so that the moved structure is
// the same to the rounding of its intensities).
std::string Atoms_Moved(const std::string& pcr, const std::array<float, 3>& p) {
  std::string out;
  bool atoms = false;
  for (const std::string& l : Lines(pcr)) {
    if (l.rfind("!Atom", 0) == 0) {
      atoms = true;
    } else if (!l.empty() && l[0] == '!') {
      atoms = false;
    } else if (atoms && !l.empty() && l[0] != ' ') {
      std::istringstream in(l);
      std::string label, type;
      double x[3];
      in >> label >> type >> x[0] >> x[1] >> x[2];
      std::string rest;
      std::getline(in, rest);
      char line[160];
      std::snprintf(line, sizeof line, "%-7s%-5s%12.8f%12.8f%12.8f", label.c_str(), type.c_str(), x[0] + p[0], x[1] + p[1],
                    x[2] + p[2]);
      out += line + rest + "\n";
      continue;
    }
    out += l + "\n";
  }
  return out;
}

std::string With_Symbol(std::string pcr, const std::string& from, const std::string& to) {
  std::string a = from, b = to;
  a.resize(26, ' ');
  b.resize(26, ' ');
  a += "<--Space group symbol";
  b += "<--Space group symbol";
  const std::size_t at = pcr.find(a);
  if (at != std::string::npos) pcr.replace(at, a.size(), b);
  return pcr;
}

// h, k, l and the multiplicity of each row of a reflection file, and its intensity.
std::vector<std::pair<std::string, double>> Intensity_Rows(const fs::path& f) {
  std::vector<std::pair<std::string, double>> out;
  for (const std::string& row : Rows(Slurp(f))) {
    std::istringstream in(row);
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    if (v.size() == 9) out.emplace_back(row.substr(0, 20), v[7]);
  }
  return out;
}

void Expect_Same_Intensities(const fs::path& a, const fs::path& b) {
  const auto x = Intensity_Rows(a), y = Intensity_Rows(b);
  ASSERT_FALSE(x.empty()) << a;
  ASSERT_EQ(x.size(), y.size()) << a;
  for (std::size_t k = 0; k < x.size(); ++k) {
    EXPECT_EQ(x[k].first, y[k].first) << a.filename();
    EXPECT_NEAR(x[k].second, y[k].second, 1e-3 * std::max(1.0, y[k].second)) << a.filename() << ": " << x[k].first;
  }
}

const char* kShelxFlags = "   0   0   1   0   0   0   0   0   0   1   0  -1   0   3   2   0   0";

// Centred groups and a primitive one at another origin, given by all their operators: every
// rhombohedral group on hexagonal axes and C 1 2/c 1 with the origin moved by (1/4,1/6,1/12)
// under the primitive symbols P 3 ... P -3 c 1 and P 1 2/c 1, P 4 moved by (1/8,0,0) and by
// (1/5,0,0) under P 4. Under P the centred ones were refused ("of the lattice R, but no
// symbol builds their group"), and P 4 "made no space group" (its translations were read in
// twelfths). Each is read in the group of its operators under its own lattice letter, as
// the same file with the symbol of that letter, and the listing names the setting moved. The
// reflections are those of the group at its tabulated origin (the same list, intensities and
// multiplicities), the CIF lists the moved operators, and the SHELX file has the lattice and
// the cell content of that group.
TEST_F(Operator_Phase, GroupsAtAnotherOriginAreReadUnderTheirOwnLetter) {
  struct Case {
    const char* code;
    const char* from;     // the example the case is made of
    const char* symbol;   // the group at its tabulated origin
    const char* typed;
    int laue;
    std::array<float, 3> p;
  } const cases[] = {
      {"r3", "rtri_sim", "R 3", "P 3", 8, {0.25f, 1.0f / 6, 1.0f / 12}},
      {"rm3", "rtri_sim", "R -3", "P -3", 8, {0.25f, 1.0f / 6, 1.0f / 12}},
      {"r32", "rtri_sim", "R 3 2", "P 3 2 1", 9, {0.25f, 1.0f / 6, 1.0f / 12}},
      {"r3m", "rtri_sim", "R 3 m", "P 3 m 1", 9, {0.25f, 1.0f / 6, 1.0f / 12}},
      {"r3c", "rtri_sim", "R 3 c", "P 3 c 1", 9, {0.25f, 1.0f / 6, 1.0f / 12}},
      {"rm3m", "rtri_sim", "R -3 m", "P -3 m 1", 9, {0.25f, 1.0f / 6, 1.0f / 12}},
      {"rm3c", "rtri_sim", "R -3 c", "P -3 c 1", 9, {0.25f, 1.0f / 6, 1.0f / 12}},
      {"c2c", "cmono_sim", "C 1 2/c 1", "P 1 2/c 1", 2, {0.25f, 1.0f / 6, 1.0f / 12}},
      {"p4_8", "itet_sim", "P 4", "P 4", 4, {0.125f, 0.0f, 0.0f}},
      {"p4_5", "itet_sim", "P 4", "P 4", 4, {0.2f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string code = c.code, sym = code + "_sym", moved = code + "_moved", own = code + "_own";
    std::string pcr = Slurp(Data() / (std::string(c.from) + ".pcr"));
    for (const char* from : {"R -3 m", "C 1 2/m 1", "I 41/a"}) pcr = With_Symbol(pcr, from, c.symbol);
    const std::size_t flags = pcr.find(kFlags);
    ASSERT_NE(flags, std::string::npos);
    pcr.replace(flags, std::string(kFlags).size(), kShelxFlags);
    std::ofstream(dir_ / (sym + ".pcr"), std::ios::binary) << pcr;
    ASSERT_EQ(Run(dir_, sym), 0) << Slurp(dir_ / "console.txt");
    const std::vector<std::string> ops = Cif_Operators(Slurp(dir_ / (sym + ".cif")));
    ASSERT_FALSE(ops.empty());
    const std::vector<std::string> shifted = Moved_Operators(ops, c.p);
    const std::string moved_pcr = Phase_By_Operators(Atoms_Moved(pcr, c.p), shifted, c.typed, c.laue);
    std::ofstream(dir_ / (moved + ".pcr"), std::ios::binary) << moved_pcr;
    ASSERT_EQ(Run(dir_, moved), 0) << Slurp(dir_ / "console.txt");
    const std::string out = Slurp(dir_ / (moved + ".out"));
    const std::string symbol = c.symbol;
    if (std::string(c.typed) != symbol) {
      EXPECT_NE(out.find(" -> The operators hold centring translations the lattice of the symbol '" + std::string(c.typed) +
                         "' lacks, and no symbol builds their group: the phase is read under their lattice letter, '" +
                         symbol + "'"),
                std::string::npos)
          << out.substr(0, 5000);
      // The same list under the letter of its lattice reads alike.
      std::ofstream(dir_ / (own + ".pcr"), std::ios::binary) << With_Symbol(moved_pcr, c.typed, c.symbol);
      ASSERT_EQ(Run(dir_, own), 0) << Slurp(dir_ / "console.txt");
      Expect_Same_Rows(dir_ / (moved + ".hkl"), dir_ / (own + ".hkl"), 2e-3);
    }
    EXPECT_NE(out.find(" -> Their group is that of '" + symbol + "' with its origin at ("), std::string::npos);
    EXPECT_NE(out.find(" => The reflection conditions are those of the operators of the phase"), std::string::npos);
    Expect_Same_Intensities(dir_ / (moved + ".hkl"), dir_ / (sym + ".hkl"));
    EXPECT_EQ(Reduced_Operators(Cif_Operators(Slurp(dir_ / (moved + ".cif")))), shifted);
    const std::string ins = Slurp(dir_ / (moved + ".ins")), sym_ins = Slurp(dir_ / (sym + ".ins"));
    EXPECT_EQ(Line_With(ins, "UNIT"), Line_With(sym_ins, "UNIT"));
    const std::string latt = Line_With(ins, "LATT"), sym_latt = Line_With(sym_ins, "LATT");
    ASSERT_FALSE(latt.empty());
    EXPECT_EQ(latt.substr(latt.find_last_of(" -") + 1), sym_latt.substr(sym_latt.find_last_of(" -") + 1));
  }
}

// The operators with every fraction of their translations written as a decimal of the given
// digits ('-y+1/24,x+23/24,z' -> '-y+0.0417,x+0.9583,z').
std::vector<std::string> Decimal_Operators(const std::vector<std::string>& quoted, int digits) {
  std::vector<std::string> out;
  for (const std::string& q : quoted) {
    std::string t;
    for (std::size_t i = 0; i < q.size();) {
      const std::size_t slash = q.find('/', i);
      if (slash == std::string::npos || !std::isdigit(static_cast<unsigned char>(q[slash - 1]))) {
        t += q.substr(i);
        break;
      }
      std::size_t a = slash;
      while (a > i && std::isdigit(static_cast<unsigned char>(q[a - 1]))) --a;
      std::size_t b = slash + 1;
      while (b < q.size() && std::isdigit(static_cast<unsigned char>(q[b]))) ++b;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.*f", digits, std::stod(q.substr(a, slash - a)) / std::stod(q.substr(slash + 1, b - slash - 1)));
      t += q.substr(i, a - i) + buf;
      i = b;
    }
    out.push_back(t);
  }
  return out;
}

// Translations typed as decimals: P 4 with its origin moved by (1/24,0,0) written with four
// decimals (-y+0.0417,x+0.9583,z and -x+0.0833,-y,z) and with five (0.08333 for 1/12): each
// decimal is read as its 24th, and the listing names its line; the reflections are those of
// the fractions, and the SHELX file writes the fractions (it wrote SYMM -y+0.0417,x+0.9583,z
// beside SYMM -x+1/12,-y,z, and the run and its exports differed). P 4 moved by (1/16,0,0),
// whose decimals 0.0625 and 0.9375 no 24th is near, is read as typed, and the listing says so.
TEST_F(Operator_Phase, DecimalTranslationsAreReadAs24ths) {
  std::string pcr = With_Symbol(Slurp(Data() / "itet_sim.pcr"), "I 41/a", "P 4");
  const std::size_t flags = pcr.find(kFlags);
  ASSERT_NE(flags, std::string::npos);
  pcr.replace(flags, std::string(kFlags).size(), kShelxFlags);
  std::ofstream(dir_ / "p4_sym.pcr", std::ios::binary) << pcr;
  ASSERT_EQ(Run(dir_, "p4_sym"), 0) << Slurp(dir_ / "console.txt");
  const std::vector<std::string> ops = Cif_Operators(Slurp(dir_ / "p4_sym.cif"));
  ASSERT_EQ(ops.size(), 4u);
  auto line_of = [](const std::string& text, const std::string& line) {
    const auto l = Lines(text);
    return static_cast<int>(std::find(l.begin(), l.end(), line) - l.begin()) + 1;
  };
  const struct {
    const char* code;
    std::array<float, 3> p;
    int digits;
    const char* said;   // the listing of the line of -y,x,z
  } cases[] = {
      {"p4_24_4", {1.0f / 24, 0, 0}, 4, "has a translation within 0.005 of a 24th: it is read as -y+1/24,x+23/24,z"},
      {"p4_24_5", {1.0f / 24, 0, 0}, 5, "has a translation within 0.005 of a 24th: it is read as -y+1/24,x+23/24,z"},
      {"p4_16_4", {1.0f / 16, 0, 0}, 4, "has a decimal translation that no 24th is within 0.005 of: it is read as typed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string code = c.code, fractions = code + "_fractions";
    const std::vector<std::string> shifted = Moved_Operators(ops, c.p);
    const std::string moved = Atoms_Moved(pcr, c.p);
    std::ofstream(dir_ / (fractions + ".pcr"), std::ios::binary) << Phase_By_Operators(moved, shifted, "P 4", 4);
    ASSERT_EQ(Run(dir_, fractions), 0) << Slurp(dir_ / "console.txt");
    const std::vector<std::string> decimals = Decimal_Operators(shifted, c.digits);
    const std::string text = Phase_By_Operators(moved, decimals, "P 4", 4);
    std::ofstream(dir_ / (code + ".pcr"), std::ios::binary) << text;
    ASSERT_EQ(Run(dir_, code), 0) << Slurp(dir_ / "console.txt");
    const std::string out = Slurp(dir_ / (code + ".out"));
    const auto minus_y = std::find_if(decimals.begin(), decimals.end(), [](const std::string& o) { return o.rfind("'-y", 0) == 0; });
    ASSERT_NE(minus_y, decimals.end());
    const std::string typed = minus_y->substr(1, minus_y->size() - 2);
    char line[120];
    std::snprintf(line, sizeof line, " -> The operator of line %d of %s.pcr (%s) ", line_of(text, "SYMM " + typed), code.c_str(),
                  typed.c_str());
    EXPECT_NE(out.find(line + std::string(c.said) + "\n"), std::string::npos) << typed << "\n" << out.substr(0, 5000);
    EXPECT_EQ(Rows(Slurp(dir_ / (code + ".hkl"))), Rows(Slurp(dir_ / (fractions + ".hkl"))));
    std::string symm, symm_fractions;
    for (const std::string& l : Lines(Slurp(dir_ / (code + ".ins"))))
      if (l.rfind("SYMM", 0) == 0) symm += l + "\n";
    for (const std::string& l : Lines(Slurp(dir_ / (fractions + ".ins"))))
      if (l.rfind("SYMM", 0) == 0) symm_fractions += l + "\n";
    EXPECT_FALSE(symm.empty());
    EXPECT_EQ(symm, symm_fractions);
  }
}

// Operators of one centring under a symbol of another: the list of B 1 2/m 1 (a B-centred
// group on a b-unique cell, of no tabulated setting) under C 1 2/m 1 was read as F 1 2/m 1
// ("The operators are no group without x+1/2,y+1/2,z: it is added"), with half the
// reflections (-1 0 1 among those missing), LATT -4 and twice the cell content; under
// P 1 2/m 1 it was refused; the operators of C 1 2/c 1 under A 1 2/a 1 were refused as of
// the lattice F. Each is read in the group of its operators, with a word naming both
// centrings and their lines, and writes the files of that group.
TEST_F(Operator_Phase, OperatorsOfOneCentringUnderASymbolOfAnother) {
  const std::string c2m = Slurp(Data() / "cmono_sim.pcr");
  const std::vector<std::string> b2m = {"'x,y,z'",     "'-x,y,-z'",         "'-x,-y,-z'",         "'x,-y,z'",
                                        "'x+1/2,y,z+1/2'", "'-x+1/2,y,-z+1/2'", "'-x+1/2,-y,-z+1/2'", "'x+1/2,-y,z+1/2'"};
  struct Case {
    const char* code;
    const char* typed;
  } const cases[] = {{"b_own", "B 1 2/m 1"}, {"b_under_p", "P 1 2/m 1"}, {"b_under_c", "C 1 2/m 1"}};
  for (const Case& c : cases) {
    std::string pcr = Phase_By_Operators(c2m, b2m, c.typed, 2);
    pcr.replace(pcr.find(kFlags), std::string(kFlags).size(), kShelxFlags);
    std::ofstream(dir_ / (std::string(c.code) + ".pcr"), std::ios::binary) << pcr;
    ASSERT_EQ(Run(dir_, c.code), 0) << Slurp(dir_ / "console.txt");
  }
  const std::string p_out = Slurp(dir_ / "b_under_p.out"), c_out = Slurp(dir_ / "b_under_c.out");
  EXPECT_NE(p_out.find(" -> The operators hold centring translations the lattice of the symbol 'P 1 2/m 1' lacks, and no "
                       "symbol builds their group: the phase is read under their lattice letter, 'B 1 2/m 1'"),
            std::string::npos)
      << p_out.substr(0, 5000);
  const auto lines = Lines(Phase_By_Operators(c2m, b2m, "C 1 2/m 1", 2));
  int symbol_line = 0, centring_line = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].find("<--Space group symbol") != std::string::npos) symbol_line = static_cast<int>(k) + 1;
    if (lines[k] == "SYMM x+1/2,y,z+1/2") centring_line = static_cast<int>(k) + 1;
  }
  char said[400];
  std::snprintf(said, sizeof said,
                " -> The lattice of the symbol 'C 1 2/m 1' (line%6d) holds (0.5,0.5,0), which the operators lack, and lacks "
                "their centring translation (0.5,0,0.5) (line%6d)\n"
                " -> The phase is read in the group of the operators alone, 'B 1 2/m 1', not in the one the two centrings "
                "would make together: no symbol builds it, and reflections are generated with the Laue class and the "
                "conditions of the operators\n",
                symbol_line, centring_line);
  EXPECT_NE(c_out.find(said), std::string::npos) << said << c_out.substr(0, 5000);
  EXPECT_EQ(c_out.find("it is added"), std::string::npos);
  for (const char* code : {"b_under_p", "b_under_c"}) {
    SCOPED_TRACE(code);
    const std::string cd = code;
    EXPECT_EQ(Rows(Slurp(dir_ / (cd + ".hkl"))), Rows(Slurp(dir_ / "b_own.hkl")));
    for (const char* key : {"LATT", "UNIT", "ZERR"})
      EXPECT_EQ(Line_With(Slurp(dir_ / (cd + ".ins")), key), Line_With(Slurp(dir_ / "b_own.ins"), key)) << key;
    EXPECT_EQ(Cif_Operators(Slurp(dir_ / (cd + ".cif"))), Cif_Operators(Slurp(dir_ / "b_own.cif")));
  }
  EXPECT_EQ(Line_With(Slurp(dir_ / "b_own.ins"), "LATT"), "LATT   6");   // the centre at the origin
  // The control file written back names the group of the operators and reads the same.
  Set_Flags(dir_ / "b_under_c.pcr", kShelxFlags, "   0   0   1   0   1   0   0   0   0   1   0  -1   0   3   2   0   0");
  ASSERT_EQ(Run(dir_, "b_under_c"), 0) << Slurp(dir_ / "console.txt");
  EXPECT_NE(Slurp(dir_ / "b_under_c.pcr").find("\nB 1 2/m 1                <--Space group symbol\n"), std::string::npos);
  ASSERT_EQ(Run(dir_, "b_under_c"), 0) << Slurp(dir_ / "console.txt");
  EXPECT_EQ(Rows(Slurp(dir_ / "b_under_c.hkl")), Rows(Slurp(dir_ / "b_own.hkl")));
  // A reflection of B that F forbids.
  bool found = false;
  for (const std::string& row : Rows(Slurp(dir_ / "b_under_c.hkl"))) found = found || row.rfind("  -1   0   1", 0) == 0;
  EXPECT_TRUE(found);
  // C 1 2/c 1 by its symbol, and its operators under A 1 2/a 1.
  std::string c2c = With_Symbol(c2m, "C 1 2/m 1", "C 1 2/c 1");
  c2c.replace(c2c.find(kFlags), std::string(kFlags).size(), kShelxFlags);
  std::ofstream(dir_ / "c2c_sym.pcr", std::ios::binary) << c2c;
  ASSERT_EQ(Run(dir_, "c2c_sym"), 0) << Slurp(dir_ / "console.txt");
  const std::vector<std::string> ops = Cif_Operators(Slurp(dir_ / "c2c_sym.cif"));
  std::ofstream(dir_ / "c2c_under_a.pcr", std::ios::binary) << Phase_By_Operators(c2c, ops, "A 1 2/a 1", 2);
  ASSERT_EQ(Run(dir_, "c2c_under_a"), 0) << Slurp(dir_ / "console.txt");
  EXPECT_NE(Slurp(dir_ / "c2c_under_a.out")
                .find(" -> The phase is read in the group of the operators alone, 'C 1 2/c 1', not in the one the two "
                      "centrings would make together\n"),
            std::string::npos);
  Expect_Same_Rows(dir_ / "c2c_under_a.hkl", dir_ / "c2c_sym.hkl", 2e-3);
  EXPECT_NE(Slurp(dir_ / "c2c_under_a.cif").find("_symmetry_space_group_name_H-M       'C 1 2/c 1'"), std::string::npos);
  EXPECT_EQ(Line_With(Slurp(dir_ / "c2c_under_a.ins"), "UNIT"), Line_With(Slurp(dir_ / "c2c_sym.ins"), "UNIT"));
}

}  // namespace
