/*
 * Hands out the one configuration object, built on first call.
 */
#include "plot/state/config.h"

namespace grafel {

Config& Cfg() {
  static Config c;
  return c;
}

}  // namespace grafel
