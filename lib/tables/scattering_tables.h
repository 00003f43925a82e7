// Scattering tables of the library: anomalous dispersion with the X-ray tube lines,
// magnetic form-factor coefficients and X-ray form-factor coefficients.
//
// Each table is a module array that its loader allocates (when it is not allocated) and
// fills on every call, and that its release routine frees; an empty vector is an
// unallocated table. There are no lookup routines: users scan or index the records in
// place (row r is element [r-1]) and copy what they need. Row order and row counts are
// fixed: 98 dispersion rows (row Z is the element of atomic number Z for Z = 1..97, row 98
// the zero scatterer "ze"), 119/97/97/39 magnetic rows, 214 X-ray rows.
#pragma once

#include <string>
#include <vector>

namespace gemlat {

// ---- anomalous dispersion

struct Anomalous_Scattering_Type {
  std::string Symb = "  ";           // 2 characters, lower case ("h ", "fe")
  float Fp[5] = {0, 0, 0, 0, 0};     // f' at Cr, Fe, Cu, Mo, Ag K-alpha (electrons)
  float Fpp[5] = {0, 0, 0, 0, 0};    // f'' at the same lines
};

struct Xray_Line_Type {
  const char* Symb;   // anode, 2 characters, upper case ("CU")
  float Kalpha[2];    // K-alpha1, K-alpha2 (Angstrom)
  float Kbeta;        // K-beta (Angstrom)
};

constexpr int ANOMALOUS_TABLE_ROWS = 98;
constexpr int XRAY_LINE_ROWS = 7;

extern std::vector<Anomalous_Scattering_Type> Anomalous_Scattering_Table;
// Rows 1 to 5 are the lines of the dispersion columns 1 to 5; constant for the process.
extern const Xray_Line_Type Xray_Line_Table[XRAY_LINE_ROWS];

// The five anodes of the dispersion columns, in their order (Cr, Fe, Cu, Mo, Ag): symbol
// and K-alpha1, K-alpha2 and K-beta wavelengths in angstrom. The structure-factor module
// picks the dispersion column of the K-alpha1 line nearest to a wavelength.
struct Anode_Wavelength_Type {
  const char* Symb;   // 2 characters, upper case
  float Kalpha1, Kalpha2, Kbeta;
};
constexpr int ANODE_WAVELENGTH_ROWS = 5;
extern const Anode_Wavelength_Type Anode_Wavelength_Table[ANODE_WAVELENGTH_ROWS];

void Load_Anomalous_Scattering_Table();
void Free_Anomalous_Scattering_Table();

// ---- magnetic form factors

// <j0>(s) = A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D;
// <jn>(s) = s^2 (A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D) for n = 2, 4, 6.
struct Magnetic_Form_Type {
  std::string Symb = "    ";             // 4 characters, upper case
  float Coeff[7] = {0, 0, 0, 0, 0, 0, 0};  // A, a, B, b, C, c, D
};

constexpr int MAGNETIC_J0_ROWS = 119;
constexpr int MAGNETIC_J2_ROWS = 97;
constexpr int MAGNETIC_J4_ROWS = 97;
constexpr int MAGNETIC_J6_ROWS = 39;

// Rows 1-97 of J0, J2 and J4 describe the same ion; J6 row j is the ion of J0 row j+58.
extern std::vector<Magnetic_Form_Type> Magnetic_J0_Table;
extern std::vector<Magnetic_Form_Type> Magnetic_J2_Table;
extern std::vector<Magnetic_Form_Type> Magnetic_J4_Table;
extern std::vector<Magnetic_Form_Type> Magnetic_J6_Table;

void Load_Magnetic_Form_Factor_Tables();
void Free_Magnetic_Form_Factor_Tables();

// ---- X-ray form factors

// f0(s) = sum a(i) exp(-b(i) s^2) + c, s = sin(theta)/lambda.
struct Xray_Form_Type {
  std::string Symb = "    ";     // 4 characters, lower case ("fe+3")
  int Z = 0;
  float a[4] = {0, 0, 0, 0};
  float b[4] = {0, 0, 0, 0};
  float c = 0.0f;
};

constexpr int XRAY_FORM_ROWS = 214;

extern std::vector<Xray_Form_Type> Xray_Form;

void Load_Xray_Form_Factor_Table();
void Free_Xray_Form_Factor_Table();

}  // namespace gemlat
