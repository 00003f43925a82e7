// System_Utilities: date and time stamp, directory test.
#include "lib/math/system_utilities.h"

#include <cstdio>

#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {
// Builds a date and time stamp from a single reading of the system clock, and asks the operating
// system layer whether a directory exists. Both functions work through module-level strings that a
// later call overwrites.
std::string g_path(512, ' ');     // the last name tested
std::string g_date(10, ' ');      // ccyymmdd, blank-padded
std::string g_time(10, ' ');      // hhmmss.sss
}  // namespace

void Write_Date_Time(std::optional<int> unit, std::string* text) {
  const osys::Date_Time now = osys::Now();
  char buf[32];
  // The remainders hold the fields to the widths that the substr positions below count on:
  // 20240307 is cut into 07/03/2024.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", now.year % 10000, now.month % 100, now.day % 100);
  g_date = ftext::Fixed(buf, 10);
  std::snprintf(buf, sizeof buf, "%02d%02d%02d.%03d", now.hour % 100, now.minute % 100, now.second % 100,
                now.millisecond % 1000);
  g_time = ftext::Fixed(buf, 10);
  const std::string date = g_date.substr(6, 2) + "/" + g_date.substr(4, 2) + "/" + g_date.substr(0, 4);
  const std::string time = g_time.substr(0, 2) + ":" + g_time.substr(2, 2) + ":" + g_time.substr(4, 6);
  if (unit) {
    units::Write_Record(*unit, "");
    units::Write_Record(*unit, " => Date: " + date + "  Time: " + time);
  }
  if (text) ftext::Assign(*text, "#   Date: " + date + "  Time: " + time);
}

bool Check_Directory_Exists(std::string_view name) {
  g_path = ftext::Fixed(ftext::Trim(name), 512);
  const std::size_t n = ftext::Len_Trim(g_path);
  if (n == 0) return false;
  const char sep = osys::Separator();
  // Index n is the first blank after the name. A name that fills all 512 characters has no room
  // left and goes on without an added separator.
  if (g_path[n - 1] != sep && n < g_path.size()) g_path[n] = sep;
  return osys::Directory_Exists(ftext::Trim(g_path));
}

}  // namespace gemlat
