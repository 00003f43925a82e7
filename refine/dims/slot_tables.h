// Tables of the control-file model with one row per pattern slot, per phase slot or per
// atom, and the compactions that close the gap a removed pattern or phase leaves.
//
// The model's owners register each of their tables once (the order of registration is
// the order of compaction); removing a pattern then moves the rows of every registered
// pattern table, so no table is left behind holding the removed pattern's row or the
// rows of the others one place off. A row is anything the table holds for one slot:
// one value, a record, a block of values, or values spread through the table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "refine/dims/atom_table.h"

namespace rivano {

enum class Slot_Kind { Pattern, Phase, Atom };

// Copies row `from` into row `to` (1-based slots).
using Row_Mover = std::function<void(int to, int from)>;

// The number of slots of a table that has a row for every atom up to the run's atom limit
// NATS, whatever the limit is when its rows move.
inline constexpr int Slots_Of_Atom_Limit = -1;

// Registers a table of `slots` rows (or Slots_Of_Atom_Limit) with its mover.
void Register_Slot_Table(Slot_Kind kind, std::string name, int slots, Row_Mover move);

// A table whose row r is the per_row consecutive elements from (r-1)*per_row of the span
// that `table` gives at the time of the move (so a table that is resized stays right);
// the slot index is the last, slowest one.
template <class T>
void Register_Slot_Rows(Slot_Kind kind, std::string name, std::function<std::span<T>()> table,
                        std::size_t per_row, int slots) {
  Register_Slot_Table(kind, std::move(name), slots, [table, per_row](int to, int from) {
    std::span<T> t = table();
    const std::size_t f = static_cast<std::size_t>(from - 1) * per_row;
    const std::size_t d = static_cast<std::size_t>(to - 1) * per_row;
    if (f + per_row > t.size() || d + per_row > t.size()) return;
    for (std::size_t e = 0; e < per_row; ++e) t[d + e] = t[f + e];
  });
}

// A fixed array with one element (a value or a whole record) per slot.
template <class T, std::size_t N>
void Register_Slot_Rows(Slot_Kind kind, std::string name, std::array<T, N>& rows) {
  Register_Slot_Table(kind, std::move(name), static_cast<int>(N),
                      [&rows](int to, int from) { rows[static_cast<std::size_t>(to - 1)] = rows[static_cast<std::size_t>(from - 1)]; });
}

// A per-atom table (one element per atom up to the atom limit).
template <class T>
void Register_Slot_Rows(Slot_Kind kind, std::string name, Per_Atom_Table<T>& rows) {
  Register_Slot_Table(kind, std::move(name), Slots_Of_Atom_Limit, [&rows](int to, int from) {
    if (static_cast<std::size_t>(std::max(to, from)) > rows.size()) return;
    rows[static_cast<std::size_t>(to - 1)] = rows[static_cast<std::size_t>(from - 1)];
  });
}

// The number of atoms of each phase (Nat), read when a phase is removed to find its atoms.
void Set_Phase_Atom_Counts(std::function<int(int phase)> nat);

// Names of the registered tables of a kind, in order; dropping them all (tests, and a
// model that registers afresh).
std::vector<std::string> Slot_Table_Names(Slot_Kind kind);
void Clear_Slot_Tables(Slot_Kind kind);

// Rows first_to+gap .. n of every table of the kind move to rows first_to .. n-gap, in
// ascending order (each table up to its own number of slots); rows above n-gap keep
// their content.
void Move_Slot_Rows_Down(Slot_Kind kind, int first_to, int n, int gap = 1);

// Row `from` of every table of the kind copied into row `to` (each table up to its own
// number of slots).
void Copy_Slot_Row(Slot_Kind kind, int to, int from);

// The atoms of a phase: numbers First+1 .. Last of the list of all phases' atoms.
struct Atom_Range {
  int First = 0;
  int Last = 0;
};

// The atom range of phase k from Nat (0, 0 when no counts are registered).
Atom_Range Phase_Atoms(int k);

// The opening stage of removing phase k of the n phases in use: its atom range from Nat
// (before anything moves), then every per-phase table compacted (entries k+1 .. n move down
// by one). Does not change the count of phases.
Atom_Range Compact_Phase_Tables(int k, int n);

}  // namespace rivano
