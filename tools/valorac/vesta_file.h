// The VESTA project file of a bond-valence map: the structure from the run's CIF copy,
// the density from its binary grid, bonds and polyhedra from the LMV_CMD instructions.
#pragma once

#include <string>

#include "tools/valorac/bv_instructions.h"

namespace valorac {

// Writes code_str.vesta whole (temporary file renamed over the old one). n_atoms: atoms of
// the asymmetric unit. false with message when the file cannot be written.
bool Write_Vesta_Str_File(const std::string& code, const BV_Instructions& ins, int n_atoms, std::string& message);

}  // namespace valorac
