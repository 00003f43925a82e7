#include "refine/manage/pattern_management.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/dims/slot_tables.h"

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

}  // namespace

void Decrease_Patterns(int k) {
  Dims_State& st = Dims();
  const int n = st.Dimension_Limits.Num_Patterns;
  if (n <= 1) {
    Write_Screen_Line(" => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
    return;
  }
  if (k < 1 || k > n) {
    Write_Screen_Line(" => Error decreasing the number of Patterns. Pattern " + std::to_string(k) +
                      " does not exist!");
    return;
  }
  Dimension_Limits_Type fewer = st.Dimension_Limits;
  fewer.Num_Patterns = n - 1;

  // The arrays to reshape: those allocated with the pattern extent of this run (Y made
  // for simulated annealing has two columns that are not patterns, and stays).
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
    if (d < 0 || Is_Array(entry, "WGHT") || !a.Allocated()) continue;
    if (a.Extent(d) != Array_Extents(entry, st.Dimension_Limits)[static_cast<std::size_t>(d)]) continue;
    work.push_back({&entry, d, {}});
  }
  // All new arrays first, so a failure leaves every old one untouched.
  for (Reshape& w : work) {
    const Dyn_Array_Base& old = w.entry->Get(st.Arrays);
    std::array<std::int64_t, 3> ext{old.Extent(0), old.Extent(1), old.Extent(2)};
    ext[static_cast<std::size_t>(w.dim)] = Array_Extents(*w.entry, fewer)[static_cast<std::size_t>(w.dim)];
    if (!w.fresh.Allocate(w.entry->Element_Bytes, old.Rank(), ext, old.Lower())) {
      Write_Screen_Line(" => Error Allocating the incremented Pattern Arrays");
      return;   // the fresh arrays are released with work
    }
  }
  for (Reshape& w : work) {
    Dyn_Array_Base& old = w.entry->Get(st.Arrays);
    const std::size_t col = Column_Bytes(*w.entry, old, w.dim);
    const std::int64_t old_cols = old.Extent(w.dim);
    const std::int64_t new_cols = w.fresh.Extent(w.dim);
    // The slower dimensions beyond the pattern one (none in the table) would repeat this.
    for (std::int64_t j = 1; j <= new_cols && col > 0; ++j) {
      const std::int64_t src = j < k ? j : j + 1;
      if (src > old_cols) break;
      std::memcpy(static_cast<char*>(w.fresh.Raw()) + static_cast<std::size_t>(j - 1) * col,
                  static_cast<const char*>(old.Raw()) + static_cast<std::size_t>(src - 1) * col, col);
    }
    const std::int64_t counted = Counted_Bytes(*w.entry, {w.fresh.Extent(0), w.fresh.Extent(1), w.fresh.Extent(2)});
    st.Array_Memory_Total += counted - old.Counted();
    w.fresh.Set_Counted(counted);
    old.Swap(w.fresh);
    if (!w.fresh.Release()) Write_Screen_Line(" => Error Deallocating Pattern Arrays");
  }
  // The weighting records and the phase codes of every pattern slot keep their size; the
  // patterns after k move down so that each pattern keeps its own.
  for (const Array_Entry& entry : Dynamic_Array_Table()) {
    if (Is_Array(entry, "WGHT")) Shift_Columns_Down(entry, entry.Get(st.Arrays), 0, k);
    if (Is_Array(entry, "Code_ph")) Shift_Columns_Down(entry, entry.Get(st.Arrays), 1, k);
  }
}

void Delete_Phase(int k) {
  Dims_State& st = Dims();
  if (st.Num_Phases == 0) {
    Write_Screen_Line(" => Error deleting Phase. None phase is defined at the moment!");
    return;
  }
  // The atoms in use, counted before any table moves.
  const int atoms = Phase_Atoms(st.Num_Phases).Last;
  const Atom_Range range = Compact_Phase_Tables(k);
  const int gap = range.Last - range.First;
  if (gap > 0) Move_Slot_Rows_Down(Slot_Kind::Atom, range.First + 1, atoms, gap);
}

}  // namespace rivano
