// Shared body of the pattern-library reader targets: the input is a pattern file read
// through Read_Diffraction_Pattern with one format code. The reader either reports a
// failure or returns a pattern whose points lie within its arrays; it never leaves the
// file open.
#pragma once

#include <cmath>
#include <string>

#include "fuzz/fuzz_units.h"
#include "lib/patterns/diffraction_patterns.h"

namespace fuzz {

inline int Read_Library_Pattern(const char* mode, const char* file_name, const std::uint8_t* data,
                                std::size_t size) {
  Quiet_Output();
  const std::string path = Scratch_File(file_name, Text(data, size));
  gemlat::Diffraction_Pattern_Type pat;
  std::string header;
  const bool std_dev = size % 2 == 1;
  gemlat::Read_Diffraction_Pattern(path, pat, mode, &header, std_dev);
  int unit = -1;
  FUZZ_CHECK(!units::Inquire_Name(path, unit));
  FUZZ_CHECK(gemlat::Err_Patterns_Mess.size() == 150);
  if (!gemlat::Err_Patterns) {
    FUZZ_CHECK(pat.npts >= 1);
    FUZZ_CHECK(static_cast<std::size_t>(pat.npts) <= pat.x.size());
    FUZZ_CHECK(pat.y.size() == pat.x.size() && pat.sigma.size() == pat.x.size());
    FUZZ_CHECK(pat.title.size() == 180 && pat.format_label.size() == 20);
    // What a plot of the pattern does with it.
    float lo = pat.y[0];
    for (int i = 0; i < pat.npts; ++i) lo = std::fmin(lo, pat.y[i]);
    (void)lo;
  }
  return 0;
}

}  // namespace fuzz
