/*
 * Shows the plot engine's contour grid as a lit OpenGL surface in a child window with its own
 * message loop. Opening copies the grid, smooths it, builds the model and hands it to the kit;
 * messages then change the shared view, and each change ends in a redraw. A change of geometry or
 * colour needs a rebuild before the redraw, while a change of observer or light needs only its
 * position recalculated. Closing releases OpenGL, restores the mouse switches and gives the main
 * window its plot mode back.
 */
#include "plot/image_windows/model3d_window.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/kit/gl/gl_target.h"
#include "platform/kit/gl/w3d.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/contour_map.h"
#include "plot/drawing/graphics.h"
#include "plot/launch/launchers.h"
#include "plot/ops/xspace.h"
#include "plot/state/plot_state.h"
#include "plot/state/config.h"

namespace grafel {

// Values of 0 or less mean that there is no window; Redraw_Model3D then returns without drawing.
int Model3D_Window = -1;

namespace {

enum : int { Menu_Model3D = 30002, Dialog_View = 123, Dialog_Light = 130, Dialog_Scale = 131, Dialog_Info = 132 };
// The sketches of the view and light dialogs (picture fields of our own).
enum : int { Sketch_View = 1294, Sketch_Light = 1295 };
// Packed as r + 256 g + 65536 b with 192 in each part, which gives 12632256.
constexpr int Background_Grey = 192 + 256 * 192 + 65536 * 192;

// The one view that the menu, dialogs, mouse and timer all change. Its observer and light
// positions are derived from the angles and distance, so they must be recalculated after those
// change.
Model3D_View g_view;
// A single-precision copy of the plot engine's grid, taken at opening. Only Smooth_Grid writes
// values back to the engine.
Model3D_Grid g_grid;
Model3D g_model;
bool g_model_ready = false;
bool g_dragging = false;
// The pointer position from which the next drag step is measured.
float g_prev_x = 0, g_prev_y = 0;
bool g_moves_were_on = false, g_ups_were_on = false;   // the main window's switches

// The low-pass filter on the window's grid, which the plot engine's grid follows: the
// filter works in place on the grid the main window draws.
void Smooth_Grid() {
  // Each call filters values that may already be filtered, so repeated use smooths further and the
  // original intensities are not kept here.
  Smooth_Model3D_Grid(g_grid);
  Contour_Grid& pg = Changeable_Grid();
  // The values are copied point by point, so this is done only when both grids have the same
  // number of points; otherwise the engine's grid stays as it is.
  if (pg.z.size() == g_grid.z.size())
    for (std::size_t k = 0; k < pg.z.size(); ++k) pg.z[k] = g_grid.z[k];
}

void Error_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }
void Info_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, m, "Information"); }

// A number as the window's fields and status bar show it: F8.2, trailing blanks cut.
std::string F82(float v) { return std::string(ftext::Trim(fortio::Format("(F8.2)", v))); }

// Colours: the program's r + 256 g + 65536 b and the colour selector's 0xRRGGBB.
int To_Selector(int c) { return ((c & 255) << 16) | (c & 0xFF00) | ((c >> 16) & 255); }

// Rows are nested by level: the rows after a popup with a deeper level belong to it. "Play" at
// level 1, for example, holds "High", "Medium" and "Low" at level 2.
kit::Menu_Row Pop(int level, const char* caption) {
  kit::Menu_Row r;
  r.level = level;
  r.kind = kit::Item_Popup;
  r.caption = caption;
  return r;
}
kit::Menu_Row Cmd(int level, int id, const char* caption) {
  kit::Menu_Row r;
  r.level = level;
  r.id = id;
  r.caption = caption;
  return r;
}

// Gives the model window the main window's unit range over its full area. It is also the way back
// after drawing into a bitmap or a hard copy, which leaves another target selected.
void Model_Window_Units() {
  const Window_State& w = Win();
  kit::IGrSelect(kit::Target_Window, Model3D_Window);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(w.UnitXmin, w.UnitYmin, w.UnitXmax, w.UnitYmax);
}

// The sketch of a dialog: the elevation as a dot on the left circle, the rotation as a dot
// on the right one.
void Draw_Sketch(int dialog, int field, float elevation, float rotation) {
  // The handle stays at -1 if no bitmap can be made; the sketch is then skipped and the field
  // keeps its picture.
  int bitmap = -1;
  kit::WBitmapCreate(bitmap, 300, 100);
  if (bitmap <= 0) return;
  kit::IGrSelect(kit::Target_Bitmap, bitmap);
  kit::IGrArea(0, 0, 1, 1);
  // One unit is one pixel of the 300 by 100 bitmap, so the centres and radii below are pixel
  // counts.
  kit::IGrUnits(0, 0, 300, 100);
  kit::IGrBackground(16777215);
  kit::IGrClear();
  kit::IGrFillPattern(kit::Fill_Outline);
  kit::IGrColourN(0);
  kit::IGrCircle(75, 50, 40);
  kit::IGrCircle(225, 50, 40);
  kit::IGrJoin(25, 50, 125, 50);
  kit::IGrJoin(225, 5, 225, 95);
  constexpr float deg = 3.14159265f / 180.0f;
  kit::IGrFillPattern(kit::Fill_Solid);
  kit::IGrColourN(255);
  // Elevation 0 puts the dot at (115, 50) and 90 at (75, 90). On the right circle rotation 0 gives
  // (225, 10) and 90 gives (265, 50).
  kit::IGrCircle(75 + 40 * std::cos(elevation * deg), 50 + 40 * std::sin(elevation * deg), 5);
  kit::IGrCircle(225 + 40 * std::sin(rotation * deg), 50 - 40 * std::cos(rotation * deg), 5);
  // The picture is taken from the bitmap before the bitmap is destroyed.
  kit::Set_Field_Picture(dialog, field, kit::Bitmap_Raster(bitmap));
  kit::WBitmapDestroy(bitmap);
  Model_Window_Units();
}

// Shows the derived observer position, so Calc_Observer_Position must have run after the last
// change of angle or distance. The view dialog must be loaded, as its fields are filled here.
void Show_View_State() {
  kit::WDialogSelect(Dialog_View);
  kit::WDialogPutString(1268, F82(g_view.observer[0]));
  kit::WDialogPutString(1269, F82(g_view.observer[1]));
  kit::WDialogPutString(1270, F82(g_view.observer[2]));
  // The status bar belongs to the model window, so that window is selected before its texts are
  // written.
  kit::WindowSelect(Model3D_Window);
  kit::WStatusBarText(3, " Rotation : " + F82(g_view.rotation));
  kit::WStatusBarText(4, " Elevation : " + F82(g_view.elevation));
  Draw_Sketch(Dialog_View, Sketch_View, g_view.elevation, g_view.rotation);
}

// The counterpart for the light: it needs Calc_Light_Position to have run and leaves the status
// bar alone.
void Show_Light_State() {
  kit::WDialogSelect(Dialog_Light);
  kit::WDialogPutString(1271, F82(g_view.light[0]));
  kit::WDialogPutString(1272, F82(g_view.light[1]));
  kit::WDialogPutString(1293, F82(g_view.light[2]));
  Draw_Sketch(Dialog_Light, Sketch_Light, g_view.light_elevation, g_view.light_rotation);
}

// A slider dialog: shown modeless with field changes on, its own loop until "Close" or
// Cancel. The window is repainted when it asks for it meanwhile.
template <class Change>
void Run_Slider_Dialog(int dialog, Change on_change) {
  // The switch for field changes applies beyond this dialog, so its former state is kept and put
  // back at the end.
  const bool fields_were_on = kit::Message_Enabled(kit::Msg_Field_Changed);
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  kit::WDialogSelect(dialog);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  // While this loop runs it takes the messages itself and drops those it does not handle. Timer
  // ticks are among them, so a running animation stands still until the dialog closes.
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == kit::Msg_Field_Changed && msg.win == dialog) {
      int value = 0;
      kit::WDialogSelect(dialog);
      kit::WDialogGetTrackbar(msg.value1, value);
      on_change(msg.value1, value);
    } else if ((kind == kit::Msg_Push_Button && msg.win == dialog && (msg.value1 == 1257 || msg.value1 == 2)) ||
               (kind == kit::Msg_Close_Request && msg.win == dialog)) {
      // Cancel ends the dialog just as the close button does: changes were applied while the
      // sliders moved, and nothing here takes them back.
      break;
    } else if ((kind == kit::Msg_Expose || kind == kit::Msg_Resize) && msg.win == Model3D_Window) {
      Redraw_Model3D();
    }
  }
  kit::WDialogSelect(dialog);
  kit::WDialogHide();
  kit::WDialogUnload(dialog);
  kit::Message_Enable(kit::Msg_Field_Changed, fields_were_on);
  kit::WindowSelect(Model3D_Window);
}

void View_Dialog() {
  kit::WDialogLoad(Dialog_View);
  kit::WDialogPutTrackbar(1263, static_cast<int>(g_view.elevation));
  kit::WDialogPutTrackbar(1265, static_cast<int>(g_view.rotation));
  kit::WDialogPutTrackbar(1262, static_cast<int>(g_view.distance));
  Show_View_State();
  Run_Slider_Dialog(Dialog_View, [](int field, int value) {
    // The slider reaches -90 and 90, but the view is held at 89.9 either way, just short of
    // looking straight along the vertical.
    if (field == 1263) g_view.elevation = std::clamp(static_cast<float>(value), -89.9f, 89.9f);
    else if (field == 1265) g_view.rotation = static_cast<float>(value);
    else if (field == 1262) g_view.distance = static_cast<float>(value);
    else return;
    // The position comes first, because both the fields and the redraw read it.
    Calc_Observer_Position(g_view);
    Show_View_State();
    Redraw_Model3D();
  });
}

// Works like the view dialog, but on the light's two angles and without a clamp. The surface
// itself does not change, so a redraw is enough.
void Light_Dialog() {
  kit::WDialogLoad(Dialog_Light);
  kit::WDialogPutTrackbar(1258, static_cast<int>(g_view.light_elevation));
  kit::WDialogPutTrackbar(1259, static_cast<int>(g_view.light_rotation));
  Show_Light_State();
  Run_Slider_Dialog(Dialog_Light, [](int field, int value) {
    if (field == 1258) g_view.light_elevation = static_cast<float>(value);
    else if (field == 1259) g_view.light_rotation = static_cast<float>(value);
    else return;
    Calc_Light_Position(g_view);
    Show_Light_State();
    Redraw_Model3D();
  });
}

void Scale_Dialog() {
  kit::WDialogLoad(Dialog_Scale);
  kit::WDialogPutReal(1308, g_view.scale[0], "(F8.3)");
  kit::WDialogPutReal(1309, g_view.scale[1], "(F8.3)");
  kit::WDialogPutReal(1310, g_view.scale[2], "(F8.3)");
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  // The exit button is read right after the modal dialog returns, before another kit dialog can
  // replace the answer.
  const bool ok = kit::Exit_Button() == kit::Exit_Ok;
  std::array<float, 3> s{0, 0, 0};
  bool readable = true;
  if (ok) {
    // Cleared first, so that an error left by an earlier call is not taken for a bad entry.
    kit::Kit_Clear_Error();
    for (int k = 0; k < 3; ++k) {
      double v = 0;
      // The three fields have consecutive ids, 1308 to 1310, in the order of the scale's elements.
      // One unreadable or non-finite value rejects all three.
      kit::WDialogGetReal(1308 + k, v);
      if (kit::Kit_Error() != kit::Err_None || !std::isfinite(v)) readable = false;
      s[static_cast<std::size_t>(k)] = static_cast<float>(v);
    }
  }
  kit::WDialogUnload(Dialog_Scale);
  kit::WindowSelect(Model3D_Window);
  if (!ok) return;
  // Set_Model3D_Scale is not reached when a field was unreadable. On either failure the model is
  // neither rebuilt nor redrawn.
  if (!readable || !Set_Model3D_Scale(g_view, s)) {
    Error_Box("Invalid value. Try again.");
    return;
  }
  // The scale goes into the model when it is built, so a redraw alone would show the old
  // proportions.
  Build_Model3D_Window_Model();
  Redraw_Model3D();
}

// The counts come from the kit, not from g_model, so they describe what is actually loaded for
// drawing.
void Info_Dialog() {
  kit::WDialogLoad(Dialog_Info);
  kit::WDialogPutInteger(1246, kit::W3dInfo(kit::W3d_Vertices));
  kit::WDialogPutInteger(1261, kit::W3dInfo(kit::W3d_Facets));
  kit::WDialogPutInteger(1312, kit::W3dInfo(kit::W3d_Max_Vertices));
  kit::WDialogPutInteger(1313, kit::W3dInfo(kit::W3d_Max_Facets));
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  kit::WDialogUnload(Dialog_Info);
  kit::WindowSelect(Model3D_Window);
}

// Changes the caller's colour in place, either Model_Colour or Edge_Colour, and leaves it alone
// when the selector is not closed with OK.
void Choose_Colour(int& colour) {
  // The first and third bytes change places: 197121, which is r 1, g 2, b 3, becomes 0x010203, and
  // a second swap gives 197121 again.
  int rgb = To_Selector(colour);
  kit::WSelectColour(rgb);
  if (kit::Exit_Button() != kit::Exit_Ok) return;
  colour = To_Selector(rgb);   // the same swap turns it back
  Build_Model3D_Window_Model();
  Redraw_Model3D();
}

std::string Line_Break() { return Cfg().Os_Tag == "WIND" ? "\r\n" : "\n"; }

void Save_W3D() {
  const std::string br = Line_Break();
  Info_Box("This option saves the image to the disk as a file with extension .w3d. The file can be visualized "
           "with the utility: Voxim. " +
           br + "From Voxim you can change the orientation and save the image " + br + "in various formats");
  std::string name;
  kit::WSelectFile("Winteracter 3D model files|*.w3d|", kit::Sel_Save, name, "Save 3D model file");
  // A cancelled selection or a blank name ends the command without a message.
  if (kit::Exit_Button() != kit::Exit_Ok || ftext::Trimmed_Both(name).empty()) return;
  // The file name is derived from the chosen one, so the error message shows the name actually
  // used for writing.
  const std::string file = Model3D_File_Name(name);
  if (!kit::W3dSave(file)) Error_Box("The 3D model could not be written to " + file);
}

// A name with nothing after its last folder separator names no file.
bool No_File_Name(const std::string& name) {
  const std::string t = ftext::Trimmed_Both(name);
  // An existing folder typed without a closing separator is caught by the last test.
  return t.empty() || t.back() == '/' || t.back() == '\\' || kit::IOsDirExists(t);
}

// Prints in one of two ways, chosen by the system tag: to a PostScript file or to a printer. Both
// then share the same steps: start the hard copy, render the model into its picture, draw the
// label and finish.
void Print_Model() {
  const std::string& os = Cfg().Os_Tag;
  std::string file;
  if (os == "LINU" || os == "MACO") {
    kit::IGrHardCopySelect(1, kit::Hard_PostScript);
    file = "filename.ps";
    kit::WSelectFile("PostScript files|*.ps|", kit::Sel_Save, file, "Print 3D model to a PostScript file");
    if (kit::Exit_Button() != kit::Exit_Ok) return;
    // The options dialog receives the name by pointer and may change it, so the name is checked
    // after this call and not before.
    kit::WHardcopyOptions(1, &file);
    if (No_File_Name(file)) {
      Error_Box("Incorrect Filename ");
      return;
    }
  } else if (os == "WIND") {
    kit::IGrHardCopySelect(1, kit::Hard_Printer);
    kit::WHardcopyOptions(1);
  } else {
    Error_Box("Error detecting the Operating System");
    return;
  }
  Model_Window_Units();
  // On the printer path the name is empty, since no file was chosen.
  kit::IGrHardCopy(file);
  if (!kit::Hardcopy_Open()) {
    Error_Box("The hard copy cannot be started");
    return;
  }
  // The model rendered at the size of the hard copy's picture becomes its pixels; the
  // version label is drawn over it.
  const int page = kit::Selected_Target_Id();
  bool drawn = kit::WglSelect(kit::Wgl_Bitmap, page);
  if (drawn) {
    // The same edge, light, observer and field settings as in Redraw_Model3D; a setting added
    // there is needed here too if the print is to match the window.
    kit::W3dEdgeColour(Edge_Colour);
    kit::W3dLight(g_view.light[0], g_view.light[1], g_view.light[2]);
    kit::W3dObserver(g_view.observer[0], g_view.observer[1], g_view.observer[2]);
    kit::W3dFieldOfView(g_view.field_of_view);
    // The buffers are swapped only after a successful render, and a failure of either step counts
    // as not drawn.
    drawn = kit::W3dRender(g_view.render_method) && kit::WglSwapBuffers();
  }
  // The label and the closing call run even when the model was not drawn, so the hard copy that
  // was started does not stay open.
  Draw_Version_Label();
  // Cleared here so that the test below concerns only the closing of the hard copy; of the kit's
  // errors only a file error counts as not written.
  kit::Kit_Clear_Error();
  kit::IGrHardCopy("S");
  const bool written = kit::Kit_Error() != kit::Err_File;
  Model_Window_Units();
  // A drawing failure is reported in preference to a writing failure, so at most one message
  // appears.
  if (!drawn) Error_Box("The 3D model could not be drawn for printing: " + kit::Wgl_Message());
  else if (!written) Error_Box("The 3D model could not be printed to " + ftext::Trimmed_Both(file));
}

void Check_Render_Method(int chosen) {
  // Keeps one tick among the six render methods by clearing the others. An id outside 40050 to
  // 40055 would clear them all.
  for (int id = 40050; id <= 40055; ++id) kit::WMenuSetState(id, kit::Menu_Checked, id == chosen ? 1 : 0);
}

// A command of menu 30002; false when the window is to close.
bool Menu_Command(int id) {
  // Commands that open dialogs or launch something end here; the remaining ids fall through to
  // Model3D_Command, which changes the view and reports what is left to do.
  switch (id) {
    case 40223: Save_W3D(); return true;
    case 40039: Print_Model(); return true;
    case 40046: Light_Dialog(); return true;
    case 40047: View_Dialog(); return true;
    case 40062: Scale_Dialog(); return true;
    case 40063: Choose_Colour(Model_Colour); return true;
    case 40048: Choose_Colour(Edge_Colour); return true;
    case 40065: Launch_Command(40130); return true;   // the browser on the program's web address
    case 40078: Info_Dialog(); return true;
    case 40066: Launch_Command(40018); return true;   // the program's About box
    default: break;
  }
  // The flags are carried out in a fixed order: smoothing changes the grid, the rebuild reads the
  // grid, and the redraw shows the rebuilt model. Reversing these steps would show stale data.
  const Model3D_Action a = Model3D_Command(id, g_view);
  if (!a.info.empty()) Info_Box(a.info);
  if (id >= 40050 && id <= 40055) Check_Render_Method(id);
  if (a.smooth) Smooth_Grid();
  if (a.rebuild) Build_Model3D_Window_Model();
  // Timer 1 drives the animation. Model3D_Message steps the view for this id alone, so the number
  // must agree there and in Close_Window.
  if (a.timer_on) kit::Timer_Start(1, 30, true);
  if (a.timer_off) kit::Timer_Stop(1);
  if (a.redraw) Redraw_Model3D();
  return !a.leave;
}

// Gives the main window back its plot mode; false for a text that is none of the modes.
bool Restore_Plot_Mode(const std::string& mode) {
  // The texts are compared exactly, so case counts. The contour mode is accepted in two spellings,
  // with and without an underscore.
  if (mode == "multi") Set_PlotMode_Multi();
  else if (mode == "multi_log") Set_PlotMode_Multi(true);
  else if (mode == "graph2dcontour" || mode == "graph_2dcontour") Set_PlotMode_Graph2dContour();
  else if (mode == "graph2dcontour_log") Set_PlotMode_Graph2dContour_Log();
  else if (mode == "graph3d") Set_PlotMode_Graph3d();
  else if (mode == "graph3dsurf") Set_PlotMode_Graph3dSurf();
  else return false;
  return true;
}

// Also used when opening fails, so it does not assume a complete window. OpenGL is released before
// the window goes, and drawing then returns to the main window, handle 0. The mouse switches are
// left to Model3D_Close.
void Close_Window() {
  kit::Timer_Stop(1);
  kit::WglSelect(kit::Wgl_Release);
  if (Model3D_Window > 0) kit::WindowCloseChild(Model3D_Window);
  Model3D_Window = -1;
  g_dragging = false;
  kit::WindowSelect(0);
  kit::IGrSelect(kit::Target_Window, 0);
}

}  // namespace

// Both accessors return the live state, not a copy. A change made through them is not visible
// until the positions are recalculated or the model is rebuilt, as the change requires, and the
// window is redrawn.
Model3D_View& Model3D_View_State() { return g_view; }
Model3D_Grid& Model3D_Grid_State() { return g_grid; }

void Register_Model3D_Resources() {
  static bool done = false;
  // A repeated call returns only while the menu is still known to the kit; otherwise the menu and
  // the dialogs are registered again.
  if (done && kit::Menu_Resource_Exists(Menu_Model3D)) return;
  done = true;
  const std::vector<kit::Menu_Resource> menus = {
      {Menu_Model3D,
       {Pop(0, "&File"), Cmd(1, 40032, "Save as..."), Cmd(1, 40223, "Save as W3D file"),
        Cmd(1, 40039, "Print...(low quality)"), Cmd(1, 40041, "Exit 3D OpenGL Model"), Pop(0, "&Render Method"),
        Cmd(1, 40050, "Wireframe"), Cmd(1, 40051, "Wireframe / Hidden lines"), Cmd(1, 40052, "Solid / unlit"),
        Cmd(1, 40053, "Lit / Flat shading"), Cmd(1, 40054, "Lit / Gouraud shading"),
        Cmd(1, 40055, "Lit / Phong shading"), Pop(0, "&Controls"), Cmd(1, 40046, "Light position"),
        Cmd(1, 40047, "View position"), Pop(0, "&Processing"), Cmd(1, 40062, "Scale factor"),
        Cmd(1, 40061, "LowPass Filter"), Cmd(1, 40063, "Color of model material"),
        Cmd(1, 40048, "Color of edge lines"), Pop(0, "&Animate"), Pop(1, "Play"), Cmd(2, 40040, "High"),
        Cmd(2, 40060, "Medium"), Cmd(2, 40071, "Low"), Pop(1, "Direction"), Cmd(2, 40073, "Clockwise"),
        Cmd(2, 40074, "Anti Clockwise"), Cmd(1, 40059, "Stop"), Pop(0, "&Help"),
        Cmd(1, 40065, "Grafel-2006 Web Site"), Cmd(1, 40078, "Info model"), Cmd(1, 40066, "About...")}}};
  kit::Register_Menus(menus);
  using kit::Control_Row;
  // The ranges given here bound what the slider handlers receive: for example 2 to 30 for the
  // distance, and -180 to 180 for a rotation.
  auto slider = [](int id, double lo, double hi) {
    return Control_Row{.id = id, .kind = kit::Ctl_Trackbar, .lo = lo, .hi = hi};
  };
  auto shown = [](int id) { return Control_Row{.id = id, .kind = kit::Ctl_Edit, .flags = kit::Ctl_Read_Only}; };
  auto label = [](int id, const char* text) { return Control_Row{.id = id, .kind = kit::Ctl_Label, .caption = text}; };
  // Both slider dialogs use this button with the same id, 1257, which Run_Slider_Dialog waits for;
  // only the caption differs for the light.
  const Control_Row close = {.id = 1257, .kind = kit::Ctl_Push_Button, .caption = "Close Obs. Control"};
  const Control_Row cancel = {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"};
  Control_Row close_light = close;
  close_light.caption = "Close Light Control";
  // Ids need to be unique only within one dialog: labels 1296, 1297 and 1299 occur in both slider
  // dialogs.
  const std::vector<kit::Dialog_Resource> dialogs = {
      {Dialog_View, "Grafel 3D Obs. Control",
       {label(1296, "Elevation"), slider(1263, -90, 90), label(1297, "Rotation"), slider(1265, -180, 180),
        label(1298, "Distance"), slider(1262, 2, 30), label(1299, "Observer X, Y, Z"), shown(1268), shown(1269),
        shown(1270), {.id = Sketch_View, .kind = kit::Ctl_Picture}, close, cancel}},
      {Dialog_Light, "Grafel 3D Light Control",
       {label(1296, "Elevation"), slider(1258, -90, 90), label(1297, "Rotation"), slider(1259, -180, 180),
        label(1299, "Light X, Y, Z"), shown(1271), shown(1272), shown(1293),
        {.id = Sketch_Light, .kind = kit::Ctl_Picture}, close_light, cancel}},
      {Dialog_Scale, "Scaling model 3D",
       {label(1300, "X Axis (Right/Left)"), {.id = 1308, .kind = kit::Ctl_Real_Edit, .format = "(F8.3)"},
        label(1301, "Y Axis (Up/Down)"), {.id = 1309, .kind = kit::Ctl_Real_Edit, .format = "(F8.3)"},
        label(1302, "Z Axis (Front/Back)"), {.id = 1310, .kind = kit::Ctl_Real_Edit, .format = "(F8.3)"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default}, cancel}},
      {Dialog_Info, "Info model",
       {label(1303, "Vertices"), {.id = 1246, .kind = kit::Ctl_Integer_Edit, .flags = kit::Ctl_Read_Only},
        label(1304, "Facets"), {.id = 1261, .kind = kit::Ctl_Integer_Edit, .flags = kit::Ctl_Read_Only},
        label(1305, "Maximum vertices"), {.id = 1312, .kind = kit::Ctl_Integer_Edit, .flags = kit::Ctl_Read_Only},
        label(1306, "Maximum facets"), {.id = 1313, .kind = kit::Ctl_Integer_Edit, .flags = kit::Ctl_Read_Only},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default}}}};
  kit::Register_Dialogs(dialogs);
}

// Turns the current grid, view and colours into the kit's model. It does not draw, so callers
// follow it with Redraw_Model3D.
void Build_Model3D_Window_Model() {
  std::string message;
  g_model_ready = Build_Model3D(g_grid, g_view, g_model, message);
  if (!g_model_ready) {
    // Starts the kit's model afresh, so that a failed build does not leave the previous surface to
    // be drawn.
    kit::W3dStart(0, 0, 30);
    return;
  }
  Model3D_To_Kit(g_model, message);
}

void Redraw_Model3D() {
  // With no window, or when OpenGL cannot select it, the call does nothing and reports nothing.
  if (Model3D_Window <= 0 || !kit::WglSelect(kit::Wgl_Window, Model3D_Window)) return;
  kit::W3dBackground(Background_Grey);
  kit::W3dEdgeColour(Edge_Colour);
  kit::W3dLight(g_view.light[0], g_view.light[1], g_view.light[2]);
  kit::W3dObserver(g_view.observer[0], g_view.observer[1], g_view.observer[2]);
  kit::W3dFieldOfView(g_view.field_of_view);
  // A failed render is not swapped in, so the picture shown before stays on the screen.
  if (kit::W3dRender(g_view.render_method)) kit::WglSwapBuffers();
}

// Reads the plot engine's grid, which must have been built beforehand. When it returns false, the
// message has been shown and no model window is left, so Model3D_Close must not follow.
bool Model3D_Open() {
  Register_Model3D_Resources();
  const Config& c = Cfg();
  // The grid of the plot engine as the model reads it.
  const Contour_Grid& pg = Grid();
  // Started from an empty grid, because the loops below append; without this a second opening
  // would add its points to the first.
  g_grid = Model3D_Grid{};
  g_grid.nx = static_cast<int>(pg.x.size());
  g_grid.ny = static_cast<int>(pg.y.size());
  for (double v : pg.x) g_grid.x_values.push_back(static_cast<float>(v));
  for (double v : pg.y) g_grid.y_values.push_back(static_cast<float>(v));
  for (double v : pg.z) g_grid.z.push_back(static_cast<float>(v));
  // The x caption comes from the current x space, not from the grid. The two captions are cut to
  // 40 and 30 bytes.
  g_grid.x_caption = ftext::Trimmed_Both(Xspace_Now().Xaxis_Caption).substr(0, 40);
  g_grid.y_caption = ftext::Trimmed_Both(pg.caption).substr(0, 30);

  kit::WindowOpenChild(Model3D_Window,
                       {.title = ftext::Trimmed_Both(c.Prog_Name) + " " + ftext::Trimmed_Both(c.Prog_Version),
                        .width = 800,
                        .height = 600,
                        .menu = Menu_Model3D});
  if (Model3D_Window <= 0) {
    Model3D_Window = -1;
    Error_Box("The 3D model window cannot be opened");
    return false;
  }
  kit::WindowSelect(Model3D_Window);
  static const int status_widths[] = {4500, 1500, 1500, 1500, -1};
  // Parts 3 and 4 receive the rotation and elevation from Show_View_State; part 5 holds the fixed
  // name.
  kit::WStatusBarParts(5, status_widths);
  kit::WStatusBarText(5, "Model 3D");
  // Hidden-line wireframe and Phong shading stay in the menu but cannot be chosen.
  kit::WMenuSetState(40051, kit::Menu_Enabled, 0);
  kit::WMenuSetState(40055, kit::Menu_Enabled, 0);
  Model_Window_Units();
  kit::IGrBackground(Background_Grey);
  if (!kit::WglSelect(kit::Wgl_Window, Model3D_Window)) {
    // The reason is fetched before Close_Window makes further OpenGL calls that could replace it.
    const std::string why = kit::Wgl_Message();
    Close_Window();
    Error_Box("The 3D model needs OpenGL: " + why);
    return false;
  }
  // Each opening starts from the default view, so angles and scale from an earlier window are not
  // carried over. The model and edge colours lie outside the view and are not reset here.
  g_view = Model3D_View{};
  g_dragging = false;
  // Saved before a drag can switch these messages on, so that the main window gets its own
  // settings back.
  g_moves_were_on = kit::Message_Enabled(kit::Msg_Mouse_Move);
  g_ups_were_on = kit::Message_Enabled(kit::Msg_Mouse_Up);
  // This sets only the tick; the method itself comes from the default view, so the two have to
  // agree.
  Check_Render_Method(40054);
  Calc_Observer_Position(g_view);
  Calc_Light_Position(g_view);
  // The filter thus runs once on every opening, before the first build, and reaches the main
  // window's grid as well.
  Smooth_Grid();
  std::string why;
  // This build is made to get the reason for a failure, which Build_Model3D_Window_Model does not
  // pass on. The call further down builds again and hands the result to the kit.
  if (!Build_Model3D(g_grid, g_view, g_model, why)) {
    // A grid that makes no surface (all intensities equal): said, and no window.
    Close_Window();
    Error_Box("ERROR: " + why);
    return false;
  }
  Build_Model3D_Window_Model();
  Redraw_Model3D();
  return true;
}

bool Model3D_Message(int kind, const kit::Win_Message& msg) {
  // Timer messages are taken before the window test, so they count whatever window they name.
  // Timers other than 1 are passed over.
  if (kind == kit::Msg_Timer) {
    if (msg.value1 == 1) {
      Tick_Model3D(g_view);
      Redraw_Model3D();
    }
    return true;
  }
  // Messages for other windows are taken and ignored, and the loop goes on.
  if (msg.win != Model3D_Window) return true;
  const Window_State& w = Win();
  switch (kind) {
    case kit::Msg_Mouse_Down:
      // Button 1 starts a drag; buttons 4 and 5 are the wheel and change the view at once.
      if (msg.value1 == 1) {
        g_dragging = true;
        g_prev_x = static_cast<float>(msg.gx);
        g_prev_y = static_cast<float>(msg.gy);
        // Moves and releases are needed only during a drag, so they are switched on here and put
        // back when the button is released.
        kit::Message_Enable(kit::Msg_Mouse_Move, true);
        kit::Message_Enable(kit::Msg_Mouse_Up, true);
      } else if (msg.value1 == 4 || msg.value1 == 5) {
        Wheel_Model3D(g_view, msg.value1);
        Redraw_Model3D();
      }
      return true;
    case kit::Msg_Mouse_Move:
      if (g_dragging) {
        const float x = static_cast<float>(msg.gx), y = static_cast<float>(msg.gy);
        // Only the step since the last message is passed on, with the unit spans of the window for
        // scale. The stored position must move along afterwards, or earlier steps would be counted
        // again.
        Drag_Model3D(g_view, g_prev_x, g_prev_y, x, y, w.UnitXmax - w.UnitXmin, w.UnitYmax - w.UnitYmin);
        g_prev_x = x;
        g_prev_y = y;
        Redraw_Model3D();
      }
      return true;
    case kit::Msg_Mouse_Up:
      if (msg.value1 == 1 && g_dragging) {
        g_dragging = false;
        kit::Message_Enable(kit::Msg_Mouse_Move, g_moves_were_on);
        kit::Message_Enable(kit::Msg_Mouse_Up, g_ups_were_on);
      }
      return true;
    case kit::Msg_Expose:
    case kit::Msg_Resize: Redraw_Model3D(); return true;
    // False ends the loop in Model3D_Main, which then closes the window; nothing is closed here.
    case kit::Msg_Close_Request: return false;
    case kit::Msg_Menu_Select: return Menu_Command(msg.value1);
    default: return true;
  }
}

void Model3D_Close() {
  // Needed even though a release restores the switches: the window may be closed in the middle of
  // a drag.
  kit::Message_Enable(kit::Msg_Mouse_Move, g_moves_were_on);
  kit::Message_Enable(kit::Msg_Mouse_Up, g_ups_were_on);
  Close_Window();
  if (!Restore_Plot_Mode(ftext::Trimmed_Both(State().PlotMode))) {
    // A plot mode the window cannot give back: said, and the main window left as it is.
    Error_Box("Fault: /grafo_3dmodel/Model3D_Main/019");
    return;
  }
  // Reached only when a plot mode was restored; the refresh then draws the main window in that
  // mode.
  Update_Recent_Files_Menu();
  Plot_Refresh();
}

// Runs the window from opening to closing and returns only afterwards, so the caller waits for it.
void Model3D_Main() {
  if (!Model3D_Open()) return;
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (!Model3D_Message(kind, msg)) break;
  }
  Model3D_Close();
}

void Open_Model3D_Window() {
  // The grid of the contour view's pattern range, with the intensities of the last 2D graph
  // or contour map (logarithmic after their log commands).
  const Window_State& w = Win();
  // Starts as true, so the model opens only if the grid builder clears it.
  bool error = true;
  std::string message;
  // Fills the engine's grid that Model3D_Open then reads through Grid(), limited to the x range
  // and profiles now in view.
  Build_Contour_Grid(w.ViewXmin, w.ViewXmax, w.FirstShownProfile, w.LastShownProfile, error, message,
                     State().Graph_Log_Scale);
  if (error) {
    Error_Box("ERROR: " + ftext::Trimmed_Both(message));
    return;
  }
  Model3D_Main();
}

}  // namespace grafel
