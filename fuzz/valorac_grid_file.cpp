// The binary grid reader of the bond-valence program: the input bytes as a .pgrid file.
// A file read back holds exactly the values its header announces.
#include "fuzz/fuzz_units.h"
#include "tools/valorac/percolation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  const std::string path = fuzz::Scratch_File("in.pgrid", fuzz::Text(data, size));
  gemlat::Array3<float> grid;
  std::string message;
  if (valorac::Read_Grid_Binary(path, 31, grid, message)) {
    const auto& h = valorac::Grid_File_Header;
    FUZZ_CHECK(grid.size() == static_cast<std::size_t>(h.Na) * h.Nb * h.Nc);
    FUZZ_CHECK(h.Header.size() == 16 && h.Title.size() == 79);
    FUZZ_CHECK(size >= 152 + 4 * grid.size());
  } else {
    FUZZ_CHECK(!message.empty() && grid.size() == 0);
  }
  return 0;
}
