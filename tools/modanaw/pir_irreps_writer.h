// The irreps block of the symbol file: the irreps of the tables that belong to a
// propagation vector of a space group, with the text of every operator and the matrix of
// every picked irrep.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace modanaw {

// Appends the block to lines. folder: where PIR_data.txt is (ending in the separator);
// tables_loaded: in and out, the tables are read once. false, with message, when no block
// can be written: a blank or unknown space group, no irrep of the tables at k, tables that
// cannot be read, or an extended little group whose dimensions would be divided by 0.
bool pir_data_write_irreps(std::vector<std::string>& lines, const std::string& folder, const std::string& sg_text,
                           const std::array<float, 3>& k, bool& tables_loaded, bool extended, std::string& message);

// The parameters of k record rec (1-based pool position) that bring it nearest to k (least
// squares over the rows of the free parameters), and the vector they give.
void pir_kvector_fit(int rec, const std::array<float, 3>& k, std::array<double, 3>& param, std::array<double, 3>& kv);

}  // namespace modanaw
