/*
 * Gives the run's dynamic arrays their storage and keeps the byte total that goes with it. One
 * table describes each array by extents, element size and a getter into Dims().Arrays; the memory
 * estimate, allocation and release are loops over that table. The limits must be set before
 * Allocate_Dynamic_Arrays, which compares the need with the machine's memory, tries one mapping
 * for all arrays and falls back to a mapping for each. On both paths an array's counted bytes join
 * Array_Memory_Total once it has storage and leave it just before the storage is released.
 */
#include "refine/dims/dynamic_arrays.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "platform/fortio/fortio.h"
#include "platform/os/stop.h"
#include "platform/text/fixed_text.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"

namespace rivano {

// The state is built by the first call, so a static object that reads a limit before main, such as
// a Per_Atom_Table, already finds it. For the same reason no member of Dims_State may read NATS
// while it is being constructed: that would re-enter this initialisation.
Dims_State& Dims() {
  // Never destroyed: the arrays go with the process, which is far cheaper than releasing
  // them one by one on the way out.
  static Dims_State& state = *new Dims_State;
  return state;
}

int Atom_Limit_Type::Value() const { return Dims().Dimension_Limits.NATS; }

// Shifts the standard figure by the per-atom bytes of the atoms above or below 830: 1000 atoms add
// 170 times Per_Atom_Table_Bytes, 830 add nothing. Set_Atom_Limit applies the difference of two
// such figures to the running total.
std::int64_t Static_Array_Memory_For(int nats) {
  // The cast comes before the subtraction so that the product is formed in 64 bits; with a limit
  // of up to 100000000 atoms it could leave the range of an int.
  const std::int64_t extra = (static_cast<std::int64_t>(nats) - Standard_NATS) * Per_Atom_Table_Bytes;
  return std::max<std::int64_t>(Static_Array_Memory + extra, 0);
}

// ------------------------------------------------------------------ storage

namespace {
// Largest size in bytes that a single array may ask for; 0 means no limit. Mapped_Size tests it
// against the size before rounding to pages.
std::size_t allocation_limit = 0;
}  // namespace

// Acts on later requests only; arrays that already have storage keep it.
void Set_Allocation_Limit(std::size_t bytes) { allocation_limit = bytes; }

namespace {
// Memory size to assume in place of the system's figure; 0 means ask the system.
std::int64_t machine_memory_override = 0;
}  // namespace

// Zero or a negative size returns Machine_Memory to the system's own figure.
void Set_Machine_Memory(std::int64_t bytes) { machine_memory_override = std::max<std::int64_t>(bytes, 0); }

// Physical memory as page count times page size, whether or not it is free at the moment. Returns
// 0 when the system gives no answer, which Allocate_Dynamic_Arrays takes as a reason to skip its
// check.
std::int64_t Machine_Memory() {
  if (machine_memory_override > 0) return machine_memory_override;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return 0;
  std::int64_t bytes = 0;
  // A product beyond 64 bits counts as unlimited memory instead of wrapping to a small or negative
  // figure that would stop the run.
  if (__builtin_mul_overflow(static_cast<std::int64_t>(pages), static_cast<std::int64_t>(page), &bytes))
    return std::numeric_limits<std::int64_t>::max();
  return bytes;
}

// Works out the exact bytes of an array and the whole pages that hold them, without allocating.
// With 4096-byte pages, NAMPAR at 500 parameters needs 20 * 500 = 10000 bytes and 12288 mapped. On
// false the two results may be half computed and must not be used.
bool Dyn_Array_Base::Mapped_Size(std::size_t element_bytes, std::array<std::int64_t, 3> ext, std::size_t& bytes,
                                 std::size_t& mapped) {
  bytes = element_bytes;
  mapped = 0;
  for (std::int64_t e : ext) {
    // A negative extent counts as empty, as a Fortran array with such bounds would; cast to an
    // unsigned size it would become enormous.
    if (e < 0) e = 0;
    if (__builtin_mul_overflow(bytes, static_cast<std::size_t>(e), &bytes)) return false;
  }
  // Pointer differences inside one array must fit ptrdiff_t, so a larger size is refused even
  // where size_t could hold it.
  if (bytes > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
  if (allocation_limit != 0 && bytes > allocation_limit) return false;
  // An empty array succeeds with mapped = 0. The callers then make no mapping for it, since mmap
  // rejects a length of zero.
  if (bytes > 0) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Keeps the rounding below from wrapping past the largest size_t.
    if (bytes > std::numeric_limits<std::size_t>::max() - page) return false;
    mapped = (bytes + page - 1) / page * page;
  }
  return true;
}

// Gives one array a mapping of its own. The old storage goes first, so a false return leaves the
// array unallocated rather than with its former contents. New pages of an anonymous mapping read
// as zeros, so no clearing is needed here.
bool Dyn_Array_Base::Allocate(std::size_t element_bytes, int rank, std::array<std::int64_t, 3> ext,
                              int lower) {
  Release();
  std::size_t bytes = 0, mapped = 0;
  if (!Mapped_Size(element_bytes, ext, bytes, mapped)) return false;
  void* p = nullptr;
  if (bytes > 0) {
    p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
  }
  Adopt(p, bytes, mapped, rank, ext, lower);
  return true;
}

// Takes over storage that is already mapped; from here on this array unmaps it. p must be the
// start of a page and mapped a whole number of pages that no other array holds, because Release
// hands exactly that range to munmap. It must not be the array's present storage, which is
// released first.
void Dyn_Array_Base::Adopt(void* p, std::size_t bytes, std::size_t mapped, int rank, std::array<std::int64_t, 3> ext,
                           int lower) {
  Release();
  data_ = p;
  bytes_ = bytes;
  mapped_ = mapped;
  for (std::size_t d = 0; d < 3; ++d) ext_[d] = std::max<std::int64_t>(ext[d], 0);
  rank_ = rank;
  lower_ = lower;
  // An empty array is allocated too, with a null data_; test allocated_, not the pointer, to tell
  // it from a released one.
  allocated_ = true;
  // The counted bytes start at zero; the caller sets them with Set_Counted when it adds them to
  // the memory total.
  counted_ = 0;
}

// Unmaps the array's own pages, also when they are a slice of the common block, since munmap works
// on any page range. Releasing an unallocated array is a success. A failed munmap gives false, but
// the array still forgets its storage, so it is not tried twice.
bool Dyn_Array_Base::Release() {
  if (!allocated_) return true;
  bool ok = true;
  if (data_ && ::munmap(data_, mapped_) != 0) ok = false;
  data_ = nullptr;
  bytes_ = mapped_ = 0;
  ext_ = {0, 1, 1};
  rank_ = 0;
  allocated_ = false;
  // This erases the counted bytes, so a caller that keeps the memory total has to subtract
  // Counted() before calling Release.
  counted_ = 0;
  return ok;
}

// Clears n bytes from offset, cut off at the end of the array, by giving whole pages back to the
// system and writing only the edges. With 4096-byte pages, offset 100 and n = 10000 the range ends
// at 10100: 3996 bytes are written, the page from 4096 to 8192 is given back, and 1908 bytes are
// written.
void Dyn_Array_Base::Zero_Bytes(std::size_t offset, std::size_t n) {
  if (data_ == nullptr || offset >= bytes_) return;
  n = std::min(n, bytes_ - offset);
  char* const first = static_cast<char*>(data_) + offset;
  char* const last = first + n;
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The start is rounded up and the end rounded down, so that no page shared with bytes outside
  // the range is dropped. A range without a whole page gives lo >= hi and is cleared by the plain
  // memset below.
  char* const lo = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(first) + page - 1) / page * page);
  char* const hi = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(last) / page * page);
  // The storage is a private anonymous mapping, whose pages read as zeros again once given
  // back; the partial pages at both ends are cleared in place.
  if (lo < hi && ::madvise(lo, static_cast<std::size_t>(hi - lo), MADV_DONTNEED) == 0) {
    std::memset(first, 0, static_cast<std::size_t>(lo - first));
    std::memset(hi, 0, static_cast<std::size_t>(last - hi));
  } else {
    std::memset(first, 0, n);
  }
}

// Exchanges two arrays without copying elements. The counted bytes travel with the storage, so the
// memory total stays right whichever of the two is released later.
void Dyn_Array_Base::Swap(Dyn_Array_Base& o) noexcept {
  std::swap(data_, o.data_);
  std::swap(bytes_, o.bytes_);
  std::swap(mapped_, o.mapped_);
  std::swap(ext_, o.ext_);
  std::swap(rank_, o.rank_);
  std::swap(lower_, o.lower_);
  std::swap(allocated_, o.allocated_);
  std::swap(counted_, o.counted_);
}

// ------------------------------------------------------------------ the table

namespace {

using EK = Extent_Kind;

// The table number of WGHT, named because Initialise and Deallocate_Dynamic_Arrays pick that entry
// out by its No; the table uses the same constant, so the three stay in step.
constexpr int NO_OF_WGHT = 24;

// The 54 arrays: No., name, release name, element bytes, counted bytes per element, rank,
// extents, lower bound of the first index, the array.
const Array_Entry kTable[] = {
    {1, "NAMPAR", "NAMPAR", 20, 20, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.NAMPAR; }},
    {2, "ILI", "ILI", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.ILI; }},
    {3, "NUMPAR", "NUMPAR", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.NUMPAR; }},
    {4, "JPOUT", "JPOUT", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.JPOUT; }},
    {5, "IANA", "IANA", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.IANA; }},
    {6, "SHF", "SHF", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.SHF; }},
    {7, "VLIM1", "VLM1", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.VLIM1; }},
    {8, "VLIM2", "VLM2", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.VLIM2; }},
    {9, "VL_Ch", "VL_ch", 4, 1, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.VL_Ch; }},
    {10, "DERIV", "DERIV", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.DERIV; }},
    {11, "VX", "VX", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.VX; }},
    {12, "DVX", "DVX", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.DVX; }},
    {13, "VALX", "VALX", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 0,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.VALX; }},
    {14, "SVALX", "SVALX", 4, 4, 1, {EK::MaxPARAM, EK::One, EK::One}, 0,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.SVALX; }},
    {15, "RJAC", "RJAC", 4, 4, 2, {EK::MaxPARAM, EK::MaxPARAM, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.RJAC; }},
    {16, "TANN", "TANN", 4, 4, 1, {EK::MaxOVERL, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.TANN; }},
    {17, "TANN2", "TANN2", 4, 4, 1, {EK::MaxOVERL, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.TANN2; }},
    {18, "HSS", "HSS", 4, 4, 1, {EK::MaxOVERL, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.HSS; }},
    {19, "DERSTO", "DERSTO", 4, 4, 2, {EK::MaxOVERL, EK::MaxPARAM, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.DERSTO; }},
    {20, "SOLUC", "SOLUC", 4, 4, 2, {EK::MaxPARAM, EK::NSOL, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Refinable_Parameters.SOLUC; }},

    {21, "SPEC_REF", "spec_ref", 4, 1, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.SPEC_REF; }},
    // The memory total counts IREFS at its former 4 bytes per entry, so that the dimension
    // report keeps its figures.
    {22, "IREFS", "IREFS", 8, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.IREFS; }},
    {23, "extraSXinfo", "extraSXinfo", 60, 60, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.extraSXinfo; }},
    {NO_OF_WGHT, "WGHT", "WGHT", 28, 25, 1, {EK::Num_Patterns, EK::One, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Pattern_Arrays.WGHT; }},
    {25, "MLT", "MLT", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.MLT; }},
    {26, "ICOD", "ICOD", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.ICOD; }},
    {27, "IHKL", "IHKL", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.IHKL; }},
    {28, "Code_ph", "code_ph", 1, 1, 2, {EK::MaxREFLX, EK::NPATT, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.Code_ph; }},
    {29, "FF", "FF", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.FF; }},
    {30, "FHASEN", "PHASEN", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.FHASEN; }},
    {31, "HALFL", "HALFL", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.HALFL; }},
    {32, "HALFG", "HALFG", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.HALFG; }},
    {33, "GAM", "GAM", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.GAM; }},
    {34, "GGI", "GGI", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.GGI; }},
    {35, "CCI", "CCI", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.CCI; }},
    {36, "ALFI", "ALFI", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.ALFI; }},
    {37, "Aux_Arr", "Aux_Arr", 4, 4, 2, {EK::Four, EK::MaxREFLX, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.Aux_Arr; }},
    {38, "BETI", "BETI", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.BETI; }},
    {39, "SL_I", "SL_I", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.SL_I; }},
    {40, "DL_I", "DL_I", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.DL_I; }},
    {41, "ASFA", "ASFA", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.ASFA; }},
    {42, "BSFA", "BSFA", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.BSFA; }},
    {43, "FOBS", "FOBS", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.FOBS; }},
    {44, "SIGM", "SIGM", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.SIGM; }},
    {45, "CORR", "CORR", 4, 4, 2, {EK::MaxREFLX, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.CORR; }},
    {46, "REFS", "REFS", 4, 4, 3, {EK::MaxREFLX, EK::Six, EK::Num_Patterns}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.REFS; }},
    {47, "Mhv", "Mhv", 8, 4, 2, {EK::Three, EK::MaxREFLX, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Reflection_Arrays.Mhv; }},

    {48, "TXV", "TXV", 4, 4, 2, {EK::MaxPOINT, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Pattern_Arrays.TXV; }},
    {49, "Y", "Y", 4, 4, 2, {EK::MaxPOINT, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Pattern_Arrays.Y; }},
    {50, "VAR", "VAR", 4, 4, 2, {EK::MaxPOINT, EK::Num_Patterns_Min2, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Pattern_Arrays.VAR; }},
    {51, "YC", "YC", 4, 4, 2, {EK::MaxPOINT, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Pattern_Arrays.YC; }},
    {52, "BK", "BK", 4, 4, 2, {EK::MaxPOINT, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Pattern_Arrays.BK; }},
    {53, "KR", "KR", 4, 4, 2, {EK::MaxPOINT, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Pattern_Arrays.KR; }},
    {54, "IWW", "IWW", 4, 4, 2, {EK::MaxPOINT, EK::Num_Patterns, EK::One}, 1,
     [](Dynamic_Arrays& a) -> Dyn_Array_Base& { return a.Pattern_Arrays.IWW; }},
};
// Element bytes decide the storage and counted bytes the reported total, so the two may differ, as
// for WGHT with 28 and 25. DERSTO at the standard limits takes 2024 * 500 * 4 = 4048000 bytes in
// both.
static_assert(std::size(kTable) == 54);

// Turns a symbolic extent of the table into a number for the given limits. The switch has no
// default, so a compiler can warn when a new Extent_Kind lacks its case; the 0 at the end serves
// values outside the enumeration.
std::int64_t Extent_Value(Extent_Kind k, const Dimension_Limits_Type& lim) {
  switch (k) {
    case EK::One: return 1;
    case EK::Two: return 2;
    case EK::Three: return 3;
    case EK::Four: return 4;
    case EK::Six: return 6;
    case EK::MaxPARAM: return lim.MaxPARAM;
    case EK::MaxOVERL: return lim.MaxOVERL;
    case EK::MaxREFLX: return lim.MaxREFLX;
    case EK::MaxPOINT: return lim.MaxPOINT;
    case EK::Num_Patterns: return lim.Num_Patterns;
    // At least two columns, even in a run with one pattern.
    case EK::Num_Patterns_Min2: return std::max(lim.Num_Patterns, 2);
    case EK::NSOL: return NSOL;
    case EK::NPATT: return NPATT;
  }
  return 0;
}

// Must run after the array has its storage, because it writes through WGHT.All().
void Initialise(const Array_Entry& entry, Dynamic_Arrays& a) {
  // Aux_Arr is zero as mapped; only the weighting records need their initial values.
  if (entry.No == NO_OF_WGHT) {
    for (Weighting_Record& w : a.Pattern_Arrays.WGHT.All()) w = Weighting_Record{};
  }
}

// Allocates one array of the table, replacing any it already holds, and enters it in the memory
// total. The old contents are lost. A failure is reported under the given name, which may differ
// from the entry's own.
void Allocate_Or_Stop(const Array_Entry& entry, const char* name, const std::array<std::int64_t, 3>& ext) {
  Dims_State& st = Dims();
  Dyn_Array_Base& arr = entry.Get(st.Arrays);
  if (arr.Allocated()) {
    // The order matters: Release sets the counted bytes to zero, so they are taken off first. An
    // error report further down then no longer includes them.
    st.Array_Memory_Total -= arr.Counted();
    arr.Release();
  }
  if (!arr.Allocate(entry.Element_Bytes, entry.Rank, ext, entry.Lower)) {
    // The report ends in Stop_Program; the steps after it count on the array having storage.
    Report_Allocation_Error(name, st.Array_Memory_Total);
  }
  Initialise(entry, st.Arrays);
  const std::int64_t counted = Counted_Bytes(entry, ext);
  arr.Set_Counted(counted);
  st.Array_Memory_Total += counted;
}

}  // namespace

// The view is of a static table and stays valid for the whole process.
std::span<const Array_Entry> Dynamic_Array_Table() { return kTable; }

// Computes the extents in elements for the given limits, with negative limits taken as 0 and
// unused dimensions as 1.
std::array<std::int64_t, 3> Array_Extents(const Array_Entry& entry, const Dimension_Limits_Type& lim) {
  std::array<std::int64_t, 3> ext{};
  for (std::size_t d = 0; d < 3; ++d) {
    ext[d] = std::max<std::int64_t>(Extent_Value(entry.Extents[d], lim), 0);
  }
  // VALX and SVALX start at index 0: with MaxPARAM = 500 they hold 501 elements, 0 to 500.
  if (entry.Lower == 0) ext[0] += 1;     // 0:n holds n + 1 elements
  return ext;
}

// Bytes an array adds to the reported total. For a lower bound of 0 the extra element is left out
// again: VALX with 501 elements counts 500 * 4 = 2000 bytes.
std::int64_t Counted_Bytes(const Array_Entry& entry, const std::array<std::int64_t, 3>& ext) {
  // The extents come from 32-bit limits, so the product of the counted bytes stays far
  // below the 64-bit range except for the largest square arrays; saturate there.
  const std::int64_t first = entry.Lower == 0 ? ext[0] - 1 : ext[0];
  std::int64_t n = entry.Counted_Per_Element;
  for (std::int64_t e : {first, ext[1], ext[2]}) {
    if (__builtin_mul_overflow(n, std::max<std::int64_t>(e, 0), &n)) {
      return std::numeric_limits<std::int64_t>::max();
    }
  }
  return n;
}

namespace {

// All the arrays of the table in one mapping, each in whole pages of its own (so that
// each can still be released alone): one call to the system instead of 54. False, with
// nothing allocated, when an array or the whole cannot be had; the arrays are then
// allocated one by one, which finds and reports the one that fails.
bool Allocate_In_One_Block(const Dimension_Limits_Type& lim) {
  Dims_State& st = Dims();
  struct Slice {
    std::array<std::int64_t, 3> ext;
    std::size_t bytes, mapped;
  };
  std::array<Slice, std::size(kTable)> slices{};
  std::size_t total = 0;
  // The first pass only computes sizes, so a refusal here leaves the arrays as they were. The
  // allocation limit applies to each array by itself, not to the sum.
  for (std::size_t k = 0; k < std::size(kTable); ++k) {
    Slice& s = slices[k];
    s.ext = Array_Extents(kTable[k], lim);
    if (!Dyn_Array_Base::Mapped_Size(kTable[k].Element_Bytes, s.ext, s.bytes, s.mapped)) return false;
    if (__builtin_add_overflow(total, s.mapped, &total)) return false;
  }
  // Earlier arrays are released before the new block is requested, so that the old and the new set
  // are never held together. If the mapping then fails, the memory total already excludes them.
  for (const Array_Entry& entry : kTable) {
    Dyn_Array_Base& arr = entry.Get(st.Arrays);
    if (arr.Allocated()) {
      st.Array_Memory_Total -= arr.Counted();
      arr.Release();
    }
  }
  char* block = nullptr;
  if (total > 0) {
    void* p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    block = static_cast<char*>(p);
  }
  std::size_t at = 0;
  for (std::size_t k = 0; k < std::size(kTable); ++k) {
    const Array_Entry& entry = kTable[k];
    const Slice& s = slices[k];
    Dyn_Array_Base& arr = entry.Get(st.Arrays);
    // Each array becomes the owner of its slice and nothing keeps the block as a whole. The offset
    // grows by whole pages, so each slice starts on a page boundary, as Release needs. An empty
    // array gets a null pointer and takes no room.
    arr.Adopt(s.bytes > 0 ? block + at : nullptr, s.bytes, s.mapped, entry.Rank, s.ext, entry.Lower);
    at += s.mapped;
    Initialise(entry, st.Arrays);
    const std::int64_t counted = Counted_Bytes(entry, s.ext);
    arr.Set_Counted(counted);
    st.Array_Memory_Total += counted;
  }
  return true;
}

}  // namespace

// Estimates the memory of a whole run: the fixed arrays for this atom limit plus each dynamic
// array in whole pages. It uses the real element bytes, not the counted ones, so it can exceed the
// reported total. A sum beyond 64 bits gives the largest value, which compares as too much for
// nearly any machine.
std::int64_t Needed_Run_Memory(const Dimension_Limits_Type& lim) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  std::int64_t total = Static_Array_Memory_For(lim.NATS);
  const std::int64_t page = std::max<long>(::sysconf(_SC_PAGESIZE), 1);
  for (const Array_Entry& entry : kTable) {
    std::int64_t bytes = static_cast<std::int64_t>(entry.Element_Bytes);
    for (std::int64_t e : Array_Extents(entry, lim))
      if (__builtin_mul_overflow(bytes, std::max<std::int64_t>(e, 0), &bytes)) return kMost;
    // Leaves room for the page rounding in the next step, which would otherwise overflow.
    if (bytes > kMost - page) return kMost;
    const std::int64_t mapped = (bytes + page - 1) / page * page;
    if (__builtin_add_overflow(total, mapped, &total)) return kMost;
  }
  return total;
}

// Allocates all arrays for the limits now in force, dropping any from an earlier call. Changing a
// limit afterwards does not resize them; this has to be called again.
void Allocate_Dynamic_Arrays() {
  const Dimension_Limits_Type lim = Dims().Dimension_Limits;
  const std::int64_t available = Machine_Memory();
  if (available > 0) {
    // Set_Allocation_Limit stands for a machine that refuses single requests; the check
    // here is for the whole run.
    const std::int64_t needed = Needed_Run_Memory(lim);
    // The check comes first because a mapping can succeed for more memory than the machine has and
    // fail only when the pages are touched. A need equal to the available memory passes.
    if (needed > available) Report_Memory_Shortage(needed, available);
  }
  if (Allocate_In_One_Block(lim)) return;
  // Reached only when the single block was refused. Each array is tried in table order, and the
  // first that fails is named in the error report.
  for (const Array_Entry& entry : kTable) Allocate_Or_Stop(entry, entry.Name, Array_Extents(entry, lim));
}

// Replaces the array of entry Y by one with two columns of MaxPOINT, whatever the number of
// patterns; its former contents are lost. At 70000 points it counts 70000 * 2 * 4 = 560000 bytes.
void Allocate_Y_SimAnneal() {
  const Dimension_Limits_Type lim = Dims().Dimension_Limits;
  static const Array_Entry kY = [] {
    for (const Array_Entry& s : kTable)
      if (std::string_view(s.Name) == "Y") return s;
    return kTable[0];
  }();
  // Only a copy of the entry is changed, so the next Allocate_Dynamic_Arrays gives the array its
  // shape from the table again.
  Array_Entry two = kY;
  two.Extents = {EK::MaxPOINT, EK::Two, EK::One};
  Allocate_Or_Stop(two, "Y_SimAnneal", Array_Extents(two, lim));
}

// Releases what is allocated and takes its counted bytes off the total. Unallocated arrays are
// skipped, so it can be called after a partly failed allocation or twice in a row. A failed
// release is reported and the loop goes on.
void Deallocate_Dynamic_Arrays() {
  Dims_State& st = Dims();
  auto release = [&st](const Array_Entry& entry) {
    Dyn_Array_Base& arr = entry.Get(st.Arrays);
    if (!arr.Allocated()) return;
    st.Array_Memory_Total -= arr.Counted();
    if (!arr.Release()) Write_Screen_Line(std::string(" => Error deallocating ") + entry.Release_Name);
  };
  // WGHT goes last, after IWW.
  for (const Array_Entry& entry : kTable)
    if (entry.No != NO_OF_WGHT) release(entry);
  for (const Array_Entry& entry : kTable)
    if (entry.No == NO_OF_WGHT) release(entry);
}

// Called before the new arrays are requested; the deallocation here is for arrays still held from
// an earlier allocation.
void Report_Memory_Shortage(std::int64_t needed, std::int64_t available) {
  Write_Screen_Line(" => Error allocating the arrays of this run: they need " + std::to_string(needed) + " bytes");
  Write_Screen_Line("    Memory of this machine: " + std::to_string(available) + " bytes");
  Write_Screen_Line("    Lower the limits in file rivano.dim; nothing was allocated and the run stops");
  Deallocate_Dynamic_Arrays();
  osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

// The total is passed by value, so the message shows what was held at the failure, before the
// deallocation below lowers the running figure.
void Report_Allocation_Error(std::string_view name, std::int64_t total) {
  std::string line = " => Error allocating " + std::string(ftext::Trim(name));
  // Keeps the message within an 80-character screen line.
  Write_Screen_Line(line.substr(0, 80));
  Write_Screen_Line("    Already allocated memory: " + fortio::Format("(I10)", total) + " bytes");
  Write_Screen_Line("    Deallocation of memory and stop proceeds");
  Deallocate_Dynamic_Arrays();
  osys::Stop_Program({}, osys::Stop_Kind::Fatal);
}

}  // namespace rivano
