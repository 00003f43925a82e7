// The keyed R52 reader on any bytes, its listing after it, and the powder R52 reader's
// header report of the same file: the reader fails with a message or gives groups whose
// counts their tables hold.
#include "fuzz/fuzz_units.h"
#include "lib/instrument/keyed_numors.h"
#include "lib/instrument/numor_reports.h"
#include "lib/instrument/powder_numors.h"
#include "platform/text/fixed_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gemlat;
  fuzz::Quiet_Output();
  const std::string path = fuzz::Scratch_File("keyed_numor.dat", fuzz::Text(data, size));
  Keyed_Numor_Type r;
  Read_Keyed_Numor_R52(path, r);
  FUZZ_CHECK(Numor_Error_Message.size() == 150);
  FUZZ_CHECK(r.group_1.names.size() == static_cast<std::size_t>(r.group_1.count));
  FUZZ_CHECK(r.group_1.values.size() == static_cast<std::size_t>(r.group_1.count));
  for (const auto& g : r.real_groups) {
    FUZZ_CHECK(g.values.size() == static_cast<std::size_t>(g.count));
    FUZZ_CHECK(g.names.size() == static_cast<std::size_t>(g.count));
    for (const auto& n : g.names) FUZZ_CHECK(n.size() == 40);
  }
  FUZZ_CHECK(r.group_9.values.size() == static_cast<std::size_t>(r.group_9.count));
  FUZZ_CHECK(r.instrument.size() == 4 && r.header_1.size() == 10 && r.header_2.size() == 20 && r.title.size() == 80);
  Write_Numor_Information(r);
  Powder_Numor_Type p;
  Read_Powder_Numor(path, "R52", p);
  Write_Powder_Numor_Info(p);
  Write_Powder_Numor_Full_Info(p);
  return 0;
}
