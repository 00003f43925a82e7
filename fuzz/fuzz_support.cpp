#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fuzz {

const std::string& Scratch_Dir() {
  // Never destroyed: the exit handler that removes the directory runs after the
  // destructors of function-local statics made before it.
  static const std::string& dir = *new std::string([] {
    // In memory where the system has it: the targets rewrite their files thousands of
    // times, and a disk file system flushes a file truncated and written again.
    std::error_code ec;
    std::filesystem::path where = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                                      ? std::filesystem::path("/dev/shm")
                                      : std::filesystem::temp_directory_path();
    std::string tmpl = (where / "rvs-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Scratch_Dir(), ec);
    });
    return tmpl;
  }());
  return dir;
}

}  // namespace fuzz
