// Reordering of the reflection arrays of a pattern by position (REFS column 2), carrying
// every per-reflection array along with its reflection.
#pragma once

#include <array>
#include <vector>

#include "refine/dims/dimension_limits.h"
#include "refine/dims/dynamic_arrays.h"

namespace rivano {

// Reflection_Count(phase, pattern): the entries of each phase in each pattern, filled by
// the reflection generators and readers, phase after phase from entry 1.
struct Reflection_Counts {
  std::array<std::array<int, NPATT>, NPHT> Count{};
  int& operator()(int phase, int pattern) {
    return Count[static_cast<std::size_t>(phase - 1)][static_cast<std::size_t>(pattern - 1)];
  }
};
Reflection_Counts& Reflection_Count();

// Which optional arrays travel with the reflections.
struct Sort_Arrays_Choice {
  bool Profile_Widths = false;   // HALFL, HALFG (profile function 7 or more)
  bool Resolution = false;       // CCI, GGI and SL_I, DL_I or (TOF) ALFI, BETI
  bool Tof = false;
};

// Sorts entries first .. first+n-1 of the pattern by increasing position. Equal positions
// keep their order; a position that is not a number goes after all numbers.
void Sort_Reflection_Range(Reflection_Arrays_Type& a, int pattern, int first, int n,
                           const Sort_Arrays_Choice& choice);

// Puts entries first .. first+n-1 of the pattern in the order p (n = p.size()): the new entry
// first+i is the old entry first+p[i], with every per-reflection array. p must be a
// permutation of 0 .. n-1.
void Reorder_Reflection_Range(Reflection_Arrays_Type& a, int pattern, int first, const std::vector<int>& p,
                              const Sort_Arrays_Choice& choice);

// Every per-reflection array of one pattern (its column of each array: the entries it lists,
// `entries`, or the whole column where entries is below 0) and the pattern's entry counts of
// each phase, kept so that a list made anew can be put back as it was.
struct Pattern_Reflections_Copy {
  int Pattern = 0;
  int Entries = -1;
  std::vector<std::vector<unsigned char>> Columns;
  std::array<int, NPHT> Counts{};
};
Pattern_Reflections_Copy Copy_Pattern_Reflections(Reflection_Arrays_Type& a, int pattern, int entries = -1);
void Restore_Pattern_Reflections(Reflection_Arrays_Type& a, const Pattern_Reflections_Copy& c);

// The arrays that travel with the reflections of a phase (phase 1000: all phases) of a
// pattern: the profile widths with the phase's profile function in the pattern (its Npr, the
// pattern's where the phase gives 0; 7 for the whole pattern), the resolution terms with
// the pattern's resolution file and kind.
Sort_Arrays_Choice Reflection_Sort_Choice(int pattern, int phase);

// The phase's entries of the pattern (phase 1000: all phases), as counted in
// Reflection_Count(), with the arrays of Reflection_Sort_Choice.
void Sort_Reflection_Arrays(int pattern, int phase);

}  // namespace rivano
