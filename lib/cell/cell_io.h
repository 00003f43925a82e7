// The cell report ("Metric information") and the 297-byte binary cell block of the
// density-map and microstructure files (little-endian reals, matrices column by column,
// then the frame character).
#pragma once

#include "lib/cell/cell_types.h"

namespace gemlat {

constexpr int kCell_Bin_Bytes = 297;

// Writes the report to a text unit (default: standard output).
void Write_Cell_Metrics(const Cell_Type& cell, int unit = 6);
// Writes the binary block to an open unformatted unit.
void Write_Bin_Cell(const Cell_Type& cell, int unit);
// Reads the block; ok is false when the whole block could not be read (the fields read
// before the failure hold the new values, the rest keep theirs; Param_Codes always).
void Read_Bin_Cell(Cell_Type& cell, int unit, bool& ok);

}  // namespace gemlat
