// The one way a program ends: the final message, every open unit flushed, and an exit
// status that tells a failed run from a good one.
#pragma once

#include <functional>
#include <string_view>

namespace osys {

enum class Stop_Kind { Normal, Fatal, Usage };

// Writes message (when not empty) as a record on unit 6, flushes every unit and ends the
// process with status 0 (Normal), 1 (Fatal: a failed run) or 2 (Usage: a wrong command
// line). Does not return.
[[noreturn]] void Stop_Program(std::string_view message = {}, Stop_Kind kind = Stop_Kind::Normal);

// Tests replace the exit: the hook receives the exit status and must not return to the
// caller (it throws a test-only exception or longjmps); an empty hook restores exit().
// Returns the hook it replaces, for a caller that puts it back after a stretch of its own.
std::function<void(int status)> Set_Stop_Hook(std::function<void(int status)> hook);

}  // namespace osys
