// Date and time texts of the listings, the elapsed time of a run, and the seed of the
// random numbers.
#pragma once

#include <array>
#include <span>
#include <string>

namespace rivano {

// Year, month, day, offset from universal time in minutes, hour, minute, second and
// millisecond of the last date query.
extern std::array<int, 8> Date_Time_Values;
// "    Date: dd/mm/yyyy  Time: hh:mm:ss.sss", blank-padded to 70 characters.
extern std::string Date_Time_Text;

// date: CCYYMMDD and two blanks; time: hhmmss.sss. Refreshes Date_Time_Values and
// Date_Time_Text.
void Get_Date_Time_Text(std::string& date, std::string& time);

// The date, time and listing texts of the values v (laid out as Date_Time_Values), and the
// same through the general formatted writes; both give the same texts for every v.
void Date_Time_Texts(const std::array<int, 8>& v, std::string& date, std::string& time, std::string& text);
void Date_Time_Texts_Formatted(const std::array<int, 8>& v, std::string& date, std::string& time,
                               std::string& text);

// mode 1 marks the start of the run; mode 2 reports the time since the mark (seconds and
// minutes) to the screen, the listing (unit 7) and the summary (unit 8); other modes do
// nothing.
void Report_Cpu_Time(int mode);

// Seeds the random numbers from the integers of seed, every one of them mixed into every
// word of the generator's state, so that seeds that differ in any integer (1 and 2 as well
// as 1 and 987654321) start unrelated sequences, and the same integers give the same
// numbers afterwards. seed[0] = 0 (or no seed) takes a seed from the clock instead: a
// positive integer that, given as every integer of the seed, gives the same numbers again.
// Returns seed[0] as used (the clock's when it was 0).
int Init_Random_Seed(std::span<const int> seed);

}  // namespace rivano
