/*
 * Reads the system clock and serves three uses from it: date and time texts, the elapsed time of a
 * run, and a seed for the random numbers. Query_Clock is the one place that fills
 * Date_Time_Values. Get_Date_Time_Text then renews Date_Time_Text from them, while Report_Cpu_Time
 * renews the values and leaves the text as it was. Mode 1 of Report_Cpu_Time has to come before
 * mode 2, which subtracts the stored mark.
 */
#include "refine/base/run_clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

#include "lib/math/random_deviates.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"

namespace rivano {

std::array<int, 8> Date_Time_Values{};
std::string Date_Time_Text(70, ' ');

namespace {

double Cpu_Start = 0.0;

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
long long Days_From_Civil(int y, int m, int d) {
  // Years are counted from March, so that a leap day falls at the end of its year. For 1970-01-01,
  // y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years: y = -1 gives era -1 and yoe
  // 399, which keeps yoe within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int Utc_Offset_Minutes() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds, positive east of Greenwich: 3600 gives 60.
  return static_cast<int>(local.tm_gmtoff / 60);
}

// Reads the clock into Date_Time_Values; the reading in seconds, whole days included.
double Query_Clock() {
  const osys::Date_Time t = osys::Now();
  Date_Time_Values = {t.year, t.month, t.day, Utc_Offset_Minutes(), t.hour, t.minute, t.second, t.millisecond};
  // Counting whole days keeps the difference of two readings right when midnight or the end of a
  // month lies between them.
  return static_cast<double>(Days_From_Civil(t.year, t.month, t.day)) * 86400.0 + t.hour * 3600.0 +
         t.minute * 60.0 + t.second + t.millisecond / 1000.0;
}

}  // namespace

void Date_Time_Texts_Formatted(const std::array<int, 8>& v, std::string& date, std::string& time,
                               std::string& text) {
  date = fortio::Format("(I4.4,I2.2,I2.2,A)", v[0], v[1], v[2], "  ");
  time = fortio::Format("(3I2.2,A,I3.3)", v[4], v[5], v[6], ".", v[7]);
  text = ftext::Fixed(fortio::Format("(A,I2.2,A,I2.2,A,I4.4,A,I2.2,A,I2.2,A,I2.2,A,I3.3)", "    Date: ", v[2], "/",
                                     v[1], "/", v[0], "  Time: ", v[4], ":", v[5], ":", v[6], ".", v[7]),
                      70);
}

namespace {

// Appends v as exactly `digits` decimal digits, leading zeros kept; v in 0 .. 10^digits - 1.
void Put_Digits(std::string& out, int v, int digits) {
  // Room for the longest field, the year; digits may not exceed 4. The loop fills from the right,
  // so 7 in 3 digits becomes "007".
  char d[4];
  for (int i = digits - 1; i >= 0; --i, v /= 10) d[i] = static_cast<char>('0' + v % 10);
  out.append(d, static_cast<std::size_t>(digits));
}

bool Fits(int v, int digits) { return v >= 0 && v < (digits == 4 ? 10000 : digits == 3 ? 1000 : 100); }

}  // namespace

// The offset v[3] is not tested, since none of the texts shows it.
void Date_Time_Texts(const std::array<int, 8>& v, std::string& date, std::string& time, std::string& text) {
  // Values that fill their fields exactly are written digit by digit; anything else (a
  // negative value, too many digits) goes through the formatted writes, which star it.
  if (!(Fits(v[0], 4) && Fits(v[1], 2) && Fits(v[2], 2) && Fits(v[4], 2) && Fits(v[5], 2) && Fits(v[6], 2) &&
        Fits(v[7], 3))) {
    Date_Time_Texts_Formatted(v, date, time, text);
    return;
  }
  date.clear();
  Put_Digits(date, v[0], 4);
  Put_Digits(date, v[1], 2);
  Put_Digits(date, v[2], 2);
  date += "  ";
  time.clear();
  Put_Digits(time, v[4], 2);
  Put_Digits(time, v[5], 2);
  Put_Digits(time, v[6], 2);
  time += '.';
  Put_Digits(time, v[7], 3);
  text.assign("    Date: ");
  Put_Digits(text, v[2], 2);
  text += '/';
  Put_Digits(text, v[1], 2);
  text += '/';
  Put_Digits(text, v[0], 4);
  text += "  Time: ";
  Put_Digits(text, v[4], 2);
  text += ':';
  Put_Digits(text, v[5], 2);
  text += ':';
  Put_Digits(text, v[6], 2);
  text += '.';
  Put_Digits(text, v[7], 3);
  // The text has 40 characters at this point, so 30 blanks follow.
  text.resize(70, ' ');
}

void Get_Date_Time_Text(std::string& date, std::string& time) {
  // Called for the values it stores; the seconds it returns are not needed here.
  Query_Clock();
  Date_Time_Texts(Date_Time_Values, date, time, Date_Time_Text);
}

void Report_Cpu_Time(int mode) {
  if (mode == 1) {
    Cpu_Start = Query_Clock();
    return;
  }
  if (mode != 2) return;
  // This is elapsed clock time, waiting included. The subtraction is done in double before
  // narrowing, because a float near 1.7e9 seconds can only step by 128.
  const float seconds = static_cast<float>(Query_Clock() - Cpu_Start);
  const std::string line = "              CPU Time:" + fortio::Format("(F10.3)", seconds) + " seconds";
  Write_Screen_Line(" ");
  Write_Screen_Line(" ");
  Write_Screen_Line(line);
  for (int unit : {7, 8}) {
    units::Write_Record(unit, "");
    units::Write_Record(unit, " ");
    units::Write_Record(unit, line);
  }
  const float minutes = seconds / 60.0f;
  const std::string second_line = std::string(23, ' ') + fortio::Format("(F10.3)", minutes) + " minutes";
  Write_Screen_Line(second_line);
  for (int unit : {7, 8}) units::Write_Record(unit, second_line);
}

namespace {

// One step of SplitMix64: advances x and returns a well-mixed 64-bit value of it.
std::uint64_t Split_Mix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A positive seed from the clock; two calls in one process never give the same one.
int Clock_Seed() {
  static std::uint64_t calls = 0;
  const auto ticks = std::chrono::system_clock::now().time_since_epoch().count() ^
                     std::chrono::steady_clock::now().time_since_epoch().count();
  std::uint64_t x = static_cast<std::uint64_t>(ticks) ^ (++calls << 48);
  // The remainder runs from 0 to 2147483645, so the seed lies in 1 to 2147483646: it fits an int
  // and is never 0, which would ask for a clock seed again.
  return static_cast<int>(Split_Mix(x) % 2147483646ull) + 1;
}

}  // namespace

int Init_Random_Seed(std::span<const int> seed) {
  std::vector<int> used(seed.begin(), seed.end());
  if (used.empty()) used.push_back(0);
  // Clock_Seed is called once and its value fills every element, so the single number returned is
  // enough to repeat the sequence with a seed of the same length.
  if (used[0] == 0) std::fill(used.begin(), used.end(), Clock_Seed());
  std::uint64_t h = 0x243F6A8885A308D3ull;
  for (const int v : used) {
    // Going through 32 unsigned bits keeps a negative integer from spreading its sign into the
    // upper half of h. Mixing after each integer makes their order count: 1, 2 and 2, 1 lead to
    // different states.
    h ^= static_cast<std::uint32_t>(v);
    h = Split_Mix(h);
  }
  std::array<int, 4> state{};
  for (std::size_t k = 0; k < state.size(); k += 2) {
    // Split_Mix advances h, so the two passes draw different 64-bit words, each split into two
    // state integers.
    const std::uint64_t w = Split_Mix(h);
    state[k] = static_cast<int>(static_cast<std::uint32_t>(w));
    state[k + 1] = static_cast<int>(static_cast<std::uint32_t>(w >> 32));
  }
  gemlat::Random_Set_Seed(state);
  return used[0];
}

}  // namespace rivano
