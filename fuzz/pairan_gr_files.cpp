// Pairan's observed G(r) readers on the input as a data file: the PDFgui layout, XYSIGMA
// columns and a column file with the rows of a range kept.
#include "fuzz/fuzz_units.h"
#include "tools/pairan/pdf_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  const std::string file = fuzz::Scratch_File("pattern.gr", fuzz::Text(data, size));
  pairan::PDF_Pattern p;
  p.Data_File = file;
  bool ok = false;
  pairan::Read_PDFgui_Data(p, 1.0f, 20.0f, ok);
  if (ok) FUZZ_CHECK(p.NPoints >= 1 && p.R.size() == static_cast<std::size_t>(p.NPoints) && p.Line.size() == p.R.size());
  pairan::Read_XYSigma_Data(p, ok);
  if (ok) FUZZ_CHECK(p.Sigma.size() == p.R.size() && p.Line.size() == p.R.size());
  std::vector<std::vector<float>> cols;
  int rows = 0, n = 0;
  std::vector<int> row_lines;
  pairan::Read_Column_File(file, cols, rows, n, ok, nullptr, &row_lines);
  if (ok) {
    FUZZ_CHECK(static_cast<int>(cols.size()) == rows && n >= 1 && row_lines.size() == cols.size());
    pairan::PDF_Pattern q;
    q.RMin = 0.5f;
    q.RMax = 10.0f;
    pairan::Keep_Column_Range(q, cols, rows, n, &row_lines);
    FUZZ_CHECK(q.NPoints == 0 || (q.R.size() == static_cast<std::size_t>(q.NPoints) && q.Line.size() == q.R.size()));
  }
  return 0;
}
