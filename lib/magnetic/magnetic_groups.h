// The magnetic-symmetry module's error state and the initialiser of the magnetic
// space-group record.
#pragma once

#include <string>
#include <string_view>

#include "lib/symmetry/magnetic_group_types.h"

namespace gemlat {

extern bool Mag_Error;
extern std::string Mag_Error_Message;   // 150 characters

void Reset_Magnetic_Error();
// Sets the error flag and the message (cut or padded to 150 characters).
void Set_Magnetic_Error(std::string_view message);

// Resets the identification and transformation fields; lists and the lattice, centring
// and count fields other than Multip, Num_Spare and Num_Kvec keep their values.
void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& group);

}  // namespace gemlat
