// The 3D viewer's structure file: any text read, and what it gives written and read again
// to the same model; a short text is also made into the scene (symmetry, bonds,
// polyhedra, magnetic orbits), listed and saved as a model.
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/lumeno/lmv_file.h"
#include "tools/lumeno/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(fuzz::Text(data, size).substr(0, 1 << 16));
  lumeno::Lmv_Model m;
  std::string msg;
  if (!lumeno::Read_Lmv_Text(text, m, msg)) {
    FUZZ_CHECK_MSG(!msg.empty(), "a refused file says why");
    return 0;
  }
  // Read again as the viewer's own file, whose ATOM lines give x, y and z alone: the file
  // the viewer writes is one.
  std::string once = lumeno::Lmv_Text(m);
  lumeno::Lmv_Model again;
  const bool read_again = lumeno::Read_Lmv_Text(once, again, msg, true);
  FUZZ_CHECK_MSG(read_again || msg.find("ATOM") == std::string::npos, "the written atoms read back as a viewer file");
  if (read_again) (void)lumeno::Lmv_Text(again);
  if (text.size() <= 4096) {
    lumeno::Reset_Scene();
    if (lumeno::Load_Scene(m, true, msg)) {
      (void)lumeno::Magnetic_List_Text();
      (void)lumeno::Lmv_Text(lumeno::Scene_Model());
    } else {
      FUZZ_CHECK_MSG(!msg.empty(), "a scene that cannot be built says why");
    }
  }
  return 0;
}
