// A run whose background is read from a file and transformed (Nba 1 written positive):
// the rutile example with its polynomial background replaced by a file holding twice the
// true one (the polynomial of rutile_sim.pcr), a started at 0.55 and refined with b (codes 21
// and 31), the later codes moved down. A whole run of it ends with a near 0.5 and b near 0,
// at the fit of the polynomial refinement of the example.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace file_background_case {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Changed(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// rutile.pcr, rutile.dat and rutile.bac of the case into dir (made when missing).
inline void Write(const fs::path& dir) {
  const fs::path example = fs::path(RVS_SOURCE_DIR) / "examples" / "rutile";
  std::string pcr = Slurp(example / "rutile.pcr");
  pcr = Changed(pcr, "\n   0   7   1   0   0", "\n   0   7   1   1   0");
  pcr = Changed(pcr, "  14    !Number of refined parameters", "  12    !Number of refined parameters");
  pcr = Changed(pcr,
                "     140.000     -30.000      50.000       0.000       0.000       0.000\n"
                "       21.00       31.00       41.00       51.00        0.00        0.00",
                "       0.550       0.000       0.000       0.000       0.000       0.000\n"
                "       21.00       31.00        0.00        0.00        0.00        0.00");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"   131.00      0.00\nO", "   111.00      0.00\nO"},
           {"               121.00   121.00     0.00   141.00", "               101.00   101.00     0.00   121.00"},
           {"    61.00000     0.000", "    41.00000     0.000"},
           {"     71.000     81.000     91.000", "     51.000     61.000     71.000"},
           {"  101.00000  101.00000  111.00000", "   81.00000   81.00000   91.00000"}})
    pcr = Changed(pcr, from, to);
  fs::create_directories(dir);
  std::ofstream(dir / "rutile.pcr") << pcr;
  fs::copy_file(example / "rutile.dat", dir / "rutile.dat", fs::copy_options::overwrite_existing);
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

// The true background of the case at x (half the file's).
inline double True_Background(double x) {
  const double y = x / 70.0 - 1.0;
  return 150.0 - 40.0 * y + 60.0 * y * y;
}

}  // namespace file_background_case
