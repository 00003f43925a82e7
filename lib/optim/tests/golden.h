// Golden-file comparison of the optimisation tests: a file that differs (or a golden file
// that is missing) fails, and the text produced is left beside the golden one as .new.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace gemlat::testing_golden {

inline std::string Slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void Expect_Golden(const std::string& produced_path, const std::string& golden_name) {
  const std::string golden = std::string(RVS_TEST_DATA) + "/" + golden_name;
  const std::string got = Slurp(produced_path), want = Slurp(golden);
  if (got != want) std::ofstream(golden + ".new", std::ios::binary) << got;
  EXPECT_EQ(got, want) << golden_name << " differs (the text produced is in " << golden_name << ".new)";
}

}  // namespace gemlat::testing_golden
