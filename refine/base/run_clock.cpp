#include "refine/base/run_clock.h"

#include <chrono>
#include <ctime>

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
  y -= m <= 2;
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
  return static_cast<int>(local.tm_gmtoff / 60);
}

// Reads the clock into Date_Time_Values; the reading in seconds, whole days included.
double Query_Clock() {
  const osys::Date_Time t = osys::Now();
  Date_Time_Values = {t.year, t.month, t.day, Utc_Offset_Minutes(), t.hour, t.minute, t.second, t.millisecond};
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
  char d[4];
  for (int i = digits - 1; i >= 0; --i, v /= 10) d[i] = static_cast<char>('0' + v % 10);
  out.append(d, static_cast<std::size_t>(digits));
}

bool Fits(int v, int digits) { return v >= 0 && v < (digits == 4 ? 10000 : digits == 3 ? 1000 : 100); }

}  // namespace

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
  text.resize(70, ' ');
}

void Get_Date_Time_Text(std::string& date, std::string& time) {
  Query_Clock();
  Date_Time_Texts(Date_Time_Values, date, time, Date_Time_Text);
}

void Report_Cpu_Time(int mode) {
  if (mode == 1) {
    Cpu_Start = Query_Clock();
    return;
  }
  if (mode != 2) return;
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

void Init_Random_Seed(std::span<const int> seed) {
  if (seed.empty() || seed[0] == 0) {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    const int clock_seed[2] = {static_cast<int>(ticks & 0x7fffffff), static_cast<int>((ticks >> 31) & 0x7fffffff) | 1};
    gemlat::Random_Set_Seed(clock_seed);
    return;
  }
  const int given[2] = {seed[0], seed.size() > 1 ? seed[1] : 0};
  gemlat::Random_Set_Seed(given);
}

}  // namespace rivano
