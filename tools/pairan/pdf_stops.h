// The two ways a Pairan run that cannot go on ends: the message on the console, at the end
// of the listing CODE_pdf.out (when it is open) and on standard error, a wait for the Enter key at a terminal and a non-zero exit status.
#pragma once

#include <string_view>

namespace pairan {

[[noreturn]] void Abort_Program(std::string_view message);
[[noreturn]] void Terminate_With_Message(std::string_view message);

// At a terminal, " => Press <enter> to finish " and one line from the keyboard; nothing
// without one.
void Wait_For_Enter();

}  // namespace pairan
