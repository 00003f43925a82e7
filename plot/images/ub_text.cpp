/*
 * Writes a 3x3 matrix as three lines of text and reads such text back into the shared User_UB.
 * Read_UB_Text cuts the text at its first and last line break and gives the pieces to Read_Row,
 * which changes a row only when its three values read and are finite.
 */
#include "plot/images/ub_text.h"

#include <cmath>

#include "platform/fortio/fortio.h"

namespace grafel {

gemlat::Mat3f User_UB{};
bool User_UB_Set = false;

std::string Format_UB_Text(const gemlat::Mat3f& ub, const std::string& line_break) {
  return fortio::Format("(3F10.6,A,3F10.6,A,3F10.6)", ub[0][0], ub[0][1], ub[0][2], line_break, ub[1][0], ub[1][1],
                        ub[1][2], line_break, ub[2][0], ub[2][1], ub[2][2]);
}

namespace {

bool Read_Row(const std::string& text, std::array<float, 3>& row) {
  std::string t;
  for (char c : text) t += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  std::array<float, 3> copy = row;
  if (!fortio::Read_List_Keeping(t, copy[0], copy[1], copy[2]).ok()) return false;   // a null keeps the row's value
  for (float v : copy)
    if (!std::isfinite(v)) return false;
  row = copy;
  return true;
}

}  // namespace

bool Read_UB_Text(const std::string& text, const std::string& line_break, std::string& message) {
  const std::string t = text.substr(0, 256);
  const std::string br = line_break.empty() ? std::string("\n") : line_break;
  // A pasted text may break its lines by a bare line feed whatever the system.
  std::string key = br;
  if (t.find(key) == std::string::npos && br != "\n") key = "\n";
  // For "a\nb\nc" with a line feed as key, p1 is 1 and p2 is 3, so the middle piece is "b". With a
  // single break p1 equals p2 and row 2 keeps its former values.
  const std::size_t p1 = t.find(key), p2 = t.rfind(key);
  message.clear();
  if (p1 == std::string::npos) {
    if (!Read_Row(t, User_UB[2])) {
      message = " Error reading the UB-Matrix";
      return false;
    }
    User_UB_Set = true;
    return true;
  }
  Read_Row(t.substr(0, p1), User_UB[0]);
  if (p2 > p1) Read_Row(t.substr(p1 + key.size(), p2 - p1 - key.size()), User_UB[1]);
  if (!Read_Row(t.substr(p2 + key.size()), User_UB[2])) {
    message = " Error reading the UB-Matrix";
    return false;
  }
  User_UB_Set = true;
  return true;
}

}  // namespace grafel
