// ondara: Fourier maps.
//
// The screen is chosen at start:
//   RVS_KIT_SCRIPT=<file>      the headless kit, its user actions read from the script file
//                              (the script lines of platform/kit/headless.h); tests and CI
//                              drive the program this way;
//   RVS_KIT_TRANSCRIPT=<file>  with the headless kit: the transcript of everything the
//                              program showed is written to the file when the program ends
//                              (also after a stop or a starved script);
//   otherwise                  the Qt windows, when Qt can start on a display; without one
//                              the program says so and ends with status 2.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "tools/ondara/ondara_window.h"
#if defined(ONDARA_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

std::string& Transcript_File() {
  static std::string f;
  return f;
}

void Write_Transcript() {
  if (Transcript_File().empty()) return;
  const std::string tmp = Transcript_File() + ".tmp~";
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return;
    out << kit::headless::Transcript();
    if (!out.flush()) return;
  }
  std::rename(tmp.c_str(), Transcript_File().c_str());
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
      std::fprintf(stderr, "ondara: cannot read the event script %s\n", script);
      return 2;
    }
    if (const char* t = std::getenv("RVS_KIT_TRANSCRIPT"); t != nullptr && *t != '\0') {
      Transcript_File() = t;
      // The transcript's store is made before the handler is registered, so that it is
      // destroyed only after the handler has written it.
      (void)kit::headless::Transcript_Lines();
      std::atexit(Write_Transcript);
    }
  } else {
#if defined(ONDARA_WITH_QT)
    // Qt ends the process when it cannot reach a display, so the display is looked for first.
    const auto set = [](const char* name) {
      const char* v = std::getenv(name);
      return v != nullptr && *v != '\0';
    };
    const bool display = set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
    if (!display || !kit::qt::Use(argc, argv)) {
      std::fprintf(stderr, "ondara: no display: the windowed program needs one (or an event script in RVS_KIT_SCRIPT)\n");
      return 2;
    }
#else
    std::fprintf(stderr, "ondara: built without windows: give an event script in RVS_KIT_SCRIPT\n");
    return 2;
#endif
  }
  return ondara::Run_Ondara(args);
}
