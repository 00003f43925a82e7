// The model G(r) of every pattern of a refinement, summed over the phases, and its
// Jacobian with respect to the refinable parameters.
//
// G_p(r_k) = scale_p sum_h EQ(k,p) x_h ES(k,h,p) [ S_h(k) / (N_h r_k) - 4 pi rho0_h r_k ],
// S_h the pair sum of unit-area Gaussians weighted by scattering amplitudes and
// occupancies, EQ the Q-damping envelope, ES the particle-size envelope, then filtered at
// Qmax when the pattern asks for it. The baseline density rho0 is the one of the input.
//
// Every field that carries a code adds its multiplier times its own derivative into the
// column of its code, so codes shared by several fields, kinds or phases get the sum of
// all of them. Each pair's unit Gaussian comes from the kernel Gaussian_Profile (single
// precision, as every other G(r) of the program); the sums and derivative factors are in
// double precision and the outputs single precision.
#pragma once

#include <vector>

#include "lib/codes/refinement_vectors.h"
#include "lib/math/math_types.h"

namespace pairan {

// The named non-atomic parameters of the job: 3 per pattern ("Scalef_", "Qdamp_",
// "Qbroad_"), then 11 per phase ("xfract_", "delta1_", "delta2_", the six cell
// parameters, "Size_", "Sharpf_").
extern gemlat::NonAtomic_Parameter_List_Type NonAtomic_Params;

// Index (from 0) in NonAtomic_Params.Par of entry k (1..3) of pattern p, and of entry k
// (1..11) of phase h (both from 0).
int Pattern_Param(int p, int k);
int Phase_Param(int h, int k);

// Recomputes G_Calc of every pattern with points and sets N_Gauss. With jac (at least as many rows as points of all patterns, pattern after
// pattern; one column per refinable parameter), the rows of the points are overwritten in
// every column 1..cols.
void Calc_Gr_And_Derivatives(gemlat::Matrix<float>* jac = nullptr);

// The basic model: no distance sharpening and no particle-size envelope; list holds 3
// entries per pattern and 9 per phase ("xfract_", "delta1_", "delta2_", the six cell
// parameters); each pattern's lattice translations and distance window (its range widened
// by 0.5 A); Gaussians over +-2.12 widths, a window that leaves the grid adding nothing.
void Calc_Gr_And_Derivatives_Basic(const gemlat::NonAtomic_Parameter_List_Type& list,
                                   gemlat::Matrix<float>* jac = nullptr);

// The Qmax filter of a pattern's G(r) or of one column: the 2n-1 point transform cut
// above Qmax. K < 2 clears every component; K > n clears none.
void Termination_Filter(std::vector<double>& y, float qmax, float dr);

// Total number of points of the patterns (those with points).
int Total_Points();

}  // namespace pairan
