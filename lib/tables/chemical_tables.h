// The element table of the library and its lookups by chemical symbol.
//
// Element_Table holds 108 rows: rows 1 to 105 are the elements Z = 1 to 105 in order,
// rows 106 to 108 the special species boron-11 ("BS"), the zero scatterer ("ZE") and
// deuterium ("D "). Row r is Element_Table[r-1]. The table is empty (unallocated) until
// Load_Element_Table or the first lookup fills it; Free_Element_Table empties it again.
// Users that read rows directly call Load_Element_Table first and match their own
// upper-case two-character symbol against Symbol.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gemlat {

struct Element_Info_Type {
  std::string Symbol = "  ";           // 2 characters, upper case ("H ", "FE")
  std::string Name = std::string(12, ' ');  // 12 characters, blank-filled
  int Atomic_Number = 0;
  float Atomic_Mass = 0.0f;            // g/mol
  float Covalent_Radius = 0.0f;        // Angstrom, 0 where none
  float Vdw_Radius = 0.0f;             // Angstrom
  float Atomic_Volume = 0.0f;          // cm3/mol, 0 where none
  int Oxidation_States[5] = {0, 0, 0, 0, 0};
  float Ionic_Radii[5] = {0, 0, 0, 0, 0};  // radius of the ion in Oxidation_States[k]
  float Scattering_Length = 0.0f;      // 10^-12 cm, bound coherent
  float Incoherent_Cross_Section = 0.0f;   // barn
  float Absorption_Cross_Section = 0.0f;   // barn, 2200 m/s
};

constexpr int ELEMENT_TABLE_ROWS = 108;

// The table; empty when not allocated.
extern std::vector<Element_Info_Type> Element_Table;

bool Element_Table_Allocated();
// Allocates the table when needed and writes all 108 rows (restores them on every call).
void Load_Element_Table();
// Releases the table; nothing when it is not allocated.
void Free_Element_Table();

// Value lookups. The symbol is read as exactly two characters (a longer text gives its
// first two, a shorter one is completed with blanks) and turned to upper case. The table
// is loaded on demand and never released here. A symbol without a row gives the default:
// 0.0, or 1.4 for the covalent radius.
// Get_Atomic_Mass and Get_Atomic_Volume keep the second character as it is ("O1" finds
// nothing); the other lookups replace a second character that is not a letter by a blank.
void Get_Atomic_Mass(std::string_view symbol, float& mass);
void Get_Atomic_Volume(std::string_view symbol, float& volume);
void Get_Covalent_Radius(std::string_view symbol, float& radius);
void Get_Neutron_Scattering_Length(std::string_view symbol, float& length);
void Get_Incoherent_Cross_Section(std::string_view symbol, float& cross_section);
void Get_Absorption_Cross_Section(std::string_view symbol, float& cross_section);
void Get_Ionic_Radius(std::string_view symbol, int valence, float& radius);

// Chemical symbol of an atom label ("Fe2+" -> "Fe", "  o1" -> "O ", "CA1" -> "Ca").
// chem_symbol keeps its length (blank-filled, or cut to one character); an empty string
// receives the two characters. When atomic_number is given, the table is loaded on demand
// and the atomic number of the row whose Symbol equals the upper-cased symbol is stored;
// without such a row the value is left as it was.
void Get_Chem_Symbol(std::string_view label, std::string& chem_symbol,
                     int* atomic_number = nullptr);

}  // namespace gemlat
