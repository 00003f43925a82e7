// The report blocks of a cycle in the order the cycle report calls them, each reading the
// model and what the shift pass (Apply_Cycle_Shifts) left for it: the global block of a
// pattern, the atom blocks of a phase and the profile blocks of a phase in a pattern. The
// frame of the report (cycle headers, phase headers, the profile header line, closing
// lines) belongs to the cycle report itself.
#pragma once

#include <array>
#include <vector>

#include "refine/lsq/mode_report.h"
#include "refine/lsq/report_common.h"
#include "refine/lsq/shift_application.h"

namespace rivano {

// Pattern q: for a powder pattern the instrument block, the background models and the
// conversion terms; for a Laue or single-crystal pattern its global parameters.
void Write_Pattern_Report_Blocks(int q, const Slot_Shifts<300>& sh, const Report_Switches& sw);

// Phase: atom column heads, positions and occupancies, displacement waves, then the
// anisotropic or rigid-body block and the form-factor block as the phase's
// atom-parameter level asks. scale holds sx, sy, sz, sB; mult the multiplicity of each atom
// (may be empty).
void Write_Atom_Report_Blocks(int phase, const std::vector<Slot_Shifts<64>>& shifts, const Report_Switches& sw,
                              const std::array<float, 4>& scale = {1.0f, 1.0f, 1.0f, 1.0f},
                              const std::vector<int>& mult = {});

// The cell of the phase in this cycle (values, shifts from the previous cycle, deviations).
struct Cell_Report {
  std::array<float, 6> Value{}, Shift{}, Deviation{};
};

// Phase in pattern q, after its profile header line: the powder or integrated-intensity
// blocks, the propagation vectors, the phase-dependent shifts, the multi-axial preferred
// orientation, the anisotropy tables and the special reflections. Flags the model does
// not hold (the K-equivalence of each vector, the second-wavelength widths) come in extra.
struct Profile_Report_Extra {
  std::vector<int> K_Equivalent;
  bool Second_Wavelength_Widths = false;
  std::vector<Preferred_Direction> Directions;   // as the multi-axial safeguards copied them
};
void Write_Profile_Report_Blocks(int q, int phase, const Profile_Shifts& sh, const Cell_Report& cell,
                                 const Report_Switches& sw, const Profile_Report_Extra& extra = {});

// The mode or TLS amplitudes of a phase (pattern 1), before the profile header line.
void Write_Phase_Amplitudes(int phase, const Profile_Shifts& sh, const Report_Switches& sw);

}  // namespace rivano
