#include "refine/output/correlation_report.h"

#include "refine/base/not_written.h"

namespace rivano {

void Write_Correlation_Report() { Report_Not_Written("Correlation report"); }

}  // namespace rivano
