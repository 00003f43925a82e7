// Writer of numor files for the tests: blocks of 80-column lines as the instruments write them.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace numor_test {

// Builds a numor file in memory as a list of lines, which Save then writes out. Each block method
// appends a marker line, a line of counts and then its text or data, so the order of calls is the
// order of blocks in the file.
struct Numor_Writer {
  std::vector<std::string> lines;
  void Marker(char c) { lines.push_back(std::string(10, c) + std::string(70, c == 'R' ? 'R' : c)); }
  // Fields are right-aligned in 8 columns, but a value of more than 8 characters widens its field
  // and shifts those after it.
  void Counts(std::vector<long long> f) {
    std::string s;
    char b[32];
    for (long long v : f) {
      std::snprintf(b, sizeof b, "%8lld", v);
      s += b;
    }
    lines.push_back(s);
  }
  void R(int numor, std::vector<std::string> text = {}, int extra = 0) {
    Marker('R');
    Counts({numor, static_cast<long long>(text.size()), extra});
    for (auto& t : text) lines.push_back(t);
  }
  // The first count is the number of characters, not lines: 100 characters give a line of 80 and
  // an unpadded one of 20. The text lines come before the content.
  void A(const std::string& content, std::vector<std::string> text = {}) {
    Marker('A');
    Counts({static_cast<long long>(content.size()), static_cast<long long>(text.size())});
    for (auto& t : text) lines.push_back(t);
    for (std::size_t i = 0; i < content.size(); i += 80) lines.push_back(content.substr(i, 80));
  }
  void S(std::vector<long long> f = {0, 0, 0, 0, 0, 0}) {
    Marker('S');
    Counts(f);
  }
  // Five 16-column values fill 80 columns, so 7 values give lines of 5 and 2. An empty vector
  // leaves just the header with a zero count.
  void F(const std::vector<double>& v, std::vector<std::string> text = {}) {
    Marker('F');
    Counts({static_cast<long long>(v.size()), static_cast<long long>(text.size())});
    for (auto& t : text) lines.push_back(t);
    char b[32];
    for (std::size_t i = 0; i < v.size(); i += 5) {
      std::string s;
      for (std::size_t k = i; k < v.size() && k < i + 5; ++k) {
        std::snprintf(b, sizeof b, "%16.8E", v[k]);
        s += b;
      }
      lines.push_back(s);
    }
  }
  void Ints(char kind, const std::vector<long long>& v, std::vector<std::string> text = {}) {
    Marker(kind);
    Counts({static_cast<long long>(v.size()), static_cast<long long>(text.size())});
    for (auto& t : text) lines.push_back(t);
    // Both layouts fill 80 columns: ten fields of 8 for 'I', eight fields of 10 for any other
    // kind. Changing one number means changing its partner too.
    const std::size_t k = kind == 'I' ? 10 : 8;
    const int w = kind == 'I' ? 8 : 10;
    char b[32];
    for (std::size_t i = 0; i < v.size(); i += k) {
      std::string s;
      for (std::size_t q = i; q < v.size() && q < i + k; ++q) {
        std::snprintf(b, sizeof b, "%*lld", w, v[q]);
        s += b;
      }
      lines.push_back(s);
    }
  }
  void I(const std::vector<long long>& v) { Ints('I', v); }
  void J(const std::vector<long long>& v) { Ints('J', v); }
  // Binary mode keeps each line ending a single '\n' on every platform. The list is left intact,
  // so more blocks can be added and saved again.
  void Save(const std::string& path) const {
    std::ofstream f(path, std::ios::binary);
    for (auto& l : lines) f << l << '\n';
  }
};

}  // namespace numor_test
