/*
 * Only reports the spin-density map as not written, whatever the arguments.
 */
#include "refine/output/spin_density_map.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Spin_Density_Map(int, int, int, int) { Report_Not_Written("Spin-density map"); }

}  // namespace rivano
