/*
 * Runs a one-window calculator for magnetic space groups as a loop that turns button pushes into
 * actions. An action reads its dialog fields, calls the library or a listing function and hands
 * the text to Show, which stores and displays it; Log can then add that same text to Magdot.txt.
 * The shared state g carries the group set by Go and the cell set by Metrics from one push to the
 * next, so the operators and orbit actions work on the group of an earlier Go. The database is
 * read before the loop starts and freed after it ends.
 */
#include "tools/torvane/torvane_window.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <algorithm>

#include "lib/cell/cell_reduction.h"
#include "lib/cell/cell_types.h"
#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_database_reports.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/magnetic_sites.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "platform/kit/message_windows.h"
#include "lib/text/text_utilities.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "tools/symcalc/cell_metrics_report.h"
#include "tools/torvane/torvane_listings.h"
#include "platform/os/os.h"

namespace torvane {

using namespace symcalc;

namespace {

// Used in three places that must agree: the first text of the setting field, the fallback when
// Metrics finds that field blank, and the text Full_Info compares with.
constexpr const char* kStandard = "a,b,c;0,0,0";
constexpr const char* kLogFile = "Magdot.txt";
constexpr int kMaxOrbit = 800;

// Holds what outlives a single button push. log_not_created stays true until the log box is first
// ticked, while log_open follows the box; with two flags, unticking and ticking again continues
// the same log instead of starting a new heading.
struct State {
  gemlat::Magnetic_Space_Group_Type group;
  gemlat::Cell_Type cell;
  std::string output;
  bool log_not_created = true;
  bool log_open = false;
  std::string log;   // what Magdot.txt holds; the file is replaced whole at every record
};
State g;

std::string Field(int id, std::size_t n) { return Dialog_Field(id, n); }

// The cut text is what gets stored, so the window, Output_Text and the log agree. It writes to
// field 1036 of the selected dialog, which must therefore be 102.
void Show(std::string text) {
  g.output = Cut_Output(std::move(text));
  kit::WDialogPutString(1036, g.output);
}

// A failed write drops log_open but keeps g.log. If the box is still ticked, Update_Log_State
// raises the flag again at the next message, and the next Log writes the whole text, including the
// record that failed.
void Write_Log_File() {
  if (!osys::Write_File_Atomically(kLogFile, g.log)) {
    gemlat::Error_Message(std::string("The log file ") + kLogFile + " cannot be written");
    g.log_open = false;
  }
}

// Compares the box with the two flags and acts only on a difference, so it can run after each
// message at little cost. The heading is written once per run.
void Update_Log_State() {
  int checked = 0;
  kit::WDialogGetCheckBox(1027, checked);
  if (checked && g.log_not_created) {
    const std::string rule = "  " + std::string(45, '-');
    g.log = rule + "\n        Output of the program Torvane\n     (Version: 1.0, December 2016, Rivano)\n" + rule + "\n\n";
    // Set before the write, because Write_Log_File clears it again on failure.
    g.log_open = true;
    g.log_not_created = false;
    Write_Log_File();
  } else if (checked && !g.log_open) {
    g.log_open = true;   // checked again: the listings go on into the same file
  } else if (!checked && g.log_open) {
    g.log_open = false;
  }
}

// Takes its text from g.output, so Show has to come first.
void Log() {
  if (!g.log_open) return;
  g.log += ftext::Trimmed(g.output) + "\n";
  Write_Log_File();
}

// The cut comes before the trim, so leading blanks count towards n: three blanks followed by
// "Wrong symbol" with n = 8 give "Wrong".
std::string Trimmed_Message(const std::string& m, std::size_t n) {
  return ftext::Trimmed_Both(m.substr(0, std::min(m.size(), n)));
}

void Put_Group_Fields() {
  const gemlat::Magnetic_Space_Group_Type& m = g.group;
  kit::WDialogPutInteger(1011, m.Shubnikov_Number);
  kit::WDialogPutString(1059, ftext::Trimmed_Both(m.BNS_Number));
  kit::WDialogPutString(1017, ftext::Trimmed_Both(m.BNS_Symbol));
  kit::WDialogPutString(1030, ftext::Trimmed_Both(m.Mag_Point_Group));
  kit::WDialogPutString(1023, ftext::Trimmed_Both(m.Trn_To_Standard));
  kit::WDialogPutString(1021, ftext::Trimmed_Both(m.OG_Symbol));
  kit::WDialogPutString(1005, ftext::Trimmed_Both(m.Crystal_System));
  kit::WDialogPutString(1024, ftext::Trimmed_Both(m.Lattice_Kind));
  kit::WDialogPutInteger(1025, m.Multip);
  kit::WDialogPutString(1028, ftext::Trimmed_Both(m.Centre_Text));
}

// Looks up the typed symbol or number and makes the result the current group. After a failed
// lookup the fields, summary and log record are those of the group held before.
void Go() {
  const std::string symbol = Field(1001, 40);
  if (ftext::Trimmed_Both(symbol).empty()) {
    gemlat::Error_Message("The symbol or the number of a group must be given");
    return;
  }
  // Inner blanks go too, so "a, b, c; 0,0,0" is passed on as "a,b,c;0,0,0".
  const std::string setting = gemlat::Remove_Blanks(Field(1043, 90));
  // The lookup fills a separate object, so a refused symbol cannot leave g.group half changed.
  gemlat::Magnetic_Space_Group_Type trial;
  // Cleared first so that the test of Mag_Error below speaks of this lookup and not of an earlier
  // one.
  gemlat::Reset_Magnetic_Error();
  gemlat::Set_Shubnikov_Group(ftext::Trimmed_Both(symbol), ftext::Trimmed_Both(setting), trial, nullptr, nullptr, true);
  if (gemlat::Mag_Error)
    gemlat::Error_Message(Trimmed_Message(gemlat::Mag_Error_Message, 150));
  else
    g.group = std::move(trial);
  Put_Group_Fields();
  Show(Magnetic_Group_Summary(g.group));
  Log();
}

// Works from the number in field 1011, not from g.group, so a number typed there is reported
// without a Go. The library writes its report to a scratch unit, which is rewound, read back and
// joined into one text for Show.
void Full_Info() {
  int number = 0;
  kit::WDialogGetInteger(1011, number);
  if (number < 1 || number > gemlat::Mag_Db_Num_Groups) {
    gemlat::Error_Message("Bad Magnetic Space Group Number");
    return;
  }
  int og_box = 0;
  kit::WDialogGetCheckBox(1054, og_box);
  const std::string setting = Field(1043, 90);
  const std::string og = "OG";
  constexpr int unit = 1;
  // From here on, each way out has to close the unit, since the same number 1 is opened again at
  // the next push.
  if (units::Open(unit, "", {.status = "scratch"}) != 0) {
    gemlat::Error_Message("No scratch file for the report: " + units::Last_Message());
    return;
  }
  // the setting as typed, blanks kept: only the plain standard text is the standard setting
  if (ftext::Trimmed_Both(setting) == kStandard) {
    // The null pointers stand for no change of setting. "a, b, c;0,0,0" does not come here: its
    // inner blanks make it differ from kStandard, so it goes through the transformation below.
    gemlat::write_magnetic_data(number, &unit, nullptr, nullptr, nullptr, og_box ? &og : nullptr);
  } else {
    gemlat::Mat3f m{};
    gemlat::Vec3f o{};
    gemlat::Get_Setting_Transformation(ftext::Trimmed_Both(setting), m, o);
    if (gemlat::Strings_Error) {
      gemlat::Error_Message(ftext::Trimmed_Both(gemlat::Strings_Error_Message));
      units::Close(unit);
      return;
    }
    const bool direct = true;
    gemlat::write_magnetic_data(number, &unit, &m, &o, &direct, og_box ? &og : nullptr);
  }
  std::string t = Full_Information_Heading(number);
  // The unit stands at its end after writing; without the rewind nothing would be read back.
  units::Rewind(unit);
  std::vector<std::string> records;
  if (units::Read_Records_To_End(unit, records) != 0) {
    // A report that cannot be read back whole is not shown cut.
    gemlat::Error_Message("The report cannot be read back: " + units::Last_Message());
    units::Close(unit);
    return;
  }
  for (std::string& rec : records) {
    // Longer records are cut to 180 characters, before the trim and the line end are applied.
    if (rec.size() > 180) rec.resize(180);
    t += ftext::Trimmed(rec) + "\r\n";
    // Stops once the limit is passed, so t can exceed it by part of a record; Show makes the final
    // cut.
    if (t.size() > Max_Output_Text) break;
  }
  Show(std::move(t));
  units::Close(unit);
  Log();
}

// Returns whether a listing was shown, so that a caller can skip Log after an error.
bool Families(bool og) {
  const std::string symbol = Field(1001, 40);
  if (ftext::Trimmed_Both(symbol).empty()) {
    gemlat::Error_Message("The symbol of a Crystallographic Space Group must be given!");
    return false;
  }
  Show(Magnetic_Families_Listing(symbol, og));
  return true;
}

// Asks for a crystal system and a group type in modal dialog 103, then lists the matching groups.
void Groups() {
  kit::WDialogLoad(103);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
  int system = 1, type = 1;
  kit::WDialogGetRadioButton(1029, system);
  kit::WDialogGetRadioButton(1044, type);
  // The radio buttons are read while 103 is still selected; 102 must be selected again before Show
  // writes to its output field.
  kit::WDialogSelect(102);
  // The ranges match the seven system buttons and five type buttons of dialog 103, where type 1 is
  // "All".
  Show(Magnetic_Groups_Listing(std::clamp(system, 1, 7), std::clamp(type, 1, 5)));
}

// Needs six numbers: three coordinates, then three moment components.
bool Orbit() {
  std::vector<float> v;
  if (!Read_Reals(Field(1042, 90), 6, v)) {
    gemlat::Error_Message("The coordinates in (x,y,z)-field are not correct!");
    return false;
  }
  const gemlat::Vec3f x{v[0], v[1], v[2]};
  gemlat::Vec3f moment{v[3], v[4], v[5]};
  int np = 1;
  gemlat::Vec3f codes{1.0f, 2.0f, 3.0f};
  int mult = 0;
  std::vector<gemlat::Vec3f> pos, mom;
  // Without a group of positive multiplicity the calls are skipped, mult stays 0 and the listing
  // gets empty vectors.
  if (g.group.Multip > 0) {
    gemlat::Get_Magnetic_Site_Codes(x, moment, g.group, np, codes);
    gemlat::Get_Magnetic_Orbit(x, moment, g.group, mult, pos, mom);
  }
  // Takes the smallest of the reported count, kMaxOrbit and both vector sizes, so the resizes only
  // shrink and never add zero entries. A count of 900 with 900 positions and moments gives 800.
  mult = std::clamp(mult, 0, std::min<int>(kMaxOrbit, static_cast<int>(std::min(pos.size(), mom.size()))));
  pos.resize(mult);
  mom.resize(mult);
  Show(Magnetic_Orbit_Listing(pos, mom));
  return true;
}

// Builds g.cell from the typed axes and angles, then passes it through the setting. False means
// that no report was shown.
bool Metrics() {
  const std::string axes = Field(1045, 40);
  if (ftext::Trimmed_Both(axes).empty()) {
    gemlat::Error_Message("The unit cell parameters must be given");
    return false;
  }
  std::vector<float> a, b;
  if (!Read_Reals(axes, 3, a)) {
    gemlat::Error_Message("Bad unit cell parameters!");
    return false;
  }
  const std::string angles = Field(1048, 40);
  if (ftext::Trimmed_Both(angles).empty()) return false;
  if (!Read_Reals(angles, 3, b)) {
    gemlat::Error_Message("Bad unit cell angles!");
    return false;
  }
  if (const auto error = Cell_From_Typed_Parameters(a, b, g.cell)) {
    gemlat::Error_Message(*error);
    return false;
  }
  std::string setting = Field(1043, 90);
  if (ftext::Trimmed_Both(setting).empty()) {
    setting = kStandard;
    // The fallback is put into the field too, so the user sees which setting was used.
    kit::WDialogPutString(1043, setting);
  }
  setting = ftext::Trimmed_Both(gemlat::Remove_Blanks(setting));
  // An error here is reported without returning; the report below then shows g.cell as it stands.
  if (const auto error = Cell_In_Setting(setting, g.cell)) gemlat::Error_Message(*error);
  Show(Cell_Metrics_Report(g.cell));
  return true;
}

}  // namespace

const gemlat::Magnetic_Space_Group_Type& Current_Group() { return g.group; }
const std::string& Output_Text() { return g.output; }

void Register_Torvane_Resources() {
  using namespace kit;
  // The ids are the link to the code above and to the switch in Run_Torvane, so a changed id must
  // change there too. For the typed fields .rows equals the length passed to Field, as with 40 for
  // 1001 and 90 for 1043.
  static const std::vector<Dialog_Resource> dialogs = {
      {.id = 102,
       .caption = "Magnetic Symmetry Calculator",
       .rows = {{.id = 1010, .kind = Ctl_Group_Box, .caption = "General Information"},
                {.id = 1007, .kind = Ctl_Label, .caption = "Magnetic Space Group:"},
                {.id = 1001, .kind = Ctl_Edit, .rows = 40},
                {.id = 1012, .kind = Ctl_Label, .caption = "(BNS symbol, OG symbol, number)          Setting:"},
                {.id = 1043, .kind = Ctl_Edit, .caption = kStandard, .rows = 90},
                {.id = 1009, .kind = Ctl_Push_Button, .caption = "Go!", .flags = Ctl_Default},
                {.id = 1013, .kind = Ctl_Label, .caption = "Number of Group:"},
                {.id = 1011, .kind = Ctl_Integer_Edit, .caption = "0"},
                {.id = 1058, .kind = Ctl_Label, .caption = "BNS number:"},
                {.id = 1059, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1014, .kind = Ctl_Label, .caption = "BNS symbol:"},
                {.id = 1017, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1015, .kind = Ctl_Label, .caption = "OG Symbol:"},
                {.id = 1021, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1035, .kind = Ctl_Label, .caption = "Trf. to standard:"},
                {.id = 1023, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1016, .kind = Ctl_Label, .caption = "Crystal System:"},
                {.id = 1005, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1018, .kind = Ctl_Label, .caption = "Mag. Point Group:"},
                {.id = 1030, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1019, .kind = Ctl_Label, .caption = "Lattice Type:"},
                {.id = 1024, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1020, .kind = Ctl_Label, .caption = "General multiplicity:"},
                {.id = 1025, .kind = Ctl_Integer_Edit, .caption = "0", .flags = Ctl_Read_Only},
                {.id = 1022, .kind = Ctl_Label, .caption = "Centrosymmetry:"},
                {.id = 1028, .kind = Ctl_Edit, .flags = Ctl_Read_Only},
                {.id = 1003, .kind = Ctl_Group_Box, .caption = "Calculations"},
                {.id = 1004, .kind = Ctl_Push_Button, .caption = "List Magnetic Groups"},
                {.id = 1008, .kind = Ctl_Push_Button, .caption = "Family Groups (BNS)"},
                {.id = 1026, .kind = Ctl_Push_Button, .caption = "Family Groups (OG)"},
                {.id = 1027, .kind = Ctl_Check_Box, .caption = "Write into File: Magdot.txt"},
                {.id = 1054, .kind = Ctl_Check_Box, .caption = "Full Info OG"},
                {.id = 1006, .kind = Ctl_Push_Button, .caption = "Symbol Operators"},
                {.id = 1051, .kind = Ctl_Push_Button, .caption = "Metrics Data"},
                {.id = 1002, .kind = Ctl_Push_Button, .caption = "Full Info + Wyckoff"},
                {.id = 1040, .kind = Ctl_Push_Button, .caption = "Orbit of an Atom"},
                {.id = 1041, .kind = Ctl_Label, .caption = "x  y  z    mx  my mz (6 numbers):"},
                {.id = 1042, .kind = Ctl_Edit, .rows = 90},
                {.id = 1049, .kind = Ctl_Label, .caption = "Cell axes"},
                {.id = 1045, .kind = Ctl_Edit, .rows = 40},
                {.id = 1050, .kind = Ctl_Label, .caption = "Cell angles"},
                {.id = 1048, .kind = Ctl_Edit, .rows = 40},
                {.id = 1033, .kind = Ctl_Group_Box, .caption = "Output Information"},
                {.id = 1036, .kind = Ctl_Multi_Edit, .flags = Ctl_Read_Only,
                 .rows = static_cast<int>(Max_Output_Text)},
                {.id = 1055, .kind = Ctl_Push_Button, .caption = "Exit"}},
       .width = 620,
       .height = 420},
      {.id = 103,
       .caption = "Selection of Magnetic Groups",
       .rows = {{.id = 1056, .kind = Ctl_Label, .caption = "Selection of the Crystal System"},
                {.id = 1029, .kind = Ctl_Radio, .caption = "Triclinic", .group = 1, .value = 1},
                {.id = 1031, .kind = Ctl_Radio, .caption = "Monoclinic", .group = 1},
                {.id = 1032, .kind = Ctl_Radio, .caption = "Orthorhombic", .group = 1},
                {.id = 1034, .kind = Ctl_Radio, .caption = "Tetragonal", .group = 1},
                {.id = 1037, .kind = Ctl_Radio, .caption = "Trigonal", .group = 1},
                {.id = 1038, .kind = Ctl_Radio, .caption = "Hexagonal", .group = 1},
                {.id = 1039, .kind = Ctl_Radio, .caption = "Cubic", .group = 1},
                {.id = 1057, .kind = Ctl_Label, .caption = "Selection of the Magnetic Space Group Type"},
                {.id = 1044, .kind = Ctl_Radio, .caption = "All", .group = 2, .value = 1},
                {.id = 1046, .kind = Ctl_Radio, .caption = "Type 1 (Colorless)", .group = 2},
                {.id = 1047, .kind = Ctl_Radio, .caption = "Type 2 (Paramagnetic)", .group = 2},
                {.id = 1052, .kind = Ctl_Radio, .caption = "Type 3 (Black and White 1)", .group = 2},
                {.id = 1053, .kind = Ctl_Radio, .caption = "Type 4 (Black and White 2)", .group = 2},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}},
       .width = 300,
       .height = 200}};
  Register_Dialogs(dialogs);
}

int Run_Torvane() {
  kit::Kit_Init();
  Register_Torvane_Resources();
  // Starts each run afresh, so a second run in one process does not inherit a group or an open
  // log.
  g = State{};
  kit::WindowOpen(kit::Window_Spec{.title = "Magnetic Symmetry Calculator", .x = 20, .y = 125, .dialog = 102});
  gemlat::Read_Magnetic_Database();
  if (gemlat::Mag_Db_Error) {
    gemlat::Error_Message(Trimmed_Message(gemlat::Mag_Db_Message, 256));
    kit::WindowClose();
    kit::Kit_Close();
    return 1;
  }
  // Field changes then arrive as messages too, and Update_Log_State runs after them as well as
  // after buttons.
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  for (;;) {
    int kind = 0;
    kit::Win_Message m;
    kit::WMessage(kind, m);
    // Comes before the button's action, so a box ticked just before a push already counts for that
    // push.
    Update_Log_State();
    if (kind == kit::Msg_Close_Request) break;
    if (kind != kit::Msg_Push_Button) continue;
    switch (m.value1) {
      case 1009: Go(); break;
      case 1002: Full_Info(); break;
      case 1006: Show(Magnetic_Operators_Listing(g.group)); Log(); break;
      case 1008: Families(false); break;
      case 1026: if (Families(true)) Log(); break;
      case 1004: Groups(); break;
      case 1040: if (Orbit()) Log(); break;
      case 1051: if (Metrics()) Log(); break;
      default: break;
    }
    // The break statements in the switch leave only the switch, so Exit is tested here to end the
    // loop.
    if (m.value1 == 1055) break;
  }
  kit::WindowClose();
  gemlat::Free_Magnetic_Database();
  kit::Kit_Close();
  return 0;
}

}  // namespace torvane
