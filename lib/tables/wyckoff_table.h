// The built-in table of special Wyckoff positions: for 273 space-group settings, the
// Hermann-Mauguin symbol of the setting as key, the number of special positions and one
// representative point of each, as a coordinate-triplet text ("x,1/4,z"), in
// Wyckoff-letter order. The general position is never listed.
//
// Row n is Wyckoff_Table[n - 1]. The space-group setter compares the first 12 characters
// of its symbol with each key exactly (case and blanks count) and takes the first match.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gemlat {

constexpr int kNum_Wyckoff_Rows = 273;
constexpr int kWyckoff_Key_Len = 12;
constexpr int kWyckoff_Max_Orbits = 26;
constexpr int kWyckoff_Orbit_Len = 15;

// One row, fields in this order.
struct Wyckoff_Record {
  std::string HM_Symbol;   // key: 12 characters, blank-padded
  int32_t Num_Orbit = 0;   // number of special positions, 0..26
  std::array<std::string, kWyckoff_Max_Orbits> Orbit;  // 15 characters each; unused slots blank
};
// Older name of the row type.
using Wyckoff_Table_Type = Wyckoff_Record;

// The process-wide table: empty while not allocated, 273 rows once loaded.
extern std::vector<Wyckoff_Record> Wyckoff_Table;

// Allocates the table when it is not allocated, then writes all 273 rows (every call).
void Load_Wyckoff_Table();
// Releases the table; does nothing when it is not allocated.
void Free_Wyckoff_Table();
inline bool Wyckoff_Table_Allocated() { return !Wyckoff_Table.empty(); }

namespace wyckoff_detail {
// The texts are held in the row itself (unused orbit slots empty), so that the table is
// constant data as compiled, with nothing for the loader to fix up at start.
struct Wyckoff_Row {
  char key[kWyckoff_Key_Len + 1];
  int32_t count;
  char orbit[kWyckoff_Max_Orbits][kWyckoff_Orbit_Len + 1];
};
extern const Wyckoff_Row kWyckoffRows[kNum_Wyckoff_Rows];
}  // namespace wyckoff_detail

}  // namespace gemlat
