/*
 * Sums the mass of a phase's cell content from its atom list and leaves the multiplicity and
 * relative occupation of its atoms in a shared static state. The first site sets the scale: its
 * occupation f is worked out first, and the occupations of the phase's atoms are then divided by
 * it. The element symbol, and for some atoms a mass factor, comes from the type or label text.
 */
#include "refine/model/atomic_masses.h"
#include "refine/pcr/parameter_slots.h"

#include <cmath>
#include <string>

#include "lib/math/math_types.h"
#include "lib/symmetry/site_symmetry.h"
#include "lib/tables/chemical_tables.h"
#include "platform/text/fixed_text.h"

namespace rivano {

Site_Occupation_State& Site_Occupations() {
  static Site_Occupation_State s;
  return s;
}

namespace {

// A string that ends early leaves blanks. O1 from 0 gives O and a blank, because the digit is not
// a letter.
std::string Two_Upper(const std::string& s, std::size_t from) {
  std::string e(2, ' ');
  for (std::size_t k = 0; k < 2; ++k)
    if (from + k < s.size()) e[k] = ftext::Upper(s[from + k]);
  if (e[1] < 'A' || e[1] > 'Z') e[1] = ' ';
  return e;
}

gemlat::Vec3f Position(Pcr_Model& m, int a) {
  gemlat::Vec3f x;
  for (int k = 0; k < 3; ++k) x[k] = m.Atom_Parameters.V(a, atom_slot::X + k);
  return x;
}

// The absolute coordinate differences are summed, so x of 0.2500 and 0.2504 with equal y and z
// (sum 0.0004) count as one site.
bool Same_Site(Pcr_Model& m, int a, int b) {
  float d = 0.0f;
  for (int k = atom_slot::X; k <= atom_slot::Z; ++k) d += std::fabs(m.Atom_Parameters.V(a, k) - m.Atom_Parameters.V(b, k));
  return d < 0.001f;
}

}  // namespace

std::string Atom_Element(int a, float& mass_factor) {
  Pcr_Model& m = Pcr_Model_State();
  const Atom_Record& at = m.Atoms[static_cast<std::size_t>(a - 1)];
  mass_factor = 1.0f;
  if (at.N_t == 1) return Two_Upper(at.Type, 1);
  if (at.N_t == 4) {
    std::string type = at.Type;
    for (char& c : type) c = ftext::Upper(c);
    if (type.rfind("MULT", 0) != 0) mass_factor = m.Atom_Parameters.V(a, atom_slot::Form_Factor + 1);
    return Two_Upper(at.Label, 0);
  }
  return Two_Upper(at.Type, 0);
}

void Write_Atomic_Masses(int& p, float& cell_mass, float& scaled_mass, int* /*unused*/) {
  cell_mass = scaled_mass = 0.0f;
  Pcr_Model& m = Pcr_Model_State();
  if (p < 1 || p > lim::NPHT) return;
  const Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
  const int first = m.Atom_Offset(p) + 1;
  const int nat = ph.Nat;
  if (nat < 1 || first + nat - 1 > lim::NATS) return;
  const gemlat::Space_Group_Type& spg = ph.Space_Group;
  const float G = static_cast<float>(spg.Multiplicity);
  Site_Occupation_State& so = Site_Occupations();

  float o = m.Atom_Parameters.V(first, atom_slot::Occ);
  // A second atom on the first site adds its occupation, so f describes the whole site and not one
  // species of it.
  if (nat >= 2 && Same_Site(m, first, first + 1)) o += m.Atom_Parameters.V(first + 1, atom_slot::Occ);
  const int m1 = gemlat::Get_Site_Multiplicity(Position(m, first), spg);
  if (m1 <= 0 || G <= 0.0f) return;
  // With G 8, multiplicity 4 and occupation 0.5, f is 8 * 0.5 / 4 = 1.
  const float f = G * o / static_cast<float>(m1);
  so.First_Site[static_cast<std::size_t>(p - 1)] = f;
  if (f == 0.0f) return;   // no occupied first site: no relative occupations

  float total = 0.0f;
  for (int a = first; a < first + nat; ++a) {
    const int mj = gemlat::Get_Site_Multiplicity(Position(m, a), spg);
    so.Mult[static_cast<std::size_t>(a - 1)] = mj;
    // With G 8 and f 1, an atom of multiplicity 8 and occupation 1 gets 1 / (8 / 8) / 1 = 1. A
    // multiplicity of 0 gives 0 instead of a division by zero.
    const float r = mj > 0 ? m.Atom_Parameters.V(a, atom_slot::Occ) / (static_cast<float>(mj) / G) / f : 0.0f;
    so.Occupation[static_cast<std::size_t>(a - 1)] = r;
    float factor = 1.0f;
    const std::string el = Atom_Element(a, factor);
    float mass = 0.0f;
    gemlat::Get_Atomic_Mass(el, mass);
    total += static_cast<float>(mj) * r * mass * factor;
  }
  cell_mass = total;
  scaled_mass = f * f * total;
}

}  // namespace rivano
