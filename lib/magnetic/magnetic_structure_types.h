// A magnetic structure described by crystallographic operators with moment operators or
// by irreducible representations and basis functions; its magnetic domains; a Shubnikov
// group read from a symbol with primes.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// These limits size the fixed arrays below, and the report clamps its loops to them. Basf_At
// builds its index from Max_Mag_Basf and Max_Mag_Basf_Ops, so a new value changes the storage
// layout and its size together.
inline constexpr int Max_Mag_Irreps = 4;
inline constexpr int Max_Mag_Basf = 12;
inline constexpr int Max_Mag_Basf_Ops = 48;
inline constexpr int Max_Msym_Sets = 8;
inline constexpr int Max_Mag_Kvec = 12;
inline constexpr int Max_Mag_Lattice = 4;
inline constexpr int Max_Mag_Domains = 24;

// Counts and arrays are separate, so a count must stay within its limit and within the lists it
// describes. Num_Irreps selects the description: 0 uses the moment operators in Msym_Ops, a larger
// value uses Num_Basf, Basf_Imag and Basf.
struct Magnetic_Structure_Type {
  std::string Model_Name = std::string(31, ' ');
  std::string Frame = std::string(15, ' ');
  std::string BNS_Number = std::string(15, ' ');
  std::string OG_Number = std::string(15, ' ');
  std::string BNS_Symbol = std::string(34, ' ');
  std::string OG_Symbol = std::string(34, ' ');
  int Mag_Type = 0;
  int Parent_Number = 0;
  std::string Parent_Symbol = std::string(20, ' ');
  std::string Latt = " ";
  int Num_Irreps = 0;
  std::array<int, Max_Mag_Irreps> Irrep_Dim{};
  std::array<int, Max_Mag_Irreps> Small_Irrep_Dim{};
  std::array<int, Max_Mag_Irreps> Irrep_Modes{};
  std::array<std::string, Max_Mag_Irreps> Irrep_Id{std::string(15, ' '), std::string(15, ' '), std::string(15, ' '),
                                                   std::string(15, ' ')};
  std::array<std::string, Max_Mag_Irreps> Irrep_Direction{std::string(20, ' '), std::string(20, ' '),
                                                          std::string(20, ' '), std::string(20, ' ')};
  std::array<std::string, Max_Mag_Irreps> Irrep_Action{std::string(20, ' '), std::string(20, ' '),
                                                       std::string(20, ' '), std::string(20, ' ')};
  int Num_Msym_Sets = 0;
  // In the report 2 means centric with the inversion at the origin; other values print as
  // acentric, or anti-centric for Mag_Centred when Centred is 2.
  int Centred = 0;
  int Mag_Centred = 0;
  int Num_Kvec = 0;
  std::array<Vec3f, Max_Mag_Kvec> Kvec{};
  // Counts the zero vector in Lat_Trans[0]; a primitive lattice has 1.
  int Num_Lat = 0;
  std::array<Vec3f, Max_Mag_Lattice> Lat_Trans{};
  int Num_Ops = 0;
  int Multip = 0;
  // The absolute value is the number of basis functions; a negative sign asks the report to list
  // the imaginary parts as well.
  std::array<int, Max_Mag_Irreps> Num_Basf{};
  std::array<std::array<int, Max_Mag_Irreps>, Max_Mag_Basf> Basf_Imag{};   // [basis function][irrep]
  // Basf[irrep][operator][basis function][component]
  std::vector<std::complex<float>> Basf = std::vector<std::complex<float>>(3 * Max_Mag_Basf * Max_Mag_Basf_Ops * Max_Mag_Irreps);
  std::vector<std::string> Symop_Text;
  std::vector<Sym_Oper_Type> Sym_Ops;
  // The outer index follows Symop_Text and Sym_Ops, and the report checks the inner lengths itself
  // since they are not tied to Num_Msym_Sets.
  std::vector<std::vector<std::string>> Msymop_Text;          // [operator][set]
  std::vector<std::vector<Magnetic_Symop_Type>> Msym_Ops;     // [operator][set]

  // The component runs fastest and the irrep slowest. Component 1 of function 1, operator 2, irrep
  // 0 lies at (2 * 12 + 1) * 3 + 1 = 76. Indices are 0-based and unchecked.
  std::complex<float>& Basf_At(int comp, int basf, int op, int irrep) {
    return Basf[((static_cast<std::size_t>(irrep) * Max_Mag_Basf_Ops + op) * Max_Mag_Basf + basf) * 3 + comp];
  }
  const std::complex<float>& Basf_At(int comp, int basf, int op, int irrep) const {
    return Basf[((static_cast<std::size_t>(irrep) * Max_Mag_Basf_Ops + op) * Max_Mag_Basf + basf) * 3 + comp];
  }
};

struct Magnetic_Domain_Type {
  int Num_Domains = 0;
  bool Chirality = false;
  bool Operator_Form = false;
  bool Twin = false;
  std::array<Mat3i, Max_Mag_Domains> Domain_Matrix{};
  std::array<Vec3f, Max_Mag_Domains> Domain_Shift{};
  // The report prints the second value only when Chirality is set.
  std::array<std::array<float, 2>, Max_Mag_Domains> Pop{};         // [domain][population]
  std::array<std::array<float, 2>, Max_Mag_Domains> Pop_Param{};
  std::array<std::array<float, 2>, Max_Mag_Domains> Pop_Code{};
  std::array<std::array<float, 2>, Max_Mag_Domains> Pop_Extra{};
  std::array<std::array<std::string, 2>, Max_Mag_Domains> Lab{};   // 10 characters
};

struct Shubnikov_Group_Type {
  std::string Symbol = std::string(30, ' ');
  Space_Group_Type SpG;
  std::array<int, 192> Tinv{};
};

// Initial values of every fixed field; the operator lists keep what they hold.
void Init_Magnetic_Structure(Magnetic_Structure_Type& m);

// The domain record as the mag_structure reader prepares it: one domain, the identity.
void Init_Magnetic_Domain(Magnetic_Domain_Type& d);

}  // namespace gemlat
