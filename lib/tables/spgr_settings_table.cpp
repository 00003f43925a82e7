/*
 * Fills the process-wide Spgr_Settings_Table from the constant kSettingRows and releases it again.
 * A load keeps the existing rows when their count is right and overwrites every field, reusing the
 * strings already there.
 */
#include "lib/tables/spgr_settings_table.h"

#include <algorithm>
#include <string_view>

namespace gemlat {

std::vector<Spgr_Setting_Type> Spgr_Settings_Table;

namespace {

// dst = text cut or padded with blanks to len characters, in dst's own storage.
void Put_Fixed(std::string& dst, const char* text, std::size_t len) {
  // A null text counts as empty and gives len blanks; building a string_view from a null pointer
  // would be undefined.
  const std::string_view t = text ? std::string_view(text) : std::string_view();
  dst.assign(t.substr(0, std::min(len, t.size())));
  // The assign has already cut the text, so this only adds: "P 1" with len 12 gets nine blanks.
  dst.resize(len, ' ');
}

}  // namespace

void Load_Spgr_Settings_Table() {
  if (Spgr_Settings_Table.size() != static_cast<std::size_t>(kNum_Spgr_Settings))
    Spgr_Settings_Table.resize(kNum_Spgr_Settings);
  for (int i = 0; i < kNum_Spgr_Settings; ++i) {
    const auto& src = spgr_settings_detail::kSettingRows[i];
    Spgr_Setting_Type& row = Spgr_Settings_Table[i];
    row.Number = src.number;
    Put_Fixed(row.HM_Symbol, src.hm, kSpgr_HM_Len);
    Put_Fixed(row.Hall_Symbol, src.hall, kSpgr_Hall_Len);
    row.Laue_Index = src.laue;
    row.Point_Group_Index = src.point_group;
    for (int k = 0; k < 6; ++k) row.Asu_Bounds[k] = src.asu[k];
    Put_Fixed(row.Setting_Code, src.code, kSpgr_Setting_Code_Len);
  }
}

void Free_Spgr_Settings_Table() {
  if (Spgr_Settings_Table.empty()) return;
  std::vector<Spgr_Setting_Type>().swap(Spgr_Settings_Table);
}

}  // namespace gemlat
