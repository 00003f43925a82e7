// The temporary file a replacement is written through, and the permissions it takes: shared
// by the units' replacements and the whole-text writers of the OS layer.
#pragma once

#include <sys/stat.h>

#include <string>

namespace units {

// Creates a uniquely named file beside path ("." + its name + ".tmpXXXXXX", in its folder),
// open for writing; temp receives its name. -1 (errno set) when it cannot be made.
int Open_Temporary_Beside(const std::string& path, std::string& temp);

// The permissions of a file written over another: the old file's (old given), else 0666
// less the umask.
mode_t Replacement_Permissions(const struct stat* old);

}  // namespace units
