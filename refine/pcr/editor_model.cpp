/*
 * Keeps one process-wide state that decides which pattern limit and message sink the model
 * routines work with. Entering saves the current sink and leaving puts it back, while the reading
 * flag, raised around a control-file read, makes a stop request return instead of ending the
 * program.
 */
#include "refine/pcr/editor_model.h"

#include "lib/text/text_utilities.h"
#include "platform/os/stop.h"
#include "refine/dims/dims_state.h"
#include "refine/pcr/control_file.h"
#include "refine/pcr/model_slot_tables.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {

namespace {

struct Editor_Build_State {
  bool active = false;
  bool reading = false;
  bool checking = false;
  Message_Sink* previous = nullptr;
  Editor_Sink sink;
};

Editor_Build_State& State() {
  static Editor_Build_State s;
  return s;
}

}  // namespace

void Write_Screen_Line_Editor(std::string_view) {}

void Show_Stop_Warning_Box_Editor(std::string_view, bool stop) {
  if (!stop || State().reading) return;
  osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

bool Editor_Sink::Declines_Stop() const { return true; }

void Enter_Editor_Model_Build() {
  Editor_Build_State& s = State();
  // A second entry would save the editor's own sink as the previous one, and leaving could no
  // longer bring back the real one.
  if (s.active) return;
  s.active = true;
  Dims().Pattern_Limit = Editor_Max_Patterns;
  // The editor removes patterns and phases: every table of the model moves with them.
  Register_Model_Slot_Tables();
  s.previous = Set_Message_Sink(&s.sink);
}

void Leave_Editor_Model_Build() {
  Editor_Build_State& s = State();
  if (!s.active) return;
  s.active = false;
  Dims().Pattern_Limit = NPATT;
  Set_Message_Sink(s.previous);
  s.previous = nullptr;
}

bool Editor_Model_Build() { return State().active; }

void Set_Reading_To_Check(bool on) { State().checking = on; }
bool Reading_To_Check() { return State().checking && State().active; }

bool Read_Control_File_Editor(std::optional<int> option) {
  Editor_Build_State& s = State();
  // The old flag is put back rather than cleared, so a nested read leaves the outer one still
  // declining stops.
  const bool was = s.reading;
  s.reading = true;
  Read_Control_File(option);
  s.reading = was;
  return Pcr_Model_State().Read_Complete && gemlat::FindFMT_Error_Code == 0;
}

}  // namespace rivano
