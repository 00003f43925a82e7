// Fourier-transform module of the library, single precision throughout (complex values
// are pairs of 32-bit reals):
//   - one-dimensional power-of-two transform (split radix) and profile convolution;
//   - mixed-radix transform of arrays of rank 1 to 7 and any length, 1/sqrt(N) scaling;
//   - three-dimensional power-of-two transform of density grids.
// Arrays of rank > 1 are stored contiguously, first index fastest (column-major).
#pragma once

#include <array>
#include <complex>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace gemlat {

using Complex_F = std::complex<float>;

// ---------------------------------------------------------------- 1D power of two

// In-place transform of a vector whose length is 2^m, 1 <= m <= 20.
// Forward (mode absent or anything but "INV", trailing blanks ignored): A_k = sum a_j
// exp(-2 pi i jk/n), no scaling. Inverse ("INV"): a_j = (1/n) sum A_k exp(+2 pi i jk/n).
// A length that is not such a power of two leaves the vector untouched; with status given
// it is reported as 1 (0 for a valid length).
void Calc_FFT_Complex_1D(std::span<Complex_F> vector, std::string_view mode = {},
                         int* status = nullptr);
// The same transform on a copy (an invalid length gives the copy unchanged).
std::vector<Complex_F> Get_FFT_Complex_1D(std::span<const Complex_F> vector,
                                          std::string_view mode = {});

// A profile function: value at x with its parameter array.
using Profile_Function = std::function<float(float x, std::span<const float> par)>;

struct Profile_Grid_Type {
  int Npts = 0;        // number of points, both ends included
  float Xmin = 0.0f;   // lowest abscissa
  float Xmax = 0.0f;   // highest abscissa
};

// Convolution of f1 and f2 on the grid, normalised to unit area (h * sum = 1). The number
// of points must be a power of two from 2 to 2^20; otherwise, or when the convolution has
// no area, the result is all zeros (Npts values, none for Npts < 1).
std::vector<float> Convolve_Profiles(const Profile_Function& f1, std::span<const float> par1,
                                     const Profile_Function& f2, std::span<const float> par2,
                                     const Profile_Grid_Type& grid);
// Convolution on the symmetric range -c..c, c = par1[0] * range_factor, returned at npts
// equally spaced points (interpolated from a power-of-two grid when npts is not one).
// npts < 1 gives an empty result; a convolution without area gives zeros.
std::vector<float> Convolve_Profiles_Symmetric(const Profile_Function& f1,
                                               std::span<const float> par1,
                                               const Profile_Function& f2,
                                               std::span<const float> par2, float range_factor,
                                               int npts);

// ---------------------------------------------------------------- mixed radix

// Status of the last transform made through a rank form.
extern int FFT_Status;

// Status codes beside 0: an argument the transform cannot take (rank outside 1..7, a
// length below 1, a dimension outside 1..rank, data shorter than the shape) is reported
// as FFT_BAD_ARGUMENT and leaves the data untouched; a failed work allocation as
// FFT_NO_MEMORY.
constexpr int FFT_BAD_ARGUMENT = -1;
constexpr int FFT_NO_MEMORY = 1;

// In-place transform along the listed dimensions (1-based, in the order given; all
// dimensions when dims is null; only the first rank entries of a longer list are used).
// Forward: exp(-2 pi i jk/n); inverse: exp(+2 pi i jk/n); both scaled by 1/sqrt(N), N the
// product of the lengths of the transformed dimensions.
void Calc_FFT_Mixed_Radix(std::span<Complex_F> data, std::span<const int> shape,
                          const std::vector<int>* dims = nullptr, bool inverse = false,
                          int* status = nullptr);
// One pass along one dimension of length n, nspan the product of the lengths up to and
// including it, ntot the number of elements. No scaling.
void Calc_FFT_Mixed_Radix_Dim(std::span<Complex_F> data, int ntot, int n, int nspan,
                              bool inverse = false, int* status = nullptr);

// Rank forms: a transformed copy of an array of the given shape; status in FFT_Status.
std::vector<Complex_F> Calc_FFT_Rank(std::span<const Complex_F> array, std::span<const int> shape,
                                     const std::vector<int>* dims = nullptr, bool inverse = false);
inline std::vector<Complex_F> Calc_FFT_Rank1(std::span<const Complex_F> array,
                                             const std::vector<int>* dims = nullptr,
                                             bool inverse = false) {
  const int shape[1] = {static_cast<int>(array.size())};
  return Calc_FFT_Rank(array, shape, dims, inverse);
}
template <std::size_t R>
std::vector<Complex_F> Calc_FFT_Rank_N(std::span<const Complex_F> array,
                                       const std::array<int, R>& shape,
                                       const std::vector<int>* dims = nullptr,
                                       bool inverse = false) {
  static_assert(R >= 1 && R <= 7, "rank 1 to 7");
  return Calc_FFT_Rank(array, shape, dims, inverse);
}
#define GEMLAT_FFT_RANK(R)                                                                  \
  inline std::vector<Complex_F> Calc_FFT_Rank##R(std::span<const Complex_F> array,          \
                                                 const std::array<int, R>& shape,           \
                                                 const std::vector<int>* dims = nullptr,    \
                                                 bool inverse = false) {                    \
    return Calc_FFT_Rank_N<R>(array, shape, dims, inverse);                                 \
  }
GEMLAT_FFT_RANK(2)
GEMLAT_FFT_RANK(3)
GEMLAT_FFT_RANK(4)
GEMLAT_FFT_RANK(5)
GEMLAT_FFT_RANK(6)
GEMLAT_FFT_RANK(7)
#undef GEMLAT_FFT_RANK

// ---------------------------------------------------------------- 3D power of two

// Runs fn(first, last) over ranges that cover [0, n) once, in any order and possibly at the
// same time on several threads (the caller's own pool, say).
using FFT_Range_Runner =
    std::function<void(std::size_t n, const std::function<void(std::size_t first, std::size_t last)>& fn)>;

// Transform of an n1 x n2 x n3 grid (first index fastest), each length 2^L, 3 <= L <= 20.
// isign +1: sum a exp(+2 pi i (j.k/N)), no scaling; isign -1: (1/N) sum a exp(-2 pi i ...);
// isign 0: lengths checked only. status 0, or 1 (grid untouched) for an invalid length,
// an isign other than -1, 0, +1, or a grid shorter than n1*n2*n3.
// The lines of one axis are transformed apart from each other: with a runner they are
// shared out by it (without, all on the calling thread), and the grid is the same bit for
// bit however they are shared. A line whose values are all +0 is left as it is (it stays
// +0 through the transform), so a sparse grid costs only its non-zero lines.
void Calc_FFT_3D(std::span<Complex_F> grid, int n1, int n2, int n3, int isign, int& status,
                 const FFT_Range_Runner& runner = {});

}  // namespace gemlat
