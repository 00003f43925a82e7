// The set-up of a constant-wavelength peak fit: the background points and selected peaks of
// the plot (or of a peak file just read) shown with the instrument and profile parameters in
// dialog 170; on OK the fit set-up and the parameter vector are filled.
#pragma once

#include <functional>
#include <string>

namespace grafel {

void Register_CW_Fit_Dialog();

// The set-up's background and peaks from the plot's lists, as the dialog opens with them;
// false with a message when there is no background or no peak.
bool Prepare_CW_Fit_Setup(std::string& message);

// Shows dialog 170; cancelled is true when it did not open or was cancelled. error shows a
// message (the program's error box by default).
void Setup_CW_Fit_Dialog(bool& cancelled, const std::function<void(const std::string&)>& error = {});

}  // namespace grafel
