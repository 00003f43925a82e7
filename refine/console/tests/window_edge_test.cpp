// Refinements of the examples from their perturbed starts with short windows (the peaks'
// tails are cut where they still count) and an Eps so small that the shifts alone end no run
// before the fit has stood at its minimum for a few cycles. Every step of those cycles moves
// some window edge across a point; judged on the windows of its base, no step is undone
// there: the retries of the step control stay with the steps of the way down, and the run
// converges. The cases: the X-ray example (Thompson-Cox-Hastings pseudo-Voigt with axial
// asymmetry) on the general road and on the optimised pseudo-Voigt road (Opt 1), and the joint
// example, X-ray and neutron, with the reflections reaching each point found again every
// cycle (Ias 1).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "refine/console/tests/child_run_support.h"

namespace fs = std::filesystem;

namespace {

using console_tests::Lines;
using console_tests::Slurp;
using console_tests::Start;
using console_tests::Wait;

struct Edge_Case {
  const char* name;
  const char* example;
  // The changes of the example's control file: (text, replacement), each found once.
  std::vector<std::pair<std::string, std::string>> changes;
};

void PrintTo(const Edge_Case& c, std::ostream* os) { *os << c.name; }

const std::pair<std::string, std::string> kRutileEps{" 20  0.01  1.00", " 20 .0001  1.00"};
const std::pair<std::string, std::string> kRutileOpt{
    "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
    "   0   7   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1   0"};

std::pair<std::string, std::string> Rutile_Window(const char* w) {
  return {"70.000 15.0000", std::string("70.000 ") + w};
}

std::vector<Edge_Case> Cases() {
  return {
      {"xray_window_4", "rutile", {kRutileEps, Rutile_Window(" 4.0000")}},
      {"xray_window_4_6", "rutile", {kRutileEps, Rutile_Window(" 4.6000")}},
      {"xray_modes_window_4", "rutile", {kRutileEps, kRutileOpt, Rutile_Window(" 4.0000")}},
      {"xray_modes_window_4_6", "rutile", {kRutileEps, kRutileOpt, Rutile_Window(" 4.6000")}},
      {"joint_ordered_every_cycle_window_5",
       "joint",
       {{"!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0", "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   1"},
        {" 20  0.01  1.00  1.00", " 20 .0001  1.00  1.00"},
        {"65.000 15.0000", "65.000  5.0000"},
        {"80.000 15.0000", "80.000  5.0000"}}},
  };
}

class Window_Edges : public console_tests::In_Own_Folder<::testing::TestWithParam<Edge_Case>> {
 protected:
  Window_Edges() : In_Own_Folder("rivano_window_edges_") {}
};

TEST_P(Window_Edges, NoStepIsUndoneOnceTheRunStandsAtItsMinimum) {
  const Edge_Case& c = GetParam();
  const fs::path example = fs::path(RVS_SOURCE_DIR) / "examples" / c.example;
  std::string pcr = Slurp(example / (std::string(c.example) + ".pcr"));
  for (const auto& [from, to] : c.changes) {
    const std::size_t at = pcr.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_EQ(pcr.find(from, at + 1), std::string::npos) << from;
    pcr.replace(at, from.size(), to);
  }
  std::ofstream(dir_ / (std::string(c.example) + ".pcr"), std::ios::binary) << pcr;
  for (const auto& e : fs::directory_iterator(example))
    if (e.path().extension() == ".dat") fs::copy_file(e.path(), dir_ / e.path().filename());
  ASSERT_EQ(Wait(Start(dir_, {c.example})), 0) << Slurp(dir_ / "console.txt");
  const std::string console = Slurp(dir_ / "console.txt");
  EXPECT_NE(console.find("Convergence reached at this CYCLE"), std::string::npos) << console;
  // The run's final Chi2 over every point fitted (as the retry lines give theirs: the weighted
  // sums of the patterns over their points less their parameters, from the digits of each
  // pattern's N-sigma in the summary), and the step of every retry: the Chi2 it started from.
  const std::string summary = Slurp(dir_ / (std::string(c.example) + ".sum"));
  double sum = 0.0, dof = 0.0;
  const std::string head = "RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS";
  for (std::size_t at = summary.find(head); at != std::string::npos; at = summary.find(head, at + head.size())) {
    const std::size_t d = summary.find("N-P+C:", at), g = summary.find("N-sigma of the GoF:", at);
    ASSERT_NE(g, std::string::npos) << summary;
    const double n = std::stod(summary.substr(d + 6, 12)), sigma = std::stod(summary.substr(g + 19, 14));
    sum += (1.0 + sigma * std::sqrt(2.0 / n)) * n;
    dof += n;
  }
  ASSERT_GT(dof, 0.0) << summary;
  const double final_chi2 = sum / dof;
  const std::regex rose(R"(=> Cycle +([0-9]+): Chi2 rose from +([0-9.Ee+-]+) +to)");
  std::vector<std::pair<int, double>> retries;
  for (const std::string& line : Lines(console)) {
    std::smatch m;
    if (std::regex_search(line, m, rose)) retries.emplace_back(std::stoi(m[1]), std::stod(m[2]));
  }
  for (const auto& [cycle, from] : retries)
    EXPECT_GT(std::abs(from - final_chi2), 1.0e-3 * final_chi2)
        << "a step undone at cycle " << cycle << " from Chi2 " << from << ", the minimum being " << final_chi2;
}

INSTANTIATE_TEST_SUITE_P(Cases, Window_Edges, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
