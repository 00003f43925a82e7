// pir_irreps: the console dialogue of the irreps block writer. For each space group and
// propagation vector typed in, it lists the irreps of the tables (PIR_data.txt of the
// suite's folder) that belong to k, with their star and matrices, and writes their block
// into smb_file.smb, ready to go into a symbol file of modana.
#include <iostream>
#include <string>

#include "platform/os/command_line.h"
#include "tools/irreps/pir_irreps_writer.h"

namespace {

const osys::Program_Usage kPir_Irreps_Usage{
    .name = "pir_irreps",
    .text = R"(Usage: pir_irreps [< ANSWERS]
       pir_irreps -h | --help | --version

The irreps block of a space group and a propagation vector, from the published tables of
irreducible representations, for the symbol file of modana. The program asks, on the
console, for a space group (symbol or number), a propagation vector k and whether the
irreps of the extended little group or the full irreps are wanted, lists the irreps that
belong to k with their star and matrices, and goes on with the next group until an empty
answer. The answers may come from a file on standard input, one per line.

Files: reads PIR_data.txt from the suite's folder (RIVANO; without it the working folder);
writes smb_file.smb in the working folder (replaced whole after each group).

Environment: RIVANO, the folder that holds PIR_data.txt.

Exit status: 0 when the dialogue ends normally, 1 when the tables cannot be read or the
block cannot be written, 2 for a wrong command line.
)",
    .max_arguments = 0,
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = osys::Standard_Options(argc, argv, kPir_Irreps_Usage)) return *status;
  std::string failure;
  const int status = modanaw::pir_data_write_irreps_interactive(std::cin, std::cout, &failure);
  if (status != 0) osys::Error_Line(kPir_Irreps_Usage.name, failure);
  return osys::Checked_End_Status(status);
}
