// One frame of a structure file's scene: the unit cell's edges and a sphere at every
// lattice translate of every atom's equivalent positions that falls inside the display
// box, in Cartesian space, seen along the view quaternion with an orthographic projection
// that fits the box. Issued into the current GL context.
#pragma once

#include <span>

#include "lib/symmetry/space_group_types.h"
#include "tools/lumeno/lmv_file.h"

namespace lumeno {

// Draws the model with the space-group operators ops (ops[0] the identity) into the
// current viewport; returns the number of spheres drawn.
int Draw_Scene(const Lmv_Model& model, std::span<const gemlat::Sym_Oper_Type> ops, bool molecule_mode);

}  // namespace lumeno
