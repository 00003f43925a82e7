#include "lib/tables/spgr_settings_table.h"

#include "platform/text/fixed_text.h"

namespace gemlat {

std::vector<Spgr_Setting_Type> Spgr_Settings_Table;

void Load_Spgr_Settings_Table() {
  if (Spgr_Settings_Table.size() != static_cast<std::size_t>(kNum_Spgr_Settings))
    Spgr_Settings_Table.resize(kNum_Spgr_Settings);
  for (int i = 0; i < kNum_Spgr_Settings; ++i) {
    const auto& src = spgr_settings_detail::kSettingRows[i];
    Spgr_Setting_Type& row = Spgr_Settings_Table[i];
    row.Number = src.number;
    row.HM_Symbol = ftext::Fixed(src.hm, kSpgr_HM_Len);
    row.Hall_Symbol = ftext::Fixed(src.hall, kSpgr_Hall_Len);
    row.Laue_Index = src.laue;
    row.Point_Group_Index = src.point_group;
    for (int k = 0; k < 6; ++k) row.Asu_Bounds[k] = src.asu[k];
    row.Setting_Code = ftext::Fixed(src.code, kSpgr_Setting_Code_Len);
  }
}

void Free_Spgr_Settings_Table() {
  if (Spgr_Settings_Table.empty()) return;
  std::vector<Spgr_Setting_Type>().swap(Spgr_Settings_Table);
}

}  // namespace gemlat
