// The resolution-file reader of the peak fit on any text: it reads or refuses naming the
// line, and its record never holds more than its 60 table rows and two six-value rows.
#include "fuzz/fuzz_support.h"
#include "plot/io/irf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  int messages = 0;
  Irf_Error_Hook = [&](const std::string&) { ++messages; };
  Irf_Resolution_Type r;
  std::string why;
  const bool ok = Read_Irf_Text(fuzz::Text(data, size), r, &why);
  // Refused only with the line and value it names (or for no text at all).
  FUZZ_CHECK(ok || size == 0 || why.find("line ") == 0);
  FUZZ_CHECK(r.table_rows >= 0 && r.table_rows <= Max_Irf_Table_Rows);
  FUZZ_CHECK(r.six_rows >= 0 && r.six_rows <= Max_Irf_Six_Rows);
  FUZZ_CHECK(r.title.size() <= 150);
  FUZZ_CHECK(r.job_kind >= 0 && r.job_kind <= 6 && r.geometry_kind >= 0 && r.geometry_kind <= 6);
  FUZZ_CHECK(messages <= 2);
  Irf_Error_Hook = nullptr;
  return 0;
}
