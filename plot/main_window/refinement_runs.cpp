#include "plot/main_window/refinement_runs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "plot/drawing/graphics.h"
#include "plot/io/prf_reader.h"
#include "plot/launch/launchers.h"
#include "plot/ops/xspace.h"
#include "plot/state/plot_state.h"
#include "plot/state/config.h"

namespace grafel {

namespace {

void Error_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }
bool Confirmed() { return kit::Exit_Button() == kit::Exit_Ok; }
// The text after the last path separator (either kind).
std::string Base_Name(const std::string& f) {
  const std::size_t p = f.find_last_of("/\\");
  return p == std::string::npos ? f : f.substr(p + 1);
}
std::string Before_Last_Dot(const std::string& f) {
  const std::size_t d = f.rfind('.');
  return d == std::string::npos ? f : f.substr(0, d);
}

}  // namespace

namespace {

// A file's modification time at the file system's own resolution (nanoseconds here), so a
// file rewritten within the same millisecond still counts as changed.
struct File_Stamp {
  bool exists = false;
  std::filesystem::file_time_type modified{};
};
File_Stamp Stamp(const std::string& f) {
  std::error_code e;
  if (!std::filesystem::is_regular_file(f, e)) return {};
  const auto t = std::filesystem::last_write_time(f, e);
  if (e) return {};
  return {true, t};
}
// Written during the run: not there before, or changed since.
bool Written_By_Run(const File_Stamp& before, const File_Stamp& after) {
  return after.exists && (!before.exists || after.modified != before.modified);
}

// Reads a profile file into a new slot; the messages of a failure, and the slot given back.
bool Load_Run_Profile(const std::string& prf) {
  Profile_List& l = Profiles();
  if (l.nperfiles >= Max_Profiles) {
    Error_Box("The maximum number of profiles has been attained!");
    return false;
  }
  const int n = ++l.nperfiles;
  int status = -1;
  std::string m;
  Read_Prf_File(prf, Profile(n), Record(n), status, m);
  if (status != 0) {
    Error_Box(ftext::Trimmed_Both(m).rfind("ERROR 00", 0) == 0 ? "PRF File not found: " + ftext::Trimmed_Both(prf)
                                                                 : "Unknown PRF Format: " + Prf_Failure_Text(prf, m));
    Clear_Data_Profile(Profile(n));
    Clear_Prf_Record(Record(n));
    l.nperfiles = n - 1;
    return false;
  }
  return true;
}

// The run ended: a status other than 0 or no profile file written by it means no result.
bool Run_Succeeded(const std::string& program, int status, const std::vector<File_Stamp>& before,
                   const std::vector<std::string>& names, std::string& prf) {
  if (status == -1) return false;   // not started: already reported
  if (status != 0) {
    Error_Box("The " + program + " program ended with status " + std::to_string(status) + ": no profile is loaded");
    return false;
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (Written_By_Run(before[i], Stamp(names[i]))) {
      prf = names[i];
      return true;
    }
  Error_Box("The run wrote no new profile file " + names[0] + ": no profile is loaded");
  return false;
}

// A word of a script line: as it is when the shell takes it so, else quoted (double quotes
// in a Windows batch file, single quotes for the shell).
std::string Shell_Word(const std::string& w) {
  bool plain = !w.empty();
  for (char ch : w)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || std::string_view("_./:+-,=@%\\").find(ch) != std::string_view::npos))
      plain = false;
  if (plain) return w;
  if (ftext::Trimmed_Both(Cfg().Os_Tag) == "WIND") return "\"" + w + "\"";
  std::string q = "'";
  for (char ch : w) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

}  // namespace

std::string Sequential_Script_Name(const std::string& control) {
  const std::string base = Before_Last_Dot(ftext::Trimmed_Both(control));
  const std::string s = base + (ftext::Trimmed_Both(Cfg().Os_Tag) == "WIND" ? "_RVseq.bat" : "_RVseq.sh");
  return s;
}

void Run_Refinement_Program(bool& failed) {
  failed = true;
  Config& c = Cfg();
  std::string name = ftext::Trimmed_Both(c.Last_Control_File);
  kit::WSelectFile("Input PCR File|*.pcr;*.new|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, name, "Rivano Program");
  if (!Confirmed()) return;
  name = ftext::Trimmed_Both(name);
  if (!osys::File_Exists(name)) {
    Error_Box("The control file " + name + " cannot be opened");
    return;
  }
  std::string note;
  const bool no_data = Needs_No_Data_File(name, &note);
  if (!note.empty()) kit::WMessageBox(kit::Box_Ok, kit::Icon_Information, 1, note, "Rivano Program");
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  std::string code = Before_Last_Dot(name);
  if (ftext::Upper(ext).find("NEW") != std::string::npos) {
    // the run reads the .pcr: a .new chosen replaces it, after the user agrees
    const std::string pcr = code + ".pcr";
    if (osys::File_Exists(pcr)) {
      kit::WMessageBox(kit::Box_Yes_No, kit::Icon_Exclamation, 2,
                       "The control file " + pcr + " will be replaced by " + name + "\r\rDo you want to go on?",
                       "Warning");
      if (!Confirmed()) return;
    }
    if (!osys::Copy_File(name, pcr)) {
      Error_Box("The file " + name + " could not be copied to " + pcr);
      return;
    }
  }
  std::string data;
  if (!no_data) {
    if (osys::File_Exists(code + ".dat")) {
      data = code;
      c.Last_Data_File = code + ".dat";
    } else if (osys::File_Exists(code + ".int")) {
      data = code;
      c.Last_Data_File = code + ".int";
    } else {
      std::string d = ftext::Trimmed_Both(c.Last_Data_File);
      kit::WSelectFile("Input DAT INT Files|*.dat; *.xy; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|",
                       kit::Sel_Must_Exist | kit::Sel_Change_Dir, d, "Rivano Program");
      if (!Confirmed()) return;
      data = ftext::Trimmed_Both(d);
      c.Last_Data_File = data;
    }
  }
  code = Base_Name(code);
  data = Base_Name(data);
  c.Last_Control_File = code + ".pcr";
  std::vector<std::string> argv;
  const std::string exe = ftext::Trimmed_Both(c.Refinement_Exe);
  if (exe.rfind("rivanow", 0) == 0) {
    argv = kit::Command_Words(exe);
    argv.push_back(code);
    if (!data.empty()) argv.push_back(data);
  } else {
    argv = kit::Command_Words(ftext::Trimmed_Both(c.Console_Prefix));
    const std::vector<std::string> p = kit::Command_Words(exe);
    argv.insert(argv.end(), p.begin(), p.end());
    argv.push_back(code);
    if (!data.empty()) argv.push_back(data);
    argv.push_back("lprompt");
  }
  const std::vector<std::string> names = {code + ".prf", code + "_1.prf"};
  const std::vector<File_Stamp> before = {Stamp(names[0]), Stamp(names[1])};
  // without a console window the console build's closing prompt meets an empty input
  const int status = Launch(argv, true, ftext::Trimmed_Both(c.Console_Prefix).empty());
  std::string prf;
  if (!Run_Succeeded("refinement", status, before, names, prf)) return;
  if (Load_Run_Profile(prf)) failed = false;
}

void Register_Run_Dialogs() {
  const std::vector<kit::Dialog_Resource> d = {
      {151, "Sequential mode of Rivano:",
       {{.id = 1326, .kind = kit::Ctl_Edit},
        {.id = 1400, .kind = kit::Ctl_Push_Button, .caption = "Select PCR file"},
        {.id = 1408, .kind = kit::Ctl_Label, .caption = "Data file code [.ext] :"},
        {.id = 1407, .kind = kit::Ctl_Edit},
        {.id = 1409, .kind = kit::Ctl_Label, .caption = "Enter first number :"},
        {.id = 1401, .kind = kit::Ctl_Integer_Spinner},
        {.id = 1410, .kind = kit::Ctl_Label, .caption = "Enter last number :"},
        {.id = 1402, .kind = kit::Ctl_Integer_Spinner},
        {.id = 1403, .kind = kit::Ctl_Check_Box, .caption = "Save PRF files"},
        {.id = 1404, .kind = kit::Ctl_Check_Box, .caption = "Save HKL files"},
        {.id = 1405, .kind = kit::Ctl_Check_Box, .caption = "Save MIC/SIZ/STR files"},
        {.id = 1406, .kind = kit::Ctl_Check_Box, .caption = "Save DIS files"},
        {.id = 1710, .kind = kit::Ctl_Check_Box, .caption = "Generate CALC files"},
        {.id = 1675, .kind = kit::Ctl_Label, .caption = "File with temperatures (if needed)"},
        {.id = 1674, .kind = kit::Ctl_Edit},
        {.id = 1711, .kind = kit::Ctl_Push_Button, .caption = "Select Temperature file"},
        {.id = 1736, .kind = kit::Ctl_Check_Box, .caption = "Generate Script for RV-Seq"},
        {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default},
        {.id = 2, .kind = kit::Ctl_Push_Button, .caption = "Cancel"}}}};
  kit::Register_Dialogs(d);
}

void Prepare_Sequential_Run(std::string& arguments, bool& failed, std::string& message,
                            std::vector<std::string>* words) {
  static std::string script_name;   // set by the browse button; kept for the program's run
  Register_Run_Dialogs();
  failed = true;
  message = "Cancelled";
  kit::WDialogLoad(151);
  kit::WDialogShow(-1, -1, 0, kit::Dlg_Modeless);
  for (;;) {
    int kind = 0;
    kit::Win_Message msg;
    kit::WMessage(kind, msg);
    if (kind == 0) break;
    if (kind == kit::Msg_Expose) {
      Plot_Restore_Bitmap();
      continue;
    }
    if (kind == kit::Msg_Close_Request) break;
    if (kind != kit::Msg_Push_Button) continue;
    kit::WDialogSelect(151);
    if (msg.value1 == 2) break;
    if (msg.value1 == 1400) {
      std::string f;
      kit::WSelectFile("Input PCR File (*.pcr)|*.pcr|", kit::Sel_Must_Exist, f, "Select PCR file");
      if (!Confirmed()) continue;
      const std::string code = Before_Last_Dot(ftext::Trimmed_Both(f));
      script_name = Sequential_Script_Name(code);
      kit::WDialogSelect(151);
      kit::WDialogPutString(1326, code);
    } else if (msg.value1 == 1711) {
      std::string f;
      kit::WSelectFile("Input temp File |*.*|", kit::Sel_Must_Exist, f, "Select Temperature file");
      if (!Confirmed()) continue;
      kit::WDialogSelect(151);
      kit::WDialogPutString(1674, Base_Name(ftext::Trimmed_Both(f)));
    } else if (msg.value1 == 1) {
      std::string pcr, data, temp;
      int first = 0, last = 0, script = 0;
      kit::WDialogGetString(1326, pcr);
      kit::WDialogGetString(1407, data);
      kit::WDialogGetInteger(1401, first);
      kit::WDialogGetInteger(1402, last);
      kit::WDialogGetString(1674, temp);
      kit::WDialogGetCheckBox(1736, script);
      // the argument string as the console build reads it, and the same words one by one
      // six columns each; a number that does not fit goes whole rather than as asterisks
      auto field = [](int v) {
        const std::string t = kit::IntegerToString(v, "(I6)");
        return t.find('*') == std::string::npos ? t : std::to_string(v);
      };
      const std::string f1 = field(first), f2 = field(last);
      std::string a = "seq";
      a += " " + ftext::Trimmed_Both(pcr);
      a = ftext::Trimmed_Both(a) + " " + ftext::Trimmed_Both(data);
      a = ftext::Trimmed_Both(a) + " " + f1;
      a = ftext::Trimmed_Both(a) + " " + f2;
      std::vector<std::string> w = {"seq"};
      if (!ftext::Trimmed_Both(pcr).empty()) w.push_back(ftext::Trimmed_Both(pcr));
      if (!ftext::Trimmed_Both(data).empty()) w.push_back(ftext::Trimmed_Both(data));
      w.push_back(ftext::Trimmed_Both(f1));
      w.push_back(ftext::Trimmed_Both(f2));
      std::string flags;
      for (int id : {1403, 1404, 1405, 1406, 1710}) {
        int on = 0;
        kit::WDialogGetCheckBox(id, on);
        a = ftext::Trimmed_Both(a) + (on == 1 ? " Y" : " N");
        flags += on == 1 ? " Y" : " N";
        w.push_back(on == 1 ? "Y" : "N");
      }
      if (!ftext::Trimmed_Both(temp).empty()) {
        a = ftext::Trimmed_Both(a) + " -temp " + ftext::Trimmed_Both(temp);
        w.push_back("-temp");
        w.push_back(ftext::Trimmed_Both(temp));
      }
      arguments = a;
      if (words) *words = w;
      if (script == 1) {
        // typed without a browse: the name comes from the control file given
        if (ftext::Trimmed_Both(script_name).empty() ||
            Before_Last_Dot(ftext::Trimmed_Both(script_name)).find(Before_Last_Dot(ftext::Trimmed_Both(pcr))) != 0)
          script_name = Sequential_Script_Name(ftext::Trimmed_Both(pcr));
        // names the shell would split or expand stand quoted in the script
        std::string line = "rivanoc seq";
        if (!ftext::Trimmed_Both(pcr).empty()) line += " " + Shell_Word(ftext::Trimmed_Both(pcr));
        if (!ftext::Trimmed_Both(data).empty()) line += " " + Shell_Word(ftext::Trimmed_Both(data));
        line += " " + f1 + " " + f2 + flags;
        if (!ftext::Trimmed_Both(temp).empty()) line += " -temp " + Shell_Word(ftext::Trimmed_Both(temp));
        if (!osys::Write_File_Atomically(script_name, line + "\n")) {
          kit::WDialogUnload(151);
          failed = true;
          message = "The script " + script_name + " could not be written";
          return;
        }
      }
      failed = false;
      message = " ";
      break;
    }
  }
  kit::WDialogUnload(151);
}

void Run_PDF_Calculation(std::string& file, bool& failed) {
  static std::string prf_name;   // the profile file of the last PDF run
  failed = true;
  const Config& c = Cfg();
  file = Base_Name(ftext::Trimmed_Both(file));
  // a name without "." gives its profile file its own name + ".prf", not the previous one
  prf_name = Before_Last_Dot(file) + ".prf";
  std::vector<std::string> argv = kit::Command_Words(ftext::Trimmed_Both(c.Console_Prefix));
  const std::vector<std::string> p = Suite_Program(c.Pdf_Calc_Exe);
  argv.insert(argv.end(), p.begin(), p.end());
  argv.push_back(file);
  argv.push_back("calcp");
  const std::vector<std::string> names = {prf_name};
  const std::vector<File_Stamp> before = {Stamp(prf_name)};
  const int status = Launch(argv, true);
  std::string prf;
  if (!Run_Succeeded("PDF", status, before, names, prf)) return;
  if (!Load_Run_Profile(prf)) return;
  // The captions follow the new profile file when it lies in the x-space shown; any other
  // x-space is left to the check that follows (a first profile sets it there, a foreign one
  // is converted or refused), never replaced by the file's kind.
  Diffraction_Pattern_Type& np = Profile(Profiles().nperfiles);
  const std::string word = Xspace_Now().Xspace, xc = ftext::Trimmed_Both(np.legend_x),
                    yc = ftext::Trimmed_Both(np.legend_y);
  if (word == ftext::Trimmed_Both(np.scattering_variable)) {
    if (!xc.empty() && !yc.empty()) Set_Xspace_Captions(word, true, &xc, &yc);
    else if (!xc.empty()) Set_Xspace_Captions(word, true, &xc);
    else Set_Xspace_Captions(word, true);
  }
  failed = false;
}

namespace {

// The run, then the new profile shown in the single mode when it fits the x-space of what
// is loaded; the plot is rebuilt whatever happened.
void Refinement_Sequence(int cmd, std::string file) {
  Set_PlotMode_None();
  bool failed = true;
  if (cmd == 40135) Run_Refinement_Program(failed);
  else Run_PDF_Calculation(file, failed);
  if (!failed) {
    Set_PlotMode_Single();
    Profiles().prf_loaded = true;
    Profiles().ProfilePRFactive = Profiles().nperfiles;
    int ierr = 0;
    std::string m;
    const int n = Profiles().nperfiles;
    Check_Xspace_New_Profile(Profile(n), Record(n), ierr, m);
    if (ierr != 0) {
      Error_Box(ftext::Trimmed_Both(m));
      Set_PlotMode_None();
      Profiles().prf_loaded = false;
    }
  } else {
    Error_Box("Error loading PRF file ...");
  }
  Plot_ReMake();
}

}  // namespace

void Run_PDF_Sequence(const std::string& file) { Refinement_Sequence(40207, file); }

bool Run_Command(int cmd) {
  switch (cmd) {
    case 40135:
      Refinement_Sequence(cmd, "");
      return true;
    case 40207: {
      std::string gmx;
      kit::WSelectFile("Select a GMX file (*.gmx)|*.gmx|", kit::Sel_Must_Exist | kit::Sel_Change_Dir, gmx,
                       "Run Vintor program");
      if (!Confirmed()) return true;
      Refinement_Sequence(cmd, gmx);
      return true;
    }
    case 40161: {
      std::string a;
      bool failed = true;
      std::string m;
      std::vector<std::string> w;
      Prepare_Sequential_Run(a, failed, m, &w);
      if (failed) {
        if (ftext::Trimmed_Both(m) != "Cancelled") Error_Box(ftext::Trimmed_Both(m));
        return true;
      }
      std::vector<std::string> argv = Suite_Program(Cfg().Refinement_Exe);
      argv.insert(argv.end(), w.begin(), w.end());
      // no console window: the console build's closing prompt meets an empty input rather
      // than the terminal the plotting program was started from
      Launch(argv, true, true);
      return true;
    }
    default: return false;
  }
}

}  // namespace grafel
