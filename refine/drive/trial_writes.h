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

// Holds the screen lines given to it and passes every box, prompt and line of a stop on to the
// sink it wraps at once.
class Holding_Sink : public Message_Sink {
 public:
  explicit Holding_Sink(Message_Sink& inner) : inner_(inner) {}
  std::vector<std::string> Lines;
  void Screen_Line(std::string_view text) override { Lines.emplace_back(text); }
  std::string Input_Line() override { return inner_.Input_Line(); }
  void Stop_Warning_Box(std::string_view text, bool stop) override { inner_.Stop_Warning_Box(text, stop); }
  bool Declines_Stop() const override { return inner_.Declines_Stop(); }
  void Fatal_Line(std::string_view text) override { inner_.Fatal_Line(text); }
  void Error_Box(std::string_view text, std::string_view title) override { inner_.Error_Box(text, title); }
  std::string Values_Line(std::string_view text, int ival, float rval, int mode) override {
    return inner_.Values_Line(text, ival, rval, mode);
  }

 private:
  Message_Sink& inner_;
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
  std::unique_ptr<Holding_Sink> sink_;
  Message_Sink* was_ = nullptr;
};

}  // namespace rivano
