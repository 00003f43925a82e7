// The driver of the fuzz targets in the test run: every input file given (or every file
// of the directories given, in name order), then --mutations N deterministic mutations of
// them. The mutations are those a reader of hand-written files meets: bit flips, cut and
// repeated bytes, deleted, repeated and swapped lines, and numbers too large for their
// fields. The same build gives the same inputs on every run.
//
// On a failure the input is printed (escaped) and saved as crash-<target>.bin in the
// working directory, so `fuzz_<target> crash-<target>.bin` repeats it.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Bytes = std::string;

const Bytes* g_current = nullptr;
std::string g_name = "target";

void Dump_Current() {
  static bool done = false;
  if (done || !g_current) return;
  done = true;
  const Bytes& in = *g_current;
  std::fprintf(stderr, "\n==== failing input (%zu bytes):\n", in.size());
  std::string esc;
  for (unsigned char c : in) {
    if (c == '\n') esc += "\\n\n";
    else if (c == '\\') esc += "\\\\";
    else if (c < 32 || c >= 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      esc += b;
    } else esc += static_cast<char>(c);
  }
  std::fprintf(stderr, "%s\n==== end of input\n", esc.c_str());
  std::string file = "crash-" + g_name + ".bin";
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(in.data(), 1, in.size(), f);
    std::fclose(f);
    std::fprintf(stderr, "saved as %s\n", file.c_str());
  }
}

extern "C" void On_Signal(int sig) {
  Dump_Current();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void Run(const Bytes& in) {
  g_current = &in;
  // A copy of exactly the input's size, so that a read past its end is caught.
  std::vector<std::uint8_t> copy(in.begin(), in.end());
  LLVMFuzzerTestOneInput(copy.data(), copy.size());
  g_current = nullptr;
}

// SplitMix64: small, fast and the same everywhere.
struct Rng {
  std::uint64_t s;
  std::uint64_t Next() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t n) { return n ? static_cast<std::size_t>(Next() % n) : 0; }
};

const char* const kTokens[] = {
    "99999999999999999999", "2147483647", "2147483648", "-2147483648", "-2147483649",
    "4294967296", "9223372036854775808", "999999999", "1E38", "3.5E38", "1e999", "-1e-999",
    "1E-45", "NaN", "Inf", "-0", "0", "1/0", "0/0", "/99999999999999999999", "(9999999999)",
    ".", "..", "--", "+-", "**", "1(", "(1)", ")(", ",,", "\"", "'", "!", "#", "\t", " ",
    "\r", "\0", "E15", "E999", "x", "-x", "y-6y", "z", "/", ":", ":R", ":1", ":2", ":H",
};

const char kBytes[] = " ,/()+-.09E*\n\t:'\"!#xyzXYZabcPFIRCL1236";

std::vector<std::pair<std::size_t, std::size_t>> Line_Spans(const Bytes& b) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;   // start, length with its LF
  std::size_t start = 0;
  while (start < b.size()) {
    std::size_t nl = b.find('\n', start);
    std::size_t end = nl == Bytes::npos ? b.size() : nl + 1;
    spans.emplace_back(start, end - start);
    start = end;
  }
  return spans;
}

void Mutate_Once(Bytes& b, Rng& r, const std::vector<Bytes>& seeds) {
  const std::size_t n = b.size();
  switch (r.Below(13)) {
    case 0:   // flip a bit
      if (n) b[r.Below(n)] ^= static_cast<char>(1u << r.Below(8));
      break;
    case 1:   // replace a byte by one that means something to a reader
      if (n) b[r.Below(n)] = kBytes[r.Below(sizeof kBytes - 1)];
      break;
    case 2:   // insert such a byte
      b.insert(b.begin() + static_cast<long>(r.Below(n + 1)), kBytes[r.Below(sizeof kBytes - 1)]);
      break;
    case 3:   // delete a few bytes
      if (n) {
        std::size_t at = r.Below(n);
        b.erase(at, 1 + r.Below(std::min<std::size_t>(8, n - at)));
      }
      break;
    case 4:   // truncate
      b.resize(r.Below(n + 1));
      break;
    case 5:   // insert a token: a huge number, a special value, a separator
    {
      const char* t = kTokens[r.Below(std::size(kTokens))];
      std::size_t len = *t ? std::strlen(t) : 1;
      b.insert(r.Below(n + 1), t, len);
      break;
    }
    case 6:   // replace a run of digits by a huge number
    {
      if (!n) break;
      std::size_t at = r.Below(n);
      std::size_t k = at;
      while (k < n && !(b[k] >= '0' && b[k] <= '9')) ++k;
      if (k == n) break;
      std::size_t e = k;
      while (e < n && b[e] >= '0' && b[e] <= '9') ++e;
      static const char* const huge[] = {"99999999999999999999", "2147483648", "999999999",
                                         "4294967295", "0", "65536"};
      b.replace(k, e - k, huge[r.Below(std::size(huge))]);
      break;
    }
    case 7:   // repeat a line
    case 8:   // delete a line
    case 9:   // swap two lines
    {
      auto spans = Line_Spans(b);
      if (spans.empty()) break;
      auto [s, l] = spans[r.Below(spans.size())];
      Bytes line = b.substr(s, l);
      int op = static_cast<int>(r.Below(3));
      if (op == 0) {
        if (line.empty() || line.back() != '\n') line += '\n';
        std::size_t times = 1 + r.Below(3);
        for (std::size_t t = 0; t < times; ++t) b.insert(s, line);
      } else if (op == 1) {
        b.erase(s, l);
      } else {
        auto [s2, l2] = spans[r.Below(spans.size())];
        if (s2 == s) break;
        Bytes other = b.substr(s2, l2);
        if (s2 > s) {
          b.replace(s2, l2, line);
          b.replace(s, l, other);
        } else {
          b.replace(s, l, other);
          b.replace(s2, l2, line);
        }
      }
      break;
    }
    case 10:   // repeat a piece many times
    {
      if (!n) break;
      std::size_t at = r.Below(n);
      std::size_t len = 1 + r.Below(std::min<std::size_t>(6, n - at));
      Bytes piece = b.substr(at, len);
      std::size_t times = 1 + r.Below(40);
      for (std::size_t t = 0; t < times; ++t) b.insert(at, piece);
      break;
    }
    case 11:   // splice with another seed
    {
      const Bytes& o = seeds[r.Below(seeds.size())];
      std::size_t cut = r.Below(n + 1);
      std::size_t from = r.Below(o.size() + 1);
      b = b.substr(0, cut) + o.substr(from);
      break;
    }
    default:   // change a byte arbitrarily
      if (n) b[r.Below(n)] = static_cast<char>(r.Below(256));
      break;
  }
}

bool Read_File(const std::filesystem::path& p, Bytes& out) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  g_name = std::filesystem::path(argv[0]).filename().string();
  if (g_name.rfind("fuzz_", 0) == 0) g_name = g_name.substr(5);
  long mutations = 0;
  std::uint64_t seed = 1;
  std::vector<std::filesystem::path> files;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--mutations" && k + 1 < argc) {
      mutations = std::strtol(argv[++k], nullptr, 10);
    } else if (a == "--seed" && k + 1 < argc) {
      seed = std::strtoull(argv[++k], nullptr, 10);
    } else if (std::filesystem::is_directory(a)) {
      std::vector<std::filesystem::path> in_dir;
      for (const auto& e : std::filesystem::directory_iterator(a))
        if (e.is_regular_file()) in_dir.push_back(e.path());
      std::sort(in_dir.begin(), in_dir.end());
      files.insert(files.end(), in_dir.begin(), in_dir.end());
    } else {
      files.emplace_back(a);
    }
  }
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(Dump_Current);
  for (int sig : {SIGABRT, SIGSEGV, SIGFPE, SIGBUS, SIGILL}) std::signal(sig, On_Signal);

  std::vector<Bytes> seeds;
  for (const auto& p : files) {
    Bytes b;
    if (!Read_File(p, b)) {
      std::fprintf(stderr, "%s: cannot read %s\n", g_name.c_str(), p.string().c_str());
      return 2;
    }
    seeds.push_back(std::move(b));
  }
  if (seeds.empty()) {
    std::fprintf(stderr, "%s: no inputs\n", g_name.c_str());
    return 2;
  }
  for (const Bytes& s : seeds) Run(s);
  for (long i = 0; i < mutations; ++i) {
    Rng r{seed * 0x100000001B3ull + static_cast<std::uint64_t>(i)};
    Bytes b = seeds[static_cast<std::size_t>(i) % seeds.size()];
    std::size_t steps = 1 + r.Below(4);
    for (std::size_t s = 0; s < steps; ++s) Mutate_Once(b, r, seeds);
    if (b.size() > (1u << 16)) b.resize(1u << 16);
    Run(b);
  }
  std::printf("%s: %zu inputs and %ld mutations ok\n", g_name.c_str(), seeds.size(), mutations);
  return 0;
}
