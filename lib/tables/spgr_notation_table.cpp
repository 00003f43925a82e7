/*
 * Copies the constant rows of kNotation_Rows into the process-wide Spgr_Notation_Table, each text
 * brought to its fixed width. A load resizes the vector only when its row count differs but
 * rewrites every record, so changes made to the rows are undone.
 */
#include "lib/tables/spgr_notation_table.h"

#include "platform/text/fixed_text.h"

namespace gemlat {

std::vector<Spgr_Notation_Type> Spgr_Notation_Table;

void Load_Schoenflies_Table() {
  if (Spgr_Notation_Table.size() != static_cast<std::size_t>(kNum_Space_Groups))
    Spgr_Notation_Table.resize(kNum_Space_Groups);
  for (int n = 0; n < kNum_Space_Groups; ++n) {
    const auto& src = spgr_notation_detail::kNotation_Rows[n];
    Spgr_Notation_Type& r = Spgr_Notation_Table[n];
    r.Schoenflies = ftext::Fixed(src.schoenflies, 6);
    r.ML = ftext::Fixed(src.ml, 17);
    r.KO = ftext::Fixed(src.ko, 18);
    r.BC = ftext::Fixed(src.bc, 32);
    r.ZA = ftext::Fixed(src.za, 18);
  }
}

void Free_Schoenflies_Table() {
  if (Spgr_Notation_Table.empty()) return;
  // Swapping with an empty temporary gives the storage back, which clear() would not promise.
  std::vector<Spgr_Notation_Type>().swap(Spgr_Notation_Table);
}

}  // namespace gemlat
