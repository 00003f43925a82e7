/*
 * Keeps one list of row movers per slot kind and replays it in registration order whenever rows
 * are shifted or copied. Movers run long after registration, so whatever they capture must outlive
 * its entry. Removing a phase reads its atom range from the registered counts first, then closes
 * the gap in the phase tables; atom rows are left to the caller.
 */
#include "refine/dims/slot_tables.h"

#include <algorithm>

#include "refine/dims/dims_state.h"

namespace rivano {
namespace {

struct Registered_Table {
  std::string name;
  int slots;
  Row_Mover move;
};

// Built on first use, so registration during static initialization is possible.
std::vector<Registered_Table>& Tables(Slot_Kind kind) {
  static std::array<std::vector<Registered_Table>, 3> tables;
  return tables[static_cast<std::size_t>(kind)];
}

std::function<int(int)>& Atom_Counts() {
  static std::function<int(int)> nat;
  return nat;
}

}  // namespace

void Register_Slot_Table(Slot_Kind kind, std::string name, int slots, Row_Mover move) {
  Tables(kind).push_back({std::move(name), slots, std::move(move)});
}

void Set_Phase_Atom_Counts(std::function<int(int phase)> nat) { Atom_Counts() = std::move(nat); }

std::vector<std::string> Slot_Table_Names(Slot_Kind kind) {
  std::vector<std::string> names;
  for (const Registered_Table& t : Tables(kind)) names.push_back(t.name);
  return names;
}

void Clear_Slot_Tables(Slot_Kind kind) { Tables(kind).clear(); }

void Move_Slot_Rows_Down(Slot_Kind kind, int first_to, int n, int gap) {
  if (first_to < 1 || gap < 1) return;
  for (const Registered_Table& t : Tables(kind)) {
    const int last = std::min(n, t.slots == Slots_Of_Atom_Limit ? NATS.Value() : t.slots);
    // Ascending order reads each source before it is overwritten: first_to 2, gap 1, last 5 copies
    // 3 to 2, 4 to 3, 5 to 4.
    for (int to = first_to; to + gap <= last; ++to) t.move(to, to + gap);
  }
}

void Copy_Slot_Row(Slot_Kind kind, int to, int from) {
  if (to < 1 || from < 1 || to == from) return;
  for (const Registered_Table& t : Tables(kind)) {
    const int last = t.slots == Slots_Of_Atom_Limit ? NATS.Value() : t.slots;
    if (to <= last && from <= last) t.move(to, from);
  }
}

Atom_Range Phase_Atoms(int k) {
  Atom_Range r;
  const std::function<int(int)>& nat = Atom_Counts();
  if (!nat) return r;
  for (int p = 1; p <= std::min(k - 1, NPHT); ++p) r.First += nat(p);
  // Counts 3, 4, 2 with k = 2 give First 3, Last 7; a k outside 1..NPHT gives an empty range.
  r.Last = k >= 1 && k <= NPHT ? r.First + nat(k) : r.First;
  return r;
}

Atom_Range Compact_Phase_Tables(int k, int n) {
  const Atom_Range r = Phase_Atoms(k);
  if (k >= 1 && n > k) Move_Slot_Rows_Down(Slot_Kind::Phase, k, n);
  return r;
}

}  // namespace rivano
