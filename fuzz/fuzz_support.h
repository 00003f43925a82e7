// Shared pieces of the fuzz targets.
//
// A target defines LLVMFuzzerTestOneInput and is linked either with libFuzzer (make fuzz)
// or with replay_main.cpp, which runs the committed corpus and a fixed set of
// deterministic mutations of it (make test). Targets check what callers rely on with
// FUZZ_CHECK, which reports and aborts, so both drivers keep the failing input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/line_text.h"

#define FUZZ_CHECK(cond)                                                                   \
  do {                                                                                     \
    if (!(cond)) ::fuzz::Check_Failed(#cond, __FILE__, __LINE__, "");                      \
  } while (0)
#define FUZZ_CHECK_MSG(cond, msg)                                                          \
  do {                                                                                     \
    if (!(cond)) ::fuzz::Check_Failed(#cond, __FILE__, __LINE__, std::string(msg));        \
  } while (0)

namespace fuzz {

[[noreturn]] inline void Check_Failed(const char* cond, const char* file, int line,
                                      const std::string& msg) {
  std::fprintf(stderr, "fuzz check failed: %s at %s:%d %s\n", cond, file, line, msg.c_str());
  std::abort();
}

// The input as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input split into lines as the units split a file (LF, CR LF or a lone CR ends a
// line), so that lines given in memory and the same lines read from a file agree.
inline std::vector<std::string> Lines(std::string_view text, std::size_t max_lines = 64) {
  std::vector<std::string> out = ftext::Text_Lines(text);
  if (out.size() > max_lines) out.resize(max_lines);
  return out;
}

// Every number of a text that strtod reads, in order; what it cannot read is skipped a
// character at a time.
inline std::vector<double> Numbers(const std::string& text) {
  std::vector<double> v;
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    if (end == p) {
      ++p;
      continue;
    }
    v.push_back(x);
    p = end;
  }
  return v;
}

// A directory of its own for files a target writes (removed at exit).
const std::string& Scratch_Dir();

}  // namespace fuzz
