#include "refine/run/numerical_profile.h"

#include <cstring>
#include <string>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/run_files.h"

namespace rivano {

namespace {

constexpr int kProfileUnit = 24;

// The records of unit 24 for list-directed reads, one statement at a time over as many
// records as it needs. The records of a statement can be kept and read again: the head's
// statement is read once for the counts, then again with the values of the columns they size.
class Profile_Records : public fortio::Record_Source {
 public:
  bool Next(std::string& record) override {
    if (pos_ < kept_.size()) {
      line = kept_[pos_].first;
      record = kept_[pos_++].second;
      return true;
    }
    if (units::Read_Record(kProfileUnit, record) != 0) return false;
    line = units::Line_Reached(kProfileUnit);
    if (keeping_) {
      kept_.emplace_back(line, record);
      pos_ = kept_.size();
    }
    return true;
  }
  void Keep() {
    kept_.clear();
    pos_ = 0;
    keeping_ = true;
  }
  void Replay() {
    pos_ = 0;
    keeping_ = false;
  }
  void Forget() {
    kept_.clear();
    pos_ = 0;
    keeping_ = false;
  }
  long long line = 0;   // the line of the last record given

 private:
  std::vector<std::pair<long long, std::string>> kept_;
  std::size_t pos_ = 0;
  bool keeping_ = false;
};

// Why a statement of values did not read, for the run's words: the line it stopped on and why,
// or where the file ended and the value it ended before.
std::string Where(const std::string& name, const Profile_Records& in, const fortio::Status& st, std::size_t wanted) {
  const Read_Failure_Place at = Read_Failure_At(name, in.line, units::Line_Reached(kProfileUnit), st, wanted);
  return at.where + ": " + at.why;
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
  Profile_Records in;
  int np = 0, nc = 0;
  const auto fail = [&](const std::string& what, const fortio::Status& st, std::size_t wanted) {
    Write_Stop_Detail(" => " + Where(name, in, st, wanted) + " (" + what + ")");
    Stop_With(" Error reading the numerical profile file: " + name);
  };
  if (units::Read_Record(kProfileUnit, title) != 0) {
    Write_Stop_Detail(" => " + File_Ends(name, 0) + " (the title, the number of points and of columns)");
    Stop_With(" Error reading the numerical profile file: " + name);
    return;
  }
  in.Keep();
  {
    fortio::Targets head(np, nc);
    if (const fortio::Status st = fortio::Read_List_Each_Records(in, head.view()); !st.ok()) {
      fail("the number of points and of columns", st, 2);
      return;
    }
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
  Numerical_Profile_Table fresh;
  fresh.NP = np;
  fresh.NC = nc;
  fortio::List_Rest rest;
  {
    // The head again, with its columns: one statement.
    in.Replay();
    fortio::Targets head(np, nc);
    head.Add(std::span<float>(fresh.Column.data(), static_cast<std::size_t>(nc)));
    const fortio::Status st = fortio::Read_List_Each_Records(in, head.view(), &rest);
    in.Forget();
    if (!st.ok()) {
      fail("the head: the numbers of points and columns and a value for each column", st, 2 + static_cast<std::size_t>(nc));
      return;
    }
    Note_List_Rest(name, in.line, rest);
  }
  std::vector<float> v(static_cast<std::size_t>(1 + 2 * nc));
  for (int d = 0; d < np; ++d) {
    fortio::Targets point;
    point.Add(std::span<float>(v));
    const fortio::Status st = fortio::Read_List_Each_Records(in, point.view(), &rest);
    if (!st.ok()) {
      Write_Stop_Detail(" => " + Where(name, in, st, v.size()) + fortio::Format("(A,I0,A)", " (point ", d + 1, ")"));
      Stop_With(fortio::Format("(A,I4,A)", " Error reading point", d + 1, " of the numerical profile file: ") + name);
      return;
    }
    Note_List_Rest(name, in.line, rest);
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
