// cardel: the editor of the refinement program's control files.
//
// The screen is chosen at start:
//   RVS_KIT_SCRIPT=<file>      the headless kit, its user actions read from the script file
//                              (the script lines of platform/kit/headless.h); tests and CI
//                              drive the editor this way;
//   RVS_KIT_TRANSCRIPT=<file>  with the headless kit: the transcript of everything the
//                              editor showed is written to the file when it ends;
//   otherwise                  the Qt windows, when Qt can start on a display; without one
//                              the editor says so and ends with status 2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "editor/shell/editor_shell.h"
#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#if defined(CARDEL_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

std::string& Transcript_File() {
  static std::string f;
  return f;
}

void Write_Transcript() {
  if (Transcript_File().empty()) return;
  osys::Write_File_Atomically(Transcript_File(), kit::headless::Transcript());
}

}  // namespace

int main(int argc, char** argv) {
  kit::Set_Arguments(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const char* script = std::getenv("RVS_KIT_SCRIPT");
  if (script != nullptr && *script != '\0') {
    kit::headless::Use();
    if (!kit::headless::Load_Script(script)) {
      std::fprintf(stderr, "cardel: cannot read the event script %s\n", script);
      return 2;
    }
    if (const char* t = std::getenv("RVS_KIT_TRANSCRIPT"); t != nullptr && *t != '\0') {
      Transcript_File() = t;
      (void)kit::headless::Transcript_Lines();
      std::atexit(Write_Transcript);
    }
  } else {
#if defined(CARDEL_WITH_QT)
    const auto set = [](const char* name) {
      const char* v = std::getenv(name);
      return v != nullptr && *v != '\0';
    };
    const bool display = set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
    if (!display || !kit::qt::Use(argc, argv)) {
      std::fprintf(stderr, "cardel: no display: the editor needs one (or an event script in RVS_KIT_SCRIPT)\n");
      return 2;
    }
#else
    std::fprintf(stderr, "cardel: built without windows: give an event script in RVS_KIT_SCRIPT\n");
    return 2;
#endif
  }
  return cardel::Editor_Main(args);
}
