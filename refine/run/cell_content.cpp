// Stage of the run set-up: filled by the run set-up.
#include "refine/run/cell_content.h"


namespace rivano {

void Write_Cell_Content(int p) {
  (void)p;
}

}  // namespace rivano
