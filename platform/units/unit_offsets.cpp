// Lines of a unit's file for the messages that name them.
#include "platform/units/unit_offsets.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/units/units.h"

namespace units {

long long Line_Reached(int unit) {
  const Unit_Info info = Inquire_Unit(unit);
  const std::int64_t offset = Byte_Offset(unit);
  if (!info.opened || info.name.empty() || offset < 0) return 0;
  std::ifstream in(info.name, std::ios::binary);
  if (!in) return 0;
  long long lines = 0;
  char last = '\n';
  long long crs = 0;   // CRs met, not yet followed by another character: one line end before an
                       // LF, each a line end before anything else (as Read_Record takes them)
  std::vector<char> buf(65536);
  std::int64_t left = offset;
  while (left > 0 && in) {
    in.read(buf.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, static_cast<std::int64_t>(buf.size()))));
    const std::streamsize got = in.gcount();
    if (got <= 0) break;
    for (std::streamsize k = 0; k < got; ++k) {
      const char c = buf[static_cast<std::size_t>(k)];
      if (c == '\r') {
        ++crs;
      } else {
        lines += c == '\n' ? 1 : crs;
        crs = 0;
      }
      last = c;
    }
    left -= got;
  }
  lines += crs;
  return last == '\n' || last == '\r' ? lines : lines + 1;
}

std::string Last_Reason() {
  const std::string& why = Last_Message();
  const std::size_t colon = why.rfind(": ");
  return colon == std::string::npos ? why : why.substr(colon + 2);
}

std::string Unreadable_Line(int unit) {
  const std::string reason = Last_Reason();
  return "Line " + std::to_string(Line_Reached(unit) + 1) + " of the file " + Inquire_Unit(unit).name +
         " cannot be read: " + reason;
}

}  // namespace units
