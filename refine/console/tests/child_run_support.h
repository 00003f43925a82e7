// Helpers of the tests that run rivanoc as a child process: reading a whole file, starting a
// program from an argument vector in a folder (standard input /dev/null, standard output and
// error to console.txt), waiting for it, reading the refined parameters of a listing, and a
// folder of its own for each test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace console_tests {

// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A test (of the gtest base Base) in a folder of its own under the temporary folder, named
// from the prefix, the test's name and the process, made empty before the test and removed
// after it unless the test failed (the files are then left to look at).
template <class Base = ::testing::Test>
class In_Own_Folder : public Base {
 protected:
  explicit In_Own_Folder(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    dir_ = std::filesystem::temp_directory_path() / (prefix_ + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file without the lines that carry the date, the time or the run's duration: what two
// runs of one job must write alike.
inline std::string Without_Clock(const std::filesystem::path& path) {
  std::istringstream in(Slurp(path));
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.find("Time") == std::string::npos && line.find("minutes") == std::string::npos) out += line + "\n";
  return out;
}

// Starts `program` (rivanoc by default) in `dir` with the given arguments; its output goes to
// `log` (console.txt in dir by default), its standard error there too or to err_log.
inline pid_t Start(const std::filesystem::path& dir, const std::vector<std::string>& args,
                   const std::string& program = RIVANOC_PATH, const std::filesystem::path& log = {},
                   const std::filesystem::path& err_log = {}) {
  const std::string out = (log.empty() ? dir / "console.txt" : log).string();
  const std::string err = err_log.string();
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (auto& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = err.empty() ? o : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  return pid;
}

// The exit status of a child, 128 + the signal that ended it, or -1 (no child started).
inline int Wait(pid_t pid) {
  int st = 0;
  if (pid <= 0 || waitpid(pid, &st, 0) != pid) return -1;
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

// The number after `key` on each line of a text that holds it, in order.
inline std::vector<double> Values_After(const std::string& text, const std::string& key) {
  std::vector<double> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    const std::size_t at = l.find(key);
    if (at == std::string::npos) continue;
    std::istringstream v(l.substr(at + key.size()));
    double x = 0.0;
    if (v >> x) out.push_back(x);
  }
  return out;
}

// The value that least squares weighted by the observed counts (w = 1/y, the weights of the
// examples and the cases) reach for a background level whose true value is `level`: one count
// below it. The minimum of sum (y - f)^2 / y over Poisson counts of mean m lies at their
// harmonic mean, m - 1 to first order, so every fitted count comes out about one low; the
// constant term of a polynomial background and each height of a background given by points
// take it up (4 deviations of that term in the X-ray example, whose background is 150 counts).
inline double Counting_Level(double level) { return level - 1.0; }

// Final values and deviations of the refined parameters, by parameter number, from the list
// at the end of the listing.
struct Refined {
  double value = 0.0, sigma = 0.0;
};
inline std::vector<Refined> Refined_Parameters(const std::string& listing) {
  // " ->  Parameter number    k : " + name (20 characters) + value + "( +/-" + sigma + " )"
  std::vector<Refined> out;
  std::istringstream in(listing);
  std::string l;
  while (std::getline(in, l)) {
    const std::size_t at = l.find("->  Parameter number");
    const std::size_t colon = at == std::string::npos ? at : l.find(" : ", at);
    if (colon == std::string::npos || l.size() < colon + 23) continue;
    std::size_t k = 0;
    std::istringstream number(l.substr(at + 20, colon - at - 20));
    const std::string rest = l.substr(colon + 23);
    const std::size_t pm = rest.find("( +/-");
    if (pm == std::string::npos) continue;
    std::istringstream value(rest.substr(0, pm)), sigma(rest.substr(pm + 5));
    Refined r;
    if (!(number >> k) || k == 0 || !(value >> r.value) || !(sigma >> r.sigma)) continue;
    if (out.size() < k) out.resize(k);
    out[k - 1] = r;
  }
  return out;
}

// The largest move of a refined value from one run's end to the next's, in deviations of the
// first.
inline double Largest_Move(const std::vector<Refined>& a, const std::vector<Refined>& b) {
  double worst = 0.0;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
    if (a[k].sigma > 0.0) worst = std::max(worst, std::abs(b[k].value - a[k].value) / a[k].sigma);
  return worst;
}

// Chi2 over all non-excluded points, from the last block of reliability factors of a summary
// (-1 when it has none).
inline double Chi2_Of_All_Points(const std::string& summary) {
  const std::size_t block = summary.rfind("RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS");
  if (block == std::string::npos) return -1.0;
  const std::size_t dof_at = summary.find("N-P+C:", block), sigma_at = summary.find("N-sigma of the GoF:", block);
  if (dof_at == std::string::npos || sigma_at == std::string::npos) return -1.0;
  const double dof = std::stod(summary.substr(dof_at + 6, 12)), n_sigma = std::stod(summary.substr(sigma_at + 19, 14));
  return dof > 0.0 ? 1.0 + n_sigma * std::sqrt(2.0 / dof) : -1.0;
}

// A control file with the value on the line after the comment line that begins with `head`
// set: field `field` (from 0) to `value`, the fields separated by blanks and laid out again
// right-aligned in their old widths.
inline std::string With_Field(const std::string& text, const std::string& head, int field, const std::string& value) {
  std::vector<std::string> lines = Lines(text);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind(head, 0) != 0) continue;
    std::string& l = lines[i + 1];
    std::vector<std::pair<std::size_t, std::size_t>> spans;   // begin, end of each field
    for (std::size_t p = 0; p < l.size();) {
      while (p < l.size() && l[p] == ' ') ++p;
      const std::size_t b = p;
      while (p < l.size() && l[p] != ' ') ++p;
      if (p > b) spans.emplace_back(b, p);
    }
    if (field >= static_cast<int>(spans.size())) break;
    const auto [b, e] = spans[static_cast<std::size_t>(field)];
    const std::size_t start = field == 0 ? 0 : spans[static_cast<std::size_t>(field - 1)].second;
    const std::size_t width = e - start;
    std::string put = value;
    if (put.size() + 1 < width) put = std::string(width - put.size(), ' ') + put;
    else put = " " + put;
    l = l.substr(0, start) + put + l.substr(e);
    break;
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace console_tests
