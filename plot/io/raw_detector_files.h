// Multi-detector raw data files (.5k7, .5k7o, .h66): a twelve-line header (wavelength,
// detector efficiencies and angular offsets) and one line per angle with the counts of every
// detector; one 2theta profile per detector.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace grafel {

// The last answer of dialog 158: divide the counts by the detector efficiencies.
extern bool Efficiency_Correction;

// 70 detectors for a name holding ".h66", 20 for ".5k7o" (tested last), else 50.
int Raw_Detector_Count(std::string_view name);
void Register_Raw_Data_Dialog();
// What the last read took without the file giving it, each naming the file and the line.
const std::vector<std::string>& Raw_Data_Notes();
// Appends n profiles from the file (nperfiles raised by n) or sets error and message.
void Read_Raw_Detector_File(std::string_view file, int n, int& nperfiles, bool& error, std::string& message);
// The menu command after its file dialog: one file, the efficiency question, the reader and
// the x-space check of every new profile (all dropped when one is refused).
void Open_Raw_Data_File(std::string_view selection, const std::function<void(const std::string&)>& error);

}  // namespace grafel
