/*
 * Fills the element table from compiled-in rows and answers value lookups by chemical symbol. A
 * value lookup writes its default to the output, reduces the symbol to a two-character key and
 * scans the table, which is loaded first if it is empty. The table is one shared vector, so edits
 * to its rows show up in later lookups until the next load restores them.
 */
#include "lib/tables/chemical_tables.h"

#include "lib/tables/scattering_table_rows.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

std::vector<Element_Info_Type> Element_Table;

bool Element_Table_Allocated() { return !Element_Table.empty(); }

void Load_Element_Table() {
  // Only an empty table is sized, yet the loop writes all the rows, so the vector must be either
  // empty or full length on entry.
  if (Element_Table.empty()) Element_Table.resize(ELEMENT_TABLE_ROWS);
  for (int i = 0; i < ELEMENT_TABLE_ROWS; ++i) {
    const table_rows::Element_Row& r = table_rows::Element_Rows[i];
    Element_Info_Type& e = Element_Table[i];
    table_rows::Set_Field(e.Symbol, r.symbol, 2);
    table_rows::Set_Field(e.Name, r.name, 12);
    e.Atomic_Number = r.atomic_number;
    e.Atomic_Mass = r.atomic_mass;
    e.Covalent_Radius = r.covalent_radius;
    e.Vdw_Radius = r.vdw_radius;
    e.Atomic_Volume = r.atomic_volume;
    for (int k = 0; k < 5; ++k) {
      // State and radius share the index k; Get_Ionic_Radius relies on this pairing.
      e.Oxidation_States[k] = r.oxidation_states[k];
      e.Ionic_Radii[k] = r.ionic_radii[k];
    }
    e.Scattering_Length = r.scattering_length;
    e.Incoherent_Cross_Section = r.incoherent_cross_section;
    e.Absorption_Cross_Section = r.absorption_cross_section;
  }
}

void Free_Element_Table() {
  if (!Element_Table.empty()) std::vector<Element_Info_Type>().swap(Element_Table);
}

namespace {

// The two-character key of a value lookup: upper case; a second character that is not a
// letter becomes a blank when letters_only is set.
std::string Lookup_Key(std::string_view symbol, bool letters_only) {
  std::string key = ftext::Upper(ftext::Fixed(symbol, 2));
  // With letters_only set, "o2-" is cut to "o2", raised to "O2" and becomes "O ", which can match
  // the padded symbol of a row.
  if (letters_only && !(key[1] >= 'A' && key[1] <= 'Z')) key[1] = ' ';
  return key;
}

// The pointer returned points into Element_Table and is valid only until the table is released.
const Element_Info_Type* Find_Row(const std::string& key) {
  if (Element_Table.empty()) Load_Element_Table();
  for (const Element_Info_Type& e : Element_Table)
    if (e.Symbol[0] == key[0] && e.Symbol[1] == key[1]) return &e;
  return nullptr;
}

}  // namespace

void Get_Atomic_Mass(std::string_view symbol, float& mass) {
  mass = 0.0f;
  if (const Element_Info_Type* e = Find_Row(Lookup_Key(symbol, false))) mass = e->Atomic_Mass;
}

void Get_Atomic_Volume(std::string_view symbol, float& volume) {
  volume = 0.0f;
  if (const Element_Info_Type* e = Find_Row(Lookup_Key(symbol, false))) volume = e->Atomic_Volume;
}

void Get_Covalent_Radius(std::string_view symbol, float& radius) {
  // The default stands only when no row matches; a row that stores 0 gives 0, not 1.4.
  radius = 1.4f;
  if (const Element_Info_Type* e = Find_Row(Lookup_Key(symbol, true))) radius = e->Covalent_Radius;
}

void Get_Neutron_Scattering_Length(std::string_view symbol, float& length) {
  length = 0.0f;
  if (const Element_Info_Type* e = Find_Row(Lookup_Key(symbol, true))) length = e->Scattering_Length;
}

void Get_Incoherent_Cross_Section(std::string_view symbol, float& cross_section) {
  cross_section = 0.0f;
  if (const Element_Info_Type* e = Find_Row(Lookup_Key(symbol, true)))
    cross_section = e->Incoherent_Cross_Section;
}

void Get_Absorption_Cross_Section(std::string_view symbol, float& cross_section) {
  cross_section = 0.0f;
  if (const Element_Info_Type* e = Find_Row(Lookup_Key(symbol, true)))
    cross_section = e->Absorption_Cross_Section;
}

void Get_Ionic_Radius(std::string_view symbol, int valence, float& radius) {
  radius = 0.0f;
  const Element_Info_Type* e = Find_Row(Lookup_Key(symbol, true));
  if (!e) return;
  for (int k = 0; k < 5; ++k) {
    // The first slot with the valence wins, and a valence with no slot leaves 0. A valence of 0
    // matches the first slot that holds 0 and gives that slot's radius.
    if (e->Oxidation_States[k] == valence) {
      radius = e->Ionic_Radii[k];
      return;
    }
  }
}

void Get_Chem_Symbol(std::string_view label, std::string& chem_symbol, int* atomic_number) {
  std::size_t first = label.find_first_not_of(' ');
  // A blank or empty label has no first character, and substr(npos) would throw, so it is read as
  // empty text and yields two blanks.
  std::string_view rest = first == std::string_view::npos ? std::string_view() : label.substr(first);
  std::string sym = ftext::Fixed(rest, 2);
  // A digit, sign or point in second place belongs to the label, not the symbol: "O2-" gives "O2",
  // then "O ".
  if (std::string_view("1234567890+-.").find(sym[1]) != std::string_view::npos) sym[1] = ' ';
  sym = ftext::Upper(sym);
  sym[1] = ftext::Lower(sym[1]);
  if (chem_symbol.empty())
    chem_symbol = sym;
  else
    ftext::Assign(chem_symbol, sym);
  if (!atomic_number) return;
  if (Element_Table.empty()) Load_Element_Table();
  // The key is built from chem_symbol as stored, so a one-character string searches with that
  // character and a blank.
  std::string key = ftext::Fixed(ftext::Upper(chem_symbol), 2);
  for (const Element_Info_Type& e : Element_Table) {
    if (e.Symbol == key) {
      *atomic_number = e.Atomic_Number;
      return;
    }
  }
}

}  // namespace gemlat
