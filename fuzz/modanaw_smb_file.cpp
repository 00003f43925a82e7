// The symbol-file reader of the representation-analysis window: the input bytes as a
// .smb file. The state keeps its fixed lengths and at most 10 atoms, and writes again; a
// file that is no symbol file is refused with a reason and leaves the state as it was.
#include "fuzz/fuzz_units.h"
#include "platform/text/fixed_text.h"
#include "tools/irreps/smb_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scratch_File("in.smb", fuzz::Text(data, size));
  modanaw::Smb_Input_Type s;
  s.path = ftext::Fixed(fuzz::Scratch_Dir() + "/in", 150);
  std::string message;
  const modanaw::Smb_Input_Type before = s;
  if (!modanaw::Read_Smb_File(s, message)) {
    FUZZ_CHECK(!message.empty());
    FUZZ_CHECK(s.natoms == before.natoms && s.title == before.title && s.space_group == before.space_group);
    return 0;
  }
  FUZZ_CHECK(s.natoms >= 0 && s.natoms <= 10);
  FUZZ_CHECK(s.title.size() == 80 && s.space_group.size() == 80 && s.zone_label.size() == 2);
  for (int i = 0; i < s.natoms; ++i) FUZZ_CHECK(s.atoms[i].label.size() == 4);
  const auto lines = modanaw::Smb_File_Lines(s);
  FUZZ_CHECK(lines.size() >= 4);
  return 0;
}
