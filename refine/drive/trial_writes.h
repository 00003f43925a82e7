// What a trial of values writes while it may still be undone: the probe of the clamped
// Gaussian squares at a claim tries a step and keeps it only where it lowers the sum. A warning
// of a safeguard met by a step that is then undone (a width term clamped, its multiplier
// halved) tells of nothing that happened: the trial's screen lines are held, and the files it
// may write to marked where it began, until it is undone (nothing it wrote stays) or kept (its
// screen lines are shown then, once).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refine/base/message_sink.h"

namespace rivano {

// Holds every screen line given to it and passes boxes, prompts and the lines of a stop on at
// once: a box a trial meets is shown where it stands, and the trial's lines stay held.
class Trial_Sink : public Forwarding_Sink {
 public:
  using Forwarding_Sink::Forwarding_Sink;
  std::vector<std::string> Lines;
  void Screen_Line(std::string_view text) override { Lines.emplace_back(text); }
};

class Trial_Writes {
 public:
  // The trial begins: the listing (7), the summary (8) and the run-parameter records (2) are
  // marked, and the screen lines, whether the screen is the sink or a log unit (Message_Unit),
  // are held from now on. A trial begun already goes on.
  void Begin();
  // The trial ends: undone, the files are cut back to their marks and the lines held dropped;
  // kept, the lines held go to the screen (the sink or the log unit) as they would have.
  void End(bool undone);
  bool Active() const { return sink_ != nullptr; }

 private:
  static constexpr std::array<int, 3> kUnits{7, 8, 2};
  std::array<std::int64_t, 3> mark_{-1, -1, -1};
  int unit_ = 6;
  std::unique_ptr<Trial_Sink> sink_;
  Message_Sink* was_ = nullptr;
};

}  // namespace rivano
