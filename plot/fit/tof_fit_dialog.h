// The set-up of a time-of-flight peak fit in dialog 178: background, global and peak values
// with their codes; on OK the fit set-up and the parameter vector are filled. Cancel leaves
// the set-up (and the plot's lists) exactly as they were.
#pragma once

#include <functional>
#include <string>

namespace grafel {

void Register_TOF_Fit_Dialog();
// peaks_detected: the detections' flag that a new peak list waits to be taken over. When it
// is set the dialog proposes a coefficient of 5000, a Sig-1 from the peaks' widths and no
// shift of the widths; OK clears it (Cancel keeps it for the next set-up).
void Setup_TOF_Fit_Dialog(bool& error, bool& peaks_detected,
                          const std::function<void(const std::string&)>& show_error = {});

}  // namespace grafel
