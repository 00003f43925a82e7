// The .red files of Sifter: the input bytes as the file. A file read to its end gives a
// document whose written text reads back as the same document.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "tools/sifter/sifter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::headless::Use();
  kit::Kit_Init();
  kit::headless::Clear_Transcript();
  sifter::Clear_Red_Document();
  sifter::State() = sifter::Program_State{};
  sifter::State().file_name = fuzz::Scratch_File("job.red", fuzz::Text(data, size));
  sifter::Load_Red_Document();
  const sifter::Red_Document first = sifter::Document();
  FUZZ_CHECK(first.n_domains >= 0 && first.n_domains <= sifter::Max_Domains);
  FUZZ_CHECK(first.kind >= 0 && first.kind <= 9);
  if (sifter::State().end_request == 0) {
    const std::string text = sifter::Red_Document_Text(first);
    sifter::Clear_Red_Document();
    sifter::State().file_name = fuzz::Scratch_File("again.red", text);
    sifter::Load_Red_Document();
    FUZZ_CHECK(sifter::State().end_request == 0);
    FUZZ_CHECK(sifter::Document().n_domains == first.n_domains);
    FUZZ_CHECK(sifter::Document().has_cell == first.has_cell);
  }
  kit::Kit_Close();
  return 0;
}
