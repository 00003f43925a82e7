/*
 * Carries a console session from its arguments to the exit status. Run_Console_Program resets the
 * shared Console_State, then picks one of three paths: the typed prompt, the sequential mode or a
 * single problem split from the command line. Ordinary problems go through Run_Loop, which calls
 * Run_Refinement and, without arguments, may repeat the run or ask for another problem. The paths
 * meet in End_Program, which reads from the state whether to wait for <Enter> and whether a run
 * ended abnormally. The message sink has to be installed and the message unit set before the first
 * line is written.
 */
#include "refine/console/console_program.h"

#include <cstdio>
#include <cstring>

#include "lib/text/text_utilities.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/console/console_messages.h"
#include "refine/console/console_sequential.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/drive/run_cycles.h"
#include "refine/drive/run_driver.h"

namespace rivanoc {

// Declared here, outside the unnamed namespace, because Run_Loop calls it and it calls Run_Loop in
// turn. A declaration inside that namespace would name a different function.
void Ask_For_Problem();

namespace {

// The error text in Open_Log spells this number out as well, so the two change together.
constexpr int kLogUnit = 34;
constexpr std::size_t kLineLength = 256;

// Shifts the text to its first non-blank before trimming, so blanks go from both ends: "  lprompt
// " compares equal to "lprompt".
std::string Left(std::string_view s) { return std::string(ftext::Trim(ftext::Adjustl(s))); }

// Only the first three letters count, in either case: "SEQ" and "cycle" both pass. A text shorter
// than three letters is compared whole and fails.
bool Sequential_Word(std::string_view s) {
  const std::string head = gemlat::To_Lower_Case(std::string(s.substr(0, 3)));
  return head == "cyc" || head == "seq";
}

// The position of the extension's '.' in a file code: the last '.' of its last path
// component (a '.' of a folder name such as "../" is no extension).
std::size_t Extension_Dot(std::string_view code) {
  const std::size_t slash = code.find_last_of("/\\");
  const std::size_t dot = code.rfind('.');
  // Without the slash test the code "../run" would give the dot at index 1, and the caller's
  // resize would cut the code down to ".". With it, the dot lies before the slash at index 2 and
  // npos is returned.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string_view::npos;
  return dot;
}

void Write_Banner() {
  for (const std::string& line : Banner_Lines()) rivano::Write_Screen_Line(line);
}

// The prompt comes before the end line, and Press_Enter shows nothing when the console is not
// interactive.
[[noreturn]] void End_Program() {
  Console_State& st = Console_Program_State();
  if (st.Prompt_At_End) Press_Enter("  ==> Please press <Enter> to finish ...  ");
  rivano::Write_Screen_Line("END ");
  // A run that ended without its results (the cycles stopped abnormally) is no success.
  osys::Stop_Program({}, st.Abnormal_Run ? osys::Stop_Kind::Fatal : osys::Stop_Kind::Normal);
}

// Never returns, so callers need no branch after it.
[[noreturn]] void Enter_Sequential_Mode(std::string_view line) {
  Console_State& st = Console_Program_State();
  st.Sequential_Mode = 1;
  // Cleared before the series starts, so End_Program waits for <Enter> afterwards only if the flag
  // is set again while the series runs.
  st.Prompt_At_End = false;
  // Looked for in the whole command line, not just in the part handed over as the series'
  // arguments, and only in lower case.
  if (st.Command_Line.find("multi_pattern") != std::string::npos) st.Sequential_Multi_Pattern = true;
  Run_Sequential_Mode_Console(line);
  End_Program();
}

// The log named on the command line receives every later message of the run.
void Open_Log(const Run_Codes& codes) {
  Console_State& st = Console_Program_State();
  std::string rem = Left(codes.Remainder);
  if (rem.find('\n') != std::string::npos) {
    const std::size_t last = ftext::Len_Trim(rem);
    if (last > 0) rem.erase(last - 1, 1);
  }
  st.Log_File = std::string(ftext::Trim(rem)) + ".log";
  // Written twice on purpose of the two destinations: here before the message unit changes, and
  // again at the end as the head of the log.
  Write_Banner();
  rivano::Write_Screen_Line("                       PCR file: " + codes.Control_Code + ".pcr");
  rivano::Write_Screen_Line("                       DAT file: " + codes.Data_Code +
                            (codes.Data_Extension.empty() ? std::string(".dat") : codes.Data_Extension));
  rivano::Write_Screen_Line("    Rivano log-output in file: " + st.Log_File);
  units::Open_Options o;
  o.status = "replace";
  o.action = "write";
  // Codes from 1 to 4999 are taken as system error numbers and explained through strerror; any
  // other failure is reported without a reason.
  if (const int rc = units::Open(kLogUnit, st.Log_File, o); rc != 0) {
    const std::string reason = rc > 0 && rc < 5000 ? " (" + std::string(std::strerror(rc)) + ")" : std::string();
    rivano::Show_Stop_Warning_Box(" => Error opening file: " + st.Log_File + " Unit:34" + reason, true);
  }
  // Switched only once the file is open, so a failed open is still reported on the unit in use
  // before.
  rivano::Message_Unit = kLogUnit;
  Write_Banner();
}

// Takes its texts by value because data and ext are replaced after each run, while control stays
// the same for a repeat. With arguments given it makes exactly one run; otherwise the answer to
// the prompt decides.
void Run_Loop(std::string control, std::string data, std::string ext) {
  Console_State& st = Console_Program_State();
  st.Sequential_Mode = 0;
  rivano::Sequential_File_Number() = 0;
  // Starts as "same" so that the first run needs no answer.
  char answer = 's';
  while (answer == 's' || answer == 'S') {
    rivano::Run_Request request;
    request.Code = control;
    request.Data_Name = data;
    request.Data_Ext = ext;
    rivano::Run_Refinement(request);
    // Set but never cleared in the loop: one abnormal run makes the whole session end with the
    // fatal status, even if a repeat goes well.
    if (rivano::Last_Cycle_Summary().Abnormal_End != 0) st.Abnormal_Run = true;
    const rivano::Run_Header& h = rivano::Pcr_Model_State().Head;
    // The same problem again reads the data file the control-file reader settled on.
    data = std::string(ftext::Trim(h.Files[0].Data_Name));
    ext = std::string(ftext::Trim(h.Files[0].Data_Ext));
    rivano::Write_Screen_Line(" ");
    rivano::Write_Screen_Line(" => Data Files : ");
    // Patterns are numbered from 1 and the array from 0. The second limit caps the loop whatever
    // count the header holds.
    for (int t = 1; t <= h.NPATT && t <= rivano::lim::NPATT; ++t) {
      const rivano::Pattern_Files& f = h.Files[static_cast<std::size_t>(t - 1)];
      rivano::Write_Screen_Line("            - " + std::string(ftext::Trim(f.Data_Name)) +
                                std::string(ftext::Trim(f.Data_Ext)));
    }
    rivano::Write_Screen_Line(" => PCR  File  : " + control);
    if (st.Arguments_Given) return;
    rivano::Write_Screen_Line(" => Do you want to continue (<cr>=N)? ");
    const std::string a = Prompt("         (s:same, a:another problem): ");
    // An empty answer becomes a blank, which ends the loop. Prompt gives an empty answer at once
    // without a terminal, so such a session does not repeat forever.
    answer = a.empty() ? ' ' : a[0];
  }
  if (answer == 'a' || answer == 'A') {
    st.Command_Line.clear();
    st.Arguments_Given = false;
    // Each further problem is a nested call; when the last one is done, all of them return to
    // Run_Console_Program, which ends the program.
    return Ask_For_Problem();
  }
}

}  // namespace

// One object for the whole process, made at the first call. A new session assigns a fresh value to
// it, so references already held stay valid.
Console_State& Console_Program_State() {
  static Console_State s;
  return s;
}

// The quotes put round an argument with a blank are what lets Split_Command_Line find it again as
// one word.
std::string Join_Arguments(const std::vector<std::string>& args) { return osys::Join_Command_Words(args, kLineLength); }

// Example: "a.pcr b.xrdml run1" gives control code "a", data code "b", extension ".xrdml" and
// remainder "run1".
Run_Codes Split_Command_Line(std::string_view text) {
  Run_Codes c;
  std::string line(ftext::Trim(text));
  // A word in double quotes (an argument that holds a blank) is one word, wherever it stands.
  c.Control_Code = osys::Take_Command_Word(line);
  c.Data_Code = osys::Take_Command_Word(line);
  // The rest of the words, each as it was given.
  std::string rest;
  // Ends because each call takes its word off the front of the line.
  while (!line.empty()) {
    const std::string word = osys::Take_Command_Word(line);
    rest += (rest.empty() ? "" : " ") + word;
  }
  c.Remainder = rest;
  // Must come before the data code is filled in: for "a.pcr" alone the data code is then "a", with
  // no extension.
  if (const std::size_t dot = Extension_Dot(c.Control_Code); dot != std::string::npos) c.Control_Code.resize(dot);
  if (c.Data_Code.empty()) {
    c.Data_Code = c.Control_Code;
  } else if (const std::size_t dot = Extension_Dot(c.Data_Code); dot != std::string::npos) {
    // Keeps the dot and at most five characters after it, just enough for ".xrdml". This has to be
    // copied before the resize drops it.
    c.Data_Extension = c.Data_Code.substr(dot, 6);
    c.Data_Code.resize(dot);
  }
  return c;
}

std::vector<std::string> Banner_Lines() {
  const std::string& tag = rivano::Short_OS_Tag();
  // Stands for any system tag not matched below.
  std::string system = "                     (Multi_Pattern: generic-version)";
  if (tag == "WIN") system = "                 (Multi_Pattern: WindowsConsole-version)";
  else if (tag == "LIN") system = "                     (Multi_Pattern: Linux-version)";
  else if (tag == "MAC") system = "                     (Multi_Pattern: MacIntosh-version)";
  else if (tag == "SOL") system = "                     (Multi_Pattern: Solaris-version)";
  return {"        **********************************************************",
          "        ** PROGRAM Rivano.2k (Version 6.00 - Mar2017-KES) **",
          "        **********************************************************",
          "                       M U L T I -- P A T T E R N",
          "            Rietveld, Profile Matching & Integrated Intensity",
          "                 Refinement of X-ray and/or Neutron Data",
          system,
          " "};
}

namespace {
// The views point to string literals, which live as long as the program, so returning them by
// value is enough. The text describes behaviour set elsewhere, such as the sequential arguments
// and the exit statuses, and has to follow changes there.
std::vector<std::string_view> Usage_Lines() {
  return {
      "Usage: rivanoc CODE [DATA[.EXT]] [LOG | lprompt]",
      "       rivanoc -h | --help | --version",
      "",
      "Refines (or calculates) the model of the control file CODE.pcr against the observed",
      "patterns it names, and writes beside it:",
      "  CODE.out   the full listing of the run",
      "  CODE.sum   the summary: the final parameters, R-factors and warnings",
      "  CODE.prf   the profile file for plotting (Prf of the control file; one per pattern,",
      "             CODE_n.prf, when the run has several patterns)",
      "  CODE.pcr   rewritten with the refined values (Pcr 1), or CODE.new (Pcr 2, a read-only",
      "             CODE.pcr, or a final chi2 above 1.2 times the first one)",
      "  CODEn.lmv  the 3D-viewer file of each phase n of atoms (lumeno)",
      "  CODEn.ort  the generated positions and betas of the rigid groups of phase n",
      "  CODE_bad_refl.hkl  integrated intensities: the reflections that fit worst",
      "  CODE.anl, CODE.cfg  a simulated-annealing search (Cry 3): a line per temperature,",
      "             a line per Monte Carlo cycle; and simann.lmv, its current structure for",
      "             lumeno, rewritten after every cycle",
      "  CODE.so1, CODE.so2, ...  the best configurations of a search (Cry 2 or 3), a phase",
      "             block of the control file each",
      "and the further files the output flags of the control file ask for. The outputs of the",
      "last complete run are kept as CODE.out.bak, CODE.sum.bak and CODE.prf.bak before a new",
      "run replaces them (CODE.prf stays until a run writes its own). A run never writes over",
      "a file it reads: such an output goes beside it with _out before its extension.",
      "",
      "Arguments:",
      "  CODE       the control file, with or without \".pcr\" (it may include a folder)",
      "  DATA       the data file of a single-pattern run when it is not CODE.dat; its",
      "             extension chooses among the formats tried (.dat .uxd .acq .csv .udf .jcp .xrdml)",
      "  LOG        a third word: every message of the run goes to LOG.log instead of the screen",
      "  lprompt    a third word: wait for <Enter> at the end of the run",
      "  seq ...    (or cyc ...) the sequential mode: seq CODE DATA FIRST LAST OPTIONS [N]",
      "             [-temp FILE] refines CODE.pcr against each data file of a numbered series in",
      "             turn, each run starting from the control file the run before left. DATA is",
      "             the name of the data files without their number and extension: the run of",
      "             number n reads DATAn.dat (DATA007.dat when the files are numbered with",
      "             leading zeros; DATA.xye reads DATAn.xye), from FIRST to LAST. OPTIONS are",
      "             five letters, Y or N: keep, under the name of the data file, each run's .prf",
      "             file, its .hkl files, its .mic, .str and .siz files, its .dis files and its",
      "             calculated pattern .calc (Y for .hkl has each run write its reflection list,",
      "             CODE.hkl, kept as DATAn.hkl). N is the number the count of runs starts from",
      "             (0), which numbers the runs in CODE.seq. -temp FILE names a file of the",
      "             temperature of each data file, one line for each: the data file's name and",
      "             TSAMP with its temperature (DATA10.dat TSAMP 295.5); a file without that layout",
      "             is refused, naming its line. The runs of a series print only their last cycle",
      "             and write no point listing, matrix, Fourier file or operator list, and a data",
      "             file of the series that is not there is named and passed over; CODE.pcr takes",
      "             the refined values and keeps the switches the file gave. rivanoc reads one",
      "             letter more after OPTIONS: n ends the series without waiting for <Enter>, any",
      "             other letter waits, and N follows that letter.",
      "  -h, --help     this text;  --version  the version",
      "",
      "Environment:",
      "  RIVANO          the folder that holds the suite's data (Docs/, the default rivano.dim)",
      "                  and the stop-request file rivano.tmp",
      "  RIVANO_THREADS  the number of threads of the cycles: structure factors, profile,",
      "                  normal matrix (default: all cores; the results are the same bit for",
      "                  bit at any count)",
      "  TMPDIR          the folder of scratch files",
      "",
      "Exit status: 0 when the run ends normally, 1 when it stops on an error (the reason is",
      "on the screen, on standard error and at the end of CODE.out and CODE.sum), 2 for a",
      "wrong command line.",
  };
}

}  // namespace

const osys::Program_Usage& Usage() {
  // Built once, at the first call, and before the usage object that is initialised from it. Each
  // line gets its own line end, the last one too.
  static const std::string text = [] {
    std::string t;
    for (std::string_view line : Usage_Lines()) (t += line) += '\n';
    return t;
  }();
  static const osys::Program_Usage usage{.name = "rivanoc", .text = text, .value_options = {"-temp"}};
  return usage;
}

// Uses Read_Code_Line rather than Prompt, so the code can also come from a pipe or a file. It
// returns only after an ordinary problem; the sequential mode ends the program itself.
void Ask_For_Problem() {
  Write_Banner();
  const std::string code(ftext::Trim(Read_Code_Line("  ==> Give the code of the files (xx for xx.pcr): ")));
  if (code.empty()) rivano::Show_Stop_Warning_Box("  No input file has been provided! ", true);
  if (Sequential_Word(code)) Enter_Sequential_Mode(Console_Program_State().Command_Line);
  // A code typed at the prompt is taken as typed.
  Run_Loop(code, std::string(), std::string());
}

void Run_Console_Program(const std::vector<std::string>& args) {
  Install_Console_Services();
  Console_State& st = Console_Program_State();
  // Clears what an earlier session in the same process left, above all Abnormal_Run, which would
  // otherwise decide this session's status.
  st = Console_State{};
  st.Command_Line = Join_Arguments(args);
  st.Arguments_Given = !st.Command_Line.empty();
  rivano::Message_Unit = units::STDOUT_UNIT;
  if (!st.Arguments_Given) {
    Ask_For_Problem();
    End_Program();
  }
  // Tested on the raw line, before any splitting. The first four characters, the word and its
  // blank, are dropped: "seq run d 1 5" passes on "run d 1 5". The size test keeps substr from
  // throwing on a bare "seq".
  if (Sequential_Word(st.Command_Line))
    Enter_Sequential_Mode(st.Command_Line.size() > 4 ? std::string_view(st.Command_Line).substr(4) : std::string_view());
  const Run_Codes codes = Split_Command_Line(st.Command_Line);
  if (!ftext::Trim(codes.Remainder).empty()) {
    // The whole remainder is compared, so any text other than "lprompt" alone names a log.
    if (Left(codes.Remainder) == "lprompt") st.Prompt_At_End = true;
    else Open_Log(codes);
  }
  // Skipped when a log was opened, since Open_Log has already written the banner to both places.
  if (rivano::Message_Unit == units::STDOUT_UNIT) Write_Banner();
  // A quoted first word escapes the earlier test, because the raw line then begins with the quote
  // mark; here the word itself is tested.
  if (Sequential_Word(codes.Control_Code)) Enter_Sequential_Mode(st.Command_Line);
  Run_Loop(codes.Control_Code, codes.Data_Code, codes.Data_Extension);
  End_Program();
}

}  // namespace rivanoc
