#include "refine/output/pattern_listing.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Pattern_Listing(int) { Report_Not_Written("Pattern listing"); }

}  // namespace rivano
