// The texts a user types into a control file that the structure writers interpret: the
// phase name (view and background commands), the cell-line comment (display box) and the
// atom comments (colours, bonds, polyhedra, envelopes, connections), written as 3D-viewer
// lines in every mode and as VESTA lines.
#include "fuzz/fuzz_units.h"
#include "refine/export/structure_viewer_file.h"
#include "refine/export/vesta_file.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/phase_symmetry.h"

using namespace rivano;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  auto lines = fuzz::Lines(fuzz::Text(data, size), 12);
  if (lines.size() < 2) return 0;
  Init_Phase_Pattern_Defaults();
  Reset_Phase_Pattern_Lines();
  Reset_Phase_Symmetry();
  auto& model = Pcr_Model_State();
  Phase_Record& ph = model.Phases[0];
  ph.Phase_Name = lines[0];
  ph.Space_Group_Symbol = "P 1";
  Profile_Of(1).Cell_Info = lines[1].substr(0, 80);
  ph.Nat = static_cast<int>(lines.size()) - 2;
  for (int i = 0; i < ph.Nat; ++i) {
    Atom_Record& a = model.Atoms[static_cast<std::size_t>(i)];
    a.Label = "A" + std::to_string(i);
    a.Type = lines[static_cast<std::size_t>(i) + 2].substr(0, 4);
    a.Comment = lines[static_cast<std::size_t>(i) + 2].substr(0, 80);
    a.N_t = i % 4;
  }
  for (const int jbt : {0, 1, 5, 10}) {
    ph.Jbt = jbt;
    for (const int mode : {0, -1, -10, 1}) {
      for (const std::string& l : Structure_Viewer_Lines(1, 0, mode)) FUZZ_CHECK_MSG(l.size() < 600, l);
    }
  }
  for (const bool magnetic : {false, true}) {
    const auto v = Vesta_File_Lines(magnetic, 1);
    FUZZ_CHECK(v.size() >= 24u);
  }
  return 0;
}
