/*
 * Writes to the listing, for the atoms of one phase that carry a density model, a table of the
 * real part of the magnetic form factor as the pattern's tables give it. An atom's keyword decides
 * the route: MPOL goes through the radial integrals, the aspherical models through the multipole
 * terms with a fixed direction. The radial-range error is shared state, so it is cleared before an
 * atom's values and tested after them; this ties a warning to the atom that caused it.
 */
#include "refine/run/initial_form_factors.h"

#include <array>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/pcr/pcr_model.h"
#include "refine/model/scattering_tables.h"
#include "refine/spin/aspherical_atoms.h"
#include "refine/spin/multipole_form_factors.h"
#include "refine/spin/orbital_form_factors.h"
#include "refine/spin/radial_functions.h"

namespace rivano {

namespace {

constexpr int kListing = 7;

// Cuts or pads with blanks to exactly n characters, so that labels of different length keep the
// text after them in one column.
std::string Fixed(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, std::min(n, s.size()));
  r.resize(n, ' ');
  return r;
}

}  // namespace

void Write_Initial_Magnetic_Form_Factors(int p, int n) {
  if (p < 1 || p > lim::NPHT || n < 1 || n > lim::NPATT) return;
  Pcr_Model& m = Pcr_Model_State();
  const int offset = m.Atom_Offset(p);
  const int nat = m.Phases[static_cast<std::size_t>(p - 1)].Nat;
  for (int j = 1; j <= nat; ++j) {
    const int g = offset + j;
    // Atom numbers rise with j, so the first one past the atom arrays ends the loop.
    if (g < 1 || g > lim::NATS) break;
    const std::string key = Form_Factor_Keyword(g);
    const bool mpol = key == "MPOL";
    if (!mpol && !Is_Aspherical_Keyword(key)) continue;
    const Atom_Record& a = m.Atoms[static_cast<std::size_t>(g - 1)];
    units::Write_Record(kListing, "");
    units::Write_Record(kListing, " => Initial magnetic form-factor for atom: " + Fixed(a.Label, 6) + "  " + key);
    units::Write_Record(kListing,
                        "    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 (step=0.01): ");
    units::Write_Record(kListing, "");
    Reset_Radial_Range_Error();
    // The table's species number enters with its sign reversed; the MPOL branch is the one that
    // uses it.
    const int entry = -Scattering_Species_Table().Magnetic_Species[static_cast<std::size_t>(g - 1)][static_cast<std::size_t>(n - 1)];
    const gemlat::Vec3f along_z{0.0f, 0.0f, 1.0f};
    const Density_Model_Atom model = Density_Model_Of(g);
    std::array<float, 100> values{};
    for (int i = 1; i <= 100; ++i) {
      const float s = 0.01f * static_cast<float>(i);
      float re = 0.0f, im = 0.0f;
      // Both routines take the square of sin(theta)/lambda: i = 50 gives s = 0.5 and passes 0.25.
      // The imaginary part is computed but not listed.
      if (mpol) Calc_Magnetic_Jn_Integrals(n, entry, g, s * s, re, im);
      else Calc_Multipole_Terms(n, model, s * s, along_z, re, im);
      values[static_cast<std::size_t>(i - 1)] = re;
    }
    // Ten lines of ten values, edited at once.
    std::string text;
    if (fortio::Append_Records(text, "(10F12.5)", values).ok()) {
      std::size_t at = 0;
      for (std::size_t end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at))
        units::Write_Record(kListing, std::string_view(text).substr(at, end - at));
    } else {
      // Fallback when the block edit fails: each value is edited alone. Row 3, column 4 takes
      // values[34], the value at s = 0.35.
      for (int row = 0; row < 10; ++row) {
        std::string line;
        for (int c = 0; c < 10; ++c) line += fortio::Format("(F12.5)", values[static_cast<std::size_t>(10 * row + c)]);
        units::Write_Record(kListing, line);
      }
    }
    // A tabulated radial function without its <j> expansions in the pattern's tables, and a
    // radial power beyond the range of the factorials, give zeros: say so once per atom.
    const int table_entry = Orbital_Table_Entry(n, g);
    // A negative entry skips this test; Tabulated_Entry_Exists is asked about entries from 0 up.
    if (table_entry >= 0 && !Tabulated_Entry_Exists(n, table_entry)) {
      const std::string text = " => WARNING! Atom " + Fixed(a.Label, 6) +
                               ": no <j> expansion in the scattering tables for its tabulated radial function;"
                               " its form factor is zero";
      units::Write_Record(kListing, text);
      Write_Screen_Line(text);
    }
    if (Radial_Range_Error) {
      const std::string text = " => WARNING! Atom " + Fixed(a.Label, 6) + ":" + Radial_Range_Error_Message;
      units::Write_Record(kListing, text);
      Write_Screen_Line(text);
      Reset_Radial_Range_Error();
    }
  }
}

}  // namespace rivano
