// Peak files (.pik): one peak-fitting job in a constant-wavelength and a time-of-flight
// form, read into the fit set-up and written at the end of a fit from the fitted values.
#pragma once

#include <istream>
#include <string>

namespace grafel {

// Reads records until one whose first non-blank character is not "!", returned
// left-adjusted (150 characters at most); false at the end of the input. With at, the
// records read are counted there (to name the line of a failure).
bool Read_Pik_Line(std::istream& in, std::string& line, long long* at = nullptr);

// Reads a peak file into the fit set-up. On failure one message is shown (or, with message,
// stored there instead) and error becomes true; on success error is left as it was.
void Read_Pik_File(const std::string& file_name, bool& error, std::string* message = nullptr);

// The name the constant-wavelength form is written to: root-NNNN-NNNN.pik.
std::string CW_Pik_File_Name(const std::string& file_name);
// Write the two forms from the fit vector and set-up. False when the file cannot be written
// (the message shown, or stored in message when given); an old file is then left as it was.
// written receives the file's name.
bool Write_CW_Pik_File(float chi2, const std::string& file_name, const std::string& title,
                       std::string* written = nullptr, std::string* message = nullptr);
bool Write_TOF_Pik_File(float chi2, const std::string& file_name, const std::string& title,
                        std::string* written = nullptr, std::string* message = nullptr);

// The file name without its last extension (the whole trimmed name without a ".", or with
// the "." in first position).
std::string Fit_File_Root(const std::string& file_name);

// Writes text to path whole: a temporary file beside it renamed over it. False on failure
// (the old file is then unchanged).
bool Write_Whole_File(const std::string& path, const std::string& text);

}  // namespace grafel
