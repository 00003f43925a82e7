/*
 * Copies compiled-in dispersion, magnetic and X-ray form-factor rows into module vectors that
 * users index directly. A loader must therefore run before its table is read, and records must not
 * be used after the matching Free routine. Loaders size only an empty vector but write a fixed
 * number of rows, so each vector has to be either empty or full length when its loader is called.
 */
#include "lib/tables/scattering_tables.h"

#include "lib/tables/scattering_table_rows.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

std::vector<Anomalous_Scattering_Type> Anomalous_Scattering_Table;
std::vector<Magnetic_Form_Type> Magnetic_J0_Table;
std::vector<Magnetic_Form_Type> Magnetic_J2_Table;
std::vector<Magnetic_Form_Type> Magnetic_J4_Table;
std::vector<Magnetic_Form_Type> Magnetic_J6_Table;
std::vector<Xray_Form_Type> Xray_Form;

// The first five rows repeat the wavelengths of Anode_Wavelength_Table in the same order, so a
// changed value has to be changed in both. CO and NI come last because the dispersion arrays have
// only five columns.
const Xray_Line_Type Xray_Line_Table[XRAY_LINE_ROWS] = {
    {"CR", {2.28988f, 2.29428f}, 2.0848f},   {"FE", {1.93631f, 1.94043f}, 1.7565f},
    {"CU", {1.54059f, 1.54431f}, 1.3922f},   {"MO", {0.70932f, 0.7136f}, 0.63225f},
    {"AG", {0.55942f, 0.5638f}, 0.49708f},   {"CO", {1.78919f, 1.79321f}, 1.62083f},
    {"NI", {1.65805f, 1.66199f}, 1.50017f},
};

// The index here is also the index into Fp and Fpp: CU is entry 2 and belongs to Fp[2]. Reordering
// the rows would pair wavelengths with the wrong dispersion values.
const Anode_Wavelength_Type Anode_Wavelength_Table[ANODE_WAVELENGTH_ROWS] = {
    {"CR", 2.28988f, 2.29428f, 2.0848f}, {"FE", 1.93631f, 1.94043f, 1.7565f}, {"CU", 1.54059f, 1.54431f, 1.3922f},
    {"MO", 0.70932f, 0.7136f, 0.63225f}, {"AG", 0.55942f, 0.5638f, 0.49708f},
};

namespace {

template <class T>
void Release(std::vector<T>& v) {
  // The swap hands the storage to a temporary that frees it at once, leaving an empty vector that
  // the loaders take as unallocated.
  if (!v.empty()) std::vector<T>().swap(v);
}

// The table must already hold at least n records, since the loop indexes without checking; the
// loader sizes all four tables before it calls this.
void Fill_Magnetic(std::vector<Magnetic_Form_Type>& table, const table_rows::Magnetic_Row* rows,
                   int n) {
  for (int i = 0; i < n; ++i) {
    table_rows::Set_Field(table[i].Symb, rows[i].symb, 4);
    for (int k = 0; k < 7; ++k) table[i].Coeff[k] = rows[i].coeff[k];
  }
}

}  // namespace

void Load_Anomalous_Scattering_Table() {
  if (Anomalous_Scattering_Table.empty()) Anomalous_Scattering_Table.resize(ANOMALOUS_TABLE_ROWS);
  for (int i = 0; i < ANOMALOUS_TABLE_ROWS; ++i) {
    const table_rows::Anomalous_Row& r = table_rows::Anomalous_Rows[i];
    Anomalous_Scattering_Type& a = Anomalous_Scattering_Table[i];
    table_rows::Set_Field(a.Symb, r.symb, 2);
    for (int k = 0; k < 5; ++k) {
      a.Fp[k] = r.fp[k];
      a.Fpp[k] = r.fpp[k];
    }
  }
}

void Free_Anomalous_Scattering_Table() { Release(Anomalous_Scattering_Table); }

void Load_Magnetic_Form_Factor_Tables() {
  if (Magnetic_J0_Table.empty()) Magnetic_J0_Table.resize(MAGNETIC_J0_ROWS);
  if (Magnetic_J2_Table.empty()) Magnetic_J2_Table.resize(MAGNETIC_J2_ROWS);
  if (Magnetic_J4_Table.empty()) Magnetic_J4_Table.resize(MAGNETIC_J4_ROWS);
  if (Magnetic_J6_Table.empty()) Magnetic_J6_Table.resize(MAGNETIC_J6_ROWS);
  Fill_Magnetic(Magnetic_J0_Table, table_rows::Magnetic_J0_Rows, MAGNETIC_J0_ROWS);
  Fill_Magnetic(Magnetic_J2_Table, table_rows::Magnetic_J2_Rows, MAGNETIC_J2_ROWS);
  Fill_Magnetic(Magnetic_J4_Table, table_rows::Magnetic_J4_Rows, MAGNETIC_J4_ROWS);
  // J6 is shorter and offset against the others: Magnetic_J6_Table[0] goes with
  // Magnetic_J0_Table[58], and the last entry, 38, with 96.
  Fill_Magnetic(Magnetic_J6_Table, table_rows::Magnetic_J6_Rows, MAGNETIC_J6_ROWS);
}

void Free_Magnetic_Form_Factor_Tables() {
  Release(Magnetic_J0_Table);
  Release(Magnetic_J2_Table);
  Release(Magnetic_J4_Table);
  Release(Magnetic_J6_Table);
}

void Load_Xray_Form_Factor_Table() {
  if (Xray_Form.empty()) Xray_Form.resize(XRAY_FORM_ROWS);
  for (int i = 0; i < XRAY_FORM_ROWS; ++i) {
    const table_rows::Xray_Row& r = table_rows::Xray_Rows[i];
    Xray_Form_Type& x = Xray_Form[i];
    table_rows::Set_Field(x.Symb, r.symb, 4);
    x.Z = r.z;
    for (int k = 0; k < 4; ++k) {
      // a[k] and b[k] form one exponential term, so they have to keep the same index.
      x.a[k] = r.a[k];
      x.b[k] = r.b[k];
    }
    x.c = r.c;
  }
}

void Free_Xray_Form_Factor_Table() { Release(Xray_Form); }

}  // namespace gemlat
