// The generic graphics window: its menu, file opening, export, printing, and the quantity
// selection dialog of sequential summaries.
#include <algorithm>
#include <cctype>

#include "platform/kit/message_windows.h"
#include "platform/kit/charts.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/generic/generic_plot.h"
#include "plot/state/preferences_file.h"
#include "plot/state/config.h"

namespace grafel {

namespace {

// Runs a child window with its own message loop, which turns menu commands into opening,
// exporting, printing and clearing of the one plot that Generic_Plot() holds. Opening a summary
// leads, through its reader, to a selection dialog with a nested message loop; that dialog writes
// the chosen quantities and chart kind into the shared plot and quantity list. The handle below is
// -1 while no window is open. Dialogs can change the current window and drawing target, so the
// window is selected again before anything is drawn.
int g_window = -1;

// Grid cells are addressed by column and row, both counted from 1. In Grid_Y column 1 ticks the
// curve, 2 holds its title, and 3, 4 and 5 are the E, M and L boxes.
enum : int { Dlg_Seq = 175, Grid_X = 1633, Grid_Y = 1634, Field_Title = 1635, Field_Legend_X = 1636,
             Field_Legend_Y = 1637, Radio_Polyline = 1638, Radio_Histogram = 1639, Radio_Polar = 1640 };

kit::Menu_Row Pop(int level, const char* caption) {
  return {.level = level, .kind = kit::Item_Popup, .caption = caption};
}
kit::Menu_Row Cmd(int level, int id, const char* caption, const char* help = "") {
  return {.level = level, .kind = kit::Item_Command, .id = id, .caption = caption, .status_text = help};
}
kit::Menu_Row Sep(int level) { return {.level = level, .kind = kit::Item_Separator}; }

// Makes the window both the current window and the drawing target. Without an open window it does
// nothing, so the drawing calls that follow go to whatever target was selected before.
void Select_Window() {
  if (g_window < 0 || !kit::Window_Exists(g_window)) return;
  kit::WindowSelect(g_window);
  kit::IGrSelect(kit::Target_Window, g_window);
}
// Acts on the current drawing target, so select that first. The background sum is 255 + 65280 +
// 16711680 = 16777215, or 0xFFFFFF: white.
void Units_And_Background() {
  kit::IGrArea(0, 0, 1, 1);
  kit::IGrUnits(0, 0, 1, 1);
  kit::IGrBackground(255 + 256 * 255 + 65536 * 255);
}

// Switches only the E and M columns. Callers pass the number of quantities and not the number of
// grid rows, so that enabling never wakes the spare rows at the bottom.
void Grid_Columns_State(int state, int rows) {
  for (int r = 1; r <= rows; ++r) {
    kit::WGridStateCell(Grid_Y, 3, r, state);
    kit::WGridStateCell(Grid_Y, 4, r, state);
  }
}

}  // namespace

int Generic_Window() { return g_window; }

void Set_Generic_Menu_States() {
  // The enhanced metafile is a format of Windows only: its export is greyed elsewhere, as
  // the main window's export dialog greys its metafile choice.
#ifndef _WIN32
  kit::WMenuSetState(40196, kit::Menu_Enabled, 0);
#endif
}

void Register_Generic_Resources() {
  static bool done = false;
  // The flag alone is not enough: when the kit no longer knows the menu, both the menu and the
  // dialog are registered again.
  if (done && kit::Menu_Resource_Exists(Menu_Generic)) return;
  done = true;
  // The command ids must agree with the cases of Handle_Generic_Menu, and 40196 also with
  // Set_Generic_Menu_States.
  const std::vector<kit::Menu_Resource> menus = {
      {Menu_Generic,
       {Pop(0, "&File"), Cmd(1, 40200, "Open ...", "Open a generic graphics file"), Sep(1),
        Cmd(1, 40203, "Close", "Close a generic graphics file"), Sep(1),
        Cmd(1, 40201, "Print", "Print the plot"), Sep(1), Pop(1, "Export Graphics as..."),
        Cmd(2, 40195, "PostScript File (.ps)", "Save plot as postscript format"),
        Cmd(2, 40196, "Enhanced Windows Metafile (.emf)"), Sep(1),
        Cmd(1, 40205, "Exit", "Exit from generic graphics mode"), Pop(0, "&Options"),
        Cmd(1, 40206, "Preferences")}}};
  kit::Register_Menus(menus);
  using kit::Grid_Column;
  // The order of the three radio buttons in group 1 matters: the OK branch of the dialog reads the
  // choice as position 1, 2 or 3. The grid columns are likewise used by position.
  const std::vector<kit::Dialog_Resource> d = {
      {Dlg_Seq, "Generic Graphics Plots",
       {{.id = 1055, .kind = kit::Ctl_Group_Box, .caption = "Plot Type"},
        {.id = Radio_Polyline, .kind = kit::Ctl_Radio, .caption = "PolyLine", .group = 1, .value = 1},
        {.id = Radio_Histogram, .kind = kit::Ctl_Radio, .caption = "Histogram", .group = 1},
        {.id = Radio_Polar, .kind = kit::Ctl_Radio, .caption = "Polar", .group = 1},
        {.id = 1056, .kind = kit::Ctl_Group_Box, .caption = "Legends"},
        {.kind = kit::Ctl_Label, .caption = "Title:"},
        {.id = Field_Title, .kind = kit::Ctl_Edit},
        {.kind = kit::Ctl_Label, .caption = "X axis:"},
        {.id = Field_Legend_X, .kind = kit::Ctl_Edit},
        {.kind = kit::Ctl_Label, .caption = "Y axis:"},
        {.id = Field_Legend_Y, .kind = kit::Ctl_Edit},
        {.id = 1001, .kind = kit::Ctl_Group_Box, .caption = "X Axis Plot"},
        {.id = Grid_X, .kind = kit::Ctl_Grid,
         .columns = {Grid_Column{.kind = kit::Col_Check_Box}, Grid_Column{.kind = kit::Col_String, .caption = "Parameter"}},
         .rows = 4},
        {.id = 1019, .kind = kit::Ctl_Group_Box, .caption = "Y Axis Plot"},
        {.id = Grid_Y, .kind = kit::Ctl_Grid,
         .columns = {Grid_Column{.kind = kit::Col_Check_Box}, Grid_Column{.kind = kit::Col_String, .caption = "Parameter"},
                     Grid_Column{.kind = kit::Col_Check_Box, .caption = "E"},
                     Grid_Column{.kind = kit::Col_Check_Box, .caption = "M"},
                     Grid_Column{.kind = kit::Col_Check_Box, .caption = "L"}},
         .rows = 4},
        {.id = 1008, .kind = kit::Ctl_Label, .caption = "E=Error bar;  M= Marker;   L=Legend"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

// ------------------------------------------------------------------ dialog 175
bool Select_Sequential_Quantities() {
  Register_Generic_Resources();
  Generic_Plot_Type& g = Generic_Plot();
  Sequential_Quantities& q = Seq_Quantities();
  // The choice, marker, error bar and legend vectors must already hold at least this many entries;
  // they are indexed below without a check.
  const int nq = static_cast<int>(q.Titles.size());
  // The grids hold every quantity (at least 4 rows, the spare ones disabled).
  const int rows = std::max(nq, 4);
  kit::WDialogLoad(Dlg_Seq);
  kit::WDialogPutString(Field_Title, ftext::Trimmed_Both(g.Title));
  if (!ftext::Trimmed_Both(g.Legend_X).empty()) kit::WDialogPutString(Field_Legend_X, ftext::Trimmed_Both(g.Legend_X));
  if (!ftext::Trimmed_Both(g.Legend_Y).empty()) kit::WDialogPutString(Field_Legend_Y, ftext::Trimmed_Both(g.Legend_Y));
  // With 2 quantities the grids get 4 rows: rows 1 and 2 are filled, rows 3 and 4 stay blank and
  // disabled.
  kit::WGridRows(Grid_X, rows);
  kit::WGridRows(Grid_Y, rows);
  for (int r = 1; r <= rows; ++r) {
    const bool real = r <= nq;
    const std::size_t k = static_cast<std::size_t>(r - 1);
    kit::WGridPutCellString(Grid_X, 2, r, real ? q.Titles[k] : "");
    kit::WGridPutCellString(Grid_Y, 2, r, real ? q.Titles[k] : "");
    if (!real) {
      kit::WGridStateCell(Grid_X, 1, r, kit::Field_Disabled);
      kit::WGridStateCell(Grid_X, 2, r, kit::Field_Disabled);
      for (int c = 1; c <= 5; ++c) kit::WGridStateCell(Grid_Y, c, r, kit::Field_Disabled);
      continue;
    }
    kit::WGridPutCellCheckBox(Grid_X, 1, r, q.X_Choice[k]);
    kit::WGridPutCellCheckBox(Grid_Y, 1, r, q.Y_Choice[k]);
    kit::WGridPutCellCheckBox(Grid_Y, 5, r, q.Legend[k]);
    if (g.Plot_Type == "polyl") {
      kit::WGridPutCellCheckBox(Grid_Y, 4, r, q.Marker[k]);
      kit::WGridPutCellCheckBox(Grid_Y, 3, r, q.Errbar[k]);
    }
  }
  if (g.Plot_Type != "polyl") Grid_Columns_State(kit::Field_Disabled, nq);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  // These messages drive the tick rules below. They are wanted only while the dialog is up, so
  // finish turns them off again.
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  // Every way out of the loop passes through here. The dialog is unloaded, so its fields and grids
  // must be read before the call.
  auto finish = [&](bool ok) {
    kit::Message_Enable(kit::Msg_Field_Changed, false);
    kit::WDialogUnload(Dlg_Seq);
    return ok;
  };
  for (;;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    if (kind == kit::Msg_Close_Request && m.win == Dlg_Seq) return finish(false);
    // Equal field values mean a change inside one field; moving from one field to another gives
    // two different values and is ignored. The grid cases compare columns and rows in the same
    // way.
    if (kind == kit::Msg_Field_Changed && m.win == Dlg_Seq && m.value1 == m.value2) {
      kit::WDialogSelect(Dlg_Seq);
      if (m.value1 == Radio_Polyline) {
        Grid_Columns_State(kit::Field_Enabled, nq);
      } else if (m.value1 == Radio_Histogram || m.value1 == Radio_Polar) {
        Grid_Columns_State(kit::Field_Disabled, nq);
      } else if (m.value1 == Grid_X && m.column_left == m.column_entered && m.row_left == m.row_entered &&
                 m.row_entered >= 1 && m.row_entered <= nq) {
        // Makes the X column behave like radio buttons: the new state is kept, the column is
        // cleared, and the state is put back. Ticking row 3 while row 1 is ticked leaves only row
        // 3; unticking the ticked row leaves none, which OK then refuses.
        int state = 0;
        kit::WGridGetCellCheckBox(Grid_X, 1, m.row_entered, state);
        for (int r = 1; r <= nq; ++r) kit::WGridPutCellCheckBox(Grid_X, 1, r, 0);
        kit::WGridPutCellCheckBox(Grid_X, 1, m.row_entered, state);
      } else if (m.value1 == Grid_Y && m.column_left == m.column_entered && m.row_left == m.row_entered &&
                 m.column_entered == 1 && m.row_entered >= 1 && m.row_entered <= nq) {
        // The count already includes the tick just made. With 40 curves ticked, one more gives 41
        // > 40, so the message appears and that last tick is taken back.
        std::vector<int> ys;
        kit::WGridGetCheckBox(Grid_Y, 1, ys);
        int ticked = 0;
        for (int r = 0; r < nq && r < static_cast<int>(ys.size()); ++r) ticked += ys[static_cast<std::size_t>(r)] ? 1 : 0;
        if (ticked > Max_Sequential_Curves) {
          gemlat::Info_Message("Maximum number of curves attained!");
          // The message box may have changed the current dialog, so it is selected again before
          // the grid is written.
          kit::WDialogSelect(Dlg_Seq);
          kit::WGridPutCellCheckBox(Grid_Y, 1, m.row_entered, 0);
        }
      }
      continue;
    }
    if (kind != kit::Msg_Push_Button || m.win != Dlg_Seq) continue;
    kit::WDialogSelect(Dlg_Seq);
    if (m.value1 == 2) return finish(false);
    if (m.value1 != 1) continue;
    // The ticks go into local vectors first. The plot and the quantity list are touched only after
    // both checks pass, so Cancel or a refused OK leaves them as they were.
    std::vector<int> xs, ys;
    kit::WGridGetCheckBox(Grid_X, 1, xs);
    kit::WGridGetCheckBox(Grid_Y, 1, ys);
    // Brings the columns to exactly one entry per quantity, dropping spare rows and filling any
    // shortfall with 0.
    xs.resize(static_cast<std::size_t>(nq));
    ys.resize(static_cast<std::size_t>(nq));
    const bool any_x = std::any_of(xs.begin(), xs.end(), [](int v) { return v != 0; });
    const bool any_y = std::any_of(ys.begin(), ys.end(), [](int v) { return v != 0; });
    // The reader needs one X quantity and at least one Y quantity: OK without them is refused.
    if (!any_x) {
      gemlat::Info_Message("Choose the quantity of the X axis!");
      continue;
    }
    if (!any_y) {
      gemlat::Info_Message("Choose at least one quantity for the Y axis!");
      continue;
    }
    kit::WDialogSelect(Dlg_Seq);
    int radio = 1;
    kit::WDialogGetRadioButton(Radio_Polyline, radio);
    // Position 2 is the histogram and 3 the polar chart; any other value falls back to the
    // polyline.
    g.Plot_Type = radio == 2 ? "histo" : radio == 3 ? "polar" : "polyl";
    kit::WDialogGetString(Field_Title, g.Title);
    kit::WDialogGetString(Field_Legend_X, g.Legend_X);
    kit::WDialogGetString(Field_Legend_Y, g.Legend_Y);
    q.X_Choice = xs;
    q.kx = 0;
    // The first ticked row wins, and kx counts from 1: ticks 0, 0, 1 give kx = 3. The check above
    // has made sure that one is found.
    for (int r = 0; r < nq; ++r)
      if (xs[static_cast<std::size_t>(r)]) {
        q.kx = r + 1;
        break;
      }
    std::vector<int> col;
    kit::WGridGetCheckBox(Grid_Y, 5, col);
    col.resize(static_cast<std::size_t>(nq));
    q.Legend = col;
    // For a histogram or polar chart the E and M columns are not read, so Marker and Errbar keep
    // the values they had before the dialog.
    if (g.Plot_Type == "polyl") {
      kit::WGridGetCheckBox(Grid_Y, 4, col);
      col.resize(static_cast<std::size_t>(nq));
      q.Marker = col;
      kit::WGridGetCheckBox(Grid_Y, 3, col);
      col.resize(static_cast<std::size_t>(nq));
      q.Errbar = col;
    }
    q.Y_Choice = ys;
    // One curve per ticked Y quantity: ticks 0, 1, 0, 1 give 2. It is at least 1 here, since an
    // empty Y choice was refused.
    g.N_Plots = static_cast<int>(std::count_if(ys.begin(), ys.end(), [](int v) { return v != 0; }));
    return finish(true);
  }
}

// ------------------------------------------------------------------ window
void Reset_Generic_Plot() {
  // Empties the data and sets up the drawing area, but draws nothing; callers draw the title
  // screen themselves when they want it.
  Reset_Generic_Plot_Data();
  Select_Window();
  Units_And_Background();
}

// Only a dot in the last path component counts as the start of an extension. In "/a/my.dir/plot"
// the dot stands at 5, before the base at 10, so the extension is appended; "plot.x.y" loses only
// its last part and becomes "plot.x.ps".
std::string Forced_Extension(const std::string& name, const std::string& kind) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot >= base) return name.substr(0, dot + 1) + kind;
  return name + "." + kind;
}

// Returns 0 when the file was read, and 1 when the choice was cancelled, the reading failed or the
// extension is not supported. Nothing is drawn here; the caller does that on 0.
int Open_Generic_File() {
  Generic_Plot_Type& g = Generic_Plot();
  std::string name = kit::IOsDirName() + Cfg().Path_Sep + ".gdf";
  kit::WSelectFile("Generic Data Files|*.gdf;*.seq|", kit::Sel_Must_Exist, name, "Generic Data Files");
  if (kit::Exit_Button() != kit::Exit_Ok) return 1;
  // Stored before reading, so the name stays in the plot even when the read fails.
  g.File_Name = name.substr(0, 255);
  const std::size_t dot = name.find_last_of('.');
  // Lower case lets "data.GDF" match ".gdf"; a name without a dot gives an empty extension and
  // ends in the error message.
  std::string ext = ftext::Lower(dot == std::string::npos ? std::string() : name.substr(dot, 4));
  int e = 1;
  if (ext == ".gdf") e = Read_Generic_Data_File(name);
  else if (ext == ".seq") e = Read_Sequential_Summary(name);
  else gemlat::Error_Message("Incompatible format for Graphics representation!");
  Select_Window();
  return e;
}

void Export_Generic_Plot(const std::string& kind) {
  std::string name;
  kit::WSelectFile("Graphic Plot File|*.ps; *.emf|", kit::Sel_Save, name, "Export Graphics Files");
  if (kit::Exit_Button() != kit::Exit_Ok || ftext::Trimmed_Both(name).empty()) return;
  // The menu command decides the format, not the typed name: "plot.eps" exported as "ps" is
  // written to "plot.ps".
  name = Forced_Extension(ftext::Trimmed_Both(name), kind);
  Select_Window();
  if (kind == "ps") {
    kit::IGrHardCopySelect(1, kit::Hard_PostScript);
  } else {
    kit::IGrHardCopySelect(1, kit::Hard_Metafile);
    kit::IGrHardCopyOptions(27, 2);
  }
  kit::IGrHardCopyOptions(5, 1);
  // Output starts here and ends with the "S" call, so the whole chart has to be drawn between the
  // two. The hard copy driver and its options must be set beforehand.
  kit::IGrHardCopy(name);
  Draw_Generic_Plot();
  kit::IGrHardCopy("S");
  Select_Window();
}

void Print_Generic_Plot() {
  Select_Window();
  // A cancelled print-options dialog prints nothing.
  if (!kit::WPrintOptionsDialog()) return;
  // The options dialog may have changed the current window, so it is selected again before the
  // output starts.
  Select_Window();
  kit::IGrHardCopySelect(1, kit::Hard_Printer);
  kit::IGrHardCopyOptions(5, 1);
  kit::IGrHardCopy(" ");
  Draw_Generic_Plot();
  kit::IGrHardCopy("S");
  Select_Window();
}

namespace {
// Rebuilds the picture from the stored plot, so an expose after Close, when N_Plots is 0, brings
// back the title screen.
void Redraw() {
  Select_Window();
  if (Generic_Plot().N_Plots < 1) Draw_Generic_Title_Screen();
  else Draw_Generic_Plot();
}
}  // namespace

// Returns true only for Exit, which tells the message loop to stop; unknown commands are ignored.
bool Handle_Generic_Menu(int command) {
  switch (command) {
    case 40200:
      // A cancelled or failed opening draws nothing.
      if (Open_Generic_File() == 0) {
        Select_Window();
        Draw_Generic_Plot();
      }
      break;
    case 40203:
      Release_Generic_Tables();
      Select_Window();
      kit::IGrClear();
      // The reset comes before the title screen because it also sets the units and background that
      // the screen is drawn with.
      Reset_Generic_Plot();
      Draw_Generic_Title_Screen();
      break;
    case 40201: Print_Generic_Plot(); break;
    case 40195: Export_Generic_Plot("ps"); break;
    case 40196: Export_Generic_Plot("emf"); break;
    case 40205:
      // Exit frees the working tables but not the plot itself, which the next run of the window
      // empties. The handle becomes -1 even if the window had already gone.
      Release_Generic_Tables();
      if (g_window >= 0 && kit::Window_Exists(g_window)) kit::WindowCloseChild(g_window);
      g_window = -1;
      return true;
    case 40206:
      // After the dialog the window's units and background are set afresh and the picture is
      // redrawn, so that changed preferences can show.
      Open_Preferences_Dialog(g_window);   // over the generic-graphics window
      Select_Window();
      Units_And_Background();
      Redraw();
      break;
    default: break;
  }
  return false;
}

// A null open_file shows the title screen, and a pointer to true asks for a file at once. With a
// pointer to false, or when that opening does not succeed, nothing is drawn before the first
// message.
void Run_Generic_Graphics_Window(const bool* open_file) {
  Register_Generic_Resources();
  const kit::Window_Info root = kit::Window_Query(0);
  kit::Window_Spec win_spec;
  win_spec.title = "Generic Graphics on Grafel";
  win_spec.menu = Menu_Generic;
  win_spec.width = 1000;
  win_spec.height = 600;
  win_spec.x = root.x;
  win_spec.y = root.y;
  kit::WindowOpenChild(g_window, win_spec);
  // The child could not be opened: return before any selection is changed.
  if (g_window < 0) return;
  kit::WindowSelect(g_window);
  // Needs the new window to be current, hence after WindowSelect.
  Set_Generic_Menu_States();
  kit::IGrSelect(kit::Target_Window, g_window);
  Units_And_Background();
  // Each run starts with an empty plot, whatever an earlier run left behind.
  Reset_Generic_Plot();
  if (!open_file) {
    Draw_Generic_Title_Screen();
  } else if (*open_file && Open_Generic_File() == 0) {
    Select_Window();
    Draw_Generic_Plot();
  }
  // Only messages of this window are acted on. The loop ends through the Exit command or a close
  // request, and both leave g_window at -1.
  for (;;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    if (kind == kit::Msg_Menu_Select && m.win == g_window) {
      if (Handle_Generic_Menu(m.value1)) break;
    } else if (kind == kit::Msg_Expose && m.win == g_window) {
      Redraw();
    } else if (kind == kit::Msg_Close_Request && m.win == g_window) {
      kit::WindowCloseChild(g_window);
      g_window = -1;
      break;
    }
  }
  // The child is gone by now, so the root window becomes current window and drawing target again;
  // later calls would otherwise still aim at the closed one.
  kit::WindowSelect(0);
  kit::IGrSelect(kit::Target_Window, 0);
}

}  // namespace grafel
