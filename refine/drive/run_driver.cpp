#include "refine/drive/run_driver.h"

#include <cstdlib>
#include <filesystem>

#include "lib/text/text_utilities.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
#include "refine/base/run_error.h"
#include "refine/drive/finish_run.h"
#include "refine/output/end_of_run.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/written_fields.h"
#include "refine/output/control_file_save.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/profile/peak_shapes.h"
#include "refine/rigid/rigid_groups.h"
#include "refine/drive/convergence_warnings.h"
#include "refine/run/restraints_output_options.h"
#include "refine/base/run_clock.h"
#include "refine/drive/run_cycles.h"
#include "refine/pcr/run_files.h"
#include "refine/run/run_setup.h"
#include "refine/anneal/search_methods.h"
#include "refine/model/stop_request.h"
#include "refine/base/output_failure.h"
#include "platform/os/file_lock.h"

namespace rivano {
namespace {

constexpr int kListing = 7, kSummary = 8;

void Stop_On_Open_Error() {
  if (Run_Files().Open_Error) Show_Stop_Warning_Box(Run_Files().Open_Error_Message, true);
}

// A run whose output could not be written whole (a full disk, a file-size limit) ends with
// an error that names the file; the outputs of the last complete run stay as they were kept,
// and a refined control file waiting to replace the one read is dropped. True when the run
// goes on (no failure, or a sink that declines the stop).
bool Stop_On_Output_Failure(Deferred_Control_Save& pending_save) {
  const std::string failure = Output_Failure();
  if (failure.empty()) return true;
  Write_Screen_Line(failure);
  Write_Fatal_Record(failure);
  if (Abandon_Control_Save(pending_save)) {
    const std::string kept = " => The control file is not written: an output of the run could not be written";
    Write_Screen_Line(kept);
    Write_Fatal_Record(kept);
  }
  Show_Stop_Warning_Box(" => The outputs of this run are incomplete: a file could not be written", true);
  return false;
}

// One run of a code at a time in a folder: the lock on ".CODE.lock" beside the control file
// is held from before the run touches its outputs until it has closed them (or the program
// ends). A second run of the code stops before it writes anything.
int& Run_Lock() {
  static int handle = osys::Lock_Failed;
  return handle;
}

void Take_Run_Lock() {
  const std::string code = Run_File_Code();
  const std::filesystem::path p(code);
  const std::filesystem::path lock = p.parent_path() / ("." + p.filename().string() + ".lock");
  osys::Unlock_File(Run_Lock());
  Run_Lock() = osys::Lock_File(lock.string());
  if (Run_Lock() == osys::Lock_Busy)
    Show_Stop_Warning_Box(" => Another run of " + code + " is running in this folder (it holds " + lock.string() +
                              "): this run stops and leaves its files alone",
                          true);
  // A folder where the lock file cannot be made: the run goes on, and its outputs say
  // whether they can be written there.
}

void Release_Run_Lock() {
  osys::Unlock_File(Run_Lock());
  Run_Lock() = osys::Lock_Failed;
}

void Stop_On_Control_Error(std::string_view heading) {
  Write_Screen_Line(heading);
  Write_Fatal_Record(heading);
  const gemlat::Error_Lines_Type& e = gemlat::FindFMT_Messages;
  for (int i = 0; i < e.Count && i < static_cast<int>(e.Lines.size()); ++i) {
    Write_Screen_Line(e.Lines[static_cast<std::size_t>(i)]);
    Write_Fatal_Record(e.Lines[static_cast<std::size_t>(i)]);
  }
  Show_Stop_Warning_Box(" Program interrupted", true);
}

// Cycles that ended abnormally (a singular matrix, an unrecoverable divergence) left the run
// without its end: the reason goes on the screen, on standard error and last into the
// listing and the summary, as a stop on an error does.
void Say_Why_The_Cycles_Stopped(int abnormal_end) {
  const std::string& reason = Last_Cycle_Summary().Stop_Reason;
  if (abnormal_end == 0 || reason.empty()) return;
  Write_Screen_Line(reason);
  Write_Fatal_Record(reason);
}

void Both(std::string_view line) {
  units::Write_Record(kListing, line);
  units::Write_Record(kSummary, line);
}

void Write_Banner(int unit) {
  const std::string stars = std::string(8, ' ') + std::string(58, '*');
  const std::string title = "PROGRAM Rivano (Version 6.00)";
  const std::size_t inner = 54, left = (inner - title.size()) / 2;
  units::Write_Record(unit, "");
  units::Write_Record(unit, "");
  units::Write_Record(unit, stars);
  units::Write_Record(unit, std::string(8, ' ') + "**" + std::string(left, ' ') + title +
                                std::string(inner - left - title.size(), ' ') + "**");
  units::Write_Record(unit, stars);
  units::Write_Record(unit, "                       M U L T I -- P A T T E R N");
  units::Write_Record(unit, "            Rietveld, Profile Matching & Integrated Intensity");
  units::Write_Record(unit, "                 Refinement of X-ray and/or Neutron Data");
  units::Write_Record(unit, "");
  units::Write_Record(unit, "");
}

// " => START Date:" or " => END   Date:" with dd/mm/yyyy, "  Time => " and hh:mm:ss.sss.
void Write_Date_Line(std::string_view head) {
  std::string date, time;
  Get_Date_Time_Text(date, time);
  const std::string line = std::string(head) + date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4) +
                           "  Time => " + time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 6);
  Write_Screen_Line(" ");
  Write_Screen_Line(ftext::Fixed(line, 80));
}

// Set from the start of a run until its control file is read: a stop in between leaves it set.
bool& Control_File_Stage() {
  static bool stage = false;
  return stage;
}

}  // namespace

bool Run_Stopped_On_Control_File() { return Control_File_Stage(); }

void Run_Refinement(const Run_Request& request) {
  Control_File_Stage() = true;
  // The request is the whole of what the run is told: the reader, the set-up and the
  // end-of-run output read it from the run context, the end-of-run state and the
  // temperature file, each set here in full.
  Pcr_Run_Context& ctx = Pcr_Context();
  ctx = Pcr_Run_Context{};
  ctx.Code = request.Code;
  ctx.Sequential = request.Sequential;
  ctx.Multi_Pattern = request.Multi_Pattern;
  ctx.Keep_Reflection_Lists = request.Sequential && request.Keep_Reflection_Lists;
  ctx.Data_Name = request.Data_Name;
  ctx.Data_Ext = request.Data_Ext;
  End_Of_Run().Sequential_Run_Counter = request.Sequential_Run_Counter;
  End_Of_Run().Sequential_Calc_Output = request.Sequential_Calc_Output;
  Temperature_File_Data() = request.Temperature_File;
  // What an earlier run of this process left must not shape this one: its per-pattern
  // names, its open error, the reflection-file name its phases were read from (which names
  // the reflection files written), its warnings and its stop or finish request.
  Reset_Run_Files();
  Run_Warning_State() = Run_Warnings{};
  Drop_Stop_Details();
  Report_Nul_Tails();
  // A shape error an earlier run left (it stopped before its cycles looked) is not this
  // run's: the first cycle of the next run would stop on it.
  Peak_Shapes().Error = false;
  Peak_Shapes().Error_Message.clear();
  Peak_Shapes().Error_Listing.clear();
  // Rigid groups, their set-up clock and the orientation file belong to one run.
  Reset_Rigid_Body_State();
  // A front end that never reads requests (the console program) leaves the file alone: it
  // may belong to a run of the windowed program in the same folder.
  const bool reads_requests = static_cast<bool>(Between_Cycles().Check_Stop_Request);
  if (reads_requests) Begin_Stop_Requests();

  Report_Cpu_Time(1);
  Clear_Output_Failure();
  // The files this run reads are kept from its outputs: none is written over (the units
  // refuse it, and the run files go beside them under another name).
  struct Input_Record {
    Input_Record() { units::Begin_Input_Record(); }
    ~Input_Record() { units::End_Input_Record(); }
  } input_record;
  Open_Run_File(1, 0, 0);
  Stop_On_Open_Error();
  Take_Run_Lock();
  // What a killed save left beside the control file goes (no other run of the code is
  // writing it: this one holds the lock); the results of the last complete run are kept
  // before this one replaces them.
  std::vector<std::string> stale_lines;
  for (const std::string& f : Remove_Stale_Control_Temporaries())
    stale_lines.push_back(" => Removed " + f + ", a temporary file that an interrupted run of " + Run_File_Code() +
                          " left beside its control file");
  for (const std::string& l : stale_lines) Write_Screen_Line(l);
  if (Keep_Complete_Run_Outputs() > 0)
    Write_Screen_Line(" => The outputs of the last complete run are kept as " + Run_File_Code() + ".out.bak, .sum.bak, ...");
  Open_Run_File(2, 0, 0);
  Stop_On_Open_Error();

  Write_Banner(kListing);
  Write_Banner(kSummary);
  {
    std::string date, time;
    Get_Date_Time_Text(date, time);
    Both(ftext::Trim(Date_Time_Text));
    Both("");
    // The start of the run heads the run-parameters file too.
    Run_Start_Date_Text() = Date_Time_Text;
  }
  Write_Date_Line(" => START Date:");
  Both(" => PCR file code: " + Run_File_Code());
  for (const std::string& l : stale_lines) units::Write_Record(kListing, l);
  Write_Screen_Line(" => Reading control file *.PCR ...");

  // The file as it is, in the writer's layout: the closing lines name what the file written
  // at the end holds otherwise.
  Keep_Given_Layout();
  Read_Control_File(request.Live_Plot);
  Stop_On_Open_Error();
  // The heading names the control file: the reader's lines name its lines.
  if (gemlat::FindFMT_Error_Code != 0) Stop_On_Control_Error(" Error reading the PCR file: " + Run_File_Code() + ".pcr");
  Control_File_Stage() = false;
  const Run_Header& h = Pcr_Model_State().Head;
  if (h.NPATT >= 2) Open_Run_File(1000, 0, 0);

  Setup_Run_Conditions();
  Stop_On_Open_Error();
  if (gemlat::FindFMT_Error_Code > 0)
    Stop_On_Control_Error(" Error during treating the content of the PCR file: " + Run_File_Code() + ".pcr");

  int Abnormal_End = 0;
  Last_Cycle_Summary() = Cycle_Summary{};
  // The refined control file is written first into a temporary file beside it, and put in
  // place last, once the listing, the summary and every other output are whole.
  Deferred_Control_Save pending_save;
  switch (std::abs(h.Cry)) {
    case 3: Run_Simulated_Annealing(1, h.Nre); break;
    case 2: Run_Montecarlo_Search(1); break;
    default: Run_Refinement_Cycles(Abnormal_End, h.Refined_Parameter_Count); break;
  }
  if (Abnormal_End == 0) {
    End_Of_Run_State& e = End_Of_Run();
    e.Chi2_Initial = Last_Cycle_Summary().Chi2_Initial;
    e.Chi2_Final = Last_Cycle_Summary().Chi2_Final;
    e.Sequential_Mode = request.Sequential;
    e.Refined_Parameters = h.Refined_Parameter_Count;
    int phase_slots = 16;
    Finish_Refinement_Run(phase_slots, &pending_save);
    Write_Convergence_Warnings(Last_Cycle_Summary(), kSummary, kListing);
  }
  if (Run_Warning_State().Extinction_Warning) Write_Screen_Line(Run_Warning_State().Extinction_Warning_Text);

  Report_Cpu_Time(2);
  // Only a run whose outputs are whole ends its listing as finished.
  Stop_On_Output_Failure(pending_save);
  {
    std::string date, time;
    Get_Date_Time_Text(date, time);
    Both("");
    Both(" => Run finished at: " + std::string(ftext::Trim(Date_Time_Text)));
  }
  Drop_Unwritten_Profile_Files();
  Say_Why_The_Cycles_Stopped(Abnormal_End);
  Write_Date_Line(" => END   Date:");
  units::Close(kListing);
  units::Close(kSummary);
  // A file some writer left open is flushed now, so that its failure is known before the
  // control file is replaced.
  units::Flush_All();
  if (Stop_On_Output_Failure(pending_save) && !Complete_Control_Save(pending_save)) {
    Report_Control_Save_Faults();
    Stop_On_Output_Failure(pending_save);
  }
  Release_Run_Lock();
  if (reads_requests) End_Stop_Requests();
}

void Abandon_Stopped_Run() {
  Release_Run_Lock();
  units::End_Input_Record();
  units::Close_All_Files();
  if (Between_Cycles().Check_Stop_Request) End_Stop_Requests();
  Drop_Stop_Details();
}

}  // namespace rivano
