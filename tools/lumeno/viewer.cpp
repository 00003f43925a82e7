/*
 * Runs an interactive window that draws a crystal structure and edits it through dialogs.
 * Run_Lumeno sets up the window, the dialogs and OpenGL, then takes one message at a time, hands
 * it to a handler and draws a frame. The handlers change the state shared through Viewer(),
 * Scene() and View(). Dialog calls act on the dialog selected last, so a dialog is selected before
 * its fields are used, and menu, button and field handlers end on 101. Read_Stamp tells whether
 * the file changed on disk, the saved scene text whether the scene did.
 */
#include "tools/lumeno/viewer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/kit/gl/gl_target.h"
#include "platform/kit/graphics.h"
#include "platform/kit/kit.h"
#include "platform/kit/message_windows.h"
#include "platform/text/fixed_text.h"
#include "tools/lumeno/lmv_file.h"
#include "tools/lumeno/scene.h"
#include "tools/lumeno/scene_gl.h"

namespace lumeno {

using namespace kit;

// Declared ahead of the unnamed namespace because Command calls it from there, while its
// definition follows outside that namespace.
bool Leave_Scene();

namespace {

// Cuts or fills with blanks to exactly n characters: Pad("Fe", 4) gives "Fe" and two blanks,
// Pad("Sodium", 4) gives "Sodi".
std::string Pad(const std::string& s, std::size_t n) {
  std::string r = s.substr(0, n);
  r.resize(n, ' ');
  return r;
}

void Message(const std::string& text, int icon = Icon_Exclamation) { WMessageBox(Box_Ok, icon, 1, text, "Lumeno"); }

// The size and modification time of a file as one text ("" when it does not exist).
std::string File_Stamp(const std::string& file) {
  // These overloads report a failure through ec instead of throwing, so a file that vanishes
  // between the two calls also ends as the empty text. A change of either size or time gives a
  // different stamp.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return "";
  const auto time = std::filesystem::last_write_time(file, ec);
  if (ec) return "";
  return std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
}

void Put_File_Field() {
  WDialogSelect(101);
  WDialogPutString(1006, Viewer().Read_Continuously ? "READ CONTINUOUS" : Viewer().Current_File);
}

void Measure_View() {
  int w = 0, h = 0;
  Field_Pixel_Size(101, 1001, w, h);
  // At least one pixel is kept each way, so that a collapsed field does not put a zero size into
  // the view.
  View().View_Width = std::max(1, w);
  View().View_Height = std::max(1, h);
}

// ---- dialogs: atoms (107 with its pages), bonds (112), propagation vectors (110)
void Show_Selected_Atom();
void Show_Selected_Bond();
void Fill_Kvector_List();

// Menu entry k stands for element k - 1 of the scene's atoms, and the entry after the last atom is
// the one for a new atom. With three atoms there are four entries and entry 3 is selected; an
// empty scene selects 0, for which Show_Selected_Atom shows placeholders. It has to run after a
// change in the number of atoms, or menu positions and atoms no longer match.
void Fill_Atom_List() {
  const auto& atoms = Scene().Atoms;
  std::vector<std::string> e;
  for (const auto& a : atoms) e.push_back(Pad(ftext::Trimmed_Both(a.Symbol) + " " + ftext::Trimmed_Both(a.Label), 13));
  e.push_back(Pad("-New atom-", 13));
  WDialogSelect(107);
  WDialogPutMenu(1069, e, static_cast<int>(atoms.size()));
  Show_Selected_Atom();
}

// Follows the same numbering as Fill_Atom_List: entry k is bond specification k - 1, written as in
// Fe--O, with the entry for a new bond at the end.
void Fill_Bond_List() {
  const auto& bonds = Scene().Bonds;
  std::vector<std::string> e;
  for (const auto& b : bonds)
    e.push_back(Pad(ftext::Trimmed_Both(b.Label1) + "--" + ftext::Trimmed_Both(b.Label2), 22));
  e.push_back(Pad("-New bond-", 22));
  WDialogSelect(112);
  WDialogPutMenu(1139, e, static_cast<int>(bonds.size()));
  Show_Selected_Bond();
}

// Gives the 1-based position chosen in a menu, and its text when asked for. The dialog stays
// selected afterwards, and callers such as Kvector_Selection go on to its fields without selecting
// it again.
int Selected(int dialog, int field, std::string* text = nullptr) {
  WDialogSelect(dialog);
  int k = 0;
  std::string t;
  WDialogGetMenu(field, k, t);
  if (text) *text = t;
  return k;
}

void Atom_Colour_Bars(bool enabled) {
  WDialogSelect(114);
  for (int f : {1121, 1122, 1123, 1104, 1124, 1125, 1126, 1105}) WDialogFieldState(f, enabled ? Field_Enabled : Field_Disabled);
}

void Show_Selected_Atom() {
  const int k = Selected(107, 1069);
  const auto& atoms = Scene().Atoms;
  // These placeholders are shown when the position is outside 1 to the number of atoms, as it is
  // for the new-atom entry. An existing atom replaces the whole record.
  Scene_Atom_Type a;
  a.Label = "???";
  a.Symbol = "??";
  a.Radius = 1;
  a.Default_Colour = true;
  if (k >= 1 && k <= static_cast<int>(atoms.size())) a = atoms[static_cast<std::size_t>(k) - 1];
  WDialogSelect(109);
  WDialogPutString(1080, a.Label);
  WDialogPutString(1081, a.Symbol);
  for (int i = 0; i < 3; ++i) WDialogPutReal(1082 + i, a.Position[i], "(F10.4)");
  WDialogPutInteger(1085, static_cast<int>(a.Equiv_Positions.size()));
  WDialogSelect(114);
  WDialogPutCheckBox(1101, a.Hidden ? 0 : 1);
  WDialogPutReal(1103, a.Radius, "(F8.4)");
  const int bars[4] = {1124, 1125, 1126, 1105};
  // Colour parts run from 0 to 1 and the bars in whole hundredths, so 0.25 is shown as 25.
  // Atom_Display_Change divides by 100 on the way back.
  for (int i = 0; i < 4; ++i) WDialogPutTrackbar(bars[i], static_cast<int>(100 * a.Colour[i]));
  WDialogPutRadioButton(a.Default_Colour ? 1107 : 1108);
  Atom_Colour_Bars(!a.Default_Colour);
}

// Turns a 1-based menu position into the atom itself, or nullptr when there is none. The pointer
// goes into the vector of atoms, so it must not be kept across an insertion or a deletion.
Scene_Atom_Type* Atom_Node(int k) {
  auto& atoms = Scene().Atoms;
  if (k < 1 || k > static_cast<int>(atoms.size())) return nullptr;
  return &atoms[static_cast<std::size_t>(k) - 1];
}

// Serves both to add an atom and to rewrite the selected one. All fields are read before the scene
// is touched, from dialog 109 for the site and 114 for the display, since Fill_Atom_List at the
// end overwrites them.
void Atom_Insert() {
  std::string t;
  const int k = Selected(107, 1069, &t);
  std::string label, symbol;
  float x = 0, y = 0, z = 0, r = 1;
  WDialogSelect(109);
  WDialogGetString(1080, label);
  WDialogGetString(1081, symbol);
  WDialogGetReal(1082, x);
  WDialogGetReal(1083, y);
  WDialogGetReal(1084, z);
  WDialogSelect(114);
  WDialogGetReal(1103, r);
  // The text of the entry, not its position, tells a new atom from an existing one, so it has to
  // match the text Fill_Atom_List puts at the end.
  if (ftext::Trimmed_Both(t) == "-New atom-") {
    int shown = 1;
    WDialogGetCheckBox(1101, shown);
    Add_Scene_Atom(ftext::Trimmed_Both(label), ftext::Trimmed_Both(symbol), {x, y, z}, 0.5f, r, shown == 0, nullptr);
  } else if (Scene_Atom_Type* a = Atom_Node(k)) {
    // The label is cut to 10 characters and the symbol to 2 after trimming, so leading blanks do
    // not use up the room.
    a->Label = ftext::Trimmed_Both(label).substr(0, 10);
    a->Symbol = ftext::Trimmed_Both(symbol).substr(0, 2);
    a->Radius = r;
    a->Position = {x, y, z};
    int table = 0;
    WDialogGetRadioButton(1107, table);
    // With the button for the default colour set, the colour is looked up again, because the
    // symbol may just have changed.
    if (table == 1) {
      Default_Element_Colour(a->Symbol, a->Colour);
      a->Default_Colour = true;
    }
    // The positions generated by symmetry follow from the atom's own position, so they are worked
    // out again after the edit.
    Reexpand_All_Atoms();
  }
  Fill_Atom_List();
}

// Applies one changed display field to the selected atom at once, without the insert button. When
// the new-atom entry is selected there is no atom to change, and the values wait in the fields for
// Atom_Insert.
void Atom_Display_Change(int field) {
  const int k = Selected(107, 1069);
  Scene_Atom_Type* a = Atom_Node(k);
  WDialogSelect(114);
  // Choosing an own colour only frees the bars. The atom keeps its present colour until a bar is
  // moved, which then clears Default_Colour.
  if (field == 1108) {
    Atom_Colour_Bars(true);
    return;
  }
  if (!a) return;
  if (field == 1101) {
    int s = 1;
    WDialogGetCheckBox(1101, s);
    a->Hidden = s == 0;
  } else if (field == 1103) {
    WDialogGetReal(1103, a->Radius);
  } else if (field == 1124 || field == 1125 || field == 1126 || field == 1105) {
    const int bars[4] = {1124, 1125, 1126, 1105};
    // All four bars are read whichever one moved, so the stored colour matches the whole set on
    // the screen.
    for (int i = 0; i < 4; ++i) {
      int v = 0;
      WDialogGetTrackbar(bars[i], v);
      a->Colour[i] = static_cast<float>(v) / 100.0f;
    }
    a->Default_Colour = false;
  } else if (field == 1107) {
    Default_Element_Colour(a->Symbol, a->Colour);
    a->Default_Colour = true;
    // The bars still show the old colour, so the dialog is filled again from the atom, which also
    // disables them.
    Show_Selected_Atom();
  }
  Scene().Lists_Changed = true;
}

// Shows the selected bond specification, or starting values with a longest distance of 2 when the
// position names none.
void Show_Selected_Bond() {
  const int k = Selected(112, 1139);
  const auto& bonds = Scene().Bonds;
  Bond_Spec_Type b;
  b.Label1 = b.Label2 = "???";
  b.Dmax = 2;
  b.Is_Conn = b.Has_Colour = true;
  Colour4 c{1, 1, 1, 1};
  if (k >= 1 && k <= static_cast<int>(bonds.size())) {
    b = bonds[static_cast<std::size_t>(k) - 1];
    // The colour shown is that of the first bond found for the specification; one with no bonds is
    // shown in white.
    if (!b.Bonds.empty()) c = b.Bonds.front().Colour1;
  }
  WDialogSelect(115);
  WDialogPutRadioButton(b.Is_Conn ? 1144 : 1145);
  WDialogPutString(1168, b.Label1);
  WDialogPutString(1169, b.Label2);
  WDialogPutReal(1149, b.Dmin, "(F8.4)");
  WDialogPutReal(1150, b.Dmax, "(F8.4)");
  WDialogSelect(116);
  WDialogPutCheckBox(1154, b.Hidden ? 0 : 1);
  WDialogPutReal(1156, b.Radius, "(F8.4)");
  const int bars[4] = {1163, 1164, 1165, 1166};
  for (int i = 0; i < 4; ++i) WDialogPutTrackbar(bars[i], static_cast<int>(100 * c[i]));
  WDialogPutRadioButton(b.Has_Colour ? 1157 : 1158);
  // The bars are usable only when Has_Colour is false, the same condition that sets button 1158.
  for (int f : {1159, 1160, 1161, 1162, 1163, 1164, 1165, 1166})
    WDialogFieldState(f, b.Has_Colour ? Field_Disabled : Field_Enabled);
}

// Adds a specification only while the new-bond entry is selected; with an existing one selected it
// returns before reading a field. The values come from two dialogs, 116 for the display and 115
// for labels and distances, so each is selected before its fields are read.
void Bond_Insert() {
  std::string t;
  Selected(112, 1139, &t);
  if (ftext::Trimmed_Both(t) != "-New bond-") return;
  float r = 1, dmin = 0, dmax = 2;
  int shown = 1, by_symbol = 1;
  std::string l1, l2;
  WDialogSelect(116);
  WDialogGetReal(1156, r);
  WDialogGetCheckBox(1154, shown);
  WDialogSelect(115);
  WDialogGetString(1168, l1);
  WDialogGetString(1169, l2);
  WDialogGetReal(1149, dmin);
  WDialogGetReal(1150, dmax);
  WDialogGetRadioButton(1144, by_symbol);
  // The check box means shown while the scene stores hidden, hence the comparison with 0.
  Add_Bond_Spec(ftext::Trimmed_Both(l1), ftext::Trimmed_Both(l2), dmin, dmax, r, shown == 0, by_symbol == 1, nullptr);
  Fill_Bond_List();
}

// ---- propagation vectors (dialog 110)
std::string Kvector_Entry(int i, const std::array<float, 3>& k) {
  char buf[64];
  // Each component takes 7 columns with 3 decimals, so 0.5 becomes two blanks and 0.500. snprintf
  // cuts a longer text at the size of buf.
  std::snprintf(buf, sizeof buf, "%2d- %7.3f%7.3f%7.3f", i, k[0], k[1], k[2]);
  return Pad(buf, 80);
}

// Copies the selected vector into the three number fields. For the new-vector entry the fields are
// left alone, so what was typed there stays for Kvector_Insert.
void Kvector_Selection() {
  std::string t;
  const int k = Selected(110, 1113, &t);
  const auto& kv = Scene().Model.Kvectors;
  if (k > 0 && ftext::Trimmed_Both(t) != "-New k vector-" && k <= static_cast<int>(kv.size())) {
    for (int i = 0; i < 3; ++i) WDialogPutReal(1117 + i, kv[static_cast<std::size_t>(k) - 1][i], "(F10.4)");
  }
}

void Fill_Kvector_List() {
  const auto& kv = Scene().Model.Kvectors;
  std::vector<std::string> e;
  for (std::size_t i = 0; i < kv.size(); ++i) e.push_back(Kvector_Entry(static_cast<int>(i) + 1, kv[i]));
  e.push_back(Pad("-New k vector-", 80));
  WDialogSelect(110);
  WDialogPutMenu(1113, e, static_cast<int>(e.size()));
  if (!kv.empty()) Kvector_Selection();
}

void Kvector_Insert() {
  std::string t;
  const int k = Selected(110, 1113, &t);
  std::array<float, 3> v{};
  for (int i = 0; i < 3; ++i) WDialogGetReal(1117 + i, v[i]);
  auto& kv = Scene().Model.Kvectors;
  // The new-vector entry appends, any other valid position replaces that vector in place, so the
  // numbering of the others does not change.
  if (ftext::Trimmed_Both(t) == "-New k vector-") kv.push_back(v);
  else if (k >= 1 && k <= static_cast<int>(kv.size())) kv[static_cast<std::size_t>(k) - 1] = v;
  Fill_Kvector_List();
}

void Kvector_Delete() {
  std::string t;
  const int k = Selected(110, 1113, &t);
  auto& kv = Scene().Model.Kvectors;
  if (k > 0 && ftext::Trimmed_Both(t) != "-New k vector-" && k <= static_cast<int>(kv.size())) {
    kv.erase(kv.begin() + (k - 1));
    // The entries begin with their position, so after a deletion the whole menu is written again:
    // removing 2 of 3 makes the old 3 the new 2.
    Fill_Kvector_List();
  }
}

// ---- symmetry dialog (102)
void Symmetry_Rule() {
  const auto& g = Scene().Spg;
  WDialogSelect(102);
  const int n = g.Multiplicity;
  if (n > 0) {
    WGridRows(1012, n);
    for (int i = 0; i < n; ++i) {
      char lab[8];
      std::snprintf(lab, sizeof lab, "%3d", i + 1);
      WGridLabelRow(1012, i + 1, lab);
      // Rows are counted from 1 and the texts from 0. When there are fewer texts than the
      // multiplicity, the remaining rows are blank, which also clears what an earlier group left
      // there.
      WGridPutCellString(1012, 1, i + 1,
                         i < static_cast<int>(g.Operator_Texts.size())
                             ? ftext::Trimmed_Both(g.Operator_Texts[static_cast<std::size_t>(i)])
                             : "");
    }
    WDialogFieldState(1012, Field_Disabled);
    WDialogPutRadioButton(1009);
    const std::string hm = ftext::Trimmed_Both(g.HM_Symbol);
    // The entry field falls back on the Hall symbol when the group has no Hermann-Mauguin symbol,
    // so it is not left blank for a group known by the Hall symbol alone.
    WDialogPutString(1008, hm.empty() ? ftext::Trimmed_Both(g.Hall_Symbol) : hm);
    WDialogPutString(1061, ftext::Trimmed_Both(g.HM_Symbol));
    WDialogPutString(1057, ftext::Trimmed_Both(g.Hall_Symbol));
    WDialogPutString(1059, ftext::Trimmed_Both(g.CrystalSys));
  } else {
    WDialogPutString(1008, "--Non valid--");
    for (int f : {1061, 1057, 1059}) WDialogPutString(f, "-NA-");
    // Without a group one row remains, holding the identity operator.
    WGridRows(1012, 1);
    WGridPutCellString(1012, 1, 1, "X,Y,Z");
  }
}

// Makes the two ways of giving the symmetry exclusive: with button 1009 set, the symbol fields
// 1007 and 1008 are open and 1011 and the operator table 1012 are closed, otherwise the reverse.
void Symmetry_Enabling() {
  WDialogSelect(102);
  int r = 1;
  WDialogGetRadioButton(1009, r);
  const bool symbol = r == 1;
  WDialogFieldState(1007, symbol ? Field_Enabled : Field_Disabled);
  WDialogFieldState(1008, symbol ? Field_Enabled : Field_Disabled);
  WDialogFieldState(1011, symbol ? Field_Disabled : Field_Enabled);
  WDialogFieldState(1012, symbol ? Field_Disabled : Field_Enabled);
}

void Read_Box_Dialog() {
  WDialogSelect(103);
  float v[6] = {};
  // The order of these fields is the order of Set_Box's arguments. Refresh_All_Dialogs lists the
  // same numbers to write the limits, so the two lists have to stay alike.
  const int f[6] = {1015, 1017, 1019, 1021, 1023, 1025};
  for (int i = 0; i < 6; ++i) WDialogGetReal(f[i], v[i]);
  Set_Box(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void Main_Panel_Change() {
  WDialogSelect(101);
  int mode = 1, tick = 0;
  WDialogGetRadioButton(1002, mode);
  Viewer().Mouse_Mode = std::clamp(mode, 1, 3);
  WDialogGetCheckBox(1208, tick);
  // This runs on a change of any field of the main panel, so the timer is started or stopped only
  // when the tick itself changed. Starting it again on every call would put off the next reading.
  const bool was = Viewer().Read_Continuously;
  Viewer().Read_Continuously = tick == 1;
  if (Viewer().Read_Continuously && !was) {
    // A stamp left from an earlier spell of continuous reading must not count as the first of the
    // two equal ticks that Poll_Structure_File waits for.
    Viewer().Pending_Stamp.clear();
    Timer_Start(Reread_Timer, Reread_Period_Ms, true);
  } else if (!Viewer().Read_Continuously && was) {
    Timer_Stop(Reread_Timer);
  }
  Put_File_Field();
}

// Sends a changed field to the code of its dialog. Several cases select other dialogs on the way,
// so the main panel is selected again at the end.
void Handle_Field_Change(int dialog, int field) {
  switch (dialog) {
    case 101: Main_Panel_Change(); break;
    case 102: Symmetry_Enabling(); break;
    case 103: Read_Box_Dialog(); break;
    case 107: if (field == 1069) Show_Selected_Atom(); break;
    case 110: if (field == 1113) Kvector_Selection(); break;
    case 112: if (field == 1139) Show_Selected_Bond(); break;
    case 114:
      if (field == 1101 || field == 1103 || field == 1105 || field == 1107 || field == 1108 || (field >= 1124 && field <= 1126))
        Atom_Display_Change(field);
      break;
    case 117: {
      WDialogSelect(117);
      int v = 0;
      WDialogGetTrackbar(field, v);
      if (field == 1171) Set_Glyph_Quality(v);
      if (field == 1175) View().Shininess = v;
      // The three colour bars have consecutive numbers, so the index is the distance from the
      // first: 1182 gives 1, and a bar at 40 stores 0.4.
      if (field >= 1181 && field <= 1183) View().Specular_Colour[static_cast<std::size_t>(field - 1181)] = static_cast<float>(v) / 100.0f;
      Scene().Lists_Changed = true;
      break;
    }
    case 118: {
      // Lamp values go into the view alone, and Lists_Changed is not set here, unlike for the
      // quality and arrow dialogs.
      WDialogSelect(118);
      if (field >= 1189 && field <= 1191) {
        float v = 0;
        WDialogGetReal(field, v);
        View().Lamp_Position[static_cast<std::size_t>(field - 1189)] = v;
      }
      if (field >= 1196 && field <= 1198) {
        int v = 0;
        WDialogGetTrackbar(field, v);
        View().Lamp_Colour[static_cast<std::size_t>(field - 1196)] = static_cast<float>(v) / 100.0f;
      }
      break;
    }
    case 120: {
      WDialogSelect(120);
      int v = 0;
      WDialogGetTrackbar(field, v);
      if (field == 1202) Set_Arrow_Head_Length(v);
      if (field == 1203) Set_Arrow_Head_Radius(v);
      if (field == 1207) Set_Arrow_Shaft_Radius(v);
      Scene().Lists_Changed = true;
      break;
    }
    default: break;
  }
  WDialogSelect(101);
}

void Handle_Ok(int dialog) {
  switch (dialog) {
    case 101: Main_Panel_Change(); break;
    case 102: {
      Symmetry_Enabling();
      WDialogSelect(102);
      std::string symbol;
      WDialogGetString(1008, symbol);
      if (!ftext::Trimmed_Both(symbol).empty()) {
        std::string msg;
        // The model is touched only once the symbol has been accepted. Its generators and
        // operators are then emptied, since the symbol now defines the group, and the atoms are
        // expanded after the new group is in place.
        if (Set_Scene_Space_Group(ftext::Trimmed_Both(symbol).substr(0, 80), {}, false, msg)) {
          Scene().Model.Space_Group = ftext::Trimmed_Both(symbol);
          Scene().Model.Generators.clear();
          Scene().Model.Operators.clear();
          Reexpand_All_Atoms();
          Symmetry_Rule();
        } else {
          WDialogSelect(102);
          WDialogPutString(1008, "--Non valid--");
          for (int f : {1061, 1057, 1059}) WDialogPutString(f, "-NA-");
        }
        // The number of equivalent positions shown for the selected atom depends on the group, so
        // it is written again.
        Show_Selected_Atom();
      }
      break;
    }
    case 103: Read_Box_Dialog(); break;
    case 105: {
      WDialogSelect(105);
      float v[6] = {};
      // Lengths and angles sit on every second number: i = 0 to 2 reads 1029, 1031 and 1033, and i
      // = 3 reads 1035, the first angle.
      for (int i = 0; i < 6; ++i) WDialogGetReal(1029 + 2 * i, v[i]);
      if (!Set_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]})) Message(Bad_Cell_Message);
      break;
    }
    case 118:
      WDialogSelect(118);
      for (int i = 0; i < 3; ++i) WDialogGetReal(1189 + i, View().Lamp_Position[static_cast<std::size_t>(i)]);
      break;
    default: break;
  }
  WDialogSelect(101);
}

void Show_Dialog(int id) {
  WDialogSelect(id);
  WDialogShow(-1, -1, 0, Dlg_Semi_Modeless);
}

// ---- file commands
void Close_Editor() {
  Viewer_State& v = Viewer();
  if (v.Edit_Window > 0 && Window_Exists(v.Edit_Window)) WindowCloseChild(v.Edit_Window);
  v.Edit_Window = -1;
  v.Edit_Window_Open = false;
}

// The close box of a child window (a text window or a magnetic list) closes that window. A
// text saved in the edit window is read again, so that the scene is the file's and a later
// Save does not write the older scene over what was typed (a text that cannot be read is
// said, and the scene shown stays).
void Close_Child_Window(int win) {
  if (win == Viewer().Edit_Window) {
    Close_Editor();
    Viewer_State& v = Viewer();
    const std::string file = ftext::Trimmed_Both(v.Current_File);
    // The editor is already closed here, so its open flag no longer stands in the way of saving.
    // The reading keeps the current view, and an unchanged stamp means there is nothing to read.
    if (!file.empty() && File_Stamp(file) != v.Read_Stamp && Open_Structure_File(file, false, true)) {
      Read_Box_Dialog();
      Put_File_Field();
    }
    return;
  }
  if (Window_Exists(win)) WindowCloseChild(win);
}

// The scene as its file holds it when it was last read or written (the view left out).
std::string g_saved_scene;
void Mark_Scene_Saved() { g_saved_scene = Lmv_Text(Scene_Model()); }
// The comparison is between texts, so a change that has been put back by hand counts as no change,
// and turning the view does not count either.
bool Scene_Changed() { return Lmv_Text(Scene_Model()) != g_saved_scene; }

void Clear_Scene() {
  Reset_Box();
  Reset_Scene_Space_Group();
  Clear_Scene_Atoms();
  Clear_Bond_Specs();
  Clear_Poly_Specs();
  Clear_Mag_Atoms();
  Scene().Model = Lmv_Model{};
  // The fresh model takes over whether the scene still has a cell, so that the two agree after the
  // clearing.
  Scene().Model.Has_Cell = Scene().Cell.has_value();
}

void Command_Open() {
  std::string name = Viewer().Current_File;
  WSelectFile("Lumeno Input File (*.lmv or *.gmx))|*.lmv;*.gmx|", Sel_Must_Exist, name, "Open Lumeno files");
  if (Exit_Button() != Exit_Ok) return;
  // The name is taken over only after a successful reading; on failure the current file and its
  // scene stay together.
  if (Open_Structure_File(name, true, true)) {
    Viewer().Current_File = name;
    Refresh_All_Dialogs();
  }
}

void Command_Save_As() {
  std::string name = Viewer().Current_File;
  WSelectFile("Lumeno Input File|*.lmv;*.gmx|", Sel_Save, name, "Save Lumeno files");
  if (Exit_Button() != Exit_Ok) return;
  // A refused or failed save leaves the current name as it was, so later saves do not go to a file
  // that was not written.
  if (Save_Structure_File(name)) {
    Viewer().Current_File = name;
    Put_File_Field();
  }
}

void Command_Close() {
  Viewer_State& v = Viewer();
  if (ftext::Trimmed_Both(v.Current_File).empty()) return;
  WMessageBox(Box_Yes_No, Icon_Question, 1, "Do you want to save the changes ?", "Save");
  if (Exit_Button() == Exit_Ok) Save_Structure_File(v.Current_File);
  Clear_Scene();
  Close_Editor();
  // The scene is empty now: a later Save asks for a name instead of writing the empty scene
  // over the file just closed.
  v.Current_File.clear();
  // Continuous reading ends with the file it followed. The check box is cleared as well, because
  // Main_Panel_Change reads it and would otherwise start the timer again at the next change.
  if (v.Read_Continuously) {
    v.Read_Continuously = false;
    Timer_Stop(Reread_Timer);
    WDialogSelect(101);
    WDialogPutCheckBox(1208, 0);
  }
  Put_File_Field();
  Refresh_All_Dialogs();
  Mark_Scene_Saved();   // nothing is left to lose
}

void Command_Edit() {
  Viewer_State& v = Viewer();
  // There has to be a file, and one edit window at a time is allowed.
  if (ftext::Trimmed_Both(v.Current_File).empty() || v.Edit_Window_Open) return;
  int h = -1;
  WindowOpenChild(h, Window_Spec{.title = "Edition of file: " + ftext::Trimmed_Both(v.Current_File)});
  if (h <= 0) return;
  v.Editor_Window = h;
  v.Edit_Window = h;
  WindowSelect(h);
  WEditFile(ftext::Trimmed_Both(v.Current_File), Edit_Modeless);
  WindowSelect(0);
  // While this is set, Save_Structure_File refuses to write the current file. Close_Editor clears
  // it.
  v.Edit_Window_Open = true;
}

void Command_Magnetic_List() {
  // The listing goes through a private temporary file, removed once the text window holds
  // it, so that no file of the working folder is touched.
  std::error_code ec;
  // Random numbers in the name keep two running viewers from writing to the same listing.
  std::random_device rd;
  const auto tmp = std::filesystem::temp_directory_path(ec) /
                   ("lumeno-moments-" + std::to_string(rd()) + "-" + std::to_string(rd()) + ".txt");
  {
    // The stream is closed at the end of this block, so the text is in the file before the window
    // reads it.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << Magnetic_List_Text();
    if (!out) {
      Message(" Cannot write the magnetic list to " + tmp.string());
      std::filesystem::remove(tmp, ec);
      return;
    }
  }
  int h = -1;
  WindowOpenChild(h, Window_Spec{.title = "Lumeno Magnetic list"});
  if (h > 0) {
    Viewer().Editor_Window = h;
    WindowSelect(h);
    WEditFile(tmp.string(), Edit_Modeless | Edit_Read_Only);
    WindowSelect(0);
  }
  std::filesystem::remove(tmp, ec);
}

// Draws the scene once more into a bitmap of 600 by 480 and saves that, so the picture does not
// depend on the size of the window. A name without an extension gets .bmp.
void Command_Export() {
  std::string name = Viewer().Current_File;
  WSelectFile("Bitmap file|*.bmp|", Sel_Save, name, "Save as Bitmap");
  if (Exit_Button() == Exit_Ok && Viewer().Gl_Ready) {
    if (std::filesystem::path(name).extension().empty()) name += ".bmp";
    int bitmap = -1;
    WBitmapCreate(bitmap, 600, 480);
    bool ok = bitmap > 0 && WglSelect(Wgl_Bitmap, bitmap);
    if (ok) {
      // The picture is drawn into the bitmap before it is saved.
      const int w = View().View_Width, h = View().View_Height;
      // The drawing follows the size held in the view, which is set to that of the bitmap for this
      // one frame and put back after it.
      View().View_Width = 600;
      View().View_Height = 480;
      Render_Frame();
      ok = WglSwapBuffers();
      View().View_Width = w;
      View().View_Height = h;
      // Saving works on the selected graphics target, so the earlier target is noted first and
      // selected again afterwards.
      const int kind = Selected_Target_Kind(), id = Selected_Target_Id();
      IGrSelect(Target_Bitmap, bitmap);
      ok = ok && IGrSaveImage(name);
      IGrSelect(kind, id);
    }
    if (bitmap > 0) WBitmapDestroy(bitmap);
    if (!ok) Message(" The picture could not be saved to " + name);
  }
  WDialogSelect(101);
  // Runs after a cancelled or failed export too, so that OpenGL draws into the field of the main
  // panel again.
  WglSelect(Wgl_Release);
  WglSelect(Wgl_Control, 1001, 2);
}

void Pick_Colour(Colour4& c) {
  // Red goes into the highest byte and blue into the lowest: (1, 0.5, 0) is packed as 0xFF7F00.
  int rgb = (static_cast<int>(c[0] * 255) << 16) | (static_cast<int>(c[1] * 255) << 8) | static_cast<int>(c[2] * 255);
  WSelectColour(rgb);
  // Cancelling leaves both the colour and the drawing lists as they were.
  if (Exit_Button() != Exit_Ok) return;
  c = {static_cast<float>((rgb >> 16) & 0xFF) / 256.0f, static_cast<float>((rgb >> 8) & 0xFF) / 256.0f,
       static_cast<float>(rgb & 0xFF) / 256.0f, 1.0f};
  Scene().Lists_Changed = true;
}

void Command_Help() {
  const Viewer_State& v = Viewer();
  // The help page is looked for under the suite folder, so without that folder the command does
  // nothing.
  if (ftext::Trimmed_Both(v.Suite_Folder).empty()) return;
  WHelpFile(ftext::Trimmed_Both(v.Suite_Folder) + v.Dir_Separator + "Html" + v.Dir_Separator + "lumeno.html");
}

}  // namespace

void Poll_Structure_File() {
  Viewer_State& v = Viewer();
  if (!v.Read_Continuously || ftext::Trimmed_Both(v.Current_File).empty()) return;
  const std::string stamp = File_Stamp(v.Current_File);
  // A missing file, or one with the stamp last read, drops the waiting stamp, so the next change
  // has to hold for two ticks from the start.
  if (stamp.empty() || stamp == v.Read_Stamp) {
    v.Pending_Stamp.clear();
    return;
  }
  // The file changed: read it once it has kept the same size and time for one tick, so
  // that a file still being written is not read half way.
  if (stamp != v.Pending_Stamp) {
    v.Pending_Stamp = stamp;
    return;
  }
  if (Open_Structure_File(v.Current_File, false, false)) {
    // The limits standing in the box dialog are applied again after the reading, so the user's box
    // holds over what the reading left.
    Read_Box_Dialog();
  }
  // Set after a failed reading too, so a file that cannot be read is tried once for each change
  // and not at every tick. The stamp was taken before the reading, so a write during it still
  // shows as a change.
  v.Read_Stamp = stamp;
  v.Pending_Stamp.clear();
  Put_File_Field();
}

namespace {

// ---- mouse
void Mouse_Down(const Win_Message& m) {
  Viewer_State& v = Viewer();
  if (v.Gl_Ready) Set_Coarse_Quality();
  v.Track_Start = Trackball_Vector(m.x, m.y, View().View_Width, View().View_Height);
  v.Last_Mouse_X = m.x;
  v.Last_Mouse_Y = m.y;
  v.Dragging = true;
}

// Turns, zooms or shifts the view by what changed since the last move, in modes 1, 2 and 3. Moves
// without a pressed button are ignored.
void Mouse_Move(const Win_Message& m) {
  Viewer_State& v = Viewer();
  if (!v.Dragging) return;
  if (v.Mouse_Mode == 1) {
    v.Track_Current = Trackball_Vector(m.x, m.y, View().View_Width, View().View_Height);
    const Quaternion r = Trackball_Rotation(v.Track_Start, v.Track_Current);
    // The new turn stands on the left, so it acts after the rotation reached so far and follows
    // the screen's axes, not those of the structure.
    v.View_Quaternion = Quaternion_Product(r, v.View_Quaternion);
    View().View_Matrix = Quaternion_To_Matrix(v.View_Quaternion);
    // Each move starts where the last one ended; keeping the first point would apply the early
    // part of the drag again and again.
    v.Track_Start = v.Track_Current;
  } else if (v.Mouse_Mode == 2) {
    // The factor is applied for each move, whatever its length: ten moves down the window give
    // 1.05 to the tenth power, about 1.63.
    View().View_Zoom *= m.y > v.Last_Mouse_Y ? 1.05f : 0.95f;
    v.Last_Mouse_Y = m.y;
  } else {
    View().View_Translation[0] += m.x - v.Last_Mouse_X;
    // Window rows count downwards while the shift counts upwards, hence the reversed difference.
    View().View_Translation[1] += v.Last_Mouse_Y - m.y;
    v.Last_Mouse_X = m.x;
    v.Last_Mouse_Y = m.y;
  }
}

void Mouse_Up() {
  Viewer().Dragging = false;
  if (Viewer().Gl_Ready) Set_Full_Quality();
}

// ---- commands of the menu and the tool bars; false for Exit
bool Command(int id) {
  Scene_State& s = Scene();
  switch (id) {
    case 40003: case 40117: Command_Open(); break;
    case 40006: Command_Close(); break;
    case 40004: case 40119:
      if (!ftext::Trimmed_Both(Viewer().Current_File).empty()) Save_Structure_File(Viewer().Current_File);
      else Command_Save_As();
      break;
    case 40005: case 40120: Command_Save_As(); break;
    case 40028: Command_Export(); break;
    case 40007: return !Leave_Scene();
    case 40118:
      if (!ftext::Trimmed_Both(Viewer().Current_File).empty()) {
        Open_Structure_File(Viewer().Current_File, false, true);
        // The dialogs are filled whether or not the reading succeeded, so that they show the scene
        // as it now is.
        Refresh_All_Dialogs();
      }
      break;
    case 40121: Command_Edit(); break;
    case 40013: Show_Dialog(102); break;
    case 40021: Show_Dialog(105); break;
    case 40015:
      Show_Dialog(107);
      WDialogSelect(114);
      WDialogSpinnerStep(1103, 0.1, 0.5);
      break;
    case 40016:
      Show_Dialog(112);
      WDialogSelect(116);
      WDialogSpinnerStep(1156, 0.1, 0.3);
      break;
    case 40012: Show_Dialog(110); break;
    case 40019: Show_Dialog(111); break;
    case 40017: Command_Magnetic_List(); break;
    case 40029: Show_Dialog(117); break;
    case 40026: Show_Dialog(118); break;
    case 40025:
      Show_Dialog(103);
      // These fields belong to dialog 103, which Show_Dialog has just selected. The atom and bond
      // cases select another dialog first because their spinners are on a page of their own.
      for (int f : {1015, 1017, 1019, 1021, 1023, 1025}) WDialogSpinnerStep(f, 0.1, 0.5);
      break;
    case 40023: Show_Dialog(106); break;
    case 40014: Show_Dialog(120); break;
    case 40024: Command_Help(); break;
    case 40009: WDialogSelect(108); WDialogShow(-1, -1, 0, Dlg_Modal); break;
    case 40108: Pick_Colour(s.Background); break;
    // The cell is optional, so these commands test it first; without a cell they do nothing.
    case 40103: if (s.Cell) s.Cell->Hidden = true; break;
    case 40104: if (s.Cell) { s.Cell->Hidden = false; s.Cell->Multiple = false; } break;
    case 40102: if (s.Cell) { s.Cell->Hidden = false; s.Cell->Multiple = true; } break;
    case 40101: if (s.Cell) Pick_Colour(s.Cell->Cell_Colour); break;
    case 40107: if (s.Cell) s.Axes.Hidden = true; break;
    case 40105: if (s.Cell) s.Axes.Hidden = false; break;
    case 40106: Set_Atoms_Hidden(true); Show_Selected_Atom(); break;
    case 40110: Set_Atoms_Hidden(false); Show_Selected_Atom(); break;
    case 40116: Set_Hydrogens_Hidden(false); Show_Selected_Atom(); break;
    case 40111: Set_Hydrogens_Hidden(true); Show_Selected_Atom(); break;
    case 40109: Set_Bonds_Hidden(true); Show_Selected_Bond(); break;
    case 40112: Set_Bonds_Hidden(false); Show_Selected_Bond(); break;
    case 40114: Set_Moments_Hidden(true); break;
    case 40113: Set_Moments_Hidden(false); break;
    default: break;   // New, Polyhedra, Magnetic atoms and the new-file button do nothing
  }
  WDialogSelect(101);
  return true;
}

// Buttons 1, 2 and 9 mean OK, close and help in whichever dialog they are pressed. The numbers of
// list buttons are tied to their dialog by a test.
void Push_Button(int dialog, int button) {
  switch (button) {
    case 9: Command_Help(); break;
    case 1005: if (dialog == 101) View().View_Translation = {0, 0}; break;
    case 2: WDialogSelect(dialog); WDialogHide(); break;
    case 1: Handle_Ok(dialog); break;
    case 1070: if (dialog == 107) Atom_Insert(); break;
    case 1071:
      if (dialog == 107) {
        const int k = Selected(107, 1069);
        // Position 0 means nothing is selected. The new-atom entry lies one past the last atom,
        // and Delete_Scene_Atom ignores it by its range test.
        if (k != 0) Delete_Scene_Atom(k);
        Fill_Atom_List();
      }
      break;
    case 1120: if (dialog == 110) Kvector_Insert(); break;
    case 1112: if (dialog == 110) Kvector_Delete(); break;
    case 1142: if (dialog == 112) Bond_Insert(); break;
    case 1140:
      if (dialog == 112) {
        const int k = Selected(112, 1139);
        if (k != 0) Delete_Bond_Spec(k);
        Fill_Bond_List();
      }
      break;
    default: break;
  }
  WDialogSelect(101);
}

}  // namespace

// Holds the one viewer state of the program, built at the first call and shared by all callers.
Viewer_State& Viewer() {
  static Viewer_State v;
  return v;
}

std::string Command_Line_File(const std::string& argument) {
  std::string n = argument;
  while (!n.empty() && n.back() == ' ') n.pop_back();
  // Trailing blanks went first, so a closing quote is now the last character. Quotes become blanks
  // and are trimmed away: "my cell" in quotes ends as my cell.lmv.
  if (!n.empty() && n.front() == '"') n.front() = ' ';
  if (!n.empty() && n.back() == '"') n.back() = ' ';
  n = ftext::Trimmed_Both(n);
  const std::string u = ftext::Upper(n);
  if (!n.empty() && u.find(".LMV") == std::string::npos && u.find(".GMX") == std::string::npos) n += ".lmv";
  return n;
}

// Lays a window point on a unit half sphere facing the user, so that two points define a turn. In
// a view of 600 by 480, the point (300, 120) gives (0, 0.5, 0.866). Points outside the unit circle
// are drawn back to its rim with depth 0, so the result has unit length in both cases.
Vec3 Trackball_Vector(int x, int y, int w, int h) {
  const float W = static_cast<float>(std::max(1, w)), H = static_cast<float>(std::max(1, h));
  const float bx = x < 0 ? -1.0f : x > w ? 1.0f : (2.0f * static_cast<float>(x) - W) / W;
  const float by = y < 0 ? 1.0f : y > h ? -1.0f : (H - 2.0f * static_cast<float>(y)) / H;
  const float e = std::sqrt(bx * bx + by * by);
  if (e > 1) return {bx / e, by / e, 0};
  return {bx, by, std::sqrt(1 - e * e)};
}

void Set_Atoms_Hidden(bool h) {
  for (auto& a : Scene().Atoms) a.Hidden = h;
  Scene().Lists_Changed = true;
}
void Set_Hydrogens_Hidden(bool h) {
  for (auto& a : Scene().Atoms) {
    // Padding to two characters sets hydrogen and deuterium apart from symbols that merely begin
    // with the same letter, such as He or Dy.
    const std::string s = Pad(a.Symbol, 2);
    if (s == "H " || s == "D ") a.Hidden = h;
  }
  Scene().Lists_Changed = true;
}
void Set_Bonds_Hidden(bool h) {
  for (auto& b : Scene().Bonds) b.Hidden = h;
  Scene().Lists_Changed = true;
}
void Set_Moments_Hidden(bool h) {
  for (auto& m : Scene().Mags) m.Hidden = h;
  Scene().Lists_Changed = true;
}
// Takes the 1-based position of the menu and ignores one out of range. The atoms after it move
// down by one, so the caller fills the menu again.
void Delete_Scene_Atom(int n) {
  auto& a = Scene().Atoms;
  if (n < 1 || n > static_cast<int>(a.size())) return;
  a.erase(a.begin() + (n - 1));
  Scene().Lists_Changed = true;
}
void Delete_Bond_Spec(int n) {
  auto& b = Scene().Bonds;
  if (n < 1 || n > static_cast<int>(b.size())) return;
  b.erase(b.begin() + (n - 1));
  Scene().Lists_Changed = true;
}

// Reads a file into the scene and reports whether that worked. The caller sets Current_File
// itself. With interactive false the messages are left out, as the timer would otherwise bring
// them up again and again.
bool Open_Structure_File(const std::string& file, bool take_view, bool interactive) {
  // The reading that counts starts from the scene's present model and cell, while the trial one
  // below starts from an empty model. Only the empty one shows what the file itself gives.
  Lmv_Model model = Scene().Model;
  model.Has_Cell = Scene().Cell.has_value();
  if (Scene().Cell) {
    const auto& c = *Scene().Cell;
    model.Cell = {c.Cell_Length[0], c.Cell_Length[1], c.Cell_Length[2], c.Cell_Angle[0], c.Cell_Angle[1], c.Cell_Angle[2]};
  }
  std::string msg;
  // A file that gives neither a cell nor an atom, read on its own, is no structure file
  // (another kind of file, or text): it is refused, and the structure shown stays.
  Lmv_Model alone;
  if (Read_Lmv_File(file, alone, msg) && !alone.Has_Cell && alone.Atoms.empty() && alone.Mag_Atoms.empty() &&
      alone.Bonds.empty())
    msg = "No structure in " + file + ": it has no CELL, ATOM or MATOM line";
  // A message from the trial reading, or the refusal above, stops here before the scene is loaded.
  // Otherwise the file is read again over the present model and then loaded.
  if (!msg.empty() || !Read_Lmv_File(file, model, msg) || !Load_Scene(model, take_view, msg)) {
    if (interactive) Message(!msg.empty() && msg[0] == ' ' ? msg : " " + msg);
    return false;
  }
  if (interactive && !Scene().Warning.empty()) Message(" " + Scene().Warning, Icon_Information);
  // The lines whose values the file does not give, and what was taken instead.
  if (interactive && !model.Notes.empty()) {
    std::string said;
    // Each note goes on its own line with a leading blank and the file name behind it.
    for (const std::string& n : model.Notes) said += (said.empty() ? " " : "\n ") + n + " (" + file + ")";
    Message(said, Icon_Information);
  }
  if (take_view) {
    // The quaternion and the matrix are set together, because Mouse_Move goes on from the
    // quaternion and writes the matrix from it. Readings that do not take the view leave the
    // user's rotation alone.
    Viewer().View_Quaternion = model.View;
    View().View_Matrix = Quaternion_To_Matrix(model.View);
  }
  Viewer().Read_Stamp = File_Stamp(file);
  Mark_Scene_Saved();
  return true;
}

// Before the program ends: changes of the scene saved, dropped, or the program kept (false)
// when the user cancels or the save does not happen.
bool Leave_Scene() {
  const std::string file = ftext::Trimmed_Both(Viewer().Current_File);
  return gemlat::Leave_Changed_Form(Scene_Changed(), "structure", file, "Lumeno", [&file] {
    if (file.empty()) Command_Save_As();
    else Save_Structure_File(file);
    // Success is judged by the scene and not by the save call, so a cancelled Save As also counts
    // as not saved.
    return !Scene_Changed();
  });
}

bool Save_Structure_File(const std::string& file) {
  const Viewer_State& v = Viewer();
  // The scene is not written over a file whose text is open in the edit window. Saving under
  // another name is still allowed.
  if (v.Edit_Window_Open && ftext::Trimmed_Both(file) == ftext::Trimmed_Both(v.Current_File)) {
    Message(" The file is being edited! Please close the file before saving!");
    return false;
  }
  Lmv_Model m = Scene_Model();
  // The rotation is kept by the viewer and not by the scene, so it is added to the model just
  // before writing.
  m.View = v.View_Quaternion;
  std::string msg;
  if (!Write_Lmv_File(ftext::Trimmed_Both(file), m, msg)) {
    Message(!msg.empty() && msg[0] == ' ' ? msg : " " + msg);
    return false;
  }
  // Notes the program's own write as already read, so that neither the timer nor closing the
  // editor takes it for a change from outside.
  if (ftext::Trimmed_Both(file) == ftext::Trimmed_Both(v.Current_File))
    Viewer().Read_Stamp = File_Stamp(ftext::Trimmed_Both(file));
  Mark_Scene_Saved();
  return true;
}

// Writes the whole state into the dialogs, from the scene, the view and the arrow and sphere
// settings. It is needed after a file is opened, since OK in a dialog reads the fields back and
// would apply old values.
void Refresh_All_Dialogs() {
  const Scene_State& s = Scene();
  Put_File_Field();
  Symmetry_Rule();
  if (s.Cell) {
    WDialogSelect(105);
    for (int i = 0; i < 3; ++i) {
      WDialogPutReal(1029 + 2 * i, s.Cell->Cell_Length[static_cast<std::size_t>(i)], "(F10.4)");
      WDialogPutReal(1035 + 2 * i, s.Cell->Cell_Angle[static_cast<std::size_t>(i)], "(F10.4)");
    }
  }
  WDialogSelect(103);
  const int bf[6] = {1015, 1017, 1019, 1021, 1023, 1025};
  for (int i = 0; i < 6; ++i) WDialogPutReal(bf[i], s.Box_Limits[static_cast<std::size_t>(i)], "(F7.2)");
  Fill_Atom_List();
  Fill_Bond_List();
  const std::string letters = "PABCIRF";
  const std::size_t l = letters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(s.Model.Mag_Lattice))));
  if (l != std::string::npos) {
    WDialogSelect(110);
    WDialogPutOption(1110, static_cast<int>(l) + 1);
  }
  Fill_Kvector_List();
  const Glyph_Parameters& g = Glyphs();
  WDialogSelect(117);
  WDialogPutTrackbar(1171, g.Sphere_Slices);
  WDialogPutTrackbar(1175, View().Shininess);
  for (int i = 0; i < 3; ++i) WDialogPutTrackbar(1181 + i, static_cast<int>(100 * View().Specular_Colour[static_cast<std::size_t>(i)]));
  WDialogSelect(118);
  for (int i = 0; i < 3; ++i) {
    WDialogPutReal(1189 + i, View().Lamp_Position[static_cast<std::size_t>(i)], "(F8.2)");
    WDialogPutTrackbar(1196 + i, static_cast<int>(100 * View().Lamp_Colour[static_cast<std::size_t>(i)]));
  }
  WDialogSelect(120);
  // The bar shows the length of the head while the state holds that of the shaft, as a part of 1:
  // a shaft of 0.75 puts the bar at 25.
  WDialogPutTrackbar(1202, static_cast<int>(100 * (1 - g.Arrow_Shaft_Length)));
  WDialogPutTrackbar(1203, static_cast<int>(100 * g.Arrow_Head_Radius));
  WDialogPutTrackbar(1207, static_cast<int>(100 * g.Arrow_Shaft_Radius));
  WDialogSelect(101);
}

// While the atoms dialog is on the screen, the atom selected in it is marked in the view.
void Mark_Selected_Atom() {
  std::optional<Vec3>& mark = Scene().Marked_Point;
  // Cleared for every frame, so the mark goes away when the dialog is closed or the new-atom entry
  // is selected.
  mark.reset();
  if (!Dialog_Shown(107)) return;
  const int k = Selected(107, 1069);
  if (const Scene_Atom_Type* a = Atom_Node(k)) mark = a->Position;
}

void Draw_Frame() {
  if (!Viewer().Gl_Ready) return;
  Mark_Selected_Atom();
  // Marking the atom may have left dialog 107 selected, while the drawing field belongs to 101.
  WDialogSelect(101);
  if (!WglSelect(Wgl_Control, 1001, 2)) return;
  // The size is taken from the target at each frame, so the view follows the field even when no
  // resize message came first.
  Wgl_Target_Size(View().View_Width, View().View_Height);
  Render_Frame();
  WglSwapBuffers();
  ++Viewer().Frames_Drawn;
}

int Run_Lumeno() {
  Viewer_State& v = Viewer();
  // The state is static and would outlast a run, so each call starts from a fresh one.
  v = Viewer_State{};
  v.Current_File = Argument_Count() >= 1 ? Command_Line_File(Argument(1)) : std::string();
  Kit_Init();
  Reset_Scene();
  View() = View_State{};
  Forget_GL_Lists();
  v.Dir_Separator = Os_Separator();
  v.Suite_Folder = IOsVariable("RIVANO");
  Register_Viewer_Resources();
  WindowOpen(Window_Spec{.title = "Lumeno Ver-2.0", .menu = 30001, .dialog = 101});
  WMenuToolbar(30102, 1);
  WMenuToolbar(30101, 2);
  for (int d : {102, 103, 105, 108, 106, 107, 112, 110, 111, 117, 118, 120}) WDialogLoad(d);
  // The dialogs must be loaded before they are filled. The scene is then marked as saved, so
  // leaving an untouched program asks nothing.
  Refresh_All_Dialogs();
  Mark_Scene_Saved();
  Message_Enable(Msg_Mouse_Move, true);
  Message_Enable(Msg_Mouse_Up, true);
  Message_Enable(Msg_Field_Changed, true);
  // Without OpenGL the program goes on with its dialogs: Draw_Frame returns at once, and the mouse
  // handlers skip the change of quality.
  v.Gl_Ready = WglSelect(Wgl_Control, 1001, 2);
  if (v.Gl_Ready) Init_GL_Scene();
  else Message(" OpenGL is not available: " + Wgl_Message() + ". The scene is not drawn.");
  if (!ftext::Trimmed_Both(v.Current_File).empty()) {
    Open_Structure_File(v.Current_File, true, true);
    Refresh_All_Dialogs();
  }
  // No splash stands over the window (the suite has no picture for one): the structure is
  // drawn at once.
  Measure_View();
  Draw_Frame();
  for (;;) {
    int kind = 0;
    Win_Message m;
    WMessage(kind, m);
    bool go_on = true;
    switch (kind) {
      case Msg_Menu_Select: go_on = Command(m.value1); break;
      case Msg_Push_Button: Push_Button(m.win, m.value1); break;
      case Msg_Mouse_Down: Mouse_Down(m); break;
      case Msg_Mouse_Up: Mouse_Up(); break;
      case Msg_Mouse_Move: Mouse_Move(m); break;
      case Msg_Expose: case Msg_Resize: Measure_View(); break;
      case Msg_Close_Request:
        // Window 0 is the main one and ends the program if Leave_Scene agrees; 1 to 99 are child
        // windows and numbers above 100 are dialogs.
        if (m.win == 0) go_on = !Leave_Scene();
        else if (m.win > 0 && m.win < 100) Close_Child_Window(m.win);
        else if (m.win > 100 && Dialog_Loaded(m.win)) Push_Button(m.win, 2);   // a dialog's close box: as Cancel
        break;
      case Msg_Field_Changed: Handle_Field_Change(m.win, m.value1); break;
      case Msg_Timer: if (m.value1 == Reread_Timer) Poll_Structure_File(); break;
      default: break;
    }
    // Leaving comes before the drawing, so no frame is drawn after the user has agreed to end.
    if (!go_on) break;
    Draw_Frame();
  }
  Timer_Stop(Reread_Timer);
  WglSelect(Wgl_Release);
  WindowClose();
  return 0;
}

}  // namespace lumeno
