// The control-file editor's reading of a resolution file: any text gives data within the
// editor's limits (two instrumental lines, 60 table points) whose written text reads back
// to itself.
#include "editor/patterns/resolution_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cardel::Irf_Data d;
  if (!cardel::Irf_From_Text(fuzz::Text(data, size), d)) return 0;
  FUZZ_CHECK(d.instrumental.size() <= 2);
  FUZZ_CHECK(static_cast<int>(d.points.size()) <= cardel::Max_Irf_Points);
  std::string text, error;
  if (!cardel::Irf_Text(d, text, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  cardel::Irf_Data back;
  FUZZ_CHECK(cardel::Irf_From_Text(text, back));
  FUZZ_CHECK(back.ireso == d.ireso);
  return 0;
}
