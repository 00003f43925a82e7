// The owner of a refinable parameter found from its printable name (the inverse of the
// naming of atom, propagation-vector, phase and pattern parameters; magnetic-domain and
// Laue names are not recognised).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "refine/dims/dimension_limits.h"

namespace rivano {

struct Parameter_Owner {
  int kind = 0;      // 0 not found, 1 pattern, 2 atom, 3 phase, 4 propagation-vector component
  int index = 0;
  int atom = 0;      // global atom index
  int vector = 0;
  int phase = 0;
  int pattern = 0;
};

// What a lookup reads of each phase.
struct Lookup_Phase {
  std::vector<std::string> Labels;     // the phase's atoms in order
  int Furth = 0;
  int Last_Further_Index = 97;
  std::vector<std::string> Further_Names;
  std::array<int, NPATT> Nsp_Ref{};
};
struct Lookup_Model {
  std::vector<Lookup_Phase> Phases;
};

// The phases of the control-file model: their atoms, further names (mode amplitudes, TLS
// values) and special reflections per pattern.
Lookup_Model Lookup_Model_From_Control_File();

// Status 0: found; 1: not a known name; 2: a number in the name that is not a valid
// integer or lies outside its range. The owner is all zeros unless found.
int Find_Parameter_By_Name(std::string_view name, const Lookup_Model& model, Parameter_Owner& owner);

}  // namespace rivano
