/*
 * Turns the LMV_CMD lines of the instructions into a VESTA project that ties together the
 * structure, the density grid and the drawing style. The lines are scanned once for the box and
 * once for bonds and polyhedron centres. The text is then assembled in memory, where each bond is
 * matched against the centres, and written in one call.
 */
#include "tools/valorac/vesta_file.h"

#include <cstdio>
#include <vector>

#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

namespace valorac {

namespace {

std::string I(int v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", w, v);
  return b;
}

// Finds the word in the upper-case copy but cuts the original, so keywords match in either case
// and labels keep theirs. The two must agree position by position. Without the word the result is
// empty.
std::string After(const std::string& line, const std::string& up, const char* word) {
  const std::size_t p = up.find(word);
  return p == std::string::npos ? std::string() : line.substr(p + std::string(word).size());
}

}  // namespace

bool Write_Vesta_Str_File(const std::string& code, const BV_Instructions& ins, int n_atoms, std::string& message) {
  std::string box;
  std::vector<std::string> bonds, centres;
  int poly = 0;
  for (const std::string& raw : ins.LMV_Lines) {
    const std::string line = ftext::Fixed(raw, 80);
    const std::string up = ftext::Upper(line);
    // The first BOX line counts; later ones are ignored.
    if (box.empty() && up.find("BOX") != std::string::npos) box = After(line, up, "BOX");
  }
  for (const std::string& raw : ins.LMV_Lines) {
    const std::string line = ftext::Fixed(raw, 80);
    const std::string up = ftext::Upper(line);
    // CONN is tested before POLY, so a line holding both words is taken as a bond.
    if (up.find("CONN") != std::string::npos) {
      if (static_cast<int>(bonds.size()) >= n_atoms) continue;   // room for one bond per atom
      std::string rest = ftext::Trimmed_Left(After(line, up, "CONN"));
      const std::size_t b1 = rest.find(' ');
      // The first symbol is held to two columns, the same width as the polyhedron centres, so that
      // the two can be compared. For CONN Na O 0.0 2.6 the parts are Na, O and the tail 0.0 2.6.
      const std::string s1 = ftext::Fixed(rest.substr(0, b1), 2);
      rest = ftext::Trimmed_Left(b1 == std::string::npos ? std::string() : rest.substr(b1));
      const std::size_t b2 = rest.find(' ');
      const std::string s2 = rest.substr(0, b2 == std::string::npos ? rest.size() : b2 + 1);
      const std::string tail = b2 == std::string::npos ? std::string() : rest.substr(b2 + 1);
      bonds.push_back(ftext::Fixed(s1 + "  " + s2 + "  " + tail, 80));
    } else if (up.find("POLY") != std::string::npos) {
      if (static_cast<int>(centres.size()) >= n_atoms) continue;
      centres.push_back(ftext::Fixed(ftext::Trimmed_Left(After(line, up, "POLY")), 2));
      poly = 1;
    }
  }
  std::string f;
  auto put = [&](const std::string& s) { f += s + "\n"; };
  put("#VESTA_FORMAT_VERSION 3.1.9");
  put(" ");
  put(" ");
  put("CRYSTAL");
  put("TITLE");
  put("  " + std::string(ftext::Trim(ins.Title)));
  put(" ");
  put("IMPORT_STRUCTURE");
  put(code + "_gen.cif");
  put(" ");
  put("IMPORT_DENSITY 1");
  put(ins.Sum_Map ? "+1.000000E+000 " + code + "_bvs.pgrid" : "+1.000000E+000 " + code + "_bvel.pgrid");
  put(" ");
  put("BOUND");
  const std::string bt(ftext::Trim(box));
  // A missing or blank box gives limits slightly beyond one cell on each side.
  put(bt.find_first_not_of(' ') == std::string::npos ? "    -0.1      1.1      -0.1      1.1      -0.1     1.1 " : bt);
  put("  0   0   0   0  0");
  put("SBOND");
  for (std::size_t k = 0; k < bonds.size(); ++k) {
    const std::string first(ftext::Trim(bonds[k].substr(0, bonds[k].find(' '))));
    // Set to 1 when the first atom of the bond is also a polyhedron centre: with POLY Na, the bond
    // from Na to O ends in 0 1 1 0 1, otherwise in 0 1 0 0 1.
    int mark = 0;
    for (const std::string& c : centres)
      if (ftext::Trim(c) == first) mark = 1;
    put(I(static_cast<int>(k + 1), 3) + "  " + std::string(ftext::Trim(bonds[k])) + I(0, 3) + I(1, 3) + I(mark, 3) +
        I(0, 3) + I(1, 3));
  }
  put("  0 0 0 0");
  put(" ");
  put("STYLE");
  put("MODEL   2  1  0");
  put("SURFS   0  1  1");
  put("SECTS  96  0");
  put("POLYS  " + I(poly, 1));
  if (!osys::Write_File_Atomically(code + "_str.vesta", f)) {
    message = " => The VESTA file " + code + "_str.vesta cannot be written: " + osys::Last_Error();
    return false;
  }
  return true;
}

}  // namespace valorac
