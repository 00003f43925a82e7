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
  std::vector<Spgr_Notation_Type>().swap(Spgr_Notation_Table);
}

bool Get_Notation_Transformation(int number, std::string_view code, std::string& text) {
  Reset_Spgr_Tables_Error();
  text.clear();
  if (number < 1 || number > kNum_Space_Groups) {
    Set_Spgr_Tables_Error(" Space Group Not Defined...");
    return false;
  }
  const std::string c = ftext::Upper(ftext::Trim(code));
  if (c == "IT") {
    text = "x,y,z";
    return true;
  }
  Load_Schoenflies_Table();
  const Spgr_Notation_Type& r = Spgr_Notation_Table[number - 1];
  const std::string* field = c == "ML" ? &r.ML : c == "KO" ? &r.KO : c == "BC" ? &r.BC : c == "ZA" ? &r.ZA : nullptr;
  if (!field) {
    Set_Spgr_Tables_Error(" Unknown notation code \"" + std::string(code) + "\": use IT, ML, KO, BC or ZA");
    return false;
  }
  std::string_view t = ftext::Trim(*field);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  if (t.empty()) {
    Set_Spgr_Tables_Error(" The change of setting from IT to " + c + " is not tabulated for space group " +
                          std::to_string(number) + " (" + std::string(ftext::Trim(r.Schoenflies)) + ")");
    return false;
  }
  text = std::string(t);
  return true;
}

}  // namespace gemlat
