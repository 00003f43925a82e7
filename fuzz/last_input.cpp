// The libFuzzer build's entry: every input is copied, before the target sees it, into the
// file that RVS_FUZZ_LAST_INPUT names (mapped in memory, so the copy costs no system call),
// and the target runs on it. A target that hangs where libFuzzer's own timeout cannot reach
// it is killed from outside (scripts/run-fuzz); the file then still holds the input it was
// given last, as an 8-byte length (little-endian; all ones while a copy is being made)
// followed by the bytes.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int Rvs_Fuzz_Target_Input(const std::uint8_t* data, std::size_t size);

namespace {

constexpr std::size_t kHead = 8;

struct Last_Input {
  int fd = -1;
  std::uint8_t* map = nullptr;
  std::size_t room = 0;   // bytes of input the mapping holds

  Last_Input() {
    const char* path = std::getenv("RVS_FUZZ_LAST_INPUT");
    if (path == nullptr || *path == '\0') return;
    fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) Grow(1 << 20);
  }

  // A mapping for inputs of n bytes at least (the file is sparse beyond what is written).
  void Grow(std::size_t n) {
    if (map != nullptr) ::munmap(map, kHead + room);
    map = nullptr;
    room = 0;
    if (::ftruncate(fd, static_cast<off_t>(kHead + n)) != 0) return;
    void* m = ::mmap(nullptr, kHead + n, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) return;
    map = static_cast<std::uint8_t*>(m);
    room = n;
  }

  void Record(const std::uint8_t* data, std::size_t size) {
    if (fd < 0) return;
    if (size > room) Grow(size * 2);
    if (map == nullptr) return;
    const std::uint64_t writing = ~std::uint64_t{0}, length = size;
    std::memcpy(map, &writing, kHead);
    if (size > 0) std::memcpy(map + kHead, data, size);
    std::memcpy(map, &length, kHead);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Last_Input last;
  last.Record(data, size);
  return Rvs_Fuzz_Target_Input(data, size);
}
