// What the pages and the usage texts tell a new user, against what the programs do: each
// test finds its sentences on the pages (line breaks and runs of blanks read as one blank)
// and runs the bundled example that shows them, in a copy of its folder with a HOME of its
// own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/run_program.h"

namespace fs = std::filesystem;
using program_test::Run_Outcome;
using program_test::Run_Request;
using program_test::Slurp;

namespace {

// The text with every run of white space as one blank.
std::string Flat(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::set<std::string> Files_Below(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) names.insert(fs::relative(e.path(), folder).string());
  return names;
}

// The r and G columns of a calculated G(r) file of Pairan (its "calcp" output).
std::vector<std::pair<double, double>> Calculated_G(const fs::path& file) {
  std::vector<std::pair<double, double>> g;
  std::istringstream in(Slurp(file.string()));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    double r = 0.0, v = 0.0;
    if (line.size() > 2 && line[0] == ' ' && (w >> r >> v)) g.push_back({r, v});
  }
  return g;
}

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("pages_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "home");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The page (from the source root) holds the sentence.
  static void Expect_Page_Says(const std::string& page, const std::string& sentence) {
    const std::string text = Slurp((fs::path(RVS_SOURCE_DIR) / page).string());
    ASSERT_FALSE(text.empty()) << page;
    EXPECT_NE(Flat(text).find(Flat(sentence)), std::string::npos) << page << " does not say:\n" << sentence;
  }
  // The usage text of a program holds the sentence.
  void Expect_Usage_Says(const std::string& program, const std::string& sentence) {
    const Run_Outcome r = Run(root_, {program, "-h"});
    EXPECT_NE(Flat(r.out).find(Flat(sentence)), std::string::npos) << program << " -h does not say:\n"
                                                                   << sentence << "\n" << r.out;
  }
  // A copy of a bundled folder.
  fs::path Copy(const std::string& folder) {
    const fs::path to = root_ / fs::path(folder).filename();
    fs::copy(fs::path(RVS_SOURCE_DIR) / folder, to, fs::copy_options::recursive);
    return to;
  }
  // A program of the build run in folder, with the test's HOME, no display and the suite on
  // PATH; words before the program that hold "=" are its environment.
  Run_Outcome Run(const fs::path& folder, std::vector<std::string> words) {
    Run_Request request;
    request.working_directory = folder.string();
    request.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RVS_KIT_SCRIPT", "RVS_KIT_TRANSCRIPT"};
    request.set = {{"HOME", (root_ / "home").string()},
                   {"RIVANO", RVS_BUILD_DIR},
                   {"PATH", std::string(RVS_BIN_DIR) + ":/usr/bin:/bin"}};
    std::size_t i = 0;
    for (; i < words.size() && words[i].find('=') != std::string::npos; ++i)
      request.set.emplace_back(words[i].substr(0, words[i].find('=')), words[i].substr(words[i].find('=') + 1));
    request.argv = {(fs::path(RVS_BIN_DIR) / words.at(i)).string()};
    request.argv.insert(request.argv.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
    request.timeout_seconds = 300;
    return program_test::Run(request);
  }
  // Replaces the first occurrence of from in a file.
  static void Replace_In(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = Slurp(file.string());
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " holds no " << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path root_;
};

// ondara reads its drawing settings at start and writes them only when they were changed
// and kept; the last folder it writes at every exit. The worked example changes nothing.
TEST_F(Pages, OndaraWritesItsSettingsOnlyWhenTheyAreKept) {
  Expect_Page_Says("tools/ondara/README.md",
                   "the program writes that file only at exit, when they were changed in the plot window and the "
                   "answer to \"Do you want to save the present settings?\" is Yes. What it writes at every exit is "
                   "`~/.ondara_dir`, the last folder");
  Expect_Usage_Says("ondara", "writes FILE.inp and, at every exit, ~/.ondara_dir (the last folder), and "
                              "~/.rvs/ondara.set only when the settings were changed in the plot window and kept at exit");
  const fs::path folder = Copy("examples/rutile");
  const Run_Outcome r =
      Run(folder, {"RVS_KIT_SCRIPT=ondara.script", "RVS_KIT_TRANSCRIPT=ondara.transcript", "ondara", "rutile.inp"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::set<std::string> home = Files_Below(root_ / "home");
  EXPECT_EQ(home, std::set<std::string>{".ondara_dir"});
}

// A retrieval that finds none of its numors fails and writes no pattern file; its log is
// written with the reason.
TEST_F(Pages, FetchorWithoutNumorsWritesItsLogAlone) {
  Expect_Page_Says("tools/fetchor/README.md",
                   "a retrieval that reads none of its numors writes no pattern file and fails: `fetchor.log` is "
                   "still written, with the reason (\"No numor of 022345 to 022346 could be read: no pattern file "
                   "written\")");
  const fs::path folder = Copy("tools/fetchor/examples");
  const std::set<std::string> before = Files_Below(folder);
  const Run_Outcome r = Run(folder, {"fetchor", "-ins", "r52", "-dir", "./", "-num", "22345", "22346", "-cod", "van"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  std::set<std::string> written;
  for (const std::string& f : Files_Below(folder))
    if (!before.count(f)) written.insert(f);
  EXPECT_EQ(written, std::set<std::string>{"fetchor.log"});
  EXPECT_NE(Slurp((folder / "fetchor.log").string()).find("No numor of 022345 to 022346 could be read: no pattern file written"),
            std::string::npos);
}

// sifter names the files of sifterc's run as sifterc does: by the output code of the .red
// file, which need not be the file's own name.
TEST_F(Pages, SifterNamesTheOutputsByTheOutputCode) {
  const char* outputs = "OUT.out (the listing), OUT.int (the reduced reflections) and OUT.rej (the rejected ones), OUT "
                        "being the output code of the .red file";
  Expect_Usage_Says("sifterc", outputs);
  Expect_Usage_Says("sifter", outputs);
  Expect_Page_Says("tools/sifter/README.md", "(`OUT.out`, `OUT.int`, `OUT.rej`, `OUT` being the output code of the "
                                             "`.red` file, its `OUTFIL` line)");
  const fs::path folder = Copy("tools/sifterc/examples");
  Replace_In(folder / "nio.red", "OUTFIL nio", "OUTFIL reduced");
  const Run_Outcome r =
      Run(folder, {"RVS_KIT_SCRIPT=sifter.script", "RVS_KIT_TRANSCRIPT=sifter.transcript", "sifter", "nio.red"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* f : {"reduced.out", "reduced.int", "reduced.rej"}) EXPECT_TRUE(fs::exists(folder / f)) << f;
  EXPECT_FALSE(fs::exists(folder / "nio.int"));
}

// The two commands of the README on a minimal Debian machine: every program the section's
// command lines start is one the section installs first, a shell word, the package tool or
// a program of the build.
TEST_F(Pages, TheTwoCommandsNeedOnlyWhatTheSectionInstalls) {
  const std::string readme = Slurp((fs::path(RVS_SOURCE_DIR) / "README.md").string());
  const std::size_t from = readme.find("## Two commands");
  ASSERT_NE(from, std::string::npos);
  const std::size_t to = readme.find("\n## ", from + 3);
  std::istringstream section(readme.substr(from, to == std::string::npos ? std::string::npos : to - from));
  std::set<std::string> have = {"apt-get", "cd", "export"}, started;
  for (const auto& e : fs::directory_iterator(RVS_BIN_DIR)) have.insert(e.path().filename().string());
  for (std::string line; std::getline(section, line);) {
    if (line.rfind("    ", 0) != 0) continue;   // the command lines of the section
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    bool first = true, install = false;
    for (std::string w; words >> w;) {
      if (w == "&&" || w == ";") {
        first = true;
        install = false;
        continue;
      }
      if (first) started.insert(w);
      if (install && w[0] != '-') have.insert(w);
      install = install || (w == "install" && !first);
      first = false;
    }
  }
  EXPECT_TRUE(started.count("make"));
  for (const std::string& p : started) EXPECT_TRUE(have.count(p)) << p << " is started but not installed first";
  EXPECT_TRUE(have.count("git")) << "the sources come with git";
}

// Peltra's laboratory settings leave the polarisation out (Cthm 0), and its page says so
// and what to set.
TEST_F(Pages, PeltraWritesCthmZeroAsItsPageSays) {
  Expect_Page_Says("tools/peltra/README.md",
                   "with `Cthm` 0 (the sixth number of the line under `! Lambda1 Lambda2 ...`), which leaves the "
                   "polarisation factor out of the calculated intensities");
  Expect_Page_Says("tools/peltra/README.md", "| no monochromator (a Kbeta filter or a detector that selects the energy) | 1 |");
  const fs::path folder = Copy("tools/peltra/examples");
  ASSERT_EQ(Run(folder, {"Peltra", "rutile.cif"}).status, 0);
  std::istringstream pcr(Slurp((folder / "rutile.pcr").string()));
  std::string line;
  while (std::getline(pcr, line) && line.rfind("! Lambda1", 0) != 0) {
  }
  ASSERT_TRUE(std::getline(pcr, line));
  std::istringstream w(line);
  double v[6] = {};
  for (double& x : v) w >> x;
  EXPECT_EQ(v[5], 0.0) << line;
}

// sablon's occupancies are those of the control files, up to one factor for all atoms: the
// template's 1, 1, 3 and the control file's 1/48, 1/48, 3/48 give one pattern, 48^2 apart
// above the flat background; the chemical 1, 1, 1 another.
TEST_F(Pages, SablonOccupanciesAreThoseOfTheControlFiles) {
  Expect_Page_Says("tools/sablon/README.md", "The occupancy of an `Atom` line is that of the refinement program's "
                                             "control files: the chemical occupancy times the multiplicity of the site "
                                             "over that of the general position");
  const fs::path folder = Copy("tools/sablon/examples");
  const std::string job = Slurp((folder / "srtio3.gmx").string());
  auto pattern = [&](const std::string& code, const std::vector<std::pair<std::string, std::string>>& occ) {
    std::string text = job;
    for (const auto& [from, to] : occ) text.replace(text.find(from), from.size(), to);
    text.replace(text.find("srtio3_sablon.dat"), 17, code + ".dat");
    std::ofstream(folder / (code + ".gmx")) << text;
    std::string script = Slurp((folder / "sablon.script").string());
    script.replace(script.find("srtio3.gmx"), 10, code + ".gmx");
    std::ofstream(folder / (code + ".script")) << script;
    EXPECT_EQ(Run(folder, {"RVS_KIT_SCRIPT=" + code + ".script", "RVS_KIT_TRANSCRIPT=" + code + ".transcript", "sablon"}).status, 0);
    std::istringstream in(Slurp((folder / (code + ".dat")).string()));
    std::string skip;
    std::getline(in, skip);
    std::getline(in, skip);
    std::vector<double> y;
    for (double v; in >> v;) y.push_back(v - 20.0);   // above the background of the job
    return y;
  };
  const std::vector<double> as_template = pattern("template", {});
  const std::vector<double> control = pattern("control", {{"0.4400   1.000", "0.4400   0.020833333"},
                                                          {"0.3400   1.000", "0.3400   0.020833333"},
                                                          {"0.5300   3.000", "0.5300   0.0625"}});
  const std::vector<double> chemical = pattern("chemical", {{"0.5300   3.000", "0.5300   1.000"}});
  ASSERT_EQ(as_template.size(), control.size());
  ASSERT_EQ(as_template.size(), chemical.size());
  ASSERT_FALSE(as_template.empty());
  double top = 0.0, off_control = 0.0, off_chemical = 0.0;
  const double peak_t = *std::max_element(as_template.begin(), as_template.end());
  const double peak_c = *std::max_element(chemical.begin(), chemical.end());
  for (std::size_t k = 0; k < as_template.size(); ++k) {
    top = std::max(top, as_template[k]);
    off_control = std::max(off_control, std::fabs(as_template[k] - 2304.0 * control[k]));
    off_chemical = std::max(off_chemical, std::fabs(as_template[k] / peak_t - chemical[k] / peak_c));
  }
  EXPECT_LT(off_control, 2e-3 * top);
  EXPECT_GT(off_chemical, 0.1);
}

// fourier's SCAN lists the largest extrema by absolute density, minima with their negative
// density among them: the rutile example's five are its two sites and three minima.
TEST_F(Pages, FourierScanListsMinimaAmongTheLargestExtrema) {
  Expect_Page_Says("tools/fourier/README.md", "search the n largest extrema of the map by absolute density, listed and "
                                              "written to `CODE.pks`: maxima and minima alike (a minimum with its "
                                              "negative density)");
  Expect_Page_Says("tools/fourier/README.md", "its five largest extrema (the Ti and O sites and three minima of the "
                                              "series' ripple)");
  const fs::path folder = Copy("examples/rutile");
  ASSERT_EQ(Run(folder, {"fourier", "rutile"}).status, 0);
  std::istringstream pks(Slurp((folder / "rutile.pks").string()));
  std::vector<double> density;
  for (std::string line; std::getline(pks, line);) {
    std::istringstream w(line);
    std::string label;
    double x, y, z, occ, d;
    if (w >> label >> x >> y >> z >> occ >> d && label.rfind("Pk_", 0) == 0) density.push_back(d);
  }
  ASSERT_EQ(density.size(), 5u);
  EXPECT_GT(density[0], 0.0);
  EXPECT_GT(density[1], 0.0);
  for (std::size_t k = 2; k < 5; ++k) EXPECT_LT(density[k], 0.0) << k;
  for (std::size_t k = 1; k < 5; ++k) EXPECT_LE(std::fabs(density[k]), std::fabs(density[k - 1])) << k;
}

// CONTROL-FILE.md's job line: Job 1 is a neutron pattern, as the joint example's second.
TEST_F(Pages, ControlFileJobOneIsNeutrons) {
  Expect_Page_Says("CONTROL-FILE.md", "`Job` is its radiation: 0 X-rays, 1 neutrons of one wavelength");
  Expect_Page_Says("CONTROL-FILE.md", "In `joint.pcr` the first pattern is X-rays (`Job` 0) and the second neutrons (`Job` 1)");
  const fs::path folder = Copy("examples/joint");
  ASSERT_EQ(Run(folder, {"rivanoc", "joint"}).status, 0);
  const std::string out = Slurp((folder / "joint.out").string());
  const std::size_t x = out.find(" => Global Refinement of X-ray powder diffraction data");
  const std::size_t n = out.find(" => Global Refinement of neutron powder data");
  ASSERT_NE(x, std::string::npos);
  ASSERT_NE(n, std::string::npos);
  EXPECT_LT(x, n);
}

// CONTROL-FILE.md tells how a phase is given by its operators, with the lines of MgI2 that the
// page quotes, what the listing says of the group, and the file CODEn.hkl such a phase writes
// with Hkl 0.
TEST_F(Pages, ControlFileGivesAPhaseByItsOperators) {
  const std::string page = Slurp((fs::path(RVS_SOURCE_DIR) / "CONTROL-FILE.md").string());
  const fs::path folder = Copy("refine/console/tests/data/operators");
  const std::string pcr = Slurp((folder / "mgi2_ops.pcr").string());
  // The lines of the phase block the page quotes are those of the file.
  for (const char* l : {"   2   0   0 0.0 0.0 1.0   0   0   3   0   0        278.110   0   5   0\n!\nP -3 m 1",
                        "!Nsym Cen Laue MagMat\n   6   2   9   0\nSYMM x,y,z\nSYMM -y,x-y,z\nSYMM -x+y,-x,z\nSYMM -y,-x,z\n"
                        "SYMM -x+y,y,z\nSYMM x,x-y,z\n"}) {
    EXPECT_NE(page.find(l), std::string::npos) << l;
    EXPECT_NE(pcr.find(l), std::string::npos) << l;
  }
  Expect_Page_Says("CONTROL-FILE.md", "With `Isy` 3 it takes it from operators given after the symbol");
  ASSERT_EQ(Run(folder, {"rivanoc", "mgi2_sim"}).status, 0);
  fs::copy_file(folder / "mgi2_sim.sim", folder / "mgi2_ops.dat");
  // Hkl 0 (the file's 3 otherwise).
  std::string text = pcr;
  const std::string flags = "   0   0   1   0   0   0   0   0   0   1   0  -1   0   3   4   0   0";
  ASSERT_NE(text.find(flags), std::string::npos);
  text.replace(text.find(flags), flags.size(), "   0   0   1   0   0   0   0   0   0   1   0   0   0   0   0   0   0");
  std::ofstream(folder / "mgi2_ops.pcr", std::ios::binary) << text;
  ASSERT_EQ(Run(folder, {"rivanoc", "mgi2_ops"}).status, 0);
  const std::string out = Slurp((folder / "mgi2_ops.out").string());
  for (const char* said : {" => Symmetry operators read from file", " -> The structure is treated as centrosymmetric",
                           "Setting Type: Non-Conventional (user-given operators)", "General multiplicity:  12",
                           " => SYMM( 12): -x,-x+y,-z", " => Cell constraints according to Laue symmetry: -3m1",
                           " => Laue symmetry -3m1  will be used to generate HKL"})
    EXPECT_NE(out.find(said), std::string::npos) << said;
  Expect_Page_Says("CONTROL-FILE.md", "\"Setting Type: Non-Conventional (user-given operators)\"");
  Expect_Page_Says("CONTROL-FILE.md", "writes `CODEn.hkl` (n the phase), whatever `Hkl`");
  const std::string hkl = Slurp((folder / "mgi2_ops1.hkl").string());
  EXPECT_NE(hkl.find("RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs}"), std::string::npos) << hkl;
  EXPECT_NE(hkl.find("F2(obs)      F2(calc)     d-spacing"), std::string::npos) << hkl;
  EXPECT_FALSE(fs::exists(folder / "mgi2_ops.hkl"));
}

// CONTROL-FILE.md gives the lines a run prints where the page says it stops: an asymmetry
// limit below every reflection, and a control file that reads its reflections from a file
// it came without.
TEST_F(Pages, ControlFileShowsTheStopsAsTheyArePrinted) {
  const fs::path folder = Copy("examples/rutile");
  const fs::path pcr = folder / "rutile.pcr";
  const std::string original = Slurp(pcr.string());
  {
    SCOPED_TRACE("AsyLim");
    const std::string screen = " =>  Asymmetry parameters usage invalid !! ... Check AsyLim or diminish Wdt!";
    Expect_Page_Says("CONTROL-FILE.md", "` => Asymmetry parameters usage invalid !!` in the `.out` and `" + screen + "` on the screen");
    Replace_In(pcr, "  0.00000  0.00000  0.05000  0.01000  0.00000  0.00000  0.00000  0.00000\n     0.00     0.00     0.00",
               "  0.00000  0.00000  0.05000  0.01000  0.00000  0.00000  0.00000  0.00000\n     0.00     0.00   151.00");
    Replace_In(pcr, "  14    !Number", "  15    !Number");
    Replace_In(pcr, "  0.0000   60.00", "  0.0000   20.00");
    const Run_Outcome r = Run(folder, {"rivanoc", "rutile"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(screen + "\n"), std::string::npos) << r.out;
  }
  {
    SCOPED_TRACE("Irf 2");
    std::ofstream(pcr, std::ios::binary) << original;
    const std::string jbt = "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf";
    std::string text = original;
    const std::size_t at = text.find('\n', text.find(jbt)) + 1;
    std::istringstream w(text.substr(at, text.find('\n', at) - at));
    std::vector<std::string> f;
    for (std::string x; w >> x;) f.push_back(x);
    ASSERT_GE(f.size(), 8u);
    f[7] = "2";
    std::string line;
    for (const std::string& x : f) line += "  " + x;
    text.replace(at, text.find('\n', at) - at, line);
    std::ofstream(pcr, std::ios::binary) << text;
    const std::string note = " => Irf 2: phase 1 reads its reflections from CODE1.hkl: put that file beside the control "
                             "file, or set Irf 0 to generate them from the cell and the space group";
    Expect_Page_Says("CONTROL-FILE.md", note + "\n => Error opening the file CODE1.hkl");
    const Run_Outcome r = Run(folder, {"rivanoc", "rutile"});
    EXPECT_EQ(r.status, 1);
    std::string as_run = note;
    for (std::size_t k; (k = as_run.find("CODE")) != std::string::npos;) as_run.replace(k, 4, "rutile");
    EXPECT_NE(r.out.find(as_run + "\n => Error opening the file rutile1.hkl"), std::string::npos) << r.out;
  }
}

// Pairan's occupancies are ratios from the first atom's mult/Multip: rutile with 1.0 on both
// sites is the formula the page gives, and 0.125 and 0.25 are rutile.
TEST_F(Pages, PairanOccupanciesAreRatios) {
  Expect_Page_Says("tools/pairan/README.md",
                   "rutile in P 42/m n m is `Ti 0.125` (2 of 16 positions) and `O 0.25` (4 of 16). The occupancies 1.0 "
                   "and 1.0 of a CIF would make it \"Ti2.000O2.000\"");
  const fs::path folder = root_ / "pairan";
  fs::create_directories(folder);
  for (const auto& [code, ti, o, formula] :
       std::vector<std::tuple<std::string, std::string, std::string, std::string>>{
           {"cif", "1.0", "1.0", "Ti2.000O2.000"}, {"ratio", "0.125", "0.25", "Ti2.000O4.000"}}) {
    std::ofstream(folder / (code + ".gmx")) << "TITLE rutile\nPDF_RANGE 1.0 0.01 6.0\nCell 4.5937 4.5937 2.9587 90 90 90\n"
                                               "Spgr P 42/m n m\nAtom Ti1 Ti 0 0 0 0.4 " << ti
                                            << "\nAtom O1 O 0.3048 0.3048 0 0.6 " << o << "\n";
    const Run_Outcome r = Run(folder, {"Pairan", code, "calcp"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" => The calculated formula is: " + formula + "\n"), std::string::npos) << r.out;
  }
  // How far off the G(r) of 1.0 and 1.0 is, measured as the page says.
  Expect_Page_Says("tools/pairan/README.md", "and its G(r) 52 % off (the sum of |G - G_true| over the sum of |G_true|, "
                                             "from 1 to 6 angstrom).");
  const std::vector<std::pair<double, double>> cif = Calculated_G(folder / "cif_cmp_gr.dat");
  const std::vector<std::pair<double, double>> truth = Calculated_G(folder / "ratio_cmp_gr.dat");
  ASSERT_EQ(cif.size(), truth.size());
  ASSERT_EQ(cif.size(), 501u);
  double off = 0.0, sum = 0.0;
  for (std::size_t k = 0; k < cif.size(); ++k) {
    off += std::fabs(cif[k].second - truth[k].second);
    sum += std::fabs(truth[k].second);
  }
  EXPECT_NEAR(off / sum, 0.52, 0.005);
}

// The termination ripples of QMAX near the ends of the range, against the finite-Q G(r) of a
// range long enough for its own ends not to matter (0.1 to 40 angstrom, cut at QMAX by the
// sine transform's integral), each figure measured as the page says.
TEST_F(Pages, PairanQmaxMarginsAreWhatThePageMeasures) {
  Expect_Page_Says("tools/pairan/README.md",
                   "For the nickel above with `QMAX 25` on 1 to 8 angstrom, the last 0.5 angstrom of the range differs "
                   "from the finite-Q G(r) by about 15 % of G(r) there (41 % with `QMAX 16`) and the first 0.5 angstrom by "
                   "5 %, against 2 to 4 % further in. Each figure is the sum of |G - G_Q| over the sum of |G_Q| in its 0.5 "
                   "angstrom, G_Q being the G(r) of 0.1 to 40 angstrom calculated without `QMAX` and then cut at `QMAX`");
  const fs::path folder = root_ / "pairan_qmax";
  fs::create_directories(folder);
  const std::string nickel = "Cell  3.524 3.524 3.524 90 90 90\nSpgr  F m -3 m\nAtom  Ni1  Ni  0.0 0.0 0.0  0.40  1.0\n";
  auto calculate = [&](const std::string& code, const std::string& head) {
    std::ofstream(folder / (code + ".gmx")) << "TITLE  Nickel, fcc\n" << head << nickel;
    const Run_Outcome r = Run(folder, {"Pairan", code, "calcp"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return Calculated_G(folder / (code + "_cmp_gr.dat"));
  };
  const std::vector<std::pair<double, double>> wide = calculate("wide", "PDF_RANGE 0.1 0.01 40.0\n");
  ASSERT_EQ(wide.size(), 3991u);
  // G_Q(r) = (1/pi) sum of G(r') [sin(Q (r - r'))/(r - r') - sin(Q (r + r'))/(r + r')] dr'.
  auto finite_q = [&](double r, double q) {
    double g = 0.0;
    for (const auto& [rp, gp] : wide) {
      const double d = r - rp, s = r + rp;
      const double k = std::fabs(d) < 1e-9 ? q : std::sin(q * d) / d;
      g += gp * (k - std::sin(q * s) / s) * 0.01;
    }
    return g / 3.141592653589793;
  };
  // The part of G(r) that the window [lo, hi] gets wrong.
  auto off = [&](const std::vector<std::pair<double, double>>& g, double q, double lo, double hi) {
    double d = 0.0, s = 0.0;
    for (const auto& [r, v] : g)
      if (r > lo - 1e-6 && r < hi + 1e-6) {
        const double ref = finite_q(r, q);
        d += std::fabs(v - ref);
        s += std::fabs(ref);
      }
    return d / s;
  };
  const std::vector<std::pair<double, double>> q25 = calculate("q25", "PDF_RANGE 1.0 0.01 8.0\nQMAX 25\n");
  const std::vector<std::pair<double, double>> q16 = calculate("q16", "PDF_RANGE 1.0 0.01 8.0\nQMAX 16\n");
  ASSERT_EQ(q25.size(), 701u);
  EXPECT_NEAR(off(q25, 25.0, 7.5, 8.0), 0.15, 0.01);
  EXPECT_NEAR(off(q16, 16.0, 7.5, 8.0), 0.41, 0.01);
  EXPECT_NEAR(off(q25, 25.0, 1.0, 1.5), 0.05, 0.01);
  for (double lo = 1.5; lo < 7.4; lo += 0.5) {
    const double inside = off(q25, 25.0, lo, lo + 0.5);
    EXPECT_GE(inside, 0.015) << lo;
    EXPECT_LE(inside, 0.045) << lo;
  }
}

// The sequential mode's words, in the same words on the top page and in the usage texts of
// rivanoc and rivanow (which gave "[STEP ...]" and said nothing of DATA, OPTIONS or N), and
// what they say against a series run on two copies of the rutile data numbered with zeros.
TEST_F(Pages, SequentialModeWordsAreTheSameOnThePageAndInBothUsages) {
  const std::string words =
      "the sequential mode: seq CODE DATA FIRST LAST OPTIONS [N] [-temp FILE] refines CODE.pcr against each data file "
      "of a numbered series in turn, each run starting from the control file the run before left. DATA is the name of "
      "the data files without their number and extension: the run of number n reads DATAn.dat (DATA007.dat when the "
      "files are numbered with leading zeros; DATA.xye reads DATAn.xye), from FIRST to LAST. OPTIONS are five letters, "
      "Y or N: keep, under the name of the data file, each run's .prf file, its .hkl files, its .mic, .str and .siz "
      "files, its .dis files and its calculated pattern .calc (Y for .hkl has each run write its reflection list, "
      "CODE.hkl, kept as DATAn.hkl). N is the number the count of runs starts from (0), which numbers the runs in "
      "CODE.seq. -temp FILE names a file of the temperature of each data file, one line for each: the data file's "
      "name and TSAMP with its temperature (DATA10.dat TSAMP 295.5); a file without that layout is refused, naming "
      "its line. The runs of a series print only their last cycle and write no point listing, matrix, Fourier file or "
      "operator list, and a data file of the series that is not there is named and passed over; CODE.pcr takes the "
      "refined values and keeps the switches the file gave.";
  const std::string letter = "rivanoc reads one letter more after OPTIONS: n ends the series without waiting for "
                             "<Enter>, any other letter waits, and N follows that letter.";
  Expect_Page_Says("README.md", words + " " + letter);
  Expect_Usage_Says("rivanoc", words + " " + letter);
  Expect_Usage_Says("rivanow", words);
  Expect_Usage_Says("rivanow", "rivanow seq CODE DATA FIRST LAST OPTIONS [N] [-temp FILE]");

  const fs::path folder = Copy("examples/rutile");
  for (const char* n : {"rut001.dat", "rut002.dat"}) fs::copy_file(folder / "rutile.dat", folder / n);
  Expect_Page_Says("README.md", "`rivanoc seq rutile rut 1 2 Y N N N Y n` refines `rutile.pcr` against each and keeps "
                                "`rut001.prf`, `rut001.calc`, `rut002.prf` and `rut002.calc`.");
  struct Case {
    std::vector<std::string> words;
    int processed, first_run;
  } cases[] = {{{"rivanoc", "seq", "rutile", "rut", "1", "2", "Y", "N", "N", "N", "Y", "n"}, 2, 0},
               {{"rivanoc", "seq", "rutile", "rut", "1", "2", "Y", "N", "N", "N", "Y", "n", "5"}, 2, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.size());
    fs::remove(folder / "rutile.seq");
    for (const char* f : {"rut001.prf", "rut001.calc", "rut002.prf", "rut002.calc"}) fs::remove(folder / f);
    const Run_Outcome r = Run(folder, c.words);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(" ## Rivano processing rut001.dat"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" ## Rivano processing rut002.dat"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Press <Enter>"), std::string::npos) << r.out;
    char count[64];
    std::snprintf(count, sizeof count, " => Number of processed files: %5d", c.processed);
    EXPECT_NE(r.out.find(count), std::string::npos) << r.out;
    for (const char* f : {"rut001.prf", "rut001.calc", "rut002.prf", "rut002.calc"})
      EXPECT_TRUE(fs::exists(folder / f)) << f;
    EXPECT_FALSE(fs::exists(folder / "rut001_1.hkl"));
    // The runs numbered from N in the sequential summary (the example's Rpa is -2).
    const std::string seq = Slurp((folder / "rutile.seq").string());
    for (int k = 0; k < 2; ++k) {
      char parval[32];
      std::snprintf(parval, sizeof parval, "PARVAL %5d", c.first_run + k);
      EXPECT_NE(seq.find(parval), std::string::npos) << parval << "\n" << seq;
    }
  }
}

}  // namespace
