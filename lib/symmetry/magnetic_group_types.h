// Record of a magnetic space group as the magnetic-symmetry library builds it and the
// space-group module prints it. Only record types live here, so that the magnetic library
// can build on them without a link cycle with the space-group module.
#pragma once

#include <string>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// The action of one operator on a magnetic moment.
struct Moment_Op_Type {
  Mat3i Rot{};        // acts on the moment components
  float Phase = 0.0f; // negative when the operator carries time inversion
};

struct Magnetic_Space_Group_Type {
  int Shubnikov_Number = 0;
  std::string BNS_Number = std::string(15, ' ');
  std::string OG_Number = std::string(15, ' ');
  std::string BNS_Symbol = std::string(34, ' ');
  std::string OG_Symbol = std::string(34, ' ');
  std::string Mag_PG_Symbol = std::string(34, ' ');
  int Mag_Type = 0;
  int Parent_Number = 0;
  std::string Parent_Symbol = std::string(20, ' ');
  std::string Transf_From_Parent = std::string(40, ' ');
  std::string Transf_To_Standard = std::string(40, ' ');
  std::string Transf_From_Standard = std::string(40, ' ');
  std::string CrystalSys = std::string(12, ' ');
  std::string Lattice_Type = std::string(3, ' ');
  std::string Lattice_Symbol = std::string(4, ' ');
  int Num_Centring = 0;                  // lattice translations, the null vector included
  int Num_Anti_Centring = 0;             // anti-translations
  std::vector<Vec3f> Latt;               // Num_Centring entries, [0] the null vector
  std::vector<Vec3f> aLatt;              // Num_Anti_Centring entries
  std::string Centre_Text = std::string(80, ' ');
  int Centred = 0;
  Vec3f Centre_Position{};
  int Num_Reduced_Ops = 0;
  int Multiplicity = 0;
  int Num_Generators = 0;
  std::vector<std::string> Operator_Texts;   // 40-character texts
  std::vector<Sym_Oper_Type> Operators;
  std::vector<Moment_Op_Type> Moment_Ops;
};

}  // namespace gemlat
