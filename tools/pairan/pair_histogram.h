// The pairs of a G(r) calculation sorted by distance, each packed into one 64-bit word,
// and the per-kind histograms of the pairs list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/pairan/pdf_data.h"

namespace pairan {

// Field limits of a packed pair word.
inline constexpr std::int64_t kMax_Pair_Atom = (1 << 10) - 1;         // cell and asymmetric atoms
inline constexpr std::int64_t kMax_Pair_Translation = (1 << 20) - 1;
inline constexpr std::int64_t kMax_Pair_Last = (1 << 14) - 1;         // kind or multiplicity

// words[p] = cell + 2^10 asym + 2^20 trans + 2^40 last, each value masked to its field.
void Pack_Pair_Words(std::span<std::int64_t> words, std::span<const int> cell_index,
                     std::span<const int> asym_index, std::span<const int> trans_index,
                     std::span<const int> last);

// Empty when every index fits its field of the packed word; otherwise the message that
// says which does not (the calculation refuses such a phase instead of mixing pairs up).
std::string Check_Pair_Word_Fields(int n_cell_atoms, int n_asym_atoms, int n_translations,
                                   int n_kinds);

// One recorded pair of a calculation (indices from 1 as they are packed).
struct Recorded_Pair {
  int Kind = 0;
  float Dist = 0.0f;
  int Mult = 0;
  float FWHM = 0.0f;
  int Asym = 0, Cell = 0, Trans = 0;
};

// Sorts the pairs by distance, packs Pairs_PDF.Words and, with write_pairs, builds the
// per-kind groups: pairs closer than NINT(5000 dr) tenths of a milliangstrom to the
// group's first pair merge, their multiplicities summed.
void Build_Pair_Histogram(std::vector<Recorded_Pair>& pairs, bool write_pairs, int n_kinds,
                          float dr, Pair_Histogram_Type& hist);

}  // namespace pairan
