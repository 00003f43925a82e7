// Detector calibration files.
#include <cmath>
#include "lib/instrument/calibration_files.h"

#include <algorithm>
#include <numeric>

#include "lib/instrument/free_read.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace gemlat {

// The four readers clear this in Begin and set it as their last step, so an error return leaves it
// false even when the table is partly filled.
bool Calibration_Read = false;

namespace {

namespace fr = free_read;

// Lines are cut to width characters. An empty file counts as a failure, so after success there is
// at least one line.
bool Load_Lines(const std::string& path, std::vector<std::string>& lines, std::size_t width) {
  lines.clear();
  units::Text_Line_Reader f(path);
  if (!f) return false;
  std::string l;
  while (f.Next(l)) {
    if (l.size() > width) l.resize(width);
    lines.push_back(l);
  }
  return !lines.empty();
}

// The numbers of a line: their count, or -1 when a word is not a number or the line holds
// more than cap of them.
int Getnum(const std::string& line, std::vector<double>& v, std::size_t cap) {
  // On -1 v may hold the numbers before the offending word, so callers check the count before
  // using it. A blank line gives 0.
  v.clear();
  for (const auto& w : fr::Words(line)) {
    double x = 0;
    if (!fr::To_Real(w, x)) return -1;
    if (v.size() >= cap) return -1;
    v.push_back(x);
  }
  return static_cast<int>(v.size());
}

// Lays out the tables with neutral values: position 0, efficiency 1, and each cell on or off as
// asked. Begin has emptied the rest, and the readers then overwrite what the file supplies.
void Start(Calibration_Type& c, const char* name, int ndet, int ncells, bool active) {
  ftext::Assign(c.name, name);
  c.num_det = ndet;
  c.num_cells = ncells;
  c.positions.assign(static_cast<std::size_t>(ndet), 0.0f);
  c.effic.assign(static_cast<std::size_t>(ndet) * ncells, 1.0f);
  c.active.assign(static_cast<std::size_t>(ndet) * ncells, active ? 1 : 0);
}

// Cell and detector count from 1, and the cells of one detector lie together: with 64 cells, cell
// 3 of detector 2 is element 1 * 64 + 3 - 1 = 66. Nothing is checked here, so numbers from a file
// must be tested before the call.
float& E(Calibration_Type& c, int cell, int det) { return c.effic[static_cast<std::size_t>(det - 1) * c.num_cells + cell - 1]; }
char& A(Calibration_Type& c, int cell, int det) { return c.active[static_cast<std::size_t>(det - 1) * c.num_cells + cell - 1]; }

// A negative efficiency takes its cell out of use. Zero stays in use here, unlike in the R52
// reader, and no cell is ever switched on.
void Deactivate_Negative(Calibration_Type& c) {
  for (std::size_t i = 0; i < c.effic.size(); ++i)
    if (c.effic[i] < 0.0f) c.active[i] = 0;
}

// Gives the first line that contains key anywhere, with case respected. The search starts at the
// top of the file, so the order of the sections does not matter.
int Find(const std::vector<std::string>& lines, const char* key) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(key) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// The test for a blank line comes first, so a[0] is not looked at when there is no text.
bool Skipped(const std::string& l) {
  const std::string a = ftext::Adjustl(l);
  return ftext::Trim(a).empty() || a[0] == '#';
}

void Begin(Calibration_Type& c) {
  c = Calibration_Type{};
  Reset_Numor_Error();
  Calibration_Read = false;
}

}  // namespace

void Read_Calibration_File(const std::string& filename, const std::string& instrument, Calibration_Type& cal) {
  cal = Calibration_Type{};
  Reset_Numor_Error();
  const std::string inst(ftext::Trim(instrument));
  const std::string up = ftext::Upper(inst);
  // The name is compared in upper case, so "r7a" works too; the error message keeps the spelling
  // given.
  if (up == "R7A") Read_Calibration_R7A(filename, cal);
  else if (up == "R8B") Read_Calibration_R8B(filename, cal);
  else if (up == "R6") Read_Calibration_R6(filename, cal);
  else if (up == "R52") Read_Calibration_R52(filename, cal);
  else Set_Numor_Error(" Problems reading Calibration File for " + inst + " Instrument");
}

void Read_Calibration_R7A(const std::string& filename, Calibration_Type& c) {
  Begin(c);
  std::vector<std::string> lines;
  if (!Load_Lines(std::string(ftext::Trim(filename)), lines, 512))
    return Set_Numor_Error(" Problems reading Calibration File for R7A Instrument");
  Start(c, "R7A", 25, 1, true);
  std::vector<double> v;
  // The layout is fixed by line number: positions on the third line, efficiencies on the fourth,
  // exactly 25 of each.
  if (lines.size() < 3 || Getnum(lines[2], v, 25) != 25)
    return Set_Numor_Error(" Problems reading Positions of Detectors for R7A Instrument");
  for (int d = 0; d < 25; ++d) c.positions[static_cast<std::size_t>(d)] = static_cast<float>(v[static_cast<std::size_t>(d)]);
  if (lines.size() < 4 || Getnum(lines[3], v, 25) != 25)
    return Set_Numor_Error(" Problems reading Efficiency values for Detectors of R7A Instrument");
  for (int d = 1; d <= 25; ++d) E(c, 1, d) = static_cast<float>(v[static_cast<std::size_t>(d - 1)]);
  Deactivate_Negative(c);
  Calibration_Read = true;
}

void Read_Calibration_R8B(const std::string& filename, Calibration_Type& c) {
  Begin(c);
  std::vector<std::string> lines;
  if (!Load_Lines(std::string(ftext::Trim(filename)), lines, 512))
    return Set_Numor_Error(" Problems reading Calibration File for R8B Instrument");
  Start(c, "R8B", 128, 128, false);
  std::vector<double> v;
  const char* angles_msg = " Problems reading Angles positions for Detectors in R8B Instrument";
  int at = Find(lines, "angles");
  if (at < 0) return Set_Numor_Error(angles_msg);
  int k = 0;
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < lines.size() && k < 128; ++i) {
    // A blank line gives 0 numbers and is refused like a bad one. At six per line, 128 angles take
    // 21 full lines and one of two.
    const int n = Getnum(lines[i], v, 6);
    // A line that would run the count past 128 has no place in the table.
    if (n < 1 || k + n > 128) return Set_Numor_Error(angles_msg);
    for (int q = 0; q < n; ++q) c.positions[static_cast<std::size_t>(k + q)] = static_cast<float>(v[static_cast<std::size_t>(q)]);
    k += n;
  }
  const char* zmsg = " Problems reading active zones for Detectors in R8B Instrument";
  at = Find(lines, "zones");
  if (at < 0) return Set_Numor_Error(" Problems reading Zones values for Detectors in R8B Instrument");
  // Each zone line serves a pair of detectors, 2p - 1 and 2p, so 64 lines cover all 128.
  int p = 1;
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < lines.size() && p <= 64; ++i) {
    if (Getnum(lines[i], v, 6) != 4) return Set_Numor_Error(zmsg);
    std::array<int, 4> z{};
    for (int q = 0; q < 4; ++q) {
      // A whole number within the detector numbers (beyond the range of int it is no
      // number of a cell).
      const double x = v[static_cast<std::size_t>(q)];
      if (!(std::fabs(x) <= 1.0e6) || x != std::trunc(x)) return Set_Numor_Error(zmsg);
      z[static_cast<std::size_t>(q)] = static_cast<int>(x);
    }
    const auto [a, b, cc, d] = z;
    // The outer bounds are enough to keep both loops inside the table, as a range given backwards
    // runs no step.
    if (a < 1 || b > 128 || cc < 129 || d > 256) return Set_Numor_Error(zmsg);
    for (int j = a; j <= b; ++j) A(c, j, 2 * p - 1) = 1;
    // The even detector is numbered 129 to 256 in the file and runs the other way: zone 129 to 250
    // becomes cells 7 to 128.
    for (int j = 257 - d; j <= 257 - cc; ++j) A(c, j, 2 * p) = 1;
    ++p;
  }
  const char* emsg = " Problems reading Efficiencies values for Detectors in R8B Instrument";
  at = Find(lines, "efficiencies");
  if (at < 0) return Set_Numor_Error(emsg);
  std::array<float, 128> buf{};
  int fill = 0, det = 0;
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < lines.size() && det < 128; ++i) {
    const int n = Getnum(lines[i], v, 6);
    // Only lines of six or two numbers occur, and the sum is checked before the copy so that buf
    // cannot overflow.
    if ((n != 6 && n != 2) || fill + n > 128) return Set_Numor_Error(emsg);
    for (int q = 0; q < n; ++q) buf[static_cast<std::size_t>(fill + q)] = static_cast<float>(v[static_cast<std::size_t>(q)]);
    fill += n;
    // The line of two closes a detector: 21 * 6 + 2 = 128.
    if (n == 2) {
      ++det;
      // Even detectors are mirrored as in the zones: cell 1 takes the last value read, buf[127].
      for (int j = 1; j <= 128; ++j) E(c, j, det) = det % 2 ? buf[static_cast<std::size_t>(j - 1)] : buf[static_cast<std::size_t>(128 - j)];
      // Cleared so that no value of this detector carries over into the next.
      buf.fill(0.0f);
      fill = 0;
    }
  }
  Deactivate_Negative(c);
  Calibration_Read = true;
}

void Read_Calibration_R6(const std::string& filename, Calibration_Type& c) {
  Begin(c);
  std::vector<std::string> lines;
  if (!Load_Lines(std::string(ftext::Trim(filename)), lines, 512))
    return Set_Numor_Error(" Problems reading Calibration File for R6 Instrument");
  Start(c, "R6", 9, 64, true);
  std::vector<double> v;
  const char* amsg = " Problems reading Angles positions for Detectors in R6 Instrument";
  int at = Find(lines, "angles");
  if (at < 0) return Set_Numor_Error(amsg);
  // Only the first 80 characters after the leading blanks are read.
  auto body = [](const std::string& l) { return ftext::Adjustl(l).substr(0, 80); };
  int k = 0;
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < lines.size() && k < 9; ++i) {
    if (Skipped(lines[i])) continue;
    if (Getnum(body(lines[i]), v, 6) != 2) return Set_Numor_Error(amsg);
    // The angle is the second number; the detector it belongs to follows from the order of the
    // lines, not from the first number.
    c.positions[static_cast<std::size_t>(k++)] = static_cast<float>(v[1]);
  }
  const char* emsg = " Problems reading Efficiencies values for Detectors in R6 Instrument";
  at = Find(lines, "effic");
  if (at < 0) return Set_Numor_Error(emsg);
  // Runs to the end of the file. Cells that are not listed keep the efficiency 1 from Start, and
  // for a pair listed twice the last value holds.
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < lines.size(); ++i) {
    if (Skipped(lines[i])) continue;
    if (Getnum(body(lines[i]), v, 6) != 3) return Set_Numor_Error(emsg);
    // Detector and cell numbers outside the table are refused, never stored.
    const double d = v[0], cell = v[1];
    // The ranges are tested before the casts, so a huge number is refused without being converted
    // to int.
    if (d < 1 || d > 9 || cell < 1 || cell > 64 || d != static_cast<int>(d) || cell != static_cast<int>(cell))
      return Set_Numor_Error(emsg);
    E(c, static_cast<int>(cell), static_cast<int>(d)) = static_cast<float>(v[2]);
  }
  Deactivate_Negative(c);
  Calibration_Read = true;
}

void Read_Calibration_R52(const std::string& filename, Calibration_Type& c) {
  Begin(c);
  const std::string fn(ftext::Trim(filename));
  // Read directly rather than through Load_Lines, because the first line gives the cell count that
  // sizes the tables.
  units::Text_Line_Reader f(fn);
  if (!f) return Set_Numor_Error(" Problems reading Calibration File: " + fn + ", for R52 Instrument");
  std::string first;
  f.Next(first);
  if (first.size() > 160) first.resize(160);
  const std::size_t a = first.find('('), b = first.find(')');
  std::vector<int> iv;
  const char* nmsg = " Problem reading the number of points of the R52 detector in calibration file: ";
  // The count stands between the first pair of brackets: "(320)" gives 320. A closing bracket
  // ahead of the opening one is refused.
  if (a == std::string::npos || b == std::string::npos || b <= a || !fr::Ints(first.substr(a + 1, b - a - 1), 1, iv))
    return Set_Numor_Error(nmsg + fn);
  const int n = iv[0];
  // A cell count the detector cannot have is refused before any table is made.
  if (n < 1 || n > 100000) return Set_Numor_Error(nmsg + fn);
  Start(c, "R52", n, 1, true);
  // Holds n zeros until the sort below, so a read that fails on the values leaves no order from an
  // earlier file.
  Cell_Order.assign(static_cast<std::size_t>(n), 0);
  // The rest of the file as one free-format stream.
  std::vector<std::string> words;
  std::string l;
  // Reading stops once 2n words are collected; words past that are ignored, also on the last line
  // taken.
  while (f.Next(l) && words.size() < static_cast<std::size_t>(2 * n))
    for (auto& w : fr::Words(l)) words.push_back(w);
  for (int i = 0; i < 2 * n; ++i) {
    double x = 0;
    // Running out of words is treated like a word that is no number, and i tells which half of the
    // data was hit.
    if (static_cast<std::size_t>(i) >= words.size() || !fr::To_Real(words[static_cast<std::size_t>(i)], x))
      return Set_Numor_Error((i < n ? " Problem reading cell positions of R52 detector in calibration file: "
                                    : " Problem reading efficiencies of R52 detector in calibration file: ") + fn);
    // Positions come first, then efficiencies. With n = 3, word i = 4 is the efficiency of
    // detector 4 - 3 + 1 = 2.
    if (i < n) c.positions[static_cast<std::size_t>(i)] = static_cast<float>(x);
    else E(c, 1, i - n + 1) = static_cast<float>(x);
  }
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 1);
  // Sorts cell numbers, counted from 1, by rising position and leaves the tables in file order:
  // positions 30, 10, 20 give 2, 3, 1. The stable sort keeps cells at equal positions in file
  // order.
  std::stable_sort(order.begin(), order.end(), [&](int p, int q) {
    return c.positions[static_cast<std::size_t>(p - 1)] < c.positions[static_cast<std::size_t>(q - 1)];
  });
  Cell_Order = order;
  for (int j = 1; j <= n; ++j) {
    float& e = E(c, 1, j);
    // This reader stores the reciprocal, so 0.5 in the file becomes 2. Cells at zero or below are
    // switched off and keep their value, which also avoids dividing by zero.
    if (e <= 0.0f) A(c, 1, j) = 0;
    else e = 1.0f / e;
  }
  Calibration_Read = true;
}

}  // namespace gemlat
