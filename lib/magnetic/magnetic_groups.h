// The magnetic-symmetry module's error state and the initialiser of the magnetic
// space-group record.
#pragma once

#include <string>
#include <string_view>

#include "lib/symmetry/magnetic_group_types.h"

namespace gemlat {

extern bool Mag_Error;
extern std::string Mag_Error_Message;   // 150 characters
// The line of the text given a reader that it refused (1-based), 0 when the error is of no
// one line: the caller names it in its file.
extern int Mag_Error_Line;

void Reset_Magnetic_Error();
// Sets the error flag and the message (cut or padded to 150 characters), and the line refused.
void Set_Magnetic_Error(std::string_view message, int line = 0);

// Resets the identification and transformation fields; lists and the lattice, centring
// and count fields other than Multip, Num_Spare and Num_Kvec keep their values.
void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& group);

}  // namespace gemlat
