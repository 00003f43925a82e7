// The Preferences dialog: eight tab pages, a working copy of the colours applied on "Apply",
// the file buttons. The "Graphic 2D" page is complete; the other pages are there to be
// turned to, their settings kept as they are.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "plot/drawing/contour_map.h"
#include "plot/drawing/graphics.h"
#include "plot/state/plot_state.h"
#include "plot/state/preferences_file.h"
#include "plot/state/config.h"

namespace grafel {

namespace {

// Menu entries count from 1 and the settings hold these numbers: position 3 is "Centre", font 2 is
// "Helvetica/Arial". Reordering a list would change what stored settings mean.
const std::vector<std::string> kPositions = {"-none-", "Left", "Centre", "Right"};
const std::vector<std::string> kFonts = {"Courier", "Helvetica/Arial", "Times Roman", "Symbol"};
const std::vector<std::string> kStyles = {"Normal", "Bold", "Italic", "Underline", "Opaque", "B+I", "B+I+U", "I+U", "B+U"};
const std::vector<std::string> kOrientations = {" -none-",   "Top/Vert",  "Top/Rot-",  "Top/Rot+",  "Cent/Vert",
                                                "Cent/Rot-", "Cent/Rot+", "Bott/Vert", "Bott/Rot-", "Bott/Rot+"};
const std::vector<std::string> kLegend = {"No legend", "In left", "In right", "Out right"};

// The colours of the working copy the "Graphic 2D" page edits, and the slots of the
// "Profiles Data" page.
struct Working_Copy {
  // Fill sets the first eight members, up to Profile, by position in a brace list, so their order
  // must stay in step with it.
  int Graph2D_Background = 0, Graph2D_Foreground = 0;
  int Title = 0, Label_X = 0, Label_Y = 0, Scale_X = 0, Scale_Y = 0;
  // The marker types and sizes inside these entries, and inside Ycalc and Ydif, are a snapshot
  // taken by Fill. The current ones sit in the dialog's controls until Apply reads them.
  std::array<Profile_Style, 12> Profile{};
  Curve_Style Ycalc, Ydif;
  int Reflections_Colour = 0, Reflections_Pitch = 1, Excluded_Colour = 0;
  bool Live_Reflections = false;
  // the 3D, surface, quick-view and contour pages
  int Graph3D_Background = 0;
  int Surf3D_Background = 0, Surf3D_Lattice = 0, Surf3D_Min = 0, Surf3D_Max = 0, Surf3D_Type = 1;
  int QuickView_Background = 0, QuickView_Foreground = 0;
  int Contour_Background = 0, Contour_Foreground = 0, Contour_Min = 0, Contour_Max = 0, Contour_Type = 1,
      Contour_Granularity = 20;
  std::array<int, 20> Contour_Colours{};
};
// One instance shared by the functions of the dialog. Opening the dialog fills it again, so edits
// that were not applied are lost on Exit.
Working_Copy g_copy;

// The controls of the twelve slot rows: line colour button, line style, pitch, marker
// colour button, marker type, marker size, match.
struct Slot_Row {
  int line_button, style, pitch, marker_button, type, size, match;
};
// Index k means the same slot here, in kSlotSwatches, in the working copy's Profile and in the
// preferences' Profile, so rows must not be moved in one table alone.
const Slot_Row kSlots[12] = {
    {1187, 1108, 1109, 1199, 1213, 1082, 1114}, {1191, 1205, 1209, 1200, 1214, 1089, 1117},
    {1195, 1206, 1210, 1201, 1215, 1094, 1120}, {1196, 1122, 1123, 1202, 1216, 1097, 1125},
    {1197, 1207, 1211, 1203, 1217, 1106, 1128}, {1198, 1208, 1212, 1204, 1131, 1132, 1133},
    {1139, 1135, 1136, 1140, 1218, 1138, 1141}, {1143, 1144, 1145, 1147, 1148, 1149, 1150},
    {1152, 1153, 1154, 1156, 1157, 1158, 1159}, {1161, 1162, 1163, 1165, 1166, 1167, 1168},
    {1170, 1171, 1172, 1174, 1175, 1176, 1177}, {1179, 1180, 1181, 1183, 1184, 1185, 1186}};
// The line and marker swatches of the twelve slot rows.
const int kSlotSwatches[12][2] = {{1107, 1110}, {1115, 1116}, {1118, 1119}, {1121, 1124},
                                  {1126, 1127}, {1129, 1130}, {1134, 1137}, {1142, 1182},
                                  {1151, 1146}, {1160, 1155}, {1169, 1164}, {1178, 1173}};
// Entry 1 stands for Line_Style -1, entry 2 for 0 and entry 6 for 4, so the option is Line_Style +
// 2.
const std::vector<std::string> kSlotStyles = {"-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
const std::vector<std::string> kPitches = {"1", "2", "3", "4", "5"};
const std::vector<std::string> kMarkers = {"-none-",  "circle",  "custom1", "custom2",
                                           "custom3", "custom4", "custom5", "custom6"};

// There is no "-None-" here, so the option is line_style + 1: style 0 is "Solid", entry 1.
const std::vector<std::string> kPrfStyles = {"Solid", "Dotted", "Dashed", "DotDash"};

// The "All" row's menus: a first entry that changes nothing, then the slots' entries.
enum : int { kAllStyle = 1189, kAllPitch = 1190, kAllMarker = 1193 };
// Puts one entry before the others and so shifts them by one: "Solid", entry 2 of kSlotStyles,
// becomes entry 3. Profiles_Field_Changed subtracts this shift again.
std::vector<std::string> With_First(const char* first, const std::vector<std::string>& entries) {
  std::vector<std::string> v = {first};
  v.insert(v.end(), entries.begin(), entries.end());
  return v;
}
// Works on the selected page, so 116 must be selected before the call.
void Reset_All_Menus() {
  kit::WDialogPutMenu(kAllStyle, With_First("------", kSlotStyles), 1);
  kit::WDialogPutMenu(kAllPitch, With_First("---", kPitches), 1);
  kit::WDialogPutMenu(kAllMarker, With_First("--------", kMarkers), 1);
}

// Line styles, pitches and the live mode come from the working copy. Marker settings and the check
// boxes for excluded regions and negative values come from Prefs(), because their controls hold
// the edits until Apply. Dialog 115 is selected again at the end for the caller.
void Fill_Prf_Page() {
  const Profile_List& l = Profiles();
  const Preferences& p = Prefs();
  kit::WDialogSelect(117);
  if (!l.prf_loaded) {
    kit::WDialogPutString(1241, "--- No file PRF loaded --");
    kit::WDialogPutString(1240, "---");
  } else {
    // With a PRF loaded the active profile must lie between 1 and nperfiles. Zero or a number
    // above nperfiles stops the program before Record is asked for that profile.
    if (l.ProfilePRFactive == 0)
      osys::Stop_Program("Fault: /grafo_preferences/PutFieldSubD_Pref_PRF/020 ProfilePRFactive=0", osys::Stop_Kind::Fatal);
    if (l.ProfilePRFactive > l.nperfiles)
      osys::Stop_Program("Fault: /grafo_preferences/PutFieldSubD_Pref_PRF/020 ProfilePRFactive>nperfiles", osys::Stop_Kind::Fatal);
    kit::WDialogPutString(1241, std::string(ftext::Trim(Record(l.ProfilePRFactive).prf_file)));
    // Shows the style slot, not the profile number. The twelve slots are used in turn: profile 12
    // gives 12, profile 13 gives 1 and profile 14 gives 2.
    kit::WDialogPutString(1240, kit::IntegerToString((l.ProfilePRFactive - 1) % 12 + 1, "(I5)"));
    // For a "MONO" record the line style and pitch menus of Ycalc and Ydif are disabled; for other
    // kinds they are enabled, which also undoes an earlier disabling when the page is filled
    // again.
    const int state = Profile_Kind(Record(l.ProfilePRFactive)) == "MONO" ? kit::Field_Disabled : kit::Field_Enabled;
    for (int f : {1243, 1242, 1249, 1248}) kit::WDialogFieldState(f, state);
  }
  // The clamps in these calls keep the option inside the menu's list, whatever number the setting
  // holds.
  kit::WDialogPutMenu(1243, kPrfStyles, std::clamp(g_copy.Ycalc.line_style + 1, 1, 4));
  kit::WDialogPutMenu(1242, kPitches, std::clamp(g_copy.Ycalc.pitch, 1, 5));
  kit::WDialogPutMenu(1249, kPrfStyles, std::clamp(g_copy.Ydif.line_style + 1, 1, 4));
  kit::WDialogPutMenu(1248, kPitches, std::clamp(g_copy.Ydif.pitch, 1, 5));
  kit::WDialogPutMenu(1253, kPitches, std::clamp(g_copy.Reflections_Pitch, 1, 5));
  kit::WDialogPutMenu(1244, kMarkers, std::clamp(p.Ycalc.marker_type, 1, 8));
  kit::WDialogPutMenu(1247, kMarkers, std::clamp(p.Ydif.marker_type, 1, 8));
  kit::WDialogPutInteger(1194, p.Ycalc.marker_size);
  kit::WDialogPutInteger(1245, p.Ydif.marker_size);
  kit::WDialogPutCheckBox(1260, g_copy.Live_Reflections ? 1 : 0);
  kit::WDialogPutCheckBox(1394, p.Show_Excluded ? 1 : 0);
  kit::WDialogPutCheckBox(1395, p.Excluded_At_Sides_Ignored ? 1 : 0);
  kit::WDialogPutCheckBox(1397, p.Hide_Negative ? 1 : 0);
  kit::WDialogPutCheckBox(1396, p.Excluded_Match_Foreground ? 1 : 0);
  kit::WDialogFieldState(1398, p.Excluded_Match_Foreground ? kit::Field_Disabled : kit::Field_Enabled);
  kit::WDialogSelect(115);
}

// Joins two sources: marker settings and some check boxes are read from the controls, the rest
// comes from the working copy that Prf_Field_Changed and the colour buttons keep current.
void Apply_Prf_Page() {
  Preferences& p = Prefs();
  kit::WDialogSelect(117);
  int v = 0;
  kit::WDialogGetMenu(1244, v);
  // A value below 1 counts as no choice and leaves the stored type as it is.
  if (v >= 1) p.Ycalc.marker_type = v;
  kit::WDialogGetMenu(1247, v);
  if (v >= 1) p.Ydif.marker_type = v;
  kit::WDialogGetInteger(1194, v);
  // A failed read or a size below 1 keeps the old size. Kit_Error has to be asked directly after
  // the read it belongs to.
  if (kit::Kit_Error() == kit::Err_None && v >= 1) p.Ycalc.marker_size = v;
  kit::WDialogGetInteger(1245, v);
  if (kit::Kit_Error() == kit::Err_None && v >= 1) p.Ydif.marker_size = v;
  // The copy's marker values date from the last Fill. The values just read are therefore set
  // aside, the whole curve is copied, and they are put back; without this the two assignments
  // would undo the user's marker changes.
  const int yt = p.Ycalc.marker_type, ys = p.Ycalc.marker_size, dt = p.Ydif.marker_type, ds = p.Ydif.marker_size;
  p.Ycalc = g_copy.Ycalc;
  p.Ydif = g_copy.Ydif;
  p.Ycalc.marker_type = yt;
  p.Ycalc.marker_size = ys;
  p.Ydif.marker_type = dt;
  p.Ydif.marker_size = ds;
  p.Reflections_Colour = g_copy.Reflections_Colour;
  p.Reflections_Pitch = g_copy.Reflections_Pitch;
  p.Live_Reflections = g_copy.Live_Reflections;
  kit::WDialogGetCheckBox(1394, v);
  p.Show_Excluded = v == 1;
  p.Excluded_Colour = g_copy.Excluded_Colour;
  kit::WDialogGetCheckBox(1396, v);
  p.Excluded_Match_Foreground = v == 1;
  kit::WDialogGetCheckBox(1395, v);
  p.Excluded_At_Sides_Ignored = v == 1;
  kit::WDialogGetCheckBox(1397, v);
  p.Hide_Negative = v == 1;
  kit::WDialogSelect(115);
}

// Carries a change into the working copy at once, since Apply takes these settings from there.
// Fields without a case, such as the marker menus, are read from their controls on Apply.
void Prf_Field_Changed(int field) {
  kit::WDialogSelect(117);
  int v = 0;
  switch (field) {
    case 1243: kit::WDialogGetMenu(field, v); if (v >= 1) g_copy.Ycalc.line_style = v - 1; break;
    case 1249: kit::WDialogGetMenu(field, v); if (v >= 1) g_copy.Ydif.line_style = v - 1; break;
    case 1242: kit::WDialogGetMenu(field, v); if (v >= 1) g_copy.Ycalc.pitch = v; break;
    case 1248: kit::WDialogGetMenu(field, v); if (v >= 1) g_copy.Ydif.pitch = v; break;
    case 1253: kit::WDialogGetMenu(field, v); if (v >= 1) g_copy.Reflections_Pitch = v; break;
    case 1260: kit::WDialogGetCheckBox(field, v); g_copy.Live_Reflections = v == 1; break;
    // Ticking the box gives the excluded regions the foreground colour and disables their colour
    // button. Unticking enables the button but keeps the colour that was taken over.
    case 1396:
      kit::WDialogGetCheckBox(field, v);
      kit::WDialogFieldState(1398, v == 1 ? kit::Field_Disabled : kit::Field_Enabled);
      if (v == 1) g_copy.Excluded_Colour = g_copy.Graph2D_Foreground;
      break;
    default: break;
  }
  kit::WDialogSelect(115);
}

// The Environment page: text fields and the setting each holds, with its width. The
// refinement program and the console prefix are kept whole (a path is often longer than
// the 30 characters the file once held).
struct Env_Field {
  // A button of 0 marks a setting without a selection button. width is the greatest number of
  // characters stored; longer text is cut.
  int field, button;
  std::string Config::*setting;
  std::size_t width;
  const char* title;
};
const Env_Field kEnv[] = {
    {1232, 1237, &Config::Suite_Folder, 512, "Select Rivano Directory"},
    {1563, 1564, &Config::Refinement_Exe, 512, "Select Rivano Executable file"},
    {1233, 1238, &Config::Text_Editor, 200, "Select text editor program"},
    {1234, 1239, &Config::Web_Navigator, 200, "Select web navigator program"},
    {1387, 1388, &Config::Pdf_Reader, 200, "Select PDF reader program"},
    {1389, 1390, &Config::Cif_Viewer, 200, "Select CIF viewer program"},
    {1391, 1392, &Config::Ps_Viewer, 200, "Select PS viewer program"},
    {1645, 1646, &Config::Compressor, 200, "Select Compression program"},
    {1576, 0, &Config::Console_Prefix, 512, ""},
};

void Fill_Environment_Page() {
  const Config& c = Cfg();
  kit::WDialogSelect(118);
  for (const Env_Field& e : kEnv) kit::WDialogPutString(e.field, std::string(ftext::Trim(c.*(e.setting))));
  kit::WDialogPutCheckBox(1235, Prefs().Always_Save_Context ? 1 : 0);
  kit::WDialogPutCheckBox(1236, Prefs().Use_Internal_Editor ? 1 : 0);
  // With the internal editor chosen, the path of the external one and its button are disabled.
  const int state = Prefs().Use_Internal_Editor ? kit::Field_Disabled : kit::Field_Enabled;
  kit::WDialogFieldState(1233, state);
  kit::WDialogFieldState(1238, state);
  kit::WDialogSelect(115);
}

// Stores the trimmed text fields in Cfg(). The two check boxes of the page are missing here
// because Environment_Field_Changed has already stored them.
void Apply_Environment_Page() {
  kit::WDialogSelect(118);
  for (const Env_Field& e : kEnv) {
    std::string t;
    kit::WDialogGetString(e.field, t);
    t = std::string(ftext::Trim(t));
    Cfg().*(e.setting) = t.substr(0, std::min(t.size(), e.width));
  }
  kit::WDialogSelect(115);
}

// Opens the selector that belongs to a path's button. It returns true for a known button even when
// the user cancels, as the result tells whether id was handled, not whether a path was chosen.
bool Environment_Button(int id) {
  for (const Env_Field& e : kEnv) {
    if (e.button == 0 || e.button != id) continue;
    std::string name(ftext::Trim(Cfg().*(e.setting)));
    // This shortens the selector's starting name, not the setting: after a cancel a longer path is
    // still whole.
    if (name.size() > 180) name.resize(180);
    if (id == 1237) kit::WSelectDir(0, name, e.title);
    else kit::WSelectFile(id == 1564 ? "Input executable Rivano File |*.exe|" : "Programs files|*.exe;*|", 0, name, e.title);
    if (kit::Exit_Button() == kit::Exit_Ok) {
      std::string t(ftext::Trim(name));
      // A chosen path is stored without waiting for Apply. The field has to show it as well,
      // because Apply writes the text of the field back over the setting.
      Cfg().*(e.setting) = t.substr(0, std::min(t.size(), e.width));
      kit::WDialogSelect(118);
      kit::WDialogPutString(e.field, Cfg().*(e.setting));
      kit::WDialogSelect(115);
    }
    return true;
  }
  return false;
}

// Both check boxes go straight into Prefs() and not through the working copy, so leaving by Exit
// does not take them back.
void Environment_Field_Changed(int field) {
  kit::WDialogSelect(118);
  int v = 0;
  if (field == 1235) {
    kit::WDialogGetCheckBox(1235, v);
    Prefs().Always_Save_Context = v == 1;
  } else if (field == 1236) {
    kit::WDialogGetCheckBox(1236, v);
    Prefs().Use_Internal_Editor = v == 1;
    kit::WDialogFieldState(1233, v == 1 ? kit::Field_Disabled : kit::Field_Enabled);
    kit::WDialogFieldState(1238, v == 1 ? kit::Field_Disabled : kit::Field_Enabled);
  }
  kit::WDialogSelect(115);
}

// Declared here because Graph_Button uses it before its definition.
void Choose_Colour(int& colour);

const std::vector<std::string> kContourTypes = {"Line base - fine", "Line base - gross", "Fill base - granulated",
                                                 "Fill base - smooth", "Fill custom - granulated"};
// Entry n stands for a granularity of 4n: entry 3 is 12.
const std::vector<std::string> kGranularities = {"   4", "   8", "  12", "  16", "  20"};
const std::vector<std::string> kSurfaceTypes = {"Graduated contouring, smooth shading", "Uniform colour",
                                                "Graduated colour", "Variable"};
// Row r serves granularity 4(r + 1): row 0 has 4 colours, row 2 has 12 and row 4 fills all 20
// places. The places left over in a shorter row are zero and are not copied.
const int kPalette[5][20] = {
    {RGB(255, 255, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 0)},
    {RGB(255, 255, 192), RGB(255, 255, 0), RGB(192, 255, 0), RGB(0, 255, 0), RGB(0, 128, 128), RGB(0, 0, 255),
     RGB(128, 0, 128), RGB(255, 0, 0)},
    {RGB(255, 255, 255), RGB(255, 255, 162), RGB(255, 255, 0), RGB(212, 255, 0), RGB(150, 255, 0), RGB(0, 255, 0),
     RGB(0, 192, 64), RGB(0, 128, 128), RGB(0, 0, 255), RGB(64, 0, 192), RGB(128, 0, 128), RGB(255, 0, 0)},
    {RGB(255, 255, 255), RGB(255, 255, 162), RGB(255, 255, 0), RGB(212, 255, 0), RGB(150, 255, 0), RGB(0, 255, 0),
     RGB(0, 192, 64), RGB(0, 128, 128), RGB(200, 193, 255), RGB(0, 169, 255), RGB(0, 0, 255), RGB(100, 0, 115),
     RGB(170, 0, 153), RGB(255, 0, 137), RGB(100, 0, 115), RGB(255, 0, 0)},
    {RGB(255, 255, 255), RGB(255, 255, 162), RGB(255, 255, 0), RGB(212, 255, 0), RGB(150, 255, 0), RGB(0, 255, 0),
     RGB(0, 192, 64), RGB(0, 128, 128), RGB(200, 193, 255), RGB(0, 169, 255), RGB(0, 0, 255), RGB(100, 0, 115),
     RGB(170, 0, 153), RGB(255, 0, 137), RGB(100, 0, 115), RGB(255, 0, 0), RGB(170, 0, 153), RGB(255, 0, 137),
     RGB(100, 0, 115), RGB(255, 0, 0)}};

// Enables the colour buttons 1464 to 1483 that the granularity reaches. (i + 3) / 4 * 4 rounds i
// up to a multiple of 4: i = 5 gives 8, so colours 5 to 8 open together at granularity 8. The
// first four are enabled at any granularity.
void Contour_Buttons() {
  kit::WDialogSelect(125);
  for (int i = 1; i <= 20; ++i)
    kit::WDialogFieldState(1463 + i, (i <= 4 || g_copy.Contour_Granularity >= (i + 3) / 4 * 4) ? kit::Field_Enabled
                                                                                               : kit::Field_Disabled);
  kit::WDialogSelect(115);
}

// Needs a filled working copy, as the granularity is taken from it.
void Fill_Graph_Pages() {
  Preferences& p = Prefs();
  kit::WDialogSelect(112);
  kit::WDialogPutString(1284, std::string(ftext::Trim(p.Graph3D_Title)));
  kit::WDialogSelect(114);
  kit::WDialogPutString(1287, std::string(ftext::Trim(p.Surf3D_Title)));
  kit::WDialogPutMenu(1222, kSurfaceTypes, std::clamp(p.Surf3D_Graph_Type, 1, 4));
  kit::WDialogSelect(125);
  kit::WDialogPutString(1286, std::string(ftext::Trim(p.Contour_Title)));
  kit::WDialogPutMenu(1281, kContourTypes, std::clamp(p.Contour_Graph_Type, 1, 5));
  // Corrected in Prefs() itself, so the limits 3 to 50 hold even if Apply is never pressed.
  p.Contour_Levels = std::clamp(p.Contour_Levels, 3, 50);
  // Limits to 4 to 20, then rounds down to a multiple of 4: 18 gives 16 and menu entry 4, while 2
  // gives 4 and entry 1.
  g_copy.Contour_Granularity = std::clamp(g_copy.Contour_Granularity, 4, 20) / 4 * 4;
  kit::WDialogPutMenu(1442, kGranularities, g_copy.Contour_Granularity / 4);
  kit::WDialogPutInteger(1484, p.Contour_Levels);
  kit::WDialogSelect(115);
  Contour_Buttons();
}

// Reads titles and the number of levels from the controls and takes colours, graph types and
// granularity from the working copy. The title cuts at 50, 120 and 50 characters equal the lengths
// given to the edit fields on registration.
void Apply_Graph_Pages() {
  Preferences& p = Prefs();
  std::string t;
  kit::WDialogSelect(112);
  kit::WDialogGetString(1284, t);
  p.Graph3D_Title = std::string(ftext::Trim(t)).substr(0, 50);
  p.Graph3D_Background = g_copy.Graph3D_Background;
  kit::WDialogSelect(125);
  kit::WDialogGetString(1286, t);
  p.Contour_Title = std::string(ftext::Trim(t)).substr(0, 120);
  p.Contour_Background = g_copy.Contour_Background;
  p.Contour_Foreground = g_copy.Contour_Foreground;
  p.Contour_Min_Z_Colour = g_copy.Contour_Min;
  p.Contour_Max_Z_Colour = g_copy.Contour_Max;
  p.Contour_Graph_Type = g_copy.Contour_Type;
  p.Contour_Granularity = g_copy.Contour_Granularity;
  p.Contour_Custom_Colours = g_copy.Contour_Colours;
  int v = 0;
  kit::WDialogGetInteger(1484, v);
  // A typed 2 becomes 3 and 80 becomes 50; when the read fails the old number stays.
  if (kit::Kit_Error() == kit::Err_None) p.Contour_Levels = std::clamp(v, 3, 50);
  kit::WDialogSelect(114);
  kit::WDialogGetString(1287, t);
  p.Surf3D_Title = std::string(ftext::Trim(t)).substr(0, 50);
  p.Surf3D_Background = g_copy.Surf3D_Background;
  p.Surf3D_Lattice_Colour = g_copy.Surf3D_Lattice;
  p.Surf3D_Min_Z_Colour = g_copy.Surf3D_Min;
  p.Surf3D_Max_Z_Colour = g_copy.Surf3D_Max;
  p.Surf3D_Graph_Type = g_copy.Surf3D_Type;
  p.QuickView_Background = g_copy.QuickView_Background;
  p.QuickView_Foreground = g_copy.QuickView_Foreground;
  kit::WDialogSelect(115);
}

// Keeps the two graph types and the granularity of the working copy in step with their menus,
// because Apply_Graph_Pages does not read those menus.
void Graph_Field_Changed(int win, int field) {
  kit::WDialogSelect(win);
  int v = 0;
  if (win == 125 && field == 1281) {
    kit::WDialogGetMenu(field, v);
    if (v >= 1) g_copy.Contour_Type = v;
  } else if (win == 125 && field == 1442) {
    kit::WDialogGetMenu(field, v);
    // Entry 3 gives granularity 12. Contour_Buttons must follow, so that buttons 1464 to 1475 are
    // enabled and the later ones disabled.
    if (v >= 1) g_copy.Contour_Granularity = 4 * v;
    Contour_Buttons();
  } else if (win == 114 && field == 1222) {
    kit::WDialogGetMenu(field, v);
    if (v >= 1) g_copy.Surf3D_Type = v;
  }
  kit::WDialogSelect(115);
}

// Handles the colour buttons of the 3D, surface, quick-view and contour pages. True means that id
// belongs here, even if the choice was cancelled; false lets Button go on to the text and slot
// rows.
bool Graph_Button(int id) {
  switch (id) {
    case 1074: Choose_Colour(g_copy.Graph3D_Background); return true;
    case 1065: Choose_Colour(g_copy.Surf3D_Background); return true;
    case 1066: Choose_Colour(g_copy.Surf3D_Lattice); return true;
    case 1067: Choose_Colour(g_copy.Surf3D_Min); return true;
    case 1068: Choose_Colour(g_copy.Surf3D_Max); return true;
    case 1071: Choose_Colour(g_copy.QuickView_Background); return true;
    case 1072: Choose_Colour(g_copy.QuickView_Foreground); return true;
    case 1277: Choose_Colour(g_copy.Contour_Background); return true;
    case 1278: Choose_Colour(g_copy.Contour_Foreground); return true;
    case 1279: Choose_Colour(g_copy.Contour_Min); return true;
    case 1280: Choose_Colour(g_copy.Contour_Max); return true;
    case 1506: {
      // Picks the palette row for the present granularity: 12 gives k = 3, row 2, and the first 12
      // colours are replaced. Custom colours after those keep their values.
      const int k = std::clamp(g_copy.Contour_Granularity / 4, 1, 5);
      for (int i = 0; i < 4 * k; ++i) g_copy.Contour_Colours[static_cast<std::size_t>(i)] = kPalette[k - 1][i];
      return true;
    }
    default:
      // The twenty buttons stand for indexes 0 to 19, so id 1464 changes the first colour and 1483
      // the last.
      if (id >= 1464 && id <= 1483) {
        Choose_Colour(g_copy.Contour_Colours[static_cast<std::size_t>(id - 1464)]);
        return true;
      }
      return false;
  }
}

// Line settings and the match box come from the working copy, marker type and size from Prefs(),
// as the working copy does not follow those two controls.
void Fill_Profiles_Page() {
  kit::WDialogSelect(116);
  for (int k = 0; k < 12; ++k) {
    const Slot_Row& r = kSlots[k];
    const Profile_Style& st = g_copy.Profile[static_cast<std::size_t>(k)];
    const std::vector<std::string> styles(kSlotStyles.begin(), kSlotStyles.begin() + 5);
    // Line_Style -1 selects entry 1, "-None-", for which the pitch menu is disabled.
    kit::WDialogPutMenu(r.style, styles, std::clamp(st.Line_Style + 2, 1, 5));
    kit::WDialogPutMenu(r.pitch, kPitches, std::clamp(st.Line_Pitch, 1, 5));
    kit::WDialogFieldState(r.pitch, st.Line_Style == -1 ? kit::Field_Disabled : kit::Field_Enabled);
    kit::WDialogPutCheckBox(r.match, st.Match_Colour ? 1 : 0);
    kit::WDialogFieldState(r.marker_button, st.Match_Colour ? kit::Field_Disabled : kit::Field_Enabled);
    // Rows offer six marker types (row 7 all eight); a slot that holds custom5 or custom6
    // gets all eight, so that its type shows and Apply keeps it.
    const int type = std::clamp(Prefs().Profile[static_cast<std::size_t>(k)].Marker_Type, 1, 8);
    const bool all = k == 6 || type > 6;
    const std::vector<std::string> types(kMarkers.begin(), kMarkers.begin() + (all ? 8 : 6));
    kit::WDialogPutMenu(r.type, types, type);
    kit::WDialogPutInteger(r.size, Prefs().Profile[static_cast<std::size_t>(k)].Marker_Size);
  }
  // The menus of the "All" row go back to their first entries, since they show an action and not a
  // setting.
  Reset_All_Menus();
  kit::WDialogSelect(115);
}

// Marker type and size are read from the controls, everything else of a slot from the working
// copy. Values outside the menu and sizes below 1 leave the stored ones untouched.
void Apply_Profiles_Page() {
  // Page selection matters because an id can occur on two pages: 1094 is the marker size of slot 3
  // here and a group box on page 111.
  kit::WDialogSelect(116);
  for (int k = 0; k < 12; ++k) {
    const Slot_Row& r = kSlots[k];
    Profile_Style& st = Prefs().Profile[static_cast<std::size_t>(k)];
    const Profile_Style& w = g_copy.Profile[static_cast<std::size_t>(k)];
    int v = 0;
    kit::WDialogGetMenu(r.type, v);
    if (v >= 1 && v <= 8) st.Marker_Type = v;
    kit::WDialogGetInteger(r.size, v);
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
  if (field == kAllStyle || field == kAllPitch || field == kAllMarker) {
    int v = 0;
    kit::WDialogGetMenu(field, v);
    if (v < 2) return;   // the first entry changes nothing
    for (int k = 0; k < 12; ++k) {
      const Slot_Row& r = kSlots[k];
      Profile_Style& w = g_copy.Profile[static_cast<std::size_t>(k)];
      if (field == kAllStyle) {
        // every row offers all six styles from now on, "DotDotDash" included
        w.Line_Style = v - 3;
        kit::WDialogPutMenu(r.style, kSlotStyles, w.Line_Style + 2);
      } else if (field == kAllPitch) {
        // Entry 2 of the "All" menu is pitch 1, hence v - 1.
        w.Line_Pitch = v - 1;
        kit::WDialogPutOption(r.pitch, w.Line_Pitch);
      } else {
        // The changed menu is enough: marker types are not tracked in the working copy, and
        // Apply_Profiles_Page reads them from these menus. The full list is put in, so types 7 and
        // 8 can be shown in any row.
        kit::WDialogPutMenu(r.type, kMarkers, v - 1);
      }
    }
    if (field == kAllStyle) {   // the thirteen pitch menus: no pitch for "-None-"
      const int state = v == 2 ? kit::Field_Disabled : kit::Field_Enabled;
      for (const Slot_Row& r : kSlots) kit::WDialogFieldState(r.pitch, state);
      kit::WDialogFieldState(kAllPitch, state);
    }
    // Back to the entry that changes nothing, so the menu is ready for another choice.
    kit::WDialogPutOption(field, 1);
    kit::WDialogSelect(115);
    return;
  }
  for (int k = 0; k < 12; ++k) {
    const Slot_Row& r = kSlots[k];
    Profile_Style& w = g_copy.Profile[static_cast<std::size_t>(k)];
    int v = 0;
    if (field == r.style) {
      kit::WDialogGetMenu(r.style, v);
      // Entry 1 gives -1, no line, and the pitch menu is disabled with it. A value below 1 keeps
      // the old style.
      if (v >= 1) w.Line_Style = v - 2;
      kit::WDialogFieldState(r.pitch, w.Line_Style == -1 ? kit::Field_Disabled : kit::Field_Enabled);
    } else if (field == r.pitch) {
      kit::WDialogGetMenu(r.pitch, v);
      if (v >= 1) w.Line_Pitch = v;
    } else if (field == r.match) {
      kit::WDialogGetCheckBox(r.match, v);
      w.Match_Colour = v == 1;
      kit::WDialogFieldState(r.marker_button, w.Match_Colour ? kit::Field_Disabled : kit::Field_Enabled);
      // Ticking takes the line's colour over at once. Unticking enables the marker button, and the
      // marker keeps that colour until another is chosen.
      if (w.Match_Colour) w.Marker_Colour = w.Line_Colour;
    }
  }
  kit::WDialogSelect(115);
}

struct Text_Row {
  // An id of 0 or a null colour means that the row lacks this part. positions may be null where
  // position is 0, because Fill looks at the list just for rows that have a position control.
  int colour_button, position, font, style, size;
  Text_Style Preferences::*field;
  int Working_Copy::*colour;
  const std::vector<std::string>* positions;
};
// The legend has no colour of its own, and the two scales have no position, so Fill and Apply pass
// over those parts.
const Text_Row kRows[] = {
    {1078, 1080, 1079, 1081, 1088, &Preferences::Title_Text, &Working_Copy::Title, &kPositions},
    {1084, 1085, 1086, 1087, 1296, &Preferences::Label_X, &Working_Copy::Label_X, &kPositions},
    {1090, 1091, 1092, 1093, 1298, &Preferences::Label_Y, &Working_Copy::Label_Y, &kOrientations},
    {0, 1302, 1303, 1295, 1297, &Preferences::Legend, nullptr, &kLegend},
    {1096, 0, 1294, 1099, 1100, &Preferences::Scale_X, &Working_Copy::Scale_X, nullptr},
    {1102, 0, 1104, 1105, 1304, &Preferences::Scale_Y, &Working_Copy::Scale_Y, nullptr},
};

// The swatches: the empty field beside each colour button, painted in the working-copy
// colour (settings and swatches both hold r + 256 g + 65536 b).
struct Swatch {
  // The page goes with the field because the page must be selected before the field can be
  // painted.
  int page, field;
  int Working_Copy::*colour;
};
// Holds the colours that are plain int members of the working copy. Those inside curves, slots and
// the contour array cannot be reached by such a member pointer and are painted one by one in
// Repaint_Swatches.
const Swatch kSwatches[] = {
    {111, 1057, &Working_Copy::Graph2D_Background}, {111, 1058, &Working_Copy::Graph2D_Foreground},
    {111, 1077, &Working_Copy::Title},              {111, 1083, &Working_Copy::Label_X},
    {111, 1292, &Working_Copy::Label_Y},            {111, 1095, &Working_Copy::Scale_X},
    {111, 1101, &Working_Copy::Scale_Y},            {112, 1073, &Working_Copy::Graph3D_Background},
    {114, 1061, &Working_Copy::Surf3D_Background},  {114, 1062, &Working_Copy::Surf3D_Lattice},
    {114, 1063, &Working_Copy::Surf3D_Min},         {114, 1064, &Working_Copy::Surf3D_Max},
    {113, 1069, &Working_Copy::QuickView_Background}, {113, 1070, &Working_Copy::QuickView_Foreground},
    {125, 1273, &Working_Copy::Contour_Background}, {125, 1274, &Working_Copy::Contour_Foreground},
    {125, 1275, &Working_Copy::Contour_Min},        {125, 1276, &Working_Copy::Contour_Max},
    {117, 1252, &Working_Copy::Reflections_Colour}, {117, 1399, &Working_Copy::Excluded_Colour},
};
const int kGrey = 192 + 256 * 192 + 65536 * 192;

// Repaints the swatches of every page from the working copy; custom contour colours beyond
// the granularity show grey (their values stay).
void Repaint_Swatches() {
  for (const Swatch& s : kSwatches) {
    kit::WDialogSelect(s.page);
    kit::WDialogColour(s.field, -1, g_copy.*(s.colour));
  }
  kit::WDialogSelect(117);
  kit::WDialogColour(1251, -1, g_copy.Ycalc.colour);
  kit::WDialogColour(1250, -1, g_copy.Ydif.colour);
  kit::WDialogSelect(116);
  for (int k = 0; k < 12; ++k) {
    const Profile_Style& w = g_copy.Profile[static_cast<std::size_t>(k)];
    kit::WDialogColour(kSlotSwatches[k][0], -1, w.Line_Colour);
    kit::WDialogColour(kSlotSwatches[k][1], -1, w.Marker_Colour);
  }
  kit::WDialogSelect(125);
  // Swatch 1444 + i shows colour i. At granularity 8, fields 1444 to 1451 show colours and 1452 to
  // 1463 are grey.
  for (int i = 0; i < 20; ++i)
    kit::WDialogColour(1444 + i, -1, i < g_copy.Contour_Granularity ? g_copy.Contour_Colours[static_cast<std::size_t>(i)] : kGrey);
  kit::WDialogSelect(115);
}

// Rebuilds the working copy from Prefs() and then loads the pages. It runs when the dialog opens
// and after a local file was loaded, and in both cases edits not yet applied are replaced.
void Fill() {
  Preferences& p = Prefs();
  // The list sets the members up to Profile; the others fall back to their defaults and are
  // assigned below. A new member of Working_Copy therefore needs its own line here, or it loses
  // its value on each Fill.
  g_copy = {p.Graph2D_Background, p.Graph2D_Foreground, p.Title_Text.colour, p.Label_X.colour,
            p.Label_Y.colour,      p.Scale_X.colour,      p.Scale_Y.colour,   p.Profile};
  // A matching marker takes its line's colour already here, so a different stored marker colour
  // neither shows nor survives Apply.
  for (Profile_Style& st : g_copy.Profile)
    if (st.Match_Colour) st.Marker_Colour = st.Line_Colour;
  g_copy.Ycalc = p.Ycalc;
  g_copy.Ydif = p.Ydif;
  g_copy.Reflections_Colour = p.Reflections_Colour;
  g_copy.Reflections_Pitch = p.Reflections_Pitch;
  g_copy.Live_Reflections = p.Live_Reflections;
  g_copy.Excluded_Colour = p.Excluded_Colour;
  g_copy.Graph3D_Background = p.Graph3D_Background;
  g_copy.Surf3D_Background = p.Surf3D_Background;
  g_copy.Surf3D_Lattice = p.Surf3D_Lattice_Colour;
  g_copy.Surf3D_Min = p.Surf3D_Min_Z_Colour;
  g_copy.Surf3D_Max = p.Surf3D_Max_Z_Colour;
  g_copy.Surf3D_Type = p.Surf3D_Graph_Type;
  g_copy.QuickView_Background = p.QuickView_Background;
  g_copy.QuickView_Foreground = p.QuickView_Foreground;
  g_copy.Contour_Background = p.Contour_Background;
  g_copy.Contour_Foreground = p.Contour_Foreground;
  g_copy.Contour_Min = p.Contour_Min_Z_Colour;
  g_copy.Contour_Max = p.Contour_Max_Z_Colour;
  g_copy.Contour_Type = p.Contour_Graph_Type;
  g_copy.Contour_Granularity = p.Contour_Granularity;
  g_copy.Contour_Colours = p.Contour_Custom_Colours;
  // The page functions read the working copy, so it must be complete before this point.
  Fill_Graph_Pages();
  Fill_Profiles_Page();
  Fill_Prf_Page();
  Fill_Environment_Page();
  kit::WDialogSelect(111);
  kit::WDialogPutString(1301, ftext::Trimmed(p.Title_Single));
  kit::WDialogPutString(1283, ftext::Trimmed(p.Title_Multi));
  for (const Text_Row& r : kRows) {
    const Text_Style& t = p.*(r.field);
    // The upper limit is the length of the row's own list: 4 for positions and the legend, 10 for
    // orientations.
    if (r.position) kit::WDialogPutMenu(r.position, *r.positions, std::clamp(t.position, 1, static_cast<int>(r.positions->size())));
    kit::WDialogPutMenu(r.font, kFonts, std::clamp(t.font, 1, 4));
    kit::WDialogPutMenu(r.style, kStyles, std::clamp(t.style, 1, 9));
    kit::WDialogPutInteger(r.size, t.size);
  }
  // These are the "Format" menus of the two scales, which have no position control in kRows.
  kit::WDialogFieldState(1098, kit::Field_Disabled);
  kit::WDialogFieldState(1103, kit::Field_Disabled);
  kit::WDialogSelect(115);
  // Comes last, when the working copy has its final colours.
  Repaint_Swatches();
}

// Brings the controls and the working copy into Prefs() and Cfg(), then redraws. The dialog stays
// open and the working copy remains valid for further edits. The page functions select their own
// pages, so 111 is selected after the first two have returned.
void Apply() {
  Preferences& p = Prefs();
  Apply_Profiles_Page();
  Apply_Prf_Page();
  kit::WDialogSelect(111);
  std::string t;
  kit::WDialogGetString(1301, t);
  // An empty single title is stored as one space, whereas an empty multi title stays empty. Both
  // are cut to 50 characters.
  p.Title_Single = ftext::Trimmed(t).empty() ? " " : ftext::Trimmed(t).substr(0, 50);
  kit::WDialogGetString(1283, t);
  p.Title_Multi = ftext::Trimmed(t).substr(0, 50);
  for (const Text_Row& r : kRows) {
    Text_Style& s = p.*(r.field);
    int v = 0;
    if (r.position) {
      kit::WDialogGetMenu(r.position, v);
      // Zero means no choice and keeps the old value; the same holds for font and style.
      if (v > 0) s.position = v;
    }
    kit::WDialogGetMenu(r.font, v);
    if (v > 0) s.font = v;
    kit::WDialogGetMenu(r.style, v);
    if (v > 0) s.style = v;
    kit::WDialogGetInteger(r.size, v);
    // When the field cannot be read as an integer the old size stays.
    if (kit::Kit_Error() == kit::Err_None) s.size = v;
    if (r.colour) s.colour = g_copy.*(r.colour);
  }
  p.Graph2D_Background = g_copy.Graph2D_Background;
  p.Graph2D_Foreground = g_copy.Graph2D_Foreground;
  Apply_Environment_Page();
  Apply_Graph_Pages();
  // The quick view takes its colours at once, drawn again with the limits it shows.
  if (const QuickView_Link& qv = Preferences_QuickView(); qv.Is_Open && qv.Is_Open() && qv.Redraw) qv.Redraw();
  kit::WDialogSelect(115);
  // In this mode the settings are stored but the plot is not drawn again here.
  if (!Mode_Is("graph_2dcontour")) {
    if (Profiles().nperfiles > 0) Calc_Data_X_Range();
    Plot_Refresh();
  }
}

// The kit's colour selection works in 0xRRGGBB; the settings in r + 256 g + 65536 b.
void Choose_Colour(int& colour) {
  // Red and blue change places while green stays: pure red is 255 in the settings and 0xFF0000 for
  // the kit. The way back makes the same exchange, so choosing the same colour again gives the
  // same number.
  int rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  kit::WSelectColour(rgb);
  // After a cancel the caller's colour is untouched.
  if (kit::Exit_Button() == kit::Exit_Ok) colour = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// Carries out one button of the dialog or its pages. Colour choices stay in the working copy until
// button 1 applies them, while path choices, saving and loading take effect at once. Ids without a
// case are tried as contour colours, text colours and slot colours in turn.
void Button(int id) {
  switch (id) {
    case 1: Apply(); return;
    case 1059: Choose_Colour(g_copy.Graph2D_Background); return;
    case 1060: {
      Choose_Colour(g_copy.Graph2D_Foreground);
      // whether chosen or cancelled: a ticked "Match color with foreground" follows it
      kit::WDialogSelect(117);
      int match = 0;
      kit::WDialogGetCheckBox(1396, match);
      kit::WDialogSelect(115);
      // If the box is ticked, the excluded colour must follow here, as its own button is disabled
      // meanwhile.
      if (match == 1) g_copy.Excluded_Colour = g_copy.Graph2D_Foreground;
      return;
    }
    case 1255: Choose_Colour(g_copy.Ycalc.colour); return;
    case 1254: Choose_Colour(g_copy.Ydif.colour); return;
    case 1256: Choose_Colour(g_copy.Reflections_Colour); return;
    case 1398: Choose_Colour(g_copy.Excluded_Colour); return;
    case 1188: {   // one line colour for every slot (and the markers that match it)
      int c = g_copy.Profile[0].Line_Colour;
      Choose_Colour(c);
      // After a cancel c still holds the colour of slot 1. Without this check a cancelled choice
      // would spread that colour over the twelve slots.
      if (kit::Exit_Button() == kit::Exit_Ok)
        for (Profile_Style& w : g_copy.Profile) {
          w.Line_Colour = c;
          if (w.Match_Colour) w.Marker_Colour = c;
        }
      return;
    }
    case 1192: {   // slot 1's marker colour for every slot that does not match its line
      int c = g_copy.Profile[0].Marker_Colour;
      Choose_Colour(c);
      if (kit::Exit_Button() == kit::Exit_Ok) {
        g_copy.Profile[0].Marker_Colour = c;
        for (std::size_t k = 1; k < 12; ++k)
          if (!g_copy.Profile[k].Match_Colour) g_copy.Profile[k].Marker_Colour = c;
      }
      return;
    }
    case 1074: case 1065: case 1066: case 1067: case 1068: case 1071: case 1072: case 1277: case 1278:
    case 1279: case 1280: case 1506:
      Graph_Button(id);
      return;
    case 1237: case 1564: case 1238: case 1239: case 1388: case 1390: case 1392: case 1646:
      Environment_Button(id);
      return;
    case 1076: case 1321: {
      int error = 0;
      std::string m;
      // The writer cannot see the working copy, so colours chosen but not yet applied are not in
      // the saved file.
      Write_Preferences_File(error, m, id == 1321 ? "local" : "global");
      if (error != 0) kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, "Trouble saving preferences! Check file!", "Error");
      return;
    }
    case 1393: {
      // The local file is looked for in the current directory. If it is missing, the settings and
      // the edits in the dialog stay as they are.
      const std::string path = ftext::Trimmed(kit::IOsDirName()) + Cfg().Path_Sep + Cfg().setfilename;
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
                         "ERROR: Reading local preferences file.\r" + ftext::Trimmed(m) +
                             "\rThe preferences default will be restore",
                         "Loading preferences file");
        // Defaults are set before Fill, so the dialog and the plot show them and not what a failed
        // read left behind.
        Set_Default_Preferences();
      }
      Fill();
      Plot_Refresh();
      return;
    }
    default:
      // Catches the custom contour colours, 1464 to 1483, which have no case above.
      if (Graph_Button(id)) return;
      for (const Text_Row& r : kRows)
        if (r.colour_button == id && r.colour) Choose_Colour(g_copy.*(r.colour));
      for (int k = 0; k < 12; ++k) {
        Profile_Style& w = g_copy.Profile[static_cast<std::size_t>(k)];
        if (id == kSlots[k].line_button) {
          // A changed value shows that a new colour was chosen, so a matching marker follows the
          // line then and stays as it is after a cancel.
          const int before = w.Line_Colour;
          Choose_Colour(w.Line_Colour);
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
// For an edit field rows carries the text length: 50 for the titles that Apply cuts to 50
// characters.
kit::Control_Row Edit(int id, int len) { return {.id = id, .kind = kit::Ctl_Edit, .rows = len}; }
// The label that names the field after it (ids 1700 and up, which no control of the tabs
// uses; numbered again each time the tabs are registered). The groups added with them take
// ids 1690 to 1699.
int g_name_id = 1700;
// Each call uses up one id, so a label must be made once and not built again for the same place.
kit::Control_Row Name(const char* c) { return Label(g_name_id++, c); }
// A control that stands in the line of those before it, and one that starts that line's
// next column (the next columns of the lines stand one under the other).
kit::Control_Row In_Line(kit::Control_Row r) {
  r.flags |= kit::Ctl_In_Line;
  return r;
}
kit::Control_Row Next_Column(kit::Control_Row r) {
  r.flags |= kit::Ctl_Next_Column;
  return r;
}

std::vector<kit::Control_Row> Contour_Controls() {
  std::vector<kit::Control_Row> v = {{.id = 1690, .kind = kit::Ctl_Group_Box, .caption = "Plot 2D contour"},
                                     Name("Title for graph multi file 2D contour"), Edit(1286, 120),
                                     Name("Type graph"), Menu(1281),
                                     Name("Background"), Push(1277, "Change"), Label(1273, ""),
                                     Name("Foreground"), Push(1278, "Change"), Label(1274, ""),
                                     Name("Minimum Z"), Push(1279, "Change"), Label(1275, ""),
                                     Name("Maximum Z"), Push(1280, "Change"), Label(1276, ""),
                                     {.id = 1691, .kind = kit::Ctl_Group_Box, .caption = "Type graph Fill Custom setting"},
                                     Name("Granularity"), Menu(1442), Name("# Levels"), Spin(1484, 3, 50),
                                     Push(1506, "Palette A")};
  // Pairs swatch 1444 + i with button 1464 + i. Repaint_Swatches, Contour_Buttons and Graph_Button
  // work out the ids in the same way, so the two ranges must stay unbroken.
  for (int i = 0; i < 20; ++i) {
    v.push_back(Label(1444 + i, ""));
    v.push_back(Push(1464 + i, "C"));
  }
  return v;
}

// One line a slot: its line preferences, then its marker preferences (with the box that
// matches the marker's colour to the line's) in a column of their own under their heading;
// the "All" line last.
std::vector<kit::Control_Row> Slot_Controls() {
  // The strings are static because their c_str() pointers are handed out as captions and must
  // outlive this call. All twelve are added before the first pointer is taken, since a growing
  // vector would move them. A second registration finds them there and adds none.
  static std::vector<std::string> names;
  if (names.size() < 12)
    for (int n = 1; n <= 12; ++n) names.push_back("Profile " + std::to_string(n));
  std::vector<kit::Control_Row> v = {Label(g_name_id++, ""),
                                     In_Line({.id = 1111, .kind = kit::Ctl_Group_Box, .caption = "Line preferences"}),
                                     Next_Column({.id = 1112, .kind = kit::Ctl_Group_Box, .caption = "Marker preferences"})};
  for (int k = 0; k < 12; ++k) {
    // The ids come from the tables that the fill, apply and button code uses too, so a control is
    // renumbered in one place.
    const Slot_Row& r = kSlots[k];
    for (const kit::Control_Row& c :
         {Name(names[static_cast<std::size_t>(k)].c_str()), Push(r.line_button, "Color"), Label(kSlotSwatches[k][0], ""),
          In_Line(Name("Style")), Menu(r.style), In_Line(Name("Pitch")), Menu(r.pitch),
          Next_Column(Push(r.marker_button, "Color")), Label(kSlotSwatches[k][1], ""), In_Line(Name("Type")), Menu(r.type),
          In_Line(Name("Size")), Spin(r.size, 1, 30),
          In_Line({.id = r.match, .kind = kit::Ctl_Check_Box, .caption = "Match color"})})
      v.push_back(c);
  }
  // Menus 1189, 1190 and 1193 must keep the values of kAllStyle, kAllPitch and kAllMarker, by
  // which their changes are recognised. Buttons 1188 and 1192 have their cases in Button.
  for (const kit::Control_Row& c : {Name("All"), Push(1188, "Same color"), In_Line(Name("Style")), Menu(1189),
                                    In_Line(Name("Pitch")), Menu(1190), Next_Column(Push(1192, "Same color")),
                                    In_Line(Name("Type")), Menu(1193)})
    v.push_back(c);
  return v;
}

}  // namespace

// Describes dialog 115 and its eight pages. Open_Preferences_Dialog loads 115 without registering
// it, so this has to have run before.
void Register_Preferences_Dialogs() {
  // Starting again at 1700 gives the labels the same ids on each registration instead of letting
  // them climb.
  g_name_id = 1700;
  // A row of a text's look: its colour button and swatch, then its position (or orientation,
  // or format), font, style and size.
  auto look = [](const char* row, int button, int swatch, const char* place, int place_menu, int font, int style,
                 int size, double lo, double hi) {
    std::vector<kit::Control_Row> v;
    v.push_back(Name(row));
    // The legend passes 0 and gets neither a colour button nor a swatch.
    if (button) {
      v.push_back(Push(button, "Change"));
      v.push_back(Label(swatch, ""));
    }
    for (const kit::Control_Row& r : {In_Line(Name(place)), Menu(place_menu), In_Line(Name("Font")), Menu(font),
                                      In_Line(Name("Style")), Menu(style), In_Line(Name("Size")), Spin(size, lo, hi)})
      v.push_back(r);
    return v;
  };
  std::vector<kit::Control_Row> g2d = {
      {.id = 1050, .kind = kit::Ctl_Group_Box, .caption = "Frame Graph 2D"},
      Label(1051, "Background"), Push(1059, "Change"), Label(1057, ""),
      Label(1052, "Foreground"), Push(1060, "Change"), Label(1058, ""),
      {.id = 1053, .kind = kit::Ctl_Group_Box, .caption = "Title and Axes Graph 2D"}};
  auto add = [&](std::vector<kit::Control_Row> rows) { g2d.insert(g2d.end(), rows.begin(), rows.end()); };
  // The last two numbers limit the size spinner: 10 to 60 for the title, 1 to 40 for the axis
  // labels. The menu and size ids must agree with kRows, and the swatch ids with kSwatches.
  add(look("Title", 1078, 1077, "Position", 1080, 1079, 1081, 1088, 10, 60));
  add(look("Label X", 1084, 1083, "Position", 1085, 1086, 1087, 1296, 1, 40));
  add(look("Label Y", 1090, 1292, "Orientation", 1091, 1092, 1093, 1298, 1, 40));
  add(look("Legend", 0, 0, "Position", 1302, 1303, 1295, 1297, 1, 30));
  g2d.push_back({.id = 1094, .kind = kit::Ctl_Group_Box, .caption = "Scales Graph 2D"});
  add(look("Scale X", 1096, 1095, "Format", 1098, 1294, 1099, 1100, 1, 30));
  add(look("Scale Y", 1102, 1101, "Format", 1103, 1104, 1105, 1304, 1, 30));
  add({{.id = 1282, .kind = kit::Ctl_Group_Box, .caption = "Title graph 2D"},
       Label(1288, "Single"), Edit(1301, 50), Label(1289, "Multi"), Edit(1283, 50)});
  // The edit lengths 512 and 200 equal the widths in kEnv, so what fits in a field is stored
  // without being cut.
  const std::vector<kit::Control_Row> environment = {
      Label(1200, " Rivano Suite context"), Name("Path Rivano"), Edit(1232, 512), Push(1237, "Search..."),
      Name("Rivano exe"), Edit(1563, 512), Push(1564, "Select..."),
      {.id = 1235, .kind = kit::Ctl_Check_Box, .caption = "Always save context"},
      Label(1201, " Program utilities"), Name("Text editor"), Edit(1233, 200), Push(1238, "Select..."),
      {.id = 1236, .kind = kit::Ctl_Check_Box, .caption = "Use internal text editor"},
      Name("Web navigator"), Edit(1234, 200), Push(1239, "Select..."),
      Name("PDF reader"), Edit(1387, 200), Push(1388, "Select..."),
      Name("CIF viewer"), Edit(1389, 200), Push(1390, "Select..."),
      Name("PS viewer"), Edit(1391, 200), Push(1392, "Select..."),
      Name("Compression"), Edit(1645, 200), Push(1646, "Select...", kit::Ctl_Default),
      Name("Prefix command for invoking console programs"), Edit(1576, 512)};
  const std::vector<kit::Control_Row> graph3d = {
      {.id = 1692, .kind = kit::Ctl_Group_Box, .caption = "Plot 3D"},
      Name("Title for graph multi file 3D"), Edit(1284, 50), Name("Background"), Push(1074, "Change"), Label(1073, ""),
      Name("Type"), {.id = 1223, .kind = kit::Ctl_Menu, .flags = kit::Ctl_Disabled}};
  const std::vector<kit::Control_Row> surface = {
      {.id = 1693, .kind = kit::Ctl_Group_Box, .caption = "Plot 3D Surface"},
      Name("Title for graph multi file 3D surface"), Edit(1287, 50), Name("Type graph"), Menu(1222),
      Name("Background"), Push(1065, "Change"), Label(1061, ""), Name("Lattice"), Push(1066, "Change"), Label(1062, ""),
      Name("Minimum Z"), Push(1067, "Change"), Label(1063, ""), Name("Maximum Z"), Push(1068, "Change"), Label(1064, "")};
  const std::vector<kit::Control_Row> prf = {
      {.id = 1694, .kind = kit::Ctl_Group_Box, .caption = "Yobs"},
      Name("Profile # :"), In_Line(Label(1240, "---")), In_Line(Name("Filename :")), In_Line(Label(1241, "--- No file PRF loaded --")),
      {.id = 1695, .kind = kit::Ctl_Group_Box, .caption = " Reflections preferences ."},
      Push(1256, "Reflections"), Label(1252, ""), In_Line(Name("Pitch")), Menu(1253),
      In_Line({.id = 1260, .kind = kit::Ctl_Check_Box, .caption = "Enable Live mode  Reflections"}),
      {.id = 1696, .kind = kit::Ctl_Group_Box, .caption = " Ycalc / Ydif preferences ."},
      Name("Calculated profile"), Push(1255, "Ycalc"), Label(1251, ""), In_Line(Name("Line style")), Menu(1243),
      In_Line(Name("Pitch")), Menu(1242), In_Line(Name("Marker style")), Menu(1244), In_Line(Name("Marker size")), Spin(1194, 1, 30),
      Name("Difference curve"), Push(1254, "Ydif"), Label(1250, ""), In_Line(Name("Line style")), Menu(1249),
      In_Line(Name("Pitch")), Menu(1248), In_Line(Name("Marker style")), Menu(1247), In_Line(Name("Marker size")), Spin(1245, 1, 30),
      {.id = 1697, .kind = kit::Ctl_Group_Box, .caption = "Exclude regions preferences"},
      {.id = 1394, .kind = kit::Ctl_Check_Box, .caption = "Show exclude regions"}, Push(1398, "Color"),
      Label(1399, ""), In_Line({.id = 1396, .kind = kit::Ctl_Check_Box, .caption = "Match color with foreground"}),
      In_Line({.id = 1395, .kind = kit::Ctl_Check_Box, .caption = "Ignore exclude region at sides"}),
      {.id = 1698, .kind = kit::Ctl_Group_Box, .caption = "Axe Y"},
      {.id = 1397, .kind = kit::Ctl_Check_Box, .caption = "Hide negative values"}};
  const std::vector<kit::Control_Row> quick = {
      {.id = 1699, .kind = kit::Ctl_Group_Box, .caption = "Windowed QuickView PRF"},
      Name("Background"), Push(1071, "Change"), Label(1069, ""), Name("Foreground"), Push(1072, "Change"), Label(1070, "")};
  // The tab control lists its pages by dialog number, so a new page needs both an entry in that
  // list and a resource of its own below.
  const std::vector<kit::Dialog_Resource> d = {
      {115, "Preferences",
       {{.id = 1075, .kind = kit::Ctl_Tab, .pages = {118, 111, 112, 114, 116, 117, 113, 125}},
        Push(1, "Apply", kit::Ctl_Default), Push(2, "Exit"), Push(1076, "Save global preferences"),
        Push(1321, "Save local pref."), Push(1393, "Load local pref.")},
       400, 320},
      {118, "Environment", environment},
      {111, "Graphic 2D", g2d},
      {112, "Graphic 3D", graph3d},
      {114, "Graphic 3D Surf", surface},
      {116, "Profiles Data", Slot_Controls()},
      {117, "Profile PRF", prf},
      {113, "QuickView PRF", quick},
      {125, "Graph 2D contour", Contour_Controls()},
  };
  kit::Register_Dialogs(d);
}

// Loads, fills and shows the dialog, then handles messages until Exit, a close request or kind 0.
// Leaving applies nothing. Changes to Prefs() or Cfg() made directly, such as a chosen path or an
// environment check box, remain.
void Open_Preferences_Dialog(int parent) {
  kit::WDialogLoad(115, parent);
  Fill();
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Semi_Modeless);
  const std::string& m = State().PlotMode;
  // The environment page opens when the plot mode is none of those named below.
  int tab = 118;
  std::vector<int> off;
  if (m == "single" || m == "multi" || m == "multi_log") {
    tab = Profiles().prf_loaded ? 117 : 111;
  } else if (m == "graph2dcontour" || m == "graph_2dcontour" || m == "graph2dcontour_log") {
    tab = 125;
    // Collected here and turned off further down, once the tab control has been given its page.
    // The pages 116 and 117 are the slot styles and the PRF curves.
    off = {116, 117};
  } else if (m == "graph3d") {
    tab = 112;
    off = {116, 117};
  } else if (m == "graph3dsurf") {
    tab = 114;
    off = {116, 117};
  }
  // With the quick view open its tab is shown, whatever the mode.
  if (const QuickView_Link& qv = Preferences_QuickView(); qv.Is_Open && qv.Is_Open()) tab = 113;
  kit::WDialogSelect(115);
  kit::WDialogSetTab(1075, tab);
  for (int page : off) kit::WDialogTabState(1075, page, 0);
  // Switched on for this loop and off after it. The page handlers below depend on these messages
  // to keep the working copy current.
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0) break;   // nothing can come any more
    kit::WDialogSelect(115);
    if (kind == kit::Msg_Push_Button) {
      if (msg.value1 == 2) break;
      Button(msg.value1);
      // One button can change many colours, as "Same color", "Palette A" and loading a file do, so
      // the swatches are painted anew after any button instead of tracking which one changed.
      Repaint_Swatches();
    } else if (kind == kit::Msg_Field_Changed) {
      // A change is handled when value1 and value2 name the same field, and msg.win picks the
      // page's handler. Page 111 has none, because Apply reads its controls directly.
      if (msg.value1 == msg.value2 && msg.win == 116) Profiles_Field_Changed(msg.value1);
      if (msg.value1 == msg.value2 && msg.win == 117) Prf_Field_Changed(msg.value1);
      if (msg.value1 == msg.value2 && msg.win == 118) Environment_Field_Changed(msg.value1);
      if (msg.value1 == msg.value2 && (msg.win == 125 || msg.win == 114)) Graph_Field_Changed(msg.win, msg.value1);
      Repaint_Swatches();
    } else if (kind == kit::Msg_Expose) {
      Repaint_Swatches();
      Plot_Restore_Bitmap();
    } else if (kind == kit::Msg_Close_Request) {
      break;
    }
  }
  kit::Message_Enable(kit::Msg_Field_Changed, false);
  kit::WDialogUnload(115);
}

}  // namespace grafel
