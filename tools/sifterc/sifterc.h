// sifterc: reduction of single-crystal integrated intensities. This header holds the run
// settings read from the .red control file and the twin law of its TWIN block.
#pragma once

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sifterc {

constexpr int Max_Domains = 24;

struct Twin_Law {
  std::string name;
  int kind = 0;
  int n_domains = 0;
  std::array<float, 9> trf{};
  bool has_trf = false;
  std::array<std::array<float, 4>, Max_Domains> axis_angle{};
  std::array<std::array<float, 9>, Max_Domains> dmat{};
  std::array<float, 9> ubm{};
  bool has_ubm = false;
  std::string instrument;
  std::string spg;
  bool has_spg = false;
  bool complete = false;
  float wave = 0.0f;
};

struct Reduction_Options {
  std::string title;
  std::string control_file;
  bool file_mode = false;
  std::string reflection_file;
  std::string output_code;
  std::array<float, 3> kvec{};
  bool has_kvec = false;
  std::array<float, 9> trans{};  // row by row: h' = M h
  bool has_trans = false;
  float scale = 1.0f;
  bool has_scale = false;
  bool statistics = false;
  std::string spgr;
  float epsil = 0.01f;
  bool has_epsil = false;
  bool friedel = true;
  std::array<float, 6> cell{};
  bool has_cell = false;
  float wave = 0.0f;
  bool has_wave = false;
  int hkl_type = 1;
  float warn = 0.25f;
  bool powder = false;
  bool twin = false;
  bool domain = false;
  bool real_indices = false;
};

// Reads lines 2, 3 and every keyword line of a control file whose title (line 1) is
// lines[0]. Returns 0, or 1 after writing the reason on the screen: a file of fewer than
// three lines, a value that cannot be read, a kind outside 0 to 9. Twin block errors are
// reported and the reading goes on.
int Read_Red_Lines(const std::vector<std::string>& lines, Reduction_Options& opt,
                   Twin_Law& twin, std::ostream& screen);

// The TWIN block from lines[pos] on; pos is left on the line after the block.
void Read_Twin_Block(const std::vector<std::string>& lines, std::size_t& pos, Twin_Law& twin,
                     std::ostream& screen);

// Free-format reals (blanks or commas) of a text; false unless n numbers are read.
bool Read_Reals(const std::string& text, int n, float* out);

}  // namespace sifterc

namespace sifterc {

struct Reflection {
  float two_theta = 0;  // sort key
  float intensity = 0;
  float sigma = 1;
  int owner = -1;  // position of the first member of its group, -1 while it has none
  std::array<float, 3> h{};
  int numor = 0;
  std::array<float, 3> angles{};
};

constexpr int Max_Reflections = 400000;

// Reads the reflections of kinds 0 (3i4,2f8.2 up to 0 0 0), 1 (free format) and 4
// (i6,3i4,2f10.2,4f8.2 up to numor 0) from the lines of a reflection file, re-indexes them,
// drops non-integral indices, computes two-theta where the kind asks, and bounds
// intensities and sigmas. Returns 0, or 1 after a message: the cell or wavelength the kind
// needs is missing, or the kind is not one of these. Reading stops, with a message, at
// 400000 reflections.
int Read_Reflection_Lines(const std::vector<std::string>& lines, Reduction_Options& opt,
                          std::vector<Reflection>& list, std::ostream& screen);

// Stable ascending order by two-theta.
void Order_By_Two_Theta(std::vector<Reflection>& list);


struct Equivalence_Group {
  int first = 0, last = 0, members = 0;
  std::vector<int> positions;  // every member, in list order
  float average = 0, sigma = 0;
  int dubious = 0;
};

struct Reduction_Summary {
  std::vector<Equivalence_Group> groups;
  int absences = 0;
  int observations_with_equivalents = 0;
  double r_internal = 0, r_weighted = 0, average_intensity = 0, average_sigma = 0;
};

// Integer-mode reduction of a list ordered by two-theta: absent(f) rejects a reflection,
// equivalent(f, e) decides membership. The sums of a group's sigma run over its own
// members only; a group holds any number of members; with no group the averages are 0.
Reduction_Summary Reduce_Equivalents(std::vector<Reflection>& list, const Reduction_Options& opt,
                                     const std::function<bool(int)>& absent,
                                     const std::function<bool(int, int)>& equivalent);

}  // namespace sifterc
