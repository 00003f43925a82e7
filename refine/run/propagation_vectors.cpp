// Stage of the run set-up: filled by the run set-up.
#include "refine/run/propagation_vectors.h"


namespace rivano {

void Write_Propagation_Vectors(int p) {
  (void)p;
}

}  // namespace rivano
