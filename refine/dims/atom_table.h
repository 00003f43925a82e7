// A per-atom table of the run: one entry per atom of all phases (atom g at [g-1]), as many
// entries as the run's atom limit NATS. The table follows the limit: when the dimension
// file of a run gives another limit, the table is lengthened (new entries value-initialised)
// or shortened at its next use, so a loop that stops at NATS stays inside it.
#pragma once

#include <cstddef>
#include <vector>

#include "refine/dims/dimension_limits.h"

namespace rivano {

template <class T>
class Per_Atom_Table {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  Per_Atom_Table() { Fit(); }

  std::size_t size() const { return Fit().size(); }
  T& operator[](std::size_t i) { return Fit()[i]; }
  const T& operator[](std::size_t i) const { return Fit()[i]; }
  T* data() { return Fit().data(); }
  const T* data() const { return Fit().data(); }
  iterator begin() { return Fit().begin(); }
  iterator end() { return Fit().end(); }
  const_iterator begin() const { return Fit().cbegin(); }
  const_iterator end() const { return Fit().cend(); }

 private:
  std::vector<T>& Fit() const {
    const std::size_t n = static_cast<std::size_t>(NATS.Value());
    if (v_.size() != n) v_.resize(n);
    return v_;
  }
  mutable std::vector<T> v_;
};

}  // namespace rivano
