/*
 * Holds the module's error state in three globals that are set and cleared together, and blanks
 * the identifying fields of a group record. The flag stays up until a reset, so a routine that
 * reports through it clears it first, as Set_Magnetic_Space_Group does.
 */
#include "lib/magnetic/magnetic_groups.h"

#include "platform/text/fixed_text.h"

namespace gemlat {

bool Mag_Error = false;
std::string Mag_Error_Message(150, ' ');
int Mag_Error_Line = 0;

void Reset_Magnetic_Error() {
  Mag_Error = false;
  Mag_Error_Message = std::string(150, ' ');
  Mag_Error_Line = 0;
}

void Set_Magnetic_Error(std::string_view message, int line) {
  Mag_Error = true;
  Mag_Error_Message = ftext::Fixed(message, 150);
  Mag_Error_Line = line;
}

void Init_Magnetic_Space_Group(Magnetic_Space_Group_Type& group) {
  group.Shubnikov_Number = 0;
  group.BNS_Number = std::string(15, ' ');
  group.OG_Number = std::string(15, ' ');
  group.BNS_Symbol = std::string(34, ' ');
  group.OG_Symbol = std::string(34, ' ');
  group.Magnetic_Kind = 0;
  group.Parent_Number = 0;
  group.Parent_Symbol = std::string(20, ' ');
  group.Standard_Setting = false;
  // The one flag that starts true; Set_Magnetic_Space_Group copies it and passes it to
  // Set_Operator_Texts.
  group.Mxyz_Texts = true;
  group.Magnetic_Cell = false;
  group.Moment_Constraints = false;
  group.Trn_From_Parent = std::string(40, ' ');
  group.Trn_To_Standard = std::string(40, ' ');
  group.Multip = 0;
  group.Num_Spare = 0;
  group.Num_Kvec = 0;
}

}  // namespace gemlat
