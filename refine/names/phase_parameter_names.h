// Printable names of the phase parameters of a pattern (scale, profile, cell, texture,
// size, strain, shifts, further parameters and special reflections).
#pragma once

#include <string>
#include <vector>

namespace rivano {

// What the names of a phase in a pattern depend on.
struct Phase_Name_Context {
  int Irf = 0;                 // 4: integrated intensities read from a file
  int Uni = 0;                 // pattern kind: 0 angle, 1 time of flight, 2 energy dispersive
  int Npr = 0;                 // profile function of the phase in the pattern
  int N_Domains = 0;
  int ModS = 0;                // hkl-dependent shift model (|ModS| >= 100: Laue-class model)
  int Furth = 0;               // further parameters of the phase
  int Last_Further_Index = 97;
  std::vector<std::string> Further_Parameter_Names;   // index 98 onwards
  int Nsp_Ref = 0;             // special reflections of the phase in the pattern
};

void Name_Phase_Parameters(const Phase_Name_Context& c, int phase, int index, int pattern,
                           std::string& entry);
// The same with the context from the control-file model (domains and the shift model are
// not kept there and count as none; the further names are those of a mode phase's
// amplitudes).
void Name_Phase_Parameters(int phase, int index, int pattern, std::string& entry);

}  // namespace rivano
