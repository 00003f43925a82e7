// The line a writer of this version leaves in the listing when its file is not produced:
// " => <kind> file not written by this version". The run goes on.
#pragma once

#include <string_view>

namespace rivano {

void Report_Not_Written(std::string_view kind);

}  // namespace rivano
