// The size-dependent arrays of the refinement program: 54 arrays whose extents come from
// the dimension limits of the run, created at the start of every run and released before
// the next one.
//
// Every array is described once, in the table of dynamic_arrays.cpp (its number, names,
// element, shape and counted bytes), and allocation, release and the memory total are
// driven from that table. The storage is mapped from the system without being touched,
// so a request beyond the machine's memory fails cleanly instead of bringing in the
// out-of-memory killer; newly mapped storage reads as zero.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "refine/dims/dimension_limits.h"

namespace rivano {

// 4-byte logical: false 0, true all bits set, tested on its lowest bit.
using Logical4 = std::int32_t;
inline constexpr Logical4 Logical_True = -1;
inline constexpr Logical4 Logical_False = 0;
inline bool Is_True(Logical4 v) { return (v & 1) != 0; }
inline Logical4 To_Logical(bool b) { return b ? Logical_True : Logical_False; }

// A blank-padded text field of N characters, as held in the arrays.
template <std::size_t N>
struct Text_Field {
  std::array<char, N> c;
  std::string_view View() const { return {c.data(), N}; }
  void Set(std::string_view s) {
    const std::size_t k = s.size() < N ? s.size() : N;
    if (k > 0) std::memcpy(c.data(), s.data(), k);
    std::memset(c.data() + k, ' ', N - k);
  }
};

// The weighting record of one pattern (the element of WGHT), seven 4-byte fields.
struct Weighting_Record {
  Logical4 Refined = Logical_False;        // coefficients refined ("refine" on the line)
  std::array<float, 6> Coefficient{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 3.0f};
};
static_assert(sizeof(Weighting_Record) == 28);

// Storage and shape of one dynamic array, whatever its element.
class Dyn_Array_Base {
 public:
  Dyn_Array_Base() = default;
  Dyn_Array_Base(const Dyn_Array_Base&) = delete;
  Dyn_Array_Base& operator=(const Dyn_Array_Base&) = delete;
  Dyn_Array_Base(Dyn_Array_Base&& o) noexcept { Swap(o); }
  Dyn_Array_Base& operator=(Dyn_Array_Base&& o) noexcept {
    Swap(o);
    return *this;
  }
  ~Dyn_Array_Base() { Release(); }

  bool Allocated() const { return allocated_; }
  int Rank() const { return rank_; }
  // Extent of dimension d (0-based); the first index runs from Lower() to
  // Lower() + Extent(0) - 1, the others from 1.
  std::int64_t Extent(int d) const { return ext_[static_cast<std::size_t>(d)]; }
  int Lower() const { return lower_; }
  std::int64_t Elements() const { return ext_[0] * ext_[1] * ext_[2]; }
  std::size_t Bytes() const { return bytes_; }
  // The bytes this array added to the memory total when it was allocated.
  std::int64_t Counted() const { return counted_; }
  void* Raw() { return data_; }
  const void* Raw() const { return data_; }

  // Maps element_bytes * e0 * e1 * e2 bytes (zero-filled, untouched); false when the byte
  // count overflows or the system refuses it (the array is then not allocated).
  bool Allocate(std::size_t element_bytes, int rank, std::array<std::int64_t, 3> ext, int lower);
  // The bytes and the whole pages Allocate would map for that shape; false when Allocate
  // would refuse it.
  static bool Mapped_Size(std::size_t element_bytes, std::array<std::int64_t, 3> ext, std::size_t& bytes,
                          std::size_t& mapped);
  // Takes `mapped` bytes of zero-filled storage at p (whole pages, mapped by the caller)
  // for that shape, as Allocate would map them; Release gives them back the same way.
  void Adopt(void* p, std::size_t bytes, std::size_t mapped, int rank, std::array<std::int64_t, 3> ext,
             int lower);
  // Gives the storage back; false when the system reports a failure (the array is then
  // not allocated any more either).
  bool Release();
  void Set_Counted(std::int64_t c) { counted_ = c; }
  // Sets bytes [offset, offset + n) of the storage to zero (clamped to the storage). Whole
  // pages are handed back to the system, which maps them again as zeros when they are next
  // used, so a range that was never touched costs nothing.
  void Zero_Bytes(std::size_t offset, std::size_t n);
  // Exchanges storage, shape and count with another array.
  void Swap(Dyn_Array_Base& other) noexcept;

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
  std::size_t mapped_ = 0;
  std::array<std::int64_t, 3> ext_{0, 1, 1};
  int rank_ = 0;
  int lower_ = 1;
  bool allocated_ = false;
  std::int64_t counted_ = 0;
};

// Typed view of a dynamic array with Fortran indices: a(i), a(i, j), a(i, j, k), the first
// index fastest.
template <class T>
class Dyn_Array : public Dyn_Array_Base {
 public:
  T* Data() { return static_cast<T*>(Raw()); }
  const T* Data() const { return static_cast<const T*>(Raw()); }
  std::span<T> All() { return {Data(), static_cast<std::size_t>(Elements())}; }
  // Elements [first, first + n) of the storage, counted from 0 in storage order, set to
  // all-zero bytes.
  void Zero(std::size_t first, std::size_t n) { Zero_Bytes(first * sizeof(T), n * sizeof(T)); }
  T& operator()(std::int64_t i) { return Data()[i - Lower()]; }
  T& operator()(std::int64_t i, std::int64_t j) { return Data()[Offset(i, j, 1)]; }
  T& operator()(std::int64_t i, std::int64_t j, std::int64_t k) { return Data()[Offset(i, j, k)]; }
  const T& operator()(std::int64_t i) const { return Data()[i - Lower()]; }
  const T& operator()(std::int64_t i, std::int64_t j) const { return Data()[Offset(i, j, 1)]; }
  const T& operator()(std::int64_t i, std::int64_t j, std::int64_t k) const {
    return Data()[Offset(i, j, k)];
  }

 private:
  std::size_t Offset(std::int64_t i, std::int64_t j, std::int64_t k) const {
    return static_cast<std::size_t>((i - Lower()) + Extent(0) * ((j - 1) + Extent(1) * (k - 1)));
  }
};

using Real_Array = Dyn_Array<float>;
using Integer_Array = Dyn_Array<std::int32_t>;
using Logical_Array = Dyn_Array<Logical4>;
using Code_Array = Dyn_Array<std::int64_t>;

// The refinable parameters, per limits line, per reflection overlapping at a point and the
// stored solutions (Nos. 1 to 20).
struct Refinable_Parameters_Type {
  Dyn_Array<Text_Field<20>> NAMPAR;   // (MaxPARAM) printable name of each parameter
  Integer_Array ILI;                  // (MaxPARAM) parameter limited by each limits line
  Integer_Array NUMPAR;               // (MaxPARAM) 1 when the limits block gives limits
  Integer_Array JPOUT;                // (MaxPARAM) per limits line; parameters pushed to a limit
  Integer_Array IANA;                 // (MaxPARAM) 1 once its shift is settled
  Real_Array SHF;                     // (MaxPARAM) shift applied
  Real_Array VLIM1;                   // (MaxPARAM) lower limit
  Real_Array VLIM2;                   // (MaxPARAM) upper limit
  Logical_Array VL_Ch;                // (MaxPARAM) flag kept with the limits
  Real_Array DERIV;                   // (MaxPARAM) derivatives of the current quantity
  Real_Array VX;                      // (MaxPARAM) work values per parameter
  Real_Array DVX;                     // (MaxPARAM) step of each limits line
  Real_Array VALX;                    // (0:MaxPARAM) value of each parameter
  Real_Array SVALX;                   // (0:MaxPARAM) standard deviation
  Real_Array RJAC;                    // (MaxPARAM, MaxPARAM) least-squares matrix
  Real_Array TANN;                    // (MaxOVERL) per contributing reflection
  Real_Array TANN2;                   // (MaxOVERL)
  Real_Array HSS;                     // (MaxOVERL)
  Real_Array DERSTO;                  // (MaxOVERL, MaxPARAM) derivatives per reflection
  Real_Array SOLUC;                   // (MaxPARAM, NSOL) best solutions of the searches
};

// Per reflection: the first index is the reflection within a pattern, the last the pattern
// (Nos. 21 to 23 and 25 to 47).
struct Reflection_Arrays_Type {
  Logical_Array SPEC_REF;                     // (MaxREFLX, Num_Patterns)
  // Packed h, k, l, wavelength and phase (refine/reflections/reflection_code.h): 64 bits,
  // so that indices beyond 127 and every phase fit.
  Code_Array IREFS;
  Dyn_Array<Text_Field<60>> extraSXinfo;      // text after the numbers of a single-crystal line
  Integer_Array MLT;                          // multiplicity
  Integer_Array ICOD;                         // code of the reflection
  Integer_Array IHKL;                         // propagation-vector number
  Dyn_Array<std::int8_t> Code_ph;             // (MaxREFLX, NPATT) phase code
  Real_Array FF, FHASEN;                      // structure-factor value and phase
  Real_Array HALFL, HALFG;                    // Lorentzian and Gaussian widths
  Real_Array GAM, GGI, CCI, ALFI;             // profile values
  Real_Array Aux_Arr;                         // (4, MaxREFLX) magnetic auxiliaries, zeroed
  Real_Array BETI, SL_I, DL_I;                // profile values
  Real_Array ASFA, BSFA;                      // structure-factor components A and B
  Real_Array FOBS, SIGM, CORR;                // observed intensity, its sigma, correction
  Real_Array REFS;                            // (MaxREFLX, 6, Num_Patterns)
  Dyn_Array<std::complex<float>> Mhv;         // (3, MaxREFLX) magnetic three-vector
};

// Per pattern and per point: the first index is the point, the second the pattern
// (No. 24 and Nos. 48 to 54).
struct Pattern_Arrays_Type {
  Dyn_Array<Weighting_Record> WGHT;   // (Num_Patterns)
  Real_Array TXV;                     // abscissa
  Real_Array Y;                       // observed intensity ((MaxPOINT, 2) in simulated annealing)
  Real_Array VAR;                     // (MaxPOINT, max(Num_Patterns, 2)) variance
  Real_Array YC;                      // calculated intensity
  Real_Array BK;                      // background
  Integer_Array KR;                   // first + MaxREFLX * last contributing reflection
  Integer_Array IWW;                  // divisor per point
};

// The three groups of arrays (record types end in _Type; the members carry the groups'
// names).
struct Dynamic_Arrays {
  Refinable_Parameters_Type Refinable_Parameters;
  Reflection_Arrays_Type Reflection_Arrays;
  Pattern_Arrays_Type Pattern_Arrays;
};

// The largest single request that Dyn_Array_Base::Allocate passes to the system; larger
// ones fail as the system would refuse them. Tests use it to stand for a machine with
// little memory; 0 (the default) means no limit of our own.
void Set_Allocation_Limit(std::size_t bytes);

// The memory of the fixed-size arrays with the standard atom limit, where
// Array_Memory_Total starts.
inline constexpr std::int64_t Static_Array_Memory = 98302148;
// The bytes the per-atom tables of the model and of the run take for each atom (the
// values, codes and numbers of the 64 atom parameters, the species per pattern, the atom
// records): what each atom above the standard limit adds to the fixed arrays.
inline constexpr std::int64_t Per_Atom_Table_Bytes = 2048;
// The memory of the fixed-size arrays for an atom limit: Static_Array_Memory, plus or
// minus Per_Atom_Table_Bytes for each atom above or below the standard limit.
std::int64_t Static_Array_Memory_For(int nats);

// The physical memory of the machine in bytes (0 when the system does not tell). Tests
// stand for a smaller machine with Set_Machine_Memory; 0 goes back to the system's figure.
std::int64_t Machine_Memory();
void Set_Machine_Memory(std::int64_t bytes);
// The memory a run with these limits needs: the fixed-size arrays for its atom limit and
// the dynamic arrays in whole pages. Saturates at the 64-bit range.
std::int64_t Needed_Run_Memory(const Dimension_Limits_Type& lim);

// Creates the 54 arrays with the current limits and adds their counted bytes to the total;
// an array still allocated from before is released first. A run that needs more memory
// than the machine has (Needed_Run_Memory above Machine_Memory) is refused before anything
// is allocated, in Report_Memory_Shortage; another failure ends the program in
// Report_Allocation_Error.
void Allocate_Dynamic_Arrays();
// The lines of a run too large for the machine, with the memory it needs and the memory
// there is, the release of every array, and the end of the program (a fatal stop). Does
// not return.
[[noreturn]] void Report_Memory_Shortage(std::int64_t needed, std::int64_t available);
// Replaces Y by a (MaxPOINT, 2) array (the simulated-annealing runs).
void Allocate_Y_SimAnneal();
// Releases every allocated array and takes its bytes off the total; a failed release is
// reported by a line and the others are still released.
void Deallocate_Dynamic_Arrays();
// The three lines of a failed allocation, the release of every array, and the end of the
// program (a fatal stop). Does not return.
[[noreturn]] void Report_Allocation_Error(std::string_view name, std::int64_t total);

// ---- the table of the arrays, for the routines that reshape them

// What an extent is made of.
enum class Extent_Kind : std::uint8_t {
  One, Two, Three, Four, Six, MaxPARAM, MaxOVERL, MaxREFLX, MaxPOINT, Num_Patterns,
  Num_Patterns_Min2, NSOL, NPATT
};

struct Array_Entry {
  int No;
  const char* Name;            // name in the allocation-failure message
  const char* Release_Name;    // name in the release-failure message
  std::size_t Element_Bytes;
  int Counted_Per_Element;     // bytes the total counts for each element
  int Rank;
  std::array<Extent_Kind, 3> Extents;
  int Lower;                   // lower bound of the first index (0 or 1)
  Dyn_Array_Base& (*Get)(Dynamic_Arrays&);
};

// The 54 arrays in their order of allocation.
std::span<const Array_Entry> Dynamic_Array_Table();
// Extents of an array for given limits (a negative extent becomes 0).
std::array<std::int64_t, 3> Array_Extents(const Array_Entry& entry, const Dimension_Limits_Type& lim);
// The bytes the memory total counts for an array of these extents (element 0 of the
// arrays indexed from 0 is not counted).
std::int64_t Counted_Bytes(const Array_Entry& entry, const std::array<std::int64_t, 3>& ext);

}  // namespace rivano
