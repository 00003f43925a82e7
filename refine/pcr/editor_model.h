// The control-file editor's build of the model: the same reader, writer, codes and pattern
// management as the refinement program, with at most 7 patterns, silent screen lines and
// a stop hook that never ends the editor in the middle of a file.
#pragma once

#include <optional>
#include <string_view>

#include "refine/base/message_sink.h"

namespace rivano {

// The pattern limit of the editor's build.
inline constexpr int Editor_Max_Patterns = 7;

// The screen line of the editor's build: shows nothing.
void Write_Screen_Line_Editor(std::string_view text);
// The stop box of the editor's build: shows nothing. A stop asked for while a control or
// resolution file is read is declined: the reader returns with its own error and message,
// which the editor's Open shows. A stop asked for at any other time ends the editor
// plainly.
void Show_Stop_Warning_Box_Editor(std::string_view text, bool stop);

// The sink through which the model routines of the editor's build report.
class Editor_Sink : public Message_Sink {
 public:
  void Screen_Line(std::string_view text) override { Write_Screen_Line_Editor(text); }
  std::string Input_Line() override { return {}; }
  void Stop_Warning_Box(std::string_view text, bool stop) override { Show_Stop_Warning_Box_Editor(text, stop); }
  void Error_Box(std::string_view, std::string_view) override {}
  bool Declines_Stop() const override;
};

// Switches the process to the editor's build (pattern limit 7, the editor's sink, the
// model's tables registered for the removal of patterns and phases) or back to the
// refinement program's (limit NPATT, the sink that was installed before).
void Enter_Editor_Model_Build();
void Leave_Editor_Model_Build();
bool Editor_Model_Build();

// The reader completes the model for a run with values the run takes from the file's flags
// (the pattern weights normalised, the plotted pattern's Ls2, a profile-matching phase's
// Ias, the phase-pattern types of the patterns' jobs, defaults in place of zeros ...). The
// editor's model keeps the values the file holds, so that a save writes back the file as
// it was read; those values give the same run when the saved file is refined.
inline bool Reading_For_Run() { return !Editor_Model_Build(); }

// The editor reads a control file it is about to write, to find what a reading would refuse
// in it: the files the control file names (data, resolution, reflection and histogram
// files) are then not looked for, since they belong to the folder, not to the text.
void Set_Reading_To_Check(bool on);
bool Reading_To_Check();

// The editor's reading of the control file open on unit 1: the reader of the refinement
// program, with stops declined while it runs. True when the file was read whole; otherwise
// FindFMT_Error_Code and FindFMT_Messages say why.
bool Read_Control_File_Editor(std::optional<int> option = std::nullopt);

}  // namespace rivano
