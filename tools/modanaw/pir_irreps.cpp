// pir_irreps: the console dialogue of the irreps block writer. For each space group and
// propagation vector typed in, it lists the irreps of the tables (PIR_data.txt of the
// suite's folder) that belong to k, with their star and matrices, and writes their block
// into smb_file.smb, ready to go into a symbol file of modana.
#include <iostream>

#include "tools/modanaw/pir_irreps_writer.h"

int main() { return modanaw::pir_data_write_irreps_interactive(std::cin, std::cout); }
