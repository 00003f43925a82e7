/*
 * Builds the text of a VESTA file in memory and writes it in one go under the trimmed run code.
 * The title comes from the first phase, and the box, bonds and polyhedra from three passes over
 * Lmv_Commands, so Phases and Lmv_Commands must be filled before the call.
 */
#include "tools/pairan/vesta_file.h"

#include <cctype>

#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "tools/pairan/pdf_data.h"
#include "tools/pairan/pdf_stops.h"

namespace pairan {

namespace {

// The text after a word of an LMV_CMD line (case ignored), or npos.
std::size_t After_Word(const std::string& line, const std::string& word) {
  // The word must be given in capitals, as it is sought in an upper-case copy of the line; the
  // position found there is then used on the line itself.
  const std::size_t p = ftext::Upper(line).find(word);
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
  line("  " + (Phases.empty() ? std::string() : ftext::Trimmed_Both_Tabs(Phases[0].Title)));
  line("");
  line("IMPORT_STRUCTURE");
  line(ftext::Trimmed_Both_Tabs(out_code) + ".cif");
  line("");
  line("");
  line("BOUND");
  std::string bound = "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ";
  // The first BOX line wins and its rest is copied as it stands; without one the box runs from
  // -0.1 to 1.1 on each axis.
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
    if (const std::size_t p = After_Word(c, "CONN"); p != std::string::npos)
      line("  " + std::to_string(++n) + " " + ftext::Trimmed_Both_Tabs(c.substr(p)));
  // Polyhedra are numbered on from the bonds: after two CONN lines the first POLY line gets number
  // 3.
  int m = 0;
  for (const std::string& c : Lmv_Commands)
    if (const std::size_t p = After_Word(c, "POLY"); p != std::string::npos)
      line("  " + std::to_string(n + ++m) + " " + ftext::Trimmed_Both_Tabs(c.substr(p)));
  // A row of zeros ends the SBOND list.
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
  const std::string name = ftext::Trimmed_Both_Tabs(out_code) + ".vesta";
  if (!osys::Write_File_Atomically(name, Vesta_Text(out_code)))
    Terminate_With_Message("Error opening the file: " + name + " (" + osys::Last_Error() + ")");
}

}  // namespace pairan
