#include "refine/export/point_contributions.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Point_Contributions(int, int) { Report_Not_Written("Point-contribution"); }

}  // namespace rivano
