#include "refine/pcr/control_file.h"

#include <filesystem>
#include <system_error>

#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/run_error.h"
#include "refine/dims/dimension_file.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/dynamic_arrays.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/editor_model.h"
#include "refine/pcr/instrument_lines.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/new_file_defaults.h"
#include "refine/pcr/pattern_parameters.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/phase_header.h"
#include "refine/pcr/phase_pattern_lines.h"
#include "refine/pcr/refinement_codes.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/run_header.h"
#include "refine/pcr/symmetry_constraints.h"
#include "refine/pcr/written_fields.h"
#include "refine/base/output_failure.h"
#include "refine/pcr/pcr_read_failure.h"

namespace rivano {
namespace {

void Reset_Reader_State() {
  Pcr_Model& m = Pcr_Model_State();
  Run_Header& h = m.Head;
  h.Opt = h.Aut = false;
  h.Weights_Normalised = false;
  h.Single_Pattern_Layout = true;
  h.NPATT = 1;
  h.Chi2_File = 1.0e8f;
  m.Written_Reasons.clear();
  m.Dropped_Codes.clear();
  m.Fitted_Cell_Values.clear();
  for (auto& f : h.Files) {
    f.Flag = 1;
    f.W_PAT = 1.0f;
    f.Data_Name.clear();
    f.Data_Ext.clear();
  }
  h.Files[0].Data_Name = Pcr_Context().Data_Name;
  h.Files[0].Data_Ext = Pcr_Context().Data_Ext;
  gemlat::Init_FindFMT();
  gemlat::FindFMT_Error_Code = 0;
}

}  // namespace

void Read_Control_File(std::optional<int> option) {
  // A model built here holds, until its reset below, the records of a new model: what
  // this reading writes before the reset is the header and the pattern list.
  bool built_now = false;
  Pcr_Model& m = Pcr_Model_State(built_now);
  m.Read_Complete = false;
  m.Phase_Headers_Read = 0;
  // The codes read are code words, whatever a previous run in this process left.
  Codes_Decoded = false;
  Codes_Decode_Failed = false;
  Reset_Code_Notes();
  // The instrument-file reader reports through the run's error flag: a flag left by an
  // earlier reading must not stop this one.
  Clear_Run_Error();
  Reset_Reader_State();
  std::string title;
  if (!Read_Whole_Line(title)) {
    if (!Pcr_Read_Failure().empty()) Set_Pcr_Error({"  Error reading the *.PCR at the first line", " " + Pcr_Read_Failure()}, -2);
    else Set_Pcr_Error({"  Error reading the *.PCR at the first line"}, -2);
    return;
  }
  m.Head.Title = ftext::Fixed(title, 150);
  Pcr_Debug_Unit = 0;
  if (gemlat::To_Lower_Case(m.Head.Title).find("print_pcr") != std::string::npos) {
    units::Open_Options o;
    o.status = "replace";
    if (units::Open(kDebugUnit, "debug_PCR.lst", o) == 0) {
      Pcr_Debug_Unit = kDebugUnit;
      units::Write_Record(kDebugUnit, m.Head.Title);
    }
  }
  int lines = 0;
  if (!Read_Title_And_Pattern_List(lines)) return;
  Deallocate_Dynamic_Arrays();
  Read_Dimension_File();
  Dims().Dimension_Limits.Num_Patterns = m.Head.NPATT;
  Allocate_Dynamic_Arrays();
  // The editor's build starts every file from the model of a new file; the reading is not
  // complete until its last section.
  if (Editor_Model_Build()) {
    Init_Pcr_Defaults();
    m.Read_Complete = false;
    m.Phase_Headers_Read = 0;
  } else {
    Init_Phase_Pattern_Defaults(built_now);
  }
  if (Reading_For_Run()) Normalise_Pattern_Weights();
  gemlat::Init_FindFMT(lines);
  if (!Read_Job_And_Output_Lines(option)) return;
  // A simulated-annealing run (Cry 3) takes Y with two columns.
  if (m.Head.Cry == 3) Allocate_Y_SimAnneal();
  if (!Read_Instrument_Lines()) return;
  if (!Read_Pattern_Global_Parameters()) return;
  if (!Set_Symmetry_Constraints()) return;
  Note_Fitted_Cell_Values();
  Read_Plot_Range();
  if (Pcr_Debug_Unit > 0) units::Close(kDebugUnit);
  Pcr_Debug_Unit = 0;
  m.Read_Complete = true;
}

bool Compose_Control_File(Pcr_Text& out) {
  Pcr_Model& m = Pcr_Model_State();
  Run_Header& h = m.Head;
  if (h.NPATT == 1 && h.Title.compare(0, 4, "COMM") != 0) h.Single_Pattern_Layout = false;
  if (Codes_Decoded) Encode_Refinement_Codes();
  Write_Run_Header(out);
  Write_Instrument_Lines(out);
  Write_Pattern_Global_Parameters(out);
  for (int p = 1; p <= m.Phase_Headers_Read; ++p) {
    out.Owner(Of_Phase(p));
    Write_Phase_Header(out, p);
    Write_Atom_Section(out, p);   // with the mode lines of a mode phase
    Write_Phase_Pattern_Parameters(out, p);
    Write_Restraints(out, p);
  }
  out.Owner("");
  // The tail stands after the last phase; a reading that stopped before it has none.
  if (m.Read_Complete) Write_Run_Tail(out);
  // Every section that the reader accepts has its writer: a model read whole is written
  // whole.
  return m.Read_Complete;
}

namespace {

// After the write of target failed: the text to path_new when target was the control file,
// and the error lines.
bool Save_Failed(const std::string& body, const std::string& path_pcr, const std::string& path_new, bool in_place) {
  const std::string& target = in_place ? path_pcr : path_new;
  // Why the write failed, taken before the fallback write clears it.
  const std::string reason = osys::Last_Error();
  Note_Output_Failure("Error writing the control file " + target + ": " + reason);
  if (in_place && osys::Write_File_Atomically(path_new, body)) {
    Set_Pcr_Error({" Error writing the control file: " + path_pcr, " " + reason,
                   " The control file is kept unchanged; the model is written to: " + path_new});
    return false;
  }
  if (in_place)
    Set_Pcr_Error({" Error writing the control file: " + path_pcr, " " + reason,
                   " The control file is kept unchanged; the model could not be written to " + path_new + " either: " +
                       osys::Last_Error()});
  else
    Set_Pcr_Error({" Error writing the file: " + target, " " + reason});
  return false;
}

// A file whose permissions allow no one to write it (the rename that replaces it would
// not ask).
bool Write_Protected(const std::string& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(st)) return false;
  using std::filesystem::perms;
  return (st.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

}  // namespace

bool Complete_Control_Save(Deferred_Control_Save& d) {
  if (!d.File) return true;
  const bool ok = d.File->Complete();
  d.File.reset();
  if (ok) return true;
  return Save_Failed(d.Body, d.Path_Pcr, d.Path_New, d.In_Place);
}

bool Flush_Control_Save(Deferred_Control_Save& d) {
  if (!d.File || d.File->Flushed()) return true;
  d.File.reset();
  return Save_Failed(d.Body, d.Path_Pcr, d.Path_New, d.In_Place);
}

bool Abandon_Control_Save(Deferred_Control_Save& d) {
  if (!d.File) return false;
  d.File->Abandon();
  d.File.reset();
  return true;
}

bool Save_Control_Text(const Pcr_Text& text, const std::string& path_pcr, const std::string& path_new, bool in_place,
                       Deferred_Control_Save* deferred) {
  const std::string body = text.Joined();
  if (text.Overflow()) {
    // The next reading would stop at the asterisks, or cut a text: keep the user's file.
    const bool saved = osys::Write_File_Atomically(path_new, body);
    const bool number = text.Overflow_Text().empty();
    Set_Pcr_Error({number ? " A value is too wide for its field in the line:"
                          : " " + text.Overflow_Text() + " is too long for the line that holds it:",
                   " '" + ftext::Trimmed(text.Overflow_Line()) + "'",
                   in_place ? " The control file is kept unchanged; the model is written to: " + path_new
                            : " The model is written with the faulty line to: " + path_new});
    // No control file that the next run can read holds the model: the run has failed.
    Note_Output_Failure(" => The refined model cannot be written as a control file that reads back: " + path_new +
                        (number ? " holds a value too wide for its field" : " holds a text too long for its line"));
    return saved && !in_place;
  }
  const std::string& target = in_place ? path_pcr : path_new;
  if (deferred) {
    Complete_Control_Save(*deferred);   // one pending save at a time
    deferred->File = osys::Begin_File_Replacement(target, body);
    if (deferred->File) {
      deferred->Body = body;
      deferred->Path_Pcr = path_pcr;
      deferred->Path_New = path_new;
      deferred->In_Place = in_place;
      return true;
    }
  } else if (osys::Write_File_Atomically(target, body)) {
    return true;
  }
  return Save_Failed(body, path_pcr, path_new, in_place);
}

void Write_Control_File(Deferred_Control_Save* deferred) {
  const std::string code = ftext::Trimmed(Pcr_Context().Code);
  // A model read with a fault, or left half decoded by a faulty code, is never written.
  if (!Pcr_Model_State().Read_Complete || Codes_Decode_Failed) {
    Set_Pcr_Error({" The model holds a reading or decoding fault: the control file is not written"});
    return;
  }
  Pcr_Text out;
  if (!Compose_Control_File(out)) {
    Set_Pcr_Error({" The model cannot be written whole: the control file is kept unchanged"});
    return;
  }
  bool in_place = Pcr_Model_State().Head.Pcr == 1;
  // A control file that is a link to a file elsewhere: the model replaces the file it names,
  // and the link stays (a plain file took the link's place, and the file kept elsewhere,
  // which the user edits, stayed as it was).
  std::string pcr = code + ".pcr";
  {
    std::error_code ec;
    if (std::filesystem::is_symlink(pcr, ec))
      if (const std::filesystem::path target = std::filesystem::canonical(pcr, ec); !ec) pcr = target.string();
  }
  if (in_place && Write_Protected(code + ".pcr")) {
    // The user protected the file: the model goes to the .new file, and Pcr stays as given.
    in_place = false;
    Report_Value_Note(" => The control file " + code + ".pcr is read-only: it is kept unchanged and the refined model is written to " +
                      code + ".new");
  }
  // What the file is written with otherwise than it gave, and why: the closing lines of the
  // run. The values it keeps take the digits the file gave them.
  const std::vector<std::string> notes = Written_Value_Notes(out);
  Restore_Given_Digits(out);
  if (Save_Control_Text(out, pcr, code + ".new", in_place, deferred))
    for (const std::string& note : notes) Report_Value_Note(note);
}

}  // namespace rivano
