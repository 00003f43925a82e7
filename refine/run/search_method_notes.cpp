// Stage of the run set-up: filled by the run set-up.
#include "refine/run/search_method_notes.h"


namespace rivano {

void Write_Search_Method_Note(int cry) {
  (void)cry;
}

}  // namespace rivano
