/*
 * Looks up the built-in colour and radius of an element and, separately, turns a vector into a
 * length and two angles. Both defaults go through one linear search of a constant table, which
 * yields a row or null; each caller replaces null with its own fallback, so an unknown symbol is
 * not an error. Nothing is kept between calls, so they may come in any order.
 */
#include "tools/lumeno/element_defaults.h"

#include <cmath>

namespace lumeno {
namespace {

// The colour components run from 0 to 1 and have no alpha; the colour lookup adds an alpha of 1.
struct Element_Row {
  const char* symbol;
  float radius, red, green, blue;
};

// Hydrogen to radon, in the order of the atomic numbers.
constexpr Element_Row Elements[] = {
    {"H", 0.37f, 0.8f, 0.8f, 0.8f},
    {"He", 0.32f, 0.8f, 0.8f, 0.8f},
    {"Li", 0.9f, 0.8f, 0.2f, 0.45f},
    {"Be", 0.5f, 0.1f, 0.5f, 0.65f},
    {"B", 0.32f, 0.4f, 0.9f, 0.25f},
    {"C", 0.77f, 0.6f, 0.6f, 0.6f},
    {"N", 0.75f, 0.2f, 0.7f, 0.2f},
    {"O", 1.26f, 0.8f, 0.1f, 0.1f},
    {"F", 1.18f, 0.23f, 0.23f, 0.89f},
    {"Ne", 0.38f, 0.5f, 0.5f, 0.5f},
    {"Na", 1.21f, 0.7f, 0.7f, 0.15f},
    {"Mg", 0.86f, 0.7f, 0.0f, 0.74f},
    {"Al", 0.6f, 0.0f, 0.4f, 0.94f},
    {"Si", 1.11f, 0.5f, 0.5f, 0.24f},
    {"P", 1.06f, 0.0f, 0.56f, 0.14f},
    {"S", 1.84f, 0.9f, 0.9f, 0.05f},
    {"Cl", 1.67f, 0.05f, 0.9f, 0.1f},
    {"Ar", 0.71f, 0.5f, 0.5f, 0.5f},
    {"K", 1.52f, 0.1f, 0.7f, 0.23f},
    {"Ca", 1.2f, 0.75f, 0.1f, 0.74f},
    {"Sc", 0.95f, 0.78f, 0.98f, 0.24f},
    {"Ti", 0.74f, 0.28f, 0.38f, 0.48f},
    {"V", 0.81f, 0.68f, 0.22f, 0.11f},
    {"Cr", 0.75f, 0.18f, 0.45f, 0.87f},
    {"Mn", 0.81f, 0.68f, 0.07f, 0.68f},
    {"Fe", 0.75f, 0.62f, 0.31f, 0.01f},
    {"Co", 0.78f, 0.78f, 0.18f, 0.28f},
    {"Ni", 0.7f, 0.28f, 0.68f, 0.81f},
    {"Cu", 0.7f, 0.05f, 0.05f, 0.59f},
    {"Zn", 0.88f, 0.85f, 0.15f, 0.59f},
    {"Ga", 0.69f, 0.05f, 0.15f, 0.49f},
    {"Ge", 1.22f, 0.45f, 0.45f, 0.49f},
    {"As", 1.19f, 0.75f, 0.75f, 0.79f},
    {"Se", 1.98f, 0.95f, 0.15f, 0.59f},
    {"Br", 1.95f, 0.45f, 0.75f, 0.19f},
    {"Kr", 0.88f, 0.95f, 0.65f, 0.89f},
    {"Rb", 1.7f, 0.55f, 0.05f, 0.59f},
    {"Sr", 1.35f, 0.75f, 0.65f, 0.29f},
    {"Y", 1.09f, 0.85f, 0.65f, 0.59f},
    {"Zr", 0.86f, 0.95f, 0.15f, 0.89f},
    {"Nb", 0.82f, 0.15f, 0.35f, 0.59f},
    {"Mo", 0.78f, 0.45f, 0.55f, 0.39f},
    {"Tc", 0.72f, 0.45f, 0.15f, 0.69f},
    {"Ru", 0.76f, 0.35f, 0.95f, 0.19f},
    {"Rh", 0.74f, 0.75f, 0.15f, 0.19f},
    {"Pd", 0.9f, 0.85f, 0.15f, 0.39f},
    {"Ag", 1.08f, 0.95f, 0.15f, 0.79f},
    {"Cd", 1.09f, 0.05f, 0.15f, 0.89f},
    {"In", 0.94f, 0.05f, 0.65f, 0.79f},
    {"Sn", 1.41f, 0.05f, 0.85f, 0.49f},
    {"Sb", 1.38f, 0.25f, 0.85f, 0.79f},
    {"Te", 2.21f, 0.15f, 0.45f, 0.39f},
    {"I", 2.06f, 0.75f, 0.85f, 0.19f},
    {"Xe", 1.08f, 0.05f, 0.45f, 0.59f},
    {"Cs", 1.85f, 0.15f, 0.35f, 0.59f},
    {"Ba", 1.52f, 0.65f, 0.65f, 0.59f},
    {"La", 1.4f, 0.85f, 0.05f, 0.89f},
    {"Ce", 1.3f, 0.95f, 0.05f, 0.29f},
    {"Pr", 1.2f, 0.05f, 0.95f, 0.59f},
    {"Nd", 1.18f, 0.15f, 0.15f, 0.89f},
    {"Pm", 1.17f, 0.45f, 0.45f, 0.59f},
    {"Sm", 1.15f, 0.25f, 0.85f, 0.09f},
    {"Eu", 1.25f, 0.85f, 0.15f, 0.59f},
    {"Gd", 1.13f, 0.15f, 0.75f, 0.19f},
    {"Tb", 1.12f, 0.55f, 0.55f, 0.59f},
    {"Dy", 1.1f, 0.85f, 0.85f, 0.06f},
    {"Ho", 1.1f, 0.35f, 0.45f, 0.59f},
    {"Er", 1.08f, 0.45f, 0.75f, 0.59f},
    {"Tm", 1.07f, 0.75f, 0.15f, 0.09f},
    {"Yb", 1.15f, 0.12f, 0.65f, 0.49f},
    {"Lu", 1.05f, 0.85f, 0.85f, 0.59f},
    {"Hf", 0.85f, 0.95f, 0.35f, 0.69f},
    {"Ta", 0.83f, 0.55f, 0.15f, 0.59f},
    {"W", 0.76f, 0.75f, 0.95f, 0.79f},
    {"Re", 0.72f, 0.55f, 0.45f, 0.59f},
    {"Os", 0.7f, 0.85f, 0.95f, 0.59f},
    {"Ir", 0.76f, 0.05f, 0.05f, 0.59f},
    {"Pt", 0.82f, 0.55f, 0.05f, 0.59f},
    {"Au", 1.0f, 0.55f, 0.45f, 0.59f},
    {"Hg", 1.16f, 0.45f, 0.45f, 0.59f},
    {"Tl", 1.48f, 0.15f, 0.05f, 0.59f},
    {"Pb", 1.33f, 0.05f, 0.75f, 0.59f},
    {"Bi", 1.46f, 0.85f, 0.65f, 0.59f},
    {"Po", 1.08f, 0.35f, 0.35f, 0.59f},
    {"At", 0.76f, 0.15f, 0.65f, 0.89f},
    {"Rn", 1.2f, 0.35f, 0.35f, 0.59f},
};

// Returns a pointer into the constant table, valid for the whole run, or null when no row matches.
// Just the first two characters count: "Fe3" finds iron, but "H1" finds nothing because its second
// character is not a blank.
const Element_Row* Find_Element(const std::string& symbol) {
  std::string s = symbol.substr(0, 2);
  if (s.size() == 1) s += ' ';
  // An empty symbol ends here, before s[0] and s[1] are read.
  if (s.size() < 2) return nullptr;
  for (const auto& e : Elements) {
    const std::string t = e.symbol;
    // Asking for the blank keeps "Cl" from stopping at the C row, which comes earlier in the
    // table. For two-letter rows the second letter may also be a capital ('e' - 'a' + 'A' is 'E'),
    // but "fe" fails on its first letter.
    if (t.size() == 1) {
      if (s[0] == t[0] && s[1] == ' ') return &e;
    } else if (s[0] == t[0] && (s[1] == t[1] || s[1] == static_cast<char>(t[1] - 'a' + 'A'))) {
      return &e;
    }
  }
  return nullptr;
}

}  // namespace

void Default_Element_Colour(const std::string& symbol, Colour4& colour) {
  const Element_Row* e = Find_Element(symbol);
  colour = e ? Colour4{e->red, e->green, e->blue, 1.0f} : Colour4{0.5f, 0.5f, 0.5f, 1.0f};
}

float Default_Element_Radius(const std::string& symbol) {
  const Element_Row* e = Find_Element(symbol);
  return e ? e->radius : 1.0f;
}

Vec3 Vector_To_Angles(const Vec3& v) {
  const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A vector along z gets azimuth 0 by this test, even where a negative zero would make atan2
  // return 180 degrees.
  const float az = (v[0] == 0 && v[1] == 0) ? 0.0f : std::atan2(v[1], v[0]) * 57.29578f;
  // Rounding can push v[2] / r slightly past 1 or -1, where acos gives NaN, hence the clamp.
  const float t = r == 0 ? 0.0f : std::acos(std::fmax(-1.0f, std::fmin(1.0f, v[2] / r))) * 57.29578f;
  // Elevation is measured from the x-y plane, t from +z: (0, -3, 0) has azimuth -90 and t = 90, so
  // the result is (3, -90, 0).
  return {r, az, 90.0f - t};
}

}  // namespace lumeno
