// Free-format reading of numbers from a line: values separated by blanks, tabs or commas, as a
// list-directed read takes them. A read asks for a number of values and fails when the line has
// fewer or when one of them is not a number of the kind asked for; text after the values asked
// for is ignored.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace gemlat::free_read {

// The blank- or comma-separated words of a line.
inline std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',' || s[i] == '\r')) ++i;
    std::size_t j = i;
    while (j < s.size() && !(s[j] == ' ' || s[j] == '\t' || s[j] == ',' || s[j] == '\r')) ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

inline bool To_Real(const std::string& w, double& v) {
  if (w.empty()) return false;
  std::string t = w;
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';
  errno = 0;
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return false;
  // strtod takes hexadecimal, "inf" and "nan": a data file does not.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E'))
      return false;
  return std::fabs(v) <= std::numeric_limits<float>::max();
}

inline bool To_Int(const std::string& w, int& v) {
  if (w.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long x = std::strtoll(w.c_str(), &end, 10);
  if (end != w.c_str() + w.size() || errno == ERANGE) return false;
  if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return false;
  v = static_cast<int>(x);
  return true;
}

// Why the last read of Reals or Ints failed ("it ends before value 2", "'x' is no number").
inline std::string& Why() {
  static thread_local std::string why;
  return why;
}

// n reals from the line into out.
inline bool Reals(std::string_view line, std::size_t n, std::vector<float>& out) {
  const auto w = Words(line);
  Why().clear();
  if (w.size() < n) {
    Why() = "it ends before value " + std::to_string(w.size() + 1);
    return false;
  }
  out.assign(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    double v = 0;
    if (!To_Real(w[i], v)) {
      Why() = "value " + std::to_string(i + 1) + ", '" + w[i] + "', is no number";
      return false;
    }
    out[i] = static_cast<float>(v);
  }
  return true;
}

inline bool Ints(std::string_view line, std::size_t n, std::vector<int>& out) {
  const auto w = Words(line);
  Why().clear();
  if (w.size() < n) {
    Why() = "it ends before value " + std::to_string(w.size() + 1);
    return false;
  }
  out.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i)
    if (!To_Int(w[i], out[i])) {
      Why() = "value " + std::to_string(i + 1) + ", '" + w[i] + "', is no whole number";
      return false;
    }
  return true;
}

}  // namespace gemlat::free_read
