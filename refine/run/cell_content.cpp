/*
 * Works out what one unit cell of a phase holds from its atom list: atoms per cell, site
 * percentages, ATZ and density. The given occupation factors may be on any common scale, so each
 * site is divided by the filling of the first one, which is taken as full. The order matters:
 * layer coordinates are converted before that divisor is found, and the divisor is needed for
 * masses and contents. Results stay in the shared Site_Occupations state and in the phase's ATZ,
 * besides being written to units 7 and 8.
 */
#include "refine/run/cell_content.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/math/general_maths.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/tables/chemical_tables.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/phase_commands.h"
#include "refine/model/atomic_masses.h"

namespace rivano {

namespace {

constexpr int kOut = 7;
constexpr int kSum = 8;

void Out(const std::string& line) { units::Write_Record(kOut, line); }

template <class... A>
std::string F(std::string_view fmt, const A&... a) {
  return fortio::Format(fmt, a...);
}

// Gives exactly four characters: a shorter name is filled with blanks and a longer one is cut,
// which keeps the listing columns aligned.
std::string Pad4(std::string s) {
  s.resize(4, ' ');
  return s;
}

// A number of the content and percentage lines, without leading blanks.
std::string Number(float v) { return ftext::Trimmed_Both(F("(F10.4)", v)); }

}  // namespace

void Write_Cell_Content(int p) {
  Pcr_Model& m = Pcr_Model_State();
  if (p < 1 || p > lim::NPHT) return;
  Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const int ajbt = std::abs(ph.Jbt);
  const int first = m.Atom_Offset(p) + 1;
  const int nat = ph.Nat;
  const float G = static_cast<float>(ph.Space_Group.Multiplicity);
  // Jbt must be 0, or 1, 4, 6 or 10, the last four with either sign. G has to be positive because
  // the site multiplicity is divided by it, and the last atom must still lie inside the atom
  // table.
  if (!(ph.Jbt == 0 || ajbt == 1 || ajbt == 4 || ajbt == 6 || ajbt == 10) || nat < 1 || G <= 0.0f ||
      first + nat - 1 > lim::NATS) {
    gemlat::Set_Math_Tolerance_Default();
    return;
  }
  auto& ap = m.Atom_Parameters;
  Site_Occupation_State& so = Site_Occupations();
  auto pos = [&](int a) {
    gemlat::Vec3f x;
    for (int k = 0; k < 3; ++k) x[k] = ap.V(a, atom_slot::X + k);
    return x;
  };
  // Adds up the coordinate differences of the first two atoms as they are written, so positions
  // equal only through a lattice translation or a symmetry operator count as different sites.
  auto same_site = [&] {
    if (nat < 2) return false;
    float d = 0.0f;
    for (int k = atom_slot::X; k <= atom_slot::Z; ++k) d += std::fabs(ap.V(first + 1, k) - ap.V(first, k));
    return d < 0.001f;
  };
  // The multiplicity of each site, found once for the positions as they stand (the
  // stacking coordinates made fractions below move them: the sites are looked at again).
  std::vector<int> site_mult(static_cast<std::size_t>(nat), -1);
  // The reference writes into site_mult, so the symmetry search runs once per atom until the entry
  // is set back to -1. Inside this lambda m is that entry, not the model.
  auto multiplicity = [&](int a) {
    int& m = site_mult[static_cast<std::size_t>(a - first)];
    if (m < 0) m = gemlat::Get_Site_Multiplicity(pos(a), ph.Space_Group);
    return m;
  };
  // The filling of a site relative to its multiplicity: with G = 8, a factor of 0.5 on a site of
  // multiplicity 4 gives 0.5 / (4 / 8) = 1. As a side effect it stores the multiplicity in
  // so.Mult, which the mass and content sums read.
  auto occupation = [&](int a) {
    const int mult = multiplicity(a);
    so.Mult[static_cast<std::size_t>(a - 1)] = mult;
    return mult > 0 ? ap.V(a, atom_slot::Occ) / (static_cast<float>(mult) / G) : 0.0f;
  };

  // 1-2: the first site and the average occupation.
  float sum = 0.0f;
  for (int a = first; a < first + nat; ++a) sum += occupation(a);
  const float n1 = occupation(first);
  const float s = same_site() ? n1 + occupation(first + 1) : n1;
  const float average = sum / static_cast<float>(nat);
  Out(" => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ");
  Out("    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION");
  Out("  (If this is not the case, change the order of atoms to obtain correct values for the content of the unit cell)");
  if (average < 0.99999988f)
    Out("    The phase contains sites partially occupied");
  else if (average >= 1.0f)
    Out(F("(A,F12.4)", "    The given occupation factors have been obtained mutiplying m/M by ", s));

  // 3: the stacking coordinate of a layered phase becomes a fraction.
  const int axis = Commands_Of(p).Layer_Axis;
  if (axis >= 1 && axis <= 3 && !Atom_Section_Data().Layer_Fractional[static_cast<std::size_t>(p - 1)]) {
    Layer_Coordinates_To_Fractions(p);
    std::fill(site_mult.begin(), site_mult.end(), -1);
  }

  // 4: the normalisation factor.
  const int m1 = multiplicity(first);
  // Two atoms that share the first site are added, so that together they count as full. With G =
  // 8, multiplicity 4 and factors 0.2 and 0.05, f is 0.25 * 8 / 4 = 0.5, and each filling is then
  // doubled by the division.
  float o = ap.V(first, atom_slot::Occ);
  if (same_site()) o += ap.V(first + 1, atom_slot::Occ);
  const float f = m1 > 0 ? o * G / static_cast<float>(m1) : 0.0f;
  so.First_Site[static_cast<std::size_t>(p - 1)] = f;
  if (f == 0.0f) {
    // Without an occupied first site nothing can be normalised.
    Out(" => WARNING: the first site of the phase is empty: no cell content, ATZ or density");
    gemlat::Set_Math_Tolerance_Default();
    return;
  }

  // 5: masses and the normalised occupation numbers.
  float total = 0.0f;
  for (int a = first; a < first + nat; ++a) {
    const float n = occupation(a) / f;
    so.Occupation[static_cast<std::size_t>(a - 1)] = n;
    float w = 1.0f;
    const std::string el = Atom_Element(a, w);
    float mass = 0.0f;
    gemlat::Get_Atomic_Mass(el, mass);
    const float wk = w * mass;
    total += wk * static_cast<float>(so.Mult[static_cast<std::size_t>(a - 1)]) * n;
    Out(F("(A,A,A,A,A,F10.4)", "      -> Atom: ", Pad4(m.Atoms[static_cast<std::size_t>(a - 1)].Type),
          ",  Chemical element: ", el, "  Atomic Mass: ", wk));
  }

  // 6: ATZ.
  const float atz = f * f * total;
  // A given ATZ of 2 or more is kept, but a sequential run replaces it with the calculated one.
  if (ph.ATZ >= 2.0f && !Pcr_Context().Sequential) {
    Out(F("(A,F14.3,A,F14.3)", " => The given value of ATZ is", ph.ATZ, " the program has calculated: ", atz));
    Out("    The value of ATZ given in the input PCR file will be used for quantitative analysis");
  } else {
    ph.ATZ = atz;
    Note_Written_Value("ATZ", Of_Phase(p), kComputed_Atz_Why);
    Out(F("(A,F14.3)", " => The suggested value of ATZ is", atz));
    Out("    This value will be used for quantitative analysis and ouput to the PCR/NEW file");
  }

  // 7-8: content and normalised occupations.
  std::string content, percent;
  for (int a = first; a < first + nat; ++a) {
    const Atom_Record& at = m.Atoms[static_cast<std::size_t>(a - 1)];
    const float n = so.Occupation[static_cast<std::size_t>(a - 1)];
    const bool last = a == first + nat - 1;
    content += Number(static_cast<float>(so.Mult[static_cast<std::size_t>(a - 1)]) * n) + " " +
               ftext::Trimmed_Both(at.Type) + (last ? "   " : " + ");
    percent += Number(100.0f * n) + " " + ftext::Trimmed_Both(at.Label) + (last ? "   " : " : ");
  }
  Out(" => The chemical content of the unit cell is: ");
  Out(content);
  Out(" => The normalized site occupation numbers in % are: ");
  Out(percent);

  // 9: density.
  const float volume = ph.Cell.Direct_Volume;
  if (volume > 0.0f) {
    // Converts atomic mass units per cubic angstrom to g/cm3: a mass of 200 in a volume of 100
    // gives about 3.32. It takes total without f squared, since the density belongs to the
    // normalised contents.
    const float rho = 1.66058f * total / volume;
    Out(F("(A,F10.4,A)", " => The density (volumic mass) of the compound is: ", rho, " g/cm3"));
    units::Write_Record(kSum, F("(A,I3,A,F10.4,A)", " => The density (volumic mass) of phase", p, " is: ", rho, " g/cm3"));
  }
  gemlat::Set_Math_Tolerance_Default();
}

}  // namespace rivano
