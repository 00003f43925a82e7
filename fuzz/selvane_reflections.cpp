// The reflection-list readers of Selvane: the first byte picks the layout (fixed columns,
// free format, CIF loop or powder list), the rest is the file; its first two lines are
// also inspected for the header marks. A list never holds more
// reflections than the file has lines (ending at LF, CR LF or a lone CR), and its arrays
// stay the same length.
#include "fuzz/fuzz_support.h"
#include "platform/text/line_text.h"
#include "tools/selvane/selection_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  selvane::Selection_Settings s;
  s.hkl_format = data[0] % 3;
  s.powder = (data[0] & 4) != 0;
  std::string text(fuzz::Text(data + 1, size - 1));
  selvane::Reflection_Data d;
  std::string error;
  const bool ok = selvane::Read_Reflection_List(text, s, d, error);
  FUZZ_CHECK(ok || !error.empty());
  // The lines as the reader splits them: a lone CR ends one too.
  const std::size_t lines = ftext::Text_Lines(text).size();
  FUZZ_CHECK(static_cast<std::size_t>(d.n_ref) <= lines);
  FUZZ_CHECK(d.h.size() == static_cast<std::size_t>(d.n_ref) && d.intensity.size() == d.h.size() &&
             d.fwhm.size() == d.h.size());
  for (int i = 0; i < d.n_ref; ++i) FUZZ_CHECK(d.intensity[i] <= d.i_max);
  // The header marks of the same text as the first two lines of a file.
  const size_t nl = text.find('\n');
  const std::string l1 = text.substr(0, nl);
  const std::string l2 = nl == std::string::npos ? std::string() : text.substr(nl + 1, text.find('\n', nl + 1) - nl - 1);
  const selvane::File_Header h = selvane::Inspect_Reflection_Header(l1, l2);
  FUZZ_CHECK(h.crys_entry >= 0 && h.crys_entry <= 6);
  // And as a CIF: the wavelength and cell-setting items.
  FUZZ_CHECK(selvane::Get_Cif_Item(text, "wave").size() <= 64);
  const int e = selvane::Cell_Setting_Entry(selvane::Get_Cif_Item(text, "symmetry"));
  FUZZ_CHECK(e >= 0 && e <= 6);
  return 0;
}
