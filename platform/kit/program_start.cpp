#include "platform/kit/program_start.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"

namespace kit {
namespace {

std::string& Transcript_File() {
  static std::string f;
  return f;
}

void Write_Transcript() {
  if (Transcript_File().empty()) return;
  if (!osys::Write_File_Atomically(Transcript_File(), headless::Transcript()))
    std::fprintf(stderr, "kit: the transcript %s could not be written: %s\n", Transcript_File().c_str(),
                 osys::Last_Error().c_str());
}

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

bool Parse_Screen_Size(std::string_view text, int& width, int& height) {
  const char* const last = text.data() + text.size();
  int w = 0, h = 0;
  const auto a = std::from_chars(text.data(), last, w);
  if (a.ec != std::errc() || a.ptr == last || *a.ptr != 'x') return false;
  const auto b = std::from_chars(a.ptr + 1, last, h);
  if (b.ec != std::errc() || b.ptr != last || w < 1 || h < 1 || w > 100000 || h > 100000) return false;
  width = w;
  height = h;
  return true;
}

int Start_Windowed_Program(int argc, char** argv, const char* program, Windows_Start windows,
                           const char* what) {
  Set_Arguments(argc, argv);
  // The suite's data beside the programs serves when RIVANO does not name it.
  osys::Default_Suite_Data_Folder();
  if (Set("RVS_KIT_SCRIPT")) {
    const char* script = std::getenv("RVS_KIT_SCRIPT");
    headless::Use();
    // The headless screen's size (a windowed backend takes its display's).
    if (const char* size = std::getenv("RVS_KIT_SCREEN"); size != nullptr && *size != '\0') {
      int width = 0, height = 0;
      if (!Parse_Screen_Size(size, width, height)) {
        std::fprintf(stderr, "%s: RVS_KIT_SCREEN is no size (WIDTHxHEIGHT): %s\n", program, size);
        return 2;
      }
      Set_Screen_Size(width, height);
    }
    // The same script on the windows (RVS_KIT_BACKEND=qt): the windowed backend shows
    // everything and does the script's actions on its widgets.
    const char* backend = std::getenv("RVS_KIT_BACKEND");
    if (backend != nullptr && std::string(backend) == "qt") {
      if (windows == nullptr || !windows(argc, argv)) {
        std::fprintf(stderr, "%s: the windowed backend cannot start for the event script\n", program);
        return 2;
      }
    }
    if (!headless::Load_Script(script)) {
      std::fprintf(stderr, "%s: cannot read the event script %s\n", program, script);
      return 2;
    }
    if (Set("RVS_KIT_TRANSCRIPT")) {
      // Named from the folder the command ran in, not one the program goes to later.
      Transcript_File() = std::getenv("RVS_KIT_TRANSCRIPT");
      if (Transcript_File()[0] != '/') Transcript_File() = osys::Current_Directory() + "/" + Transcript_File();
      // The transcript's store is made before the handler is registered, so that it is
      // destroyed only after the handler has written it.
      (void)headless::Transcript_Lines();
      std::atexit(Write_Transcript);
    }
    // The script and the transcript are this program's: a program it starts (the refinement
    // run from the tool bar, the plotting program after a calculation) does not take them
    // for its own.
    ::unsetenv("RVS_KIT_SCRIPT");
    ::unsetenv("RVS_KIT_TRANSCRIPT");
    // So are the windowed backend's checks and an off-screen platform given for the script:
    // a windowed program started from a scripted one would find no script and, on a screen
    // nobody sees, wait for ever; without them it says it has no display, as it does when
    // the script runs headless.
    ::unsetenv("RVS_KIT_BACKEND");
    ::unsetenv("RVS_KIT_CHECK");
    ::unsetenv("RVS_KIT_PICTURES");
    if (const char* qpa = std::getenv("QT_QPA_PLATFORM");
        qpa != nullptr && (std::string(qpa).rfind("offscreen", 0) == 0 || std::string(qpa).rfind("minimal", 0) == 0))
      ::unsetenv("QT_QPA_PLATFORM");
    return 0;
  }
  if (windows == nullptr) {
    std::fprintf(stderr, "%s: built without windows: give an event script in RVS_KIT_SCRIPT\n", program);
    return 2;
  }
  // Qt ends the process when it cannot reach a display, so the display is looked for first.
  const bool display = Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
  if (!display || !windows(argc, argv)) {
    std::fprintf(stderr, "%s: no display: %s needs one (or an event script in RVS_KIT_SCRIPT)\n", program, what);
    return 2;
  }
  return 0;
}

}  // namespace kit
