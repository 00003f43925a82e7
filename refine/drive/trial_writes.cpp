/*
 * Begin swaps in a sink that holds the lines and points Message_Unit at STDOUT_UNIT, so lines
 * bound for a log unit are held too; End puts both back.
 */
#include "refine/drive/trial_writes.h"

#include "platform/units/units.h"

namespace rivano {

void Trial_Writes::Begin() {
  if (sink_) return;
  for (std::size_t i = 0; i < kUnits.size(); ++i) mark_[i] = units::Record_Mark(kUnits[i]);
  unit_ = Message_Unit;
  sink_ = std::make_unique<Trial_Sink>(Current_Message_Sink());
  was_ = Set_Message_Sink(sink_.get());
  Message_Unit = units::STDOUT_UNIT;
}

void Trial_Writes::End(bool undone) {
  if (!sink_) return;
  // The old sink and unit return before the held lines are replayed, or the replay would be held
  // again.
  Set_Message_Sink(was_);
  Message_Unit = unit_;
  const std::vector<std::string> lines = std::move(sink_->Lines);
  sink_.reset();
  if (undone) {
    for (std::size_t i = 0; i < kUnits.size(); ++i)
      if (mark_[i] >= 0 && mark_[i] <= units::Record_Mark(kUnits[i])) units::Cut_Back_To(kUnits[i], mark_[i]);
    return;
  }
  for (const std::string& line : lines) {
    if (unit_ == units::STDOUT_UNIT)
      Current_Message_Sink().Screen_Line(line);
    else
      units::Write_Record(unit_, line);
  }
}

}  // namespace rivano
