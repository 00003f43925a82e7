// A three-dimensional array of run-time extents, indexed (i, j, k) from 0 with the first
// index varying fastest in memory, as density maps and energy grids are stored.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace gemlat {

template <class T>
class Array3 {
 public:
  Array3() = default;
  // Negative extents count as 0.
  Array3(int nx, int ny, int nz, T value = T{})
      : nx_(nx > 0 ? nx : 0), ny_(ny > 0 ? ny : 0), nz_(nz > 0 ? nz : 0),
        data_(static_cast<std::size_t>(nx_) * ny_ * nz_, value) {}
  // The values given, first index fastest, taken over without a copy; a vector of another
  // length than nx * ny * nz is cut or padded with T{} to it.
  Array3(int nx, int ny, int nz, std::vector<T>&& values)
      : nx_(nx > 0 ? nx : 0), ny_(ny > 0 ? ny : 0), nz_(nz > 0 ? nz : 0), data_(std::move(values)) {
    data_.resize(static_cast<std::size_t>(nx_) * ny_ * nz_);
  }
  int nx() const { return nx_; }
  int ny() const { return ny_; }
  int nz() const { return nz_; }
  std::size_t size() const { return data_.size(); }
  T& operator()(int i, int j, int k) { return data_[Offset(i, j, k)]; }
  const T& operator()(int i, int j, int k) const { return data_[Offset(i, j, k)]; }
  const std::vector<T>& values() const { return data_; }
  std::vector<T>& values() { return data_; }

 private:
  std::size_t Offset(int i, int j, int k) const {
    return static_cast<std::size_t>(i) +
           static_cast<std::size_t>(nx_) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(ny_) * k);
  }
  int nx_ = 0, ny_ = 0, nz_ = 0;
  std::vector<T> data_;
};

}  // namespace gemlat
