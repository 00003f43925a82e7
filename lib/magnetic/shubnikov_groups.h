// Magnetic space groups from the database (by BNS or OG symbol or number) and from the
// Shubnikov-group lines of a control file's magnetic phase.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/symmetry/magnetic_group_types.h"

namespace gemlat {

// The magnetic point group of a group from its BNS symbol and magnetic type: the lattice
// part dropped, screw axes as rotations (4_2' as 4'), glide planes as mirrors (n' as m'),
// the primes kept; a type-4 group (an anti-translation in its lattice) is the grey group of
// its family, its symbol without primes followed by 1'. P4_2'/mnm' gives 4'/mmm'.
std::string Magnetic_Point_Group_Symbol(std::string_view bns_symbol, int magnetic_type);

// Group "symbol" (BNS or OG symbol, or number 1..1651) of the database, in the setting
// given (blank or "a,b,c;0,0,0": the standard one). parent: "symbol [number] transformation".
// mcif: operator texts in the magnetic CIF form. keep: the tables stay loaded after the
// call, and a later call with keep uses them without reading the file again.
// Failures through Mag_Error.
void Set_Shubnikov_Group(std::string_view symbol, std::string_view setting, Magnetic_Space_Group_Type& group,
                         const std::string* parent = nullptr, const bool* mcif = nullptr, bool keep = false);

// The magnetic group of lines first..last (1-based) of a control file's magnetic phase;
// mode "pcr", "gmx" or "database". With moment_form the moment texts stay in u,v,w form.
void Read_Magnetic_Group_Pcr(std::span<const std::string> lines, int first, int last,
                             Magnetic_Space_Group_Type& group, std::string_view mode,
                             const std::string* moment_form = nullptr);

// "-x,y,-z" -> "-mx,my,-mz" (mxyz) or "-u,v,-w"; blanks dropped; same length as text.
void Convert_To_Moment_Text(std::string& result, std::string_view text, bool mxyz);

}  // namespace gemlat
