/*
 * Maps menu command numbers to started programs, opened documents and the About dialog.
 * Launch_Command picks the case and reads the configured command, which is split into words; a
 * file name is then added as one further word, and the vector goes to Launch, which starts it and
 * reports a failure to start. Suite_Program puts a resolved path in place of a command's first
 * word where the suite's own programs are meant. Nothing is kept between calls, as the settings
 * are read through Cfg() each time. The Ito program reads a fixed file name, so the copy to that
 * name has to come before its start.
 */
#include "plot/launch/launchers.h"

#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "plot/state/plot_state.h"
#include "plot/launch/editor_window.h"
#include "plot/state/config.h"

namespace grafel {

namespace {

void Error_Box(const std::string& m) { kit::WMessageBox(kit::Box_Ok, kit::Icon_Stop, 1, m, "Error"); }

std::vector<std::string> Words(const std::string& t) { return kit::Command_Words(ftext::Trimmed_Both(t)); }
void Append(std::vector<std::string>& v, const std::vector<std::string>& w) { v.insert(v.end(), w.begin(), w.end()); }
// An argument: one word whatever it holds; a blank one adds nothing.
void Argument(std::vector<std::string>& v, const std::string& a) {
  const std::string t = ftext::Trimmed_Both(a);
  if (!t.empty()) v.push_back(t);
}

// Blank stands for a cancelled choice, and the callers then give up without a message. The name is
// used only after the exit button was found to be OK.
std::string Choose_File(const std::string& title, const std::string& filter) {
  std::string name;
  kit::WSelectFile(filter, kit::Sel_Must_Exist, name, title);
  if (kit::Exit_Button() != kit::Exit_Ok) return {};
  return ftext::Trimmed_Both(name);
}

// A document of the suite's Docs folder with the reader; a missing one is reported.
void Open_Document(const std::string& reader, const std::string& name) {
  const Config& c = Cfg();
  const std::string path = ftext::Trimmed_Both(c.Suite_Folder) + c.Path_Sep + "Docs" + c.Path_Sep + name;
  if (!osys::File_Exists(path)) {
    Error_Box("The document " + path + " was not found");
    return;
  }
  // The reader may carry options, so it is split, while the path is added whole: blanks in the
  // suite folder's name do not break it into several arguments.
  std::vector<std::string> v = Words(reader);
  v.push_back(path);
  Launch(v);
}

}  // namespace

// Only the first word is replaced, so options survive: with the suite folder /opt/suite, "tool -x"
// becomes "/opt/suite/tool" and "-x" when that program is found there.
std::vector<std::string> Suite_Program(const std::string& command) {
  std::vector<std::string> v = Words(command);
  // A first word that already holds a path separator names its place itself and is left alone. An
  // empty vector must return here too, before v[0] is read; Launch reports it later.
  if (v.empty() || v[0].find(Cfg().Path_Sep) != std::string::npos) return v;
  // The suite folder's program when it holds it, otherwise the one beside this program,
  // then PATH.
  const std::string folder = ftext::Trimmed_Both(Cfg().Suite_Folder);
  if (!folder.empty()) {
    const std::string in_folder = folder + Cfg().Path_Sep + v[0];
    if (!osys::Find_Program(in_folder).empty()) {
      v[0] = in_folder;
      return v;
    }
  }
  // This is the osys function of the same name, not a call of this one to itself.
  v[0] = osys::Suite_Program(v[0]);
  return v;
}

// The suffix replaces everything from the last dot and need not start with one: "run.pcr" with
// "1.lmv" gives "run1.lmv". Argument drops a blank result, so the viewer then starts without a
// file.
std::string Control_File_Sibling(const std::string& suffix) {
  const std::string f = ftext::Trimmed_Both(Cfg().Last_Control_File);
  const std::size_t dot = f.rfind('.');
  if (f.empty() || dot == std::string::npos) return {};
  const std::string s = f.substr(0, dot) + suffix;
  return osys::File_Exists(s) ? s : std::string();
}

int Launch(const std::vector<std::string>& argv, bool wait, bool no_input) {
  if (argv.empty() || argv[0].empty()) {
    Error_Box("No program is set for this command");
    return -1;
  }
  const int status = kit::IOsCommand(argv, (wait ? kit::Os_Wait : 0) | (no_input ? kit::Os_No_Input : 0));
  // A status of -1 is reported only together with the kit's command error. That error is cleared
  // at once, so that a later test of Kit_Error does not find it again.
  if (status == -1 && kit::Kit_Error() == kit::Err_Command) {
    kit::Kit_Clear_Error();
    Error_Box("The program " + argv[0] + " could not be started");
  }
  return status;
}

void Edit_File(const std::string& f) {
  if (Prefs().Use_Internal_Editor) {
    Open_Internal_Editor(ftext::Trimmed_Both(f));
    return;
  }
  // The text editor is taken as configured, without the search in the suite folder that
  // Suite_Program makes.
  std::vector<std::string> v = Words(Cfg().Text_Editor);
  Argument(v, f);
  Launch(v);
}

// Both ways of starting Ito stop when this returns false, so the program does not run on whatever
// an earlier copy left under that name.
bool Copy_To_Ito_Input(const std::string& f) {
  if (osys::Copy_File(f, "ito_inp.dat")) return true;
  Error_Box("The file " + f + " could not be copied to ito_inp.dat");
  return false;
}

void Run_Indexing_Program(Indexing_Program p, const std::string& file) {
  const Config& c = Cfg();
  std::vector<std::string> v;
  switch (p) {
    case Indexing_Program::Dicvol:
      v = Words(c.Dicvol_Exe);
      Argument(v, file);
      Launch(v, true);
      break;
    case Indexing_Program::Treor:
      v = Words(c.Treor_Exe);
      Argument(v, file);
      Launch(v, true);
      break;
    case Indexing_Program::Ito:
      if (!Copy_To_Ito_Input(file)) return;
      v = Words(c.Ito_Exe);
      v.push_back("ito_inp.dat");
      Launch(v, true);
      break;
    case Indexing_Program::Kovane:
      // Prefix, program and file form one vector: "xterm -e", a program kv and "a b.sat" give four
      // words, the last with its blank. This start is not waited for, unlike the other three.
      v = Words(c.Console_Prefix);
      Append(v, Suite_Program(c.Kvector_Exe));
      Argument(v, file);
      Launch(v);
      break;
  }
}

// True means that the number belongs to this function, not that something was started: a cancelled
// choice or a failed start returns true as well.
bool Launch_Command(int cmd) {
  const Config& c = Cfg();
  std::vector<std::string> v;
  switch (cmd) {
    case 40128: Launch(Words(c.Terminal)); return true;
    case 40132: Launch(Words(c.File_Manager)); return true;
    case 40104: {
      // With no control file known yet (or one no longer there) the user chooses the file.
      std::string f = ftext::Trimmed_Both(c.Last_Control_File);
      if (f.empty() || !osys::File_Exists(f)) f = Choose_File("Edit a PCR file", "PCR files (*.pcr)|*.pcr|");
      if (!f.empty()) Edit_File(f);
      return true;
    }
    case 40117:
      v = Suite_Program(c.Pcr_Editor_Exe);
      Argument(v, c.Last_Control_File);
      Launch(v);
      return true;
    case 40129:
    case 40134:
    case 40108:
      // The three commands differ only in program and suffix. For a control file run.pcr, 40129
      // looks for run.gmx, 40134 for run.inp and 40108 for run1.lmv.
      v = Suite_Program(cmd == 40129 ? c.Bond_Valence_Exe : cmd == 40134 ? c.Fourier_Exe : c.Viewer3D_Exe);
      Argument(v, Control_File_Sibling(cmd == 40129 ? ".gmx" : cmd == 40134 ? ".inp" : "1.lmv"));
      Launch(v);
      return true;
    case 40142: Launch(Suite_Program(c.Irreps_Exe)); return true;
    case 40188:
    case 40193: {
      const bool dic = cmd == 40188;
      const std::string f = dic ? Choose_File("Run DICVOL06 program", "Select DICVOL06 file (*.dic)|*.dic;*.dic04;*.dic06|")
                                : Choose_File("Run TREOR90 program", "Select TREOR90 file (*.inp)|*.inp|");
      if (f.empty()) return true;
      // Started from the menu, the program is looked up through Suite_Program and not waited for;
      // Run_Indexing_Program uses the bare command and waits.
      v = Suite_Program(dic ? c.Dicvol_Exe : c.Treor_Exe);
      Argument(v, f);
      Launch(v);
      return true;
    }
    case 40192: {
      const std::string f = Choose_File("Run ITO15 program", "Select ITO15 file (*.ito)|*.ito|");
      if (f.empty() || !Copy_To_Ito_Input(f)) return true;
      v = Suite_Program(c.Ito_Exe);
      v.push_back("ito_inp.dat");
      Launch(v);
      return true;
    }
    case 40178: {
      const std::string f = Choose_File("Run KOVANE program", "Select Kovane file (*.sat)|*.sat;*.gmx|");
      if (f.empty()) return true;
      v = Words(c.Console_Prefix);
      Append(v, Suite_Program(c.Kvector_Exe));
      Argument(v, f);
      Launch(v);
      return true;
    }
    case 40197: {
      const std::string f = Choose_File("Run Fetchor program", "Select Fetchor file (*.inp)|*.inp|");
      if (f.empty()) return true;
      // a name holding a blank runs in a console window, as the program is then started
      if (f.find(' ') != std::string::npos) v = Words(c.Console_Prefix);
      Append(v, Suite_Program(c.Data_Retrieval_Exe));
      v.push_back("-fil");
      v.push_back(f);
      Launch(v);
      return true;
    }
    case 40082: Open_Document(c.Text_Editor, "rivano.ins"); return true;
    case 40085: Open_Document(c.Pdf_Reader, "Rivano_Manual.pdf"); return true;
    case 40084: Open_Document(c.Web_Navigator, "rv_frame.htm"); return true;
    case 40086: Open_Document(c.Pdf_Reader, "Manual_Lumeno.pdf"); return true;
    case 40076: Open_Document(c.Text_Editor, "grafel-2006_news.txt"); return true;
    case 40121: Open_Document(c.Text_Editor, "rivanoc.inf"); return true;
    case 40156: Open_Document(c.Web_Navigator, "Rivano_News.htm"); return true;
    case 40130:
    case 40080:
    case 40079:
      v = Words(c.Web_Navigator);
      Argument(v, cmd == 40130 ? c.Web_Address : c.Download_Address);
      Launch(v);
      return true;
    case 40018: {
      const std::vector<kit::Dialog_Resource> d = {
          {103, "About...",
           {{.id = 1230, .kind = kit::Ctl_Label},
            {.id = 1231, .kind = kit::Ctl_Label},
            {.id = 1288, .kind = kit::Ctl_Label},
            {.id = 1232, .kind = kit::Ctl_Label, .caption = c.About_Line1},
            {.id = 1233, .kind = kit::Ctl_Label, .caption = c.About_Line2},
            {.id = 1234, .kind = kit::Ctl_Label, .caption = c.Credit_Line},
            {.id = 1, .kind = kit::Ctl_Push_Button, .caption = "OK", .flags = kit::Ctl_Default}}}};
      // The dialog has to be registered before it is loaded, and loaded before its labels can be
      // filled. It is modal, so the unloading comes after the user has closed it.
      kit::Register_Dialogs(d);
      kit::WDialogLoad(103);
      kit::WDialogPutString(1230, c.Prog_Name);
      // the version and date texts joined as kept, each 30 characters wide
      auto field30 = [](std::string t) {
        // Pads or cuts to 30 characters: a version "2.1" gets 27 blanks, so the date starts at the
        // 31st character.
        t.resize(30, ' ');
        return t;
      };
      kit::WDialogPutString(1231, field30(c.Prog_Version) + field30(c.Prog_Date));
      kit::WDialogPutImage(1288, "2001");
      kit::WDialogShow(-1, -1, 0, kit::Dlg_Modal);
      kit::WDialogUnload(103);
      return true;
    }
    default: return false;
  }
}

}  // namespace grafel
