#include "lib/symmetry/symmetry_support.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>

#include "lib/symmetry/point_groups.h"
#include "lib/symmetry/space_group_types.h"
#include "lib/tables/spgr_settings_table.h"
#include "lib/text/text_utilities.h"

namespace gemlat::symdetail {

Mat3i Triplet_Rotation(const char* t) {
  Mat3i m{};
  int row = 0, sign = 1;
  for (const char* p = t; *p; ++p) {
    switch (*p) {
      case ',': ++row; sign = 1; break;
      case '-': sign = -1; break;
      case '+': sign = 1; break;
      case 'x': m[row][0] = sign; sign = 1; break;
      case 'y': m[row][1] = sign; sign = 1; break;
      case 'z': m[row][2] = sign; sign = 1; break;
      default: break;
    }
  }
  return m;
}

std::string No_Blanks(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

const std::string& Fraction_Text_Ref(float v) {
  // a slot per hashed value, overwritten on a collision: the key decides, never the slot
  struct Slot {
    std::uint64_t key = ~0ull;   // no float/tolerance pair has all bits set in both
    std::string text;
  };
  // 256 slots hold the few dozen values of a group with few collisions; the block is
  // cleared when made, so a larger one costs every run that writes a fraction.
  constexpr int kBits = 8;
  // Made on the first use in a thread, so that the threads that never write a fraction
  // do not start with a cleared block of this size.
  thread_local std::unique_ptr<std::array<Slot, std::size_t{1} << kBits>> table;
  if (!table) table = std::make_unique<std::array<Slot, std::size_t{1} << kBits>>();
  auto& slots = *table;
  const std::uint64_t key = (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(Math_Tolerance)) << 32) |
                            std::bit_cast<std::uint32_t>(v);
  Slot& s = slots[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
  if (s.key != key) {
    s.key = key;
    s.text.clear();
    Real_To_Fraction_Text(v, s.text);
  }
  return s.text;
}

std::string Fraction_Triplet_Text(const Vec3f& v) {
  std::string t;
  Get_Fraction_Triplet_Text(v, t);
  return t;
}

void Fill_From_Settings_Row(Space_Group_Type& g, int r) { Fill_From_Settings_Row(g, Spgr_Settings_Table[r]); }

void Fill_From_Settings_Row(Space_Group_Type& g, const Spgr_Setting_Type& row) {
  g.SG_Number = row.Number;
  Set_Fixed(g.HM_Symbol, row.HM_Symbol, Len_HM_Symbol);
  Set_Fixed(g.Hall_Symbol, row.Hall_Symbol, Len_Hall_Symbol);
  g.Laue_Class = Get_Laue_Symbol(row.Laue_Index);
  g.Point_Group = Get_Point_Group_Symbol(row.Point_Group_Index);
  Set_Fixed(g.Table_Setting, row.Setting_Code, Len_Table_Setting);
  for (int i = 0; i < 3; ++i) {
    g.Asym_Unit[i][0] = static_cast<float>(row.Asu_Bounds[i]) / 24.0f;
    g.Asym_Unit[i][1] = static_cast<float>(row.Asu_Bounds[3 + i]) / 24.0f;
  }
}

}  // namespace gemlat::symdetail
