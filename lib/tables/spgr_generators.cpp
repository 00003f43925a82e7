/*
 * Looks up the generator list of a space group by number or short symbol and copies it to the
 * caller. Each lookup clears the shared error state and rewrites the table first; a failed one
 * sets the error and leaves the output text untouched.
 */
#include "lib/tables/spgr_generators.h"

#include <cctype>

#include "platform/text/fixed_text.h"

namespace gemlat {

std::vector<std::string> Spgr_Generators_Table;

void Fill_Spgr_Generators_Table() {
  Spgr_Generators_Table.resize(kNum_Space_Groups);
  for (int n = 0; n < kNum_Space_Groups; ++n)
    Spgr_Generators_Table[n] = ftext::Fixed(spgr_generators_detail::kGenerator_Rows[n], kSpgr_Generators_Row_Len);
}

namespace {

// A free-format read of one integer: the first value after leading blanks, ending at a
// blank, a comma or a slash. False when the text holds no such integer.
bool Read_Integer(std::string_view text, long& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t j = i;
  while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '/') ++j;
  std::string_view tok = text.substr(i, j - i);
  if (tok.empty()) return false;
  std::size_t k = 0;
  if (tok[0] == '+' || tok[0] == '-') k = 1;
  // At most nine digits are accepted, so the value fits a 32-bit long and stol cannot throw.
  if (k == tok.size() || tok.size() - k > 9) return false;
  for (std::size_t m = k; m < tok.size(); ++m)
    if (!std::isdigit(static_cast<unsigned char>(tok[m]))) return false;
  value = std::stol(std::string(tok));
  return true;
}

void Put(const std::string& row, std::string& out) {
  // Skips the ten symbol characters and the colon, leaving 109 of the 120.
  const std::string list = row.substr(11);
  if (out.empty())
    out = list;
  else
    ftext::Assign(out, list);
}

}  // namespace

void Get_Spgr_Generators(std::string_view symbol, std::string& generators) {
  Reset_Spgr_Tables_Error();
  Fill_Spgr_Generators_Table();
  long n = 0;
  if (Read_Integer(symbol, n)) {
    // A number out of range, such as 231, goes straight to the error and is never tried as a
    // symbol.
    if (n >= 1 && n <= kNum_Space_Groups) {
      Put(Spgr_Generators_Table[n - 1], generators);
      return;
    }
  } else if (!symbol.empty()) {
    const std::string key = ftext::Upper(symbol);
    // Row symbols are cut or padded to the key's length, so trailing blanks do not matter and a
    // shorter key takes the first row that begins with it.
    for (const std::string& row : Spgr_Generators_Table)
      if (ftext::Fixed(ftext::Upper(row.substr(0, 10)), key.size()) == key) {
        Put(row, generators);
        return;
      }
  }
  Set_Spgr_Tables_Error(" Error in the symbol or number of the space group");
}

}  // namespace gemlat
