// Conventional cell of a lattice from its two-fold axes (as Get_Twofold_Axes finds them
// for a primitive, usually reduced, cell): the number of axes selects the crystal family,
// the new basis is chosen among the axes or short rows perpendicular to them, and the
// determinant with the centring tests names the centring.
#pragma once

#include <optional>
#include <string>

#include "lib/cell/cell_types.h"
#include "lib/cell/lattice_axes.h"

namespace gemlat {

// transformation: row i = new basis vector i on the old basis. message: a text of the
// caller's length receives the message cut or blank-padded (an empty text receives it
// whole); paths without a message leave it unchanged. length_tolerance: 0.2 angstrom
// when absent. The cell is written only when a basis was found.
void Get_Conventional_Cell(const Twofold_Axes_List_Type& axes, Cell_Type& cell, Mat3i& transformation,
                           std::string& message, bool& ok, std::optional<float> length_tolerance = std::nullopt);

}  // namespace gemlat
