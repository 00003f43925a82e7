// The keyword file of a Pairan run (code + ".gmx"): the structure lines of each phase,
// read by the library's structure reader, and the keywords of the PDF patterns and of the
// PDF model of each phase. Fills the program-wide tables, sets every phase up (thermal
// parameters as U, occupancies, composition, scattering powers, densities) and reports on
// the screen and the listing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pairan {

// ok is false when the file cannot be read or a refusal stopped the reading (the message
// is on the screen and in the structure-file module's error). Fatal value errors end the
// run through Terminate_With_Message.
void Read_GMX_Input(std::string_view code, std::string_view mode, bool& ok);
// Why the last Read_GMX_Input stopped (the file, the line and the value it refuses, as the
// screen showed it); empty when it read, or when its reason went to the screen alone.
const std::string& Gmx_Refusal();

}  // namespace pairan
