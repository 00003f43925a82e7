/*
 * Copies the constant rows into the process-wide table as blank-padded strings, and releases that
 * table again.
 */
#include "lib/tables/wyckoff_table.h"

#include "platform/text/fixed_text.h"

namespace gemlat {

std::vector<Wyckoff_Record> Wyckoff_Table;

void Load_Wyckoff_Table() {
  // Resizing only on a wrong size keeps row addresses steady across reloads.
  if (Wyckoff_Table.size() != static_cast<std::size_t>(kNum_Wyckoff_Rows))
    Wyckoff_Table.resize(kNum_Wyckoff_Rows);
  for (int i = 0; i < kNum_Wyckoff_Rows; ++i) {
    const auto& src = wyckoff_detail::kWyckoffRows[i];
    Wyckoff_Record& row = Wyckoff_Table[i];
    row.HM_Symbol = ftext::Fixed(src.key, kWyckoff_Key_Len);
    row.Num_Orbit = src.count;
    for (int k = 0; k < kWyckoff_Max_Orbits; ++k) {
      const char* text = k < src.count ? src.orbit[k] : "";
      row.Orbit[k] = ftext::Fixed(text, kWyckoff_Orbit_Len);
    }
  }
}

void Free_Wyckoff_Table() {
  if (Wyckoff_Table.empty()) return;
  // Swapping with an empty vector releases the storage, which clear() would keep.
  std::vector<Wyckoff_Record>().swap(Wyckoff_Table);
}

}  // namespace gemlat
