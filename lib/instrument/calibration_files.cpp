// Detector calibration files of the powder instruments.
#include "lib/instrument/calibration_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "lib/math/general_maths.h"
#include "lib/text/text_utilities.h"

namespace gemlat {

bool Calibration_Read = false;

namespace {

std::string Trim(const std::string& s) {
  const auto e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

void Start(Calibration_Type& c) {
  c = Calibration_Type{};
  Reset_Numor_Error();
  Calibration_Read = false;
}

void Shape(Calibration_Type& c, const char* name, int det, int cells, bool active) {
  c.name = std::string(name);
  c.name.resize(12, ' ');
  c.num_det = det;
  c.num_cells = cells;
  c.positions.assign(det, 0.0f);
  c.effic.assign(static_cast<std::size_t>(det) * cells, 1.0f);
  c.active.assign(static_cast<std::size_t>(det) * cells, active ? 1 : 0);
}

float& Eff(Calibration_Type& c, int cell, int det) { return c.effic[static_cast<std::size_t>(det - 1) * c.num_cells + cell - 1]; }
char& Act(Calibration_Type& c, int cell, int det) { return c.active[static_cast<std::size_t>(det - 1) * c.num_cells + cell - 1]; }

// The file as lines of 512 characters; false when it has none.
bool Lines_Of(const std::string& file, std::vector<std::string>& lines) {
  int n = 0;
  Count_File_Lines(file, n);
  if (n <= 0) return false;
  lines.assign(n, std::string(512, ' '));
  Read_File_Lines(file, n, lines);
  for (auto& l : lines) l = Trim(l);
  return true;
}

// The first line (0-based) holding the keyword, or -1.
int Keyword_Line(const std::vector<std::string>& lines, const std::string& key) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(key) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// The numbers of a line as GETNUM gives them, with tables of `size` entries; the count is
// every number found.
int Numbers(const std::string& line, int size, std::vector<float>& reals, std::vector<int>& ints) {
  reals.assign(size, 0.0f);
  ints.assign(size, 0);
  int count = 0;
  GETNUM(line, reals, ints, count);
  for (int i = 0; i < std::min(count, size); ++i)
    if (!std::isfinite(reals[i])) return -1;
  return count;
}

bool Skipped_R6(const std::string& line) {
  const auto p = line.find_first_not_of(' ');
  return p == std::string::npos || line[p] == '#';
}

std::string R6_Text(const std::string& line) {
  const auto p = line.find_first_not_of(' ');
  return p == std::string::npos ? std::string() : line.substr(p, 80);
}

}  // namespace

void Read_Calibration_File(const std::string& filename, const std::string& instrument, Calibration_Type& calibration) {
  calibration = Calibration_Type{};
  Reset_Numor_Error();
  std::string up = Trim(instrument);
  for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (up == "R7A") return Read_Calibration_R7A(filename, calibration);
  if (up == "R8B") return Read_Calibration_R8B(filename, calibration);
  if (up == "R6") return Read_Calibration_R6(filename, calibration);
  if (up == "R52") return Read_Calibration_R52(filename, calibration);
  Set_Numor_Error(" Problems reading Calibration File for " + Trim(instrument) + " Instrument");
}

void Read_Calibration_R7A(const std::string& filename, Calibration_Type& c) {
  Start(c);
  std::vector<std::string> lines;
  if (!Lines_Of(filename, lines)) return Set_Numor_Error(" Problems reading Calibration File for R7A Instrument");
  Shape(c, "R7A", 25, 1, true);
  std::vector<float> r;
  std::vector<int> k;
  if (lines.size() < 3 || Numbers(lines[2], 25, r, k) != 25)
    return Set_Numor_Error(" Problems reading Positions of Detectors for R7A Instrument");
  std::copy(r.begin(), r.end(), c.positions.begin());
  if (lines.size() < 4 || Numbers(lines[3], 25, r, k) != 25)
    return Set_Numor_Error(" Problems reading Efficiency values for Detectors of R7A Instrument");
  for (int d = 1; d <= 25; ++d) {
    Eff(c, 1, d) = r[d - 1];
    if (r[d - 1] < 0) Act(c, 1, d) = 0;
  }
  Calibration_Read = true;
}

void Read_Calibration_R8B(const std::string& filename, Calibration_Type& c) {
  Start(c);
  std::vector<std::string> lines;
  if (!Lines_Of(filename, lines)) return Set_Numor_Error(" Problems reading Calibration File for R8B Instrument");
  Shape(c, "R8B", 128, 128, false);
  std::vector<float> r;
  std::vector<int> ints;
  const std::string angles_msg = " Problems reading Angles positions for Detectors in R8B Instrument";
  int at = Keyword_Line(lines, "angles");
  if (at < 0) return Set_Numor_Error(angles_msg);
  int k = 0;
  for (std::size_t i = at + 1; i < lines.size() && k < 128; ++i) {
    const int n = Numbers(lines[i], 6, r, ints);
    // More than six numbers on a line, or a total past 128, have no place in the table.
    if (n < 1 || n > 6 || k + n > 128) return Set_Numor_Error(angles_msg);
    for (int j = 0; j < n; ++j) c.positions[k + j] = r[j];
    k += n;
  }
  at = Keyword_Line(lines, "zones");
  if (at < 0) return Set_Numor_Error(" Problems reading Zones values for Detectors in R8B Instrument");
  int p = 1;
  for (std::size_t i = at + 1; i < lines.size() && p <= 64; ++i) {
    const int n = Numbers(lines[i], 6, r, ints);
    if (n != 4) return Set_Numor_Error(" Problems reading active zones for Detectors in R8B Instrument");
    const int a = ints[0], b = ints[1], cc = ints[2], d = ints[3];
    if (a < 1 || b > 128 || cc < 129 || d > 256)
      return Set_Numor_Error(" Problems reading active zones for Detectors in R8B Instrument");
    for (int cell = a; cell <= b; ++cell) Act(c, cell, 2 * p - 1) = 1;
    for (int cell = 257 - d; cell <= 257 - cc; ++cell) Act(c, cell, 2 * p) = 1;
    ++p;
  }
  const std::string effic_msg = " Problems reading Efficiencies values for Detectors in R8B Instrument";
  at = Keyword_Line(lines, "efficiencies");
  if (at < 0) return Set_Numor_Error(effic_msg);
  std::array<float, 128> buffer{};
  int fill = 0, det = 0;
  for (std::size_t i = at + 1; i < lines.size() && det < 128; ++i) {
    const int n = Numbers(lines[i], 6, r, ints);
    if ((n != 6 && n != 2) || fill + n > 128) return Set_Numor_Error(effic_msg);
    for (int j = 0; j < n; ++j) buffer[fill + j] = r[j];
    fill += n;
    if (n == 2) {
      ++det;
      for (int j = 1; j <= 128; ++j) Eff(c, j, det) = det % 2 == 1 ? buffer[j - 1] : buffer[128 - j];
      buffer.fill(0.0f);
      fill = 0;
    }
  }
  for (int d = 1; d <= 128; ++d)
    for (int cell = 1; cell <= 128; ++cell)
      if (Eff(c, cell, d) < 0) Act(c, cell, d) = 0;
  Calibration_Read = true;
}

void Read_Calibration_R6(const std::string& filename, Calibration_Type& c) {
  Start(c);
  std::vector<std::string> lines;
  if (!Lines_Of(filename, lines)) return Set_Numor_Error(" Problems reading Calibration File for R6 Instrument");
  Shape(c, "R6", 9, 64, true);
  std::vector<float> r;
  std::vector<int> ints;
  const std::string angles_msg = " Problems reading Angles positions for Detectors in R6 Instrument";
  int at = Keyword_Line(lines, "angles");
  if (at < 0) return Set_Numor_Error(angles_msg);
  int k = 0;
  for (std::size_t i = at + 1; i < lines.size() && k < 9; ++i) {
    if (Skipped_R6(lines[i])) continue;
    if (Numbers(R6_Text(lines[i]), 6, r, ints) != 2) return Set_Numor_Error(angles_msg);
    c.positions[k++] = r[1];
  }
  const std::string effic_msg = " Problems reading Efficiencies values for Detectors in R6 Instrument";
  at = Keyword_Line(lines, "effic");
  if (at < 0) return Set_Numor_Error(effic_msg);
  for (std::size_t i = at + 1; i < lines.size(); ++i) {
    if (Skipped_R6(lines[i])) continue;
    if (Numbers(R6_Text(lines[i]), 6, r, ints) != 3) return Set_Numor_Error(effic_msg);
    const int d = ints[0], cell = ints[1];
    if (d < 1 || d > 9 || cell < 1 || cell > 64) return Set_Numor_Error(effic_msg);
    Eff(c, cell, d) = r[2];
  }
  for (int d = 1; d <= 9; ++d)
    for (int cell = 1; cell <= 64; ++cell)
      if (Eff(c, cell, d) < 0) Act(c, cell, d) = 0;
  Calibration_Read = true;
}

void Read_Calibration_R52(const std::string& filename, Calibration_Type& c) {
  Start(c);
  const std::string name = Trim(filename);
  std::ifstream in(filename);
  if (!in) return Set_Numor_Error(" Problems reading Calibration File: " + name + ", for R52 Instrument");
  std::string first;
  std::getline(in, first);
  if (first.size() > 160) first.resize(160);
  const auto open = first.find('('), close = first.find(')');
  long n = 0;
  {
    bool ok = open != std::string::npos && close != std::string::npos && close > open + 1;
    if (ok) {
      std::string inside = first.substr(open + 1, close - open - 1);
      for (char& ch : inside)
        if (ch == ',') ch = ' ';
      std::istringstream is(inside);
      ok = static_cast<bool>(is >> n) && n >= 1 && n <= 1000000;
    }
    if (!ok)
      return Set_Numor_Error(" Problem reading the number of points of the R52 detector in calibration file: " + name);
  }
  Shape(c, "R52", static_cast<int>(n), 1, true);
  Cell_Order.assign(n, 0);
  // The rest of the file as free-format numbers (blanks or commas between them).
  std::vector<float> values;
  values.reserve(2 * n);
  std::string line;
  bool bad = false;
  while (static_cast<long>(values.size()) < 2 * n && std::getline(in, line)) {
    for (char& ch : line)
      if (ch == ',' || ch == '\t' || ch == '\r') ch = ' ';
    std::istringstream is(line);
    std::string w;
    while (static_cast<long>(values.size()) < 2 * n && is >> w) {
      char* end = nullptr;
      const double v = std::strtod(w.c_str(), &end);
      if (end != w.c_str() + w.size() || !std::isfinite(v) || std::fabs(v) > 3e38) {
        bad = true;
        break;
      }
      values.push_back(static_cast<float>(v));
    }
    if (bad) break;
  }
  if (static_cast<long>(values.size()) < n)
    return Set_Numor_Error(" Problem reading cell positions of R52 detector in calibration file: " + name);
  std::copy(values.begin(), values.begin() + n, c.positions.begin());
  if (static_cast<long>(values.size()) < 2 * n)
    return Set_Numor_Error(" Problem reading efficiencies of R52 detector in calibration file: " + name);
  for (long i = 0; i < n; ++i) c.effic[i] = values[n + i];
  Sort_Real(c.positions, static_cast<int>(n), Cell_Order);
  for (long i = 0; i < n; ++i) {
    if (c.effic[i] <= 0) c.active[i] = 0;
    else c.effic[i] = 1.0f / c.effic[i];
  }
  Calibration_Read = true;
}

}  // namespace gemlat
