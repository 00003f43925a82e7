// Fetchor: which numors go into which output file, and the names of those files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/fetchor/fetchor_settings.h"

namespace fetchor {

struct Numor_Groups {
  std::vector<int> group;   // per numor read, 1-based output file, 0 for none
  int files = 0;
  bool all_selected = true;
};

// The groups of the adding mode: one numor a file, blocks of N, all in one, or windows of
// sample temperature (temperatures[i] of numor i). Writes the log lines of the mode.
Numor_Groups Group_Numors(const Retrieval_Settings& s, const std::vector<int>& numbers,
                          const std::vector<float>& temperatures, std::ostream& log);

// The name (with its extension) of output file g; previous is the name of the file before
// it in the same command, updated.
std::string Output_Name(const Retrieval_Settings& s, int g, const std::vector<int>& numbers,
                        const std::vector<float>& temperatures, const Numor_Groups& groups,
                        std::string& previous);

}  // namespace fetchor
