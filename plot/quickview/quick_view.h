// The quick-view window: leafs through the profile files (.prf, .lnt) of a folder one plot at
// a time, zooms them with the mouse and hands the one shown over to the main window.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "plot/ops/profile_list.h"

namespace grafel {

// One limit for the folder list, its message and the three-digit page counter.
inline constexpr int QuickView_Max_Files = 999;
enum : int { Bar_QuickView = 30105, Dlg_QuickView_Scan = 120 };

struct QuickView_State {
  bool QuickView_Open = false;
  int QuickView_Window = -1;
  int QuickView_Bitmap = 0;
  std::string QuickView_Folder;
  std::vector<std::string> QuickView_Files, QuickView_Temperatures;
  int QuickView_Count = 0;
  int QuickView_Index = 0;
  Diffraction_Pattern_Type QuickView_Profile;
  Prf_Record QuickView_Record;
  std::array<float, 4> Full_Limits{0, 1, 0, 1}, View_Limits{0, 1, 0, 1}, Drawn_Limits{0, 1, 0, 1};
  bool rubber = false;
  double anchor_x = 0, anchor_y = 0, corner_x = 0, corner_y = 0;
  std::string unreadable;
  std::string count_text = "000";
};
QuickView_State& QuickView();

void Register_QuickView_Resources();
void Open_QuickView_Window();
// Its graph drawn again with the limits it shows (the prompt before a folder is chosen).
void Redraw_QuickView();
void ihand_winqvprf(int kind, const kit::Win_Message& msg);
void Plot_QuickView_Profile(float& xmin, float& xmax, float& ymin, float& ymax);
void Draw_QuickView_Prompt();
void Draw_QuickView_Excluded(float xmin, float ymin, float xmax, float ymax);
// The limits of the shown profile: its x range, its intensity range with 0.2 of it added below.
std::array<float, 4> QuickView_Full_Limits(const Diffraction_Pattern_Type& p);
// "   Temperature: " T " K -- " T - 273.16 " C", both (F8.2).
std::string QuickView_Temperature_Text(float t);

}  // namespace grafel
