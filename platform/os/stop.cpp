// Placeholder bodies so that code written against the header links; replaced by the real ones.
#include "platform/os/stop.h"
#include <cstdlib>

namespace osys {
void Set_Stop_Hook(std::function<void(int status)>) {}
}  // namespace osys
namespace osys {
void Stop_Program(std::string_view, Stop_Kind kind) { std::exit(kind == Stop_Kind::Fatal ? 1 : 0); }
}  // namespace osys
