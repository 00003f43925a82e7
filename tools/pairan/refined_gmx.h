// The keyword file written again with the current values, block by block, ready for the
// next run: lines whose values can change from the records, configuration lines as they
// were, each phase's structure by the library's writer, and the remaining lines in a fit
// block at the end.
#pragma once

#include <optional>
#include <string>

namespace pairan {

// Writes the file (a temporary file renamed over it). A write that fails ends the run
// through Terminate_With_Message.
void Write_Refined_GMX(const std::string& file, std::optional<float> chi2 = std::nullopt);
// The text Write_Refined_GMX writes.
std::string Refined_GMX_Text(std::optional<float> chi2 = std::nullopt);
// A GVARY or GFIX line without the parameter names of the other level (pattern block:
// xfract, delta1, delta2, cell, size, sharpf, model_sharpf; phase block: scalef, qdamp,
// qbroad); empty when only the keyword is left.
std::string Filter_Global_Line(const std::string& line, bool pattern_block);

}  // namespace pairan
