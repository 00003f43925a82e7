// The irreps block of the symbol file: the irreps of the tables that belong to a
// propagation vector of a space group, with the text of every operator and the matrix of
// every picked irrep.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace modanaw {

// Appends the block to lines. folder: where PIR_data.txt is (ending in the separator);
// tables_loaded: in and out, the tables are read once. false, with message, when no block
// can be written: a blank or unknown space group, no irrep of the tables at k, tables that
// cannot be read, or an extended little group whose dimensions would be divided by 0.
bool pir_data_write_irreps(std::vector<std::string>& lines, const std::string& folder, const std::string& sg_text,
                           const std::array<float, 3>& k, bool& tables_loaded, bool extended, std::string& message);

// The console dialogue: for each space group and k typed in, the irreps of the tables that
// belong to k are listed on the screen with their star and matrices, and their block goes
// into smb_file.smb of the working folder (rewritten whole after each group). The tables are
// those of the suite's folder (RIVANO), or of the working folder when it is not set. A blank
// group, one not in the tables, k not read or no irrep at k (the end of the input among them)
// ends it. 0, or 1 when the tables or the file cannot be had (the reason also in *failure).
int pir_data_write_irreps_interactive(std::istream& in, std::ostream& screen, std::string* failure = nullptr);

// The parameters of k record rec (1-based pool position) that bring it nearest to k (least
// squares over the rows of the free parameters), and the vector they give.
void pir_kvector_fit(int rec, const std::array<float, 3>& k, std::array<double, 3>& param, std::array<double, 3>& kv);

}  // namespace modanaw
