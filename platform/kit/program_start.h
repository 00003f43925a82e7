// How a windowed program of the suite starts, whatever it shows.
//
//   RVS_KIT_SCRIPT=<file>      the headless kit, the user's actions read from the script file
//                              (the script lines of platform/kit/headless.h); tests and CI
//                              drive the programs this way;
//   RVS_KIT_TRANSCRIPT=<file>  with the headless kit: the transcript of everything the
//                              program showed is written to the file (whole) when it ends;
//   RVS_KIT_SCREEN=WxH         with the headless kit: the size of its screen (1920x1080);
//   RVS_KIT_BACKEND=qt         with a script: the windows are shown and the script's actions
//                              are done on them (the same transcript; see qt_backend.h);
//   otherwise                  the windowed backend, when a display is there; without one the
//                              program says so and ends with status 2.
#pragma once

#include <string_view>

namespace kit {

// The end of every windowed program's usage (--help): how it chooses its screen.
inline constexpr std::string_view Windowed_Program_Notes =
    "\n"
    "Screen:\n"
    "  With a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set) the windows open on it.\n"
    "  Without one the program runs headless from a script of the user's actions:\n"
    "  RVS_KIT_SCRIPT       the event script (its lines: platform/kit/SCRIPTS.md)\n"
    "  RVS_KIT_TRANSCRIPT   the file that receives the transcript of what the windows showed\n"
    "  RVS_KIT_SCREEN       the size of that screen, WIDTHxHEIGHT (1920x1080 when not given)\n"
    "  With neither a display nor a script it says so on standard error and exits with status 2.\n"
    "\n"
    "Exit status: 0 when the program ends normally, 1 when a run fails, 2 for a wrong command\n"
    "line or without a screen. -h, --help: this text; --version: the suite's version.\n";

// The size of a screen given as WIDTHxHEIGHT in pixels (RVS_KIT_SCREEN: "800x600"), each
// from 1 to 100000; false, and the sizes as they were, for any other text.
bool Parse_Screen_Size(std::string_view text, int& width, int& height);

// Starts the windowed backend; false when it cannot.
using Windows_Start = bool (*)(int argc, char** argv);

// Chooses the backend as above. `program` names the program in the messages, `what` is how
// the message of a missing display calls it ("the windowed program", "the editor"), and
// `windows` is null in a build without windows. Returns 0 when the program can go on,
// otherwise the exit status, after a message on standard error.
int Start_Windowed_Program(int argc, char** argv, const char* program, Windows_Start windows,
                           const char* what = "the windowed program");

}  // namespace kit
