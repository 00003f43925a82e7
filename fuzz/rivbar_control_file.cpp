// The toolbar's look at a control file before a refinement run (does it name its data files
// itself?) on any bytes: an answer, the same for the same bytes, and a note only with the
// answer that a data file is needed, naming the file and a line.
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/rivbar/toolbar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string f = fuzz::Scratch_Dir() + "/run.pcr";
  { std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size)); }
  std::string note, again;
  const bool a = rivbar::Toolbar_Needs_No_Data_File(f, note);
  FUZZ_CHECK(a == rivbar::Toolbar_Needs_No_Data_File(f, again));
  FUZZ_CHECK(note == again);
  if (!note.empty()) {
    FUZZ_CHECK(!a);
    FUZZ_CHECK(note.rfind("line ", 0) == 0 && note.find(" of run.pcr") != std::string::npos);
  }
  return 0;
}
