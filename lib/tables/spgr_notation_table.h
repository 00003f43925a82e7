// The notation table: for each space group its Schoenflies symbol and the changes of
// setting from the International Tables setting ("IT") to the settings of the notations
// "ML", "KO", "BC" and "ZA", as operator texts ("x,y,z" form). Changes that have not been
// tabulated for a group are empty (all blanks).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/tables/spgr_tables_error.h"

namespace gemlat {

struct Spgr_Notation_Type {
  std::string Schoenflies;  // 6 characters: "C1_1", "D20_4h", "O10_h" ...
  std::string ML;           // 17
  std::string KO;           // 18
  std::string BC;           // 32
  std::string ZA;           // 18
};
// The space-group code calls the row type by this name.
using Schoenflies_Record = Spgr_Notation_Type;

// Record of group n is Spgr_Notation_Table[n - 1]; empty while not allocated.
extern std::vector<Spgr_Notation_Type> Spgr_Notation_Table;

// Allocates the table when needed and writes all 230 records (every call).
void Load_Schoenflies_Table();
// Releases the table; nothing when not allocated.
void Free_Schoenflies_Table();

namespace spgr_notation_detail {
struct Spgr_Notation_Row {
  const char* schoenflies;
  const char* ml;
  const char* ko;
  const char* bc;
  const char* za;
};
extern const Spgr_Notation_Row kNotation_Rows[kNum_Space_Groups];
}  // namespace spgr_notation_detail

}  // namespace gemlat
