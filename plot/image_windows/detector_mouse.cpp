// The detector-image window around its picture: the mouse on the graphics pane (rubber
// band, read-out, zoom, cross-section line and 3D zone), the tool bar, the redraw of the
// views and the open child window, the "Reading UB-Matrix" dialog, and the zone-surface
// window with its own message loop.
#include "plot/image_windows/detector_mouse.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "lib/instrument/instrument_state.h"
#include "lib/instrument/sxtal_settings.h"
#include "lib/math/general_maths.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/gl/gl_target.h"
#include "platform/kit/gl/w3d.h"
#include "platform/kit/graphics.h"
#include "platform/text/fixed_text.h"
#include "plot/images/detector_state.h"
#include "plot/images/detector_tools.h"
#include "plot/images/frame_views.h"
#include "plot/images/reciprocal_grid.h"
#include "plot/images/ub_text.h"
#include "plot/image_windows/detector_window.h"
#include "plot/state/config.h"

namespace grafel {

bool Dragging = false;
std::array<double, 4> Drag_Points{};
std::array<float, 3> Last_HKL{};
Zone_View Zone_Surface_View;
kit::Image Zone_Picture;

namespace {

constexpr int Panel_Dialog = 165;
constexpr int UB_Dialog = 181;
constexpr int UB_Text_Field = 1655;
constexpr int Child_Width = 220, Child_Height = 280;

int Nint(float v) { return static_cast<int>(std::lround(v)); }

// ---- plot-state records from the kit's frame of the target drawn last
void Store_Plot_State(int id, bool reset, const float* zmin = nullptr, const float* zmax = nullptr) {
  if (reset) Reset_Plot_State(id);
  Plot_State_Record s = Get_Plot_State(id);
  double ux1 = 0, uy1 = 0, ux2 = 1, uy2 = 1;
  kit::Get_Units(ux1, uy1, ux2, uy2);
  double px1 = 0, py1 = 0, px2 = 1, py2 = 1;
  kit::IPgAxisLimits(px1, py1, px2, py2);
  double ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;
  kit::Plot_To_Units(px1, py1, ax1, ay1);
  kit::Plot_To_Units(px2, py2, ax2, ay2);
  auto frac = [](double u, double a, double b) { return b != a ? static_cast<float>((u - a) / (b - a)) : 0.0f; };
  s.units_x = {static_cast<float>(ux1), static_cast<float>(ux2)};
  s.units_y = {static_cast<float>(uy1), static_cast<float>(uy2)};
  s.plot_x = {frac(ax1, ux1, ux2), frac(ax2, ux1, ux2)};
  s.plot_y = {frac(ay1, uy1, uy2), frac(ay2, uy1, uy2)};
  s.plot_units_x = {static_cast<float>(px1), static_cast<float>(px2)};
  s.plot_units_y = {static_cast<float>(py1), static_cast<float>(py2)};
  if (zmin && zmax) s.z = {*zmin, *zmax};
  Set_Plot_State(id, s);
}

// The graphics pane again with the area and units of record 1 (after a drawing elsewhere).
void Restore_Main_Frame() {
  if (Main_Window <= 0 || !kit::Window_Exists(Main_Window)) return;
  kit::IGrSelect(kit::Target_Window, Main_Window);
  const Plot_State_Record s = Get_Plot_State(1);
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(s.units_x[0], s.units_y[0], s.units_x[1], s.units_y[1]);
  kit::IPgArea(s.plot_x[0], s.plot_y[0], s.plot_x[1], s.plot_y[1]);
  if (s.plot_units_x[0] != s.plot_units_x[1] && s.plot_units_y[0] != s.plot_units_y[1])
    kit::IPgUnits(s.plot_units_x[0], s.plot_units_y[0], s.plot_units_x[1], s.plot_units_y[1]);
}

bool Select_Main() {
  if (Main_Window <= 0 || !kit::Window_Exists(Main_Window)) return false;
  kit::IGrSelect(kit::Target_Window, Main_Window);
  return true;
}

// The omega-scan curve in the graphics pane (record 2).
void Draw_Scan_View(bool recompute) {
  if (!Select_Main()) return;
  if (recompute) Calc_Section_Profile();
  if (Draw_Section_Plot()) Store_Plot_State(2, true);
  Plot_Drawn = true;
}

// The contour view of the current state: the image and title built, then drawn whole.
void Draw_Frame_View() {
  if (!Build_Frame_Contour()) return;
  if (Draw_Contour_View(Plot_Limits[0], Plot_Limits[1], Plot_Limits[2], Plot_Limits[3])) Plot_Drawn = true;
}

// ---- the rubber band, drawn twice to erase it
void Outline(const std::array<double, 4>& p) {
  if (!Select_Main()) return;
  kit::IGrPlotMode(kit::Plot_Xor);
  kit::IGrColour("Yellow");
  kit::IGrFillPattern(kit::Fill_Outline);
  if (Select_Mode == 0) {
    kit::IGrRectangle(p[0], p[1], p[2], p[3]);
  } else {
    kit::IGrJoin(p[0], p[1], p[2], p[3]);
  }
  kit::IGrPlotMode(kit::Plot_Normal);
}

// Graphics units of the graphics pane to plot units of the plot shown there.
void To_Plot(double gx, double gy, float& x, float& y) {
  double px = 0, py = 0;
  if (Select_Main()) kit::Units_To_Plot(gx, gy, px, py);
  x = static_cast<float>(px);
  y = static_cast<float>(py);
}

// The axes of the reciprocal-space view shown (view along L: H across, K up; along K: H
// and L; along H: K and L).
const std::vector<float>& View_X_Axis() { return (View_Along_L || View_Along_K) ? H_Values : K_Values; }
const std::vector<float>& View_Y_Axis() { return View_Along_L ? K_Values : L_Values; }

void Status(int part, const std::string& text) {
  if (Window_2D > 0 && kit::Window_Exists(Window_2D)) kit::WindowSelect(Window_2D);
  kit::WStatusBarText(part, text);
}

void Readout(bool inside, float x, float y) {
  if (!inside) {
    for (int part = 1; part <= 4; ++part) Status(part, " ");
    return;
  }
  if (View_Mode == 1) {
    Status(1, " Numor= " + ftext::Trimmed(fortio::Format("(I8)", Numor_Shown)));
    Status(2, " Frame= " + ftext::Trimmed(fortio::Format("(I4)", Nint(x))));
    Status(3, " Int= " + ftext::Trimmed(fortio::Format("(F10.2)", y)));
    return;
  }
  Status(3, " X= " + ftext::Trimmed(fortio::Format("(F10.4)", x)));
  Status(4, " Y= " + ftext::Trimmed(fortio::Format("(F10.4)", y)));
  int i = 0, j = 0;
  if (Reciprocal_Mode) {
    i = gemlat::Locate_Real_At_Or_Below(std::span<const float>(View_X_Axis()), x);
    j = gemlat::Locate_Real_At_Or_Below(std::span<const float>(View_Y_Axis()), y);
  } else {
    i = Nint(x);
    j = Nint(y);
  }
  // The pixel under the pointer always lies in the image drawn.
  if (Image_NX >= 1 && Image_NY >= 1 && Image.size() >= static_cast<std::size_t>(Image_NX) * Image_NY) {
    i = std::clamp(i, 1, Image_NX);
    j = std::clamp(j, 1, Image_NY);
    Status(2, " Int= " + ftext::Trimmed(
                             fortio::Format("(F10.2)", Image[static_cast<std::size_t>(j - 1) * Image_NX + (i - 1)])));
  } else {
    Status(2, " ");
  }
  if (!Detector_Known) return;
  std::array<float, 3> hkl{};
  if (Reciprocal_Mode) {
    auto plane = [](const std::vector<float>& v) {
      return Current_Frame >= 1 && Current_Frame <= static_cast<int>(v.size())
                 ? v[static_cast<std::size_t>(Current_Frame - 1)]
                 : 0.0f;
    };
    if (View_Along_L) hkl = {x, y, plane(L_Values)};
    else if (View_Along_K) hkl = {x, plane(K_Values), y};
    else hkl = {plane(H_Values), x, y};
  } else {
    const gemlat::SXTAL_Numor_Type* rec = Current_Record();
    gemlat::Vec3f z1{};
    int ierr = -1;
    if (rec) gemlat::Calc_Z1_From_Pixel(j, i, Current_Frame, *rec, z1, &ierr);
    if (ierr != 0) {
      // No scattering vector for this pixel (no frame angles, no geometry): no hkl shown.
      Status(1, " ");
      return;
    }
    const gemlat::Mat3f& u = gemlat::Current_UB_Inv;
    for (int r = 0; r < 3; ++r) hkl[r] = u[r][0] * z1[0] + u[r][1] * z1[1] + u[r][2] * z1[2];
  }
  Last_HKL = hkl;
  Status(1, ftext::Trimmed(fortio::Format("(A,3F10.3)", " Last (h,k,l)-real :", hkl[0], hkl[1], hkl[2])));
}

void Open_Child(int& handle, const char* title) {
  if (handle > 0 && kit::Window_Exists(handle)) return;
  kit::Window_Spec w;
  w.title = title;
  w.width = Child_Width;
  w.height = Child_Height;
  kit::WindowOpenChild(handle, w);
  if (Window_2D > 0 && kit::Window_Exists(Window_2D)) kit::WindowSelect(Window_2D);
}

// Right button on the graphics pane: the whole image (or the whole scan) again.
void Reset_Zoom() {
  if (!Plot_Drawn) return;
  if (View_Mode == 1) {
    // The omega-scan view has no image zoom: its curve is drawn again whole, so the pane
    // keeps showing the view its read-out reads.
    Draw_Scan_View(false);
    return;
  }
  if (Reciprocal_Mode) {
    const auto& xa = View_X_Axis();
    const auto& ya = View_Y_Axis();
    if (xa.empty() || ya.empty()) return;
    Zoom_Limits = {xa.front(), xa.back(), ya.front(), ya.back()};
  } else {
    Zoom_Limits = {1.0f, static_cast<float>(Detector_NX), 1.0f, static_cast<float>(Detector_NY)};
  }
  Draw_Contour_View(Zoom_Limits[0], Zoom_Limits[1], Zoom_Limits[2], Zoom_Limits[3]);
}

void End_Drag() {
  Dragging = false;
  Outline(Drag_Points);
  kit::Message_Enable(kit::Msg_Mouse_Move, false);
}

void Release(float x, float y) {
  float x0 = 0, y0 = 0;
  To_Plot(Drag_Points[0], Drag_Points[1], x0, y0);
  if (View_Mode == 1) {
    Draw_Scan_View(false);
    return;
  }
  if (Subwindow_Kind == 1) {
    gemlat::Matrix<float> pts(2, 50);
    gemlat::Get_Points_On_Line2D({x0, y0}, {x, y}, 50, pts);
    for (std::size_t k = 0; k < 50; ++k) {
      Line_Points[2 * k] = pts(0, k);
      Line_Points[2 * k + 1] = pts(1, k);
    }
    Open_Child(Cross_Window, "Cross Section");
    Redraw_2D_Views();
    return;
  }
  Zoom_From_Drag(x0, y0, x, y);
  if (Subwindow_Kind == 2) {
    Open_Child(Zone3D_Window, "3D Zone");
    Redraw_2D_Views();
    return;
  }
  Draw_Contour_View(Zoom_Limits[0], Zoom_Limits[1], Zoom_Limits[2], Zoom_Limits[3]);
}

}  // namespace

bool Draw_Contour_View(float xmin, float xmax, float ymin, float ymax) {
  if (!Select_Main()) return false;
  kit::IGrPlotMode(kit::Plot_Normal);
  Contour_Look look = Detector_Contour_Look();
  const bool drawn = Draw_Image_Contour(xmin, xmax, ymin, ymax, look);
  Keep_Contour_Look(look);
  if (!drawn) return false;
  // The z range of the window drawn.
  const Index_Window w = Image_Index_Window(xmin, xmax, ymin, ymax);
  float zmin = 0, zmax = 0;
  bool first = true;
  for (int j = w.j1; j <= w.j2; ++j)
    for (int i = w.i1; i <= w.i2; ++i) {
      const float v = Image[static_cast<std::size_t>(j - 1) * Image_NX + (i - 1)];
      zmin = first ? v : std::min(zmin, v);
      zmax = first ? v : std::max(zmax, v);
      first = false;
    }
  Store_Plot_State(1, false, &zmin, &zmax);
  return true;
}

void Handle_Image_Mouse(int kind, const kit::Win_Message& msg) {
  if (kind == kit::Msg_Mouse_Down && msg.value1 == 3) {
    if (Cross_Window > 0 && msg.win == Cross_Window) {
      Close_Cross_Window();
    } else if (Zone3D_Window > 0 && msg.win == Zone3D_Window) {
      Close_Zone3D_Window();
    } else if (Main_Window > 0 && msg.win == Main_Window && !Dragging) {
      Reset_Zoom();
    }
    return;
  }
  if (Main_Window <= 0 || msg.win != Main_Window) return;
  float x = 0, y = 0;
  To_Plot(msg.gx, msg.gy, x, y);
  const bool inside = Point_In_Plot(x, y);
  if (kind == kit::Msg_Mouse_Down) {
    if (msg.value1 != 1 || !inside || !Plot_Drawn) return;
    if (Dragging) Outline(Drag_Points);   // a press without the release of the last one
    Dragging = true;
    Drag_Points = {msg.gx, msg.gy, msg.gx, msg.gy};
    Outline(Drag_Points);
    kit::Message_Enable(kit::Msg_Mouse_Move, true);
    kit::Message_Enable(kit::Msg_Mouse_Up, true);
    return;
  }
  if (kind == kit::Msg_Mouse_Move) {
    if (Dragging) {
      Outline(Drag_Points);
      Drag_Points[2] = msg.gx;
      Drag_Points[3] = msg.gy;
      Outline(Drag_Points);
    }
    Readout(inside, x, y);
    return;
  }
  if (kind == kit::Msg_Mouse_Up && Dragging) {
    End_Drag();
    if (inside) Release(x, y);
  }
}

void Handle_2D_Toolbar_Command(int id) {
  if (id < 40181 || id > 40190) return;
  const Tool_Result r = Handle_2D_Toolbar(id);
  for (int tool = 40181; tool <= 40190; ++tool) {
    const auto it = Tool_Checked.find(tool);
    if (it != Tool_Checked.end() && kit::Command_Exists(tool))
      kit::WMenuSetState(tool, kit::Menu_Checked, it->second ? 1 : 0);
  }
  if (r.close_cross) Close_Cross_Window();
  if (r.close_zone) Close_Zone3D_Window();
  const bool panel = kit::Dialog_Loaded(Panel_Dialog);
  if (id == 40189) {
    Show_Frame_State();
    if (panel) {
      kit::WDialogSelect(Panel_Dialog);
      kit::WDialogFieldState(1586, kit::Field_Enabled);
      kit::WDialogFieldState(2024, kit::Field_Enabled);
    }
    Show_Numor_Info();
  } else if (id == 40190 && panel) {
    kit::WDialogSelect(Panel_Dialog);
    kit::WDialogPutInteger(1586, Current_Frame);
    for (int f : {2022, 2016, 2018, 2020, 2024, 1586}) kit::WDialogFieldState(f, kit::Field_Disabled);
  }
  if (r.redraw) Redraw_2D_Views();
}

void Redraw_2D_Views() {
  if (View_Mode == 0) {
    Draw_Frame_View();
  } else {
    Draw_Scan_View(true);
  }
  if (Subwindow_Kind == 1) {
    if (Cross_Window > 0 && kit::Window_Exists(Cross_Window)) {
      kit::IGrSelect(kit::Target_Window, Cross_Window);
      Calc_Section_Profile();
      if (Draw_Section_Plot()) Store_Plot_State(3, true);
      Plot_Drawn = true;
    }
    Restore_Main_Frame();
  } else if (Subwindow_Kind == 2 && Zone3D_Window > 0 && kit::Window_Exists(Zone3D_Window)) {
    Plot_Zone_Surface();
  }
}

// ---- the UB matrix typed by the user
namespace {

void Register_UB_Dialog() {
  if (kit::Find_Dialog_Resource(UB_Dialog)) return;
  const std::vector<kit::Dialog_Resource> d = {
      {UB_Dialog,
       "Reading UB-Matrix",
       {{.id = 0, .kind = kit::Ctl_Label, .caption = "Busing-Levy UB-matrix (you may paste the matrix from an editor)"},
        {.id = 0,
         .kind = kit::Ctl_Label,
         .caption = "The components of a*, b* and c* with respect to Cartesian axes are the columns of the matrix"},
        {.id = UB_Text_Field, .kind = kit::Ctl_Multi_Edit, .rows = 256},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

}  // namespace

void Edit_UB_Matrix() {
  Register_UB_Dialog();
  const std::string br = ftext::Trimmed(Cfg().Os_Tag) == "WIND" ? "\r\n" : "\n";
  kit::WDialogLoad(UB_Dialog);
  std::string text;
  if (User_UB_Set) {
    text = Format_UB_Text(User_UB, br);
  } else if (Numors_Loaded) {
    if (const gemlat::SXTAL_Numor_Type* rec = Current_Record()) text = Format_UB_Text(rec->ub_matrix, br);
  }
  kit::WDialogPutString(UB_Text_Field, text);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  bool ok = false;
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == kit::Msg_Push_Button && msg.win == UB_Dialog && (msg.value1 == 1 || msg.value1 == 2)) {
      ok = msg.value1 == 1;
      break;
    }
    // Closing the dialog by its frame is a Cancel: the dialog could not be ended otherwise.
    if (kind == kit::Msg_Close_Request && msg.win == UB_Dialog) break;
  }
  if (ok) {
    kit::WDialogSelect(UB_Dialog);
    kit::WDialogGetString(UB_Text_Field, text);
    std::string message;
    if (!Read_UB_Text(text, br, message)) Detector_Message(1, message);
  }
  kit::WDialogUnload(UB_Dialog);
  if (kit::Dialog_Loaded(Panel_Dialog)) kit::WDialogSelect(Panel_Dialog);
}

// ---- the zone surface
namespace {

// The zone as the kit's current 3D model: vertices about the zone's centre (the point the
// eye looks at), one quadrilateral per cell in material 1.
void Zone_To_Kit(const Zone_Surface& s) {
  const float cx = 0.5f * (Zoom_Limits[0] + Zoom_Limits[1]), cy = 0.5f * (Zoom_Limits[2] + Zoom_Limits[3]);
  std::vector<float> x(s.x), y(s.y);
  for (float& v : x) v -= cx;
  for (float& v : y) v -= cy;
  const int n = static_cast<int>(x.size());
  kit::W3dStart(n, static_cast<int>(s.facets.size()));
  kit::W3dVertices(x, y, s.z);
  kit::W3dMaterialN(1);
  for (const auto& q : s.facets) kit::W3dFacet(q);
  kit::W3dMaterial(1, s.material_colour);
  kit::W3dBackground(192 + 256 * 192 + 65536 * 192);
}

// One frame of the zone window: the eye at the view's distance on the view axis (the z axis
// turned about the vertical, then the horizontal axis), the light with it.
bool Draw_Zone() {
  if (!kit::WglSelect(kit::Wgl_Window, Zone3D_Window)) {
    Detector_Message(2, kit::Wgl_Message());
    return false;
  }
  const Zone_View& v = Zone_Surface_View;
  const float dv = v.turn_vertical * 3.14159265f / 180, dh = v.turn_horizontal * 3.14159265f / 180;
  const float ex = v.distance * std::sin(dv) * std::cos(dh), ey = v.distance * std::sin(dh),
              ez = v.distance * std::cos(dv) * std::cos(dh);
  kit::W3dObserver(ex, ey, ez);
  kit::W3dLight(ex, ey, ez);
  kit::W3dFieldOfView(30.0f);
  if (!kit::W3dRender(4) || !kit::WglSwapBuffers()) {
    Detector_Message(2, kit::W3d_Message());
    return false;
  }
  Zone_Picture = kit::Wgl_Last_Frame();
  return true;
}

}  // namespace

void Plot_Zone_Surface() {
  if (Zone3D_Window <= 0 || !kit::Window_Exists(Zone3D_Window)) return;
  if (!kit::WglSelect(kit::Wgl_Window, Zone3D_Window)) {
    Detector_Message(2, kit::Wgl_Message());
    Select_Main();
    return;
  }
  int width = 0, height = 0;
  kit::Wgl_Target_Size(width, height);
  float step = 180.0f / static_cast<float>(std::max(width, 1));
  Zone_Surface s;
  if (!Build_Zone_Surface(s)) {
    Select_Main();
    return;
  }
  Zone_To_Kit(s);
  // The eye three times the strongest value away; an image without a positive value would
  // put it in the zone itself, so it keeps at least the nearest distance of the wheel.
  float top = 0;
  for (float v : Image) top = std::max(top, v);
  Zone_Surface_View = Zone_View{};
  Zone_Surface_View.distance = std::max(3.0f * top, 10.0f);
  if (!Draw_Zone()) {
    Select_Main();
    return;
  }
  const bool moves_were_on = kit::Message_Enabled(kit::Msg_Mouse_Move);
  const bool ups_were_on = kit::Message_Enabled(kit::Msg_Mouse_Up);
  kit::Message_Enable(kit::Msg_Mouse_Move, true);
  kit::Message_Enable(kit::Msg_Mouse_Up, true);
  bool rotating = false;
  int last_x = 0, last_y = 0;
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (msg.win != Zone3D_Window) continue;
    Zone_View& v = Zone_Surface_View;
    if (kind == kit::Msg_Mouse_Down && msg.value1 == 1) {
      rotating = true;
      last_x = msg.x;
      last_y = msg.y;
    } else if (kind == kit::Msg_Mouse_Up && msg.value1 == 1) {
      rotating = false;
    } else if (kind == kit::Msg_Mouse_Move && rotating) {
      v.turn_vertical += static_cast<float>(last_x - msg.x) * step;
      v.turn_horizontal += static_cast<float>(msg.y - last_y) * step;
      last_x = msg.x;
      last_y = msg.y;
      Draw_Zone();
    } else if (kind == kit::Msg_Mouse_Down && (msg.value1 == 4 || msg.value1 == 5)) {
      v.distance = msg.value1 == 4 ? std::max(v.distance - 5.0f, 10.0f) : std::min(v.distance + 5.0f, 500.0f);
      Draw_Zone();
    } else if (kind == kit::Msg_Expose || kind == kit::Msg_Resize) {
      if (Draw_Zone()) {
        kit::Wgl_Target_Size(width, height);
        step = 180.0f / static_cast<float>(std::max(width, 1));
      }
    } else if (kind == kit::Msg_Close_Request) {
      Close_Zone3D_Window();
      break;
    }
  }
  kit::Message_Enable(kit::Msg_Mouse_Move, moves_were_on);
  kit::Message_Enable(kit::Msg_Mouse_Up, ups_were_on);
  Select_Main();
}

}  // namespace grafel
