// The points of Kaleo's views: the plane and cell matrices that place index vectors in a
// Cartesian frame of reciprocal angstrom, the nodes of a plane and of the 3D lattice, the
// layer bounds, the spot set of the electron-diffraction planes and the scattering vectors
// of measured angle sets.
#pragma once

#include "tools/kaleo/kaleo_state.h"

namespace kaleo {

// The largest node count a generator allocates; beyond it d_min is refused with a message.
constexpr long long Max_Nodes = 4'000'000;

Vec3f Mul(const Mat3f& m, const Vec3f& v);
Mat3f Mul(const Mat3f& a, const Mat3f& b);

// B with B.h1 along x and B.h2 in the xy plane (y >= 0); sets St.Spot_Size.
void Calc_Plane_B_Matrix(const Vec3f& h1, const Vec3f& h2, const gemlat::Cell_Type& cell, Mat3f& b);
// The frames of the cells (unturned), their free copies and Orient_B.
void Update_Cell_Frames();
// Orient_A from the turned lattice frame of cell 1.
void Set_Generation_Orientation();

void Build_Plane_Nodes(const Vec3f& u1, const Vec3f& u2, float d_min);
void Build_Lattice_Points(const Mat3f* m = nullptr);
void Set_Layer_Bounds();
void Build_ED_Plane_Points(float d_min, const Mat3f* m = nullptr);
void Angles_To_Space_Points(const Mat3f* m = nullptr);

}  // namespace kaleo
