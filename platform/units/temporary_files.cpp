/*
 * Makes the temporary file for a replacement and works out the permissions the replacement takes.
 */
#include "platform/units/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace units {

int Open_Temporary_Beside(const std::string& path, std::string& temp) {
  const std::filesystem::path p(path);
  const std::filesystem::path dir = p.parent_path();
  temp = (dir.empty() ? std::filesystem::path(".") : dir).string() + "/." + p.filename().string() + ".tmpXXXXXX";
  // mkostemp writes the chosen name over the X's in temp itself.
  return ::mkostemp(temp.data(), O_CLOEXEC);
}

mode_t Replacement_Permissions(const struct stat* old) {
  if (old) return old->st_mode & 07777;
  // The umask can be read only by setting it, so it is put back at once; a mask of 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace units
