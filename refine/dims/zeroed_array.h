// A fixed-length array of numbers that starts as zeros without being written: a large
// block is mapped from the system as untouched zero pages, so a table sized for the
// program's limits costs only the pages a run fills. For numbers and arrays of numbers
// (types whose zero bytes are their zero value).
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace rivano {

// Zero-filled storage of n bytes (nullptr for 0; throws std::bad_alloc when refused) and
// its release.
void* Zeroed_Storage(std::size_t bytes);
void Release_Zeroed_Storage(void* p, std::size_t bytes) noexcept;

template <class T>
class Zeroed_Array {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "a zeroed array holds plain numbers");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  Zeroed_Array() = default;
  explicit Zeroed_Array(std::size_t n) : p_(Get(n)), n_(n) {}
  Zeroed_Array(const Zeroed_Array& o) : Zeroed_Array(o.n_) {
    if (n_ != 0) std::memcpy(p_, o.p_, n_ * sizeof(T));
  }
  Zeroed_Array(Zeroed_Array&& o) noexcept : p_(std::exchange(o.p_, nullptr)), n_(std::exchange(o.n_, 0)) {}
  Zeroed_Array& operator=(const Zeroed_Array& o) {
    if (this == &o) return *this;
    if (n_ == o.n_) {
      if (n_ != 0) std::memcpy(p_, o.p_, n_ * sizeof(T));
      return *this;
    }
    return *this = Zeroed_Array(o);
  }
  Zeroed_Array& operator=(Zeroed_Array&& o) noexcept {
    std::swap(p_, o.p_);
    std::swap(n_, o.n_);
    return *this;
  }
  ~Zeroed_Array() { Release_Zeroed_Storage(p_, n_ * sizeof(T)); }

  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* data() { return p_; }
  const T* data() const { return p_; }
  T& operator[](std::size_t i) { return p_[i]; }
  const T& operator[](std::size_t i) const { return p_[i]; }
  iterator begin() { return p_; }
  iterator end() { return p_ + n_; }
  const_iterator begin() const { return p_; }
  const_iterator end() const { return p_ + n_; }

  // Every element back to zero, in fresh zeroed storage of the same length: the pages the
  // last run wrote are given back instead of written over.
  void Zero() { *this = Zeroed_Array(n_); }
  // Every element zero, in fresh zeroed storage of n elements.
  void Zero(std::size_t n) { *this = Zeroed_Array(n); }

 private:
  static T* Get(std::size_t n) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(n, sizeof(T), &bytes)) throw std::bad_alloc();
    return static_cast<T*>(Zeroed_Storage(bytes));
  }

  T* p_ = nullptr;
  std::size_t n_ = 0;
};

}  // namespace rivano
