// The HKL generator: reflection markers of a trial cell and space group over the plotted
// patterns. The space-group dialog (157) sets the group and the wavelength or time-of-flight
// constants; the cell dialog (156) moves the cell with track bars while the markers follow.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "platform/kit/kit.h"

namespace grafel {

struct HKLGen_Marker {
  float position = 0.0f;   // in the current x-space
  float height = 0.0f;     // intensity of profile 1 there
  std::string label;       // " h k l"
};

struct HKLGen_Model {
  std::string HKLGen_Symbol = "P b m n";   // trimmed
  std::string HKLGen_CrystalSys;            // trimmed
  std::array<float, 6> HKLGen_Cell = {5, 5, 5, 90, 90, 90};
  gemlat::Cell_Type HKLGen_Cell_Record;
  std::vector<HKLGen_Marker> HKLGen_Refl;
  int HKLGen_Nref = 0;
  bool HKLGen_Active = false;
  std::array<float, 6> HKLGen_Cell_Ref = {5, 5, 5, 90, 90, 90};
  std::array<float, 6> HKLGen_Divisor = {200, 200, 200, 200, 200, 200};
};
HKLGen_Model& HKLGen();

// What the generator asks of its program: the plotted x range, a redraw, an error box, and
// the plot mode set back when the generator closes (the calculation sub-mode 0, then the
// single mode with its calculation data cleared).
struct HKLGen_Hooks {
  std::function<void(float&, float&)> window;
  std::function<void()> refresh;
  std::function<void(const std::string&)> error;
  std::function<void(int)> calculation_mode;
  std::function<void()> closed;
};
HKLGen_Hooks& HKLGen_Program_Hooks();

void Register_HKLGen_Dialogs();
// Dialog 157: the space group, and the wavelength or dtt1 / dtt2 of profile 1 in 2theta or
// time of flight. error stays true unless the group was accepted.
void Set_HKLGen_SpaceGroup(bool& error, std::string& message);
// Rebuilds the markers over xmin..xmax (the plotted window; the hook's when not given) from
// the cell fields of dialog 156. A failed update keeps the markers as they were.
void Update_HKLGen_Reflections(bool& error, std::string& message);
void Update_HKLGen_Reflections(float xmin, float xmax, bool& error, std::string& message);

void Init_Cell_Trackbars();
void Reset_HKLGen_Dialog();
void Put_Cell_HKLGen_Dialog();
// The menu command: the space-group dialog, then (the generator not yet open) the cell
// dialog shown modeless.
void Open_HKLGen();
// Messages of dialog 156 from the main loop.
void Handle_HKLGen_Dialog(int kind, const kit::Win_Message& msg);

}  // namespace grafel
