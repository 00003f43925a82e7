/*
 * Puts the structure and domain records into a known starting state. The structure is reset field
 * by field, with texts blanked to fixed widths, while the domain record is replaced by a fresh
 * one.
 */
#include "lib/magnetic/magnetic_structure_types.h"

#include <algorithm>

#include "platform/text/fixed_text.h"

namespace gemlat {

void Init_Magnetic_Structure(Magnetic_Structure_Type& m) {
  m.Model_Name = ftext::Fixed("Unnamed Model", 31);
  m.Frame = ftext::Fixed("Crystal_Frame", 15);
  m.BNS_Number = std::string(15, ' ');
  m.OG_Number = std::string(15, ' ');
  m.BNS_Symbol = std::string(34, ' ');
  m.OG_Symbol = std::string(34, ' ');
  m.Mag_Type = 0;
  m.Parent_Number = 0;
  m.Parent_Symbol = std::string(20, ' ');
  m.Latt = "P";
  m.Num_Irreps = 0;
  m.Irrep_Dim = {};
  m.Small_Irrep_Dim = {};
  m.Irrep_Modes = {};
  m.Irrep_Id.fill(std::string(15, ' '));
  m.Irrep_Direction.fill(std::string(20, ' '));
  m.Irrep_Action.fill(std::string(20, ' '));
  m.Num_Msym_Sets = 0;
  m.Centred = 1;
  m.Mag_Centred = 1;
  m.Num_Kvec = 0;
  m.Kvec = {};
  // One lattice translation, the zero vector, is the starting state of a primitive lattice; the
  // report lists centring only above 1.
  m.Num_Lat = 1;
  m.Lat_Trans = {};
  m.Num_Ops = 0;
  m.Multip = 0;
  m.Num_Basf = {};
  m.Basf_Imag = {};
  // Zeroes the entries in place: the length set by the member initialiser must stay, because
  // Basf_At indexes without a check.
  std::fill(m.Basf.begin(), m.Basf.end(), std::complex<float>{});
}

void Init_Magnetic_Domain(Magnetic_Domain_Type& d) {
  d = Magnetic_Domain_Type{};
  d.Num_Domains = 1;
  d.Domain_Matrix[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  d.Pop[0][0] = 1.0f;
  for (auto& l : d.Lab) l = {std::string(10, ' '), std::string(10, ' ')};
}

}  // namespace gemlat
