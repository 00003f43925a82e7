// Atom label numbers and atomic masses of the rigid-body code.
#include "refine/rigid/rigid_atom_labels.h"

#include <array>
#include <cstddef>

#include "platform/text/fixed_text.h"

namespace rivano {

namespace {

// A symbol is in upper case and fills two characters, a one-letter one with a trailing blank,
// because the lookup compares both characters.
struct Mass_Entry {
  const char* symbol;
  float mass;
};

// Searched in this order; deuterium has its own entry, the noble gases have none.
constexpr std::array<Mass_Entry, 98> Rigid_Atom_Masses{{
    {"H ", 1.0f},     {"D ", 2.0f},     {"LI", 6.94f},    {"BE", 9.01f},    {"B ", 10.81f},   {"C ", 12.01f},
    {"N ", 14.01f},   {"O ", 16.0f},    {"F ", 19.0f},    {"NA", 22.99f},   {"MG", 24.31f},   {"AL", 26.98f},
    {"SI", 28.09f},   {"P ", 30.97f},   {"S ", 32.06f},   {"CL", 35.45f},   {"K ", 39.1f},    {"CA", 40.08f},
    {"SC", 44.96f},   {"TI", 47.9f},    {"V ", 50.94f},   {"CR", 52.0f},    {"MN", 54.94f},   {"FE", 55.85f},
    {"CO", 58.93f},   {"NI", 58.71f},   {"CU", 63.55f},   {"ZN", 65.38f},   {"GA", 69.74f},   {"GE", 72.59f},
    {"AS", 74.92f},   {"SE", 78.96f},   {"BR", 79.9f},    {"RB", 85.47f},   {"SR", 87.62f},   {"Y ", 88.91f},
    {"ZR", 91.22f},   {"NB", 92.91f},   {"MO", 95.94f},   {"TC", 98.91f},   {"RU", 101.07f},  {"RH", 102.91f},
    {"PD", 106.4f},   {"AG", 107.87f},  {"CD", 112.41f},  {"IN", 114.82f},  {"SN", 118.69f},  {"SB", 121.75f},
    {"TE", 127.6f},   {"I ", 126.9f},   {"CS", 132.91f},  {"BA", 137.33f},  {"LA", 138.91f},  {"HF", 178.49f},
    {"TA", 180.95f},  {"W ", 183.85f},  {"RE", 186.21f},  {"OS", 190.2f},   {"IR", 192.22f},  {"PT", 195.09f},
    {"AU", 196.97f},  {"HG", 200.59f},  {"TL", 204.37f},  {"PB", 207.2f},   {"BI", 208.98f},  {"PO", 209.0f},
    {"AT", 210.0f},   {"FR", 223.0f},   {"RA", 226.03f},  {"AC", 227.0f},   {"CE", 140.12f},  {"PR", 140.91f},
    {"ND", 144.24f},  {"PM", 145.0f},   {"SM", 150.4f},   {"EU", 151.96f},  {"GD", 157.25f},  {"TB", 158.93f},
    {"DY", 162.5f},   {"HO", 164.93f},  {"ER", 167.26f},  {"TM", 168.93f},  {"YB", 173.04f},  {"LU", 174.97f},
    {"TH", 232.04f},  {"PA", 231.04f},  {"U ", 238.03f},  {"NP", 237.05f},  {"PU", 244.0f},   {"AM", 243.0f},
    {"CM", 247.0f},   {"BK", 247.0f},   {"CF", 251.0f},   {"ES", 254.0f},   {"FM", 257.0f},   {"MD", 258.0f},
    {"NO", 259.0f},   {"LR", 260.0f},
}};

// Gives exactly two characters even for an empty text, so callers can index both.
std::string Two_Characters(std::string_view text) {
  std::string s(text.substr(0, 2));
  s.resize(2, ' ');
  return s;
}

bool Is_Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Finds the first digit, takes the prefix from the text before it, then accumulates the number.
// RB12 stops at j = 2 and gives RB and 12; ABC12 stops at j = 3 and gives AB, the first two
// characters of that part.
bool Get_Label_Prefix_Number(std::string_view label, std::string& prefix, int& number) {
  const std::size_t n = ftext::Len_Trim(label);
  std::size_t j = 0;
  while (j < n && !(label[j] >= '0' && label[j] <= '9')) ++j;
  number = 0;
  if (j == n) {
    prefix = Two_Characters(label);
    return true;
  }
  // Cutting at the digit first keeps it out of a short prefix: R1 gives R and a blank, not R1.
  prefix = Two_Characters(label.substr(0, j));
  // The number is the digits from the first one to the end: anything else there (RB1A,
  // RB1-2, RB1 2) is refused, as is a number too large for an integer.
  long value = 0;
  for (std::size_t k = j; k < n; ++k) {
    const char c = label[k];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // The largest number accepted is 999999999. On this refusal, as on the one above, prefix is
    // already set while number is still 0.
    if (value > 999999999L) return false;
  }
  number = static_cast<int>(value);
  return true;
}

void Get_Rigid_Atom_Mass(std::string& symbol, float& mass, int& not_found) {
  not_found = 0;
  // Padding comes before the search, which reads symbol[0] and symbol[1] without a length check.
  symbol = Two_Characters(symbol);
  // Lower and upper case letters lie 32 apart in ASCII: e (101) becomes E (69).
  for (char& c : symbol)
    if (static_cast<unsigned char>(c) > 96 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  // Both characters must agree, so C with a blank does not stop at CL or CA. The caller's mass is
  // written only on a match.
  for (const Mass_Entry& e : Rigid_Atom_Masses) {
    if (symbol[0] == e.symbol[0] && symbol[1] == e.symbol[1]) {
      mass = e.mass;
      return;
    }
  }
  not_found = 1;
}

// The case is kept, since Get_Rigid_Atom_Mass turns it to upper case. A code that does not begin
// with a letter gives two blanks, which the table does not hold, so the lookup reports it as not
// found.
std::string Species_Mass_Symbol(std::string_view species) {
  std::string s;
  for (std::size_t k = 0; k < species.size() && k < 2 && Is_Letter(species[k]); ++k) s += species[k];
  s.resize(2, ' ');
  return s;
}

}  // namespace rivano
