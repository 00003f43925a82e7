#include "refine/output/simulated_anomalous_difference.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Simulated_Anomalous_Difference(int, int, int) { Report_Not_Written("Simulated anomalous-difference"); }

}  // namespace rivano
