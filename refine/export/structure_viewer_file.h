// The 3D-viewer structure file of phase k on unit (mode: 0 plain, -1 magnetic, -10 nuclear and magnetic, j > 0 the magnetic phase into the file of phase j).
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Structure_Viewer_File(int k, int atoms_before, int unit, int mode);

}  // namespace rivano
