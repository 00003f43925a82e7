/*
 * Holds the one shared state of the open control file and cuts paths at their last "/" and "." to
 * name files and folders.
 */
#include "editor/frame/shell_state.h"

#include <cstddef>

#include "editor/frame/settings.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"

namespace cardel {

Shell_State& Shell() {
  static Shell_State s;
  return s;
}

std::string Folder_Of(std::string_view path) {
  const std::size_t s = path.find_last_of('/');
  // The root keeps its slash: "/a.pcr" gives "/", while "/d/a.pcr" gives "/d".
  return s == std::string_view::npos ? std::string() : std::string(path.substr(0, s == 0 ? 1 : s));
}
std::string Base_Name_Of(std::string_view path) {
  const std::size_t s = path.find_last_of('/');
  return std::string(s == std::string_view::npos ? path : path.substr(s + 1));
}
std::string Code_Name_Of(std::string_view path) {
  const std::size_t s = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "/v1.2/run" comes back whole.
  if (dot == std::string_view::npos || (s != std::string_view::npos && dot < s)) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string Chooser_Folder() {
  const std::string code = ftext::Trimmed(Shell().Code_Name);
  // A code name without a folder, such as "run", falls through to the settings.
  if (!code.empty() && !Folder_Of(code).empty()) return Folder_Of(code);
  const std::string last = ftext::Trimmed(Settings().Last_Directory);
  return !last.empty() ? last : kit::IOsDirName();
}

}  // namespace cardel
