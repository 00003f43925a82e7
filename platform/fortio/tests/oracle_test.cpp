// Differential test against the GNU Fortran run time.
//
// tests/data/oracle_cases.txt lists (format, values) write cases and (format, records)
// read cases; tests/data/oracle_expected.txt is what tests/oracle/oracle.f90 printed for
// them when compiled with gfortran (tests/oracle/regenerate.sh rebuilds both). Every case
// is run through fortio and printed the same way, and the two texts are compared case by
// case. A second test compiles the oracle afresh when gfortran is on PATH and compares
// with its live output.
//
// Where the suite's rule for numbers (number_rule.h) refuses a numeric field that the run
// time takes (a sign or a point alone, a blank inside the number, a tab, a comma, an exponent
// without its letter, NaN, a value beyond the variable), fortio refuses it naming the field:
// such a case must be a refusal whose field, taken from the record, the rule refuses (checked
// here apart from the reader). List-directed cases are read as the run time reads what a user
// types, and again as a file's records: the list syntax the same (blanks, commas and record
// ends between values, repeat counts, nulls, a slash), each number by the rule, so that a
// case reads to the run time's values or is refused naming a token the rule refuses.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"

extern char** environ;

namespace {

using fortio::Status;

std::vector<std::string> Split_Tabs(const std::string& line) {
  std::vector<std::string> f;
  std::size_t p = 0;
  for (;;) {
    std::size_t q = line.find('\t', p);
    if (q == std::string::npos) {
      f.push_back(line.substr(p));
      break;
    }
    f.push_back(line.substr(p, q - p));
    p = q + 1;
  }
  return f;
}

std::string Rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> Read_Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string First_Line(const std::string& s) { return s.substr(0, s.find('\n')); }

std::string Report(const Status& st) {
  if (st.ok()) return "! 0\n";
  int ios = st.iostat == Status::IOSTAT_BAD_FORMAT ? 5006 : st.iostat;   // the GNU code for format errors
  return "! " + std::to_string(ios) + " " + Rtrim(First_Line(st.message)) + "\n";
}

std::pair<double, double> Two(const std::string& s) {
  std::size_t c = s.find(',');
  return {std::strtod(s.substr(0, c).c_str(), nullptr), std::strtod(s.substr(c + 1).c_str(), nullptr)};
}
std::pair<float, float> Two_F(const std::string& s) {
  std::size_t c = s.find(',');
  return {std::strtof(s.substr(0, c).c_str(), nullptr), std::strtof(s.substr(c + 1).c_str(), nullptr)};
}

std::string Run_Write(const std::vector<std::string>& f) {
  const char t = f[1][0];
  const std::string& fmt = f[2];
  std::vector<std::string> vals(f.begin() + 3, f.end());
  fortio::Items items;
  std::vector<std::string> chars;
  std::size_t clen = 1;
  for (const auto& v : vals) clen = std::max(clen, Rtrim(v).size());
  for (const auto& v : vals) {
    switch (t) {
      case 'i': items.Add(static_cast<int>(std::strtol(v.c_str(), nullptr, 10))); break;
      case 'j': items.Add(static_cast<long long>(std::strtoll(v.c_str(), nullptr, 10))); break;
      case 'r': items.Add(std::strtof(v.c_str(), nullptr)); break;
      case 'd': items.Add(std::strtod(v.c_str(), nullptr)); break;
      case 'l': items.Add(v[0] == 'T'); break;
      case 'z': {
        auto [a, b] = Two_F(v);
        items.Add(std::complex<float>(a, b));
        break;
      }
      case 'w': {
        auto [a, b] = Two(v);
        items.Add(std::complex<double>(a, b));
        break;
      }
      case 'c': {
        std::string s = Rtrim(v);
        s.resize(clen, ' ');
        chars.push_back(s);
        break;
      }
    }
  }
  for (const auto& s : chars) items.Add(std::string_view(s));
  Status st;
  std::vector<std::string> recs;
  if (fmt == "*") recs = fortio::Write_List_Records(items.view());
  else recs = fortio::Write_Records(fmt, items.view(), &st);
  std::string out;
  if (st.ok())
    for (const auto& r : recs) out += "> " + r + "<\n";
  return out + Report(st);
}

std::string Hex32(float x) {
  std::uint32_t u;
  std::memcpy(&u, &x, 4);
  char b[16];
  std::snprintf(b, sizeof b, "%08X", u);
  return b;
}
std::string Hex64(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, 8);
  char b[24];
  std::snprintf(b, sizeof b, "%016llX", static_cast<unsigned long long>(u));
  return b;
}

// The status of the last read case, for a refusal by the rule.
Status& Last_Refusal() {
  static Status st;
  return st;
}

// Whether the refusal of a read case is the rule's: a formatted read refused with the
// columns of its field, the field's text in one of the case's records, and that text one the
// rule refuses whatever the format (a tab, a comma, a blank inside the number, or a number
// that is no number, no finite one or beyond a 4-byte real by number_rule.h). A BZ format
// makes blanks zeros: no such case is counted here.
bool Refused_By_The_Rule(const std::vector<std::string>& f, const Status& st) {
  if (st.iostat != Status::IOSTAT_BAD_VALUE || st.column <= 0 || f[4] == "*") return false;
  const std::size_t q = st.message.find('\'');
  const std::size_t e = st.message.rfind('\'');
  if (q == std::string::npos || e <= q) return false;
  std::string field = st.message.substr(q + 1, e - q - 1);
  for (std::size_t at; (at = field.find("<TAB>")) != std::string::npos;) field.replace(at, 5, "\t");
  bool in_record = false;
  const std::string shown = Rtrim(field);   // the record's blanks after its end are the field's too
  for (std::size_t k = 5; k < f.size(); ++k)
    in_record = in_record || Rtrim(f[k]).compare(static_cast<std::size_t>(st.column - 1), shown.size(), shown) == 0;
  if (!in_record) return false;
  if (field.find_first_of("\t,") != std::string::npos) return true;
  const std::size_t b = field.find_first_not_of(' '), l = field.find_last_not_of(' ');
  if (b == std::string::npos) return false;   // a blank field is 0
  const std::string number = field.substr(b, l - b + 1);
  if (number.find(' ') != std::string::npos) return true;
  double v = 0;
  if (fortio::Read_Real_Token(number, true, v) != fortio::Number_Verdict::Number) return true;
  // An exponent without a point in a descriptor of implied decimals (Fw.d, d > 0).
  return number.find('.') == std::string::npos && number.find_first_of("EeDd") != std::string::npos &&
         st.message.find("has an exponent but no point") != std::string::npos;
}

// A read case: as the run time reads what a user types (fortran_list), or as the numbers
// of a file are read (the list syntax with the rule's numbers).
std::string Run_Read(const std::vector<std::string>& f, bool fortran_list = true) {
  const char t = f[1][0];
  const int n = std::atoi(f[2].c_str());
  const std::size_t len = static_cast<std::size_t>(std::atoi(f[3].c_str()));
  const std::string& fmt = f[4];
  std::vector<std::string> recs;
  for (std::size_t k = 5; k < f.size(); ++k) recs.push_back(Rtrim(f[k]));
  std::vector<int> iv(n, -999);
  std::vector<long long> jv(n, -999);
  std::vector<float> rv(n, -999.0f);
  std::vector<double> dv(n, -999.0);
  std::vector<char> lv(n, 0);
  std::vector<bool*> dummy;
  std::vector<std::complex<float>> zv(n, {-999.0f, -999.0f});
  std::vector<std::complex<double>> wv(n, {-999.0, -999.0});
  std::vector<std::string> cv(n, std::string(len, '#'));
  bool lb[64] = {};
  fortio::Targets targets;
  for (int k = 0; k < n; ++k) {
    switch (t) {
      case 'i': targets.Add(iv[k]); break;
      case 'j': targets.Add(jv[k]); break;
      case 'r': targets.Add(rv[k]); break;
      case 'd': targets.Add(dv[k]); break;
      case 'l': targets.Add(lb[k]); break;
      case 'z': targets.Add(zv[k]); break;
      case 'w': targets.Add(wv[k]); break;
      case 'c': targets.Add(fortio::Chars{cv[k], len}); break;
    }
  }
  fortio::String_Source src(recs);
  src.As_File();   // the oracle reads its records from a file
  src.As_Fortran_List(fortran_list);
  Status st = fmt == "*" ? fortio::Read_List_Records(src, targets.view())
                         : fortio::Read_Records(src, fmt, targets.view());
  Last_Refusal() = st;
  std::string out;
  for (int k = 0; k < n; ++k) {
    out += "= ";
    switch (t) {
      case 'i': out += std::to_string(iv[k]); break;
      case 'j': out += std::to_string(jv[k]); break;
      case 'r': out += Hex32(rv[k]); break;
      case 'd': out += Hex64(dv[k]); break;
      case 'l': out += lb[k] ? "T" : "F"; break;
      case 'z': out += Hex32(zv[k].real()) + " " + Hex32(zv[k].imag()); break;
      case 'w': out += Hex64(wv[k].real()) + " " + Hex64(wv[k].imag()); break;
      case 'c': out += "[" + cv[k] + "]"; break;
    }
    out += "\n";
  }
  return out + Report(st);
}

// The expected text of each case, keyed by case number.
std::map<int, std::string> Expected_Blocks(const std::vector<std::string>& lines) {
  std::map<int, std::string> blocks;
  int current = 0;
  for (const auto& l : lines) {
    if (l.rfind("@ ", 0) == 0) {
      current = std::atoi(l.c_str() + 2);
      blocks[current];
      continue;
    }
    if (l.rfind("! ", 0) == 0) {
      blocks[current] += Rtrim(l) + "\n";
    } else {
      blocks[current] += l + "\n";
    }
  }
  return blocks;
}

void Compare_All(const std::vector<std::string>& case_lines, const std::vector<std::string>& expected_lines) {
  auto expected = Expected_Blocks(expected_lines);
  int number = 0, failures = 0, by_rule = 0, list_cases = 0, list_by_rule = 0;
  for (const auto& line : case_lines) {
    if (line.empty() || line[0] == '#') continue;
    ++number;
    auto f = Split_Tabs(line);
    std::string got = f[0] == "W" ? Run_Write(f) : Run_Read(f);
    auto it = expected.find(number);
    ASSERT_NE(it, expected.end()) << "case " << number << " missing from the expected output";
    if (got != it->second && f[0] != "W" && Refused_By_The_Rule(f, Last_Refusal()) &&
        it->second.find("! 0\n") != std::string::npos && fortio::Check_Format(f[4])) {
      ++by_rule;   // the run time takes it, the rule refuses it
      continue;
    }
    if (got != it->second) {
      ++failures;
      if (failures <= 40) ADD_FAILURE() << "case " << number << ": " << line << "\nfortio:\n" << got << "gfortran:\n" << it->second;
    }
    if (f[0] == "R" && f[4] == "*") {
      // The same records as a file's: the values the run time reads, or a refusal of a token
      // the rule refuses (a semicolon is no separator of a file's values: in the standard it
      // parts values only where the decimal mark is a comma).
      ++list_cases;
      const std::string as_file = Run_Read(f, false);
      if (as_file == it->second) continue;
      const Status& st = Last_Refusal();
      const std::string detail(fortio::Refusal_Detail(st));
      const std::size_t q = detail.find('\'');
      const std::size_t e = detail.find('\'', q + 1);
      std::string token = q == std::string::npos || e == std::string::npos ? std::string() : detail.substr(q + 1, e - q - 1);
      double v = 0;
      std::int64_t iv = 0;
      const bool refused = st.iostat == Status::IOSTAT_BAD_VALUE && !token.empty() &&
                           line.find(token) != std::string::npos &&
                           (f[1] == "i" || f[1] == "j" ? fortio::Read_Integer_Token(token, iv, f[1] == "i" ? 4 : 8)
                                                       : fortio::Read_Real_Token(token, f[1] == "r" || f[1] == "z", v)) !=
                               fortio::Number_Verdict::Number;
      if (refused) {
        ++list_by_rule;
        continue;
      }
      ++failures;
      if (failures <= 40)
        ADD_FAILURE() << "case " << number << " as a file's records: " << line << "\nfortio:\n" << as_file << "gfortran:\n" << it->second;
    }
  }
  EXPECT_GT(list_cases, 200);
  EXPECT_GT(list_by_rule, 0);
  EXPECT_LT(list_by_rule, list_cases / 4);
  EXPECT_EQ(failures, 0) << "of " << number << " cases";
  EXPECT_GT(number, 1000);
  EXPECT_GT(by_rule, 0) << "no case of a field the rule refuses";   // the table holds such fields
  EXPECT_LT(by_rule, number / 10);
}

const std::string kData = RVS_TEST_DATA;

TEST(Oracle, CommittedFixture) {
  auto cases = Read_Lines(kData + "/oracle_cases.txt");
  auto expected = Read_Lines(kData + "/oracle_expected.txt");
  ASSERT_FALSE(cases.empty());
  ASSERT_FALSE(expected.empty());
  Compare_All(cases, expected);
}

// Runs a program from an argument vector, standard output to a file; the exit status.
int Run_Program(const std::vector<std::string>& argv, const std::string& out_path) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!out_path.empty())
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool On_Path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (dir.empty()) continue;
    std::string p = dir + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return true;
  }
  return false;
}

TEST(Oracle, LiveGfortran) {
  if (!On_Path("gfortran")) GTEST_SKIP() << "gfortran is not on PATH";
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("fortio_oracle_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string exe = (dir / "oracle").string();
  std::string src = std::string(RVS_SOURCE_DIR) + "/platform/fortio/tests/oracle/oracle.f90";
  ASSERT_EQ(Run_Program({"gfortran", "-O0", "-ffree-line-length-none", "-J", dir.string(), "-o", exe, src}, ""), 0);
  std::string out = (dir / "expected.txt").string();
  ASSERT_EQ(Run_Program({exe, kData + "/oracle_cases.txt"}, out), 0);
  auto cases = Read_Lines(kData + "/oracle_cases.txt");
  auto expected = Read_Lines(out);
  fs::remove_all(dir);
  Compare_All(cases, expected);
}

}  // namespace
