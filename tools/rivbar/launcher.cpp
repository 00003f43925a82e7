// Starting programs (console programs through the console prefix, from the RIVANO
// folder), the files of the current code that each viewer is given, documents and web
// pages, the kinds of file of the working directory, the current file and the editor.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "tools/rivbar/toolbar.h"

namespace rivbar {

namespace {

// Starts the suite's programs and outside viewers by building argument vectors for
// kit::IOsCommand, with settings and the current code taken from the shared Toolbar_State. A
// program name is resolved by Program_Path and checked by Program_Installed, then Launch_Command
// puts it behind the console prefix or splits off its own options, and Launch_Program runs the
// result. The viewer functions look for relative names made from the current code, so the
// process's current directory must be that of the current file. Take_Current_File sets the code
// they use and is fed by the file selection functions. The menu functions enable entries according
// to the programs and files found at the moment of the call.
std::string Code() { return ftext::Trimmed_Both(State().Current_Code); }
bool Exists(const std::string& f) { return osys::File_Exists(f); }
// The first of the names (code + ending) that exists, empty when none does.
std::string First_Existing(const std::vector<std::string>& names) {
  // The order of the list is the order of preference, so callers put the file they want most
  // first.
  for (const std::string& n : names)
    if (Exists(n)) return n;
  return {};
}
// A program as kept in the settings: a name or path, possibly quoted, possibly followed by
// options ("C:\t\ed.exe -n", "\"my editor\" -x").
std::vector<std::string> Program_Words(std::string_view program) {
  const std::string p = ftext::Trimmed_Both(program);
  // Text without a quote mark comes back as one word, blanks included, so a path such as
  // C:\Program Files\x.exe needs no quotes. Blank text gives a list of one empty word, not an
  // empty list.
  if (p.find('"') != std::string::npos) return kit::Command_Words(p);
  return {p};
}

// Ties a file pattern to the menu command that is enabled while such a file is present.
// Refresh_File_Menus walks the whole table, so a new row needs no other code there.
struct File_Kind {
  const char* pattern;
  int command;
};
constexpr File_Kind kKinds[] = {
    {"*.atm", 40029}, {"*.bac", 40017}, {"*.mdo", 40032}, {"*.bvs", 40036}, {"*.gmx", 40035}, {"*.cif", 40034},
    {"*.mcif", 40135}, {"*.col", 40039}, {"*.cor", 40022}, {"*.dat", 40019}, {"*.dic", 40126}, {"*.xys", 40059},
    {"*.dis", 40030}, {"*.flts", 40048}, {"*.fou", 40042}, {"*.fsq", 40041}, {"*.lmv", 40051}, {"*.hkl", 40038},
    {"*.inp", 40031}, {"*.int", 40027}, {"*.irf", 40020}, {"*.mic", 40023}, {"*.mrg", 40057}, {"*.out", 40024},
    {"*.pcr", 40018}, {"*.pks", 40056}, {"*.prf", 40052}, {"*.red", 40037}, {"*.rej", 40040}, {"*.sat", 40065},
    {"*.shp", 40021}, {"*.smb", 40033}, {"*.sub", 40026}, {"*.sum", 40025}, {"*.sup", 40066}, {"*.sym", 40028},
    {"*.tpcr", 40131}};

}  // namespace

// Quote marks are removed, and text holding a path separator is then returned as it stands,
// without a search. A bare name becomes a path in the RIVANO folder if Find_Program accepts it
// there; otherwise Suite_Program gives the answer.
std::string Program_Path(std::string_view program) {
  const Toolbar_State& s = State();
  std::string p = ftext::Trimmed_Both(program);
  p.erase(std::remove(p.begin(), p.end(), '"'), p.end());
  if (p.empty() || p.find(s.Path_Separator) != std::string::npos) return p;
  // A program of the suite: from the RIVANO folder when it is there, otherwise from this
  // program's own folder, then PATH.
  const std::string in_folder = ftext::Trimmed_Both(s.Rivano_Directory) + p;
  // Folder and name are joined without a separator because Init_Toolbar_Settings leaves
  // Rivano_Directory ending in one: "/opt/rv/" and "fourier" give "/opt/rv/fourier". Code that
  // sets the folder elsewhere must keep that ending.
  if (!ftext::Trimmed_Both(s.Rivano_Directory).empty() && !osys::Find_Program(in_folder).empty()) return in_folder;
  return osys::Suite_Program(p);
}

// Quoted text is cut down to its first word, so its options take no part in the search; unquoted
// text is looked up whole, in step with Program_Words. A blank program counts as not installed.
bool Program_Installed(std::string_view program) {
  std::string p = ftext::Trimmed_Both(program);
  if (p.find('"') != std::string::npos) {
    const std::vector<std::string> w = kit::Command_Words(p);
    p = w.empty() ? std::string() : w[0];
  }
  return !p.empty() && !osys::Find_Program(Program_Path(p)).empty();
}

// For a console run the words of Console_Prefix come first and the program follows as one word:
// prefix "xterm -e", program "fourier" and argument "a.inp" give xterm, -e, the path of fourier,
// a.inp. Otherwise the program text may carry options, and only its first word is resolved.
std::vector<std::string> Launch_Command(std::string_view program, const std::vector<std::string>& args, bool console) {
  const Toolbar_State& s = State();
  std::vector<std::string> argv;
  if (console) {
    argv = kit::Command_Words(s.Console_Prefix);
    argv.push_back(Program_Path(program));
  } else {
    argv = Program_Words(program);
    if (!argv.empty()) argv[0] = Program_Path(argv[0]);
  }
  // Empty arguments are dropped, so a caller may pass an optional file name without testing it
  // first.
  for (const std::string& a : args)
    if (!a.empty()) argv.push_back(a);
  return argv;
}

// Returns true when it has shown a message, which happens when the prefix has no words or its
// first word is not found. False tells the caller that the prefix is not the cause, so it can show
// its own message; one failure thus brings one box.
bool Tell_Console_Prefix_Missing(std::string_view prefix) {
  const std::vector<std::string> words = kit::Command_Words(prefix);
  const std::string where = "; the prefix for console programs is set in Settings (\"Prefix for console programs\")";
  if (words.empty()) {
    gemlat::Error_Message("No prefix for console programs is set (a terminal such as xterm -e)" + where);
    return true;
  }
  if (!osys::Find_Program(words[0]).empty()) return false;
  gemlat::Error_Message("The program " + words[0] + " of the prefix for console programs (" + ftext::Trimmed_Both(prefix) +
                        ") could not be started: it is not installed or not on the PATH" + where);
  return true;
}

// Returns -1 without a start when the program is blank (silently) or not installed (with a
// message), and leaves errors untouched in both cases. Otherwise it returns the status of
// IOsCommand, where a negative value is treated as a failed start, and errors is overwritten, with
// an empty text under Mode_Go_On.
int Launch_Program(std::string_view program, int mode, const std::vector<std::string>& args, bool console,
                   std::string* errors) {
  if (ftext::Trimmed_Both(program).empty()) return -1;
  if (!Program_Installed(program)) {
    gemlat::Info_Message("The program " + ftext::Trimmed_Both(program) +
                         " is not installed: it is not part of this Rivano Suite, or not in its folder or on the PATH.");
    return -1;
  }
  const std::vector<std::string> argv = Launch_Command(program, args, console);
  int m = 0;
  if (mode == Mode_Wait) m = kit::Os_Wait | kit::Os_No_Input;
  if (mode == Mode_Wait_Hidden) m = kit::Os_Wait | kit::Os_Hidden | kit::Os_No_Input;
  std::string said;
  // The program's text is asked for only outside Mode_Go_On: without a wait there is no finished
  // run to take it from.
  const int status = errors && mode != Mode_Go_On ? kit::IOsCommand(argv, m, said) : kit::IOsCommand(argv, m);
  if (errors) *errors = said;
  // A start that failed is said, with the program of the console prefix when it is missing
  // (the callers that wait say what the run was for).
  if (status < 0 && !(console && Tell_Console_Prefix_Missing(State().Console_Prefix)) && mode == Mode_Go_On)
    gemlat::Error_Message("The program " + (argv.empty() ? ftext::Trimmed_Both(program) : argv[0]) + " could not be started");
  return status;
}

// A negative status means the program never started; other values are reported as its exit status.
// Status 1 from fourier on rutile.inp reads "The program fourier ended with the status 1 on
// rutile.inp: its results are not written", followed by the program's own words if it left some.
void Tell_Failed_Job(std::string_view program, std::string_view file, int status, std::string_view errors) {
  std::string text = status < 0 ? "The program " + std::string(program) + " could not be started on " + std::string(file)
                                : "The program " + std::string(program) + " ended with the status " + std::to_string(status) +
                                      " on " + std::string(file) + ": its results are not written";
  std::string said;
  // Line ends become CR LF for the message box, and trailing line ends and blanks are then
  // removed. Errors made of nothing else therefore end up empty and add no colon to the message.
  for (char c : errors) said += c == '\n' ? std::string("\r\n") : std::string(1, c);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
  if (!said.empty()) text += ":\r\n" + said;
  gemlat::Error_Message(text);
}

namespace {
// The entries of the Programs menu and tool bar that start one program each.
struct Program_Entry {
  int command;
  const char* program;
  // The name looked up when OS_Tag is WIND. It differs from program in two rows, dicvol06
  // (wdicvol06) and treor90 (wtreor90).
  const char* windows_program;
};
// Commands 40108 and 40111 share grafel-2006, so they are enabled and disabled together.
constexpr Program_Entry kProgramEntries[] = {
    {40006, "sifter", "sifter"},     {40007, "selvane", "selvane"},   {40102, "dicvol06", "wdicvol06"},
    {40109, "treor90", "wtreor90"},  {40118, "kovane", "kovane"},     {40067, "quilfor", "quilfor"},
    {40069, "quilforcon", "quilforcon"}, {40120, "Trevol", "Trevol"}, {40132, "Peltra", "Peltra"},
    {40123, "Magpeltra", "Magpeltra"}, {40124, "corvex", "corvex"},   {40125, "Magdot", "Magdot"},
    {40115, "Voxim", "Voxim"},       {40103, "cardel", "cardel"},     {40053, "Faults", "Faults"},
    {40133, "Pairan", "Pairan"},     {40108, "grafel-2006", "grafel-2006"}, {40111, "grafel-2006", "grafel-2006"},
    {40107, "lumeno", "lumeno"},     {40105, "ondara", "ondara"},     {40101, "valora", "valora"},
    {40110, "modanaw", "modanaw"},   {40113, "kalkor", "kalkor"},
};
}  // namespace

// Looks the programs up afresh on each call, so the menu follows a changed setting or folder only
// after another call.
void Update_Program_Entries() {
  const bool win = State().OS_Tag == "WIND";
  for (const Program_Entry& e : kProgramEntries)
    kit::WMenuSetState(e.command, kit::Menu_Enabled, Program_Installed(win ? e.windows_program : e.program) ? 1 : 0);
  // This entry stands outside the table because its program is a setting: rivanow by default,
  // rivanoc when the settings file asks for it.
  kit::WMenuSetState(40104, kit::Menu_Enabled, Program_Installed(State().Refinement_Program) ? 1 : 0);
}

// A missing file is reported and nothing is opened: MACO gets a dialog through osascript, the
// other systems a line on standard output.
void Open_Document(std::string_view file) {
  const Toolbar_State& s = State();
  const std::string f = ftext::Trimmed_Both(file);
  if (!Exists(f)) {
    if (s.OS_Tag == "MACO") {
      kit::IOsCommand({"osascript", "-e",
                       "display dialog \"File not found:\\n" + f + "\" buttons {\"Okay\"} default button 1 with icon 2"});
    } else {
      std::printf("File not found: %s\n", f.c_str());
      std::fflush(stdout);
    }
    return;
  }
  // The file name is one element of the vector, so blanks in it do not split it.
  kit::IOsCommand({s.OS_Tag == "LINU" ? "xdg-open" : "open", f});
}

// The menu flag matters only when no file fits: true shows the message and still starts the
// program without a file, false does nothing.
void Run_Plotter_2006(bool menu) {
  const std::string c = Code();
  // With the code "lab6" and both lab6_1.prf and lab6.dat present, lab6_1.prf is taken, as it
  // stands earlier in the list.
  std::string f = First_Existing({c + ".prf", c + "_1.prf", c + ".dat", c + ".xys", c + ".xy", c + "1.prf"});
  if (f.empty()) {
    const std::size_t n = c.find("_new");
    // For "pb_new" the part before "_new" is tried, as pb.prf and then pb_NP01.prf; a plain "pb"
    // has only pb_NP01.prf left to try.
    if (n != std::string::npos) f = First_Existing({c.substr(0, n) + ".prf", c.substr(0, n) + "_NP01.prf"});
    else f = First_Existing({c + "_NP01.prf"});
  }
  if (!f.empty()) {
    Launch_Program("grafel-2006", Mode_Go_On, {f});
  } else if (menu) {
    gemlat::Error_Message("Sorry, good file for Grafel-2006 not found!");
    Launch_Program("grafel-2006", Mode_Go_On);
  }
}

// Prefers the .lmv of the code, then the one with 1 added to the code, then the .gmx. Without a
// file the viewer starts only when menu is true.
void Run_3D_Viewer(bool menu) {
  const std::string c = Code();
  const std::string f = First_Existing({c + ".lmv", c + "1.lmv", c + ".gmx"});
  if (!f.empty()) Launch_Program("lumeno", Mode_Go_On, {f});
  else if (menu) Launch_Program("lumeno", Mode_Go_On);
}

void Run_Vesta(bool menu) {
  const Toolbar_State& s = State();
  const std::string c = Code();
  std::string b;
  bool bc = false, v = false;
  if (const std::size_t n = c.find("_new"); n != std::string::npos) {
    b = c.substr(0, n);
    bc = Exists(b + ".cif");
    v = Exists(b + ".vesta");
  } else {
    // Without "_new" in the code, b stays empty and bc false, so the choice below falls on the
    // very file tested here.
    v = Exists(c + ".vesta");
  }
  std::string f;
  if (v) f = bc ? b + ".vesta" : c + ".vesta";
  else f = First_Existing({c + ".cif", c + ".pgrid", c + "1.mcif", c + "2.mcif", c + "3.mcif"});
  if (!f.empty()) Launch_Program(s.Vesta_Program, Mode_Go_On, {f});
  else if (menu) Launch_Program(s.Vesta_Program, Mode_Go_On);
}

void Run_Dysnomia(bool with_files) {
  const Toolbar_State& s = State();
  const std::string c = Code();
  const std::string d = ftext::Trimmed_Both(s.Dysnomia_Program);
  if (d.empty()) return;
  // The Windows keep prefix uses cmd /k, which leaves the console open after the program ends; the
  // /c of the ordinary prefix would close it.
  const std::string prefix = s.OS_Tag == "WIND" ? s.Console_Keep_Prefix : s.Console_Prefix;
  std::vector<std::string> argv = kit::Command_Words(prefix);
  argv.push_back(d);
  // The .prf is handed over only when its .mem is there as well; with either one missing the
  // program starts without a file.
  if (with_files && Exists(c + "_dys.prf") && Exists(c + "_dys.mem")) argv.push_back(c + "_dys.prf");
  if (kit::IOsCommand(argv) < 0 && !Tell_Console_Prefix_Missing(prefix))
    gemlat::Error_Message("The program " + d + " could not be started");
}

// Counts the files anew on each call, so it has to be called again after the directory or its
// files change.
void Refresh_File_Menus() {
  for (const File_Kind& k : kKinds) kit::WMenuSetState(k.command, kit::Menu_Enabled, kit::IOsDirCount("", k.pattern) > 0 ? 1 : 0);
}

// Splits a full name into directory, file name, code and kind, then shows them. A name without a
// separator changes nothing, which is why Select_With adds the folder beforehand. Only the state
// is set here; the process's current directory stays as it was.
void Take_Current_File(std::string_view full_in, bool last_dot) {
  Toolbar_State& s = State();
  const std::string full = ftext::Trimmed_Both(full_in);
  const std::size_t p = full.rfind(s.Path_Separator);
  if (p == std::string::npos) return;
  s.Working_Directory = full.substr(0, p + 1);
  s.Current_File_Name = full.substr(p + 1);
  const std::string name = ftext::Trimmed_Both(s.Current_File_Name);
  // The choice matters for names with several dots: "a.b.pcr" gives code "a.b" and kind "PCR" with
  // last_dot, but code "a" and kind "B.PCR" without it.
  const std::size_t d = last_dot ? name.rfind('.') : name.find('.');
  if (d == std::string::npos) {
    s.Current_Code = name;
    s.Current_Kind.clear();
  } else {
    s.Current_Code = name.substr(0, d);
    s.Current_Kind = ftext::Trimmed_Both(name.substr(d + 1)).substr(0, 5);
  }
  // Only a to z are raised, whatever the locale; other bytes stay as they are.
  for (char& ch : s.Current_Kind)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  Show_Current_File();
}

namespace {
void Select_With(std::string_view filter, bool last_dot) {
  std::string name;
  kit::WSelectFile(filter, kit::Sel_Change_Dir, name, "Select Rivano Suite Files");
  // A dialog left by another button keeps the current file unchanged.
  if (kit::Exit_Button() != 1) return;
  // A name chosen in the current folder may come without its folder.
  if (name.find(State().Path_Separator) == std::string::npos) {
    std::string dir = osys::Current_Directory();
    // Take_Current_File cuts at the last separator, so one must stand between folder and name. A
    // root folder already ends in one and gets no second.
    if (dir.empty() || dir.back() != State().Path_Separator) dir += State().Path_Separator;
    name = dir + name;
  }
  Take_Current_File(name, last_dot);
}
}  // namespace

void Select_Input_File() {
  Select_With("Input Control Files (*.pcr)|*.pcr|Faults Input Files (*.flts)|*.flts|General Input Files (*.gmx)|*.gmx|"
              "Crystallographic Information Files (*.cif)|*.cif|Input Modana Files (*.smb)|*.smb|Fourier Input Files "
              "(*.inp)|*.inp|General Output Information (*.out)|*.out|",
              true);
}

void Select_File_Of_Kind(std::string_view filter) { Select_With(filter, false); }

// Empties the code and kind but keeps the working directory and the file name.
void Clear_Current_File() {
  Toolbar_State& s = State();
  s.Current_Code.clear();
  s.Current_Kind.clear();
  Show_Current_File();
}

// Quoted text is split as a command line. Unquoted text is cut at the first blank followed by a
// dash, so "open -e" gives open and -e, and other text stays one word even with blanks. A path
// that itself contains " -" therefore has to be quoted. The file goes last, unless it is blank.
std::vector<std::string> Editor_Command(std::string_view editor, std::string_view file) {
  const std::string e = ftext::Trimmed_Both(editor);
  std::vector<std::string> argv;
  if (e.find('"') != std::string::npos || e.find('\'') != std::string::npos) {
    argv = kit::Command_Words(e);
  } else if (const std::size_t opt = e.find(" -"); opt != std::string::npos) {
    argv.push_back(ftext::Trimmed_Both(e.substr(0, opt)));
    for (const std::string& w : kit::Command_Words(e.substr(opt))) argv.push_back(w);
  } else {
    argv.push_back(e);
  }
  if (!ftext::Trimmed_Both(file).empty()) argv.push_back(std::string(file));
  return argv;
}

void Edit_File(std::string_view file) {
  Toolbar_State& s = State();
  if (ftext::Trimmed_Both(s.Editor_Program).empty()) {
    // One built-in editor window exists at a time: while it is open, the call returns without
    // loading the new file.
    if (s.Editor_Window >= 1 && kit::Window_Exists(s.Editor_Window)) return;
    kit::Window_Spec w;
    w.title = "Rivano Suite Editor";
    int h = -1;
    kit::WindowOpenChild(h, w);
    if (h < 1) return;
    s.Editor_Window = h;
    kit::WindowSelect(h);
    kit::WEditFile(file, kit::Edit_Modeless);
    // Window 0 is selected again so that later calls act on the toolbar and not on the editor
    // window.
    kit::WindowSelect(0);
    return;
  }
  const std::vector<std::string> argv = Editor_Command(s.Editor_Program, file);
  std::string shown;
  for (const std::string& a : argv) shown += (shown.empty() ? "" : " ") + a;
  std::printf("Prog_Editor: %s\n", shown.c_str());
  std::fflush(stdout);
  kit::IOsCommand(argv);
}

void Open_Web_Page(std::string_view address) {
  const Toolbar_State& s = State();
  if (ftext::Trimmed_Both(s.Browser_Program).empty()) return;
  // Program_Words keeps an unquoted path whole, which the default Windows browser path, with its
  // blanks, depends on.
  std::vector<std::string> argv = Program_Words(s.Browser_Program);
  argv.push_back(ftext::Trimmed_Both(address));
  kit::IOsCommand(argv);
}

}  // namespace rivbar
