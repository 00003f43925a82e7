// What the windowed refinement program reads before a run: the text of rivano.dim (the
// window fraction), the head of a control file (both scans), and each line as a command-line
// path, control-file name and data-file argument.
#include "fuzz/fuzz_support.h"
#include "refine/gui/gui_program.h"
#include "platform/text/fixed_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const double f = rivanow::Window_Fraction_From(text);
  FUZZ_CHECK(f == 0.7 || (f > 0.1 && f <= 1.0));

  const rivanow::Control_Head cmd = rivanow::Scan_Command_Line_Head(text);
  FUZZ_CHECK(!cmd.Calculation || cmd.Multi_Pattern);
  FUZZ_CHECK(!cmd.Calculation || cmd.Job == 2 || cmd.Job == -2 || cmd.Job == 3 || cmd.Job == -3);
  const rivanow::Control_Head load = rivanow::Scan_Load_Head(text);
  FUZZ_CHECK(!load.Calculation);
  FUZZ_CHECK(!load.Read_Error || load.Job == 0);
  // A head that cannot be read always says why.
  FUZZ_CHECK(load.Read_Error == !load.Error_Lines.empty());

  for (const std::string& line : fuzz::Lines(text, 16)) {
    const rivanow::Split_Path sp = rivanow::Split_File_Path(line, '/');
    FUZZ_CHECK(sp.Folder + sp.Name == line.substr(0, ftext::Len_Trim(line)));
    FUZZ_CHECK(sp.Name.find('/') == std::string::npos);
    FUZZ_CHECK(sp.Folder.empty() || sp.Folder.back() == '/');
    const std::string code = rivanow::Control_Code_Of(line);
    FUZZ_CHECK(ftext::Trim(line).substr(0, code.size()) == code);
    std::string name, ext;
    rivanow::Data_File_Argument(line, name, ext);
    FUZZ_CHECK(!ext.empty() && ext[0] == '.');
    FUZZ_CHECK(name.size() + ext.size() <= line.size() + 4);
  }
  return 0;
}
