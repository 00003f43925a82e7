// The two ways a Pairan run that cannot go on ends: the message on the console, a wait
// for the Enter key (end of input ends it at once) and a non-zero exit status.
#pragma once

#include <string_view>

namespace pairan {

[[noreturn]] void Abort_Program(std::string_view message);
[[noreturn]] void Terminate_With_Message(std::string_view message);

// " => Press <enter> to finish " and one line from the keyboard; returns at end of input.
void Wait_For_Enter();

}  // namespace pairan
