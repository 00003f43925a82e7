// Bond-valence parameter tables: the ion species with their charge, principal quantum
// number, block, radius and softness; the cation-anion bond-valence parameters (d0, B0)
// of fourteen anions with their literature references; the soft bond-valence parameters;
// and the Morse parameters of the bond-valence energy landscape of cations with oxide.
//
// Each table is a module-level array filled on demand: its fill routine sizes it when it
// is empty and rewrites every record at each call; its release routine empties it. The
// readers scan from the first record and take the first equal key (four characters,
// blank-padded, compared exactly; five characters for the energy-landscape table).
//
// Some pairs have no value in any public source: such a column is marked in the
// record's Missing mask (bit j for anion column j + 1) and holds the values of a pair
// without parameters, so that a reader can report the pair instead of using them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gemlat {

struct BV_Ion_Type {
  int32_t atomic_number = 0;
  std::string symbol = std::string(4, ' ');
  int32_t charge = 0;
  int32_t element_valence = 0;
  float mass = 0.0f;
  int32_t principal_qn = 0;
  int32_t group = 0;
  int32_t block = 0;
  float radius = 0.0f;
  float softness = 0.0f;
};

struct BVEL_Type {
  std::string symbol = std::string(5, ' ');
  float nc = 0.0f, r0 = 0.0f, rcut = 0.0f, d0 = 0.0f, rmin = 0.0f, alpha = 0.0f;
  int32_t reference = 0;
  bool Missing = false;        // no source gives this record's values
};

struct BV_Params_Type {
  std::string symbol = std::string(4, ' ');
  std::array<float, 14> d0{};
  std::array<float, 14> b0{};
  std::array<int32_t, 14> reference{};
  std::uint16_t Missing = 0;
};

struct Soft_BV_Type {
  std::string symbol = std::string(4, ' ');
  std::array<float, 14> r0{}, b{}, nc{}, rcut{};
  std::array<int32_t, 14> reference{};
  std::uint16_t Missing = 0;
};

constexpr int kBV_Ion_Records = 183;
constexpr int kBVEL_Records = 132;
constexpr int kBV_Params_Records = 246;
constexpr int kSoft_BV_Records = 168;
constexpr int kBV_Anions = 14;

// The tables (empty = not allocated).
extern std::vector<BV_Ion_Type> BV_Ion_Table;
extern std::vector<BVEL_Type> BVEL_Table;
extern std::vector<BV_Params_Type> BV_Params_Table;
extern std::vector<Soft_BV_Type> Soft_BV_Table;

// Constant lists: the anion columns, their radii, and the 36 reference texts (index 0
// "Unknown"), each blank-padded to 80 characters.
extern const std::array<std::string, 14> BV_Anion_Keys;
extern const std::array<float, 14> BV_Anion_Radii;
const std::array<std::string, 36>& BV_References();
// The text of reference n, trimmed; "Unknown" for a number outside 0..35.
std::string BV_Reference_Text(int n);

void Init_BV_Species_Table();
void Deallocate_Ion_Table();
void Init_BVEL_Table();
void Deallocate_BVEL_Table();
void Init_BV_Params_Table();
void Deallocate_BVS_Table();
void Init_Soft_BV_Table();
void Deallocate_Soft_BVS_Table();

// Record number (from 1) of the first record whose key equals `key` (compared blank-padded
// to the table's key length), 0 when none. The table must be filled.
int Find_BV_Ion(std::string_view key);
int Find_BVEL(std::string_view key);
int Find_BV_Params(std::string_view key);
int Find_Soft_BV(std::string_view key);
// Column (1 to 14) of an anion key in BV_Anion_Keys, 0 when it is not there.
int Find_BV_Anion(std::string_view key);

}  // namespace gemlat
