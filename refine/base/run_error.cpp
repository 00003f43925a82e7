/*
 * Keeps the run's error, output failure, warnings and cycle number in function-local statics, each
 * created on first use and shared by all callers. Errors and extinction warnings keep the latest
 * text, whereas a noted output failure keeps the first until it is cleared.
 */
#include "refine/base/run_error.h"

#include <mutex>

#include "platform/units/unit_faults.h"
#include "refine/base/output_failure.h"

namespace rivano {

Run_Error_State& Run_Errors() {
  static Run_Error_State state;
  return state;
}

void Set_Run_Error(std::string_view text) {
  Run_Errors().Run_Error_Flag = true;
  Run_Errors().Run_Error_Text = std::string(text.substr(0, 512));
}

void Clear_Run_Error() { Run_Errors() = Run_Error_State{}; }

namespace {
std::string& Noted_Output_Failure() {
  static std::string text;
  return text;
}
}  // namespace

void Note_Output_Failure(std::string_view text) {
  if (Noted_Output_Failure().empty()) Noted_Output_Failure() = std::string(text);
}

std::string Output_Failure() {
  if (!Noted_Output_Failure().empty()) return Noted_Output_Failure();
  if (const auto f = units::First_Write_Failure()) return f->message;
  return std::string();
}

void Clear_Output_Failure() {
  Noted_Output_Failure().clear();
  units::Clear_Write_Failures();
}

Run_Warnings& Run_Warning_State() {
  static Run_Warnings w;
  return w;
}

void Note_Extinction_Warning(std::string_view text) {
  // Structure factors may be computed on several threads.
  static std::mutex guard;
  // The lock guards this function's writes only. Extinction_Warning_Of_Pass reads the same state
  // without it, so it belongs after the threads of the pass have finished.
  const std::lock_guard<std::mutex> lock(guard);
  Run_Warnings& w = Run_Warning_State();
  w.Extinction_Warning = true;
  w.Extinction_Warning_New = true;
  w.Extinction_Warning_Text = std::string(text.substr(0, 120));
}

std::string Extinction_Warning_Of_Pass() {
  Run_Warnings& w = Run_Warning_State();
  if (!w.Extinction_Warning_New) return std::string();
  // Cleared before the texts are compared, so a repeated warning is used up too. Passes that note
  // A, A and B return A, an empty string and B.
  w.Extinction_Warning_New = false;
  if (w.Extinction_Warning_Text == w.Extinction_Warning_Shown) return std::string();
  w.Extinction_Warning_Shown = w.Extinction_Warning_Text;
  return w.Extinction_Warning_Text;
}

int& Cycle_Of_Pass() {
  static int cycle = 0;
  return cycle;
}

}  // namespace rivano
