// Record of a magnetic (Shubnikov) space group as the magnetic-symmetry library builds it
// and the space-group module prints it. Only record types live here, so that the magnetic
// library can build on them without a link cycle with the space-group module.
//
// Lists are 0-based (operator 1 is Sym_Ops[0]); the four operator lists hold Multip
// entries in the same order, entry 0 the identity without time inversion.
#pragma once

#include <string>
#include <vector>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

// One magnetic operator: the rotation acting on the moment and a phase. In a Shubnikov
// group the phase is the time inversion (+1, or -1 for a primed operator); in a structure
// described by propagation vectors it is a phase in turns.
struct Magnetic_Symop_Type {
  Mat3i Rot{};
  float Phase = 0.0f;
};

struct Magnetic_Space_Group_Type {
  int Shubnikov_Number = 0;                          // 1..1651 in the database, 0 unknown
  std::string BNS_Number = std::string(15, ' ');
  std::string OG_Number = std::string(15, ' ');
  std::string BNS_Symbol = std::string(34, ' ');
  std::string OG_Symbol = std::string(34, ' ');
  std::string Mag_Point_Group = std::string(34, ' ');
  int Magnetic_Kind = 0;                             // magnetic type 1..4
  int Parent_Number = 0;
  std::string Parent_Symbol = std::string(20, ' ');
  bool Standard_Setting = false;
  bool Mxyz_Texts = false;                           // moment texts as mx,my,mz (else u,v,w)
  bool Magnetic_Cell = true;
  bool Moment_Constraints = false;
  std::string Trn_From_Parent = std::string(40, ' ');
  std::string Trn_To_Standard = std::string(40, ' ');
  std::string Trn_From_Standard = std::string(40, ' ');
  std::string Crystal_System = std::string(12, ' ');
  std::string Lattice_Kind = std::string(3, ' ');
  std::string Lattice_Symbol = std::string(4, ' ');
  int Num_Lat = 0;                                   // centring vectors, the null vector included
  int Num_aLat = 0;                                  // anti-centring vectors
  std::vector<Vec3f> Latt;                           // Num_Lat entries, [0] the null vector
  std::vector<Vec3f> aLatt;                          // Num_aLat entries
  std::string Centre_Text = std::string(80, ' ');
  int Centred = 0;
  Vec3f Centre_Coord{};
  int Num_Ops = 0;                                   // reduced set
  int Multip = 0;                                    // operators held in the lists
  int Num_Gen = 0;
  int Num_Spare = 0;
  int Num_Kvec = 0;
  int Num_Irreps = 0;
  std::vector<int> Irrep_Dim;
  std::vector<int> Small_Irrep_Dim;
  std::vector<int> Irrep_Modes;
  std::vector<std::string> Irrep_Id;                 // 15 characters
  std::vector<std::string> Irrep_Direction;          // 20
  std::vector<std::string> Irrep_Action;             // 20
  std::vector<std::string> Kvec_Label;               // 15
  std::vector<Vec3f> Kvec;
  std::vector<std::string> Spare_Texts;              // 40
  std::vector<std::string> Symop_Text;               // 40 characters, "x,y,z" form
  std::vector<Sym_Oper_Type> Sym_Ops;
  std::vector<std::string> Msymop_Text;              // 40 characters, "u,v,w" or "mx,my,mz"
  std::vector<Magnetic_Symop_Type> Msym_Ops;
};

}  // namespace gemlat
