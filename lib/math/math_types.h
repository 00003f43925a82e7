// Small fixed-size vectors and matrices, and a dense matrix of run-time size, shared by the
// whole library. C++ indices count from 0: element (i, j) of a matrix is m[i-1][j-1] here.
// Values that the library calls positions or indices (index arrays returned by sorts,
// character positions, atom numbers) keep their meaning counting from 1.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace gemlat {

template <class T>
using Vec3 = std::array<T, 3>;
template <class T>
using Mat3 = std::array<std::array<T, 3>, 3>;   // m[row][column]

using Vec3i = Vec3<int>;
using Vec3f = Vec3<float>;
using Vec3d = Vec3<double>;
using Mat3i = Mat3<int>;
using Mat3f = Mat3<float>;
using Mat3d = Mat3<double>;

// Dense row-major matrix of run-time size; operator()(i, j) counts from 0.
template <class T>
class Matrix {
 public:
  Matrix() = default;
  Matrix(std::size_t rows, std::size_t cols, T value = T{})
      : rows_(rows), cols_(cols), data_(rows * cols, value) {}
  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  T& operator()(std::size_t i, std::size_t j) { return data_[i * cols_ + j]; }
  const T& operator()(std::size_t i, std::size_t j) const { return data_[i * cols_ + j]; }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  void resize(std::size_t rows, std::size_t cols, T value = T{}) {
    rows_ = rows;
    cols_ = cols;
    data_.assign(rows * cols, value);
  }

 private:
  std::size_t rows_ = 0, cols_ = 0;
  std::vector<T> data_;
};

}  // namespace gemlat
