// What a refinement says of its end is true of it: a table of runs, one row each (the case, what
// the run must say, what its rerun from the control file it wrote must show). Every run of the
// table is the program run as a child process on data our own calculations made, and every
// row is held to the rules of every run besides its own:
//
// - "Convergence reached" only where no parameter is held, and the rerun from the written file
//   stays there (it moves no value by more than a tenth of its deviation, does not lower Chi2
//   over all points by more than 1e-4 of itself) and converges, or ends at the values it
//   started from (a profile matching on a kink of the sum, whose steps turn with its side,
//   has them as its best state).
// - A parameter held is named, with the cycle it was held from, in a warning of no convergence
//   on the screen, on standard error, at the end of the listing and in the summary: every one
//   that the cycles held (but those held after the cycle whose values the run went back to).
// - The warning that the refinement did not reach a minimum exactly where its rerun lowers
//   Chi2 over all points by more than 1e-4 of itself or moves a value by more than a tenth of
//   its deviation (or the warning of parameters held: the rerun frees them).
// - A run that ends normally writes one results block in its summary and one record of each
//   phase in its run-parameter file, with the values of the control file it writes: the rerun's
//   first cycle starts at the Chi2 that block ends with.
// - Parameters said to swing around a point by up to some part of their deviations: the rerun
//   from the best state the run ends at moves no value by more, nor lowers Chi2.
// - A run that stops writes no control file, and says why on standard error.
// - No run that claims convergence or its best state is beaten by the same run with one of its
//   refined parameters held at its start value: a fit in the subspace that ends lower shows
//   the end was no minimum (the weighted sums of squares compared, which a parameter fewer does
//   not change by a degree of freedom).
//
// A new case is one more row of Cases(). A row may start farther from the truth than its
// control file (Claims_Case::far: the cell lengths, the widths and every B multiplied); the
// table of every case of the project from its own start and from two farther ones is
// scripts/run-claims-table, of which the rows here are a part.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Chi2_Of_All_Points;
using console_tests::Refined;
using console_tests::Refined_Parameters;
using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;
using console_tests::With_Field;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A value of the control file: field `field` (from 0) of the line after the comment line that
// begins with `head`.
struct Edit {
  std::string head;
  int field = 0;
  std::string value;
};

// What the rerun from the written control file must show, besides the rules of every run.
enum class Rerun {
  None,       // the run stops: there is no file to rerun from
  Any,        // the rules of every run alone
  Stays,      // it moves no value by more than a tenth of its deviation, nor lowers Chi2
  Converges,  // it stays, and converges
  Leaves,     // it moves a value by more than a tenth of its deviation, or lowers Chi2
};

struct Claims_Case {
  std::string name;
  // The data: the pattern of the calculation `sim` of the folder `sim_dir`; the control file
  // `code` of the folder `dir`, with the edits.
  fs::path sim_dir;
  std::string sim;
  fs::path dir;
  std::string code;
  std::vector<Edit> edits;
  std::vector<std::string> files;      // files of `dir` beside the control file
  int status = 0;                      // the run's exit status
  std::vector<std::string> says;       // on the screen and at the end of the listing and the summary
  std::vector<std::string> never;      // neither on the screen nor in the listing or the summary
  Rerun rerun = Rerun::Any;
  // The run the row checks is the rerun, this many times over, of the one from the control
  // file (each from the file the one before wrote).
  int before = 0;
  // A farther start: the cell lengths, the widths (U, V, W; Sig-2, Sig-1, Sig-0; Gam-2, Gam-1,
  // Gam-0) and every Biso of the control file multiplied by these (after the edits).
  std::array<double, 3> far = {1.0, 1.0, 1.0};
  std::vector<std::string> writes;     // in the control file the run writes
};

fs::path Data() { return fs::path(RVS_TEST_DATA); }
fs::path Examples() { return fs::path(RVS_SOURCE_DIR) / "examples"; }

// ---- Farther starts and parameters held at their start values: the control file as text.

bool Is_Number(const std::string& s) {
  static const std::regex number(R"(^[-+]?(\d+\.?\d*|\.\d+)([eEdD][-+]?\d+)?$)");
  return std::regex_match(s, number);
}

// The number a field reads as (a Fortran exponent letter D as E), NaN where it reads as none.
double Number_Of(std::string s) {
  for (char& ch : s)
    if (ch == 'D' || ch == 'd') ch = 'E';
  try {
    return std::stod(s);
  } catch (const std::exception&) {
    return std::nan("");
  }
}

// The begin and end of each blank-separated field of a line.
std::vector<std::pair<std::size_t, std::size_t>> Spans(const std::string& l) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (std::size_t p = 0; p < l.size();) {
    while (p < l.size() && (l[p] == ' ' || l[p] == '\t')) ++p;
    const std::size_t b = p;
    while (p < l.size() && l[p] != ' ' && l[p] != '\t') ++p;
    if (p > b) spans.emplace_back(b, p);
  }
  return spans;
}

// Field f of line l put as `value`, right-aligned in the width from the end of the field before.
void Put_Field(std::string& l, std::size_t f, const std::string& value) {
  const auto spans = Spans(l);
  if (f >= spans.size()) return;
  const auto [b, e] = spans[f];
  const std::size_t start = f == 0 ? 0 : spans[f - 1].second;
  const std::size_t width = e - start;
  const std::string put = value.size() + 1 <= width ? std::string(width - value.size(), ' ') + value : " " + value;
  l = l.substr(0, start) + put + l.substr(e);
}

// The numbers of fields `fields` of a line multiplied by `factor`, with the decimals each had.
void Scale_Fields(std::string& l, std::initializer_list<std::size_t> fields, double factor) {
  for (auto it = std::rbegin(fields); it != std::rend(fields); ++it) {
    const auto spans = Spans(l);
    if (*it >= spans.size()) continue;
    const std::string tok = l.substr(spans[*it].first, spans[*it].second - spans[*it].first);
    if (!Is_Number(tok)) continue;
    const std::size_t dot = tok.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(tok.size() - dot - 1);
    std::ostringstream v;
    v.setf(std::ios::fixed);
    v.precision(decimals);
    v << Number_Of(tok) * factor;
    Put_Field(l, *it, v.str());
  }
}

// A farther start (Claims_Case::far).
std::string Farther(const std::string& text, const std::array<double, 3>& far) {
  std::vector<std::string> lines = console_tests::Lines(text);
  bool atoms = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& l = lines[i];
    if (!l.empty() && l[0] == '!') {
      atoms = l.rfind("!Atom", 0) == 0;
      continue;
    }
    const std::string prev = i > 0 ? lines[i - 1] : std::string();
    if (prev.rfind("!     a          b         c", 0) == 0) {
      Scale_Fields(l, {0, 1, 2}, far[0]);
    } else if (prev.rfind("!       U         V          W", 0) == 0 || prev.rfind("!     Sig-2", 0) == 0 ||
               prev.rfind("!    Gam-2", 0) == 0) {
      Scale_Fields(l, {0, 1, 2}, far[1]);
    } else if (atoms) {
      const auto spans = Spans(l);
      auto tok = [&](std::size_t f) { return l.substr(spans[f].first, spans[f].second - spans[f].first); };
      if (spans.size() >= 6 && !Is_Number(tok(0)) && !Is_Number(tok(1)) && Is_Number(tok(5))) Scale_Fields(l, {5}, far[2]);
    }
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// Where the refinement codes of a control file are, (line, field) of each, by the layout the
// program's files keep: under a comment line the numeric lines come in pairs of values and codes
// (an atom's line starts a pair), a zero line gives its codes after each value, a line of a
// background point gives the point, its height and its code, and a lone numeric line under a
// comment holds none.
std::vector<std::pair<std::size_t, std::size_t>> Code_Positions(const std::vector<std::string>& lines) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  auto numeric = [](const std::vector<std::string>& f) {
    return !f.empty() && std::all_of(f.begin(), f.end(), [](const std::string& s) { return Is_Number(s); });
  };
  auto fields = [&lines](std::size_t i) {
    std::vector<std::string> f;
    for (const auto& [b, e] : Spans(lines[i])) f.push_back(lines[i].substr(b, e - b));
    return f;
  };
  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i].empty() || lines[i][0] != '!') {
      ++i;
      continue;
    }
    const std::string& head = lines[i];
    std::vector<std::size_t> block;
    std::size_t j = i + 1;
    for (; j < lines.size() && (lines[j].empty() || lines[j][0] != '!'); ++j) block.push_back(j);
    std::vector<std::vector<std::string>> f;
    for (const std::size_t k : block) f.push_back(fields(k));
    const bool all_numeric = std::all_of(f.begin(), f.end(), numeric);
    if (head.find("Zero") != std::string::npos && head.find("Code") != std::string::npos && !block.empty()) {
      for (std::size_t c : {1, 3, 5, 7})
        if (c < f[0].size() && Is_Number(f[0][c])) out.push_back({block[0], c});
    } else if (head.find("Background") != std::string::npos && !block.empty() && all_numeric &&
               std::all_of(f.begin(), f.end(), [](const auto& x) { return x.size() == 3; })) {
      for (const std::size_t k : block) out.push_back({k, 2});
    } else if (head.rfind("!Atom", 0) == 0) {
      for (std::size_t k = 0; k + 1 < block.size();) {
        if (numeric(f[k + 1]) && (!Is_Number(f[k][0]) || numeric(f[k]))) {
          for (std::size_t c = 0; c < f[k + 1].size(); ++c) out.push_back({block[k + 1], c});
          k += 2;
        } else {
          ++k;
        }
      }
    } else if (block.size() >= 2 && block.size() % 2 == 0 && all_numeric) {
      for (std::size_t k = 1; k < block.size(); k += 2)
        for (std::size_t c = 0; c < f[k].size(); ++c) out.push_back({block[k], c});
    }
    i = j;
  }
  return out;
}

// The count of refined parameters of a control file (its count line).
int Refined_Count(const std::string& text) {
  static const std::regex count(R"(^\s*(\d+)\s+!Number of refined parameters)");
  for (const std::string& l : console_tests::Lines(text)) {
    std::smatch m;
    if (std::regex_search(l, m, count)) return std::stoi(m[1]);
  }
  return 0;
}

// The control file with every code of parameter k set to 0 and the numbering left to the
// program (Aut 1, which closes the gap), or empty where the codes of the file cannot be told
// (those found do not number 1 to the count).
std::string Held_At_Start(const std::string& text, int k) {
  std::vector<std::string> lines = console_tests::Lines(text);
  const int npar = Refined_Count(text);
  std::set<int> numbers;
  std::vector<std::pair<std::size_t, std::size_t>> of_k;
  for (const auto& [li, f] : Code_Positions(lines)) {
    const auto spans = Spans(lines[li]);
    const double v = std::abs(Number_Of(lines[li].substr(spans[f].first, spans[f].second - spans[f].first)));
    if (!(v >= 1.0)) continue;
    const int n = static_cast<int>((v + 1.0e-4) / 10.0);
    numbers.insert(n);
    if (n == k) of_k.push_back({li, f});
  }
  std::set<int> expected;
  for (int n = 1; n <= npar; ++n) expected.insert(n);
  if (numbers != expected || of_k.empty()) return {};
  for (auto it = of_k.rbegin(); it != of_k.rend(); ++it) Put_Field(lines[it->first], it->second, "0.00");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("!Job Npr Nph", 0) == 0 || lines[i].rfind("!Nph Dum Ias Nre Cry Opt Aut", 0) == 0) {
      Put_Field(lines[i + 1], Spans(lines[i + 1]).size() - 1, "1");
      std::string out;
      for (const std::string& l : lines) out += l + "\n";
      return out;
    }
  return {};
}

// The weighted sum of squares over every non-excluded point that a summary's Chi2 divides
// (Chi2 times N-P+C), -1 without it, infinite where its N-sigma overflowed its field.
double Weighted_Sum_Of_All_Points(const std::string& summary) {
  const std::size_t block = summary.rfind("RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS");
  const std::size_t sigma = block == std::string::npos ? block : summary.find("N-sigma of the GoF:", block);
  if (sigma != std::string::npos && summary.substr(sigma + 19, 14).find('*') != std::string::npos)
    return std::numeric_limits<double>::infinity();
  double chi2 = -1.0;
  try {
    chi2 = Chi2_Of_All_Points(summary);
  } catch (const std::exception&) {
    return -1.0;
  }
  if (block == std::string::npos || chi2 < 0.0) return -1.0;
  const std::size_t at = summary.find("N-P+C:", block);
  const double dof = at == std::string::npos ? std::nan("") : Number_Of(summary.substr(at + 6, 12));
  return std::isfinite(dof) ? chi2 * dof : -1.0;
}

// The head comments of the control-file lines the rows change.
const std::string kJob = "!Job Npr", kIpr = "!Ipr Ppl", kNcy = "!NCY", kZero = "!  Zero    Code",
                  kUvw = "!       U         V          W", kCell = "!     a          b         c",
                  kAut = "!Nph Dum Ias Nre Cry Opt Aut",
                  kJointJob1 = "   0   5   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1";

std::vector<Claims_Case> Cases() {
  const fs::path claims = Data() / "claims", rutile = Examples() / "rutile", perturbed = Data() / "perturbed",
                 ferromagnet = Data() / "ferromagnet", joint = Examples() / "joint";
  // The control files write themselves back (Pcr 1) and their run-parameter records (Rpa 1).
  const Edit pcr{kIpr, 4, "1"}, rpa{kIpr, 11, "1"};
  return {
      // Every code at once from a cell 0.35 % too long and U 0: X is held at its floor while its
      // step would take it below, the widths whose Gaussian square a step would take across
      // its edge are held there, and the run converges (it held eleven of the fourteen
      // parameters, one a cycle, before). The reflections reaching each point are found again
      // every cycle (Ias 1): the widths move far from those of the start.
      {"silicon, every code from a cell 0.35 % too long",
       claims, "silicon_sim", claims, "silicon",
       {pcr, rpa, {kJob, 10, "1"}, {kNcy, 0, "17"}, {kCell, 0, "5.449908"}, {kCell, 1, "5.449908"}, {kCell, 2, "5.449908"},
        {kUvw, 0, "0.000000"}, {kUvw, 2, "0.010000"}, {kUvw, 3, "0.000000"}},
       {}, 0, {"Convergence reached"}, {" => WARNING: no convergence:", "held from cycle"}, Rerun::Converges},
      // The same from the file's Ias 0: the reflections reaching each point are found at the
      // first cycle, and the peaks move out of them as the cell shrinks. The test of
      // convergence met on peaks cut short (Chi2 3.86, where the rerun reached 1.03) is no
      // convergence: the reflections are found again every cycle from there on.
      {"silicon, every code from a cell 0.35 % too long, Ias 0",
       claims, "silicon_sim", claims, "silicon",
       {pcr, rpa, {kNcy, 0, "17"}, {kCell, 0, "5.449908"}, {kCell, 1, "5.449908"}, {kCell, 2, "5.449908"},
        {kUvw, 0, "0.000000"}, {kUvw, 2, "0.010000"}, {kUvw, 3, "0.000000"}},
       {}, 0, {"Convergence reached"}, {" => WARNING: no convergence:", "held from cycle"}, Rerun::Converges},
      // The steps take the scale below zero, cycle after cycle (the peaks, far from the
      // observed ones, fit worse than none): the step control takes each such step for one
      // beyond the scale's range and retries it shorter, and the scale shrinks instead of
      // sitting at its floor with the phase giving nothing. The widths' terms move as the
      // equations ask, within the bounds of the squares they cross: the sum falls cycle after
      // cycle, and the cycles run out before the scale settles, which the end says.
      {"rutile, a and b 1.4 % too long", rutile, "rutile_sim", rutile, "rutile",
       {pcr, rpa, {kCell, 0, "4.658012"}, {kCell, 1, "4.658012"}}, {}, 0,
       {"without reaching a minimum: the shift of Scale_ph1_pat1"},
       {"Convergence reached", "the run ends at its best state", "fix it or refine it later"}, Rerun::None},
      // The zero 0.25 degrees off: the widths move within the bounds of their squares, and the
      // cycles reach a minimum that its rerun does not leave.
      {"rutile, the zero 0.25 degrees off", rutile, "rutile_sim", rutile, "rutile",
       {pcr, rpa, {kZero, 0, "0.25000"}}, {}, 0, {"Convergence reached"},
       {"fix it or refine it later", "=> WARNING: no convergence:"}, Rerun::Converges},
      // 1.0 % too long: the steps carry B(O) and X(O) to where the profile overflows; the step
      // control takes that for the rise it is, and holds them.
      {"rutile, a and b 1.0 % too long", rutile, "rutile_sim", rutile, "rutile",
       {pcr, rpa, {kCell, 0, "4.641455"}, {kCell, 1, "4.641455"}}, {}, 0, {"X_O_ph1: held from cycle"},
       {"unrecoverable divergence"}, Rerun::Any},
      // 1.5 %: the steps that take the scale below zero retried shorter, the others settle with
      // six parameters held, and the run says it did not converge (a rerun, with them free
      // again, runs away as the first run would have: the start is beyond the reach of the
      // cycles).
      {"rutile, a and b 1.5 % too long", rutile, "rutile_sim", rutile, "rutile",
       {pcr, rpa, {kCell, 0, "4.664433"}, {kCell, 1, "4.664433"}}, {}, 0, {" => WARNING: no convergence:"},
       {"Convergence reached"}, Rerun::None},
      // No part of the step of cycle 4 keeps the scale above its floor: the cycles stop there,
      // naming the scale and what to do, rather than on the empty columns of the next cycle.
      {"silicon, every code from a cell 2 % too long", claims, "silicon_sim", claims, "silicon",
       {pcr, rpa, {kCell, 0, "5.539518"}, {kCell, 1, "5.539518"}, {kCell, 2, "5.539518"}}, {}, 1,
       {"took the scale of phase 1 in pattern 1 (Scale_ph1_pat1) below zero, to its floor of 1.0E-10, and no part of it",
        "start the scale nearer its value"},
       {"fix it or refine it later", "Singular matrix"}, Rerun::None},
      // The widths held at the edges of their clamps, the cycles reach the minimum from 0.5 %.
      {"silicon, every code from a cell 0.5 % too long", claims, "silicon_sim", claims, "silicon",
       {pcr, rpa, {kCell, 0, "5.458054"}, {kCell, 1, "5.458054"}, {kCell, 2, "5.458054"}}, {}, 0, {"Convergence reached"},
       {"=> WARNING: no convergence"}, Rerun::Converges},
      // A profile matching whose calculated peaks meet none of the observed ones: the
      // least-squares intensities are all 0 from the first cycle.
      {"silicon profile matching from a cell 2 % too short", claims, "silicon_sim", claims, "silicon_pm",
       {pcr, rpa, {kCell, 0, "5.322282"}, {kCell, 1, "5.322282"}, {kCell, 2, "5.322282"}}, {}, 1,
       {"every free intensity of phase 1 in pattern  1 is 0"}, {"fix it or refine it later"}, Rerun::None},
      // The profile matching of silicon from a cell 0.3 % too long converges; its file's Ias 0
      // and Dum 0, which the profile-matching phase sets to 1 for the run, are written back.
      {"silicon profile matching from a cell 0.3 % too long", claims, "silicon_sim", claims, "silicon_pm",
       {pcr, rpa, {kCell, 0, "5.447193"}, {kCell, 1, "5.447193"}, {kCell, 2, "5.447193"}}, {}, 0, {"Convergence reached"},
       {"=> WARNING: "}, Rerun::Converges},
      // The example converges at its seventh cycle: with NCY 7 that report is the last
      // cycle's and the convergence's at once, one results block.
      {"rutile, converging at its last cycle", rutile, "rutile_sim", rutile, "rutile", {pcr, rpa, {kNcy, 0, "7"}}, {}, 0,
       {"Convergence reached"}, {"=> WARNING: "}, Rerun::Converges},
      // With Dum 2 the cycles end where Chi2 stops falling: at the minimum that is convergence.
      {"corundum, Dum 2 at its minimum", perturbed, "corundum_xray_sim", perturbed, "corundum_xray",
       {pcr, rpa, {kJob, 7, "2"}, {kNcy, 1, "0.001"}}, {}, 0, {"Convergence reached"}, {"STOP because of divergence", "=> WARNING: "},
       Rerun::Converges},
      // The ferromagnetic model of MnF2 against the antiferromagnet's pattern: the final pass
      // undoes the shifts of the last cycle, whose report the summary must not keep beside
      // that of the values the run ends at.
      {"MnF2, the wrong magnetic model, NCY 4", ferromagnet, "mnf2af_sim", ferromagnet, "mnf2f_on_af",
       {pcr, rpa, {kNcy, 0, "4"}}, {}, 0, {}, {}, Rerun::Any},
      {"MnF2, the wrong magnetic model, NCY 1", ferromagnet, "mnf2af_sim", ferromagnet, "mnf2f_on_af",
       {pcr, rpa, {kNcy, 0, "1"}}, {}, 0, {}, {}, Rerun::Any},
      // A profile matching near its minimum whose U, fixed below 0, clamps the Gaussian width of
      // 78 reflections: with the widths held at their edges V no longer swings from cycle to
      // cycle; the step from the best values moves it by a fifth of its deviation and raises
      // the sum at every length (a kink at a clamp), and the run ends there and says so.
      {"profile matching with widths clamped, at its minimum", Data() / "profile_matching", "triclinic_pm_sim",
       claims, "triclinic_pm_swing", {rpa}, {"triclinic_pm_swing1.hkl"}, 0,
       {"no shorter step lowered Chi2", "reflections with a negative square of the Gaussian FWHM"}, {"without reaching a minimum"},
       Rerun::Stays},
      // Its rerun goes back to the values it started from, whose step raised the sum at every
      // length: it says that, not that it stopped short of a minimum (its own rerun stays).
      {"the rerun of the profile matching with widths clamped", Data() / "profile_matching", "triclinic_pm_sim", claims,
       "triclinic_pm_swing", {rpa}, {"triclinic_pm_swing1.hkl"}, 0, {"no shorter step lowered Chi2"},
       {"Convergence reached", "without reaching a minimum"}, Rerun::Stays, 1},
      // The same with twelve cycles, whose last ones find no better values either.
      {"profile matching with widths clamped, twelve cycles", Data() / "profile_matching", "triclinic_pm_sim", claims,
       "triclinic_pm_swing", {rpa, {kNcy, 0, "12"}}, {"triclinic_pm_swing1.hkl"}, 0, {"no shorter step lowered Chi2"},
       {"Convergence reached", "without reaching a minimum"}, Rerun::Stays},
      // The profile shifts over-relaxed (R_pr 1.95): every step carries the widths and the
      // cell almost as far past the minimum as they were before it, and Chi2 falls by a little
      // every second cycle: the cycles run out before they settle, which the end says (no swing
      // is claimed where the sum still falls).
      {"rutile with its profile shifts over-relaxed, swinging", rutile, "rutile_sim", rutile, "rutile",
       {pcr, rpa, {kNcy, 0, "20"}, {kNcy, 4, "1.95"}}, {}, 0, {"without reaching a minimum"},
       {"the centre of the swing", "Convergence reached"}, Rerun::Any, 2},
      // A calculated pattern beside observed ones makes the run one calculation whatever Aut
      // says: with automatic numbering too nothing is numbered, nothing refined, and every
      // code and value is written back as read (the second phase's scale and cell, ticked in
      // the editor, keep their bare multipliers). Numbered, its codes refined a cycle on the
      // observed pattern alone and wrote the shifted values and a count of 27.
      {"perovskite with an X-ray pattern calculated beside it and a second phase, Aut 1", Examples() / "perovskite",
       "perovskite_sim", claims, "perovskite_calc_xray", {}, {}, 0,
       {"Pattern 2 is a calculated pattern (Job 2): the run calculates every pattern once", "Nothing is refined"},
       {"Convergence reached", "without reaching a minimum", "Singular matrix"}, Rerun::None, 0, {1.0, 1.0, 1.0},
       {"\n      26    !Number of refined parameters\n", "\n   5.446000   7.645000   5.383000", "\n  2.5200 ",
        "\n 0.20000       0.10000   0.00000   0.00000   0.00000   0.00000       0\n     1.00000     0.000",
        "\n   4.593700   4.593700   2.958700  90.000000  90.000000  90.000000   \n    1.00000    1.00000    1.00000"}},
      // The joint example with its neutron pattern calculated and Aut 1: the codes of that
      // pattern, numbered, had no point depending on them, and the run stopped on the zero.
      {"the joint example with pattern 2 calculated (Job 3), Aut 1", joint, "joint_sim", joint, "joint",
       {{kAut, 6, "1"}, {kJointJob1, 0, "3"}}, {"joint_xray.dat", "joint_neutron.dat"}, 0,
       {"Pattern 2 is a calculated pattern (Job 3): the run calculates every pattern once", "Nothing is refined"},
       {"Convergence reached", "without reaching a minimum", "Singular matrix"}, Rerun::None, 0, {1.0, 1.0, 1.0},
       {"\n      35    !Number of refined parameters\n", "\n  0.00000  271.0  0.00000"}},
      // Held parameters are freed by the rerun of the file written, which need not stay where
      // they held the others: the rutile example from a = b = 4.64 ends with two of its
      // fourteen held (Chi2 37.7 over all points), and its rerun frees them and ends at 32.2,
      // holding two others (the figures of the README).
      {"the rutile example from a = b = 4.64: held, and its rerun leaves", rutile, "rutile_sim", rutile, "rutile",
       {pcr, rpa, {kCell, 0, "4.640000"}, {kCell, 1, "4.640000"}}, {"rutile.dat"}, 0,
       {" => WARNING: no convergence:  2 of the 14 refined parameters are held"}, {"Convergence reached"}, Rerun::Leaves},
      // ---- Farther starts: the cell lengths 0.3 or 0.6 % long, the widths x 2 and every B x 3,
      // every code from the first cycle (scripts/run-claims-table runs every case so).
      // Time of flight with the reflections reaching each point found at the first cycle (Ias
      // 0; its profile file in the column layout, which a pattern without a constant step is
      // given for the compact one and writes back): the peaks move beyond that table, a claim made on it is none, and the cycles go on
      // with the reflections found again (from its own start the rerun lowered Chi2 from 1.045
      // to 1.0439, from 0.3 % the run claimed convergence at Chi2 268 where its rerun went to 1.36).
      {"time of flight, Ias 0", perturbed, "rutile_tof_sim", perturbed, "rutile_tof", {pcr, rpa, {kIpr, 9, "3"}}, {}, 0,
       {"Convergence reached"}, {"=> WARNING: no convergence:"}, Rerun::Converges},
      {"time of flight, Ias 0, from 0.3 %", perturbed, "rutile_tof_sim", perturbed, "rutile_tof", {pcr, rpa, {kIpr, 9, "3"}}, {},
       0,
       {"Convergence reached"}, {"=> WARNING: no convergence:"}, Rerun::Converges, 0, {1.003, 2.0, 3.0}},
      {"rutile from 0.3 %", rutile, "rutile_sim", rutile, "rutile", {pcr, rpa}, {}, 0, {"Convergence reached"},
       {"=> WARNING: no convergence:"}, Rerun::Converges, 0, {1.003, 2.0, 3.0}},
      {"corundum, background points, from 0.6 %", perturbed, "corundum_xray_sim", perturbed, "corundum_xray", {pcr, rpa}, {}, 0,
       {"Convergence reached"}, {"=> WARNING: no convergence:"}, Rerun::Converges, 0, {1.006, 2.0, 3.0}},
      {"CaTiO3 neutrons from 0.6 %", perturbed, "catio3_neutron_sim", perturbed, "catio3_neutron", {pcr, rpa}, {}, 0,
       {"Convergence reached"}, {"=> WARNING: no convergence:"}, Rerun::Converges, 0, {1.006, 2.0, 3.0}},
      {"triclinic neutrons, 51 parameters, from 0.3 %", perturbed, "triclinic_neutron_sim", perturbed, "triclinic_neutron",
       {pcr, rpa}, {}, 0, {"Convergence reached"}, {"=> WARNING: no convergence:"}, Rerun::Converges, 0, {1.003, 2.0, 3.0}},
      {"silicon profile matching from 0.6 %", claims, "silicon_sim", claims, "silicon_pm", {pcr, rpa}, {}, 0,
       {"Convergence reached"}, {"=> WARNING: "}, Rerun::Converges, 0, {1.006, 2.0, 3.0}},
      // A claim made at values whose reflection list, generated again, is another is none: the
      // problem changed with the list, and its minimum is for a cycle on it to find. Corundum to
      // 140 degrees: at the first test met one or more reflections at the end of the pattern
      // leave it (before, "Convergence reached" there, and the rerun moved Bck_13 by a third of
      // its deviation from the farther start); LaPO4 by neutrons (the rerun moved Bck_3 by 0.16
      // deviations from its own start); a C 2/m amphibole from a cell 0.3 % long with its 23 codes.
      {"corundum to 140 degrees from 0.6 %", perturbed, "corundum_wide_sim", perturbed, "corundum_wide", {pcr, rpa}, {}, 0,
       {"Convergence reached"}, {"=> WARNING: no convergence:"}, Rerun::Converges, 0, {1.006, 2.0, 3.0}},
      {"LaPO4 neutrons, its own start", perturbed, "lapo4_neutron_sim", perturbed, "lapo4_neutron", {pcr, rpa}, {}, 0,
       {"Convergence reached"}, {"=> WARNING: no convergence:"}, Rerun::Converges},
      {"grunerite from a cell 0.3 % long, 23 codes", perturbed, "grunerite_xray_sim", perturbed, "grunerite_xray",
       {pcr, rpa}, {}, 0, {"Convergence reached"}, {"=> WARNING: no convergence:"}, Rerun::Converges},
      // The same corundum with its cycles ending at the one whose test finds the list changed:
      // the run stops there and says so (before, the final pass went back to the values of that
      // cycle and claimed convergence on the new list, which no cycle had run on; the rerun moved
      // Bck_13 by a third of its deviation), as a joint PbSO4 run did at its 25th cycle.
      {"corundum to 140 degrees from 0.6 %, the cycles ending where the list changed", perturbed, "corundum_wide_sim",
       perturbed, "corundum_wide", {pcr, rpa, {kNcy, 0, "13"}}, {}, 0,
       {"without reaching a minimum: the reflection list generated again at the values of the last cycle is another"},
       {"Convergence reached"}, Rerun::Any, 0, {1.006, 2.0, 3.0}},
      // A time-of-flight profile matching with its exponentials refined, from a cell 0.4 % long
      // and widths x 8: steps take the profile to where it overflows (its own sum 1e66, the sum on
      // the windows of the step's base 0). They are retried shorter and undone, as in a
      // Rietveld run, the values gone back to with the free intensities they had; before, the
      // cycles took the step and stopped at cycle 7 on an "unrecoverable divergence (Chi2
      // Infinity ...)". In eight cycles the run holds three parameters whose steps overflow at
      // every length, and says so (left to go on, the exponentials' betas run away).
      {"time-of-flight profile matching whose steps overflow the profile", Data() / "profile_matching", "rutile_tof_pm_sim",
       claims, "rutile_tof_pm_peaks", {pcr, rpa, {kIpr, 9, "3"}, {kNcy, 0, "8"}}, {}, 0, {" => WARNING: no convergence:"},
       {"unrecoverable divergence", "Convergence reached"}, Rerun::None, 0, {1.004, 8.0, 1.0}},
  };
}

// One run as its files give it.
struct Run_End {
  int status = -1;
  std::string screen, error, listing, summary, rpa;
  std::vector<Refined> values;
  double chi2 = -1.0;   // Chi2 over every non-excluded point, from the digits of its N-sigma
  std::string written;  // the control file the run wrote (its .new, or the file itself)
};

// The switches of a control file: the fields of the lines after the comment lines of the job
// and output switches, in order.
std::vector<std::vector<std::string>> Switch_Lines(const std::string& text) {
  static const std::vector<std::string> heads = {"!Job Npr", "!Nph Dum Ias", "!Ipr Ppl", "!Mat Pcr"};
  std::vector<std::vector<std::string>> out;
  const std::vector<std::string> lines = console_tests::Lines(text);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    bool head = false;
    for (const std::string& h : heads) head = head || lines[i].rfind(h, 0) == 0;
    if (!head) continue;
    std::istringstream in(lines[i + 1]);
    std::vector<std::string> fields;
    for (std::string f; in >> f && f[0] != '!';) fields.push_back(f);
    out.push_back(fields);
  }
  return out;
}

// The first number after `key` at or after `from` (-1 when there is none).
double Number_After(const std::string& text, const std::string& key, std::size_t from = 0) {
  const std::size_t at = from == std::string::npos ? from : text.find(key, from);
  if (at == std::string::npos) return -1.0;
  std::istringstream in(text.substr(at + key.size(), 40));
  double x = -1.0;
  in >> x;
  return x;
}

Run_End Read_End(const fs::path& dir, const std::string& code, int status) {
  Run_End e;
  e.status = status;
  e.screen = Slurp(dir / "console.txt");
  e.error = Slurp(dir / "error.txt");
  e.listing = Slurp(dir / (code + ".out"));
  e.summary = Slurp(dir / (code + ".sum"));
  e.rpa = fs::exists(dir / (code + ".rpa")) ? Slurp(dir / (code + ".rpa")) : std::string();
  e.values = Refined_Parameters(e.listing);
  // (A run that ends far from a minimum may leave the goodness of fit in asterisks.)
  try {
    e.chi2 = Chi2_Of_All_Points(e.summary);
  } catch (const std::exception&) {
    e.chi2 = -1.0;
  }
  const fs::path written = fs::exists(dir / (code + ".new")) ? dir / (code + ".new") : dir / (code + ".pcr");
  e.written = Slurp(written);
  return e;
}

double Largest_Move(const Run_End& a, const Run_End& b) { return console_tests::Largest_Move(a.values, b.values); }

// The run went back to the values it started from (those of its first cycle).
bool Ends_At_Its_Start(const Run_End& e) {
  return Has(e.screen, "The run ends at the values of cycle   1,") || Has(e.screen, "best state, the values of cycle   1 (");
}

bool Warns_Of_No_Minimum(const Run_End& e) {
  return Has(e.summary, "did not reach a minimum") || Has(e.summary, "without reaching a minimum");
}

// The names in the lines of a text that match `pattern` (its first group), in order.
std::vector<std::string> Names(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// The part of a listing after its last cycle report: where the end of the run writes.
std::string After_The_Cycles(const std::string& listing) {
  const std::size_t at = listing.rfind(" => CYCLE No.:");
  return at == std::string::npos ? listing : listing.substr(at);
}

// The rules of every run (and of its rerun, where there is one).
void Check_Claims(const Claims_Case& c, const Run_End& run, const Run_End* rerun) {
  const bool converged = Has(run.screen, "Convergence reached");
  const bool held = Has(run.screen, " => WARNING: no convergence:");
  EXPECT_FALSE(converged && held) << run.screen;
  // Every parameter held is named where the run ends, in the four places.
  if (held) {
    const std::vector<std::string> named = Names(run.summary, std::regex(R"( =>    (\S+): held from cycle)"));
    const std::vector<std::string> holds = Names(run.screen, std::regex(R"(computed again from those values with (\S+) held)"));
    EXPECT_FALSE(named.empty()) << run.summary;
    const std::set<std::string> h(holds.begin(), holds.end()), n(named.begin(), named.end());
    // The last is named without a cycle computed with it held where every parameter would be.
    const bool all = Has(run.screen, "parameters has been held");
    for (const std::string& x : named)
      EXPECT_TRUE(h.count(x) || (all && x == named.back())) << x << " is named held but was not held\n" << run.screen;
    // Those held after the cycle whose values the run went back to are free in them.
    if (!Has(run.screen, "The run ends at the values of cycle"))
      for (const std::string& x : holds) EXPECT_TRUE(n.count(x)) << x << " was held but is not named\n" << run.summary;
    for (const std::string& n : named) {
      const std::string line = " =>    " + n + ": held from cycle";
      EXPECT_TRUE(Has(run.screen, line)) << n;
      EXPECT_TRUE(Has(run.error, line)) << n << "\n" << run.error;
      EXPECT_TRUE(Has(After_The_Cycles(run.listing), line)) << n;
    }
  }
  // One verdict closes the run: no two kinds of closing line, and the one there is stands in
  // the summary, at the end of the listing and on standard error alike.
  static const std::vector<std::string> verdicts = {"no convergence:", "around a point over the last",
                                                    "WARNING: no shorter step lowered Chi2", "Chi2 stopped decreasing",
                                                    "without reaching a minimum", "Chi2 rose over the last cycles"};
  int kinds = 0;
  for (const std::string& v : verdicts) {
    if (!Has(run.summary, v)) continue;
    ++kinds;
    EXPECT_TRUE(Has(After_The_Cycles(run.listing), v)) << v;
    EXPECT_TRUE(Has(run.error, v)) << v << "\n" << run.error;
  }
  EXPECT_LE(kinds, 1) << run.summary;
  // No claim is made in a cycle whose reflection list, generated again at its values, changed:
  // the cycles go on with the new list.
  static const std::regex claim_cycle(R"(Convergence reached at this CYCLE !!!!: CYCLE No\.\s+(\d+))");
  std::smatch cm;
  if (std::regex_search(run.screen, cm, claim_cycle)) {
    char at[8];
    std::snprintf(at, sizeof at, "%4d:", std::stoi(cm[1]));
    EXPECT_FALSE(Has(run.screen, std::string("is generated again with the refined cell at cycle") + at)) << run.screen;
  }
  if (run.status == 0) {
    EXPECT_EQ(Count(run.summary, "==> RESULTS OF REFINEMENT:"), 1u) << run.summary;
    if (!run.rpa.empty()) EXPECT_EQ(Count(run.rpa, "\nPHAS1 "), 1u) << run.rpa;
  }
  if (!rerun) return;
  SCOPED_TRACE("its rerun");
  ASSERT_GT(run.chi2, 0.0) << run.summary;
  ASSERT_GT(rerun->chi2, 0.0) << rerun->summary;
  const double move = Largest_Move(run, *rerun);
  const bool lowered = rerun->chi2 < run.chi2 * (1.0 - 1.0e-4);
  // A run that did not reach its minimum says so; one that says so has not (a run that held
  // parameters says it did not converge, and its rerun may stay where they are held).
  const bool moved = lowered || move > 0.1;
  if (moved) EXPECT_TRUE(Warns_Of_No_Minimum(run) || held || Has(run.summary, "around a point over the last"))
      << "largest move " << move << " deviations, Chi2 " << run.chi2 << " then " << rerun->chi2 << "\n" << run.summary;
  if (Warns_Of_No_Minimum(run)) EXPECT_TRUE(moved)
      << "largest move " << move << " deviations, Chi2 " << run.chi2 << " then " << rerun->chi2 << "\n" << run.summary;
  if (converged || c.rerun == Rerun::Stays || c.rerun == Rerun::Converges) {
    EXPECT_LE(move, 0.1);
    EXPECT_FALSE(lowered) << run.chi2 << " then " << rerun->chi2;
  }
  if (c.rerun == Rerun::Leaves) EXPECT_TRUE(moved) << "largest move " << move << " deviations, Chi2 " << run.chi2 << " then " << rerun->chi2;
  if (c.rerun == Rerun::Converges) EXPECT_TRUE(Has(rerun->screen, "Convergence reached")) << rerun->screen;
  else if (converged)
    EXPECT_TRUE(Has(rerun->screen, "Convergence reached") || Ends_At_Its_Start(*rerun)) << rerun->screen;
  // Parameters said to swing around a point by up to some part of their deviations: the rerun
  // from the best state of the swing moves no value by more, nor lowers Chi2.
  const std::size_t swing = run.summary.find("around a point over the last");
  if (swing != std::string::npos) {
    const double amplitude = Number_After(run.summary, "by up to", swing);
    EXPECT_GT(amplitude, 0.1) << run.summary;
    EXPECT_LE(move, amplitude);
    EXPECT_FALSE(lowered) << run.chi2 << " then " << rerun->chi2;
    EXPECT_FALSE(Warns_Of_No_Minimum(run)) << run.summary;
  }
  // The rerun starts from the values of the results block: its first cycle's Chi2 over every
  // point is the one the run ended with.
  const double restarted = Number_After(rerun->screen, "Chi2:", rerun->screen.find(">>> CYCLE:   1"));
  EXPECT_NEAR(restarted, run.chi2, 0.01 * run.chi2) << rerun->screen;
}

class Run_Claims : public console_tests::In_Own_Folder<> {
 protected:
  Run_Claims() : In_Own_Folder("rivano_run_claims_") {}
};

TEST_F(Run_Claims, EachRunSaysWhatItsRerunShows) {
  const std::vector<Claims_Case> cases = Cases();
  std::vector<fs::path> dirs;
  std::vector<pid_t> pids;
  std::vector<std::string> started(cases.size());   // each row's control file as it starts
  auto start = [&](std::size_t i) {
    pids[i] = Start(dirs[i], {cases[i].code}, RIVANOC_PATH, dirs[i] / "console.txt", dirs[i] / "error.txt");
  };
  // The data of every row, calculated at once.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    dirs.push_back(dir_ / ("case_" + std::to_string(i + 1)));
    fs::create_directories(dirs.back());
    fs::copy_file(cases[i].sim_dir / (cases[i].sim + ".pcr"), dirs.back() / "noise_1.pcr");
    pids.push_back(Start(dirs.back(), {"noise_1"}));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Claims_Case& c = cases[i];
    ASSERT_EQ(Wait(pids[i]), 0) << c.name << "\n" << Slurp(dirs[i] / "console.txt");
    fs::copy_file(dirs[i] / "noise_1.sim", dirs[i] / (c.code + ".dat"));
    // A row's own data file takes the place of the calculated one.
    for (const std::string& f : c.files) fs::copy_file(c.dir / f, dirs[i] / f, fs::copy_options::overwrite_existing);
    std::string text = Slurp(c.dir / (c.code + ".pcr"));
    for (const Edit& e : c.edits) text = With_Field(text, e.head, e.field, e.value);
    if (c.far != std::array<double, 3>{1.0, 1.0, 1.0}) text = Farther(text, c.far);
    // Every run writes its end values back (Pcr 1), and its rerun starts from them: a rerun of
    // the start file itself would check nothing.
    text = With_Field(With_Field(text, kIpr, 4, "1"), "!Mat Pcr", 1, "1");
    started[i] = text;
    std::ofstream(dirs[i] / (c.code + ".pcr"), std::ios::binary) << text;
    start(i);
  }
  // A rerun starts from the control file written: the refined file itself, or the .new of a run
  // whose Chi2 rose.
  auto rerun = [&](std::size_t i) {
    const fs::path written = dirs[i] / (cases[i].code + ".new");
    if (fs::exists(written)) {
      fs::copy_file(written, dirs[i] / (cases[i].code + ".pcr"), fs::copy_options::overwrite_existing);
      fs::remove(written);
    }
    fs::remove(dirs[i] / (cases[i].code + ".rpa"));
    start(i);
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    for (int b = 0; b < cases[i].before; ++b) {
      ASSERT_EQ(Wait(pids[i]), 0) << cases[i].name << "\n" << Slurp(dirs[i] / "console.txt");
      rerun(i);
    }
  std::vector<Run_End> runs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int status = Wait(pids[i]);
    runs.push_back(Read_End(dirs[i], cases[i].code, status));
    if (cases[i].rerun == Rerun::None || status != 0) continue;
    rerun(i);
  }
  std::vector<Run_End> reruns(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    if (cases[i].rerun != Rerun::None && runs[i].status == 0) reruns[i] = Read_End(dirs[i], cases[i].code, Wait(pids[i]));
  // Every run that claims convergence or its best state, again with each refined parameter held
  // at its start value, a few at a time.
  struct Held_Run {
    std::size_t row = 0;
    int k = 0;
    fs::path dir;
  };
  std::vector<Held_Run> held;
  std::vector<std::size_t> untold;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Run_End& run = runs[i];
    if (run.status != 0 || !(Has(run.screen, "Convergence reached") || Has(run.summary, "the run ends at its best state"))) continue;
    const int npar = Refined_Count(started[i]);
    for (int k = 1; k <= npar; ++k) {
      const std::string text = Held_At_Start(started[i], k);
      if (text.empty()) {
        untold.push_back(i);
        break;
      }
      const fs::path d = dirs[i] / ("hold_" + std::to_string(k));
      fs::create_directories(d);
      fs::copy_file(dirs[i] / "noise_1.sim", d / (cases[i].code + ".dat"));
      for (const std::string& f : cases[i].files) fs::copy_file(cases[i].dir / f, d / f, fs::copy_options::overwrite_existing);
      std::ofstream(d / (cases[i].code + ".pcr"), std::ios::binary) << text;
      held.push_back({i, k, d});
    }
  }
  std::vector<int> held_status(held.size(), -1);
  constexpr std::size_t kAtOnce = 8;
  std::vector<std::pair<std::size_t, pid_t>> running;
  for (std::size_t h = 0; h <= held.size(); ++h) {
    while (!running.empty() && (running.size() >= kAtOnce || h == held.size())) {
      held_status[running.front().first] = Wait(running.front().second);
      running.erase(running.begin());
    }
    if (h < held.size()) running.push_back({h, Start(held[h].dir, {cases[held[h].row].code})});
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Claims_Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const Run_End& run = runs[i];
    const bool reran = c.rerun != Rerun::None && run.status == 0;
    const Run_End& rerun = reruns[i];
    // Held at its start value, no refined parameter lets the others end lower.
    EXPECT_EQ(std::count(untold.begin(), untold.end(), i), 0) << "the codes of the control file could not be told";
    const double sum = Weighted_Sum_Of_All_Points(run.summary);
    for (std::size_t h = 0; h < held.size(); ++h) {
      if (held[h].row != i || held_status[h] != 0) continue;
      const double held_sum = Weighted_Sum_Of_All_Points(Slurp(held[h].dir / (c.code + ".sum")));
      EXPECT_GT(held_sum, 0.0);
      EXPECT_GE(held_sum, sum * (1.0 - 1.0e-4))
          << "parameter " << held[h].k << " held at its start value ends lower: weighted sum of squares " << held_sum
          << " against " << sum;
    }
    EXPECT_EQ(run.status, c.status) << run.screen;
    for (const std::string& s : c.says) {
      EXPECT_TRUE(Has(run.screen, s)) << s << "\n" << run.screen;
      EXPECT_TRUE(Has(After_The_Cycles(run.listing), s) || Has(run.summary, s)) << s;
    }
    for (const std::string& s : c.never) {
      EXPECT_FALSE(Has(run.screen, s)) << s << "\n" << run.screen;
      EXPECT_FALSE(Has(run.summary, s)) << s;
    }
    if (run.status != 0) {
      EXPECT_FALSE(fs::exists(dirs[i] / (c.code + ".new")));
      EXPECT_FALSE(run.error.empty());
      for (const std::string& s : c.says) EXPECT_TRUE(Has(run.error, s)) << s << "\n" << run.error;
    }
    // The job and output switches are written back as the file gave them, whatever the run
    // set for itself (a profile-matching phase sets Ias and Dum, the plotted pattern Ls2).
    if (run.status == 0) EXPECT_EQ(Switch_Lines(run.written), Switch_Lines(started[i])) << run.written;
    for (const std::string& w : c.writes) EXPECT_TRUE(Has(run.written, w)) << w << "\n" << run.written;
    Check_Claims(c, run, reran ? &rerun : nullptr);
    if (reran && c.rerun != Rerun::Any) EXPECT_EQ(rerun.status, 0) << rerun.screen;
  }
}

// A profile matching whose shifts fall by about 0.73 a cycle (CaTiO3 from a cell 0.3 % long,
// the widths x 2): the test of the shifts is met while the next cycles would still move the cell
// by more than a tenth of its deviation, and a rerun, judged by the change of Chi2, converges at
// its second cycle at the earliest (it moved Cell_C by 0.11 deviations when the run claimed
// there). The run goes on until what the next two cycles would move is within a tenth, and its
// rerun stays. (The run ends at a minimum of its own, Chi2 22.3 over all points, beside the
// truth: the table's check with each parameter held at its start would find it beaten.)
TEST_F(Run_Claims, ShiftsFallingSlowlyAreNoConvergence) {
  const fs::path pm = Data() / "profile_matching";
  fs::copy_file(pm / "catio3_pm_sim.pcr", dir_ / "noise_1.pcr");
  ASSERT_EQ(Wait(Start(dir_, {"noise_1"})), 0);
  fs::copy_file(dir_ / "noise_1.sim", dir_ / "catio3_pm.dat");
  std::ofstream(dir_ / "catio3_pm.pcr", std::ios::binary)
      << With_Field(Farther(Slurp(pm / "catio3_pm.pcr"), {1.003, 2.0, 3.0}), kIpr, 4, "1");
  const fs::path screen = dir_ / "console.txt", error = dir_ / "error.txt";
  const Run_End run = Read_End(dir_, "catio3_pm", Wait(Start(dir_, {"catio3_pm"}, RIVANOC_PATH, screen, error)));
  ASSERT_EQ(run.status, 0) << run.screen;
  EXPECT_TRUE(Has(run.screen, "Convergence reached")) << run.screen;
  EXPECT_TRUE(Has(run.screen, " a cycle: the next two would move it")) << run.screen;
  const Run_End rerun = Read_End(dir_, "catio3_pm", Wait(Start(dir_, {"catio3_pm"}, RIVANOC_PATH, screen, error)));
  ASSERT_EQ(rerun.status, 0) << rerun.screen;
  EXPECT_LE(Largest_Move(run, rerun), 0.1);
  EXPECT_TRUE(Has(rerun.screen, "Convergence reached")) << rerun.screen;
}

// A time-of-flight profile matching of MgO whose steps make the profile overflow at every length
// tried: the run goes back to the values before each such step and computes the cycle again from
// them with one more parameter held. The values gone back to are those the step started from,
// with their free intensities: the sum of each cycle computed again is theirs (or lower, the
// intensities formed again from them), and the next step is judged from it and tried shorter as
// any other. Before, the intensities formed at the values
// of the overflowing step stayed, the cycle computed again gave Chi2 Infinity, and the run
// stopped on an "unrecoverable divergence" (exit 1) without trying the held step at all.
TEST_F(Run_Claims, AHeldStepIsTriedAsAnyOther) {
  const fs::path claims = Data() / "claims";
  fs::copy_file(claims / "mgo_tof_pm_sim.pcr", dir_ / "noise_1.pcr");
  ASSERT_EQ(Wait(Start(dir_, {"noise_1"})), 0);
  fs::copy_file(dir_ / "noise_1.sim", dir_ / "mgo_tof_pm.dat");
  fs::copy_file(claims / "mgo_tof_pm.pcr", dir_ / "mgo_tof_pm.pcr");
  const Run_End run = Read_End(dir_, "mgo_tof_pm", Wait(Start(dir_, {"mgo_tof_pm"}, RIVANOC_PATH, dir_ / "console.txt",
                                                                 dir_ / "error.txt")));
  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_FALSE(Has(run.screen, "unrecoverable divergence")) << run.screen;
  EXPECT_TRUE(Has(run.screen, " held (its step raised Chi2 at every length tried;")) << run.screen;
  EXPECT_TRUE(Has(run.summary, ": held from cycle")) << run.summary;
  // Every return to the values before a step: the cycle after it starts from their Chi2, or
  // below it (their intensities, formed again, fit at least as well).
  const std::regex back(R"(the run goes back to the values before them \(Chi2\s+(\S+)\s*\))");
  const std::regex rose(R"(=> Cycle\s+\d+: Chi2 rose from\s+(\S+))");
  int backs = 0;
  for (std::sregex_iterator it(run.screen.begin(), run.screen.end(), back), end; it != end; ++it) {
    ++backs;
    const std::size_t after = static_cast<std::size_t>(it->position(0) + it->length(0));
    std::smatch next;
    const std::string rest = run.screen.substr(after);
    if (!std::regex_search(rest, next, rose)) continue;
    const double was = std::stod((*it)[1]), from = std::stod(next[1]);
    EXPECT_LE(from, was * (1.0 + 1.0e-3)) << run.screen.substr(after, 2000);
  }
  EXPECT_GT(backs, 0) << run.screen;
}

// Every run that refines and ends with exit 0 says how it ended: converged, or why not. The
// damaged control files of the number rule run one cycle on a few points, from values far from
// any minimum: where a test of convergence was met and then denied (the reflection lists built
// again at its values gave another sum) and no cycle was left, the run said nothing.
TEST_F(Run_Claims, EveryRunThatEndsSaysHowItEnded) {
  const fs::path data = fs::path(RVS_SOURCE_DIR) / "tests" / "data" / "number_rule" / "patterns";
  std::vector<std::string> codes;
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().extension() == ".pcr") codes.push_back(e.path().stem().string());
  std::sort(codes.begin(), codes.end());
  ASSERT_GE(codes.size(), 10u);
  std::vector<pid_t> pids;
  for (const std::string& code : codes) {
    const fs::path d = dir_ / code;
    fs::create_directories(d);
    fs::copy(data, d, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    pids.push_back(Start(d, {code}, RIVANOC_PATH, d / "console.txt", d / "error.txt"));
  }
  const std::vector<std::string> ends = {"Convergence reached",     "without reaching a minimum", "WARNING: no convergence",
                                         ", the best it had (Chi2", "swing around a point",      "did not reach a minimum",
                                         "Chi2 stopped decreasing"};
  int refined = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(codes[i]);
    const int status = Wait(pids[i]);
    const std::string screen = Slurp(dir_ / codes[i] / "console.txt");
    if (status != 0 || !Has(screen, "Writing results for cycle")) continue;
    ++refined;
    bool said = false;
    for (const std::string& e : ends) said = said || Has(screen, e);
    EXPECT_TRUE(said) << screen;
  }
  EXPECT_GE(refined, 5);
}

}  // namespace
