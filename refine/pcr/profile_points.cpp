/*
 * Loads the profile-points file named for a pattern into one state object shared by the whole run,
 * replacing the label, profiles and sums of an earlier read. Lines are drawn through one counting
 * source, whether for a header, a list of values that spans lines or a row of intensities, so a
 * fault can name the line where reading stopped. Highest_Point alone outlives a read, until
 * Reset_Profile_Points clears it.
 */
#include "refine/pcr/profile_points.h"

#include <algorithm>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "refine/base/read_notes.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"

namespace rivano {
namespace {

// The lines of the file for list-directed reads that may span lines.
class Line_Source : public fortio::Record_Source {
 public:
  explicit Line_Source(units::Text_Line_Reader& in) : in_(in) {}
  bool Next(std::string& record) override {
    // Counted only once a line is delivered, so line stays 0 for a file with nothing in it.
    if (!in_.Next(record)) return false;
    ++line;
    return true;
  }
  long long line = 0;   // the lines read

 private:
  units::Text_Line_Reader& in_;
};

}  // namespace

Profile_Points_State& Profile_Points() {
  static Profile_Points_State s;
  return s;
}

void Reset_Profile_Points() { Profile_Points() = Profile_Points_State{}; }

bool Read_Profile_Points_File(int q) {
  Profile_Points_State& st = Profile_Points();
  const std::string name(ftext::Trim(pcr::Files(q).Profile_Points_Name));
  const std::string path = name.find('.') != std::string::npos ? name : name + ".spr";
  const std::string head = " Error reading the profile intensity file: " + path;
  auto fault = [&] {
    Set_Pcr_Error({head});
    return false;
  };
  units::Text_Line_Reader in(path);
  if (name.empty() || !in) return fault();
  Line_Source src(in);
  // A line that does not read, or the file ending early, is told with the line and why.
  auto fault_at = [&](const std::string& why) {
    Set_Pcr_Error({head, " => line " + std::to_string(src.line) + " of " + path + ": " + why});
    return false;
  };
  // The caller's phrase brings its own verb, as " missing" is appended to it; it is not used when
  // no line was read.
  auto ends = [&](const std::string& missing) {
    Set_Pcr_Error({head, src.line == 0 ? " => the file " + path + " is empty"
                                       : " => the file " + path + " ends after line " + std::to_string(src.line) + ": " +
                                             missing + " missing"});
    return false;
  };
  std::string l;
  if (!src.Next(l)) return ends("");              // title
  if (!src.Next(l)) return ends("the count of profiles and the highest point are");
  l = ftext::Fixed(l, 80);
  int count = 0, highest = 0;
  if (const fortio::Status rs = fortio::Read_List(l, count, highest); !rs.ok() || count < 0) {
    // The count of profiles and the highest point, told with the line and why.
    return fault_at("the count of profiles and the highest point cannot be read (" +
                    (rs.ok() ? std::string("the count is negative") : Read_Failure_Why(rs, 2)) + ")");
  }
  // The first nonzero value holds for later reads too, so a second file's own limit is ignored
  // until the state is reset.
  if (st.Highest_Point == 0) st.Highest_Point = highest;
  {
    // Must come before the heading lines are read, which overwrite l. A second line "3 250 abc"
    // gives the label "abc"; "3 250" alone gives "250".
    const std::string t(ftext::Trim(l));
    const std::size_t b = t.find_last_of(' ');
    st.Label = ftext::Fixed(b == std::string::npos ? t : t.substr(b + 1), 6);
  }
  // A fault from here on leaves the profiles read so far in the state, with Mean still 0.
  st.Profiles.clear();
  st.Total = st.Mean = 0.0f;
  if (!src.Next(l) || !src.Next(l)) return ends("the two heading lines before the profiles are");
  const int max_point = Dims().Dimension_Limits.MaxPOINT;
  float sum2 = 0.0f;
  for (int k = 0; k < count; ++k) {
    int u1 = 0, u2 = 0, first = 0, last = 0;
    Profile_Point_Record r;
    fortio::Targets t(u1, u2, first, last, r.Value1, r.Value2, r.Value3, r.Value4, r.Value5);
    // The nine values may run over several lines; an end of file at the first item means the
    // profile is absent, not cut short.
    if (const fortio::Status rs = fortio::Read_List_Each_Records(src, t.view()); !rs.ok()) {
      // The profile's values, told with the line the read stopped on and why.
      if (rs.end_of_file() && rs.item == 1) return ends("profile " + std::to_string(k + 1) + " of " + std::to_string(count) + " is");
      return fault_at("profile " + std::to_string(k + 1) + " cannot be read (" + Read_Failure_Why(rs, 9) + ")");
    }
    // Tested before the range check, so a profile past the limit ends the read successfully and
    // the rest of the file is not looked at.
    if (last > st.Highest_Point) break;   // the list ends before this profile
    // A stretch must lie inside the point array.
    if (first < 1 || last < first || last > max_point)
      return fault_at("profile " + std::to_string(k + 1) + " runs over the points " + std::to_string(first) + " to " +
                      std::to_string(last) + ", which do not lie within the points 1 to " + std::to_string(max_point));
    // With points 101 to 110 and max_point 1000, N is 10, Last_Top 891 and First_Top 900: counted
    // from the top, the order of the ends is reversed.
    r.N = last - first + 1;
    r.First = first;
    r.Last = last;
    r.Last_Top = std::max(1, max_point - last + 1);
    r.First_Top = std::max(1, max_point - first + 1);
    r.Intensity.assign(static_cast<std::size_t>(r.N), 0.0f);
    // Eight values to a line after 24 skipped columns; N = 10 takes two lines, of 8 and 2 values.
    for (int i = 0; i < r.N; i += 8) {
      if (!src.Next(l)) return ends("the intensities of profile " + std::to_string(k + 1) + " are");
      const int n = std::min(8, r.N - i);
      std::vector<float> v(static_cast<std::size_t>(n), 0.0f);
      if (const fortio::Status rs = fortio::Read(l, "(24X,8F12.4)", v); !rs.ok())
        return fault_at("the intensities of profile " + std::to_string(k + 1) + " cannot be read (" +
                        Read_Failure_Why(rs, static_cast<std::size_t>(n)) + ")");
      std::copy(v.begin(), v.end(), r.Intensity.begin() + i);
    }
    st.Total += r.Value1;
    sum2 += r.Value2;
    st.Profiles.push_back(std::move(r));
  }
  // The mean over the profiles kept.
  st.Mean = st.Profiles.empty() ? 0.0f : sum2 / static_cast<float>(st.Profiles.size());
  return true;
}

}  // namespace rivano
