// lumeno: the 3D structure viewer. One optional argument, the structure file (.lmv or the
// library's .gmx).
//
// The screen is chosen at start as platform/kit/program_start.h describes.
#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "tools/lumeno/viewer.h"
#if defined(LUMENO_WITH_QT)
#include "platform/kit/qt/qt_backend.h"
#endif

namespace {

const osys::Program_Usage kLumeno_Usage{
    .name = "lumeno",
    .text = R"(Usage: lumeno [FILE.lmv | FILE.gmx]
       lumeno -h | --help | --version

The 3D structure viewer: cell, atoms, bonds, polyhedra and magnetic moments drawn with
OpenGL, turned, zoomed and moved with the mouse, edited in dialogs, saved or exported as a
picture (examples in tools/lumeno/examples).

Arguments:
  FILE       the structure to open: a viewer file (.lmv) or a structure file (.gmx)

Files: reads the file opened; writes the structure file and pictures saved.
)",
    .notes = kit::Windowed_Program_Notes,
    .max_arguments = 1,
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = osys::Standard_Options(argc, argv, kLumeno_Usage)) return *status;
#if defined(LUMENO_WITH_QT)
  const kit::Windows_Start windows = [](int c, char** v) { return kit::qt::Use(c, v); };
#else
  const kit::Windows_Start windows = nullptr;
#endif
  if (const int status = kit::Start_Windowed_Program(argc, argv, "lumeno", windows); status != 0) return status;
  return lumeno::Run_Lumeno();
}
