// Stage of the run set-up: filled by the run set-up.
#include "refine/run/additional_backgrounds.h"


namespace rivano {

void Setup_Additional_Backgrounds(int n) {
  (void)n;
}

}  // namespace rivano
