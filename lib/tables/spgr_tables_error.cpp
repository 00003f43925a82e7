/*
 * Keeps the error flag and its message, which is 150 blanks at start and after a reset, and the
 * fixed-width text after a set.
 */
#include "lib/tables/spgr_tables_error.h"

#include "platform/text/fixed_text.h"

namespace gemlat {

bool Spgr_Tables_Error = false;
std::string Spgr_Tables_Error_Message(150, ' ');

void Reset_Spgr_Tables_Error() {
  Spgr_Tables_Error = false;
  Spgr_Tables_Error_Message.assign(150, ' ');
}

void Set_Spgr_Tables_Error(std::string_view message) {
  Spgr_Tables_Error = true;
  Spgr_Tables_Error_Message = ftext::Fixed(message, 150);
}

}  // namespace gemlat
