// The instrumental resolution files (.irf) the editor writes and reads: a title line that
// names the kind (IRESO) and keyword lines, each after its comment line.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace cardel {

struct Irf_Data {
  std::string title;
  int ireso = 0;   // -1, 1, 2, 3 constant wavelength; 4 table; 5, 6 time of flight
  // Constant wavelength (and JOBT for both kinds).
  bool jobt = false;
  std::string job;                     // XR, XRC, NEUT, NEUC, TOF, TOFC (blank: none)
  bool prof = false;
  int nprof = 0;
  std::array<float, 3> shape{};
  bool wave = false;
  std::array<float, 3> lambda{};
  bool geom = false;
  std::string geometry;                // BRAG, DEBY, SYNC, PSD, TRMB, TRMF
  float geometry_value = 0;
  bool thrg = false;
  std::array<float, 3> range{};
  bool cthm = false;
  float cos2 = 0;
  bool rkk = false;
  float polarisation = 0;
  bool asym = false;
  std::array<float, 2> asymmetry{};
  std::vector<std::array<float, 6>> instrumental;   // at most 2 lines of U, V, W, X, Y, Z
  // Time of flight.
  bool twoth = false;
  float bank = 0;
  bool tofrg = false;
  std::array<float, 3> tof_range{};
  bool d2tof = false;
  std::array<float, 2> dtt{};
  bool sigma = false, gamma = false, d2tot = false, alfbe = false, alfbt = false;
  std::array<float, 3> sig{}, gam{};
  std::array<float, 4> tot{}, ab{}, abt{};
  // Table.
  std::vector<std::array<float, 3>> points;         // at most 60: 2theta, HG, HL
};

inline constexpr int Max_Irf_Points = 60;

// The kind a title line names: the number after the word "ireso" (the word itself and
// anything glued to it, such as a colon, cut off); 0 without it or with not one number.
int Ireso_Of_Title(std::string_view line);
// The text of the file; false (text empty) with the reason when the job and the kind do
// not go together ("JOBT and IRESO are incompatibles!"). The title line names the kind
// the data has, whatever kind an older title named.
bool Irf_Text(const Irf_Data& d, std::string& text, std::string& error);
// The data of a file's text (the kind from its title line); false when it has no title.
bool Irf_From_Text(std::string_view text, Irf_Data& d);
// The same, telling in notes each keyword line whose values do not read (it is left out),
// naming the file and the line.
bool Irf_From_Text(std::string_view text, Irf_Data& d, std::string_view file, std::vector<std::string>* notes);

}  // namespace cardel
