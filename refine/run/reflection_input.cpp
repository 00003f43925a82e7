// Stage of the run set-up: filled by the run set-up.
#include "refine/run/reflection_input.h"

namespace rivano {

void Phase_Reflection_Input(int p, int n) {
  (void)p;
  (void)n;
}

void Write_Reflection_Listing(int p, int n) {
  (void)p;
  (void)n;
}

}  // namespace rivano
