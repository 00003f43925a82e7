// Scaling and shifting of loaded profiles (dialog 159) and the efficiency correction read
// from an efficiency file: one line per entry, an index, an x term and a divisor, written
// (I5,2F14.5) and read in free format.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace grafel {

// The totals "Apply" has put on profile k (they travel with the profile in the list).
float& Shift_Accumulator(int k);
float& Multiplier_Accumulator(int k);

void Register_Scaling_Dialog();
// status 0 done, -1 not done (message set; "Cancelled" is not shown).
void Scale_Shift_Profiles(int& status, std::string& message);
void Apply_Efficiency_Correction(int& status, std::string& message);

// Reads at most n records of an efficiency file into dx(1..n) and e(1..n) (index 0 unused;
// dx starts at 0, e at 1). Reading ends at the first record that is not three numbers; an
// index outside 1..n refuses the whole file (false, message set, dx and e untouched).
// The same read of the efficiency file: a value a record does not give (a null, a slash
// before it, a record that ends first) takes its start value (x term 0, divisor 1), each
// told in notes naming the file and the line; a record without its point number is refused.
bool Read_Efficiency_File(const std::string& file, int n, std::vector<float>& dx, std::vector<float>& e,
                          std::string& message, std::vector<std::string>& notes);
bool Read_Efficiency_Text(std::string_view text, int n, std::vector<float>& dx, std::vector<float>& e,
                          std::string& message);

}  // namespace grafel
