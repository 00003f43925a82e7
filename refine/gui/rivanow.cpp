// rivanow: the windowed refinement program.
//
// The screen is chosen at start as platform/kit/program_start.h describes; the Qt windows
// are the module rivanow_qt.so beside the program, loaded only when windows open.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/program_start.h"
#include "platform/os/command_line.h"
#include "platform/kit/kit.h"
#include "refine/gui/gui_program.h"
#if defined(RIVANOW_QT_MODULE)
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

#if defined(RIVANOW_QT_MODULE)
// Loads the Qt windows from the module beside the program and starts them; false (with
// the reason on standard error) when the module cannot be loaded or Qt cannot start.
bool Use_Qt_Windows(int argc, char** argv) {
  // The path is read into a zero-filled buffer. readlink adds no terminating zero and returns the
  // number of bytes written, so the resize below by that count sets the true length.
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n <= 0) return false;
  self.resize(static_cast<std::size_t>(n));
  // Keeps the folder with its slash and puts the module's name after it: /opt/bin/rivanow gives
  // /opt/bin/ followed by RIVANOW_QT_MODULE. The working directory plays no part, so the program
  // can be started from any folder.
  const std::string module = self.substr(0, self.rfind('/') + 1) + RIVANOW_QT_MODULE;
  // RTLD_NOW resolves the module's undefined symbols here, so a missing one fails at this call and
  // dlerror can name it. The handle is not closed: the windows' code must stay mapped after this
  // function returns.
  void* h = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    std::fprintf(stderr, "rivanow: cannot load the windows: %s\n", ::dlerror());
    return false;
  }
  using Use_Fn = int (*)(int, char**);
  // The lookup is by plain text, so the name must match the extern "C" function of
  // rivanow_qt_module.cpp. The cast is unchecked: a change of that function's signature must be
  // made in Use_Fn too.
  const auto use = reinterpret_cast<Use_Fn>(::dlsym(h, "rivanow_qt_use"));
  return use != nullptr && use(argc, argv) != 0;
}
#endif

}  // namespace

namespace {

// The text is a raw string, so its line breaks and indentation are part of the value.
const osys::Program_Usage kRivanow_Usage{
    .name = "rivanow",
    .text = R"(Usage: rivanow [CODE[.pcr]]
       rivanow seq CODE DATA FIRST LAST OPTIONS [N] [-temp FILE]
       rivanow -h | --help | --version

The windowed refinement program: the listing of a run in a text window and a live plot of
the observed, calculated and difference patterns, with menus to load a control file, edit it
(cardel), choose the mode (normal or sequential) and run.

Arguments:
  CODE       the control file CODE.pcr, run at once (the program changes to its folder);
             without it the menus wait for Load
  seq ...    (or cyc ...) the sequential mode: seq CODE DATA FIRST LAST OPTIONS [N]
             [-temp FILE] refines CODE.pcr against each data file of a numbered series in
             turn, each run starting from the control file the run before left. DATA is
             the name of the data files without their number and extension: the run of
             number n reads DATAn.dat (DATA007.dat when the files are numbered with
             leading zeros; DATA.xye reads DATAn.xye), from FIRST to LAST. OPTIONS are
             five letters, Y or N: keep, under the name of the data file, each run's .prf
             file, its .hkl files, its .mic, .str and .siz files, its .dis files and its
             calculated pattern .calc (Y for .hkl has each run write its reflection list,
             CODE.hkl, kept as DATAn.hkl). N is the number the count of runs starts from
             (0), which numbers the runs in CODE.seq. -temp FILE names a file of the
             temperature of each data file, one line for each: the data file's name and
             TSAMP with its temperature (DATA10.dat TSAMP 295.5); a file without that layout
             is refused, naming its line. The runs of a series print only their last cycle
             and write no point listing, matrix, Fourier file or operator list, and a data
             file of the series that is not there is named and passed over; CODE.pcr takes
             the refined values and keeps the switches the file gave. The series first
             keeps CODE.pcr as it was as CODE_init_save.pcr.

Files: reads CODE.pcr and the data files it names; writes CODE.out, CODE.sum, CODE.prf and
the refined control file (CODE.pcr or CODE.new) like rivanoc, and ~/.rivano_dir (the last
folder).
Environment: RIVANO, the folder of the suite's data (Docs/, the default rivano.dim).
)",
    .notes = kit::Windowed_Program_Notes,
    .value_options = {"-temp"},
    .max_arguments = -1,
};

}  // namespace

int main(int argc, char** argv) {
  // The test is on the presence of a status, not its value: a request answered with status 0 also
  // ends the program here, before any window is started.
  if (const auto status = osys::Standard_Options(argc, argv, kRivanow_Usage)) return *status;
#if defined(RIVANOW_QT_MODULE)
  const kit::Windows_Start windows = Use_Qt_Windows;
#else
  // A build without the module has no loader to pass on.
  const kit::Windows_Start windows = nullptr;
#endif
  // A start that fails ends the program with its own status, before any control file is looked at.
  // Without a display or an event script that is 2, which the tests tell from the 1 of a stopped
  // run.
  if (const int status = kit::Start_Windowed_Program(argc, argv, "rivanow", windows); status != 0)
    return status;
  std::vector<std::string> args;
  // Starts at 1 to leave out the program's name: "rivanow seq xx scan.dat 4 5 N N N N N" gives ten
  // strings, the first "seq".
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return rivanow::Run_Gui_Program(args);
}
