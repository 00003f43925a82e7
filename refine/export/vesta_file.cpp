/*
 * Turns the loaded control data into the record lines of a VESTA file and writes them out. The
 * entry point settles the kind of import and the output name, then has the lines built from the
 * global pcr state, so that state must be filled before the call. Bond and polyhedron requests
 * come from keywords in the atom comments; they are gathered once and feed both the bond list and
 * the closing style lines.
 */
#include "refine/export/vesta_file.h"

#include <algorithm>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/record_file.h"
#include "refine/export/cif_names.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/restraints_tail.h"

namespace rivano {

namespace {

// substr throws when the start lies past the end; a short title or a keyword ending its comment
// gives an empty string instead.
std::string Tail(const std::string& s, std::size_t from) { return from < s.size() ? s.substr(from) : std::string(); }

struct Connections {
  std::vector<std::string> text, first;   // the connection texts and their first species
  std::vector<std::string> poly;          // polyhedron species of the atoms of phase 1
  bool polyhedra = false;
};

Connections Gather_Connections() {
  Connections c;
  const auto& model = Pcr_Model_State();
  const int nat = std::clamp(model.Phases[0].Nat, 0, lim::NATS.Value());
  for (int i = 0; i < nat; ++i) {
    const std::string cm = ftext::Fixed(model.Atoms[static_cast<std::size_t>(i)].Comment, 80);
    if (ftext::Len_Trim(cm) == 0) continue;
    // The upper-case copy serves only the search: positions found in it index cm, so species keep
    // the case the user typed.
    const std::string up = gemlat::To_Upper_Case(cm);
    const std::size_t j = up.find("CONN");
    if (j != std::string::npos) {
      std::string w = ftext::Adjustl(Tail(cm, j + 4));
      const std::size_t b1 = w.find(' ');
      const std::string s1 = ftext::Fixed(w.substr(0, b1), 2);
      w = ftext::Fixed(ftext::Adjustl(b1 == std::string::npos ? std::string() : w.substr(b1 + 1)), 80);
      const std::size_t b = w.find(' ');
      const std::size_t cut = b == std::string::npos ? w.size() : b + 1;
      // For "CONN Fe O 0.0 2.5", s1 is "Fe", cut falls just after "O ", and the text becomes "Fe
      // O   0.0 2.5".
      c.text.push_back(ftext::Fixed(s1 + "  " + w.substr(0, cut) + "  " + Tail(w, cut), 80));
      c.first.push_back(ftext::Trimmed(s1));
    }
    const std::size_t p = up.find("POLY");
    if (p != std::string::npos) {
      c.poly.push_back(ftext::Trimmed(ftext::Fixed(ftext::Adjustl(Tail(cm, p + 4)), 2)));
      // Set even when no species follows the keyword, so the POLYS switch can be on while no bond
      // line draws polyhedra.
      c.polyhedra = true;
    }
  }
  return c;
}

std::string Density_Name(int n) {
  const std::string code = ftext::Trimmed(Pcr_Context().Code);
  // Tested before the pattern count, so this name never carries a pattern number. Otherwise
  // pattern 2 of several gives code_2.pgrid.
  if (Restraints_Tail().Tail.itypd == 2) return code + "_dens.pgrid";
  if (pcr::H().NPATT <= 1) return code + ".pgrid";
  return code + "_" + std::to_string(n) + ".pgrid";
}

}  // namespace

std::vector<std::string> Vesta_File_Lines(bool magnetic, int k) {
  std::vector<std::string> out;
  const auto& h = pcr::H();
  // The inner clamp keeps the upper bound at 1 or more, as std::clamp needs; a plot pattern of 5
  // with NPATT 3 becomes 3.
  const int n = std::clamp(Restraints_Tail().Tail.Plot_Pattern, 1, std::clamp(h.NPATT, 1, lim::NPATT));
  out.push_back("#VESTA_FORMAT_VERSION 3.1.9");
  out.push_back(" ");
  out.push_back(" ");
  out.push_back("CRYSTAL");
  out.push_back("TITLE");
  out.push_back("  " + ftext::Trimmed(Tail(h.Title, 4)));
  out.push_back(" ");
  out.push_back("IMPORT_STRUCTURE");
  // The file the run writes for this import: the magnetic CIF of the phase (named after the
  // phase alone, whatever the number of patterns) or the structure CIF of the pattern shown.
  out.push_back(magnetic ? Magnetic_Cif_Name(k) : Structure_Cif_Name(n));
  out.push_back(" ");
  out.push_back("IMPORT_DENSITY 1");
  out.push_back("+1.000000E+000 " + Density_Name(n));
  out.push_back(" ");
  out.push_back("BOUND");
  const std::string cell = ftext::Fixed(Profile_Of(1).Cell_Info, 80);
  const std::size_t box = gemlat::To_Upper_Case(cell).find("BOX");
  out.push_back(box != std::string::npos ? cell.substr(box + 3)
                                         : std::string("    -0.1      1.1      -0.1      1.1      -0.1     1.1 "));
  out.push_back("  0   0   0   0  0");
  out.push_back("SBOND");
  const Connections c = Gather_Connections();
  for (std::size_t i = 0; i < c.text.size(); ++i) {
    // A connection draws polyhedra round its first species when some atom asks for them.
    const bool poly = !c.first[i].empty() && std::find(c.poly.begin(), c.poly.end(), c.first[i]) != c.poly.end();
    // With polyhedra asked for Fe, the first connection ends in "  0  1  1  0  1"; without them
    // the third flag is 0.
    out.push_back(fortio::Format("(I3,A,5I3)", static_cast<int>(i + 1), "  " + ftext::Trimmed(c.text[i]), 0, 1,
                                 poly ? 1 : 0, 0, 1));
  }
  // Closes the bond list, and is written even when there are no connections.
  out.push_back("  0 0 0 0");
  out.push_back(" ");
  out.push_back("STYLE");
  out.push_back("MODEL   2  1  0");
  out.push_back("SURFS   0  1  1");
  out.push_back("SECTS  96  0");
  out.push_back(fortio::Format("(A,I1)", "POLYS  ", c.polyhedra ? 1 : 0));
  return out;
}

void Write_Vesta_File(std::string_view text, int k) {
  // The text serves only as a flag here; its content is not written.
  const bool magnetic = !text.empty() && k >= 1;
  const std::string code = ftext::Trimmed(Pcr_Context().Code);
  // The phase number keeps the names apart: abc2.vesta for magnetic phase 2, abc.vesta for the
  // structure.
  const std::string name = (magnetic ? code + std::to_string(k) : code) + ".vesta";
  const std::vector<std::string> lines = Vesta_File_Lines(magnetic, k);
  Write_Record_File(name, lines, "VESTA file");
}

}  // namespace rivano
