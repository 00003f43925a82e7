// The little-group part of the representation analysis: the space group and its
// translational coset representatives, the selection of the little group Gk of a
// propagation vector with generators that build it as a chain of subgroups, the
// irreducible representations of Gk built along that chain by extension and induction,
// and the listing of representations given ready-made in the input.
//
// Operators are Seitz matrices: rotation in m[0..2][0..2] (acting on fractional
// coordinates), translation in m[0..2][3] in units of 1/24 of a cell edge, last row
// (0, 0, 0, 1). Phases inside the construction are in units of 1/24 of a turn; the
// program state receives them as fractions of a turn. Complex numbers are held as a
// modulus and a phase.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "lib/symmetry/space_group_types.h"

namespace modana {

struct Seitz {
  std::array<std::array<int, 4>, 4> m{};   // m[row][column]
};
Seitz Seitz_Identity();
Seitz Seitz_Mul(const Seitz& a, const Seitz& b);

// Limits of the work arrays.
inline constexpr int Max_Gk = 48;          // elements of a group in a list
inline constexpr int Max_Irr_Level = 12;   // irreps per level
inline constexpr int Max_Irr_Dim = 6;      // dimension of an irrep
inline constexpr int Max_Index = 3;        // index of a step of the chain
inline constexpr int Max_Ext_Dim = 3;      // dimension of an extended or induced irrep

// Error state of the construction (limits exceeded, an intertwining matrix not found,
// a space group that could not be built). Reset at the start of each calculation.
extern bool Irreps_Error;
extern std::string Irreps_Error_Message;
void Clear_Irreps_Error();

// ---------------------------------------------------------------- program state
// What the basis-function and decomposition steps of the program read.
struct Modana_State {
  gemlat::Space_Group_Type SpG;
  int Num_Irreps_k = 0;
  int Num_Gk = 0;
  std::array<int, 24> Irrep_Dims{};
  std::array<std::string, 48> Gk_Symb{};
  std::array<gemlat::Mat3i, 48> Gk_Rot{};
  std::array<gemlat::Vec3f, 48> Gk_Trans{};
  std::array<float, 48> Gk_Trans_Phase{};
  // [irrep][element], irrep and element from 0
  std::vector<float> Char_Mod = std::vector<float>(24 * 48, 0.f);
  std::vector<float> Char_Phase = std::vector<float>(24 * 48, 0.f);
  // Irrep_Mod / Irrep_Phase: [irrep][element][row][column], 6 x 6 corner kept (the
  // significant part of an irrep of dimension 6 or less)
  std::vector<float> Irrep_Mod = std::vector<float>(24 * 48 * 36, 0.f);
  std::vector<float> Irrep_Phase = std::vector<float>(24 * 48 * 36, 0.f);
  bool Full_Group_Irreps = false;
  bool Extended_Little_Group = false;
  // irreps read from the input: a line of phases follows the values of the irrep
  std::array<bool, 24> Phase_Line{};

  float& CMod(int r, int e) { return Char_Mod[(r - 1) * 48 + (e - 1)]; }
  float& CPhase(int r, int e) { return Char_Phase[(r - 1) * 48 + (e - 1)]; }
  float& IMod(int a, int b, int r, int e) { return Irrep_Mod[(((r - 1) * 48 + (e - 1)) * 6 + (a - 1)) * 6 + (b - 1)]; }
  float& IPhase(int a, int b, int r, int e) { return Irrep_Phase[(((r - 1) * 48 + (e - 1)) * 6 + (a - 1)) * 6 + (b - 1)]; }
};
Modana_State& State();

// ---------------------------------------------------------------- irreps work arrays
// Two levels used alternately: the irreps of H(j-1) on one, those of H(j) on the other.
struct Irreps_Work {
  int dims[12][2]{};
  int n_irr[2]{};
  std::vector<float> cm, cp, mm, mp;
  Irreps_Work();
  void Clear();
  // 1-based irrep r, element e, level l; row a, column b
  float& char_mod(int r, int e, int l) { return cm[((l - 1) * 12 + (r - 1)) * 48 + (e - 1)]; }
  float& char_phase(int r, int e, int l) { return cp[((l - 1) * 12 + (r - 1)) * 48 + (e - 1)]; }
  float& mat_mod(int a, int b, int r, int e, int l) {
    return mm[((((l - 1) * 12 + (r - 1)) * 48 + (e - 1)) * 6 + (a - 1)) * 6 + (b - 1)];
  }
  float& mat_phase(int a, int b, int r, int e, int l) {
    return mp[((((l - 1) * 12 + (r - 1)) * 48 + (e - 1)) * 6 + (a - 1)) * 6 + (b - 1)];
  }
  int& dim(int r, int l) { return dims[r - 1][l - 1]; }
};
Irreps_Work& Work();

// ---------------------------------------------------------------- elementary operations
// Modulus and phase (1/24 turns, in [0, 24)) of re + i im. The phase comes from atan2, so
// its sign is right at any modulus; a phase within 1e-4 of 24 is 0.
void Complex_To_Mod_Phase(float re, float im, float& modulus, float& phase);
// Phase of k.(tA - tB) in 1/24 turns, in [0, 24).
float Translation_Phase(const gemlat::Vec3f& k, const Seitz& a, const Seitz& b);
bool Seitz_Rotation_Equal(int n, const Seitz& a, const Seitz& b);

// Grows list (1-based slots, list[0] unused) from the subgroup in slots 1..next-1 to the
// group generated with cand, coset by coset. next: in and out, first: where the generator
// goes (equal to next on entry). Returns false (Irreps_Error set) when the group would
// not fit in 48 elements.
bool Extend_Group_By_Generator(const Seitz& cand, std::vector<Seitz>& list, int& next, int first);

// The intertwining matrix U (U^-1 D_i(h) U = D_i(g^-1 h g) for the generators h of H) of
// an invariant irrep i of dimension d at level lo, with (o1, o2) the first non-zero entry
// of U^p and psi its phase. conj_elem / conj_phase: [m-1][c-1], m = 2 used.
// Returns false (Irreps_Error set) when the system has only the zero solution.
bool Find_Intertwining_Matrix(int n_gen, int d, int i, const std::vector<int>& gen_pos,
                              const int conj_elem[3][48], int lo, float U_mod[3][3],
                              float U_phase[3][3], int& o1, int& o2, float& psi, int p,
                              const int conj_phase[3][48]);

// All irreps of the group in elements (1-based, chain order) along the generator
// positions gen_pos(0..n_steps). Returns false (Irreps_Error set) when a limit of the
// work arrays is exceeded or an intertwining matrix cannot be found.
bool Construct_Chain_Irreps(const gemlat::Vec3f& k, const std::vector<int>& gen_pos, int n_steps,
                            int order_G, int n_gen, const std::vector<Seitz>& elements,
                            int& order_out, int& level, int n_irr[2]);

// 1-based positions of c in text(1:len).
void Find_Char_Positions(std::string_view text, char c, int& n_found, std::vector<int>& positions,
                         int len);

// ---------------------------------------------------------------- space group and cosets
// Builds State().SpG from a symbol or a ";"-separated generator list, reports it on unit 2
// and returns its generators (the inversion added for a centrosymmetric group).
// status: 0 when the group was built, 1 when the library could not build it (the
// library's message is written to lun).
void Get_SpaceGroup_Generators(int lun, std::string_view spg_text, int& n_sg,
                               std::vector<Seitz>& gens, int& status, bool gen_list_given,
                               const std::string* spg_symbol = nullptr);
// The translational coset representatives (coset[1..n_cos], coset[0] unused). Stops the
// program (non-zero status) when the space group could not be built.
void Get_Coset_Representatives(int lun, std::string_view spg_text, int coset_quiet, int& n_sg,
                               int& n_cos, std::vector<Seitz>& coset, bool gen_list_given,
                               const std::string* spg_symbol = nullptr);

// ---------------------------------------------------------------- little group
// Selection of Gk and of its generators. elements: 1-based, filled as a chain of
// subgroups; gen_pos: 0..n_list; gen_phase: 1..n_list.
void Select_Little_Group_Generators(int lun, const std::string& lattice, std::string_view bz_label,
                                    const gemlat::Vec3f& k, int n_cos, const std::vector<Seitz>& cosets,
                                    std::vector<int>& gen_pos, int& n_list, int& n_Gk, int& n_gen,
                                    int& inv_index, std::vector<Seitz>& elements,
                                    std::vector<float>& gen_phase);

// The irreps of the little group of k, listed on lun and stored in State(). Returns false
// when they could not be built (the reason is listed and kept in Irreps_Error_Message).
bool Calc_Little_Group_Irreps(int lun, const gemlat::Vec3f& k, int coset_quiet,
                              std::string_view bz_label, std::string_view spg_text,
                              int full_listing, bool gen_list_given,
                              const std::string* spg_symbol = nullptr);

// Lists a representations block read from the input lines.
void Write_Read_Irreps(int lun, const gemlat::Vec3f& k, std::string_view bz_label,
                       std::string_view spg_symbol, const std::vector<std::string>& lines, int n_lines);

// The two entries the input reader of the program calls: the irreps computed for the group
// given by its symbol (generators tabulated: symbol passed) or by a generator list, and
// the listing of a block read from the input.
inline bool Calc_Gk_Irreps(int lun, const gemlat::Vec3f& k, int coset_quiet, std::string_view bz_label,
                           std::string_view spg_text, int full_listing, bool gen_list_given,
                           const std::string* spg_symbol = nullptr) {
  return Calc_Little_Group_Irreps(lun, k, coset_quiet, bz_label, spg_text, full_listing, gen_list_given, spg_symbol);
}
inline void Set_Read_Irreps(int lun, const gemlat::Vec3f& k, std::string_view bz_label, std::string_view spg_symbol,
                            const std::vector<std::string>& lines, int n_lines) {
  Write_Read_Irreps(lun, k, bz_label, spg_symbol, lines, n_lines);
}

}  // namespace modana
