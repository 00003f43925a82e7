// The Preferences dialog: eight tab pages, a working copy of the colours applied on "Apply",
// the file buttons. The "Graphic 2D" page is complete; the other pages are there to be
// turned to, their settings kept as they are.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "plot/contour_map.h"
#include "plot/graphics.h"
#include "plot/plot_state.h"
#include "plot/preferences_file.h"
#include "plot/start_up.h"

namespace grafel {

namespace {

// Runs the Preferences dialog, window 115 with its tab pages, between the stored settings of
// Prefs() and the controls. Open_Preferences_Dialog loads it, lets Fill copy the settings into
// g_copy and the controls, then passes button presses to Button and changes on page 116 to
// Profiles_Field_Changed. Colours and line choices collect in g_copy, while texts, fonts and sizes
// stay in their controls until Apply moves both into Prefs() and redraws.
// Register_Preferences_Dialogs supplies the resources and has to run before the dialog is opened.
// Functions that select a page select 115 again before they return.
const std::vector<std::string> kPositions = {"-none-", "Left", "Centre", "Right"};
const std::vector<std::string> kFonts = {"Courier", "Helvetica/Arial", "Times Roman", "Symbol"};
const std::vector<std::string> kStyles = {"Normal", "Bold", "Italic", "Underline", "Opaque", "B+I", "B+I+U", "I+U", "B+U"};
const std::vector<std::string> kOrientations = {" -none-",   "Top/Vert",  "Top/Rot-",  "Top/Rot+",  "Cent/Vert",
                                                "Cent/Rot-", "Cent/Rot+", "Bott/Vert", "Bott/Rot-", "Bott/Rot+"};
const std::vector<std::string> kLegend = {"No leyend", "In left", "In right", "Out right"};

// The colours of the working copy the "Graphic 2D" page edits, and the slots of the
// "Profiles Data" page.
struct Working_Copy {
  int Graph2D_Background = 0, Graph2D_Foreground = 0;
  int Title = 0, Label_X = 0, Label_Y = 0, Scale_X = 0, Scale_Y = 0;
  std::array<Profile_Style, 12> Profile{};
};
// Filled anew by Fill at each opening and after a local file is loaded, so edits that were not
// applied are dropped then.
Working_Copy g_copy;

// The controls of the twelve slot rows: line colour button, line style, pitch, marker
// colour button, marker type, marker size, match.
struct Slot_Row {
  int line_button, style, pitch, marker_button, type, size, match;
};
// The row index is the index into Profile. An id may also stand on another page: 1094 is the
// marker size of the third row here and a group box on page 111, so page 116 must be selected
// before these controls are used.
const Slot_Row kSlots[12] = {
    {1187, 1108, 1109, 1199, 1213, 1082, 1114}, {1191, 1205, 1209, 1200, 1214, 1089, 1117},
    {1195, 1206, 1210, 1201, 1215, 1094, 1120}, {1196, 1122, 1123, 1202, 1216, 1097, 1125},
    {1197, 1207, 1211, 1203, 1217, 1106, 1128}, {1198, 1208, 1212, 1204, 1131, 1132, 1133},
    {1139, 1135, 1136, 1140, 1218, 1138, 1141}, {1143, 1144, 1145, 1147, 1148, 1149, 1150},
    {1152, 1153, 1154, 1156, 1157, 1158, 1159}, {1161, 1162, 1163, 1165, 1166, 1167, 1168},
    {1170, 1171, 1172, 1174, 1175, 1176, 1177}, {1179, 1180, 1181, 1183, 1184, 1185, 1186}};
const std::vector<std::string> kSlotStyles = {"-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
const std::vector<std::string> kPitches = {"1", "2", "3", "4", "5"};
const std::vector<std::string> kMarkers = {"-none-",  "circle",  "custom1", "custom2",
                                           "custom3", "custom4", "custom5", "custom6"};

// Shows the twelve slots on page 116. Line settings come from g_copy, marker type and size from
// Prefs(), because those two have no part in the working copy's edits.
void Fill_Profiles_Page() {
  kit::WDialogSelect(116);
  for (int k = 0; k < 12; ++k) {
    const Slot_Row& r = kSlots[k];
    const Profile_Style& st = g_copy.Profile[static_cast<std::size_t>(k)];
    const std::vector<std::string> styles(kSlotStyles.begin(), kSlotStyles.begin() + 5);
    // Styles start at -1 for no line and menu choices at 1, hence the + 2: -1 selects "-None-", 0
    // "Solid", 3 "DotDash". A larger style shows as "DotDash", the last of the five offered, but
    // g_copy keeps its value until the user picks another.
    kit::WDialogPutMenu(r.style, styles, std::clamp(st.Line_Style + 2, 1, 5));
    kit::WDialogPutMenu(r.pitch, kPitches, std::clamp(st.Line_Pitch, 1, 5));
    // Pitch has no meaning without a line, so its menu is disabled for style -1.
    kit::WDialogFieldState(r.pitch, st.Line_Style == -1 ? kit::Field_Disabled : kit::Field_Enabled);
    kit::WDialogPutCheckBox(r.match, st.Match_Colour ? 1 : 0);
    // While the marker follows the line colour its own button is disabled, so the two colours
    // cannot be set apart.
    kit::WDialogFieldState(r.marker_button, st.Match_Colour ? kit::Field_Disabled : kit::Field_Enabled);
    // Rows offer six marker types (row 7 all eight); a slot that holds custom5 or custom6
    // gets all eight, so that its type shows and Apply keeps it.
    const int type = std::clamp(Prefs().Profile[static_cast<std::size_t>(k)].Marker_Type, 1, 8);
    const bool all = k == 6 || type > 6;
    const std::vector<std::string> types(kMarkers.begin(), kMarkers.begin() + (all ? 8 : 6));
    kit::WDialogPutMenu(r.type, types, type);
    kit::WDialogPutInteger(r.size, Prefs().Profile[static_cast<std::size_t>(k)].Marker_Size);
  }
  kit::WDialogSelect(115);
}

// Takes marker type and size from the controls, since no change handler records them, and the line
// settings, colours and match flag from g_copy.
void Apply_Profiles_Page() {
  kit::WDialogSelect(116);
  for (int k = 0; k < 12; ++k) {
    const Slot_Row& r = kSlots[k];
    Profile_Style& st = Prefs().Profile[static_cast<std::size_t>(k)];
    const Profile_Style& w = g_copy.Profile[static_cast<std::size_t>(k)];
    int v = 0;
    kit::WDialogGetMenu(r.type, v);
    // An answer outside 1 to 8, such as 0 for no choice, leaves the stored type as it was.
    if (v >= 1 && v <= 8) st.Marker_Type = v;
    kit::WDialogGetInteger(r.size, v);
    // A size is taken only if the field was read without error and is at least 1; otherwise the
    // old size stays.
    if (kit::Kit_Error() == kit::Err_None && v >= 1) st.Marker_Size = v;
    st.Line_Colour = w.Line_Colour;
    st.Line_Style = w.Line_Style;
    st.Line_Pitch = w.Line_Pitch;
    st.Marker_Colour = w.Marker_Colour;
    st.Match_Colour = w.Match_Colour;
  }
  kit::WDialogSelect(115);
}

// A field of the "Profiles Data" page changed (a menu choice, a check box).
void Profiles_Field_Changed(int field) {
  kit::WDialogSelect(116);
  for (int k = 0; k < 12; ++k) {
    const Slot_Row& r = kSlots[k];
    Profile_Style& w = g_copy.Profile[static_cast<std::size_t>(k)];
    int v = 0;
    if (field == r.style) {
      kit::WDialogGetMenu(r.style, v);
      // The reverse of the + 2 in Fill_Profiles_Page: choice 1 gives -1 (no line) and choice 3,
      // "Dotted", gives 1. Choice 0 is ignored.
      if (v >= 1) w.Line_Style = v - 2;
      kit::WDialogFieldState(r.pitch, w.Line_Style == -1 ? kit::Field_Disabled : kit::Field_Enabled);
    } else if (field == r.pitch) {
      kit::WDialogGetMenu(r.pitch, v);
      if (v >= 1) w.Line_Pitch = v;
    } else if (field == r.match) {
      kit::WDialogGetCheckBox(r.match, v);
      w.Match_Colour = v == 1;
      kit::WDialogFieldState(r.marker_button, w.Match_Colour ? kit::Field_Disabled : kit::Field_Enabled);
      // Ticking the box copies the line colour at once; clearing it leaves the marker with that
      // colour until its button is used.
      if (w.Match_Colour) w.Marker_Colour = w.Line_Colour;
    }
  }
  kit::WDialogSelect(115);
}

// Ties the controls of one text row to its settings. The member pointers let Fill, Apply and
// Button treat the rows in one loop; an id of 0 or a null pointer means that the row lacks that
// control or colour.
struct Text_Row {
  int colour_button, position, font, style, size;
  Text_Style Preferences::*field;
  int Working_Copy::*colour;
  const std::vector<std::string>* positions;
};
// The legend has no colour of its own and the two scales have no position setting, so the loops
// test for these before using them. Label Y takes the orientation list where the title and Label X
// take left, centre and right.
const Text_Row kRows[] = {
    {1078, 1080, 1079, 1081, 1088, &Preferences::Title_Text, &Working_Copy::Title, &kPositions},
    {1084, 1085, 1086, 1087, 1296, &Preferences::Label_X, &Working_Copy::Label_X, &kPositions},
    {1090, 1091, 1092, 1093, 1298, &Preferences::Label_Y, &Working_Copy::Label_Y, &kOrientations},
    {0, 1302, 1303, 1295, 1297, &Preferences::Legend, nullptr, &kLegend},
    {1096, 0, 1294, 1099, 1100, &Preferences::Scale_X, &Working_Copy::Scale_X, nullptr},
    {1102, 0, 1104, 1105, 1304, &Preferences::Scale_Y, &Working_Copy::Scale_Y, nullptr},
};

std::string Rtrim(std::string_view s) { return std::string(ftext::Trim(s)); }

void Fill() {
  Preferences& p = Prefs();
  // The values go in by member order, and seven of them are plain ints, so reordering Working_Copy
  // without this list would mix up the colours without a compile error.
  g_copy = {p.Graph2D_Background, p.Graph2D_Foreground, p.Title_Text.colour, p.Label_X.colour,
            p.Label_Y.colour,      p.Scale_X.colour,      p.Scale_Y.colour,   p.Profile};
  // A slot that matches colours may hold a different stored marker colour; it is brought into line
  // in the copy, and reaches the settings with the next Apply.
  for (Profile_Style& st : g_copy.Profile)
    if (st.Match_Colour) st.Marker_Colour = st.Line_Colour;
  Fill_Profiles_Page();
  kit::WDialogSelect(111);
  kit::WDialogPutString(1301, Rtrim(p.Title_Single));
  kit::WDialogPutString(1283, Rtrim(p.Title_Multi));
  for (const Text_Row& r : kRows) {
    const Text_Style& t = p.*(r.field);
    // Stored choices are clamped to the list shown, so a position of 0 selects the first entry and
    // one past the end selects the last.
    if (r.position) kit::WDialogPutMenu(r.position, *r.positions, std::clamp(t.position, 1, static_cast<int>(r.positions->size())));
    kit::WDialogPutMenu(r.font, kFonts, std::clamp(t.font, 1, 4));
    kit::WDialogPutMenu(r.style, kStyles, std::clamp(t.style, 1, 9));
    kit::WDialogPutInteger(r.size, t.size);
  }
  // These are the position menus of the two scale rows, which kRows leaves out.
  kit::WDialogFieldState(1098, kit::Field_Disabled);
  kit::WDialogFieldState(1103, kit::Field_Disabled);
  kit::WDialogSelect(115);
}

// Moves the controls and the working copy into Prefs() and redraws; the dialog stays open. The
// profiles page goes first because it selects its own page and returns to 115, after which page
// 111 is selected for the rest.
void Apply() {
  Preferences& p = Prefs();
  Apply_Profiles_Page();
  kit::WDialogSelect(111);
  std::string t;
  kit::WDialogGetString(1301, t);
  // An empty single title is stored as one blank, whereas the multi title may become empty. Both
  // are cut to 50 characters, the length given to their edit fields.
  p.Title_Single = Rtrim(t).empty() ? " " : Rtrim(t).substr(0, 50);
  kit::WDialogGetString(1283, t);
  p.Title_Multi = Rtrim(t).substr(0, 50);
  for (const Text_Row& r : kRows) {
    Text_Style& s = p.*(r.field);
    int v = 0;
    if (r.position) {
      kit::WDialogGetMenu(r.position, v);
      if (v > 0) s.position = v;
    }
    kit::WDialogGetMenu(r.font, v);
    if (v > 0) s.font = v;
    kit::WDialogGetMenu(r.style, v);
    if (v > 0) s.style = v;
    kit::WDialogGetInteger(r.size, v);
    // An unreadable size keeps the previous one, while the menus signal no choice by 0.
    if (kit::Kit_Error() == kit::Err_None) s.size = v;
    if (r.colour) s.colour = g_copy.*(r.colour);
  }
  p.Graph2D_Background = g_copy.Graph2D_Background;
  p.Graph2D_Foreground = g_copy.Graph2D_Foreground;
  kit::WDialogSelect(115);
  // In the "graph_2dcontour" mode the settings are stored but nothing is redrawn here. Elsewhere
  // the data range is worked out again before the redraw, provided profiles are loaded.
  if (!Mode_Is("graph_2dcontour")) {
    if (Profiles().nperfiles > 0) Calc_Data_X_Range();
    Plot_Refresh();
  }
}

// The kit's colour selection works in 0xRRGGBB; the settings in r + 256 g + 65536 b.
void Choose_Colour(int& colour) {
  // Swaps the red and blue bytes and leaves green in place. Red 255, green 128, blue 0 is stored
  // as 0x0080FF and becomes 0xFF8000 for the selector; the same swap brings the answer back.
  int rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  kit::WSelectColour(rgb);
  // After a cancel the caller's colour is untouched, which the line colour case in Button relies
  // on to see that nothing changed.
  if (kit::Exit_Button() == kit::Exit_Ok) colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

void Button(int id) {
  switch (id) {
    case 1: Apply(); return;
    case 1059: Choose_Colour(g_copy.Graph2D_Background); return;
    case 1060: Choose_Colour(g_copy.Graph2D_Foreground); return;
    case 1076: case 1321: {
      int error = 0;
      std::string m;
      // g_copy is private to this code, so a colour chosen but not yet applied is not in what gets
      // written; Apply has to come first.
      Write_Preferences_File(error, m, id == 1321 ? "local" : "global");
      if (error != 0) kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, "Trouble saving preferences! Check file!", "Error");
      return;
    }
    case 1393: {
      const std::string path = Rtrim(kit::IOsDirName()) + Cfg().Path_Sep + Cfg().setfilename;
      // Checked before reading, so a missing file leaves the current settings alone instead of
      // replacing them by the defaults.
      if (!kit::IOsFileExists(path)) {
        kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, "ERROR: Local preferences file not found",
                         "Loading preferences file");
        return;
      }
      bool failed = false;
      std::string m;
      Read_Preferences_File(path, failed, m);
      if (failed) {
        kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1,
                         "ERROR: Reading local preferences file.\r" + Rtrim(m) + "\rThe preferences default will be restore",
                         "Loading preferences file");
        // A failed read may have changed part of the settings, so they are reset as a whole before
        // the dialog is filled again.
        Set_Default_Preferences();
      }
      // Brings g_copy and the controls to the settings just loaded; without it the next Apply
      // would write the old values over them.
      Fill();
      Plot_Refresh();
      return;
    }
    default:
      // The remaining ids are looked up among the colour buttons of the text rows and then of the
      // slots; an id found in neither does nothing.
      for (const Text_Row& r : kRows)
        if (r.colour_button == id && r.colour) Choose_Colour(g_copy.*(r.colour));
      for (int k = 0; k < 12; ++k) {
        Profile_Style& w = g_copy.Profile[static_cast<std::size_t>(k)];
        if (id == kSlots[k].line_button) {
          const int before = w.Line_Colour;
          Choose_Colour(w.Line_Colour);
          // The marker follows only a line colour that really changed, and only while the match
          // box is ticked.
          if (w.Line_Colour != before && w.Match_Colour) w.Marker_Colour = w.Line_Colour;
        } else if (id == kSlots[k].marker_button) {
          Choose_Colour(w.Marker_Colour);
        }
      }
  }
}

kit::Control_Row Label(int id, const char* c) { return {.id = id, .kind = kit::Ctl_Label, .caption = c}; }
kit::Control_Row Push(int id, const char* c, int flags = 0) {
  return {.id = id, .kind = kit::Ctl_Push_Button, .caption = c, .flags = flags};
}
kit::Control_Row Menu(int id) { return {.id = id, .kind = kit::Ctl_Menu}; }
kit::Control_Row Spin(int id, double lo, double hi) {
  return {.id = id, .kind = kit::Ctl_Integer_Spinner, .lo = lo, .hi = hi};
}
// The length of the field travels in the rows member of the control.
kit::Control_Row Edit(int id, int len) { return {.id = id, .kind = kit::Ctl_Edit, .rows = len}; }

// Builds the slot controls from kSlots, the same table that filling and applying use, so an id
// changed there changes in the page as well.
std::vector<kit::Control_Row> Slot_Controls() {
  std::vector<kit::Control_Row> v = {{.id = 1201, .kind = kit::Ctl_Group_Box, .caption = "Line preferences"}};
  for (const Slot_Row& r : kSlots) {
    v.push_back(Push(r.line_button, "Color"));
    v.push_back(Menu(r.style));
    v.push_back(Menu(r.pitch));
    v.push_back(Push(r.marker_button, "Color"));
    v.push_back(Menu(r.type));
    v.push_back(Spin(r.size, 1, 30));
    v.push_back({.id = r.match, .kind = kit::Ctl_Check_Box, .caption = ""});
  }
  v.push_back(Push(1188, "Same color"));
  v.push_back(Menu(1189));
  v.push_back(Menu(1190));
  v.push_back(Push(1192, "Same color"));
  v.push_back(Menu(1193));
  return v;
}

}  // namespace

void Register_Preferences_Dialogs() {
  // The ids of page 111 are repeated in kRows, Fill, Apply and Button, and must be changed in
  // those places too.
  std::vector<kit::Control_Row> g2d = {
      {.id = 1050, .kind = kit::Ctl_Group_Box, .caption = "Frame Graph 2D"},
      Label(1051, "Background"), Push(1059, "Change"), Label(1057, ""),
      Label(1052, "Foreground"), Push(1060, "Change"), Label(1058, ""),
      {.id = 1053, .kind = kit::Ctl_Group_Box, .caption = "Title and Axes Graph 2D"},
      Label(1054, "Title"), Push(1078, "Change"), Label(1077, ""), Menu(1080), Menu(1079), Menu(1081), Spin(1088, 10, 60),
      Label(1055, "Label X"), Push(1084, "Change"), Label(1083, ""), Menu(1085), Menu(1086), Menu(1087), Spin(1296, 1, 40),
      Label(1056, "Label Y"), Push(1090, "Change"), Label(1292, ""), Menu(1091), Menu(1092), Menu(1093), Spin(1298, 1, 40),
      Label(1299, "Legend"), Menu(1302), Menu(1303), Menu(1295), Spin(1297, 1, 30),
      {.id = 1094, .kind = kit::Ctl_Group_Box, .caption = "Scales Graph 2D"},
      Label(1097, "Scale X"), Push(1096, "Change"), Label(1095, ""), Menu(1098), Menu(1294), Menu(1099), Spin(1100, 1, 30),
      Label(1106, "Scale Y"), Push(1102, "Change"), Label(1101, ""), Menu(1103), Menu(1104), Menu(1105), Spin(1304, 1, 30),
      {.id = 1282, .kind = kit::Ctl_Group_Box, .caption = "Title graph 2D"},
      Label(1288, "Single"), Edit(1301, 50), Label(1289, "Multi"), Edit(1283, 50)};
  const std::vector<kit::Dialog_Resource> d = {
      {115, "Preferences",
       {{.id = 1075, .kind = kit::Ctl_Tab, .pages = {118, 111, 112, 114, 116, 117, 113, 125}},
        Push(1, "Apply", kit::Ctl_Default), Push(2, "Exit"), Push(1076, "Save global preferences"),
        Push(1321, "Save local pref."), Push(1393, "Load local pref.")},
       400, 320},
      {118, "Environment", {Label(1200, "Path Rivano")}},
      {111, "Graphic 2D", g2d},
      {112, "Graphic 3D", {Edit(1284, 50), Push(1074, "Change"), Label(1073, "")}},
      {114, "Graphic 3D Surf", {Edit(1287, 50), Menu(1222)}},
      {116, "Profiles Data", Slot_Controls()},
      {117, "Profile PRF", {Label(1202, "Ycalc")}},
      {113, "QuickView PRF", {Push(1071, "Change"), Label(1069, ""), Push(1072, "Change"), Label(1070, "")}},
      {125, "Graph 2D contour", {Edit(1286, 120), Menu(1281)}},
  };
  kit::Register_Dialogs(d);
}

void Open_Preferences_Dialog() {
  // Loading comes before Fill, which writes into the controls, and showing comes after it, so the
  // dialog appears with its values in place.
  kit::WDialogLoad(115);
  Fill();
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  const std::string& m = State().PlotMode;
  // The plot mode chooses the page shown first; a mode not listed below opens the "Environment"
  // page.
  int tab = 118;
  std::vector<int> off;
  if (m == "single" || m == "multi" || m == "multi_log") {
    // Profile plots open "Profile PRF" when a PRF is loaded and "Graphic 2D" otherwise. The
    // contour and 3D modes switch off pages 116 and 117, which concern profiles.
    tab = Profiles().prf_loaded ? 117 : 111;
  } else if (m == "graph2dcontour" || m == "graph_2dcontour" || m == "graph2dcontour_log") {
    tab = 125;
    off = {116, 117};
  } else if (m == "graph3d") {
    tab = 112;
    off = {116, 117};
  } else if (m == "graph3dsurf") {
    tab = 114;
    off = {116, 117};
  }
  kit::WDialogSelect(115);
  kit::WDialogSetTab(1075, tab);
  for (int page : off) kit::WDialogTabState(1075, page, 0);
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0) break;   // nothing can come any more
    kit::WDialogSelect(115);
    if (kind == kit::Msg_Push_Button) {
      // Leaves without Apply, so pending edits do not reach the settings.
      if (msg.value1 == 2) break;
      Button(msg.value1);
    } else if (kind == kit::Msg_Field_Changed) {
      // The window is tested because ids recur on other pages: 1106 is a marker size on page 116
      // and a label on page 111. Menus of page 111 need no handling here, as Apply reads them
      // directly.
      if (msg.value1 == msg.value2 && msg.win == 116) Profiles_Field_Changed(msg.value1);
    } else if (kind == kit::Msg_Expose) {
      Plot_Restore_Bitmap();
    } else if (kind == kit::Msg_Close_Request) {
      break;
    }
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  kit::WDialogUnload(115);
}

}  // namespace grafel
