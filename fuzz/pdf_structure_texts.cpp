// The typed crystal of the PDF structure-file dialog (cell line, space-group line, then the
// atoms panel) on any bytes: a crystal that reads gives whole atom lines in the file text.
#include "fuzz/fuzz_support.h"
#include "plot/pair_distribution/pdf_structure_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace grafel;
  const std::string text(fuzz::Text(data, size));
  const std::size_t a = text.find('\n');
  const std::size_t b = a == std::string::npos ? std::string::npos : text.find('\n', a + 1);
  const std::string cell = text.substr(0, a);
  const std::string group = a == std::string::npos ? std::string() : text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  const std::string atoms = b == std::string::npos ? std::string() : text.substr(b + 1);
  PDF_GMX() = PDF_GMX_State{};
  if (Read_Crystal_From_Texts(cell, group, atoms)) {
    const PDF_GMX_State& s = PDF_GMX();
    FUZZ_CHECK(s.atoms.N_Atoms >= 0 && static_cast<std::size_t>(s.atoms.N_Atoms) <= s.atoms.Atoms.size());
    const std::vector<std::string> lines = PDF_GMX_Lines();
    FUZZ_CHECK(lines.size() >= 10 && lines.front() == "PATTERN_1   1.00" && lines.back().rfind("DELTAS", 0) == 0);
    (void)Crystal_Atom_Text(s.atoms);
    (void)Crystal_Cell_Text(s.cell);
  }
  return 0;
}
