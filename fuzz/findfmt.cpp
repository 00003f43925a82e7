// The free-format line reader. Line 1: the field pattern ("i5ff", "iia"); the lines after
// it are analysed one by one as given by a caller, and then read through a unit from a
// file that holds them. A format it gives back reads its line.
#include "fuzz/fuzz_units.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"

namespace {

void Check_Result(const std::string& line, std::string_view pattern, const std::string& format,
                  bool from_unit) {
  FUZZ_CHECK(gemlat::FindFMT_Error_Code >= (from_unit ? -1 : 0));   // -1: end of the file
  FUZZ_CHECK(gemlat::FindFMT_Messages.Count >= 0 &&
             gemlat::FindFMT_Messages.Count <= static_cast<int>(gemlat::FindFMT_Messages.Lines.size()));
  FUZZ_CHECK(format.size() == 512 && line.size() == 512);
  if (gemlat::FindFMT_Error_Code != 0) return;
  std::string why;
  std::string_view fmt = ftext::Trim(format);
  FUZZ_CHECK_MSG(fortio::Check_Format(fmt, &why), std::string(fmt) + ": " + why);
  // The variables the pattern names, read with the format from the line.
  std::vector<int> ints;
  std::vector<float> reals;
  std::vector<std::string> texts;
  ints.reserve(pattern.size()), reals.reserve(pattern.size()), texts.reserve(pattern.size());
  fortio::Targets vars;
  for (char c : pattern) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u == 'I') vars.Add(ints.emplace_back(0));
    else if (u == 'F') vars.Add(reals.emplace_back(0.0f));
    else if (u == ' ') break;
    else vars.Add(fortio::Chars{texts.emplace_back(14, ' '), 14});
  }
  fortio::String_Source src(line);
  fortio::Status st = fortio::Read_Records(src, fmt, vars.view());
  // The columns and descriptors fit the variables; what a field holds (a number too large,
  // "2ed") is the reader's to refuse.
  FUZZ_CHECK_MSG(st.ok() || st.iostat == fortio::Status::IOSTAT_BAD_VALUE || st.iostat == 5011, std::string(ftext::Trim(line)) + " with " + std::string(fmt) + ": " + st.message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  auto lines = fuzz::Lines(fuzz::Text(data, size), 20);
  if (lines.empty()) return 0;
  const std::string pattern = lines[0].substr(0, 40);
  gemlat::Init_FindFMT();
  for (std::size_t k = 1; k < lines.size(); ++k) {
    std::string line = ftext::Fixed(lines[k], 512);
    std::string format(512, ' ');
    gemlat::FindFMT(0, line, pattern, format);
    Check_Result(line, pattern, format, false);
  }
  // The same lines from a file: comments and blank lines are skipped, end of file stops.
  std::string file;
  for (std::size_t k = 1; k < lines.size(); ++k) file += lines[k] + "\n";
  constexpr int lun = 34;
  if (units::Open(lun, fuzz::Scratch_File("findfmt.txt", file)) != 0) return 0;
  // The lines as the unit reads them: a CR inside a line of the input ends a line too.
  const std::size_t file_lines = ftext::Text_Lines(file).size();
  gemlat::Init_FindFMT();
  for (std::size_t k = 1; k <= file_lines + 1; ++k) {
    std::string line(512, ' ');
    std::string format(512, ' ');
    gemlat::FindFMT(lun, line, pattern, format, 0);
    Check_Result(line, pattern, format, true);
    FUZZ_CHECK(gemlat::FindFMT_Line_Number >= 0 && gemlat::FindFMT_Line_Number <= static_cast<int>(file_lines) + 1);
    if (gemlat::FindFMT_Error_Code == -1) break;
  }
  units::Close(lun);
  return 0;
}
