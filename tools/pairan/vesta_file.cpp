#include "tools/pairan/vesta_file.h"

#include <cctype>

#include "platform/os/os.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/pdf_stops.h"

namespace pairan {

namespace {

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// The text after a word of an LMV_CMD line (case ignored), or npos.
std::size_t After_Word(const std::string& line, const std::string& word) {
  const std::size_t p = Upper(line).find(word);
  return p == std::string::npos ? p : p + word.size();
}

}  // namespace

std::string Vesta_Text(const std::string& out_code) {
  std::string t;
  auto line = [&](const std::string& s) { t += s + "\n"; };
  line("#VESTA_FORMAT_VERSION 3.1.9");
  line("");
  line("");
  line("CRYSTAL");
  line("TITLE");
  line("  " + (Phases.empty() ? std::string() : Trim(Phases[0].Title)));
  line("");
  line("IMPORT_STRUCTURE");
  line(Trim(out_code) + ".cif");
  line("");
  line("");
  line("BOUND");
  std::string bound = "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ";
  for (const std::string& c : Lmv_Commands)
    if (const std::size_t p = After_Word(c, "BOX"); p != std::string::npos) {
      bound = c.substr(p);
      break;
    }
  line(bound);
  line("  0   0   0   0  0");
  line("SBOND");
  int n = 0;
  for (const std::string& c : Lmv_Commands)
    if (const std::size_t p = After_Word(c, "CONN"); p != std::string::npos) line("  " + std::to_string(++n) + " " + Trim(c.substr(p)));
  int m = 0;
  for (const std::string& c : Lmv_Commands)
    if (const std::size_t p = After_Word(c, "POLY"); p != std::string::npos) line("  " + std::to_string(n + ++m) + " " + Trim(c.substr(p)));
  line("  0 0 0 0");
  line("");
  line("STYLE");
  line("MODEL   2  1  0");
  line("SURFS   0  1  1");
  line("SECTS  96  0");
  line("POLYS  ");
  return t;
}

void Write_Vesta_File(const std::string& out_code) {
  const std::string name = Trim(out_code) + ".vesta";
  if (!osys::Write_File_Atomically(name, Vesta_Text(out_code))) Terminate_With_Message("Error opening the file: " + name + " (" + osys::Last_Error() + ")");
}

}  // namespace pairan
