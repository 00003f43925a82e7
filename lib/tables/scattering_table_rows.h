// Constant rows of the chemical and scattering tables, as compiled into the library.
// The loaders of chemical_tables.h and scattering_tables.h copy them into the module
// tables; nothing else reads them. The rows are generated (see tools/). The texts are held
// in the rows themselves, so that the tables are constant data as compiled, with nothing for
// the loader to fix up at start.
#pragma once

#include <cstddef>
#include <string>

namespace gemlat::table_rows {

// Sets dst to the character field src blank-padded (or cut) to len characters, the text
// ftext::Fixed(src, len) makes, in dst's own storage.
inline void Set_Field(std::string& dst, const char* src, std::size_t len) {
  if (dst.size() != len) dst.assign(len, ' ');   // a new row's fields have their length already
  std::size_t n = 0;
  for (; n < len && src[n] != '\0'; ++n) dst[n] = src[n];
  for (; n < len; ++n) dst[n] = ' ';
}

struct Element_Row {
  char symbol[3];  // 2 characters
  char name[13];   // 12 characters
  int atomic_number;
  float atomic_mass, covalent_radius, vdw_radius, atomic_volume;
  int oxidation_states[5];
  float ionic_radii[5];
  float scattering_length, incoherent_cross_section, absorption_cross_section;
};

struct Anomalous_Row {
  char symb[3];  // 2 characters
  float fp[5];
  float fpp[5];
};

struct Magnetic_Row {
  char symb[5];  // 4 characters
  float coeff[7];
};

struct Xray_Row {
  char symb[5];  // 4 characters
  int z;
  float a[4];
  float b[4];
  float c;
};

extern const Element_Row Element_Rows[108];
extern const Anomalous_Row Anomalous_Rows[98];
extern const Magnetic_Row Magnetic_J0_Rows[119];
extern const Magnetic_Row Magnetic_J2_Rows[97];
extern const Magnetic_Row Magnetic_J4_Rows[97];
extern const Magnetic_Row Magnetic_J6_Rows[39];
extern const Xray_Row Xray_Rows[214];

}  // namespace gemlat::table_rows
