// The instrumental resolution file (.irf) read for the peak fit: a title line (with the kind
// of resolution function after "ireso"), keyword lines and lines of numbers.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace grafel {

constexpr int Max_Irf_Table_Rows = 60;
constexpr int Max_Irf_Six_Rows = 2;

struct Irf_Resolution_Type {
  // Presence flags: a line of that keyword (or a six-value row) was read without error.
  bool jobt = false, prof = false, geom = false, thrg = false, six = false, wave = false, cthm = false, rkk = false,
       asym = false, tofrg = false, sigma = false, d2tot = false, alfbe = false, alfbt = false, twoth = false,
       d2tof = false, gamma = false;
  std::string title;          // 150 characters at most, left-adjusted
  int ireso = 0;
  int job_kind = 0;           // 1 XR, 2 XRC.., 3 NEUT, 4 NEUC, 5 TOF, 6 TOFC
  int profile_function = 0;
  int geometry_kind = 0;      // 1 BRAG, 2 DEBY, 3 SYNC, 4 DSP.., 5 TRMB, 6 TRMF
  int table_length = 0;
  int six_rows = 0;
  float geometry_value = 0, cthm_value = 0, rkk_value = 0, twoth_value = 0;
  std::array<float, 2> asymmetry{}, d2tof_values{};
  std::array<float, 3> profile_values{}, range{}, wavelengths{}, spare{}, sigma_values{}, gamma_values{};
  std::array<float, 4> d2tot_values{}, alfbe_values{}, alfbt_values{};
  std::array<std::array<float, 6>, Max_Irf_Six_Rows> six_values{};
  std::array<std::array<float, 3>, Max_Irf_Table_Rows> table{};
  int table_rows = 0;         // rows of the table stored
};
extern Irf_Resolution_Type Irf_Resolution;

// Where the reader's messages go (the program's error box); none by default.
extern std::function<void(const std::string&)> Irf_Error_Hook;

// The name as given when it holds a ".", else with ".irf". status 0 read, 1 not read.
void Read_Irf_File(std::string_view name, int& status);
// The reader on the text of a file (the first line its title); returns false when the first
// line cannot be read, or when a value of a keyword line, of the table or of the widths is one
// the rule for numbers refuses (no number, no finite one, one beyond a 4-byte real, a decimal
// comma): why, when given, then names its line, the line's text and the value. A table of
// more than 60 rows or more than two six-value rows keeps the rows that fit and reports the
// rest once.
bool Read_Irf_Text(std::string_view text, Irf_Resolution_Type& irf, std::string* why = nullptr);

}  // namespace grafel
