// Fetchor: grouping of the numors read into output files, and the file names.
#include "platform/text/fixed_text.h"
#include "tools/fetchor/fetchor_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fetchor {
namespace {

// The width is a minimum, so a longer number is never cut: Digits(7, 4) gives "0007" and
// Digits(123456, 4) gives "123456".
std::string Digits(int v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

}  // namespace

// One branch runs, tried in this order: no adding, blocks, single file, temperature windows. In
// the window branch temperatures must hold at least as many entries as numbers. Only that branch
// works out all_selected; the others leave it true.
Numor_Groups Group_Numors(const Retrieval_Settings& s, const std::vector<int>& numbers,
                          const std::vector<float>& temperatures, std::ostream& log) {
  Numor_Groups out;
  const int n = static_cast<int>(numbers.size());
  out.group.assign(n, 0);
  char buf[160];
  if (!s.add) {
    for (int i = 0; i < n; ++i) out.group[i] = i + 1;
    out.files = n;
  } else if (s.numors_per_file > 0) {
    const int N = s.numors_per_file;
    // Integer division counts full blocks only: 10 numors at 4 a file make 2 files, and the last
    // two numors keep group 0.
    out.files = n / N;
    for (int i = 0; i < out.files * N; ++i) out.group[i] = i / N + 1;
    std::snprintf(buf, sizeof buf, " => Number of files to be created by adding: %6d numors at a time:%6d", N,
                  out.files);
    log << buf << "\n";
  } else if (!(s.dT > 0)) {
    // The negated test above also sends a NaN dT here.
    for (int i = 0; i < n; ++i) out.group[i] = 1;
    out.files = n > 0 ? 1 : 0;
    log << " => All Numors have been added in a single file\n";
  } else {
    const float dT = s.dT;
    float tmin = 0, tmax = 0;
    if (n > 0) {
      tmin = *std::min_element(temperatures.begin(), temperatures.begin() + n);
      tmax = *std::max_element(temperatures.begin(), temperatures.begin() + n);
    }
    std::snprintf(buf, sizeof buf, "%8.4f", dT);
    log << "\n => Adding numors by dT range: " << buf << " K\n\n";
    // The first window is centred on the lowest temperature, not started there. With dT = 1 and a
    // lowest value of 10, the centres are 10, 12, 14 and so on. The comparison is strict, so a
    // numor at exactly 11 falls in neither neighbour and keeps group 0.
    float c = tmin;
    int g = 1;
    // Windows of width 2 dT from the lowest temperature up; an empty one takes no number.
    for (int guard = 0; guard < 1000000; ++guard) {
      bool took = false;
      for (int i = 0; i < n; ++i)
        if (std::fabs(temperatures[i] - c) < dT) {
          out.group[i] = g;
          took = true;
        }
      c += 2 * dT;
      if (took) ++g;
      // Goes on while the next window's lower edge, c - dT, is below the highest temperature. The
      // guard count ends the loop when 2 dT is too small to change c in float arithmetic.
      if (!(c + dT < tmax + 2 * dT)) break;
    }
    // g is the number the next filled window would take, hence one less; without numors this gives
    // 0 files.
    out.files = g - 1;
    for (int i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, "      Numor: %06d  Interval: %5d Temperature(K): %8.3f", numbers[i], out.group[i],
                    temperatures[i]);
      log << buf << "\n";
    }
    for (int i = 0; i < n; ++i) out.all_selected = out.all_selected && out.group[i] > 0;
  }
  return out;
}

std::string Output_Name(const Retrieval_Settings& s, int g, const std::vector<int>& numbers,
                        const std::vector<float>& temperatures, const Numor_Groups& groups,
                        std::string& previous) {
  const std::string code = ftext::Trimmed(s.code);
  // The first numor of the group lends the file its number and temperature; a group without one
  // falls back to 0.
  int first = -1;
  for (std::size_t i = 0; i < groups.group.size(); ++i)
    if (groups.group[i] == g) {
      first = static_cast<int>(i);
      break;
    }
  std::string name;
  if (!s.temperature_label) {
    name = s.add ? code + "_" + Digits(g, 4) : code + "_" + Digits(first >= 0 ? numbers[first] : 0, 6);
  } else {
    const float t = first >= 0 ? temperatures[first] : 0.0f;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%6.1f", t);
    name = code + "_" + Digits(first >= 0 ? numbers[first] : 0, 6) + "_" + buf + "K";
    // The last dot is the one of the "%6.1f" text, so dots in the code stay. Code "abc", numor
    // 1234 and 12.5 K give "abc_001234_12p5K", once the padding blanks are erased.
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name[dot] = 'p';
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    if (name == previous) name += "p";
    // Kept before the detector suffix and extension are added, so the next comparison is between
    // bare names.
    previous = name;
  }
  if (s.detector > 0) name = ftext::Trimmed(name) + "_Det_" + Digits(s.detector, 3);
  if (!s.format_given || s.format == 1) name += ".xys";
  else if (s.format == 0 || s.format == 2) name += ".dat";
  return name;
}

}  // namespace fetchor
