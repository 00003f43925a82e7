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
  return rows;
}

// ---------------------------------------------------------------- the scan of the sources

struct Site {
  std::string where, line;
  std::set<std::string> marked;
};

std::string Code_Of(const std::string& line, std::vector<std::string>& literals) {
  std::string code;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      std::size_t j = i + 1;
      std::string lit;
      for (; j < line.size() && line[j] != '"'; ++j) {
        if (line[j] == '\\' && j + 1 < line.size()) ++j;
        lit += line[j];
      }
      literals.push_back(lit);
      code += "\"\"";
      i = j;
      continue;
    }
    if (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
    code += line[i];
  }
  return code;
}

// The text of the balanced parentheses that open at `open`.
std::string Parenthesised(const std::string& code, std::size_t open) {
  int depth = 0;
  for (std::size_t j = open; j < code.size(); ++j) {
    if (code[j] == '(') ++depth;
    if (code[j] == ')' && --depth == 0) return code.substr(open, j - open + 1);
  }
  return code.substr(open);
}

bool Reads_Value(const std::string& text, const std::vector<std::string>& names) {
  static const std::regex value(R"((\.V\(|\bVALX\(|\bPPV\())");
  if (std::regex_search(text, value)) return true;
  for (const std::string& n : names)
    if (std::regex_search(text, std::regex("\\b" + n + "\\b"))) return true;
  return false;
}

// An if whose condition compares a value read (names: the names bound to values).
bool Value_Condition(const std::string& code, const std::vector<std::string>& names) {
  static const std::regex head(R"(\bif\s*\()");
  std::smatch m;
  if (!std::regex_search(code, m, head)) return false;
  std::string c = Parenthesised(code, static_cast<std::size_t>(m.position(0) + m.length(0) - 1));
  for (std::size_t at = c.find("->"); at != std::string::npos; at = c.find("->")) c.erase(at, 2);
  return c.find_first_of("<>") != std::string::npos && Reads_Value(c, names);
}

std::vector<Site> Scan_Sources() {
  static const std::regex binding(R"(float\s*&?\s*(\w+)\s*=\s*[^;]*(\.V\(|\bVALX\(|\bPPV\())");
  static const std::regex min_max(R"(\b(max|min|clamp)\s*\()");
  static const std::regex assignment(R"(((\.V\([^;]*\)|\bVALX\([^;]*\))\s*(=[^=]|-=|\+=)))");
  static const std::regex marker(R"(\[bound: ([a-z0-9 -]+)\])");
  static const std::vector<std::string> words = {"fixed to", "fixed at", "kept fixed", "replaced by", "replacing", "fixing",
                                                 "raised to"};
  std::vector<Site> sites;
  const fs::path root = fs::path(RVS_SOURCE_DIR) / "refine";
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string p = e.path().string();
    if (p.find("/tests/") != std::string::npos || !e.is_regular_file()) continue;
    if (e.path().extension() == ".cpp" || e.path().extension() == ".h") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const std::vector<std::string> lines = console_tests::Lines(Slurp(f));
    std::map<std::string, std::size_t> bound;   // a name bound to a value, and its line
    std::string previous;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::vector<std::string> literals;
      const std::string code = Code_Of(lines[i], literals);
      std::vector<std::string> live;
      for (const auto& [n, at] : bound)
        if (i > at && i - at < 40) live.push_back(n);
      bool hit = false;
      for (std::string lit : literals) {
        std::transform(lit.begin(), lit.end(), lit.begin(), [](unsigned char ch) { return std::tolower(ch); });
        for (const std::string& w : words) hit |= lit.find(w) != std::string::npos;
      }
      if (!hit && code.find("Keep_Within_Bound(") != std::string::npos && code.find("bool Keep_Within_Bound") == std::string::npos)
        hit = true;
      if (!hit && (code.find("max") != std::string::npos || code.find("min") != std::string::npos ||
                   code.find("clamp") != std::string::npos))
        for (auto it = std::sregex_iterator(code.begin(), code.end(), min_max); it != std::sregex_iterator() && !hit; ++it)
          hit = Reads_Value(Parenthesised(code, static_cast<std::size_t>(it->position(0) + it->length(0) - 1)), live);
      if (!hit && code.find('=') != std::string::npos &&
          (Value_Condition(code, live) ||
           (Value_Condition(previous, live) && previous.find_last_not_of(" \t") != std::string::npos &&
            previous[previous.find_last_not_of(" \t")] != ';'))) {
        hit = std::regex_search(code, assignment);
        for (const std::string& n : live)
          hit = hit || std::regex_search(code, std::regex("\\b" + n + R"(\s*(=[^=]|-=))"));
      }
      if (code.find("float") != std::string::npos) {
        std::smatch m;
        if (std::regex_search(code, m, binding)) bound[m[1].str()] = i;
      }
      previous = code;
      if (!hit) continue;
      Site s;
      s.where = fs::relative(f, RVS_SOURCE_DIR).string() + ":" + std::to_string(i + 1);
      s.line = lines[i];
      for (std::size_t j = i >= 15 ? i - 15 : 0; j <= i; ++j) {
        std::smatch m;
        if (!std::regex_search(lines[j], m, marker)) continue;
        std::istringstream names(m[1].str());
        s.marked.clear();
        for (std::string n; names >> n;) s.marked.insert(n);
      }
      sites.push_back(s);
    }
  }
  return sites;
}

// The names of every marker of the sources.
std::set<std::string> Marked_Names() {
  static const std::regex marker(R"(\[bound: ([a-z0-9 -]+)\])");
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(RVS_SOURCE_DIR) / "refine")) {
    if (!e.is_regular_file() || e.path().string().find("/tests/") != std::string::npos) continue;
    const std::string text = Slurp(e.path());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), marker); it != std::sregex_iterator(); ++it) {
      std::istringstream names((*it)[1].str());
      for (std::string n; names >> n;) out.insert(n);
    }
  }
  return out;
}

TEST(Bound_Table, EverySiteOfTheSourcesHasARow) {
  std::set<std::string> rows;
  for (const Row& r : Rows())
    if (!r.site.empty()) {
      EXPECT_TRUE(rows.insert(r.site).second) << "two rows of " << r.site;
      if (r.kind == Kind::Other) { EXPECT_FALSE(r.why.empty()) << r.site; }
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

// The scan itself, on lines of its own: what it must find, and what it must pass by.
TEST(Bound_Table, TheScanFindsClampsAndPassesOthersBy) {
  std::vector<std::string> lits;
  EXPECT_EQ(Code_Of(R"(  x = f("a // b") + 1;  // note)", lits), R"(  x = f("") + 1;  )");
  ASSERT_EQ(lits.size(), 1u);
  EXPECT_EQ(lits[0], "a // b");
  const std::vector<std::string> none;
  EXPECT_TRUE(Value_Condition("  if (pp.V(p, s, n) < 0.0f) pp.V(p, s, n) = 0.001f;", none));
  EXPECT_FALSE(Value_Condition("  if (k >= 1 && par.VALX.Allocated()) par.VALX(k) = v;", none));
  EXPECT_TRUE(Value_Condition("  if (x < 0.0f) {", {"x"}));
  EXPECT_FALSE(Value_Condition("  if (n <= pp.patterns) {", {"x"}));
  EXPECT_TRUE(Reads_Value("(L, std::max(-L, v))", {"v"}));
  EXPECT_FALSE(Reads_Value("(nd, 24)", {"v"}));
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
  if (!c.converges) return;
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
  std::string n = info.param.site.empty() ? "becker_coppens_g_below_0" : info.param.site;
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
});

}  // namespace
