// Short ways to the parts of the model that the section readers and writers of the
// control file use on nearly every line (patterns are numbered from 1).
#pragma once

#include "refine/pcr/pcr_model.h"

namespace rivano::pcr {

inline Run_Header& H() { return Pcr_Model_State().Head; }
inline Pattern_Header& Pat(int q) { return H().Pat[static_cast<std::size_t>(q - 1)]; }
inline Pattern_Files& Files(int q) { return H().Files[static_cast<std::size_t>(q - 1)]; }
inline Pattern_Instrument& Inst(int q) { return H().Inst[static_cast<std::size_t>(q - 1)]; }
inline Pattern_Global_Parameter_Array& PG() { return Pcr_Model_State().Pattern_Global_Parameters; }

}  // namespace rivano::pcr
