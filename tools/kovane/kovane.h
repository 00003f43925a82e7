// Kovane: the search of the propagation vector that indexes observed satellite
// reflections. The run reads a .sat keyword file, compares the observed positions with
// the satellites H - k of the parent reflections of the cell, first for a table of
// special vectors and then over a grid of k, and writes the ranked solutions into the
// .kup listing.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kovane {

inline constexpr int Max_Observations = 80;
inline constexpr int Max_Parents = 50000;
inline constexpr int Max_Matches = 24;
inline constexpr int Max_Solutions = 6000;
// The grid search visits at most this many k (12 times the default grid of 201^3).
inline constexpr std::int64_t Max_Grid_Points = 100000000;

// The run state: the settings of the .sat file and the observations derived from it.
struct Sat_Run {
  std::string title = std::string(132, ' ');
  int lattice = 1;          // P 1, R 2, F 3, I 4, C 5, A 6, B 7
  int list_kind = 1;        // 2THETA 1, D* 2, Q 3, D 4, TOF 5
  float tolerance = 0.3f;
  int nsol = 10;
  float lambda = 1.0f;
  bool cw = true;
  bool tof = false;
  float dtt1 = 0.0f;
  int harmonic = 0;
  int n = 0;
  std::vector<float> x, s, p, e;
  std::array<float, 6> cell{};
  bool cell_given = false;
  bool list_given = false;
  std::array<float, 6> k_range{0, 1, 0, 1, 0, 1};
  std::array<int, 3> divisions{200, 200, 200};
  bool long_output = false;
  bool short_output = true;
  bool commensurate = false;
  float r_exp = 0.0f;
  float r_acc = 0.0f;
  std::string refusal;      // why the reading failed, as the screen says it
};

// The input and listing names of a run from the command-line argument (empty: none).
struct File_Names {
  std::string input, output;
};
File_Names Names_From_Argument(const std::string& argument);

// Reads the lines of a .sat file into run. Messages go to screen; on success the input
// report is appended to listing. Returns 0 on success and 1 after an error.
int Read_Sat_Lines(const std::vector<std::string>& lines, const std::string& name, Sat_Run& run,
                   std::ostream& screen, std::string& listing);
// The same from the file itself.
int Read_Sat_File(const std::string& name, Sat_Run& run, std::ostream& screen,
                  std::string& listing);

// One ranked solution.
struct Solution {
  float kx = 0, ky = 0, kz = 0, r = 30.0f;
};

// What the search found, beside the lines it wrote.
struct Search_Result {
  std::vector<Solution> solutions;
  int special_best = 0;       // number in the special table, 0 when none
  float special_r = 0.0f;
  int accepted = 0;
  int admissible = 0;
  std::int64_t grid_points = 0;
  int parents = 0;
  std::array<int, 3> hkl_max{};
};

// The special vectors, numbered from 1.
const std::array<std::array<float, 3>, 90>& Special_Vectors();

// What the index limits of the parent reflections add to those of the largest observed d*
// along each axis: the largest component of the special vectors tried and of the k range
// (times the harmonic order), rounded up.
std::array<int, 3> Index_Widening(const Sat_Run& run);

// The search over the special vectors and the grid; screen and listing lines as it goes.
Search_Result Search_Propagation_Vectors(const Sat_Run& run, std::ostream& screen,
                                         std::string& listing);

// The whole program on one argument (empty: the names are asked on input when it is the
// terminal, otherwise the defaults kovane.sat and kovane.kup are taken without a prompt);
// returns the exit status. The listing is replaced whole at the end of the run.
int Run_Kovane(const std::string& argument, std::istream& input, std::ostream& screen);

}  // namespace kovane
