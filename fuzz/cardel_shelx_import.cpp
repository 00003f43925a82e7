// The control-file editor's import of a SHELX file: any text gives a model of one pattern
// and one phase within the editor's atoms, or a reason; the model composes whole.
#include <sstream>

#include "editor/shell/structure_import.h"
#include "fuzz/fuzz_support.h"
#include "platform/text/line_text.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/pcr_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(fuzz::Text(data, size))};
  for (std::string l; ftext::Get_Line(in, l);) lines.push_back(l);   // as the editor splits a file
  std::string error;
  if (!cardel::Import_Shelx_Lines(lines, "fuzz", error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  FUZZ_CHECK(m.Head.NPATT == 1 && m.Head.Nph == 1);
  FUZZ_CHECK(m.Phases[0].Nat >= 0 && m.Phases[0].Nat <= 830);
  rivano::Pcr_Text text;
  rivano::Compose_Control_File(text);
  return 0;
}
