// The 3D-viewer files of the magnetic domains of phase k: one file per domain (the code,
// "_ph", k, "_dom", the domain and ".lmv"); twin domains get none.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Magnetic_Domain_Files(int k);

std::string Magnetic_Domain_File_Name(int k, int d);

}  // namespace rivano
