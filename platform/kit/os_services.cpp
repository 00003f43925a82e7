// Small kit services: integers from text and file attributes.
#include "platform/kit/os_services.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace kit {

// The failure results are set first, so each early return leaves value 0 and error 1. " 42 " gives
// 42, while "4 2" fails because the conversion stops before the end.
void IStringToInteger(std::string_view text, int& value, int& error) {
  value = 0;
  error = 1;
  std::size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return;
  std::size_t b = text.find_last_not_of(" \t");
  const std::string t(text.substr(a, b - a + 1));
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (end != t.c_str() + t.size() || errno == ERANGE || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max())
    return;
  value = static_cast<int>(v);
  error = 0;
}

int File_Attributes(const std::string& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (ec || !fs::exists(st)) return -1;
  int a = 0;
  // Only the owner's write permission counts.
  if ((st.permissions() & fs::perms::owner_write) == fs::perms::none) a |= File_Read_Only;
  const std::string name = fs::path(file).filename().string();
  if (!name.empty() && name[0] == '.') a |= File_Hidden;
  return a;
}

// Only File_Read_Only has an effect here; File_Attributes derives File_Hidden from a leading dot
// in the name.
bool IOsFileAttributes(const std::string& file, int attributes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(file, ec)) return false;
  fs::permissions(file, fs::perms::owner_write,
                  (attributes & File_Read_Only) ? fs::perm_options::remove : fs::perm_options::add, ec);
  return !ec;
}

}  // namespace kit
