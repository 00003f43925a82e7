// The phase header of the control file: name line, codes line, More line, the
// contributions and per-pattern lines of the multi-pattern form, the distance and
// bond-valence lines and the space-group line.
#pragma once

#include "refine/pcr/pcr_io.h"

namespace rivano {

// Reads the header of phase iph. False on a fault (error code and messages set).
bool Read_Phase_Header(int iph);
void Write_Phase_Header(Pcr_Text& out, int iph);

// The space-group symbol as the phase keeps it: cut before its first "<", left-adjusted,
// words separated by single blanks.
std::string Normalise_Space_Group_Symbol(std::string_view field);

}  // namespace rivano
