#include "refine/run/initial_background.h"

namespace rivano {

void Setup_Initial_Background(int n) { (void)n; }

}  // namespace rivano
