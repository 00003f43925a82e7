// The correlation report of the refined parameters at the end of a run.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Write_Correlation_Report();

}  // namespace rivano
