// The searches move the model through parameter numbers: a selected parameter of the
// limits block changes every atom slot, phase slot or magnetic-domain population whose
// refinement code carries its number, each by its own multiplier. This module finds those
// places once per phase (the parameter map), applies and undoes moves, reads and sets a
// parameter, and keeps the best configurations met (SOLUC with Solution_RF2).
//
// The places of a phase are visited in one order everywhere: the phase's atoms in order
// with their slots 1..64, then the phase slots 1..MPAR of the pattern, then the domain
// populations (domain 1..N, population 1 before 2) of the phase's domain set.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "refine/dims/dimension_limits.h"

namespace rivano {

// One place of the model: its value, parameter number and multiplier.
struct Model_Location {
  float* Value = nullptr;
  int Number = 0;
  float Multiplier = 0;
};

enum class Location_Kind { None, Atom, Phase, Population };

struct Parameter_Locations {
  Location_Kind Kind = Location_Kind::None;
  std::vector<Model_Location> Places;
};

struct Annealing_Parameter_Map {
  int Pattern = 1, Phase = 1, Atom_Offset = 0;
  std::vector<Parameter_Locations> Parameters;   // j = 1..n at index j-1
  // The last move, so that its undoing restores the values it changed bit for bit
  // (value + m d - m d is not always the value in single precision).
  int Last_J = 0;
  float Last_Delta = 0;
  std::vector<float> Saved;   // the moved places, then the dependent population
};

// The map of the phase for the limits lines 1..n (ILI(j) the parameter number of line j).
Annealing_Parameter_Map& Current_Parameter_Map();
void Build_Annealing_Parameter_Map(int pattern, int phase, int atom_offset, int n);

// Visits every place of the phase in search order.
void For_Each_Model_Location(int pattern, int phase, int atom_offset, const std::function<void(const Model_Location&)>& fn);

// Moves parameter j (1-based) of the current map by delta; a population move is halved
// until the dependent population stays within 0..1, and reduced then tells so (delta
// comes back as applied). Undoing is the same call with minus the applied delta; right
// after the move it gives every place back its value before the move exactly.
void Apply_Annealing_Shift(int j, float& delta, bool& reduced);

// The value of the first place of the phase that carries parameter number P (0 when none).
float Get_Model_Parameter(int pattern, int phase, int atom_offset, int P);
// Sets parameter P: its first place takes the value, the later ones follow with their
// multipliers.
void Set_Model_Parameter(int pattern, int phase, int atom_offset, int P, float value);

// Inserts the phase's current configuration at position q (1-based) of the kept list,
// with its cost; the later ones move one down and the last of the Nsolu drops out.
void Store_Best_Configuration(int pattern, int phase, int atom_offset, int q, float cost);
// The model takes kept configuration s (1 by default) for the selected parameters of the phase.
void Load_Best_Configuration(int pattern, int phase, int atom_offset, int s = 1);

// The values of every place of the phase, in search order, and their return: a search that
// keeps no configuration of a phase gives the phase back as it found it.
std::vector<float> Model_Values(int pattern, int phase, int atom_offset);
void Restore_Model_Values(int pattern, int phase, int atom_offset, const std::vector<float>& values);

// The costs of the kept configurations (index s-1), SOLUC's companion.
std::array<float, NSOL>& Solution_RF2();

// The number of kept configurations in use: Nsolu within 0..NSOL.
int Kept_Solutions();
// Of those, the ones a search stored (its slots start at a cost of 1.0E25 or more that no
// evaluation gives): a search of fewer distinct configurations than Nsolu keeps fewer.
int Found_Solutions();

}  // namespace rivano
