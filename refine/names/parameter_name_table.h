// The name table NAMPAR of the refined parameters: entry n names parameter n after the
// first owner of that number, in a fixed walk over the model (atoms, propagation vectors
// and domain populations of every phase, then per pattern the phase parameters of every
// phase and the pattern's own parameters).
#pragma once

#include <functional>
#include <string>

namespace rivano {

// Fills NAMPAR entries 1..n (n the number of refined parameters) from the control-file
// model. Numbers that no owner reaches keep their entry.
void Build_Parameter_Names(int n);

// The walk itself, in the builder's order (used by the builder and by lookups by name):
// every owner of a parameter number of 1 or more, with its namer (the slots that refine
// nothing are passed over).
void Walk_Parameter_Owners(const std::function<void(int, const std::function<void(std::string&)>&)>& visit);

}  // namespace rivano
