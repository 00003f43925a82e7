// The table of the 612 tabulated space-group settings: for each of the 230 groups the
// settings the library recognises by name (unique axes and cell choices, axis
// permutations, origin choices, hexagonal and rhombohedral axes, short and older forms of
// some symbols), with Hermann-Mauguin and Hall symbols, Laue class, point group, the box
// of the asymmetric unit and the setting code.
//
// The row numbers 1..612 are part of the contract: callers single out rows by number and
// show the rows as menus whose position is the row number. Row n is
// Spgr_Settings_Table[n - 1]. Lookups scan from row 1 and take the first match; symbols
// are compared over their full blank-padded width.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gemlat {

constexpr int kNum_Spgr_Settings = 612;
constexpr int kSpgr_HM_Len = 12;
constexpr int kSpgr_Hall_Len = 16;
constexpr int kSpgr_Setting_Code_Len = 5;

// One row of the table, fields in this order.
struct Spgr_Setting_Type {
  int32_t Number = 0;                 // space-group number, 1..230
  std::string HM_Symbol;              // 12 characters, upper case, blank-padded
  std::string Hall_Symbol;            // 16 characters, case as written, blank-padded
  int32_t Laue_Index = 0;             // index into the Laue-class list (1..16)
  int32_t Point_Group_Index = 0;      // index into the point-group list (1..41)
  std::array<int32_t, 6> Asu_Bounds{};  // asymmetric-unit box in 24ths: x, y, z low; x, y, z high
  std::string Setting_Code;           // 5 characters, blank-padded
};
// The space-group code calls the row type by this name.
using Spgr_Setting_Record = Spgr_Setting_Type;

// The process-wide table: empty while not allocated, 612 rows once loaded.
extern std::vector<Spgr_Setting_Type> Spgr_Settings_Table;

// Allocates the table when it is not allocated, then writes all 612 rows (every call).
void Load_Spgr_Settings_Table();
// Releases the table; does nothing when it is not allocated.
void Free_Spgr_Settings_Table();
// True while the table holds its rows.
inline bool Spgr_Settings_Table_Allocated() { return !Spgr_Settings_Table.empty(); }

// Constant source of the rows (generated table).
namespace spgr_settings_detail {
// The texts are held in the row itself, so that the table is constant data as compiled,
// with nothing for the loader to fix up at start.
struct Spgr_Setting_Row {
  int32_t number;
  char hm[kSpgr_HM_Len + 1];
  char hall[kSpgr_Hall_Len + 1];
  int32_t laue;
  int32_t point_group;
  int32_t asu[6];
  char code[kSpgr_Setting_Code_Len + 1];
};
extern const Spgr_Setting_Row kSettingRows[kNum_Spgr_Settings];
}  // namespace spgr_settings_detail

}  // namespace gemlat
