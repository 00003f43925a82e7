// Counting and reading the data blocks of the instrument count formats.
#include "lib/patterns/fixed_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/fortio/number_rule.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

// True when the first word of the line reads as a finite number.
bool Starts_With_Number(std::string_view line) {
  float x = 0.0f;
  return fortio::Read_List(line, x).ok() && std::isfinite(x);
}

}  // namespace

long long Free_Value_Count(std::string_view line) { return static_cast<long long>(fortio::Count_List_Values(line)); }

long long Fixed_Fields(std::string_view line, int first, int width) {
  const std::size_t last = line.find_last_not_of(" \t\r");
  if (last == std::string_view::npos || width < 1) return 0;
  const long long from = std::max(first, 1) - 1;
  const long long p = static_cast<long long>(last);
  return p < from ? 0 : (p - from) / width + 1;
}

namespace {

bool Finite_Targets(std::span<const fortio::Target> targets) {
  for (const fortio::Target& t : targets) {
    if (t.kind == fortio::Kind::Real4 && !std::isfinite(*static_cast<const float*>(t.p))) return false;
    if (t.kind == fortio::Kind::Real8 && !std::isfinite(*static_cast<const double*>(t.p))) return false;
  }
  return true;
}

// The first point of a line that cannot be read through fmt: the line read again with the
// targets of its first k points for k = 1, 2, ... (the format stops where its targets end);
// why: what the rule for numbers says of its field, when it says something.
long long First_Bad_Point(const std::string& line, long long from, long long need, std::string_view fmt,
                          const std::function<void(long long, fortio::Targets&)>& add, std::string& why) {
  for (long long k = 1; k <= need; ++k) {
    fortio::Targets t;
    for (long long i = from; i < from + k; ++i) add(i, t);
    fortio::String_Source src(line);
    src.As_File();
    const fortio::Status st = fortio::Read_Records(src, fmt, t.view());
    if (!st.ok() || !Finite_Targets(t.view())) {
      why = std::string(fortio::Refusal_Detail(st));
      return from + k - 1;
    }
  }
  return from;
}

}  // namespace

long long Read_Fixed_Block(const std::function<bool(std::string&)>& next, long long count, int per_line, int first,
                           int width, std::string_view fmt,
                           const std::function<void(long long, fortio::Targets&)>& add, bool& unreadable,
                           int fields_per_point, bool padded_last, Fixed_Block_Fault* fault) {
  unreadable = false;
  const long long f = std::max(fields_per_point, 1);
  long long got = 0;
  std::string line;
  while (got < count) {
    if (!next(line)) return got;
    const long long need = std::min<long long>(per_line, count - got);
    const long long present = Fixed_Fields(line, first, width);
    const bool last = got + need == count;
    // A tab inside the fields is one column where it stands for several: the columns after
    // it are no longer those of the format, and a blank it makes inside a field would join
    // two numbers ("7<TAB>68" read as 768). It is the line's fault before the count of its
    // fields, which it shifts.
    const std::size_t last_char = line.find_last_not_of(" \t\r");
    const std::size_t tab = line.find('\t');
    const bool tab_inside = tab != std::string::npos && last_char != std::string::npos && tab < last_char;
    // A point short of its last field is a point the line does not hold.
    if (!tab_inside && present != need * f && !(padded_last && last && present > need * f))
      return got + (present > need * f ? (present + f - 1) / f : present / f);
    fortio::Targets t;
    for (long long i = got + 1; i <= got + need; ++i) add(i, t);
    fortio::String_Source src(line);
    src.As_File();
    if (tab_inside || !fortio::Read_Records(src, fmt, t.view()).ok() || !Finite_Targets(t.view())) {
      unreadable = true;
      if (fault) {
        const long long at_tab =
            got + 1 + std::max<long long>(0, static_cast<long long>(tab) - (std::max(first, 1) - 1)) / (width * f);
        fault->why.clear();
        if (tab_inside) fault->why = "column " + std::to_string(tab + 1) + " holds a tab, which stands for one column here";
        fault->point = tab_inside ? std::min(at_tab, got + need) : First_Bad_Point(line, got + 1, need, fmt, add, fault->why);
        const long long k = fault->point - got - 1;
        const std::size_t from = static_cast<std::size_t>(std::max(first, 1) - 1 + k * width * f);
        fault->text = from < line.size() ? std::string(line.substr(from, static_cast<std::size_t>(width * f))) : "";
      }
      return got;
    }
    got += need;
  }
  return got;
}

long long Read_Free_Block(const std::function<bool(std::string&)>& next, long long max, std::vector<float>& values,
                          bool& unreadable, std::string* why) {
  unreadable = false;
  values.clear();
  std::vector<float> line_values;
  std::string line;
  while (static_cast<long long>(values.size()) < max) {
    if (!next(line)) break;
    const long long k = Free_Value_Count(line);
    if (k == 0) continue;
    const long long got = static_cast<long long>(values.size());
    const long long m = std::min(k, max - got);
    // The values of the line (as many as the values it gives, at most what is left). The
    // points hold no value to keep: a null is refused, and so is a slash, which ends the
    // values of the read before those of the points after it.
    line_values.assign(static_cast<std::size_t>(m), std::numeric_limits<float>::quiet_NaN());
    fortio::String_Source src(line);
    src.As_File();
    fortio::Targets t;
    t.Add(std::span<float>(line_values));
    fortio::List_Rest rest;
    fortio::List_Given given;
    const fortio::Status st = fortio::Read_List_Records(src, t.view(), rest, given);
    if (!st.ok()) {
      unreadable = true;
      if (why) *why = std::string(fortio::Refusal_Detail(st));
      break;
    }
    const std::size_t missing = given.First_Missing();
    const bool slash_after = rest.rest.find_first_not_of(" \t") != std::string::npos &&
                             rest.rest[rest.rest.find_first_not_of(" \t")] == '/';
    if (missing < line_values.size() || (slash_after && got + m < max)) {
      unreadable = true;
      if (why) {
        const long long point = got + static_cast<long long>(missing) + 1;
        *why = missing < line_values.size() ? "point " + std::to_string(point) + ": " + fortio::No_Value_Why(given, missing)
                                            : "point " + std::to_string(got + m + 1) + ": a slash ends the values before value " +
                                                  std::to_string(m + 1) + ", and no point after it has a value to keep";
      }
      break;
    }
    values.insert(values.end(), line_values.begin(), line_values.end());
    // The numbers the line holds past the points: a null after them is none, as the read
    // takes the points and stops.
    if (k > m) {
      const long long more = static_cast<long long>(fortio::Count_List_Numbers(rest.rest) + rest.repeated);
      if (more > 0) return got + m + more;
    }
  }
  return static_cast<long long>(values.size());
}

long long Values_In_Rest(const std::function<bool(std::string&)>& next, int first, int width) {
  long long values = 0;
  std::string line;
  while (next(line)) {
    if (!Starts_With_Number(line)) continue;
    values += width == 0 ? Free_Value_Count(line) : Fixed_Fields(line, first, width);
  }
  return values;
}

Lines_Left Lines_In_Rest(const std::function<bool(std::string&)>& next, const std::function<long long()>& line_of) {
  Lines_Left left;
  std::string line;
  while (next(line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    left.last = line_of();
    if (left.count++ == 0) left.first = left.last;
  }
  return left;
}

std::string Gsas_Lines_Left_Warning(std::string_view file, long long points, const Lines_Left& left) {
  const bool one = left.count == 1;
  return "the GSAS-file " + std::string(file) + " holds " + std::to_string(left.count) + (one ? " line" : " lines") +
         " after the " + std::to_string(points) + " points (NCHAN) of its data block, not read: " +
         (one ? "line " + std::to_string(left.first)
              : "lines " + std::to_string(left.first) + " to " + std::to_string(left.last));
}

std::string Gsas_Repeated_Record_Fault(std::string_view file, long long nrec, const std::vector<Block_Record>& records,
                                       std::size_t read) {
  // The records are those of the block and the lines of numbers after it: a comment after
  // the last record is none.
  long long held = static_cast<long long>(std::min(read, records.size()));
  for (std::size_t k = read; k < records.size(); ++k) held += Starts_With_Number(records[k].text) ? 1 : 0;
  if (nrec <= 0 || held <= nrec) return {};
  for (std::size_t k = 1; k < std::min(read, records.size()); ++k) {
    const auto trimmed = [](const std::string& t) { return std::string_view(t).substr(0, t.find_last_not_of(" \t\r") + 1); };
    if (trimmed(records[k].text) != trimmed(records[k - 1].text)) continue;
    return "the GSAS-file " + std::string(file) + " holds " + std::to_string(held) + " records in a block whose BANK line gives " +
           std::to_string(nrec) + ": line " + std::to_string(records[k].line) + " repeats line " +
           std::to_string(records[k - 1].line);
  }
  return {};
}

}  // namespace gemlat
