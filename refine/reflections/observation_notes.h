// What the readers of integrated intensities say of the lines they do not take as written: a
// standard deviation that is no usable one (zero, negative or below 1e-8), which the reader
// replaces by a fixed value, and a reflection given twice, which the cycles would fit twice.
// Every line concerned is named in the listing, with its file, its reflection and what was
// used; the screen shows the first few of each kind and, when there are more, how many.
#pragma once

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace rivano {

class Observation_Notes {
 public:
  // The lines named on the screen of each kind; the listing has them all.
  static constexpr int Screen_Lines = 5;

  // file: the name of the file read; kind: what it is ("integrated intensity file").
  Observation_Notes(std::string file, std::string kind);

  // The deviation `read` of the reflection hkl (propagation vector ivk) at line `line` was
  // replaced by `used`.
  void Sigma_Replaced(int line, const std::array<int, 3>& hkl, int ivk, float read, float used);

  // The reflection of line `line`, with its scale code and the terms of its measurement (the
  // reals read after sigma): one whose indices, propagation vector, code and terms are those
  // of an earlier line is told with both lines.
  void Observation(int line, const std::array<int, 3>& hkl, int ivk, int code, const std::array<float, 6>& terms);

  // The counts of what the screen did not name.
  void Finish();

 private:
  void Tell(std::string_view text, int& count);

  std::string file_;   // the kind and the name
  int sigmas_ = 0, repeated_ = 0;
  using Key = std::tuple<int, int, int, int, int, std::array<float, 6>>;
  std::map<Key, int> first_line_;
};

}  // namespace rivano
