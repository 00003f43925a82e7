// The viewer files of the magnetic domains of phase k.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Magnetic_Domain_Files(int k);

}  // namespace rivano
