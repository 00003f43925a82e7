// The console message writers shared by the suite's console programs: one information
// line " => text", or the error lines of a failing step, on a unit (6 by default). The
// refinement program's console front end and the tools use the same writers, so a tool
// does not need the refinement engine to report.
#pragma once

#include <optional>
#include <string_view>

namespace gemlat {

// " => " followed by the text.
void Info_Message_Console(std::string_view text, std::optional<int> unit = std::nullopt);
// " => Error in Subroutine: " and the routine when given, then " => Message Error: " and
// the text. With fatal set, " => Fatal error: the program stops here.", the <enter> prompt
// (read only when standard input is a terminal) and the program ends with a failure status.
void Error_Message_Console(std::string_view text, std::optional<int> unit = std::nullopt,
                           std::optional<std::string_view> routine = std::nullopt,
                           std::optional<bool> fatal = std::nullopt);

}  // namespace gemlat
