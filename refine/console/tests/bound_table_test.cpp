// The table of bounds: every place of the refinement program that clamps, replaces or fixes a
// refined value has a row, found in the sources themselves, and each row whose site a run can
// reach has a run of rivanoc (a child process) that reaches it, and its rerun from the control
// file the run wrote.
//
// The sources are scanned for what such a place looks like: a message that says a value was
// "fixed to", "replaced by" ..., a std::max / std::min / std::clamp of a parameter's value
// (a slot's .V(...), VALX(...), PPV(...), or a name bound to one), an assignment to such a
// value under a comparison of it, and a Keep_Within_Bound. Each such line must stand at most
// 15 lines below a marker "[bound: NAME ...]" in a comment, and each NAME must be a row of the
// table below (and each row a NAME of the sources). A new safeguard fails the scan until it is
// marked and given a row, with its run where a run can reach it.
//
// The kinds of rows:
// - Held: a bound of a refined value under the one rule: the value that a step takes across it
//   is taken to the bound, held there, out of the normal equations, while the step would take
//   it across again, and named at the end; the run converges, and its rerun from the file it
//   wrote converges where it ended (no value moves by 0.1 deviation, Chi2 no lower).
// - Reset: a safeguard that replaces a value by another that is no bound (the Part's own
//   choice); the run shows it, and ends; its rerun ends too.
// - Read: a value of the control file that the reading replaces; the run says so, the file it
//   writes holds the value used, and the rerun says nothing of it.
// - Other: a site that is no bound of a refined value (a derived width, a correction factor, an
//   observation, a text of a template ...): no run, its reason given.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;

enum class Kind { Held, Reset, Read, Other };

using Edits = std::vector<std::pair<std::string, std::string>>;

struct Row {
  std::string site;    // the NAME of the markers; empty: no site (a formula followed instead)
  std::string label;   // the name of its run where another row has the same site
  Kind kind = Kind::Other;
  std::string why;     // Other: what the site is, and why no run
  // The run: the folder of its files, the code, the calculation of its data (a control file
  // of the folder, with edits; empty: the folder's CODE.dat or the files copied), the control
  // file's edits, and files copied (from, to) beside it.
  fs::path dir;
  std::string code, sim;
  Edits sim_edits, edits;
  std::vector<std::pair<std::string, std::string>> copies;
  std::string pcr_from;   // the control file edited (default CODE.pcr of dir)
  std::string shows;      // a line the run shows where it reaches the site
  std::string named;      // Held: the closing line that names the value held
  bool converges = true;
  bool rerun_stays = true;   // the rerun from the file written stays where the run ended
  std::function<void(const fs::path&)> setup;   // writes further files of the run
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

fs::path Data() { return fs::path(RVS_TEST_DATA); }
fs::path Examples() { return fs::path(RVS_SOURCE_DIR) / "examples"; }

// ---------------------------------------------------------------- the rutile fixtures

// Lines of the rutile example (examples/rutile/rutile.pcr) and of its calculation.
const std::string kHeader = "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0\n";
const std::string kSimHeader = "   2   7   1   0   0   0   0   1   0   0   0   0   0   0   0   0   0   0   0\n";
const std::string kCount = "  14    !Number";
const std::string kWidths =
    "   0.020000  -0.004000   0.006000   0.012000   0.000000   0.000000   0.000000    0\n"
    "     71.000     81.000     91.000      0.000      0.000      0.000      0.000\n";
const std::string kOrientation =
    "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L\n"
    "  0.00000  0.00000  0.05000  0.01000  0.00000  0.00000  0.00000  0.00000\n"
    "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
const std::string kNoCodes = "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
const std::string kZero = "  0.00000  11.0  0.00000   0.0  0.00000   0.0 0.000000    0.00   0\n";
const std::string kBackground =
    "     140.000     -30.000      50.000       0.000       0.000       0.000\n"
    "       21.00       31.00       41.00       51.00        0.00        0.00\n";

// The header with the preferred-orientation model Nor.
std::string With_Nor(std::string header, int nor) {
  header[27] = static_cast<char>('0' + nor);
  return header;
}

// The orientation line with its first three values (G1, G2, Asy1) and its codes.
std::string Orientation(const std::string& first, const std::string& codes = kNoCodes) {
  return Replaced(Replaced(kOrientation, "  0.00000  0.00000  0.05000", first), kNoCodes, codes);
}

// The multi-axial block of naxes directions: "h k l r code fraction code" lines.
std::string Axes(const std::vector<std::string>& lines) {
  std::string t = "!  March-Dollase multi-axial model for preferred orientation (naxes)\n" +
                  std::to_string(lines.size()).insert(0, 6 - std::to_string(lines.size()).size(), ' ') + "\n" +
                  "!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)\n";
  for (const std::string& l : lines) t += l + "\n";
  return t;
}

// The calculation of the rutile data with a March-Dollase texture G1 along 001.
Edits Textured_Data(const std::string& g1) {
  return {{kSimHeader, With_Nor(kSimHeader, 1)}, {kOrientation, Orientation("  " + g1 + "  0.00000  0.05000")}};
}

// A second phase that the rutile data do not hold (another cell, only its scale refined, with
// the number 2).
std::string Absent_Phase() {
  const std::string text = Slurp(Examples() / "rutile" / "rutile.pcr");
  std::string ph = text.substr(text.find("!-------------------------------------------------------------------------------\nTiO2"));
  ph = Replaced(ph, "TiO2 rutile", "second phase, absent from the data");
  ph = Replaced(ph, "   0.011250    0.00000", "   0.000500    0.00000");
  ph = Replaced(ph, "    61.00000     0.000", "    21.00000     0.000");
  // Its atoms, widths and cell fixed.
  for (const std::string code : {"131.00", "121.00", "141.00", "71.000", "81.000", "91.000", "101.00000", "111.00000"})
    for (std::size_t at = ph.find(code); at != std::string::npos; at = ph.find(code, at))
      ph.replace(at, code.size(), std::string(code.size() - 4, ' ') + "0.00");
  return Replaced(ph, "   4.595500   4.595500   2.960000", "   6.200000   6.200000   4.100000");
}

const std::string kTofSigma =
    "    0.00000   28.00000   65.00000 0.0 0.0 0.0 0.0 0\n       0.00      91.00     101.00 0 0 0 0\n";
const std::string kTofOxygen =
    "O      O      0.31480  0.31480  0.00000  0.71500   0.25000   0   0   0    0\n"
    "                 61.00    61.00     0.00    71.00     0.00\n";

// The rutile example with its polynomial background replaced by one read from a file
// (Nba 1), a and b refined (codes 21 and 31), the later codes moved down; the file
// (Write_Background_File) holds twice the true background.
Edits File_Background_Edits() {
  return {{"\n   0   7   1   0   0", "\n   0   7   1   1   0"},
          {"  14    !Number of refined parameters", "  12    !Number of refined parameters"},
          {"     140.000     -30.000      50.000       0.000       0.000       0.000\n"
           "       21.00       31.00       41.00       51.00        0.00        0.00",
           "       0.550       0.000       0.000       0.000       0.000       0.000\n"
           "       21.00       31.00        0.00        0.00        0.00        0.00"},
          {"   131.00      0.00\nO", "   111.00      0.00\nO"},
          {"               121.00   121.00     0.00   141.00", "               101.00   101.00     0.00   121.00"},
          {"    61.00000     0.000", "    41.00000     0.000"},
          {"     71.000     81.000     91.000", "     51.000     61.000     71.000"},
          {"  101.00000  101.00000  111.00000", "   81.00000   81.00000   91.00000"}};
}

void Write_Background_File(const fs::path& dir) {
  std::ofstream bac(dir / "rutile.bac");
  bac << "Twice the background of the true model\n";
  for (int k = 0; k <= 6000; ++k) {
    const double y = (10.0 + 0.02 * k) / 70.0 - 1.0;
    char b[24];
    std::snprintf(b, sizeof b, "%10.3f", 2.0 * (150.0 - 40.0 * y + 60.0 * y * y));
    bac << b << (k % 8 == 7 ? "\n" : " ");
  }
  bac << "\n";
}

// The name of a row's run: its label, else its site.
std::string Row_Name(const Row& r) {
  if (!r.label.empty()) return r.label;
  return r.site.empty() ? "becker_coppens_g_below_0" : r.site;
}

std::string Named(const std::string& parameter) { return " => " + parameter + " ends at its bound"; }

std::vector<Row> Rows() {
  const fs::path rutile = Examples() / "rutile", tof = Data() / "perturbed", sxtal = Examples() / "sxtal";
  Row r;
  std::vector<Row> rows;
  auto held = [&](std::string site, fs::path dir, std::string code, std::string sim, Edits sim_edits, Edits edits,
                  std::string shows, std::string named) {
    Row x;
    x.site = std::move(site);
    x.kind = Kind::Held;
    x.dir = std::move(dir);
    x.code = std::move(code);
    x.sim = std::move(sim);
    x.sim_edits = std::move(sim_edits);
    x.edits = std::move(edits);
    x.shows = std::move(shows);
    x.named = std::move(named);
    rows.push_back(x);
    return &rows.back();
  };
  auto other = [&](std::string site, std::string why) {
    Row x;
    x.site = std::move(site);
    x.why = std::move(why);
    rows.push_back(x);
  };
  const Edits one_more = {{kCount, "  15    !Number"}};
  auto plus = [](Edits a, const Edits& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };

  // The widths of the Thompson-Cox-Hastings shapes: X refined with Y fixed too broad (0.03),
  // and Y refined with X fixed too broad, each wants to fall below 0.
  held("tch-x", rutile, "rutile", "", {},
       plus({{kWidths, Replaced(Replaced(kWidths, "0.012000   0.000000", "0.005000   0.030000"), "91.000      0.000",
                                "91.000    151.000")}},
            one_more),
       " WARNING, parameter X < 0, fixed to 0.0001", Named("X-tan_ph1_pat1"));
  held("tch-y", rutile, "rutile", "", {},
       plus({{kWidths, Replaced(Replaced(kWidths, "0.012000   0.000000", "0.030000   0.002000"),
                                "91.000      0.000      0.000", "91.000      0.000    151.000")}},
            one_more),
       " WARNING, parameter Y < 0, fixed to 0.0001", Named("Y-cos_ph1_pat1"));
  // Data of a Gaussian anisotropic strain (Str 1, the model 5 of 4/mmm): its Lorentzian part
  // refined from 0.3 wants to fall below 0.
  {
    const std::string phase = "   2   0   0 0.0 0.0 1.0   0   0   0   0   0        159.764   0   7   0\n";
    const std::string strained = Replaced(phase, "   0   0   0   0   0        159", "   0   0   0   1   0        159");
    auto strain = [&](const std::string& lorentzian, const std::string& code) {
      return kOrientation + "!       S_400         S_004         S_220         S_202\n" +
             "      0.010000      0.015000      0.005000      0.005000\n" +
             "          0.00          0.00          0.00          0.00\n" + "!  Lorentzian strain coeff.+ code\n" +
             lorentzian + code + "\n";
    };
    const std::string scale = "   0.012500    0.00000   0.00000   0.00000   0.00000   0.00000       0\n";
    const std::string start = "   0.011250    0.00000   0.00000   0.00000   0.00000   0.00000       0\n";
    held("tch-lorentz-strain", rutile, "rutile", "rutile_sim",
         {{scale, Replaced(scale, "       0\n", "       5\n")}, {phase, strained},
          {kOrientation, strain("       0.00000", "       0.00000")}},
         plus({{start, Replaced(start, "       0\n", "       5\n")}, {phase, strained},
               {kOrientation, strain("       0.30000", "     151.00000")}},
              one_more),
         " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001", Named("LorStr_ph1_pat1"));
  }
  // Time of flight: gamma-1 refined from 0.3 against data without it (at 0 its column is
  // empty: the Lorentzian part goes with it); sigma-1 refined with sigma-2 fixed too broad;
  // the extinction refined with B(O) fixed too small (the long wavelengths too weak).
  held("tof-gamma1", tof, "rutile_tof", "rutile_tof_sim",
       {{"   0.0000   1.0000   0.0000 0.0 0.0", "   0.0000   0.0000   0.0000 0.0 0.0"}},
       {{"   0.0000   1.0000   0.0000 0.0 0.0\n 0 0 0 0 0", "   0.0000   0.3000   0.0000 0.0 0.0\n 0 131.00 0 0 0"},
        {"  12    !Number", "  13    !Number"}},
       "", " => Gam-1_ph1_pat1 ends at its bound  0.0000    , held there");
  held("tof-sigma1", tof, "rutile_tof", "rutile_tof_sim", {},
       {{kTofSigma, Replaced(kTofSigma, "    0.00000   28.00000", "   15.00000   28.00000")}},
       " WARNING, Gaussian sigma-1 < 0, fixed to 0", Named("Sig-1_ph1_pat1"));
  held("tof-extinction", tof, "rutile_tof", "rutile_tof_sim", {},
       {{" 7500.00000 0.0 0.0 0.0 0.0 0.0 0\n 81.00 0 0 0 0 0\n", " 7500.00000 0.5 0.0 0.0 0.0 0.0 0\n 81.00 71.00 0 0 0 0\n"},
        {kTofOxygen, Replaced(Replaced(kTofOxygen, "0.71500", "0.10000"), "    71.00     0.00", "     0.00     0.00")}},
       " WARNING, Negative Extinction for phase: 1", Named("ExtTOF_ph1_pat1"));
  // The cylinder absorption of the bank (Iabscor 4) refined from 0.05 with B(O) fixed too small.
  held("tof-absorption", tof, "rutile_tof", "rutile_tof_sim", {},
       {{"    9000.000    8.00     0\n", "    9000.000    8.00     4\n"},
        {"!Additional shape parameters\n   0.00000    0.00   0.00000    0.00",
         "!Additional shape parameters\n   0.05000   71.00   0.00000    0.00"},
        {kTofOxygen, Replaced(Replaced(kTofOxygen, "0.71500", "0.10000"), "    71.00     0.00", "     0.00     0.00")}},
       " WARNING, Absorption parameter < 0, fixed to 0.0001", Named("TOF_Abs1_ph1_pat1"));
  // A second phase absent from the data, its scale refined while the background is fixed too
  // high: the scale wants to fall below 0.
  held("scale-floor", rutile, "rutile", "", {},
       {{kBackground, Replaced(Replaced(kBackground, "     140.000", "     160.000"), "       21.00       31.00",
                               "        0.00       31.00")},
        {"   0   7   1   0", "   0   7   2   0"},
        {"     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n",
         "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n" + Absent_Phase()}},
       " WARNING, Negative Scale factor for phase: 2", Named("Scale_ph2_pat1"));
  // The single-crystal example's two scale sets, the intensities of the second made -1: its
  // scale wants to fall below 0.
  {
    Row* x = held("scale-set-floor", sxtal, "catio3_sx", "", {}, {}, " WARNING, Negative Scale factor number: 2",
                  " => Scale2 ends at its bound 0.10000E-09, held there");
    x->copies = {{"catio3_sx.int", "catio3_sx.int"}};
    x->setup = [](const fs::path& d) {
      std::vector<std::string> lines = console_tests::Lines(Slurp(d / "catio3_sx.int"));
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string l = lines[i];
        if (i >= 3 && l.size() >= 36 && l.substr(32, 4) == "   2") l.replace(12, 10, "     -1.00");
        text += l + "\n";
      }
      std::ofstream(d / "catio3_sx.int", std::ios::binary) << text;
    };
  }
  // Preferred orientation of data with a March-Dollase G1 of 0.7: G2 refined with G1 fixed too
  // weak (0.85) wants to fall below 0; the first of two multi-axial fractions wants to pass 1.
  held("pref-fraction", rutile, "rutile", "rutile_sim", Textured_Data("0.70000"),
       plus({{kHeader, With_Nor(kHeader, 1)},
             {kOrientation, Orientation("  0.85000  0.30000  0.05000",
                                        "     0.00   151.00     0.00     0.00     0.00     0.00     0.00     0.00\n")}},
            one_more),
       " WARNING, Pref. Or. parameter < 0, fixed to 0.0", Named("Or2_ph1_pat1"));
  held("md-axis-fraction", rutile, "rutile", "rutile_sim", Textured_Data("0.70000"),
       plus({{kHeader, With_Nor(kHeader, 2)},
             {kOrientation, kOrientation + Axes({"  0.00  0.00  1.00      0.8000    0.000      0.5000  151.000",
                                                 "  1.00  0.00  0.00      1.0000    0.000      0.5000    0.000"})}},
            one_more),
       " WARNING, Multi-axial MD fraction parameter diverging, fixed to 1", Named("PO_Frac_1_ph1_pat1"));
  // Data of G1 2.8, a direction refined at a fraction of 0.7: its r wants to pass 3.
  held("md-axis-r", rutile, "rutile", "rutile_sim", Textured_Data("2.80000"),
       plus({{kHeader, With_Nor(kHeader, 2)},
             {kOrientation, kOrientation + Axes({"  0.00  0.00  1.00      2.0000  151.000      0.7000    0.000",
                                                 "  1.00  0.00  0.00      1.0000    0.000      0.5000    0.000"})}},
            one_more),
       " WARNING, March-Dollase parameter diverging, fixed to 3", Named("PO_MDol_1_ph1_pat1"));
  // Microabsorption P0 refined from 0.3 with the scale fixed 8 % low: P0 wants to fall below 0.
  held("microabsorption", rutile, "rutile", "", {},
       {{kZero, Replaced(kZero, "    0.00   0\n", "    0.00   1\n!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau\n"
                                                    "  0.30000  61.00  0.00000  0.00  0.00000  0.00\n")},
        {"   0.011250    0.00000   0.00000   0.00000   0.00000   0.00000       0\n    61.00000",
         "   0.011500    0.00000   0.00000   0.00000   0.00000   0.00000       0\n     0.00000"}},
       " Warning! Some microabsorption parameter < 0", Named("P0_mabs_pat1"));
  // P0 refined from 0.9 with the scale fixed 1200 times high: the data want SR = 1/1200, below
  // the floor of 1e-3 that SR = 1 - P0 - Cp u(1-u) keeps (Cp and Tau 0): P0 is held at 0.999.
  auto microabsorption = [](const std::string& p0, const std::string& scale) {
    return Edits{{kZero, Replaced(kZero, "    0.00   0\n", "    0.00   1\n!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau\n" + p0 +
                                                         "  61.00  0.00000  0.00  0.00000  0.00\n")},
                 {"   0.011250    0.00000   0.00000   0.00000   0.00000   0.00000       0\n    61.00000",
                  scale + "    0.00000   0.00000   0.00000   0.00000   0.00000       0\n     0.00000"}};
  };
  held("microabsorption-factor", rutile, "rutile", "", {}, microabsorption("  0.90000", "  13.500000"),
       " Warning! Microabsorption parameter P0 fixed to 0.999, where SR = 1 - P0 - Cp u(1-u) falls to 1.E-3 at its lowest",
       Named("P0_mabs_pat1"));
  // Data of a March-Dollase G1 of 0.5 along 001 fitted with two directions, r1 0.8 at a
  // fraction of 0.7 and r2 1.0 refined: the first step takes r1 below 0, where it stops at its
  // floor of 0.1 (and the fraction at 0); the run converges at r1 0.5, r2 held at 3.
  {
    Row* x = held("md-axis-r", rutile, "rutile", "rutile_sim", Textured_Data("0.50000"),
                  plus({{kHeader, With_Nor(kHeader, 2)},
                        {kOrientation, kOrientation + Axes({"  0.00  0.00  1.00      0.8000  151.000      0.7000  161.000",
                                                            "  1.00  0.00  0.00      1.0000  171.000      0.3000    0.000"})},
                        {kCount, "  17    !Number"}},
                       {}),
                  " WARNING, March-Dollase parameter diverging, fixed to 0.1", Named("PO_MDol_2_ph1_pat1"));
    x->label = "md-axis-r-floor";
    // (The run converges in a corner where the second direction keeps a fraction of 1e-3: its
    // rerun moves r1 by two of its deviations of 7e-4, a claim of the cycles, not the floor.)
    x->rerun_stays = false;
  }
  // The modes example (A1 true 0.6) with its amplitudes limited to 0.5: A1 refined from 0.45
  // wants to pass the limit; read as 0.75, it starts at the limit.
  const std::string amplitude = " A1  0.45 121.0\n", limited = "Max_Amplitude   0.5000\n";
  held("mode-amplitude", Examples() / "modes", "modes", "", {}, {{amplitude, limited + amplitude}}, "",
       Named("A1_ph1_pat1"));
  held("read-mode-amplitude", Examples() / "modes", "modes", "", {}, {{amplitude, limited + " A1  0.75 121.0\n"}},
       " => The amplitude A1 of phase 1 is taken to 0.5 (the file gave 0.75)", Named("A1_ph1_pat1"));
  // A box of the limits lines (Nre 1) that stops B(O) at 0.5 below its true 0.55.
  held("box-limit", rutile, "rutile", "rutile_sim", {},
       {{"   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0", "   0   7   1   0   0   0   0   0   0   0   0   0   0   1   0"},
        {"     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n",
         "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n! Limits for selected parameters:\n"
         "  14      0.0000      0.5000      0.1000   0  Biso_O\n"}},
       "", " => Biso_O_ph1 ends at its bound 0.50000    , held there");
  // CaTiO3 single-crystal intensities above the kinematic ones: the isotropic extinction wants
  // to fall below 0 (the fit with it held at 1e-5 is Value_Bounds' test).
  {
    Row* x = held("ext1-floor", Data() / "extinction_bound", "catio3_sx", "", {}, {}, " Program is replacing Ext1 = ",
                  " => Ext1 ends at its bound 0.10000E-04, held there");
    x->pcr_from = "catio3_bound.pcr";
    x->copies = {{"anti_extinction.int", "catio3_sx.int"}};
  }
  // The single propagation vector given with a positive Nvk keeps its value: held, told.
  other("own-opposite-vector",
        "a single propagation vector given with Nvk > 0 keeps its value, held as a value at its bound (Crossing 0); its "
        "run and rerun are Cycle_State.SingleVectorThatIsItsOwnOppositeReadsBack (the magnetic example)");
  // Single-crystal intensities with the Becker-Coppens Gaussian extinction refined from
  // g = 0.01: the first step takes g below 0, where the formula goes on (y above 1) and no
  // bound is named.
  {
    Row* x = held("", sxtal, "catio3_sx", "", {}, {{"   1.2500 0.0 0.0 0.0 0.0 0.0 0.0 1\n", "   0.0100 1.0 0.0 0.0 0.0 0.0 0.0 2\n"}},
                  "", "");
    x->copies = {{"catio3_sx.int", "catio3_sx.int"}};
  }

  // Safeguards that replace a value by another that is no bound.
  auto reset = [&](std::string site, Edits sim_edits, Edits edits, std::string shows, bool converges) {
    const std::string sim = sim_edits.empty() ? "" : "rutile_sim";
    Row* x = held(std::move(site), rutile, "rutile", sim, std::move(sim_edits), std::move(edits), std::move(shows), "");
    x->kind = Kind::Reset;
    x->converges = converges;
  };
  // A G1 refined from 1.5 against data of G1 0.1: steps take it below 0, and it starts again
  // from 1.
  reset("md-g1-reset", Textured_Data("0.10000"),
        plus({{kHeader, With_Nor(kHeader, 1)},
              {kOrientation, Orientation("  1.50000  0.00000  0.05000",
                                         "   151.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n")}},
             one_more),
        " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0", false);
  // Three directions whose first two fractions sum past 1: all are set to 1/3.
  reset("md-axes-inconsistent", {},
        {{kHeader, With_Nor(kHeader, 2)},
         {kOrientation, kOrientation + Axes({"  0.00  0.00  1.00      1.0000    0.000      0.6000    0.000",
                                             "  1.00  0.00  0.00      1.0000    0.000      0.6000    0.000",
                                             "  1.00  1.00  0.00      1.0000    0.000      0.1000    0.000"})}},
        " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to 1.0/naxes", true);
  // A refined G1 of exactly 1 starts from 0.999 (silently).
  reset("pref1-nudge", {},
        plus({{kHeader, With_Nor(kHeader, 1)},
              {kOrientation, Orientation("  1.00000  0.00000  0.05000",
                                         "   151.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n")}},
             one_more),
        "", true);
  // A background read from a file (Nba 1) of twice the true one, a and b refined: c started
  // far out (0.5) and refined is reset to 0; a read as 0 is taken as 1.
  reset("background-file-terms", {},
        plus(File_Background_Edits(), {{"       0.550       0.000       0.000", "       0.550       0.000       0.500"},
                                       {"       21.00       31.00        0.00", "       21.00       31.00      131.00"},
                                       {"  12    !Number", "  13    !Number"}}),
        "", false);
  rows.back().setup = Write_Background_File;
  other("form-factor-jump",
        "a form-factor parameter whose shift passes 10 keeps its value (a limit of a step, no bound of the value); held to "
        "it by the shift pass's own test (refine/lsq/tests/shift_application_test.cpp), no control file of ours refining "
        "form factors (N_t 4 or 5)");

  // Values the reading replaces.
  auto read = [&](std::string site, Edits edits, std::string shows) {
    Row* x = held(std::move(site), rutile, "rutile", "", {}, std::move(edits), std::move(shows), "");
    x->kind = Kind::Read;
  };
  read("read-tch-xy", {{kWidths, Replaced(kWidths, "0.012000   0.000000", "-0.00200   0.000000")}},
       " Input X and/or Y parameters negative!");
  read("read-md-g1", {{kHeader, With_Nor(kHeader, 1)}, {kOrientation, Orientation(" -0.50000  0.00000  0.05000")}},
       " => Pref1 of phase 1 is written 1.00000 (the file gave -0.50000): a March-Dollase G1 below 1.E-5 has no meaning");
  read("read-md-r",
       {{kHeader, With_Nor(kHeader, 2)},
        {kOrientation, kOrientation + Axes({"  0.00  0.00  1.00     -0.5000    0.000      1.0000    0.000"})}},
       " => MD-r of axis 1 of phase 1 is written 1.0000 (the file gave -0.5000)");
  read("read-shape1-pearson",
       {{"   0   7   1   0", "   0   5   1   0"}, {"   0   0        159.764   0   7   0", "   0   0        159.764   0   5   0"}},
       " => Shape1 of phase 1 is written 0.00001 (the file gave 0.00000)");
  // The Debye-like background (Nba -1): a distance of 0 is read as 1.
  read("read-background-debye",
       {{"   0   7   1   0", "   0   7   1  -1"},
        {kBackground,
         kBackground +
             "       0.000       0.000       0.000       0.000       0.000       0.000\n"
             "        0.00        0.00        0.00        0.00        0.00        0.00\n"
             "       2.000       0.000       3.000       0.000       0.000       0.000\n"
             "        0.00        0.00        0.00        0.00        0.00        0.00\n"}},
       " => Background term 20 is written 1.000 (the file gave 0.000): a distance of the Debye-like background below 1.E-5");
  read("read-background-file-scale", plus(File_Background_Edits(), {{"       0.550       0.000", "       0.000       0.000"}}),
       " => Tranf1 is taken to 1.0 (the file gave 0.0)");
  rows.back().setup = Write_Background_File;
  // A refined P0 read at 1, where SR is 0: it starts at 0.999 (the data want 0.998 with the
  // scale fixed 500 times high).
  read("read-microabsorption", microabsorption("  1.00000", "   5.625000"),
       " => P0 is taken to 0.999 (the file gave 1.0): the microabsorption factor SR = 1 - P0 - Cp u(1-u) is kept at least"
       " 1.E-3 at every angle");
  other("replaced-note", "the words of a value the reading replaced, said for each site that replaces one (each marked): no bound");
  other("rigid-p6", "the option P6 of a rigid group read without its sign for a search, or 0 as 1, and said so: no bound");

  // Not a bound of a refined value.
  other("width-floor", "a Gaussian or Lorentzian width of a reflection (HG, HL) fixed to 1e-10: derived from the "
                       "widths' terms, whose edges the cycles keep (Width_Edges_Crossed)");
  other("extinction-correction", "the extinction correction of a reflection fixed to 1.0 where the cell gives no angle: a factor, no value");
  other("observation-floor", "an observed count of zero read with intensity 1 and variance 1e6: an observation, no value");
  other("excluded-background", "a background height in an excluded region is not refined: a code, no value");
  other("local-axes", "a rotation matrix read that is no rotation taken as the unit matrix: no refined value");
  other("cif-occupancy", "an occupancy within 0.001 of 1 written as 1 in a CIF: the written text, no value");
  other("cif-template", "a line of the CIF template's comments");
  other("moment-phase", "the phases of a moment's components set from one another: a convention of the model, no bound");
  other("energy-dtt1-default", "the energy-dispersive StE1 taken from the bank angle where the file gives none: a default");
  other("bank-angle-form", "a bank angle above 2 read as the 2theta of the bank and kept as 2 sin(theta): the form of a value");
  other("anneal-box", "a trial value of the simulated annealing kept within the box of its limits line, or wrapped round a "
                      "periodic one: the box is the domain the search draws from (no least-squares step, nothing held)");
  other("converged-shifts", "the listing line that the shifts are set to zero at the end: a report of the step, no value");
  other("held-report", "the line of a cycle that names the values it holds at their bounds: the report of the rule");
  other("tof-range-report", "the listing line of the range of time of flight a resolution file gives: a report");
  other("radial-range", "the integrals of a radial function out of its range set to zero, with the range error raised: "
                        "no refined value");
  return rows;
}

// ---------------------------------------------------------------- the scan of the sources

struct Site {
  std::string where, line;
  std::set<std::string> marked;
};

// What the scan takes for a refined value: the storage of the model's values (a slot's
// .V(...), VALX(...), PPV(...)) and the boxes that bound them (VLIM1, VLIM2).
const std::regex& Value_Read() {
  static const std::regex value(R"((\.V\(|\bVALX\(|\bPPV\(|\bVLIM[12]\())");
  return value;
}

bool Reads_Value(const std::string& text, const std::vector<std::string>& names) {
  if (std::regex_search(text, Value_Read())) return true;
  for (const std::string& n : names)
    if (std::regex_search(text, std::regex("\\b" + n + "\\b"))) return true;
  return false;
}

// The text of the balanced parentheses that open at `open`, without them.
std::string Parenthesised(const std::string& code, std::size_t open) {
  int depth = 0;
  for (std::size_t j = open; j < code.size(); ++j) {
    if (code[j] == '(') ++depth;
    if (code[j] == ')' && --depth == 0) return code.substr(open + 1, j - open - 1);
  }
  return code.substr(std::min(open + 1, code.size()));
}

// A condition that compares a value read (names: the names bound to values), template
// arguments and member arrows set aside.
bool Compares_Value(std::string c, const std::vector<std::string>& names) {
  static const std::regex arrow("->"), templ(R"(\b\w+\s*<[\w:\s,*&]*>\s*(?=[(:]))");
  c = std::regex_replace(std::regex_replace(c, arrow, "."), templ, "f");
  return c.find_first_of("<>") != std::string::npos && Reads_Value(c, names);
}

// One statement of a source: its code (comments out, each string literal as "", its lines
// joined), the literals apart, and its first and last lines (0-based).
struct Statement {
  std::string code;
  std::vector<std::string> literals;
  int first = -1, last = 0;
};

// The statements of a source text, each with the conditions that govern it: those of the
// blocks it stands in (an if, else, while or for), its own leading ones (an if or while with
// a single statement) and the tests of its conditional expressions.
struct Governed_Statement {
  Statement s;
  std::vector<std::string> conditions;
  std::string body;          // the code after its own leading control heads
  std::vector<int> blocks;   // the blocks it stands in, outermost first (numbered as they open)
};

// The control heads at the front of a statement ("if (c)", "else", "else if (c)", "while (c)",
// "for (i; c; s)", "switch (c)") taken off its code, their conditions added (an else takes that
// of its if).
std::string Strip_Heads(std::string code, std::vector<std::string>& conditions, const std::string& last_if) {
  static const std::regex control(R"(^(if|while|for|switch)\s*\()");
  for (;;) {
    const std::size_t start = code.find_first_not_of(" \t}");
    if (start == std::string::npos) return std::string();
    code = code.substr(start);
    if (code.rfind("else", 0) == 0 && (code.size() == 4 || !std::isalnum(static_cast<unsigned char>(code[4])))) {
      conditions.push_back(last_if);
      code = code.substr(4);
      continue;
    }
    std::smatch m;
    if (!std::regex_search(code, m, control)) return code;
    const std::size_t open = static_cast<std::size_t>(m.length(0) - 1);
    const std::string head = Parenthesised(code, open);
    std::string c = head;
    if (m[1] == "for") {
      const std::size_t a = c.find(';'), b = a == std::string::npos ? a : c.find(';', a + 1);
      c = a == std::string::npos ? std::string() : c.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    }
    conditions.push_back(c);
    code = code.substr(std::min(code.size(), open + head.size() + 2));
  }
}

std::vector<Governed_Statement> Governed_Statements(const std::string& text) {
  std::vector<Statement> raw;
  std::vector<int> close_after;   // for each raw statement: the braces it opened (+1) or closed (-1)
  Statement cur;
  int line = 0, parens = 0;
  auto finish = [&](int brace) {
    if (cur.first < 0) cur.first = line;
    cur.last = line;
    // A member reached through a pointer is a member: its arrow is no comparison.
    for (std::size_t a = cur.code.find("->"); a != std::string::npos; a = cur.code.find("->", a)) cur.code.replace(a, 2, ".");
    raw.push_back(cur);
    close_after.push_back(brace);
    cur = Statement{};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '\n') {
      ++line;
      cur.code += ' ';
      continue;
    }
    if (c == '/' && next == '/') {
      const std::size_t e = text.find('\n', i);
      i = (e == std::string::npos ? text.size() : e) - 1;
      continue;
    }
    if (c == '/' && next == '*') {
      const std::size_t e = text.find("*/", i + 2);
      const std::size_t end = e == std::string::npos ? text.size() : e + 2;
      line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
      i = end - 1;
      continue;
    }
    if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])) && std::isdigit(static_cast<unsigned char>(next)))) {
      std::size_t j = i + 1;
      for (; j < text.size() && text[j] != '\''; ++j)
        if (text[j] == '\\') ++j;
      cur.code += "' '";
      i = j;
      continue;
    }
    if (c == '"') {
      std::string lit;
      std::size_t j = i + 1;
      const bool raw_string = i > 0 && text[i - 1] == 'R';
      if (raw_string) {
        const std::size_t paren = text.find('(', j);
        const std::string delim = ")" + text.substr(j, paren - j) + "\"";
        const std::size_t e = text.find(delim, paren);
        lit = text.substr(paren + 1, e - paren - 1);
        j = e + delim.size() - 1;
      } else {
        for (; j < text.size() && text[j] != '"'; ++j) {
          if (text[j] == '\\' && j + 1 < text.size()) ++j;
          lit += text[j];
        }
      }
      if (cur.first < 0) cur.first = line;
      line += static_cast<int>(std::count(lit.begin(), lit.end(), '\n'));
      cur.literals.push_back(lit);
      cur.code += "\"\"";
      i = j;
      continue;
    }
    if (cur.first < 0 && !std::isspace(static_cast<unsigned char>(c))) cur.first = line;
    if (c == '(' || c == '[') ++parens;
    if (c == ')' || c == ']') parens = std::max(parens - 1, 0);
    if (parens > 0) {
      cur.code += c;
      continue;
    }
    if (c == ';') {
      cur.code += c;
      finish(0);
    } else if (c == '{') {
      finish(1);
    } else if (c == '}') {
      if (cur.code.find_first_not_of(" \t") != std::string::npos) finish(0);
      cur.code = "}";
      finish(-1);
    } else {
      cur.code += c;
    }
  }
  // The conditions of the open blocks, and that of the last if (for its else).
  std::vector<Governed_Statement> out;
  std::vector<std::pair<int, std::vector<std::string>>> blocks;
  int opened = 0;
  std::vector<std::string> closed;   // the conditions of the block closed last
  std::string last_if;
  for (std::size_t n = 0; n < raw.size(); ++n) {
    if (close_after[n] < 0) {
      if (!blocks.empty()) {
        closed = blocks.back().second;
        blocks.pop_back();
      }
      continue;
    }
    Governed_Statement g;
    g.s = raw[n];
    std::vector<std::string> own;
    const std::string before_else = closed.empty() ? last_if : closed.front();
    g.body = Strip_Heads(g.s.code, own, before_else);
    static const std::regex starts_if(R"(^\s*\}?\s*(else\s+)?if\s*\()");
    if (std::regex_search(g.s.code, starts_if)) last_if = own.empty() ? std::string() : own.back();
    closed.clear();
    for (const auto& [id, conditions] : blocks) {
      g.blocks.push_back(id);
      g.conditions.insert(g.conditions.end(), conditions.begin(), conditions.end());
    }
    g.conditions.insert(g.conditions.end(), own.begin(), own.end());
    // The tests of conditional expressions: what stands before each '?' back to an '=', a
    // '(' or a ','.
    for (std::size_t q = g.body.find('?'); q != std::string::npos; q = g.body.find('?', q + 1)) {
      std::size_t from = q;
      int depth = 0;
      while (from > 0) {
        const char ch = g.body[from - 1];
        if (ch == ')') ++depth;
        if (ch == '(' && depth-- == 0) break;
        if (depth == 0 && (ch == ',' || (ch == '=' && from >= 2 && std::string("=!<>").find(g.body[from - 2]) == std::string::npos))) break;
        --from;
      }
      g.conditions.push_back(g.body.substr(from, q - from));
    }
    if (close_after[n] > 0) blocks.emplace_back(++opened, own);
    out.push_back(std::move(g));
  }
  return out;
}

// The assignments of a statement's code: the target of each '=', '+=', '-=', '*=' or '/=' at
// the outer level (the text before it, back to the one before), and where its value begins.
std::vector<std::pair<std::string, std::size_t>> Assignment_Targets(const std::string& body) {
  std::vector<std::pair<std::string, std::size_t>> targets;
  int depth = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    if (depth != 0 || c != '=') continue;
    const char prev = i > 0 ? body[i - 1] : ' ', next = i + 1 < body.size() ? body[i + 1] : ' ';
    if (next == '=' || prev == '=' || prev == '!' || ((prev == '<' || prev == '>') && !(i >= 2 && body[i - 2] == prev))) {
      if (next == '=') ++i;
      continue;
    }
    const std::size_t op = std::string("+-*/").find(prev) != std::string::npos ? 1 : 0;
    targets.emplace_back(body.substr(from, i - from - op), i + 1);
    from = i + 1;
  }
  return targets;
}

const std::regex& Declaration() {
  static const std::regex d(R"((^|,)\s*(const\s+|static\s+|constexpr\s+)*((auto|float|double|int|long|bool|std::\w+)\s*[&*]?\s*)?[&*]?\s*(\w+)\s*$)");
  return d;
}

// The sites of one source text: statements that say a value was fixed, replaced ..., that
// keep a value within a bound, that take a max, min or clamp of a value, or that write a value
// (or a name bound to one) under a comparison of one. where: the file's name for the report.
std::vector<Site> Scan_Text(const std::string& text, const std::string& where) {
  static const std::regex min_max(R"(\b(f?max|f?min|clamp)\s*(<[^<>()]*>)?\s*\()");
  static const std::regex marker(R"(\[bound: ([a-z0-9 -]+)\])");
  static const std::vector<std::string> words = {"fixed to", "fixed at", "kept fixed", "replaced by", "replacing", "fixing",
                                                 "raised to", "set to", "clamped", "held at", "taken to", "limited to",
                                                 "reset to"};
  const std::vector<std::string> lines = console_tests::Lines(text);
  std::vector<Site> sites;
  // Names bound to values, with the block they were declared in (0: none).
  std::vector<std::pair<std::string, int>> bound;
  for (const Governed_Statement& g : Governed_Statements(text)) {
    const int block = g.blocks.empty() ? 0 : g.blocks.back();
    std::vector<std::string> live;
    for (const auto& [n, b] : bound)
      if (b == 0 || std::find(g.blocks.begin(), g.blocks.end(), b) != g.blocks.end()) live.push_back(n);
    bool hit = false;
    // (A refusal keeps no value: the words of its message say what it refuses.)
    const bool refusal = g.body.find("Set_Pcr_Error(") != std::string::npos || g.body.find("Set_Run_Error(") != std::string::npos;
    for (std::string lit : refusal ? std::vector<std::string>{} : g.s.literals) {
      std::transform(lit.begin(), lit.end(), lit.begin(), [](unsigned char ch) { return std::tolower(ch); });
      for (const std::string& w : words) hit |= lit.find(w) != std::string::npos;
    }
    if (g.body.find("Keep_Within_Bound(") != std::string::npos && g.body.find("bool Keep_Within_Bound") == std::string::npos)
      hit = true;
    for (auto it = std::sregex_iterator(g.body.begin(), g.body.end(), min_max); it != std::sregex_iterator() && !hit; ++it)
      hit = Reads_Value(Parenthesised(g.body, static_cast<std::size_t>(it->position(0) + it->length(0) - 1)), live);
    bool compared = false;
    for (const std::string& c : g.conditions) compared = compared || Compares_Value(c, live);
    const auto targets = Assignment_Targets(g.body);
    // A declaration binds each name whose value reads one (or takes its address).
    static const std::regex type(R"(^\s*(const\s+|static\s+|constexpr\s+)*(auto|float|double|int|long|bool|std::\w+)\b)");
    const bool declares = !targets.empty() && std::regex_search(targets.front().first, type);
    for (std::size_t t = 0; t < targets.size(); ++t) {
      const auto& [target, value_at] = targets[t];
      std::smatch m;
      if (declares && std::regex_search(target, m, Declaration())) {
        const std::size_t end = t + 1 < targets.size() ? targets[t + 1].second : g.body.size();
        if (Reads_Value(g.body.substr(value_at, end - value_at), {})) bound.emplace_back(m[5].str(), block);
        continue;
      }
      if (!compared) continue;
      std::string lhs = target.substr(std::min(target.size(), target.find_first_not_of(" \t*(")));
      bool value = std::regex_search(lhs, Value_Read());
      for (const std::string& n : live) value = value || std::regex_search(lhs, std::regex("^" + n + R"(\b\s*\)?\s*$)"));
      hit = hit || value;
    }
    if (!hit) continue;
    Site s;
    s.where = where + ":" + std::to_string(g.s.first + 1);
    s.line = g.s.first < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(g.s.first)] : g.s.code;
    for (int j = std::max(g.s.first - 15, 0); j <= g.s.last && j < static_cast<int>(lines.size()); ++j) {
      std::smatch m;
      if (!std::regex_search(lines[static_cast<std::size_t>(j)], m, marker)) continue;
      std::istringstream names(m[1].str());
      s.marked.clear();
      for (std::string n; names >> n;) s.marked.insert(n);
    }
    sites.push_back(s);
  }
  return sites;
}

// The sources that hold refined values: every file of the refinement program, and the files
// of the other programs (the editor of control files, the tools that write them) that reach
// the model's values.
std::vector<fs::path> Source_Files() {
  std::vector<fs::path> files;
  for (const char* folder : {"refine", "editor", "tools"}) {
    const fs::path root = fs::path(RVS_SOURCE_DIR) / folder;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      const std::string p = e.path().string();
      if (p.find("/tests/") != std::string::npos || !e.is_regular_file()) continue;
      if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
      if (std::string(folder) != "refine" && !std::regex_search(Slurp(e.path()), Value_Read())) continue;
      files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<Site> Scan_Sources() {
  std::vector<Site> sites;
  for (const fs::path& f : Source_Files()) {
    const std::vector<Site> s = Scan_Text(Slurp(f), fs::relative(f, RVS_SOURCE_DIR).string());
    sites.insert(sites.end(), s.begin(), s.end());
  }
  return sites;
}

// The names of every marker of the sources.
std::set<std::string> Marked_Names() {
  static const std::regex marker(R"(\[bound: ([a-z0-9 -]+)\])");
  std::set<std::string> out;
  for (const fs::path& f : Source_Files()) {
    const std::string text = Slurp(f);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator(); ++it) {
      std::istringstream names((*it)[1].str());
      for (std::string n; names >> n;) out.insert(n);
    }
  }
  return out;
}

TEST(Bound_Table, EverySiteOfTheSourcesHasARow) {
  std::set<std::string> rows, names;
  for (const Row& r : Rows()) {
    if (!r.site.empty()) rows.insert(r.site);
    if (r.kind == Kind::Other) { EXPECT_FALSE(r.why.empty()) << r.site; }
    EXPECT_TRUE(names.insert(Row_Name(r)).second) << "two rows named " << Row_Name(r);
  }
  const std::vector<Site> sites = Scan_Sources();
  // The scan sees the safeguards it is written for (a scan that found nothing would pass).
  EXPECT_GE(sites.size(), 40u);
  for (const Site& s : sites) {
    EXPECT_FALSE(s.marked.empty()) << s.where << " clamps, replaces or fixes a value without a [bound: NAME] marker: "
                                   << s.line;
    for (const std::string& n : s.marked) EXPECT_EQ(rows.count(n), 1u) << s.where << " is marked " << n << ", no row of the table";
  }
  const std::set<std::string> marked = Marked_Names();
  for (const std::string& n : marked) EXPECT_EQ(rows.count(n), 1u) << "the marker " << n << " has no row";
  for (const std::string& n : rows) EXPECT_EQ(marked.count(n), 1u) << "the row " << n << " names no site of the sources";
}

// The scan itself, on texts of its own: the forms of a clamp it must find, each on its own
// (12 lines apart, so that a marker of one reaches no other), and what it must pass by.
TEST(Bound_Table, TheScanFindsClampsAndPassesOthersBy) {
  const std::vector<std::pair<const char*, const char*>> found = {
      {"an if", "void F(P& pp) { if (pp.V(p, s, n) < 0.0f) pp.V(p, s, n) = 0.0f; }"},
      {"an else", "void F(P& pp) {\n  if (pp.V(p, s, n) > 0.0f) {\n    ++k;\n  } else {\n    pp.V(p, s, n) = 1.0f;\n  }\n}"},
      {"a restore", "void F(P& pp) { if (pp.V(p, s, n) > 3.0f) pp.V(p, s, n) -= sh[s]; }"},
      {"a conditional expression", "void F(P& pp) { pp.V(p, s, n) = pp.V(p, s, n) < 0.0f ? 0.0f : pp.V(p, s, n); }"},
      {"fmax", "void F(P& pp) { pp.V(p, s, n) = std::fmax(pp.V(p, s, n), 0.0f); }"},
      {"max<float>", "void F(P& pp) { pp.V(p, s, n) = std::max<float>(pp.V(p, s, n), 0.0f); }"},
      {"an auto& name", "void F(P& pp) { auto& v = pp.V(p, s, n);\n  if (v < 0.0f) v = 0.0f; }"},
      {"a double copy", "void F(P& pp) { double v = pp.V(p, s, n);\n  if (v < 0.0) pp.V(p, s, n) = 0.0f; }"},
      {"a pointer", "void F(P& pp) { float* v = &pp.V(p, s, n);\n  if (*v < 0.0f) *v = 0.0f; }"},
      {"two lines below its if", "void F(P& pp) {\n  if (pp.V(p, s, n) < 0.0f) {\n    ++held;\n    pp.V(p, s, n) = 0.0f;\n  }\n}"},
      {"a max over two lines", "void F(P& pp) { pp.V(p, s, n) = std::max(\n      pp.V(p, s, n), 0.0f); }"},
      {"a message", "void F() { Warn(\"the value is set to its bound\"); }"},
      {"a float& and fmin", "void F(P& pp) { float& v = pp.V(p, s, n);\n  v = std::fmin(v, 3.0f); }"},
      {"a while", "void F(P& pp) { while (pp.V(p, s, n) > 3.0f) pp.V(p, s, n) -= 3.0f; }"},
      {"a box of limits", "void F(R& r) {\n  const float lo = r.VLIM1(P), hi = r.VLIM2(P);\n  xj = std::min(hi, std::max(lo, xj));\n}"},
      {"a value kept", "void F(P& pp) { Keep_Within_Bound(pp.V(p, s, n), b); }"},
  };
  for (const auto& [what, text] : found) {
    const std::vector<Site> s = Scan_Text(text, "probe");
    EXPECT_EQ(s.size(), 1u) << what << ": " << text;
    if (!s.empty()) { EXPECT_TRUE(s[0].marked.empty()) << what; }
    const std::vector<Site> m = Scan_Text(std::string("// [bound: probe-row]\n") + text, "probe");
    ASSERT_EQ(m.size(), 1u) << what;
    EXPECT_EQ(m[0].marked, std::set<std::string>{"probe-row"}) << what;
  }
  const std::vector<std::pair<const char*, const char*>> passed = {
      {"a max of counts", "void F(std::vector<int>& a, int n) { n = std::max(n, 1); k = std::min<int>(a.size(), 24); }"},
      {"a clamp of an index", "void F(int k, int npar) { if (k > npar) k = npar; const int n = std::clamp(naxes, 0, 5); }"},
      {"a value read under a test of a count", "void F(P& pp) { if (k <= pp.patterns) pp.V(p, s, n) = x; }"},
      {"a value written from a test of another", "void F(P& pp) { if (pp.V(p, s, n) > 0.0f) in.Lambda = pp.V(p, s, n); }"},
      {"a width of a peak", "void F(float h) { const float w = std::max(h, 1.0e-6f); }"},
      {"a comparison in a comment", "void F(P& pp) { x = 1; // if (pp.V(p, s, n) < 0) pp.V(p, s, n) = 0;\n}"},
      {"a message in a comment", "void F() { /* the value is fixed to 0 */ }"},
      {"a member arrow", "void F(P* p) { if (p->n > 0) p->V(1, 2, 3); }"},
  };
  for (const auto& [what, text] : passed) EXPECT_TRUE(Scan_Text(text, "probe").empty()) << what << ": " << text;
}

// ---------------------------------------------------------------- the runs

class Bound_Row_Runs : public console_tests::In_Own_Folder<::testing::TestWithParam<Row>> {
 protected:
  Bound_Row_Runs() : In_Own_Folder("rivano_bound_rows_") {}
};

struct End {
  int status = -1;
  std::string console, summary, control;
  std::vector<Refined> values;
  double chi2 = 0.0;
};

TEST_P(Bound_Row_Runs, ReachesItsSiteAndTheRerunStays) {
  const Row& c = GetParam();
  const fs::path d = dir_;
  if (!c.sim.empty()) {
    std::string sim = Slurp(c.dir / (c.sim + ".pcr"));
    for (const auto& [from, to] : c.sim_edits) sim = Replaced(sim, from, to);
    std::ofstream(d / "noise_1.pcr", std::ios::binary) << sim;
    ASSERT_EQ(Wait(Start(d, {"noise_1"})), 0) << Slurp(d / "console.txt");
    fs::copy_file(d / "noise_1.sim", d / (c.code + ".dat"));
  } else if (c.copies.empty()) {
    fs::copy_file(c.dir / (c.code + ".dat"), d / (c.code + ".dat"));
  }
  for (const auto& [from, to] : c.copies) fs::copy_file(c.dir / from, d / to);
  if (c.setup) c.setup(d);
  if (c.site.empty() && c.code == "catio3_sx") {
    // The header's extinction switch 1: the Gaussian terms computed from each reflection.
    std::string data = Slurp(d / "catio3_sx.int");
    data = Replaced(data, "\n  0.8400  0  0\n", "\n  0.8400  0  0  0.0  0.0  0  1  0\n");
    std::ofstream(d / "catio3_sx.int", std::ios::binary) << data;
  }
  std::string text = Slurp(c.dir / (c.pcr_from.empty() ? c.code + ".pcr" : c.pcr_from));
  for (const auto& [from, to] : c.edits) text = Replaced(text, from, to);
  std::ofstream(d / (c.code + ".pcr"), std::ios::binary) << text;
  auto run = [&]() {
    End e;
    e.status = Wait(Start(d, {c.code}));
    e.console = Slurp(d / "console.txt");
    e.summary = Slurp(d / (c.code + ".sum"));
    e.values = Refined_Parameters(Slurp(d / (c.code + ".out")));
    // (A run that ends unconverged may leave the goodness of fit in asterisks.)
    if (c.converges) e.chi2 = console_tests::Chi2_Of_All_Points(e.summary);
    if (fs::exists(d / (c.code + ".new"))) fs::rename(d / (c.code + ".new"), d / (c.code + ".pcr"));
    e.control = Slurp(d / (c.code + ".pcr"));
    return e;
  };
  const End first = run();
  ASSERT_EQ(first.status, 0) << first.console;
  if (!c.shows.empty()) { EXPECT_NE(first.console.find(c.shows), std::string::npos) << first.console; }
  EXPECT_EQ(first.console.find("Singular matrix"), std::string::npos) << first.console;
  if (c.converges) { EXPECT_NE(first.console.find("Convergence reached at this CYCLE"), std::string::npos) << first.console; }
  if (!c.named.empty()) {
    EXPECT_NE(first.console.find(c.named), std::string::npos) << first.console;
    EXPECT_NE(first.summary.find(c.named), std::string::npos) << first.summary;
  }
  const End again = run();
  ASSERT_EQ(again.status, 0) << again.console;
  // A value the reading replaced is written as the value used: the rerun reads it as it is.
  if (c.kind == Kind::Read) {
    EXPECT_EQ(again.console.find(c.shows), std::string::npos) << again.console;
    return;
  }
  if (!c.converges || !c.rerun_stays) return;
  EXPECT_NE(again.console.find("Convergence reached at this CYCLE"), std::string::npos) << again.console;
  ASSERT_EQ(again.values.size(), first.values.size());
  EXPECT_LE(console_tests::Largest_Move(first.values, again.values), 0.1);
  // The rerun finds the reflections reaching each point at the values it starts from, where
  // the run found them at its start: its Chi2 may come out a little lower (a few parts in a
  // thousand), never by a minimum the run missed. (Single-crystal intensities give no Chi2 over
  // the points of a pattern.)
  if (first.chi2 > 0.0) { EXPECT_GE(again.chi2, first.chi2 * (1.0 - 1.0e-2)); }
  if (!c.named.empty()) { EXPECT_NE(again.console.find(c.named), std::string::npos) << again.console; }
}

std::vector<Row> Run_Rows() {
  std::vector<Row> out;
  for (const Row& r : Rows())
    if (r.kind != Kind::Other) out.push_back(r);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Rows, Bound_Row_Runs, ::testing::ValuesIn(Run_Rows()), [](const auto& info) {
  std::string n = Row_Name(info.param);
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
});

}  // namespace
