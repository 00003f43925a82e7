// The numor range dialog and the instruction file.
#include "plot/io/numor_range.h"

#include <algorithm>
#include <filesystem>
#include <vector>
#include <fstream>

#include "platform/kit/message_windows.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "platform/os/os.h"

namespace grafel {

namespace {
// Blanks go from the two ends only. The pair 100 and 250 printed with (2I8) becomes "100     250",
// and the blanks between the two numbers stay.
std::string Left(const std::string& s) { return std::string(ftext::Trim(ftext::Adjustl(s))); }
}  // namespace

// The switches are joined in a fixed order, each piece bringing its own leading blank. Numbers go
// through the Fortran formats first and then lose their padding, so a monitor of 10000 appears as
// 10000.00 without the four blanks that F12.2 puts before it.
std::string Build_Retrieval_Command(const Retrieval_Options& o) {
  std::string c = "-ins " + std::string(ftext::Trim(o.instrument)) + " -dir \"" + std::string(ftext::Trim(o.folder)) +
                  "\" -num " + Left(fortio::Format("(2I8)", o.first, o.last));
  // A monitor of 99 or less leaves the switch out, so entering 0 in the dialog turns normalization
  // off.
  if (o.monitor > 99.0f) c += " -nor " + Left(fortio::Format("(F12.2)", o.monitor));
  // Any value other than 1 is written as format 2.
  c += o.format == 1 ? " -fmt 1" : " -fmt 2";
  if (o.code) c += " -cod \"" + std::string(ftext::Trim(o.code_text)) + "\"";
  if (o.temperature_label) c += " -lab T";
  // Mode 1, like any value outside 2 to 4, adds no switch at all. Mode 3 ends the command with a
  // blank, which Write_Retrieval_File trims before writing.
  if (o.adding == 2) c += " -add N " + Left(fortio::Format("(I4)", o.block));
  else if (o.adding == 3) c += " -add ";
  else if (o.adding == 4) c += " -add T " + Left(fortio::Format("(F8.3)", o.dT));
  return c;
}

// Exactly one of the two texts is set: message on failure, report on success. The other keeps
// whatever the caller had in it.
bool Write_Retrieval_File(const std::string& folder, const std::string& file, const std::string& command,
                          std::string& message, std::string& report) {
  const std::string dir(ftext::Trim(folder));
  const std::string name(ftext::Trim(file));
  // With a blank folder the name stands alone, so it is taken relative to the current directory
  // and not to the root, as "/" + name would be.
  const std::string path = dir.empty() ? name : dir + "/" + name;
  if (!osys::Write_File_Atomically(path, std::string(ftext::Trim(command)) + '\n')) {
    // The file cannot be created: the user is told which one.
    message = "The input file for Fetchor could not be created: " + path;
    return false;
  }
  // A carriage return breaks the lines of the report, as in the text of the overwrite question.
  const std::string cr(1, '\r');
  report = "Input File for Fetchor: " + name + " has been created " + cr +
           (dir.empty() ? "" : "The directory to store data files is: " + cr + dir + cr) + "The written command line is: " +
           cr + std::string(ftext::Trim(command));
  return true;
}

// Both bounds are input and output and can only widen, so a caller who wants the range of the
// names alone starts from an inverted pair such as 999999 and 0. From that start "012345.dat"
// gives 12345 for both bounds, while "1234.dat" is skipped, because its first six characters are
// "1234.d" and the digits are followed by a dot.
void Scan_Numor_Numbers(const std::vector<std::string>& names, int& first, int& last) {
  for (const std::string& full : names) {
    // The first six characters of the name's first ten, read as one integer in free form:
    // leading blanks, a sign, digits, ended by a blank, a comma or the end.
    const std::string six = full.substr(0, std::min<std::size_t>({full.size(), 10, 6}));
    // No position is found for an empty name or for one that starts with six blanks; both are
    // skipped before six[i] is read.
    std::size_t i = six.find_first_not_of(' ');
    if (i == std::string::npos) continue;
    const std::size_t start = i;
    if (six[i] == '+' || six[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < six.size() && six[i] >= '0' && six[i] <= '9') ++i;
    // Equal positions mean that no digit was read, as for a lone sign or a letter.
    if (i == digits || (i < six.size() && six[i] != ' ' && six[i] != ',')) continue;
    // At least one digit is present and there are at most six characters, so the conversion can
    // neither throw nor overflow.
    const int n = std::stoi(six.substr(start, i - start));
    first = std::min(first, n);
    last = std::max(last, n);
  }
}

// The ids here are the ones Numor_Range_Dialog passes to its field calls, so the two must change
// together. A radio group is read through the id of its first button, and the answer is the
// position in the group: 1663 gives 1 for "Un-Compressed" and 2 for "Compressed".
void Register_Numor_Range_Dialog() {
  const kit::Dialog_Resource d = {
      182,
      "KES 2-axes Diffractometer and Numors",
      // The labels that name the fields take ids 1690 to 1699, which no field of the dialog has.
      {{.id = 1690, .kind = kit::Ctl_Label, .caption = "Instrument Name:"},
       {.id = 1664, .kind = kit::Ctl_List, .caption = "Instrument Name:", .items = {"R7B", "R52", "R8B", "R6", "R7A", "MERLO"}, .value = 1},
       {.id = 1691, .kind = kit::Ctl_Label, .caption = "Data Directory"},
       {.id = 1659, .kind = kit::Ctl_Edit, .caption = ""},
       {.id = 1660, .kind = kit::Ctl_Push_Button, .caption = "Browse..."},
       {.id = 1692, .kind = kit::Ctl_Label, .caption = "Initial Numor"},
       {.id = 1661, .kind = kit::Ctl_Integer_Edit, .caption = "0", .lo = 0, .hi = 2147483647},
       {.id = 1693, .kind = kit::Ctl_Label, .caption = "Final Numor"},
       {.id = 1662, .kind = kit::Ctl_Integer_Edit, .caption = "0", .lo = 0, .hi = 2147483647},
       {.id = 1663, .kind = kit::Ctl_Radio, .caption = "Un-Compressed", .group = 1, .value = 1},
       {.id = 1021, .kind = kit::Ctl_Radio, .caption = "Compressed", .group = 1},
       {.id = 1680, .kind = kit::Ctl_Check_Box, .caption = "Save only the Fetchor file"},
       {.id = 1689, .kind = kit::Ctl_Group_Box, .caption = "Items for running Fetchor for powder instruments"},
       {.id = 1667, .kind = kit::Ctl_Check_Box, .caption = "Save file to run Fetchor       File Name:"},
       {.id = 1670, .kind = kit::Ctl_Edit, .caption = "fetchor.inp"},
       {.id = 1694, .kind = kit::Ctl_Label, .caption = "Directory for saving input file for Fetchor and data files"},
       {.id = 1679, .kind = kit::Ctl_Edit, .caption = ""},
       {.id = 1678, .kind = kit::Ctl_Push_Button, .caption = "Browse..."},
       {.id = 1695, .kind = kit::Ctl_Label, .caption = "Monitor for normalization in Fetchor"},
       {.id = 1668, .kind = kit::Ctl_Real_Edit, .format = "(f14.2)"},
       {.id = 1696, .kind = kit::Ctl_Label, .caption = "Format of the data files"},
       {.id = 1669, .kind = kit::Ctl_Radio, .caption = "X,Y, Sigma", .group = 2, .value = 1},
       {.id = 1023, .kind = kit::Ctl_Radio, .caption = "Inst=5 Format", .group = 2},
       {.id = 1675, .kind = kit::Ctl_Check_Box, .caption = "Prepend a CodeFile to names     Codefile:"},
       {.id = 1676, .kind = kit::Ctl_Edit, .rows = 20},
       {.id = 1677, .kind = kit::Ctl_Check_Box, .caption = "Append the Temperature (in 0.01K) to the name of the files"},
       {.id = 1673, .kind = kit::Ctl_Radio, .caption = "Save each Numor independently", .group = 3, .value = 1},
       {.id = 1682, .kind = kit::Ctl_Radio, .caption = "Add blocks of N Numors", .group = 3},
       {.id = 1683, .kind = kit::Ctl_Radio, .caption = "Add Numors into a single file", .group = 3},
       {.id = 1684, .kind = kit::Ctl_Radio, .caption = "Adds Numors with temperatures within a range of +/- dT", .group = 3},
       {.id = 1697, .kind = kit::Ctl_Label, .caption = "Number of numors in each block to be added:"},
       {.id = 1671, .kind = kit::Ctl_Integer_Spinner, .lo = 0, .hi = 100000},
       {.id = 1698, .kind = kit::Ctl_Label, .caption = "Temperature interval to add numors (in K)"},
       {.id = 1672, .kind = kit::Ctl_Real_Edit, .format = "(f8.3)"},
       {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
       {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}};
  kit::Register_Dialogs(std::span<const kit::Dialog_Resource>(&d, 1));
}

// The dialog is shown modeless and driven by its own message loop. Cancel, the close request and
// message kind 0 leave with the cleared outputs; OK leaves the loop with the dialog still loaded,
// because the fields are read after it. The instruction file is written last, and only when one of
// its two check boxes asks for it.
void Numor_Range_Dialog(std::string& instrument, std::string& folder, int& first, int& last, bool& compressed,
                        bool& only_file) {
  // The outputs are reset before anything can return, which is what makes a blank instrument mean
  // "cancelled".
  instrument.clear();
  folder.clear();
  first = 999999;
  last = 0;
  compressed = only_file = false;
  // The resource is registered on the first call only; later calls find it and just load the
  // dialog.
  if (!kit::Find_Dialog_Resource(182)) Register_Numor_Range_Dialog();
  kit::WDialogLoad(182);
  // These two fields have no starting value in the resource, so they are filled after each load,
  // with the same values as the defaults of Retrieval_Options.
  kit::WDialogPutReal(1668, 10000.0);
  kit::WDialogPutReal(1672, 0.5);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  // The running range of the folder scans, kept over the scans of one showing.
  int scan_first = 999999, scan_last = 0;
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0 || kind == kit::Msg_Close_Request) {
      kit::WDialogUnload(182);
      return;
    }
    if (kind != kit::Msg_Push_Button) continue;
    // The field calls carry no dialog number and act on the selected dialog. It is therefore
    // selected here, and again after each directory selector, before a field is touched.
    kit::WDialogSelect(182);
    const int b = msg.value1;
    if (b == 2) {
      kit::WDialogUnload(182);
      return;
    }
    // OK goes on below the loop; the two folder buttons stay in it, so the user can browse as
    // often as wanted.
    if (b == 1) break;
    if (b == 1678) {
      std::string dir;
      kit::WDialogGetString(1679, dir);
      kit::WSelectDir(kit::Sel_Change_Dir, dir, "Select Directory to store dat files and Fetchor input file");
      kit::WDialogSelect(182);
      kit::WDialogPutString(1679, std::string(ftext::Trim(dir)));
    } else if (b == 1660) {
      std::string dir;
      kit::WDialogGetString(1659, dir);
      kit::WSelectDir(kit::Sel_Change_Dir, dir, "Select Data Directory");
      kit::WDialogSelect(182);
      const std::string chosen(ftext::Trim(dir));
      kit::WDialogPutString(1659, chosen);
      {
        // The cursor object lives only for this block, so the busy state ends before the fields
        // are filled. A blank choice scans the current directory.
        kit::Busy_Cursor busy;
        std::vector<std::string> names = kit::IOsDirInfo(chosen.empty() ? kit::IOsDirName() : chosen);
        // Names beyond the first 90000 do not count towards the range.
        if (names.size() > 90000) names.resize(90000);
        // A second folder widens the range of the first: after numors 100 to 200 and then 500 to
        // 600 the fields show 100 and 600.
        Scan_Numor_Numbers(names, scan_first, scan_last);
      }
      // When no name has been read as a number, the fields show 999999 and 0. Accepting them
      // unchanged ends at the "No Numors" message below.
      kit::WDialogPutInteger(1661, scan_first);
      kit::WDialogPutInteger(1662, scan_last);
    }
  }
  // Same order as the items of list 1664, because the list returns only a position.
  static const char* names[6] = {"R7B", "R52", "R8B", "R6", "R7A", "MERLO"};
  int item = 1;
  kit::WDialogGetMenu(1664, item);
  // The position is clamped before it is used as an index, and the name is cut to four characters,
  // so "MERLO" is returned as "MERL".
  instrument = std::string(names[std::clamp(item, 1, 6) - 1]).substr(0, 4);
  kit::WDialogGetString(1659, folder);
  kit::WDialogGetInteger(1661, first);
  kit::WDialogGetInteger(1662, last);
  // Equal numbers pass and mean a single numor. On this exit instrument and folder are already
  // filled, so the caller recognises it by first being greater than last, not by a blank
  // instrument.
  if (last - first < 0) {
    gemlat::Info_Message("No Numors for allocating are present!!!");
    kit::WDialogUnload(182);
    return;
  }
  int radio = 1;
  kit::WDialogGetRadioButton(1663, radio);
  compressed = radio == 2;
  int c = 0, save = 0;
  kit::WDialogGetCheckBox(1680, c);
  kit::WDialogGetCheckBox(1667, save);
  // Asking for the file alone implies saving it, whatever the state of the other check box.
  if (c) only_file = true, save = 1;
  if (!save) {
    kit::WDialogUnload(182);
    return;
  }
  // The options take the values already returned to the caller, including the shortened instrument
  // name.
  Retrieval_Options o;
  o.instrument = instrument;
  o.folder = folder;
  o.first = first;
  o.last = last;
  std::string file, rfolder;
  kit::WDialogGetString(1670, file);
  kit::WDialogGetString(1679, rfolder);
  kit::WDialogGetReal(1668, o.monitor);
  kit::WDialogGetRadioButton(1669, o.format);
  int b = 0;
  kit::WDialogGetCheckBox(1675, b);
  o.code = b != 0;
  kit::WDialogGetString(1676, o.code_text);
  kit::WDialogGetCheckBox(1677, b);
  o.temperature_label = b != 0;
  // The four buttons stand in the order of the adding codes 1 to 4, so the position is stored
  // without translation.
  kit::WDialogGetRadioButton(1673, o.adding);
  kit::WDialogGetInteger(1671, o.block);
  kit::WDialogGetReal(1672, o.dT);
  // The last field has been read by now; the dialog must not be unloaded earlier.
  kit::WDialogUnload(182);
  std::string message, report;
  // The outcome of the write is only shown to the user. The caller's outputs are the same in both
  // cases.
  if (Write_Retrieval_File(rfolder, file, Build_Retrieval_Command(o), message, report)) gemlat::Info_Message(report);
  else gemlat::Error_Message(message);
}

}  // namespace grafel

namespace grafel {

namespace {

// The table is static, so the returned reference stays valid after the call. A group outside 1 to
// 4 is moved to the nearest one. Group 4 has a single real type, and a blank fills its second
// place.
const std::vector<std::string>& Types(int group) {
  static const std::vector<std::vector<std::string>> t = {
      {"Powder Diffractometers", "Single-crystal Diffractometers"},
      {"Large-scale structure Diffractometers", "Reflectometers"},
      {"Time of Flight Spectrometers", "High-resolution Spectrometers"},
      {"Three-axis Spectrometers", " "}};
  return t[static_cast<std::size_t>(std::clamp(group, 1, 4) - 1)];
}

// The result is never empty: a pair without instruments, such as group 4 with type 2, gives one
// blank entry. Select_Instrument_Dialog relies on this when it clamps its index to the size of the
// list.
std::vector<std::string> Names(int group, int type) {
  if (group == 1 && type == 1) return {"R7A", "R7B", "R8B", "R6", "R52", "MERLO"};
  if (group == 1 && type == 2) return {"R12", "R12new", "R41", "R45", "R46", "R49", "R13", "R14", "R15"};
  if (group == 2 && type == 1) return {"S1", "S2", "S3", "S4"};
  if (group == 2 && type == 2) return {"F1", "F2", "F3"};
  if (group == 3 && type == 1) return {"T1", "T2", "T3", "T4", "T5"};
  if (group == 3 && type == 2) return {"H1", "H2", "H3", "H4", "H5"};
  if (group == 4 && type == 1) return {"A1", "A2", "A3", "A4", "A5", "A6"};
  return {" "};
}

}  // namespace

// The type and name menus start with the lists of group 1, type 1, the state
// Select_Instrument_Dialog assumes when its loop begins.
void Register_Select_Instrument_Dialog() {
  const kit::Dialog_Resource d = {
      180,
      "KES Instrument",
      {{.id = 1642, .kind = kit::Ctl_Menu, .caption = "Instrument Group:",
        .items = {"Diffraction (DIF)", "Large Scale Structures (LSS)", "Time of Flight (TOF / HR)", "Triple Axis (TAS)"}, .value = 1},
       {.id = 1643, .kind = kit::Ctl_Menu, .caption = "Instrument Type:", .items = Types(1), .value = 1},
       {.id = 1644, .kind = kit::Ctl_Menu, .caption = "Instrument Name:", .items = Names(1, 1), .value = 1},
       {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
       {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}};
  kit::Register_Dialogs(std::span<const kit::Dialog_Resource>(&d, 1));
}

// The variables group and type hold the last accepted choice, and the name menu always shows the
// list that belongs to them. OK turns the menu position into a name through that pair and cuts it
// to four characters, so "R12new" is returned as "R12n".
std::string Select_Instrument_Dialog() {
  if (!kit::Find_Dialog_Resource(180)) Register_Select_Instrument_Dialog();
  kit::WDialogLoad(180);
  int group = 1, type = 1;
  const bool changes = kit::Message_Enabled(kit::Msg_Field_Changed);
  kit::Message_Enable(kit::Msg_Field_Changed, true);
  // The message setting is not local to this dialog, so its earlier state is put back by the
  // destructor, which covers the return inside the loop as well as the one at the end.
  struct Restore {
    bool on;
    ~Restore() { kit::Message_Enable(kit::Msg_Field_Changed, on); }
  } restore{changes};
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0 || kind == kit::Msg_Close_Request) break;
    kit::WDialogSelect(180);
    if (kind == kit::Msg_Field_Changed) {
      // Starting from the current choice means that a change in the name menu, or a repeated
      // message with the same values, passes both tests below and refills nothing.
      int g = group, t = type;
      kit::WDialogGetMenu(1642, g);
      kit::WDialogGetMenu(1643, t);
      // A new group invalidates both lower menus, so the type goes back to 1 whatever the type
      // menu showed.
      if (g != group) {
        group = g;
        type = 1;
        kit::WDialogPutMenu(1643, Types(group), 1);
        kit::WDialogPutMenu(1644, Names(group, 1), 1);
      } else if (t != type && !(group == 4 && t == 2)) {
        // The blank second type of group 4 does not get here: type stays 1 and the names A1 to A6
        // remain on offer.
        type = t;
        kit::WDialogPutMenu(1644, Names(group, type), 1);
      }
      continue;
    }
    if (kind != kit::Msg_Push_Button) continue;
    if (msg.value1 == 2) break;
    if (msg.value1 == 1) {
      int item = 1;
      kit::WDialogGetMenu(1644, item);
      // The list is rebuilt from the accepted pair, so its order is that of the menu on screen.
      const auto names = Names(group, type);
      const std::string name = names[static_cast<std::size_t>(std::clamp(item, 1, static_cast<int>(names.size())) - 1)];
      kit::WDialogUnload(180);
      return std::string(ftext::Trim(name)).substr(0, 4);
    }
  }
  kit::WDialogUnload(180);
  return "";
}

}  // namespace grafel
