// The free intensities of profile matching in the normal equations of the other parameters.
//
// The free intensities are not parameters of the least squares: the partition after each
// cycle gives them anew from the observed profile. Held fixed in the normal equations, they
// hide how they follow the profile: where peaks overlap, an intensity moved from one
// reflection to its neighbour does much of what a shift of the cell, the zero, a width or the
// background does, so the fixed-intensity equations see a curvature that the fit does not
// have. Their shifts come out a small part of the way to the minimum (the cycles then creep,
// each partition taking up what the last shift left), and their deviations too small.
//
// The coupling eliminates the intensities from the joint equations of parameters and
// intensities: with J the derivatives of the parameters at the points, G the counts of each
// free intensity (its columns), W the weights and r the residuals,
//   (J'WJ - B A^-1 B') dp = J'Wr - B A^-1 G'Wr,  A = G'WG, B = J'WG,
// the Gauss-Newton step of the parameters with the intensities following (their own step is
// left to the partition), whose inverse matrix is the covariance of the parameters with the
// intensities free. A holds only the overlaps of neighbouring peaks: it is factored in its
// envelope. An intensity whose column the earlier ones already give (reflections at one
// position) is left out; a parameter that the intensities take up entirely (an overall
// temperature factor) keeps its equations as they were.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "refine/lsq/bragg_r_factors.h"
#include "refine/lsq/normal_equations.h"

namespace rivano {

// rows: the derivatives of the points of one pattern, ne.npar per point (point i, 0-based, at
// [i * npar]); weight: the weight of each point in the equations (times the pattern's weight
// factor; 0 for a point left out); residual: observed minus calculated. columns: the free
// intensities of that pattern (points 1-based). Returns false, leaving ne as it was, when
// there is nothing to couple or the sizes do not agree. When coupled is given it receives the
// number of intensities eliminated: the columns with points in the equations that the earlier
// ones do not give.
bool Couple_Free_Intensities(Normal_Equations& ne, std::span<const float> rows, std::span<const float> weight,
                             std::span<const float> residual, const std::vector<Free_Intensity_Column>& columns,
                             int* coupled = nullptr);

// The deviations of the free intensities as the partition of the observed profile gives them.
// The partition hands each point's observed counts above the background to the reflections
// in the ratio of their calculated counts there (G_ic of column c at point i, n_i of all
// columns together), and its repeated passes end where every intensity gives back its own
// counts: T_c = sum_i G_ic (y_i - b_i) / n_i. Linearised about that point, the fraction u by
// which the intensities move solves H u = G' N^-1 (e - d dp), H = G' N^-1 G, for a change e
// of the observed counts and dp of the parameters (d their derivatives at the points). With
// V_i = 1 / w_i the variance of point i and C the parameters' covariance, the variance of u_c
// is
//   max(Chi2, 1) Own[c] + Rows[c]' C Rows[c],
//   Own[c] = sum_i V_i (sum_a (H^-1)_ca G_ia / n_i)^2,  Rows[c] = -(H^-1 G' N^-1 d)_c.
// For a reflection clear of all others that is the counting variance of its counts under the
// peak; where peaks overlap it holds how the noise of a neighbour's share reaches it, and a
// background parameter brings the counts it moves under the peak.
struct Free_Intensity_Terms {
  int npar = 0;
  std::vector<double> Own, Rows;   // Rows[c * npar + k] for parameter k + 1
};

// The terms of the free intensities of one pattern (rows, weight and columns as for the
// coupling, the weights 1 / variance); false when there is nothing to give them.
bool Free_Intensity_Share_Terms(std::span<const float> rows, std::span<const float> weight,
                                const std::vector<Free_Intensity_Column>& columns, int np, Free_Intensity_Terms& terms);

// The variance of u_c from the terms and the parameters' covariance held in cov.RJAC (the
// solved equations, scaled by max(chi2, 1)); the sums run in the order of the parameters. 0
// when the column has none (no points, or given by others).
double Free_Intensity_Variance(const Free_Intensity_Terms& terms, std::size_t c, const Normal_Equations& cov, float chi2);

// The least-squares change of the free intensities at the current profile (the parameters
// held): change[c] is the fraction by which the intensity of columns[c] moves (its column
// being the counts of that intensity), 0 for an intensity given by others. False when there is
// nothing to solve.
bool Solve_Free_Intensities(std::span<const float> weight, std::span<const float> residual,
                            const std::vector<Free_Intensity_Column>& columns, std::vector<double>& change);

// The non-negative least-squares free intensities at the current profile (the parameters
// held): the values v_c >= 0 that minimise sum_i w_i (t_i - sum_c v_c G_ic)^2, G_ic the counts
// of column c at point i per unit of its value and t the counts that the free intensities are
// to give (observed less the background and all else). current gives the values the columns
// hold (a column with a positive one starts free). The columns without points in the equations,
// and those that earlier ones give, keep 0 (the others take up their counts). Optimal is
// false when the exchanges of the active set did not end within their limit; the values are
// then the last ones, those below zero set to zero.
struct Free_Intensity_Solution {
  std::vector<double> Value;   // by column of `columns`
  bool Optimal = false;
  int Iterations = 0;
};
Free_Intensity_Solution Nonnegative_Free_Intensities(std::span<const float> weight, std::span<const double> target,
                                                     const std::vector<Free_Intensity_Column>& columns,
                                                     const std::vector<double>& current);

}  // namespace rivano
