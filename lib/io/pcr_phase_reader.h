// The structure of one phase of a refinement control file (.pcr) held as lines: cell,
// space group and atoms, found by the comment lines that the refinement program writes
// into every control file ("!Nph", "Data for PHASE", the cell header, "<--Space", "!Nat",
// the atom header). Errors through the Structure_IO state.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lib/cell/atom_types.h"
#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

inline constexpr int kMax_Pcr_Phases = 20;

void Read_Pcr_Structure(std::span<const std::string> lines, int count, Cell_Type& cell,
                        Space_Group_Type& spg, Atom_List_Type& atoms,
                        std::optional<char> frame = std::nullopt,
                        std::optional<int> phase = std::nullopt);

namespace io_detail {

// The number of phases the control file declares (0 when none is found): after "!Nph" in
// a multi-pattern file (one with "NPATT "), else the third number of the first line from
// line 2 on that gives at least four numbers.
int Pcr_Phase_Count(std::span<const std::string> lines, int count);

// The first line of each phase: the first line after each "Data for PHASE" line that is
// not a comment; at most `wanted` (and 20) phases.
std::vector<int> Pcr_Phase_Starts(std::span<const std::string> lines, int count, int wanted);

}  // namespace io_detail

}  // namespace gemlat
