// The first output of the run that could not be written whole (a full disk, a file-size
// limit): the control-file save notes its own, the units note every other file. The run
// ends with an error once its outputs are closed, and writes no control file after it.
#pragma once

#include <string>
#include <string_view>

namespace rivano {

void Note_Output_Failure(std::string_view text);
// The note, else the first failed write the units met since the run began; empty when
// every output so far was written.
std::string Output_Failure();
void Clear_Output_Failure();   // with the units' record of failed writes

}  // namespace rivano
