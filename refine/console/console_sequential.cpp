/*
 * Runs a series of refinements from the console. The settings come from the argument line or,
 * where that is blank, from prompts; then the log is opened, the numbering of the data files is
 * found and the inputs are checked, and the shared engine runs the series. The engine gets a
 * callback that turns the program stop of one run into a false return, so the later files still
 * get their turn. Messages go to the screen through a small writer passed along, and the closing
 * lines also go to the log. A failure is left in the shared console state as Abnormal_Run.
 */
#include "refine/console/console_sequential.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/console/console_messages.h"
#include "refine/console/console_program.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/lsq/pattern_statistics.h"
#include "refine/run/pattern_temperature.h"
#include "refine/drive/run_driver.h"
#include "refine/pcr/run_files.h"

namespace rivanoc {
namespace {

constexpr int kLogUnit = 34;

// Leading blanks are moved to the end first and then trimmed, so both sides go: "  ab " gives
// "ab", and a reply of blanks gives an empty string.
std::string Left(std::string_view s) { return std::string(ftext::Trim(ftext::Adjustl(s))); }

bool Yes(char c) { return c == 'Y' || c == 'y'; }

// The stop of a run of the series ends that run only: the series names it and goes on.
struct Run_Stopped {};

// Returns true where the run came to its own end and false where it stopped. While it runs, a stop
// throws Run_Stopped, which unwinds the stack of the run back to here instead of ending the
// process.
bool Run_Until_Stop(const std::function<void()>& run) {
  std::vector<std::string> fatal;
  // The console state holds a bare pointer to this local vector, so it must be set back to null
  // before the function returns.
  Console().Kept_Fatal_Lines = &fatal;
  std::function<void(int)> before = osys::Set_Stop_Hook([](int) { throw Run_Stopped{}; });
  bool ended = true;
  try {
    run();
  } catch (const Run_Stopped&) {
    ended = false;
  }
  // The earlier hook goes back before the clean-up below, so that a stop raised there is no longer
  // thrown as Run_Stopped, which nothing would catch at that point.
  osys::Set_Stop_Hook(std::move(before));
  Console().Kept_Fatal_Lines = nullptr;
  if (!ended) {
    rivano::Abandon_Stopped_Run();
    // The reason is in the log and on standard error; the screen shows it too.
    for (const std::string& l : fatal) units::Write_Record(units::STDOUT_UNIT, l);
  }
  return ended;
}

// Because this never returns, the caller goes on only with settings that were parsed in full.
[[noreturn]] void Command_Line_Error(std::string_view rest) {
  rivano::Sequential_Refusal_Line("  ==> Error in command line! cmd_line=" + std::string(ftext::Trim(rest)),
                                  [](std::string_view l) { units::Write_Record(units::STDOUT_UNIT, l); });
  osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

}  // namespace

void Run_Sequential_Mode_Console(std::string_view line) {
  Console_State& st = Console_Program_State();
  rivano::Message_Unit = kLogUnit;
  Sequential_Settings s;
  rivano::Sequential_File_Number() = 0;
  // A blank line counts as no arguments and leads to the prompts.
  if (!ftext::Trim(line).empty()) {
    std::string rest;
    if (!rivano::Parse_Sequential_Line(line, s, rest, true)) Command_Line_Error(rest);
  } else {
    s.Control_Code = Left(Prompt("  ==> Code of the starting *.pcr file (xx for xx.pcr): "));
    units::Write_Record(units::STDOUT_UNIT, "  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
    // A17 sets the default right-justified in 17 columns: a code "lab" is shown after 14 blanks,
    // and a longer code shows only its first 17 characters.
    std::string data = Left(Prompt("                               (<cr> =" +
                                   fortio::Format("(A17)", s.Control_Code) + "): "));
    // The default must be filled in before the split, which takes the data code apart into the
    // settings.
    if (data.empty()) data = s.Control_Code;
    Split_Data_Code(data, s);
    auto number = [](std::string_view prompt) {
      int v = 0;
      const std::string a = Prompt(prompt);
      // A reply that cannot be read as an integer counts as 0; the question is not asked again.
      if (!fortio::Read_List(a, v).ok()) v = 0;
      return v;
    };
    s.First = number("  ==> Number of the starting *.dat file: ");
    s.Last = number("  ==> Number of the     last *.dat file: ");
    auto yes = [](std::string_view prompt) {
      const std::string a = Prompt(prompt);
      // Only the first character decides: "yes" and "Y" agree, while an empty reply means no.
      return !a.empty() && Yes(a[0]);
    };
    s.Save_PRF_Files = yes("  ==> Do you want to save PRF files (<cr>=n)?: ");
    s.Save_HKL_Files = yes("  ==> Do you want to save HKL files of each phase (<cr>=n)?: ");
    s.Save_MIC_Files = yes("  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: ");
    s.Save_DIS_Files = yes("  ==> Do you want to save DIS files of each phase (<cr>=n)?: ");
  }
  // The numbering starts from the count in the settings, which is known only now; until here it
  // stood at 0.
  rivano::Sequential_File_Number() = s.Start_Count;
  const std::string code = s.Control_Code;

  const std::string& tag = rivano::Short_OS_Tag();
  // This general text stays for a system tag other than the three below.
  std::string system = "                (Console-version - Sequential mode)";
  if (tag == "WIN") system = "           (WindowsConsole-version - Sequential mode)";
  else if (tag == "LIN") system = "            (LinuxConsole-version - Sequential mode)";
  else if (tag == "MAC") system = "           (MacOS Console-version - Sequential mode)";
  std::vector<std::string> banner;
  for (const char* l : {"   **********************************************************",
                        "   ** PROGRAM Rivano.2k (Version 6.00 - Mar2017-KES) **",
                        "   **********************************************************",
                        "                  M U L T I -- P A T T E R N",
                        "       Rietveld, Profile Matching & Integrated Intensity",
                        "            Refinement of X-ray and/or Neutron Data"})
    banner.push_back("     " + std::string(l));
  banner.push_back("     " + system);
  banner.push_back("");
  banner.push_back("                       L O G   F I L E");
  banner.push_back("");
  rivano::Open_Sequential_Log(s, banner);
  units::Write_Record(units::STDOUT_UNIT, "");

  // The naming of the numbers: plain, or zero-padded to the width of the first file found.
  const int width = rivano::Sequential_Number_Width(s, st.Sequential_Multi_Pattern);
  const auto screen = [](std::string_view l) { units::Write_Record(units::STDOUT_UNIT, l); };
  // A negative width means that no file of the series was found under either form of name.
  if (width < 0) {
    rivano::Sequential_Refusal_Line(" => Abnormal end... Illegal format of names of data files! ", screen);
    // The series may be given downwards. First 12 and Last 8 are reported as "8 to 12", and equal
    // numbers give a single name without "to".
    const int lo = std::min(s.First, s.Last), hi = std::max(s.First, s.Last);
    rivano::Sequential_Refusal_Line(" => No data file of the series is there: " + rivano::Sequential_Data_Code(s, lo, 0) +
                                        s.Data_Extension + (hi > lo ? " to " + rivano::Sequential_Data_Code(s, hi, 0) +
                                                                          s.Data_Extension
                                                                    : std::string()) +
                                        ", nor with leading zeros",
                                    screen);
    Press_Enter(" => Press <Enter> to close this session ....");
    st.Abnormal_Run = true;   // no data file was found: the series failed
    return;
  }
  if (!rivano::Sequential_Inputs_Usable(s, width, st.Sequential_Multi_Pattern, screen)) {
    rivano::Sequential_Refusal_Line(" => Abnormal end... the series is not run", screen);
    if (s.Final_Enter_Prompt) Press_Enter(" => Press <Enter> to close this session ....");
    st.Abnormal_Run = true;
    return;
  }
  units::Write_Record(units::STDOUT_UNIT, "    ----------------------------------------------------------------------------");
  units::Write_Record(units::STDOUT_UNIT, "    -- Running Rivano (Version 6.00 - Mar2017-KES) in sequential mode ... ");
  units::Write_Record(units::STDOUT_UNIT, "    ----------------------------------------------------------------------------");

  // The files this series processed (the count of its runs goes on from the start count).
  rivano::Sequential_Outcome outcome;
  // The returned count and the outcome are read together below: the count alone does not tell a
  // wrong data code from runs that all failed.
  const int count =
      rivano::Run_Sequential_Series(s, width, st.Sequential_Multi_Pattern, screen, Run_Until_Stop, &outcome);
  units::Write_Record(units::STDOUT_UNIT, "    ");
  // The end of the series, on the screen and in the log; what failed on standard error too.
  const auto both = [&screen](std::string_view l) {
    screen(l);
    // The log unit may no longer be open here, so it is asked first.
    if (units::Inquire_Unit(kLogUnit).opened) units::Write_Record(kLogUnit, l);
  };
  // Where every run failed, or the control file, the data code is not at fault.
  if (count == 0 && outcome.Failed == 0 && !outcome.Control_File_Stop)
    rivano::Sequential_Refusal_Line(" => No file processed! Check the input code for data files! ", screen);
  both(fortio::Format("(A,I5)", " => Number of processed files: ", count));
  if (outcome.Failed > 0)
    rivano::Sequential_Refusal_Line(
        fortio::Format("(A,I5)", " => Number of files whose run stopped on an error: ", outcome.Failed), screen);
  if (outcome.Copies_Failed > 0)
    rivano::Sequential_Refusal_Line(
        fortio::Format("(A,I5)", " => Number of result files that could not be kept: ", outcome.Copies_Failed), screen);
  // A run that failed, or a result not kept, is no success of the series, which ran the others.
  const bool failed = count == 0 || outcome.Control_File_Stop || outcome.Failed > 0 || outcome.Copies_Failed > 0;
  // The flag is only raised, never cleared, so an earlier failure survives a good series. With 10
  // files processed and 1 failed, the series still ends as abnormal.
  if (failed) st.Abnormal_Run = true;
  both((failed ? " => Abnormal end...Details in " : " => Normal end...Details in ") + code + ".log file");
  if (s.Final_Enter_Prompt) Press_Enter(" => Press <Enter> to close this session ....");
}

}  // namespace rivanoc
