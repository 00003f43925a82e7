// What the units do with input that is no text file and with output the system refuses.
//
// On reading, a formatted record ends at LF, CR LF or a lone CR alike (a run of CRs before
// an LF is one line end), and a record longer than Max_Record_Length without a line end (an
// endless stream, a binary file) is an error whose message names the file and the limit.
//
// On writing, the first write, flush or close of a file that failed since the last
// Clear_Write_Failures (a full disk, a file-size limit) is kept: its unit, the file as named
// and the message. A unit whose write failed refuses its later writes, and its Close
// reports the failure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace units {

constexpr std::size_t Max_Record_Length = 1 << 20;

struct Write_Failure {
  int unit = 0;
  std::string file;
  std::string message;
};
std::optional<Write_Failure> First_Write_Failure();
void Clear_Write_Failures();
// " (" + the message of the first failed write + ")", empty when no write failed: what a
// program adds to its line about a file it could not write.
std::string Write_Failure_Reason();

}  // namespace units
