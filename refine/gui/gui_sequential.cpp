// The windowed program's sequential mode: the settings from the argument line or from the
// options dialog 101, its screen lines in the text window and its boxes; the series itself
// is the engine's shared sequential mode.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/gui/gui_program.h"
#include "refine/drive/sequential_mode.h"

namespace rivanow {
namespace {

void Screen(std::string_view line) { rivano::Current_Message_Sink().Screen_Line(line); }

std::string Field_Text(int field) {
  std::string t;
  kit::WDialogGetString(field, t);
  return ftext::Trimmed_Both(t);
}

bool Ticked(int field) {
  int v = 0;
  kit::WDialogGetCheckBox(field, v);
  return v == 1;
}

// The lines of the log between its two empty lines and the analysis lines.
std::vector<std::string> Log_Banner() {
  const Gui_State& st = State();
  std::string system = "Linux-version";
  if (st.Os_Tag == "WIND") system = "Windows-version";
  else if (st.Os_Flavour == "MAC") system = "MAC OS-version";
  const std::string stars = "     " + std::string("   ") + std::string(58, '*');
  return {stars,
          "     " + std::string("   ") + Program_Line(),
          stars,
          "     " + std::string("      Rietveld, Profile Matching & Integrated Intensity"),
          "     " + std::string("           Refinement of X-ray and/or Neutron Data"),
          "     " + std::string("        (Multi_Pattern: ") + system + " - Sequential mode)",
          "",
          "                     L O G   F I L E",
          ""};
}

// The control file as the user gave it, kept as <code>_init_save.pcr before the series
// rewrites it with each run's results and flags (an older copy replaced): on every way a
// series starts, the argument line and the options dialog alike.
void Keep_Starting_Control_File(const std::string& code) {
  if (!code.empty() && osys::File_Exists(code + ".pcr")) osys::Copy_File(code + ".pcr", code + "_init_save.pcr");
}

// Whether the user has asked to leave the program (Exit, or the main window's close box)
// while it was busy: the messages come in meanwhile stay for the menu loop, in their order.
bool Leave_Asked() {
  std::vector<std::pair<int, kit::Win_Message>> taken;
  int kind = 0;
  kit::Win_Message msg;
  bool leave = false;
  while (kit::WMessagePeek(kind, msg)) {
    leave = leave || (kind == kit::Msg_Menu_Select && msg.value1 == kMenuExit) || (kind == kit::Msg_Close_Request && msg.win == 0);
    taken.emplace_back(kind, msg);
  }
  for (const auto& [k, m] : taken) kit::Post_Message(k, m);
  return leave;
}

}  // namespace

std::string Program_Line() {
  const std::string title = "PROGRAM Rivano (Version 6.00)";
  const std::size_t inner = 54, left = (inner - title.size()) / 2;
  return "**" + std::string(left, ' ') + title + std::string(inner - left - title.size(), ' ') + "**";
}

// The series the dialog names, when none of its data files is there: why, with the numbers
// and the names as read, so that the user can mend them in the dialog shown again.
static std::string Missing_Series_Text(const rivano::Sequential_Settings& s, const std::string& folder,
                                       const std::string& last_tried) {
  std::string ext = s.Data_Extension.empty() ? std::string(".dat") : s.Data_Extension;
  if (ext[0] != '.') ext = "." + ext;
  rivano::Sequential_Settings t = s;
  t.Data_Extension = ext;
  const int first = std::min(s.First, s.Last);
  return "No data file of the series " + s.Data_Template + " from " + std::to_string(s.First) + " to " +
         std::to_string(s.Last) + " is in " + folder + ": neither " + rivano::Sequential_Data_Code(t, first, 0) + ext +
         " nor " + last_tried + " (with leading zeros) exists. Check the data-file code, the extension and the "
         "first and last numbers.";
}

// The dialog shows what it was given the last time (the starting file as typed).
static void Put_Dialog_Values(const rivano::Sequential_Settings& s) {
  kit::WDialogPutString(kSeqControlCode, s.Control_Code);
  kit::WDialogPutString(kSeqDataCode, s.Data_Template);
  kit::WDialogPutString(kSeqExtension, s.Data_Extension);
  kit::WDialogPutInteger(kSeqFirst, s.First);
  kit::WDialogPutInteger(kSeqLast, s.Last);
  kit::WDialogPutCheckBox(kSeqSavePrf, s.Save_PRF_Files ? 1 : 0);
  kit::WDialogPutCheckBox(kSeqSaveHkl, s.Save_HKL_Files ? 1 : 0);
  kit::WDialogPutCheckBox(kSeqSaveMic, s.Save_MIC_Files ? 1 : 0);
  kit::WDialogPutCheckBox(kSeqSaveDis, s.Save_DIS_Files ? 1 : 0);
  kit::WDialogPutCheckBox(kSeqSaveCalc, s.Save_CALC_Files ? 1 : 0);
}

// The folder a starting file typed or chosen with its path lies in (from the current folder
// when the path is relative; the current folder when it has none), without its separator,
// and the file's code in it.
static void Split_Starting_File(const std::string& typed, std::string& folder, std::string& code) {
  const char sep = State().Path_Separator;
  const Split_Path sp = Split_File_Path(typed, sep);
  code = sp.Name;
  folder = sp.Folder.empty() || sp.Folder[0] != sep ? kit::IOsDirName() : std::string();
  if (!sp.Folder.empty()) folder += (folder.empty() || folder.back() == sep ? "" : std::string(1, sep)) + sp.Folder;
  while (folder.size() > 1 && folder.back() == sep) folder.pop_back();
}

static bool Sequential_Options_Dialog(rivano::Sequential_Settings& s) {
  Gui_State& st = State();
  kit::WDialogLoad(kSequentialDialog);
  if (st.Sequential_Dialog_Values) Put_Dialog_Values(*st.Sequential_Dialog_Values);
  while (true) {
    // Modal: back with the push button that ended it (a closed dialog is Cancel).
    kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
    const int button = kit::Exit_Button();
    if (button == kSeqBrowse) {
      std::string chosen;
      kit::WSelectFile("Starting PCR File (*.pcr)|*.pcr|", kit::Sel_Change_Dir, chosen, "Select PCR file");
      if (kit::Exit_Button() != kit::Exit_Ok) continue;
      const std::size_t sep = chosen.rfind(st.Path_Separator);
      const std::size_t dot = chosen.rfind('.');
      if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) chosen.erase(dot);
      kit::WDialogSelect(kSequentialDialog);
      kit::WDialogPutString(kSeqControlCode, chosen);
      continue;
    }
    if (button != kSeqOk) {
      kit::WDialogUnload(kSequentialDialog);
      return false;
    }
    kit::WDialogSelect(kSequentialDialog);
    s.Control_Code = Field_Text(kSeqControlCode);
    // a code typed with its extension is the same code
    if (s.Control_Code.size() > 4 && ftext::Lower(s.Control_Code.substr(s.Control_Code.size() - 4)) == ".pcr")
      s.Control_Code.resize(s.Control_Code.size() - 4);
    s.Data_Template = Field_Text(kSeqDataCode);
    s.Data_Extension = Field_Text(kSeqExtension);
    kit::WDialogGetInteger(kSeqFirst, s.First);
    kit::WDialogGetInteger(kSeqLast, s.Last);
    s.Save_PRF_Files = Ticked(kSeqSavePrf);
    s.Save_HKL_Files = Ticked(kSeqSaveHkl);
    s.Save_MIC_Files = Ticked(kSeqSaveMic);
    s.Save_DIS_Files = Ticked(kSeqSaveDis);
    s.Save_CALC_Files = Ticked(kSeqSaveCalc);
    st.Sequential_Dialog_Values = s;
    // A field left empty, or a control file that is not there, is said at once; the dialog
    // comes back with what was typed.
    std::vector<std::string> missing;
    if (s.Control_Code.empty()) missing.push_back("the starting PCR file (type its code or choose it with Browse)");
    if (s.Data_Template.empty()) missing.push_back("the data file code");
    if (!missing.empty()) {
      std::string text = "The sequential run needs ";
      for (std::size_t i = 0; i < missing.size(); ++i) text += (i ? " and " : "") + missing[i];
      rivano::Show_Error_Box(text + ".");
      continue;
    }
    // The series runs in the folder of its starting file: its data files are looked for
    // there, and the run's files are written there.
    std::string folder, code;
    Split_Starting_File(s.Control_Code, folder, code);
    const std::string in_folder = folder + (folder.empty() || folder.back() == st.Path_Separator ? "" : std::string(1, st.Path_Separator));
    if (code.empty() || !osys::File_Exists(in_folder + code + ".pcr")) {
      rivano::Show_Error_Box("The starting PCR file " + code + ".pcr is not in " + folder +
                             ": check its code or choose it with Browse.");
      continue;
    }
    // The series must be there before the dialog goes: otherwise it comes back with what
    // was typed, and the box says what was looked for.
    if (s.Data_Template.find("multi_pattern") == std::string::npos) {
      rivano::Sequential_Settings t = s;
      if (t.Data_Extension.empty()) t.Data_Extension = ".dat";
      if (t.Data_Extension[0] != '.') t.Data_Extension = "." + t.Data_Extension;
      if (t.Data_Template[0] != st.Path_Separator) t.Data_Template = in_folder + t.Data_Template;
      std::string tried;
      if (rivano::Sequential_Number_Width(t, false, &tried) < 0) {
        if (tried.rfind(in_folder, 0) == 0) tried.erase(0, in_folder.size());
        rivano::Show_Error_Box(Missing_Series_Text(s, folder, tried));
        continue;
      }
    }
    kit::WDialogUnload(kSequentialDialog);
    if (!folder.empty()) kit::IOsDirChange(folder);
    s.Control_Code = code;
    return true;
  }
}

bool Run_Sequential_Mode(std::string_view line) {
  Gui_State& st = State();
  // A series that does not start leaves the control file loaded before it, and its folder
  // (Browse in the dialog goes to the folder of the file it chose), as they were: Run
  // runs that file again.
  const std::string code_before = st.Run_File_Code, folder_before = kit::IOsDirName();
  auto keep_loaded_file = [&] {
    st.Run_File_Code = code_before;
    kit::IOsDirChange(folder_before);
  };
  st.Run_File_Code.clear();
  rivano::Sequential_File_Number() = 0;
  rivano::Message_Unit = units::STDOUT_UNIT;
  rivano::Sequential_Settings s;
  const std::string cmd = ftext::Trimmed_Both(line);
  if (cmd.empty()) {
    if (!Sequential_Options_Dialog(s)) {
      keep_loaded_file();
      Screen("  Sequential run of Rivano cancelled! ");
      return false;
    }
    // The folder of the series' starting file, kept with its code in the last-directory file.
    st.Working_Folder = kit::IOsDirName();
    if (!st.Working_Folder.empty() && st.Working_Folder.back() != st.Path_Separator) st.Working_Folder += st.Path_Separator;
    st.Multi_Pattern_File = s.Data_Template.find("multi_pattern") != std::string::npos;
    if (s.Data_Extension.empty()) s.Data_Extension = ".dat";
    Keep_Starting_Control_File(s.Control_Code);
  } else {
    const std::size_t b = cmd.find(' ');
    if (b != std::string::npos) Keep_Starting_Control_File(cmd.substr(0, b));
    std::string rest;
    if (!rivano::Parse_Sequential_Line(cmd, s, rest)) {
      // The series stops, and its box says why; the program waits with what was loaded.
      const std::string why = "  ==> Error in command line! cmd_line=" + cmd;
      Screen(why);
      rivano::Write_Fatal_Record(why);
      keep_loaded_file();
      rivano::Show_Stop_Warning_Box("Rivano stopped!", true);
      return false;
    }
  }
  if (s.Control_Code.empty()) {
    keep_loaded_file();
    return false;
  }
  if (!s.Data_Extension.empty() && s.Data_Extension[0] != '.') s.Data_Extension = "." + s.Data_Extension;
  st.Run_File_Code = s.Control_Code;
  kit::WMenuSetState(kMenuRun, kit::Menu_Enabled, 1);
  rivano::Sequential_File_Number() = s.Start_Count;
  rivano::Open_Sequential_Log(s, Log_Banner());
  {
    const std::string stars = std::string(8, ' ') + std::string(58, '*');
    for (const std::string& l :
         {std::string(" "), std::string(" "), stars, std::string(8, ' ') + Program_Line(), stars,
          std::string("                       M U L T I -- P A T T E R N"),
          std::string("            Rietveld, Profile Matching & Integrated Intensity"),
          std::string("                 Refinement of X-ray and/or Neutron Data"),
          std::string("                           Sequential Mode  "), std::string(" ")})
      Screen(l);
  }
  std::string last_tried;
  const int width = rivano::Sequential_Number_Width(s, st.Multi_Pattern_File, &last_tried);
  if (width < 0) {
    Screen("  Command line: " + cmd);
    Screen("  Initial file name: " + rivano::Sequential_Data_Code(s, std::min(s.First, s.Last), 0) + s.Data_Extension);
    rivano::Show_Error_Box("Abnormal end... Illegal format of data files' names!: " + last_tried);
    return true;
  }
  if (!rivano::Sequential_Inputs_Usable(s, width, st.Multi_Pattern_File, Screen)) {
    rivano::Show_Error_Box("Abnormal end... the temperature file " + s.Temperature_File +
                           " does not give the temperatures of the data files: the series is not run");
    return true;
  }
  const std::string dashes = "    " + std::string(76, '-');
  for (const std::string& l : {std::string("    "), dashes,
                               std::string("    -- Running Rivano (Version 6.00) in sequential mode ..."), dashes,
                               std::string("    ")})
    Screen(l);
  if (!cmd.empty()) {
    Screen("  Command line: " + cmd);
    Screen("    ");
  }
  // Exit, or the close box of the main window, chosen while the series runs ends it after the
  // run in progress (the program then leaves as asked).
  rivano::Series_Stop_Asked() = [] { return Leave_Asked(); };
  rivano::Sequential_Outcome outcome;
  const int made = rivano::Run_Sequential_Series(s, width, st.Multi_Pattern_File, Screen, {}, &outcome);
  rivano::Series_Stop_Asked() = nullptr;
  rivano::Message_Unit = units::STDOUT_UNIT;
  if (made == 0) {
    Screen(" WARNING!: No file processed! Check the input code for data files! ");
  } else {
    rivano::Write_Screen_Values(" Number of processed files: ", made, 0, 1);
    // A run that ended without its results, or a result not kept, is no normal end.
    if (outcome.Failed > 0) rivano::Write_Screen_Values(" Number of files whose run stopped on an error: ", outcome.Failed, 0, 1);
    if (outcome.Copies_Failed > 0)
      rivano::Write_Screen_Values(" Number of result files that could not be kept: ", outcome.Copies_Failed, 0, 1);
    Screen((outcome.Failed > 0 || outcome.Copies_Failed > 0 ? " => Abnormal end...Details in " : " => Normal end...Details in ") +
           s.Control_Code + ".log file");
  }
  return true;
}

}  // namespace rivanow
