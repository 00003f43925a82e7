// Normal_Equations: the normal matrix and vector of one least-squares cycle, filled point by
// point (upper triangle only), their optional listing dumps, the solution by Gauss-Jordan
// elimination in double precision with row equilibration and partial pivoting, the scaling
// of the inverse into the covariance matrix and the damping of oscillating shifts.
//
// The matrix is single precision like every contributor's arithmetic; the elimination works
// on a double-precision copy. Points can be accumulated in batches on several threads: each
// thread owns a set of rows and walks all points of the batch in order, so every element is
// summed in the same order as on one thread and the result is bitwise the same.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace rivano {

struct Normal_Equations {
  int npar = 0;
  std::vector<float> RJAC;   // RJAC(k, k') at [(k - 1) * npar + (k' - 1)]
  std::vector<float> VX;     // VX(k) at [k - 1]
  // Sizes for n parameters and clears the n x n block and the vector.
  void Clear(int n);
  float& A(int k, int kk) {
    return RJAC[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(npar) +
                static_cast<std::size_t>(kk - 1)];
  }
  float A(int k, int kk) const {
    return RJAC[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(npar) +
                static_cast<std::size_t>(kk - 1)];
  }
};

// One observation with a sparse derivative vector: parameter numbers v (1-based, strictly
// ascending) and their values d(v); wg = w * g (the point's weight times the pattern's
// weight factor), r the residual. L = wg d(v); VX(v) += r L; RJAC(v, k) += L d(k), k >= v.
// Zero derivatives add exact zeros and are skipped.
void Add_Observation_Sparse(Normal_Equations& ne, float wg, std::span<const int> index,
                            std::span<const float> value, float r);

// Observations gathered for a threaded accumulation: observation i has the entries
// [start[i], start[i + 1]) of index/value, its wg and its residual.
struct Observation_Batch {
  std::vector<std::size_t> start{0};
  std::vector<int> index;
  std::vector<float> value;
  std::vector<float> wg, residual;
  // Whether observation i's entries are parameters k0, k0 + 1, ... with no gap (the usual
  // case: a dense derivative vector without zeros), found once as it is added rather than
  // by every thread that accumulates its rows.
  std::vector<unsigned char> gapless;
  std::size_t size() const { return wg.size(); }
  void clear();
  // Appends one observation from a dense vector (its non-zero entries).
  void Add_Dense(float w_g, std::span<const float> d, float r);
};

// Adds the batch in observation order with `threads` threads (1 or less: this thread). The
// result does not depend on the number of threads.
void Accumulate_Batch(Normal_Equations& ne, const Observation_Batch& batch, int threads);
// The same for batches taken one after the other, as if they were one batch.
void Accumulate_Batches(Normal_Equations& ne, std::span<const Observation_Batch* const> batches, int threads);

// RJAC(k', k) = RJAC(k, k') for k' > k.
void Symmetrise(Normal_Equations& ne);

// The first k with RJAC(k, k) < 1e-30, 0 when none.
int First_Singular_Diagonal(const Normal_Equations& ne);
// The listing line (on `unit`), the screen line and the box of a singular diagonal at k.
void Report_Singular_Diagonal(int k, const std::string& name, int unit);

// A direction along which the normal matrix is singular to its rounding: the refined
// parameters of a combination that the data do not fix (the scale and every occupancy of a phase:
// only the scale times their squares acts on the intensities), in increasing number.
struct Null_Direction {
  std::vector<int> Parameters;
};

// The rounding of the normal matrix (single precision, summed over many points) below which a
// pivot of the matrix scaled to a unit diagonal is no information: a combination whose part of
// the matrix is smaller is a null direction.
inline constexpr double Null_Pivot = 1.0e-5;

// The null directions of the symmetric matrix of ne (both triangles filled): a pivoted Cholesky
// factorisation of the matrix scaled to a unit diagonal, in double precision, whose pivots below
// `tolerance` leave a parameter that the others determine, and the combination each such one
// makes with them (the parameters whose part of the null vector, in the scaled units, is at least
// a twentieth of its largest). Parameters with no positive diagonal are left out. Empty for a
// matrix of full rank, and for one that is not semi-definite (what the small pivots leave holds
// entries beyond the tolerance: a negative curvature, no null direction).
std::vector<Null_Direction> Find_Null_Directions(const Normal_Equations& ne, double tolerance = Null_Pivot);

// The parameters of a null direction named ("A, B and C"), names[k - 1] trimmed (a number for a
// parameter without a name).
std::string Null_Direction_Names(const std::vector<std::string>& names, const Null_Direction& d);

// The covariance of the solution without the parameters of the null directions: their rows and
// columns (the diagonal too) made 0, so that the report gives them no deviation and no
// correlation (a number from a pivot of the matrix's rounding is none).
void Clear_Undetermined(Normal_Equations& ne, const std::vector<Null_Direction>& nulls);

// The smallest pivot of that factorisation (1 for no parameter): how far the matrix is from a
// null direction, for the tests.
double Smallest_Scaled_Pivot(const Normal_Equations& ne);

// Solves A x = b in place: on return A holds the inverse, b the solution and cond the
// product of the infinity norms of A and its inverse. With n < 1 only cond = 0. Returns
// false (and writes the singular-pivot messages) on a pivot below 1e-40.
bool Solve_Normal_Equations(Normal_Equations& ne, float& cond);

// Multiplies every covariance element by max(chi2, 1).
void Scale_Covariance(Normal_Equations& ne, float chi2);

// The part of the normal matrix that one set of observations (a pattern) added, npar x npar
// with its upper triangle (row <= column) read, and the factor by which the covariance of
// those observations' scores exceeds that part: the pattern's weight in the equations times
// the scale of its variances.
struct Covariance_Part {
  const std::vector<float>* Part = nullptr;
  double Factor = 1.0;
};

// The covariance of the estimate of a weighted fit from the inverse normal matrix H^-1 that
// the solution left in ne.RJAC: H^-1 M H^-1, where M = sum_p Factor_p P_p + max(chi2, 1) (H -
// sum_p P_p), the parts P_p of the patterns and the rest (restraints) scaled as the plain
// covariance would scale them. With every factor max(chi2, 1) it is the plain scaled
// covariance. Computed in double; the result is written back symmetric.
void Sandwich_Covariance(Normal_Equations& ne, float chi2, std::span<const Covariance_Part> parts);

// Halves a shift whose sign differs from the previous accepted shift and whose size is at
// least 0.75 of it; otherwise the shift becomes the previous one. A parameter with no
// accepted shift yet (previous shift 0) is not damped.
void Damp_Oscillating_Shifts(std::span<float> vx, std::span<float> prev_shift);

// The listing dumps of the normal equations on `unit`: kind 1 the matrix and vector before
// the restraints, 2 the diagonal before the solution, 3 the matrix and vector before the
// solution. The matrix dumps go also to the standard output for kind 1.
void Dump_Normal_Equations(const Normal_Equations& ne, int kind, int cycle, int unit);

// The run's threads for the accumulation: Run_Threads() of the run's pool (a count set by
// the caller, else RIVANO_THREADS when set, else the hardware's).
int Accumulation_Threads();

}  // namespace rivano
