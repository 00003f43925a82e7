#include "refine/run/numerical_profile.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/run_files.h"

namespace rivano {

namespace {

constexpr int kProfileUnit = 24;

// Free-form values of unit 24, one statement at a time over as many records as it needs
// ("r*v" repeats v). A "/" ends the statement early: the values it leaves unread keep 0.
class Free_Reader {
 public:
  bool Next(std::string& token) {
    while (pending_.empty()) {
      std::string line;
      if (units::Read_Record(kProfileUnit, line) != 0) return false;
      Split(line);
    }
    token = pending_.front();
    pending_.erase(pending_.begin());
    return true;
  }
  // The rest of the current record is not part of the next statement.
  void End_Statement() { pending_.clear(); }

 private:
  void Split(const std::string& line) {
    std::string t;
    for (char c : line) {
      if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
        Push(t);
      } else if (c == '/') {
        Push(t);
        pending_.push_back("/");
        return;
      } else {
        t += c;
      }
    }
    Push(t);
  }
  void Push(std::string& t) {
    if (t.empty()) return;
    const std::size_t star = t.find('*');
    if (star != std::string::npos && star > 0) {
      char* end = nullptr;
      const long r = std::strtol(t.c_str(), &end, 10);
      if (end == t.c_str() + star && r > 0 && r <= 100000) {
        for (long k = 0; k < r; ++k) pending_.push_back(t.substr(star + 1));
        t.clear();
        return;
      }
    }
    pending_.push_back(t);
    t.clear();
  }
  std::vector<std::string> pending_;
};

bool Real(const std::string& t, float& v) {
  std::string s = t;
  for (char& c : s)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  errno = 0;
  const float x = std::strtof(s.c_str(), &end);
  if (s.empty() || end == s.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(x)) return false;
  v = x;
  return true;
}

bool Integer(const std::string& t, int& v) {
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(t.c_str(), &end, 10);
  if (t.empty() || end == t.c_str() || *end != '\0' || errno == ERANGE || x < -2147483647L || x > 2147483647L)
    return false;
  v = static_cast<int>(x);
  return true;
}

// Reads count reals of one statement into out; a "/" leaves the rest unread (0).
bool Statement(Free_Reader& in, std::vector<float>& out, std::size_t count) {
  out.assign(count, 0.0f);
  for (std::size_t k = 0; k < count; ++k) {
    std::string t;
    if (!in.Next(t)) return false;
    if (t == "/") break;
    if (!Real(t, out[k])) return false;
  }
  in.End_Statement();
  return true;
}

void Stop_With(const std::string& text) {
  units::Close(kProfileUnit);
  Write_Screen_Line(text);
  Show_Stop_Warning_Box(text, true);
}

}  // namespace

Numerical_Profile_Table& Numerical_Profile() {
  static Numerical_Profile_Table table;
  return table;
}

void Reset_Numerical_Profile() {
  // Written only when it holds anything: a table no run has read is 30 KB of zero pages,
  // which a write would make the system allocate.
  static_assert(std::is_trivially_copyable_v<Numerical_Profile_Table>);
  static const Numerical_Profile_Table empty{};
  Numerical_Profile_Table& t = Numerical_Profile();
  if (std::memcmp(&t, &empty, sizeof t) != 0) t = empty;
}

void Read_Numerical_Profile(int n) {
  Numerical_Profile_Table& t = Numerical_Profile();
  if (t.Read) return;
  Clear_Open_Error();
  Open_Run_File(20, n);
  if (Run_Files().Open_Error) {
    units::Close(kProfileUnit);
    Show_Stop_Warning_Box(Run_Files().Open_Error_Message, true);
    return;
  }
  const std::string name = Run_Files().Run_File_Name;
  std::string title;
  Free_Reader in;
  int np = 0, nc = 0;
  std::string a, b;
  const bool head = units::Read_Record(kProfileUnit, title) == 0 && in.Next(a) && in.Next(b) && Integer(a, np) &&
                    Integer(b, nc);
  if (!head) {
    Stop_With(" Error reading the numerical profile file: " + name);
    return;
  }
  if (np > kMaxProfilePoints) {
    Stop_With(" => Too many points in numerical profile!");
    return;
  }
  if (nc > kMaxProfileColumns || nc < 1 || np < 1) {
    Stop_With(fortio::Format("(A,I6,A,I6,A)", " => Numerical profile with", np, " points and", nc,
                             " columns (at most 25 columns): ") +
              name);
    return;
  }
  std::vector<float> v;
  if (!Statement(in, v, static_cast<std::size_t>(nc))) {
    Stop_With(" Error reading the numerical profile file: " + name);
    return;
  }
  Numerical_Profile_Table fresh;
  fresh.NP = np;
  fresh.NC = nc;
  for (int c = 0; c < nc; ++c) fresh.Column[static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(c)];
  for (int d = 0; d < np; ++d) {
    if (!Statement(in, v, static_cast<std::size_t>(1 + 2 * nc))) {
      Stop_With(fortio::Format("(A,I4,A)", " Error reading point", d + 1, " of the numerical profile file: ") + name);
      return;
    }
    fresh.X[static_cast<std::size_t>(d)] = v[0];
    for (int c = 0; c < nc; ++c) {
      fresh.Value[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)][0] = v[static_cast<std::size_t>(1 + 2 * c)];
      fresh.Value[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)][1] = v[static_cast<std::size_t>(2 + 2 * c)];
    }
  }
  units::Close(kProfileUnit);
  fresh.Read = true;
  t = fresh;
}

}  // namespace rivano
