#include "refine/dims/zeroed_array.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace rivano {
namespace {

// From this size on a block is mapped by itself: its pages stay untouched until written,
// and are given back whole when it goes.
constexpr std::size_t kMapped = 64 * 1024;

}  // namespace

void* Zeroed_Storage(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes < kMapped) {
    void* p = std::calloc(1, bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void Release_Zeroed_Storage(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < kMapped) std::free(p);
  else ::munmap(p, bytes);
}

}  // namespace rivano
