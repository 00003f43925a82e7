/*
 * Shows the loaded map in the main window and serves the graphics menu until the user leaves.
 * Run_Plot_Window puts its own menu and toolbars in place, runs a message loop and restores the
 * main window's at the end. Commands change the shared View(), Iso() or Map() state and then call
 * Redraw, which paints an off-screen bitmap. Plot_Mode is 1 for contours, 2 for filled bands, 3
 * for 3D contours and 4 for the isosurface, which has its own drawing path. Menu marks and mouse
 * messages must follow the mode, so modes are switched through Set_Mode and Enter_Isosurface_Mode.
 */
#include "tools/ondara/plot_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "tools/ondara/map_model.h"
#include "tools/ondara/ondara_window.h"
#include "tools/ondara/section_draw.h"
#include "tools/ondara/settings_file.h"
#include "tools/ondara/isosurface_view.h"
#include "tools/ondara/view_dialogs.h"

namespace ondara {

namespace {

// Handle of the off-screen bitmap, 0 when there is none. Redraw and Print_View do nothing while it
// is 0.
int Plot_Bitmap = 0;
// Counts the calls of Redraw that had a bitmap to draw on, whether or not the drawing succeeded.
int Draws = 0;
// True while the density readout under the mouse is on. Set_Mode asks it whether mouse moves are
// wanted outside the 3D view.
bool Pointer_On = false;
// The button is 0 while none is held. The position is the last one seen, from which Track_Pointer
// measures the next step of a drag.
int Mouse_Button = 0, Mouse_X = 0, Mouse_Y = 0;

// Moves and releases are switched together: without the release Mouse_Button would stay set, and
// the view would go on turning after the drag.
void Mouse_Messages(bool on) {
  kit::Message_Enable(kit::Msg_Mouse_Up, on);
  kit::Message_Enable(kit::Msg_Mouse_Move, on);
}
// Raster of the last picture drawn, handed out by Last_Plot_Picture. A section that could not be
// drawn leaves the earlier one here.
std::shared_ptr<const kit::Image> Last_Picture;

// Replaces the bitmap by one of the window's present size. Sides below 100 are raised, so a window
// of 60 by 400 gets a bitmap of 100 by 400. If none can be made the handle is 0, which turns
// Redraw into a call without effect.
void Make_Bitmap() {
  if (Plot_Bitmap > 0) kit::WBitmapDestroy(Plot_Bitmap);
  const kit::Window_Info w = kit::Window_Query(0);
  int h = 0;
  kit::WBitmapCreate(h, std::max(w.width, 100), std::max(w.height, 100));
  Plot_Bitmap = h > 0 ? h : 0;
}

// Draws for all modes. Sections are drawn on the bitmap and then put on window 0; mode 4 is left
// to Draw_Isosurface and returns before the status text, so a message set by Iso_Compute stays
// readable.
void Redraw() {
  if (Plot_Bitmap <= 0) return;
  ++Draws;
  if (View().Plot_Mode == 4) {
    Draw_Isosurface(Plot_Bitmap);
    Last_Picture = kit::Bitmap_Raster(Plot_Bitmap);
    return;
  }
  std::string note;
  // On failure the window keeps its picture, but the status text below is still updated and
  // carries the note if there is one.
  if (Draw_Map_Section(Plot_Bitmap, note)) {
    kit::WindowSelect(0);
    kit::WBitmapPut(Plot_Bitmap);
    Last_Picture = kit::Bitmap_Raster(Plot_Bitmap);
  }
  std::string status = Section_Status_Text();
  if (!note.empty()) status += ": " + note;
  kit::WStatusBarText(1, status);
}
// The dialogs of limits, layers and plane receive this function, so they can ask for a new picture
// without knowing the bitmap.
void Redraw_Callback() { Redraw(); }

// The commands the isosurface view has no use for.
const int kNot_In_Iso[] = {kCmd_Cycle_View, kCmd_Layer_Up, kCmd_Layer_Down, kCmd_Add_Layers, kCmd_Show_All, kCmd_Pointer,
                           kCmd_Atoms, kCmd_Export_Ascii, kCmd_Legend, kCmd_Plane, kCmd_Fore_Colour};

// Switches to modes 1 to 3 and undoes mode 4 when that is the one being left; entering mode 4 is
// the work of Enter_Isosurface_Mode. The old mode is wound down before Plot_Mode changes, because
// those steps depend on its old value.
void Set_Mode(int mode) {
  View_State& v = View();
  // Choosing the current mode again does nothing, not even a redraw.
  if (v.Plot_Mode == mode) return;
  if (v.Plot_Mode == 4) {
    // Full area and unit coordinates are set again for the sections, whatever the isosurface view
    // left behind.
    kit::IGrSelect(kit::Target_Window, 0);
    kit::IGrArea(0, 0, 1, 1);
    kit::IGrUnits(0, 0, 1, 1);
    Mouse_Messages(false);
    // The commands greyed on entry to mode 4 come back. The pointer is left out because its state
    // depends on the new mode and is settled further down.
    for (int id : kNot_In_Iso)
      if (id != kCmd_Pointer) kit::WMenuSetState(id, kit::Menu_Enabled, 1);
    Iso().Iso_Ready = false;
  }
  if (v.Plot_Mode == 3) Mouse_Messages(false);
  v.Plot_Mode = mode;
  // Filled bands are read through their colour key: it comes with the mode (and can be
  // turned off again).
  if (mode == 2 && !v.Show_Legend) {
    v.Show_Legend = true;
    kit::WMenuSetState(kCmd_Legend, kit::Menu_Checked, 1);
  }
  if (mode == 3) {
    Mouse_Messages(true);   // the 3D view turns with the mouse
    kit::WMenuSetState(kCmd_Pointer, kit::Menu_Enabled, 0);
  } else {
    kit::WMenuSetState(kCmd_Pointer, kit::Menu_Enabled, 1);
    // Comes after the switch-off above, so a pointer that is on gets its mouse moves back.
    if (Pointer_On) Mouse_Messages(true);
  }
  const int ids[] = {kCmd_Mode_Contour, kCmd_Mode_Fill, kCmd_Mode_3D, kCmd_Mode_Iso};
  // The four items act as one choice: ids[i] stands for mode i + 1, so mode 2 checks the fill item
  // and clears the other three.
  for (int i = 0; i < 4; ++i) kit::WMenuSetState(ids[i], kit::Menu_Checked, i + 1 == mode ? 1 : 0);
  Redraw();
}

// The surface computed again; a surface cut at the capacity of the point list is said.
void Iso_Compute(bool in_box) {
  // A false answer is not fatal: the points found up to the capacity are still drawn, and the user
  // is told both numbers.
  if (!Compute_Surface(in_box)) {
    const std::string text = "The isosurface needs more than " + std::to_string(kIso_Capacity) +
                             " points: it is drawn with the first " + std::to_string(Iso().Iso_Npoints);
    kit::WStatusBarText(1, text);
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, text, "Information Message");
  }
}
// Names the bond file beside the input file, or beside the map when that was opened alone:
// "/data/a.inp" gives "/data/a.enl". A dot in a folder name is not taken for an extension.
std::string Enl_File() {
  const Program_State& p = Program();
  std::string base = !p.Inp_File.empty() ? p.Inp_File : p.Bin_File;
  const std::size_t slash = base.find_last_of('/'), dot = base.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  return base + ".enl";
}

// Does for mode 4 what Set_Mode does for the others, and adds the bond file and the surface. It
// returns at once when the mode is 4 already, which Run_Plot_Window has to work around.
void Enter_Isosurface_Mode() {
  View_State& v = View();
  if (v.Plot_Mode == 4) return;
  if (v.Plot_Mode == 3) Mouse_Messages(false);
  v.Plot_Mode = 4;
  const int ids[] = {kCmd_Mode_Contour, kCmd_Mode_Fill, kCmd_Mode_3D, kCmd_Mode_Iso};
  for (int i = 0; i < 4; ++i) kit::WMenuSetState(ids[i], kit::Menu_Checked, i == 3 ? 1 : 0);
  for (int id : kNot_In_Iso) kit::WMenuSetState(id, kit::Menu_Enabled, 0);
  // The pointer is turned off and not only greyed, since mouse moves drag the surface in this
  // mode.
  if (Pointer_On) {
    Pointer_On = false;
    kit::WMenuSetState(kCmd_Pointer, kit::Menu_Checked, 0);
    kit::WCursorShape(0);
  }
  kit::WStatusBarText(1, "");
  // Read before the surface, because the test after Iso_Compute asks whether there is a structure
  // to show.
  Read_Bond_File(Enl_File());
  Iso_Compute(false);
  if (!Iso().Iso_Ready && !Nodes().Show_Structure) Fit_Window(true);
  // Unit vectors: the view starts without any rotation left from an earlier visit.
  Iso().Iso_Axes = {V3{1, 0, 0}, V3{0, 1, 0}, V3{0, 0, 1}};
  Mouse_Messages(true);
  Redraw();
}

// Asks for the level until it reads as a finite number or the user cancels; the dialog is unloaded
// on both ways out.
void Iso_Level() {
  Iso_State& s = Iso();
  kit::WDialogLoad(120);
  kit::WDialogPutReal(1256, s.Iso_Sigma_Level, "(f4.1)");
  double x = s.Iso_Sigma_Level;
  for (;;) {
    kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
    if (kit::Exit_Button() != kit::Exit_Ok) {
      kit::WDialogUnload();
      return;
    }
    kit::Kit_Clear_Error();
    kit::WDialogGetReal(1256, x);
    if (kit::Kit_Error() == 0 && std::isfinite(x)) break;
  }
  kit::WDialogUnload();
  // A change of 0.0001 or less counts as none and spares the computation of a new surface.
  if (std::fabs(x - s.Iso_Sigma_Level) <= 1e-4) return;
  s.Iso_Sigma_Level = static_cast<float>(x);
  if (Nodes().Show_Structure) Centre_Structure_View();
  Iso_Compute(false);
  if (!s.Iso_Ready && !Nodes().Show_Structure) Fit_Window(true);
  Rotate_Structure_View();
  Redraw();
}

// Limits the surface to a box around a fractional point. The range is the full edge of the box in
// ångström, so half of it goes to each side, turned into a fraction of each cell axis.
void Iso_Box_Command() {
  Iso_State& s = Iso();
  const Map_State& m = Map();
  kit::WDialogLoad(121);
  for (int id : {1261, 1262, 1263}) kit::WDialogPutReal(id, 0.0, "(f8.4)");
  kit::WDialogPutReal(1260, 3.0, "(f4.2)");
  double c[3] = {0, 0, 0}, range = 3;
  for (;;) {
    kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
    if (kit::Exit_Button() != kit::Exit_Ok) {
      kit::WDialogUnload();
      return;
    }
    kit::Kit_Clear_Error();
    kit::WDialogGetReal(1261, c[0]);
    kit::WDialogGetReal(1262, c[1]);
    kit::WDialogGetReal(1263, c[2]);
    kit::WDialogGetReal(1260, range);
    // Infinite values and NaN are refused, and a range of zero or less would give an empty or
    // reversed box, so the dialog is shown again.
    if (kit::Kit_Error() == 0 && std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) && std::isfinite(range) &&
        range > 0)
      break;
  }
  kit::WDialogUnload();
  const double half = range / 2;
  for (std::size_t a = 0; a < 3; ++a) {
    // The floor avoids a division by zero for a cell without lengths. With an axis of 10 Å, centre
    // 0.5 and range 3, half is 1.5 and the box runs from 0.35 to 0.65.
    const double len = std::max(1e-4f, m.Map_Cell.Lengths[a]);
    s.Iso_Box[2 * a] = static_cast<float>(c[a] - half / len);
    s.Iso_Box[2 * a + 1] = static_cast<float>(c[a] + half / len);
  }
  s.Iso_Ready = true;
  const V3 centre = Frac_To_Cart(m.Map_Cell, {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])});
  Structure_Nodes& n = Nodes();
  // Node positions are relative to the centre. Adding the old centre minus the new one moves them
  // to the new origin, so Iso_Centre may be replaced only after this loop.
  if (n.Show_Structure) {
    Centre_Structure_View();
    for (V3& p : n.Node_Cart)
      for (std::size_t a = 0; a < 3; ++a) p[a] += s.Iso_Centre[a] - centre[a];
  }
  s.Iso_Centre = centre;
  // With a structure shown, the smallest fractional box that holds all its nodes replaces the one
  // from the typed range; the typed point still serves as the centre.
  if (n.Show_Structure && !n.Node_Frac.empty()) {
    for (std::size_t a = 0; a < 3; ++a) {
      float lo = n.Node_Frac[0][a], hi = lo;
      for (const V3& f : n.Node_Frac) {
        lo = std::min(lo, f[a]);
        hi = std::max(hi, f[a]);
      }
      s.Iso_Box[2 * a] = lo;
      s.Iso_Box[2 * a + 1] = hi;
    }
  }
  Iso_Compute(true);
  // The window follows the x and y extent of the shifted nodes, so the structure fills it. Without
  // nodes it is fitted by Fit_Window.
  if (n.Show_Structure && !n.Node_Cart.empty()) {
    float x0 = n.Node_Cart[0][0], x1 = x0, y0 = n.Node_Cart[0][1], y1 = y0;
    for (const V3& p : n.Node_Cart) {
      x0 = std::min(x0, p[0]);
      x1 = std::max(x1, p[0]);
      y0 = std::min(y0, p[1]);
      y1 = std::max(y1, p[1]);
    }
    s.Iso_Window = {x0, x1, y0, y1};
  } else {
    Fit_Window(false);
  }
  Redraw();
}

// A file that does not exist is accepted without a question. The Yes button comes back as Exit_Ok.
bool Ask_Overwrite(const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) return true;
  kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Question, 2, "The file " + name + " exists. Replace it?", "Overwrite File");
  return kit::Exit_Button() == kit::Exit_Ok;
}

// Asks for the file of an export, its extension set before the overwrite question.
bool Choose_Export(const std::string& extension, std::string& name) {
  const std::string code = Program().Code_Name;
  // Proposes the code name, such as "quartz.ps", or "ondara.ps" when there is none.
  name = (code.empty() ? std::string("ondara") : code) + "." + extension;
  kit::WSelectFile("Fourier Graphic File|*." + extension + "|", kit::Sel_Save, name, "Graphics File");
  if (kit::Exit_Button() != kit::Exit_Ok || name.empty()) return false;
  // The extension is settled before the overwrite question so that the question is about the file
  // really written: "map" typed for a ps export is checked as "map.ps".
  name = Export_Name(name, extension);
  return Ask_Overwrite(name);
}

void Export_Picture(const std::string& extension) {
  std::string name;
  if (!Choose_Export(extension, name)) return;
  // Drawn again after the file box, so that the bitmap holds the view as it is now.
  Redraw();
  if (!kit::Save_Target(kit::Target_Bitmap, Plot_Bitmap, name))
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, "The file " + name + " could not be written", "Error Message");
}

// Writes the section as numbers and not as a picture, so it needs neither the bitmap nor a redraw.
void Export_Ascii() {
  std::string name;
  if (!Choose_Export("asc", name)) return;
  Program().Map_File = name;
  std::string message;
  if (!Write_Ascii_Section(name, message)) {
    Program().Error_Flag = true;
    kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, message, "Error Message");
  }
}

// The view as PostScript handed to the print command; the temporary file is removed.
void Print_View() {
  if (Plot_Bitmap <= 0) return;
  Redraw();
  std::string dir = kit::IOsVariable("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  static int serial = 0;
  const std::string ps = dir + "/ondara-view-" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++serial) + ".ps";
  const kit::Display_List* dl = kit::Target_Display_List(kit::Target_Bitmap, Plot_Bitmap);
  // The chain stops at the first step that fails. The removal below runs in either case, and its
  // error_code form does not throw when no file was written.
  const bool ok = dl && kit::Write_PostScript(*dl, ps) && kit::Print_PostScript_File(ps);
  std::error_code ec;
  std::filesystem::remove(ps, ec);
  if (!ok) kit::WMessageBox(kit::Box_Ok, kit::Icon_Exclamation, 1, "The view could not be printed", "Error Message");
}

// The number of levels and their limits, in density or sigma units. The limits shown
// are those in use, or the map's own range when none was typed.
void Define_Levels() {
  // The isosurface has a single level, asked for by a dialog of its own.
  if (View().Plot_Mode == 4) {
    Iso_Level();
    return;
  }
  View_State& v = View();
  const Map_State& m = Map();
  // Until the user types limits, the fields start at the lowest and highest density in the display
  // box. An empty map keeps the earlier values, since minmax_element would then give no element to
  // read.
  if (!v.User_Level_Limits) {
    const auto& r = m.Rho_Ext.values();
    if (!r.empty()) {
      const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
      v.Rho_Level_Min = *lo;
      v.Rho_Level_Max = *hi;
    }
  }
  const bool sigma_ok = m.Rho_Sigma > 0 && std::isfinite(m.Rho_Sigma);
  // Sigma limits follow from the density limits unless the user typed them in sigma units; those
  // must come back as typed. Limits of -2 and 6 with a sigma of 0.5 show as -4 and 12.
  if (!v.User_Level_Limits || !v.Levels_In_Sigma) {
    v.Sigma_Level_Min = sigma_ok ? v.Rho_Level_Min / m.Rho_Sigma : v.Rho_Level_Min;
    v.Sigma_Level_Max = sigma_ok ? v.Rho_Level_Max / m.Rho_Sigma : v.Rho_Level_Max;
  }
  const bool in_sigma = v.Levels_In_Sigma && sigma_ok;
  kit::WDialogLoad(114);
  kit::WDialogPutInteger(1088, std::clamp(v.Nlevels, 1, kMax_Levels));
  kit::WDialogPutRadioButton(in_sigma ? 1180 : 1179);
  if (!sigma_ok) kit::WDialogFieldState(1180, 0);   // a map without spread has no sigma units
  const double lo = in_sigma ? v.Sigma_Level_Min : v.Rho_Level_Min, hi = in_sigma ? v.Sigma_Level_Max : v.Rho_Level_Max;
  kit::WDialogPutReal(1089, lo, "(f14.6)");
  kit::WDialogPutReal(1090, hi, "(f14.6)");
  // For reading only: -2 to 6 with 10 levels shows 0.8. The absolute value keeps it positive when
  // the limits were typed in reverse order.
  kit::WDialogPutReal(1183, std::fabs(hi - lo) / std::clamp(v.Nlevels, 1, kMax_Levels), "(f12.6)");
  // Line types matter only for contour lines, so Style is greyed outside mode 1.
  if (v.Plot_Mode != 1) kit::WDialogFieldState(1244, 0);
  for (;;) {
    kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
    // The Colours and Style buttons end the modal dialog with their own numbers. After the dialog
    // they open, 114 has to be selected again before the loop shows it once more.
    if (kit::Exit_Button() == 1243 || kit::Exit_Button() == 1244) {
      if (kit::Exit_Button() == 1243) Choose_Level_Colours();
      else Choose_Level_Types();
      kit::WDialogSelect(114);
      continue;
    }
    if (kit::Exit_Button() != kit::Exit_Ok) break;
    int n = 0, unit = 0;
    double a = 0, b = 0;
    kit::Kit_Clear_Error();
    kit::WDialogGetInteger(1088, n);
    kit::WDialogGetRadioButton(1179, unit);
    kit::WDialogGetReal(1089, a);
    kit::WDialogGetReal(1090, b);
    if (kit::Kit_Error() != 0 || !std::isfinite(a) || !std::isfinite(b)) continue;   // shown again
    v.Nlevels = std::clamp(n, 1, kMax_Levels);
    // The answer counts the buttons of the group from 1179, so 2 is the sigma button 1180. Without
    // a usable sigma the limits are taken as density.
    v.Levels_In_Sigma = unit == 2 && sigma_ok;
    if (v.Levels_In_Sigma) {
      v.Sigma_Level_Min = static_cast<float>(a);
      v.Sigma_Level_Max = static_cast<float>(b);
    } else {
      v.Rho_Level_Min = static_cast<float>(a);
      v.Rho_Level_Max = static_cast<float>(b);
    }
    // From now on the typed limits hold; a newly loaded map or the reset command clears this mark.
    v.User_Level_Limits = true;
    break;
  }
  kit::WDialogUnload();
  // Runs after Cancel too, since colours or line types may have been changed through the two
  // buttons before it.
  Redraw();
}

// Background (palette colour 0) or foreground (colour 120) of the drawing chosen in the
// colour box; the choice is also kept in the settings (R + 256 G + 65536 B). A cancelled
// box redraws only when a colour was changed before.
int Plot_Back = 0x000000, Plot_Fore = 0xFFFFFF;
bool Colours_Changed = false;

void Choose_Colour(bool background) {
  // A reference, so that the colour box starts from the present colour and writes the choice back
  // into the same variable.
  int& rgb = background ? Plot_Back : Plot_Fore;
  kit::WSelectColour(rgb);
  if (kit::Exit_Button() == kit::Exit_Ok) {
    // Red is the high byte in rgb but the low one in the settings: 0xFF8000 splits into 255, 128
    // and 0 and is stored as 255 + 256 * 128 = 33023.
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    (background ? Settings().Back_Colour : Settings().Fore_Colour) = r + 256 * g + 65536 * b;
    kit::IGrPaletteRGB(background ? 0 : 120, r, g, b);
    Colours_Changed = true;
    Settings_Changed() = true;
  }
  if (Colours_Changed) Redraw();
}

void Toggle_Pointer() {
  Pointer_On = !Pointer_On;
  kit::WMenuSetState(kCmd_Pointer, kit::Menu_Checked, Pointer_On ? 1 : 0);
  // Contour 3D only while neither the pointer nor the atoms are on
  if (!View().Show_Atoms) kit::WMenuSetState(kCmd_Mode_3D, kit::Menu_Enabled, Pointer_On ? 0 : 1);
  Mouse_Messages(Pointer_On);
  kit::WCursorShape(Pointer_On ? 3 : 0);
}

void Toggle_Atoms() {
  View_State& v = View();
  if (!v.Show_Atoms) {
    // With the pointer on, the 3D item is greyed already and must stay so, hence the test here and
    // in the other branch.
    if (!Pointer_On) kit::WMenuSetState(kCmd_Mode_3D, kit::Menu_Enabled, 0);
    kit::WMessageBox(kit::Box_Yes_No, kit::Icon_None, 2, "Do you want plot also Peaks? ", "Showing Peaks");
    // No still shows the atoms; it only leaves the peaks out.
    v.Show_Peaks = kit::Exit_Button() == kit::Exit_Ok;
    kit::WMenuSetState(kCmd_Atoms, kit::Menu_Checked, 1);
    v.Show_Atoms = true;
  } else {
    if (!Pointer_On) kit::WMenuSetState(kCmd_Mode_3D, kit::Menu_Enabled, 1);
    kit::WMenuSetState(kCmd_Atoms, kit::Menu_Checked, 0);
    v.Show_Atoms = false;
  }
  Redraw();
}

// Gives mouse moves their meaning by mode: dragging the isosurface in mode 4, turning the view in
// mode 3, and the density readout elsewhere if the pointer is on.
void Track_Pointer(int x, int y) {
  View_State& v = View();
  if (v.Plot_Mode == 4) {
    const int dx = x - Mouse_X, dy = y - Mouse_Y;
    // Stored before the button test, so each step is measured from the last move seen even when no
    // button is held.
    Mouse_X = x;
    Mouse_Y = y;
    if (Mouse_Button != 1 && Mouse_Button != 3) return;
    int w = 0, h = 0;
    // The bitmap's size goes along with the step, so that Iso_Drag can relate pixels to the
    // picture.
    kit::Target_Size(kit::Target_Bitmap, Plot_Bitmap, w, h);
    Iso_Drag(Mouse_Button, dx, dy, w, h);
    Redraw();
    return;
  }
  if (v.Plot_Mode == 3) {
    const int dx = x - Mouse_X, dy = y - Mouse_Y;
    Mouse_X = x;
    Mouse_Y = y;
    if (Mouse_Button != 1) return;
    // The angle changes by one degree per move, whatever the length of the step. fmod keeps it
    // within one turn: 359.5 plus 1 gives 0.5.
    v.View_Rotation = std::fmod(v.View_Rotation + (dx > 0 ? 1.0f : -1.0f), 360.0f);
    // the window's y grows downwards: moving up lowers the view
    v.View_Tilt = std::clamp(v.View_Tilt + (dy <= 0 ? -0.75f : 0.75f), 0.0f, 45.0f);
    Redraw();
    return;
  }
  if (!Pointer_On) return;
  std::string text;
  // outside the section the section's own text comes back
  kit::WStatusBarText(1, Pointer_Readout(x, y, text) ? text : Section_Status_Text());
}

// Back to single layers of the whole cell in view 1, no legend, the map's own levels and the
// first 3D view angles.
void Reset_Plot_View() {
  // The plot mode itself, the colours and the number of levels are kept. Levels typed by the user
  // are dropped through User_Level_Limits, so the map's own range is used again.
  View_State& v = View();
  v.Add_Layers = false;
  v.Show_Legend = false;
  v.Show_Atoms = false;
  v.Plane_Mode = false;
  v.User_Level_Limits = false;
  v.Nlayer_Ranges = 1;
  v.Layer_X = v.Layer_Y = v.Layer_Z = 1;
  v.Sum_All = true;
  v.Sum_Positive = v.Sum_Negative = false;
  kit::WMenuSetState(kCmd_Legend, kit::Menu_Checked, 0);
  kit::WMenuSetState(kCmd_Atoms, kit::Menu_Checked, 0);
  // In mode 4 these commands stay greyed. In mode 3 the pointer alone stays greyed, because the
  // mouse turns the view there.
  if (v.Plot_Mode != 4) {
    for (int id : {kCmd_Cycle_View, kCmd_Layer_Up, kCmd_Layer_Down, kCmd_Add_Layers, kCmd_Show_All, kCmd_Pointer, kCmd_Atoms,
                   kCmd_Export_Ascii})
      kit::WMenuSetState(id, kit::Menu_Enabled, id == kCmd_Pointer && v.Plot_Mode == 3 ? 0 : 1);
    kit::WMenuSetState(kCmd_Mode_3D, kit::Menu_Enabled, Pointer_On ? 0 : 1);
  }
  // Modes 3 and 4 need mouse moves for turning whether or not the pointer is on, so their messages
  // are left alone.
  if (v.Plot_Mode != 3 && v.Plot_Mode != 4) Mouse_Messages(Pointer_On);
  v.View_Rotation = -90;
  v.View_Tilt = 22.5f;
  Map_State& m = Map();
  // The extended map is built again only if some axis differs from 0 to 1 by more than 0.0001;
  // otherwise it already covers the whole cell.
  bool whole = true;
  for (const auto& l : m.Map_Limits) whole = whole && std::fabs(l[0]) <= 1e-4f && std::fabs(l[1] - 1) <= 1e-4f;
  if (!whole) {
    for (std::size_t a = 0; a < 3; ++a) {
      m.Map_Limits[a] = {0.0f, 1.0f};
      // One step per grid point: 40 points give 0.025. A count of 0 gives 1 and avoids the
      // division by zero.
      const float step = m.Ngrid[a] > 0 ? 1.0f / static_cast<float>(m.Ngrid[a]) : 1.0f;
      m.Grid_Step[a] = step <= 1e-4f ? 1.0f : step;
    }
    // Comes after all three axes are set, since the build reads Map_Limits and Grid_Step, and
    // before the surface below is computed from the new state.
    Build_Extended_Map();
  }
  if (v.Plot_Mode == 4) {
    Iso().Iso_Ready = false;
    if (Nodes().Show_Structure) Centre_Structure_View();
    Iso_Compute(false);
    if (!Nodes().Show_Structure) Fit_Window(true);
  }
  Redraw();
}

void Show_All_Layers() {
  // Plays the map as a sequence, one Redraw per picture. Sums over layers and the legend are
  // turned off first, so each picture is a single layer.
  View().Add_Layers = false;
  View().Nlayer_Ranges = 1;
  View().Show_Legend = false;
  kit::WMenuSetState(kCmd_Legend, kit::Menu_Checked, 0);
  View_State& v = View();
  if (v.Plane_Mode) {
    const float d0 = v.Plane.Depth;
    // Draws 21 pictures, from 1.0 below the present depth to 1.0 above it. Each depth is counted
    // from d0, so rounding does not pile up over the steps.
    for (int i = -10; i <= 10; ++i) {
      v.Plane.Depth = d0 + 0.1f * static_cast<float>(i);
      Redraw();
    }
    v.Plane.Depth = d0;
    return;
  }
  const int n = Depth_Layers();
  for (int l = 1; l <= n; ++l) {
    // Current_Layer gives a reference to the layer number itself, so the last layer remains
    // selected when the loop ends.
    Current_Layer() = l;
    Redraw();
  }
}

}  // namespace

std::string Export_Name(const std::string& chosen, const std::string& extension) {
  // Replaces the last extension or adds one: for wmf, "a.b.ps" gives "a.b.wmf" and "/run.1/map"
  // gives "/run.1/map.wmf". A dot that opens the file name starts no extension, so ".map" gives
  // ".map.wmf".
  const std::size_t slash = chosen.find_last_of("/\\");
  const std::size_t dot = chosen.find_last_of('.');
  const bool has = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                   dot + 1 > (slash == std::string::npos ? 1 : slash + 2);
  return (has ? chosen.substr(0, dot) : chosen) + "." + extension;
}

int Plot_Draw_Count() { return Draws; }
std::shared_ptr<const kit::Image> Last_Plot_Picture() { return Last_Picture; }

// Called by Register_Resources before the main window opens, because the main toolbar is
// registered here as well.
void Register_Plot_Resources() {
  static const kit::Menu_Resource menus[] = {
      {.id = kPlot_Menu,
       .rows = {
           {.level = 0, .kind = kit::Item_Popup, .caption = "Map"},
           {.level = 1, .id = kCmd_Mode_Contour, .caption = "Contour 2D"},
           {.level = 1, .id = kCmd_Mode_Fill, .caption = "Fill Contour 2D"},
           {.level = 1, .id = kCmd_Mode_3D, .caption = "Contour 3D"},
           {.level = 1, .id = kCmd_Mode_Iso, .caption = "Isosurface"},
           {.level = 0, .kind = kit::Item_Popup, .caption = "View"},
           {.level = 1, .id = kCmd_Cycle_View, .caption = "X, Y, Z Perspective"},
           {.level = 1, .id = kCmd_Layer_Up, .caption = "Actual Layer +1"},
           {.level = 1, .id = kCmd_Layer_Down, .caption = "Actual Layer -1"},
           {.level = 1, .id = kCmd_Show_All, .caption = "Simulation Show"},
           {.level = 1, .id = kCmd_Legend, .caption = "On/OFF Legends"},
           {.level = 1, .id = kCmd_Pointer, .caption = "Activate the Pointer"},
           {.level = 1, .id = kCmd_Reset_View, .caption = "Initialize all graphics parameters"},
           {.level = 1, .id = kCmd_Levels, .caption = "Defining Levels on Maps"},
           {.level = 1, .id = kCmd_Limits, .caption = "Limits of the Fourier Map"},
           {.level = 1, .id = kCmd_Add_Layers, .caption = "Adding layers to one"},
           {.level = 1, .id = kCmd_Plane, .caption = "Defining a Plane"},
           {.level = 1, .id = kCmd_Atoms, .caption = "Activate the Atoms Representation"},
           {.level = 1, .id = kCmd_Back_Colour, .caption = "Background colours"},
           {.level = 1, .id = kCmd_Fore_Colour, .caption = "Foreground Colours"},
           {.level = 0, .kind = kit::Item_Popup, .caption = "Export"},
           {.level = 1, .id = kCmd_Print_View, .caption = "Print the actual view"},
           {.level = 1, .id = kCmd_Export_Wmf, .caption = "Create a Windows Metafile of the actual vision"},
           {.level = 1, .id = kCmd_Export_Ps, .caption = "Create a Postscript File of the actual vision"},
           {.level = 1, .id = kCmd_Export_Ascii, .caption = "Create an ASCII File of the actual vision"},
           {.level = 0, .id = kCmd_Leave_Plot, .caption = "Exit on Graphics part"},
       }},
  };
  kit::Register_Menus(menus);
  static const kit::Toolbar_Resource bars[] = {
      {.id = kPlot_Bar1,
       .buttons = {{kCmd_Mode_Contour, "Contour 2D", "contour"}, {kCmd_Mode_Fill, "Fill Contour 2D", "fill"},
                   {kCmd_Mode_3D, "Contour 3D", "contour3d"}, {kCmd_Mode_Iso, "Isosurface", "isosurface"},
                   {0, "", ""}, {kCmd_Cycle_View, "X, Y, Z Perspective", "axes"},
                   {kCmd_Layer_Up, "Actual Layer +1", "up"}, {kCmd_Layer_Down, "Actual Layer -1", "down"},
                   {kCmd_Add_Layers, "Adding layers to one", "sum"},
                   {kCmd_Show_All, "Simulation Show", "movie"}, {0, "", ""},
                   {kCmd_Pointer, "Activate the Pointer", "pointer"},
                   {kCmd_Atoms, "Activate the Atoms Representation", "atoms"}, {0, "", ""},
                   {kCmd_Print_View, "Print the actual view", "print"},
                   {kCmd_Export_Wmf, "Create a Windows Metafile of the actual vision", "wmf"},
                   {kCmd_Export_Ps, "Create a Postscript File of the actual vision", "ps"},
                   {kCmd_Export_Ascii, "Create an ASCII File of the actual vision", "ascii"}, {0, "", ""},
                   {kCmd_Reset_View, "Initialize all graphics parameters", "reset"}, {0, "", ""},
                   {kCmd_Leave_Plot, "Exit on Graphics part", "exit"}}},
      {.id = kPlot_Bar2,
       .buttons = {{kCmd_Limits, "Limits of the Fourier Map", "limits"}, {kCmd_Plane, "Defining a Plane", "plane"},
                   {kCmd_Levels, "Defining Levels on Maps", "levels"}, {0, "", ""},
                   {kCmd_Legend, "On/OFF Legends", "legend"}, {0, "", ""},
                   {kCmd_Back_Colour, "Background colours", "background"},
                   {kCmd_Fore_Colour, "Foreground Colours", "foreground"}}},
      // the main window's bar, put back when the graphics mode ends
      {.id = kMain_Bar,
       .buttons = {{kCmd_New, "Interactive Input Data", "new"}, {kCmd_Open, "Open an Input Data File", "open"},
                   {kCmd_Save, "Save the Current Data in a File", "save"}, {0, "", ""},
                   {kCmd_Fourier, "Fourier Calculations", "run"},
                   {kCmd_Output, "View the Fourier Calculations Output", "listing"},
                   {kCmd_Plot, "Plot the Fourier Maps", "plot"}, {0, "", ""}, {kCmd_Help, "Help File", "help"},
                   {kCmd_Quit, "Exit of the Graphic Part", "quit"}}},
  };
  kit::Register_Toolbars(bars);
  using R = kit::Control_Row;
  // Define_Levels, Iso_Level and Iso_Box_Command use these control numbers as literals, so a
  // number changed here must be changed there too.
  static const kit::Dialog_Resource dialogs[] = {
      {114, "Level Density",
       {R{.id = 1087, .kind = kit::Ctl_Label, .caption = "Number of levels"},
        R{.id = 1088, .kind = kit::Ctl_Integer_Spinner, .lo = 1, .hi = 20, .value = 10},
        R{.id = 1179, .kind = kit::Ctl_Radio, .caption = "Density Values", .group = 1, .value = 1},
        R{.id = 1180, .kind = kit::Ctl_Radio, .caption = "Sigma Values", .group = 1},
        R{.id = 1181, .kind = kit::Ctl_Label, .caption = "Minimum"},
        R{.id = 1089, .kind = kit::Ctl_Real_Edit, .format = "(f14.6)"},
        R{.id = 1182, .kind = kit::Ctl_Label, .caption = "Maximum"},
        R{.id = 1090, .kind = kit::Ctl_Real_Edit, .format = "(f14.6)"},
        R{.id = 1184, .kind = kit::Ctl_Label, .caption = "Increment"},
        R{.id = 1183, .kind = kit::Ctl_Real_Edit, .format = "(f12.6)", .flags = kit::Ctl_Read_Only},
        R{.id = 1243, .kind = kit::Ctl_Push_Button, .caption = "Colours"},
        R{.id = 1244, .kind = kit::Ctl_Push_Button, .caption = "Style"},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {120, "IsoSurface Level",
       {R{.id = 1257, .kind = kit::Ctl_Label, .caption = "Sigma Level:"}, R{.id = 1256, .kind = kit::Ctl_Real_Edit, .format = "(f4.1)"},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
      {121, "IsoSurface Limits",
       {R{.id = 1264, .kind = kit::Ctl_Label, .caption = "Central Point"},
        R{.id = 1261, .kind = kit::Ctl_Real_Edit, .format = "(f8.4)"}, R{.id = 1262, .kind = kit::Ctl_Real_Edit, .format = "(f8.4)"},
        R{.id = 1263, .kind = kit::Ctl_Real_Edit, .format = "(f8.4)"},
        R{.id = 1265, .kind = kit::Ctl_Label, .caption = "Range (\u00c5)"}, R{.id = 1260, .kind = kit::Ctl_Real_Edit, .format = "(f4.2)"},
        R{.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        R{.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}},
  };
  kit::Register_Dialogs(dialogs);
  Register_View_Dialogs();
}

// Returns true when the main window was asked to close, which the caller takes as the end of the
// program, and false when the user only left the graphics. A map should be loaded before the call.
bool Run_Plot_Window() {
  static const int kept_items[] = {40011, kCmd_Plot, kCmd_Save, kCmd_Print, kCmd_Fourier};
  std::array<int, 5> kept{};
  kit::WindowSelect(0);
  // Read while the main menu is still in place; the states go back to the same items after that
  // menu returns.
  for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = kit::WMenuGetState(kept_items[i], kit::Menu_Enabled);
  kit::Kit_Clear_Error();
  kit::WMenu(kPlot_Menu);
  kit::WMenuToolbar(kPlot_Bar1, 1);
  kit::WMenuToolbar(kPlot_Bar2, 2);
  std::string caption = "Ondara Program: " + Map().Map_Title;
  if (caption.size() > 105) caption.resize(105);
  while (!caption.empty() && caption.back() == ' ') caption.pop_back();
  kit::WindowTitle(caption);
  const int ids[] = {kCmd_Mode_Contour, kCmd_Mode_Fill, kCmd_Mode_3D, kCmd_Mode_Iso};
  for (int i = 0; i < 4; ++i) kit::WMenuSetState(ids[i], kit::Menu_Checked, i + 1 == View().Plot_Mode ? 1 : 0);
  kit::WMenuSetState(kCmd_Legend, kit::Menu_Checked, View().Show_Legend ? 1 : 0);
  // A window that opens in the isosurface view computes its surface again (the map may be
  // another one) with the commands of that view.
  const bool iso = View().Plot_Mode == 4;
  // Enter_Isosurface_Mode returns at once when the mode is 4, so another mode is set first to make
  // it run in full.
  if (iso) View().Plot_Mode = 1;
  // black background, white foreground in the graphics mode
  Plot_Back = 0x000000;
  Plot_Fore = 0xFFFFFF;
  // Palette colours 0 and 120 must agree with Plot_Back and Plot_Fore, which Choose_Colour offers
  // as the present colours.
  kit::IGrPaletteRGB(0, 0, 0, 0);
  kit::IGrPaletteRGB(120, 255, 255, 255);
  Colours_Changed = false;
  Pointer_On = false;
  Mouse_Button = 0;
  // Only the 3D view needs mouse moves from the start; the isosurface view turns them on for
  // itself below.
  Mouse_Messages(View().Plot_Mode == 3);
  kit::WMenuSetState(kCmd_Pointer, kit::Menu_Enabled, View().Plot_Mode == 3 ? 0 : 1);
  View().Show_Atoms = false;
  // Must come before the first drawing, since Redraw does nothing without a bitmap.
  Make_Bitmap();
  if (iso) Enter_Isosurface_Mode();
  else Redraw();
  bool close_main = false, running = true;
  while (running) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == kit::Msg_Close_Request) {
      if (msg.win == 0) {
        close_main = true;
        running = false;
      } else if (msg.win == Program().Child_Window) {
        // The listing can be closed from here as well; -1 tells View_Output to open a new window
        // next time.
        kit::WindowCloseChild(msg.win);
        Program().Child_Window = -1;
      }
      continue;
    }
    if (kind == kit::Msg_Expose || kind == kit::Msg_Resize) {
      // The window may have a new size, so the bitmap is made again before the picture is drawn on
      // it.
      Make_Bitmap();
      Redraw();
      continue;
    }
    if (kind == kit::Msg_Mouse_Down) {
      // The start of a drag: without this position the first step would be measured from wherever
      // the mouse was last seen.
      Mouse_Button = msg.value1;
      Mouse_X = msg.x;
      Mouse_Y = msg.y;
      continue;
    }
    if (kind == kit::Msg_Mouse_Up) {
      Mouse_Button = 0;
      continue;
    }
    if (kind == kit::Msg_Mouse_Move) {
      Track_Pointer(msg.x, msg.y);
      continue;
    }
    if (kind != kit::Msg_Menu_Select) continue;
    Program().Error_Flag = false;
    switch (msg.value1) {
      case kCmd_Pointer: Toggle_Pointer(); break;
      case kCmd_Back_Colour: Choose_Colour(true); break;
      case kCmd_Fore_Colour: Choose_Colour(false); break;
      case kCmd_Mode_Contour: Set_Mode(1); break;
      case kCmd_Mode_Fill: Set_Mode(2); break;
      case kCmd_Mode_3D: Set_Mode(3); break;
      case kCmd_Mode_Iso: Enter_Isosurface_Mode(); break;
      // A view along an axis and a free plane exclude each other, so changing the axis leaves
      // plane mode.
      case kCmd_Cycle_View: Cycle_View_Axis(); View().Plane_Mode = false; Redraw(); break;
      case kCmd_Layer_Up:
        if (View().Plane_Mode) {
          // In plane mode the two layer commands shift the plane by 0.1 in depth, one plane at a
          // time, so a sum over layers is given up.
          View().Add_Layers = false;
          View().Nlayer_Ranges = 1;
          View().Plane.Depth += 0.1f;
        } else {
          Next_Layer();
        }
        Redraw();
        break;
      case kCmd_Layer_Down:
        if (View().Plane_Mode) {
          View().Add_Layers = false;
          View().Nlayer_Ranges = 1;
          View().Plane.Depth -= 0.1f;
        } else {
          Previous_Layer();
        }
        Redraw();
        break;
      case kCmd_Atoms: Toggle_Atoms(); break;
      case kCmd_Limits:
        if (View().Plot_Mode == 4) Iso_Box_Command();
        else Define_Map_Limits(Redraw_Callback);
        break;
      case kCmd_Add_Layers: Add_Map_Layers(Redraw_Callback); break;
      case kCmd_Plane: Define_Plane(Redraw_Callback); break;
      case kCmd_Show_All: Show_All_Layers(); break;
      case kCmd_Legend:
        View().Show_Legend = !View().Show_Legend;
        kit::WMenuSetState(kCmd_Legend, kit::Menu_Checked, View().Show_Legend ? 1 : 0);
        Redraw();
        break;
      case kCmd_Print_View: Print_View(); break;
      case kCmd_Levels: Define_Levels(); break;
      case kCmd_Reset_View: Reset_Plot_View(); break;
      case kCmd_Export_Wmf: Export_Picture("wmf"); break;
      case kCmd_Export_Ps: Export_Picture("ps"); break;
      case kCmd_Export_Ascii: Export_Ascii(); break;
      case kCmd_Leave_Plot: running = false; break;
      default: break;
    }
  }
  Release_Cell_Atoms();
  if (Plot_Bitmap > 0) kit::WBitmapDestroy(Plot_Bitmap);
  // Cleared because Make_Bitmap destroys any handle above 0, and the next visit would otherwise
  // destroy this one a second time.
  Plot_Bitmap = 0;
  Pointer_On = false;
  Mouse_Messages(false);
  kit::WCursorShape(0);
  kit::WindowSelect(0);
  kit::WMenuToolbar(0, 2);
  kit::WMenu(kMain_Menu);
  kit::WMenuToolbar(kMain_Bar, 1);
  // The drawing palette was set at entry and perhaps changed since, so the settings' colours are
  // applied again for the main window.
  Apply_Settings_Colours();
  // Done after the main menu is back, as the states belong to its items. A negative state is not
  // put back.
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (kept[i] >= 0) kit::WMenuSetState(kept_items[i], kit::Menu_Enabled, kept[i]);
  kit::Kit_Clear_Error();
  kit::WindowTitle("Ondara Program");
  kit::WStatusBarText(1, "");
  // The form's window shows no picture of the graphics part once it is left.
  kit::IGrSelect(kit::Target_Window, 0);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrAreaClear();
  return close_main;
}

}  // namespace ondara
