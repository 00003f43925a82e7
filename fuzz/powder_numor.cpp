// The powder numor readers (and the keyed R52 reader) on any bytes, as each of the five instruments: a read either fails
// with a message or gives tables of the sizes its record states, and never reads outside.
#include <fstream>

#include "fuzz/fuzz_support.h"
#include "lib/instrument/keyed_numors.h"
#include "lib/instrument/powder_numors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gemlat;
  const std::string path = fuzz::Scratch_Dir() + "/numor.dat";
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  for (const char* inst : {"R7A", "R7B", "R8B", "R6", "R52"}) {
    for (bool header : {false, true}) {
      Powder_Numor_Type r;
      Read_Powder_Numor(path, inst, r, &header);
      FUZZ_CHECK(!Header_Only);
      FUZZ_CHECK(r.counts.size() == static_cast<std::size_t>(r.counts_rows) * r.counts_cols);
      FUZZ_CHECK(r.frame_values.size() == static_cast<std::size_t>(r.fv_rows) * r.fv_cols);
      FUZZ_CHECK(!Numor_Error || !std::string_view(Numor_Error_Message).empty());
      FUZZ_CHECK(Numor_Error_Message.size() == 150);
    }
  }
  // The keyed reader of the same bytes: groups hold the counts they state.
  Keyed_Numor_Type k;
  Read_Keyed_Numor_R52(path, k);
  for (const auto& g : k.groups)
    FUZZ_CHECK(g.count == 0 || static_cast<std::size_t>(g.count) == g.names.size() ||
               static_cast<std::size_t>(g.count) == g.int_values.size());
  (void)Numor_Information_Lines(k);
  return 0;
}
