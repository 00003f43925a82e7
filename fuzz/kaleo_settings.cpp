// Kaleo's settings lines (Kaleo.set) and its electron-diffraction plane file, on the input
// as their text.
#include <cmath>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "tools/kaleo/kaleo_input.h"
#include "tools/kaleo/kaleo_program.h"
#include "tools/kaleo/kaleo_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kaleo::Set_Console_Echo(false);
  const std::string text(fuzz::Text(data, size));
  const std::vector<std::string> lines = fuzz::Lines(text, 256);
  const std::string dir = kaleo::Settings_Last_Dir(lines);
  FUZZ_CHECK(dir.empty() || (dir.front() != ' ' && dir.back() != ' '));
  std::istringstream in(text);
  kaleo::Read_ED_Planes(in);
  FUZZ_CHECK(kaleo::St.N_ED_Planes >= 0 && kaleo::St.N_ED_Planes <= kaleo::Max_ED_Planes);
  // sorted by |u1| (the leading run of nearly equal |u1| by |u2|, so within 1e-5 per plane)
  for (int i = 1; i < kaleo::St.N_ED_Planes; ++i) {
    const float a = kaleo::St.ED_Planes[i - 1].U1_Module, b = kaleo::St.ED_Planes[i].U1_Module;
    FUZZ_CHECK(!(b < a - 1e-5f * kaleo::Max_ED_Planes * (1 + std::fabs(a))) || a != a || b != b);
  }
  kaleo::List_ED_Planes();
  kaleo::Clear_Console();
  return 0;
}
