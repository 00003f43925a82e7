// The .red files of Sifter: the input bytes as the file. A file read to its end gives a
// document whose written text reads back as the same document, with the same texts, and
// is written again as the same text; the file saved with the form's changes (its other
// lines kept) reads back as the form.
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
    const sifter::Red_Document& again = sifter::Document();
    FUZZ_CHECK(again.n_domains == first.n_domains);
    FUZZ_CHECK(again.has_cell == first.has_cell);
    // Texts as the writer leaves them (without trailing blanks) come back unchanged.
    auto same = [](const std::string& read, const std::string& before) {
      return read == before.substr(0, before.find_last_not_of(" \t\r") + 1);
    };
    FUZZ_CHECK(same(again.title, first.title));
    FUZZ_CHECK(same(again.space_group, first.space_group));
    if (first.twin) {
      FUZZ_CHECK(same(again.twin_name, first.twin_name));
      FUZZ_CHECK(same(again.diffractometer, first.diffractometer));
      FUZZ_CHECK(same(again.twin_spg, first.twin_spg));
    }
    FUZZ_CHECK(sifter::Red_Document_Text(again) == text);
  }
  // What Save writes of the file read: with the form as read it reads back as the same
  // document, and so it does with fields changed in the form, whatever else the file holds.
  if (sifter::State().end_request == 0) {
    const std::string file(fuzz::Text(data, size));
    const std::string read = sifter::Red_Document_Text(first);
    sifter::Red_Document changed = first;
    changed.title = "a title typed";
    changed.friedel = !changed.friedel;
    changed.powder = !changed.powder;
    changed.kind = (changed.kind + 1) % 10;
    changed.has_scale = true;
    changed.scale = 2.5f;
    if (changed.twin) changed.twin_name = "a law typed";
    for (const sifter::Red_Document& form : {first, changed}) {
      const std::string now = sifter::Red_Document_Text(form);
      const std::string merged = sifter::Merged_Red_Text(file, read, now);
      sifter::Clear_Red_Document();
      sifter::State().file_name = fuzz::Scratch_File("merged.red", merged);
      sifter::Load_Red_Document();
      FUZZ_CHECK(sifter::State().end_request == 0);
      FUZZ_CHECK(sifter::Red_Document_Text(sifter::Document()) == now);
    }
  }
  kit::Kit_Close();
  return 0;
}
