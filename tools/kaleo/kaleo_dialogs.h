// Kaleo's dialogs of the 2D view (resolution circles, zone axis), of the cells (cell list,
// cell frames, dynamic cell) and of the electron-diffraction planes, with the field changes
// of the three modeless ones.
#pragma once

#include <vector>

#include "platform/kit/kit.h"

namespace kaleo {

enum : int {
  Dlg_Circles = 103,
  Dlg_Zone_Axis = 105,
  Dlg_Cell_Ranges = 106,
  Dlg_Unit_Cells = 111,
  Dlg_ED_Planes = 112,
  Dlg_Dynamic_Cell = 115,
};

const std::vector<kit::Dialog_Resource>& Kaleo_Dialog_Resources();

void Edit_Resolution_Circles();
int Ask_Zone_Axis();
void Open_ED_Planes_Dialog();
void Update_ED_Planes_Angles();
// Writes the basis indices and zone axes of the indexed planes into grid 1043 of dialog 112.
void Show_ED_Plane_Indices();
void Change_Unit_Cells(int& status);
void Open_Cell_Ranges_Dialog();
int Read_Cell_Ranges_Grid();
void Open_Dynamic_Cell_Dialog();
void Set_Dynamic_Cell_Field_States();
void Update_Dynamic_Cell_Dialog(int& status);
void Handle_Dialog_Field();

}  // namespace kaleo
