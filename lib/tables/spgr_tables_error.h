// Error state of the space-group tables module (generator lookup, notation lookup): a flag
// and a 150-character blank-padded message. The lookups clear it on entry.
#pragma once

#include <string>
#include <string_view>

namespace gemlat {

constexpr int kNum_Space_Groups = 230;

extern bool Spgr_Tables_Error;
extern std::string Spgr_Tables_Error_Message;
void Reset_Spgr_Tables_Error();
void Set_Spgr_Tables_Error(std::string_view message);

}  // namespace gemlat
