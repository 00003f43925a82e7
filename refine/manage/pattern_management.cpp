#include "refine/manage/pattern_management.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/slot_tables.h"
#include "refine/pcr/atom_lines.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/reflections/integrated_intensities.h"

namespace rivano {
namespace {

// The dimension of an array that runs over the patterns of the run, or -1.
int Pattern_Dimension(const Array_Entry& entry) {
  for (int d = 0; d < entry.Rank; ++d) {
    const Extent_Kind k = entry.Extents[static_cast<std::size_t>(d)];
    if (k == Extent_Kind::Num_Patterns || k == Extent_Kind::Num_Patterns_Min2) return d;
  }
  return -1;
}

bool Is_Array(const Array_Entry& entry, const char* name) { return std::strcmp(entry.Name, name) == 0; }

// Bytes of one column of dimension d (everything the faster indices hold).
std::size_t Column_Bytes(const Array_Entry& entry, const Dyn_Array_Base& a, int d) {
  std::size_t b = entry.Element_Bytes;
  for (int i = 0; i < d; ++i) b *= static_cast<std::size_t>(a.Extent(i));
  return b;
}

// Moves the columns k+1 .. ncol of dimension d down by one, in place; the last stays.
void Shift_Columns_Down(const Array_Entry& entry, Dyn_Array_Base& a, int d, int k) {
  if (!a.Allocated() || a.Raw() == nullptr) return;
  const std::int64_t ncol = a.Extent(d);
  if (k < 1 || k >= ncol) return;
  const std::size_t col = Column_Bytes(entry, a, d);
  char* base = static_cast<char*>(a.Raw());
  std::memmove(base + static_cast<std::size_t>(k - 1) * col, base + static_cast<std::size_t>(k) * col,
               static_cast<std::size_t>(ncol - k) * col);
}

// The phases of the control-file model.
int Phases_In_Use() { return std::clamp(Pcr_Model_State().Head.Nph, 0, NPHT); }

}  // namespace

namespace {

// Gives every dynamic array with the pattern extent of the run the extents of `to` (one
// pattern more or fewer): all new arrays are made first, the kept columns copied in (column
// j of the new array takes column source(j) of the old), then each is swapped in; a failure
// to make one leaves every array as it was. The memory total follows.
bool Reshape_Pattern_Arrays(const Dimension_Limits_Type& to, const std::function<std::int64_t(std::int64_t)>& source) {
  Dims_State& st = Dims();
  struct Reshape {
    const Array_Entry* entry;
    int dim;
    Dyn_Array_Base fresh;
  };
  std::vector<Reshape> work;
  work.reserve(Dynamic_Array_Table().size());
  for (const Array_Entry& entry : Dynamic_Array_Table()) {
    const int d = Pattern_Dimension(entry);
    Dyn_Array_Base& a = entry.Get(st.Arrays);
    // The arrays allocated with the pattern extent of this run (Y made for simulated
    // annealing has two columns that are not patterns, and stays).
    if (d < 0 || Is_Array(entry, "WGHT") || !a.Allocated()) continue;
    if (a.Extent(d) != Array_Extents(entry, st.Dimension_Limits)[static_cast<std::size_t>(d)]) continue;
    work.push_back({&entry, d, {}});
  }
  for (Reshape& w : work) {
    const Dyn_Array_Base& old = w.entry->Get(st.Arrays);
    std::array<std::int64_t, 3> ext{old.Extent(0), old.Extent(1), old.Extent(2)};
    ext[static_cast<std::size_t>(w.dim)] = Array_Extents(*w.entry, to)[static_cast<std::size_t>(w.dim)];
    if (!w.fresh.Allocate(w.entry->Element_Bytes, old.Rank(), ext, old.Lower())) {
      Write_Screen_Line(" => Error Allocating the incremented Pattern Arrays");
      return false;   // the fresh arrays are released with work
    }
  }
  for (Reshape& w : work) {
    Dyn_Array_Base& old = w.entry->Get(st.Arrays);
    const std::size_t col = Column_Bytes(*w.entry, old, w.dim);
    const std::int64_t old_cols = old.Extent(w.dim);
    const std::int64_t new_cols = w.fresh.Extent(w.dim);
    // The pattern is the slowest dimension of every array of the table.
    for (std::int64_t j = 1; j <= new_cols && col > 0; ++j) {
      const std::int64_t src = source(j);
      if (src < 1 || src > old_cols) continue;
      std::memcpy(static_cast<char*>(w.fresh.Raw()) + static_cast<std::size_t>(j - 1) * col,
                  static_cast<const char*>(old.Raw()) + static_cast<std::size_t>(src - 1) * col, col);
    }
    const std::int64_t counted = Counted_Bytes(*w.entry, {w.fresh.Extent(0), w.fresh.Extent(1), w.fresh.Extent(2)});
    st.Array_Memory_Total += counted - old.Counted();
    w.fresh.Set_Counted(counted);
    old.Swap(w.fresh);
    if (!w.fresh.Release()) Write_Screen_Line(" => Error Deallocating the temporal Pattern Arrays");
  }
  return true;
}

// Copies column `from` of every dynamic array with the pattern extent into column `to`.
void Copy_Pattern_Columns(int to, int from) {
  Dims_State& st = Dims();
  for (const Array_Entry& entry : Dynamic_Array_Table()) {
    const int d = Pattern_Dimension(entry);
    Dyn_Array_Base& a = entry.Get(st.Arrays);
    if (d < 0 || Is_Array(entry, "WGHT") || !a.Allocated() || a.Raw() == nullptr) continue;
    const std::int64_t ncol = a.Extent(d);
    if (to < 1 || from < 1 || to > ncol || from > ncol || to == from) continue;
    const std::size_t col = Column_Bytes(entry, a, d);
    char* base = static_cast<char*>(a.Raw());
    std::memcpy(base + static_cast<std::size_t>(to - 1) * col, base + static_cast<std::size_t>(from - 1) * col, col);
  }
}

// The refinable blocks with a pattern index hold the run's patterns: one more slot for a
// copy, the patterns' values kept (the pattern is their slowest index).
template <class Block>
void Grow_Pattern_Block(Block& b, int want) {
  if (b.patterns >= want) return;
  const std::vector<float> v(std::span<float>(b.Value).begin(), std::span<float>(b.Value).end());
  const std::vector<float> c(std::span<float>(b.Code).begin(), std::span<float>(b.Code).end());
  const std::vector<int> n(std::span<int>(b.Number).begin(), std::span<int>(b.Number).end());
  b.Size_For(want);
  std::copy(v.begin(), v.end(), std::span<float>(b.Value).begin());
  std::copy(c.begin(), c.end(), std::span<float>(b.Code).begin());
  std::copy(n.begin(), n.end(), std::span<int>(b.Number).begin());
}

}  // namespace

bool Decrease_Patterns(int k) {
  Dims_State& st = Dims();
  const int n = st.Dimension_Limits.Num_Patterns;
  if (n <= 1) {
    Write_Screen_Line(" => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
    return false;
  }
  if (k < 1 || k > n) {
    Write_Screen_Line(" => Error decreasing the number of Patterns. Pattern " + std::to_string(k) +
                      " does not exist!");
    return false;
  }
  Dimension_Limits_Type fewer = st.Dimension_Limits;
  fewer.Num_Patterns = n - 1;
  if (!Reshape_Pattern_Arrays(fewer, [k](std::int64_t j) { return j < k ? j : j + 1; })) return false;
  // The weighting records and the phase codes of every pattern slot keep their size; the
  // patterns after k move down so that each pattern keeps its own.
  for (const Array_Entry& entry : Dynamic_Array_Table()) {
    if (Is_Array(entry, "WGHT")) Shift_Columns_Down(entry, entry.Get(st.Arrays), 0, k);
    if (Is_Array(entry, "Code_ph")) Shift_Columns_Down(entry, entry.Get(st.Arrays), 1, k);
  }
  return true;
}

bool Increase_Patterns() {
  Dims_State& st = Dims();
  const int n = st.Dimension_Limits.Num_Patterns;
  if (n >= NPATT) {
    Write_Screen_Line(" => Error increasing the number of Patterns. You have the maximum possible!");
    return false;
  }
  Dimension_Limits_Type more = st.Dimension_Limits;
  more.Num_Patterns = n + 1;
  return Reshape_Pattern_Arrays(more, [n](std::int64_t j) { return j <= std::max(n, 2) ? j : 0; });
}

bool Copy_Pattern(int p) {
  Dims_State& st = Dims();
  const int n = st.Dimension_Limits.Num_Patterns;
  if (n >= NPATT) {
    Write_Screen_Line(" => Error copying the Pattern. You already have the maximum number of patterns allowed!");
    return false;
  }
  if (p < 1 || p > n) {
    Write_Screen_Line(" => Error copying the Pattern. Pattern " + std::to_string(p) + " does not exist!");
    return false;
  }
  // The arrays first: a pattern whose arrays could not be made gets none of its values.
  if (!Increase_Patterns()) return false;
  Pcr_Model& m = Pcr_Model_State();
  Grow_Pattern_Block(m.Phase_Pattern_Parameters, n + 1);
  Grow_Pattern_Block(m.Pattern_Global_Parameters, n + 1);
  Copy_Slot_Row(Slot_Kind::Pattern, n + 1, p);
  Copy_Pattern_Columns(n + 1, p);
  // What the copy does not carry starts from its defaults: the bookkeeping of the
  // integrated intensities belongs to the observations that were read for pattern p.
  for (int ph = 1; ph <= NPHT; ++ph) Integrated_Intensities()(ph, n + 1) = Int_Phase_Data{};
  return true;
}

bool Delete_Phase(int k) {
  const int nph = Phases_In_Use();
  if (nph == 0) {
    Write_Screen_Line(" => Error deleting Phase. None phase is defined at the moment!");
    return false;
  }
  if (k < 1 || k > nph) {
    Write_Screen_Line(" => Error deleting Phase. Phase " + std::to_string(k) + " does not exist!");
    return false;
  }
  // The atoms in use, counted before any table moves.
  const int atoms = Phase_Atoms(nph).Last;
  const Atom_Range range = Compact_Phase_Tables(k, nph);
  const int gap = range.Last - range.First;
  if (gap > 0) Move_Slot_Rows_Down(Slot_Kind::Atom, range.First + 1, atoms, gap);
  // The SASH records and local frames of the later phases now follow fewer.
  Number_Atom_Records(nph - 1);
  return true;
}

bool Copy_Phase(int k) {
  const int nph = Phases_In_Use();
  if (nph >= NPHT) {
    Write_Screen_Line(" => Error copying the Phase. You already have the maximum number of phases allowed!");
    return false;
  }
  if (k < 1 || k > nph) {
    Write_Screen_Line(" => Error copying the Phase. Phase " + std::to_string(k) + " does not exist!");
    return false;
  }
  const int total = Phase_Atoms(nph).Last;
  const Atom_Range source = Phase_Atoms(k);
  const int nat = source.Last - source.First;
  if (total + nat > NATS.Value()) {
    Write_Screen_Line(" => Error copying the Phase. The maximum number of atoms allowed was superada!");
    return false;
  }
  Copy_Slot_Row(Slot_Kind::Phase, nph + 1, k);
  for (int j = 1; j <= nat; ++j) Copy_Slot_Row(Slot_Kind::Atom, total + j, source.First + j);
  for (int q = 1; q <= NPATT; ++q) Integrated_Intensities()(nph + 1, q) = Int_Phase_Data{};
  // The copy's atoms name its own copies of the records, after those of every phase.
  Number_Atom_Records(nph + 1);
  return true;
}

bool Delete_Pattern(int k) {
  const int n = std::clamp(Pcr_Model_State().Head.NPATT, 0, NPATT);
  if (k < 1 || k > n) {
    Write_Screen_Line(" => Error deleting the Pattern. Pattern " + std::to_string(k) + " does not exist!");
    return false;
  }
  // The arrays first, when they hold the pattern (the editor adds patterns to the model
  // without columns): when they cannot be made, the tables keep every pattern's row.
  Dimension_Limits_Type& lim = Dims().Dimension_Limits;
  const int columns = lim.Num_Patterns;
  if (k <= columns) {
    if (Decrease_Patterns(k)) lim.Num_Patterns = columns - 1;
    else if (columns > 1) return false;
  }
  if (n == 1) return false;
  Move_Slot_Rows_Down(Slot_Kind::Pattern, k, n);
  // The plotted pattern stays the one it was, or the pattern that took the slot.
  int& plot = Restraints_Tail().Tail.Plot_Pattern;
  if (plot > k) --plot;
  else if (plot == k) plot = std::max(1, std::min(k, n - 1));
  return true;
}

}  // namespace rivano
