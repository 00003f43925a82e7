// sifterc: reduction of single-crystal integrated intensities. This header holds the run
// settings read from the .red control file and the twin law of its TWIN block.
#pragma once

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace sifterc {

constexpr int Max_Domains = 24;

// A word of a free-format line as a number of the suite's rule (number_rule.h) that a 4-byte
// real holds: false, with why (when given) saying so, for any other ("1,5", "1E", "0x10",
// NaN, 1E39). The value is the word's double, as the program has always taken it.
bool Free_Number(const std::string& word, double& v, std::string* why = nullptr);

struct Twin_Law {
  std::string name;
  int kind = 0;
  int n_domains = 0;
  std::array<float, 9> trf{};
  bool has_trf = false;
  std::array<std::array<float, 4>, Max_Domains> axis_angle{};
  // As read: P(n) of kinds 1 and 2, the direction rows of kind 3, the rotation R(n) of
  // kind 4.
  std::array<std::array<float, 9>, Max_Domains> dmat{};
  std::array<float, 9> ubm{};
  bool has_ubm = false;
  std::string instrument;
  std::string spg;
  bool has_spg = false;
  bool complete = false;
  float wave = 0.0f;
  // Completed by Set_Twin_Law: the matrices acting on the observed indices, their
  // inverses, and the inverse of the (transformed) UB matrix.
  std::array<std::array<float, 9>, Max_Domains> final_d{};
  std::array<std::array<float, 9>, Max_Domains> inverse{};
  std::array<float, 9> ub_inverse{};
  bool final_made = false;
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
  std::vector<std::string> notes;   // lines of more values than their read takes, said in the listing
};

// Reads lines 2, 3 and every keyword line of a control file whose title (line 1) is
// lines[0]. Returns 0, or 1 after writing the reason on the screen: a file of fewer than
// three lines, a value that cannot be read, a kind outside 0 to 9. Twin block errors are
// reported and the reading goes on.
int Read_Red_Lines(const std::vector<std::string>& lines, Reduction_Options& opt,
                   Twin_Law& twin, std::ostream& screen, const std::string& file = "");

// The TWIN block from lines[pos] on; pos is left on the line after the block.
void Read_Twin_Block(const std::vector<std::string>& lines, std::size_t& pos, Twin_Law& twin,
                     std::ostream& screen, const std::string& file = "");

// Free-format reals (blanks or commas) of a text; false, with why (when given) saying what
// the text lacks, unless n numbers are read (a null or a slash leaves one without a value).
bool Read_Reals(const std::string& text, int n, float* out, std::string* why = nullptr);

}  // namespace sifterc

namespace sifterc {

struct Reflection {
  float two_theta = 0;  // sort key: degrees, or sin(theta)/lambda for kind 7
  float intensity = 0;
  float sigma = 1;
  int owner = -1;  // position of the first member of its group, -1 while it has none
  std::array<float, 3> h{};
  int numor = 0;
  std::array<float, 3> angles{};
  // Kind 7 only: the arm the line names, the file's code, wavelength, two-theta,
  // absorption and mean path.
  int arm = 0;
  int code = 0;
  float lambda = 0, file_two_theta = 0, absorption = 0, tbar = 0;
};

constexpr int Max_Reflections = 400000;

// What a reflection file gives besides the reflections.
struct Reflection_File_Extras {
  std::vector<std::string> int_header;  // kind 7: header and comment lines for the .int file
  std::string layout;                   // kinds 3, 5 and 7: the layout of the lines
  std::vector<std::array<float, 3>> kvectors;  // kind 7: the header's propagation vectors
  std::string last_line;                // the last line read as text
  // Where the reading ended before the file did: the line that could not be read (1-based,
  // 0 when the file was read to its end or to the end line of its kind) and the non-blank
  // lines after it, which were not read.
  int stop_line = 0;
  int unread_lines = 0;
  std::string stop_reason;
};

// Reads the reflections of the kind opt.hkl_type (0 to 9; any other kind reads none) from
// the lines of a reflection file, re-indexes them, drops or keeps non-integral indices,
// computes two-theta where the kind asks (kind 7: sin(theta)/lambda), and bounds
// intensities and sigmas. A line that cannot be read ends the reading (extras names it and
// counts the lines after it). Returns 0, or 1
// after the message when the cell or wavelength the kind needs is missing. Reading stops,
// with a message, at 400000 reflections; a kind-7 header of more than 48 propagation
// vectors reads nothing, with a message.
int Read_Reflection_Lines(const std::vector<std::string>& lines, Reduction_Options& opt,
                          std::vector<Reflection>& list, std::ostream& screen,
                          Reflection_File_Extras* extras = nullptr);

// Stable ascending order by two-theta.
void Order_By_Two_Theta(std::vector<Reflection>& list);


struct Equivalence_Group {
  int first = 0, last = 0, members = 0;
  std::array<int, 3> H{};  // propagation-vector mode: integral part of the first member
  int arm = 0;             // its arm of the star of k, 0 for none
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
// progress(f), when given, is called for every position f before it is looked at.
Reduction_Summary Reduce_Equivalents(std::vector<Reflection>& list, const Reduction_Options& opt,
                                     const std::function<bool(int)>& absent,
                                     const std::function<bool(int, int)>& equivalent,
                                     const std::function<void(int)>& progress = {});

// The twin law completed after the input: the report on the listing's unit, the final
// matrices of each domain, the transformed UB matrix and its inverse. Does nothing unless
// the block was read to its end. Kind 3 needs the cell (else the console error and the
// matrices stay as read); kind 4 derives its matrices from the rotations in the crystal's
// Busing-Levy frame when a cell is given, otherwise only domain 1 can contribute.
void Set_Twin_Law(Twin_Law& twin, int unit, const gemlat::Cell_Type* cell, std::ostream& screen);

// The domains contributing to one observation h: hn[n] its indices in domain n, flags[n]
// 1 (contributes), 0 (does not) or -1 (absent in the domains' group). angles: the observed
// two-theta, omega, chi, phi; eps: the tolerance for integral indices.
void Get_Twin_Contributions(const Twin_Law& twin, const std::array<float, 3>& h, float eps,
                            std::array<std::array<float, 3>, Max_Domains>& hn,
                            std::array<int, Max_Domains>& flags, const std::array<float, 4>* angles,
                            const gemlat::Space_Group_Type* group, std::ostream& screen);

// Setting angles of h in bisecting geometry (geometry 2: the other chi/phi convention);
// false, with the angles 0, for a null vector or one outside the resolution sphere.
bool Calc_Reflection_Angles(const std::array<float, 9>& ub, const std::array<float, 3>& h,
                            float wave, float& two_theta, float& omega, float& chi, float& phi,
                            int geometry, std::ostream& screen);

// One run of the program: argument is the command line's first argument (the control
// file's code; blank for the console's questions), in the console's input and screen its
// output. Returns 0 after a reduction, 1 when the run stops on an error.
int Run_Sifterc(const std::string& argument, std::istream& in, std::ostream& screen);

}  // namespace sifterc
