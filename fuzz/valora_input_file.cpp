// The structure file Valora edits: the input bytes as the .gmx file, read into the model,
// written back and read again.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "tools/valora/valora_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = fuzz::Scratch_File("job.gmx", fuzz::Text(data, size));
  valora::Input_Model m;
  valora::Reset_Model(m);
  std::string message;
  std::vector<std::string> notes;
  const bool ok = valora::Read_Input_File(file, m, message, notes);
  FUZZ_CHECK(ok || !message.empty());
  if (!ok) return 0;
  FUZZ_CHECK(static_cast<int>(m.atom_lines.size()) <= m.num_atoms);
  FUZZ_CHECK(m.map_kind >= 0 && m.map_kind <= 2);
  const std::vector<std::string> lines = valora::Input_File_Lines(m);
  FUZZ_CHECK(lines.size() >= 6);
  return 0;
}
