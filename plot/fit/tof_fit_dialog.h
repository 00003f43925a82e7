// The set-up of a time-of-flight peak fit in dialog 178: background, global and peak values
// with their codes; on OK the fit set-up and the parameter vector are filled. Cancel leaves
// the set-up (and the plot's lists) exactly as they were.
#pragma once

#include <functional>
#include <string>

namespace grafel {

// Set by the menu when the peaks come from a new detection: the dialog then proposes a
// coefficient of 5000 and a Sig-1 from the peaks' widths.
extern bool Peak_List_Renewed;

void Register_TOF_Fit_Dialog();
void Setup_TOF_Fit_Dialog(bool& error, const std::function<void(const std::string&)>& show_error = {});

}  // namespace grafel
