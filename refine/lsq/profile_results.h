// Write_Profile_Results: the profile block of a phase in a pattern within the cycle report.
// It moves the phase's profile values (shift_application.h), clamps mode amplitudes,
// brings the cell of the phase up to date from its refined metric (with its deviations,
// records and volume), applies the multi-axial preferred-orientation safeguards, writes
// the block's header and hands the cycle's values to the report blocks of the profile
// (powder and integrated-intensity tables, propagation vectors, microstructure, modes,
// special reflections), reached through Profile_Report_Hooks(); all but the mode
// amplitudes are there from the start.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "refine/lsq/shift_application.h"

namespace rivano {

// One multi-axial March-Dollase direction as reported: r and the fraction, with their
// deviations, as they came out of the cycle (the last fraction from the others).
struct March_Dollase_Direction {
  float r = 0.0f, r_Sigma = 0.0f, Fraction = 0.0f, Fraction_Sigma = 0.0f;
};

// What the block leaves for the report blocks of the same call.
struct Profile_Report_Data {
  int Pattern = 1, Phase = 1;
  bool Listing = false, Final = false, Records = false;
  Profile_Shifts Shifts;                       // per slot and per vector component
  std::array<float, 6> Cell{}, Cell_Sigma{}, Cell_Shift{};
  std::vector<March_Dollase_Direction> Directions;
};

// The phase's volume record for a pattern (read by the end-of-run report).
struct Phase_Volume_Record {
  float V = 0.0f, V_Variance = 0.0f, Scale_Variance = 0.0f;
};
Phase_Volume_Record& Phase_Volume(int phase, int pattern);

// The blocks of the profile report, from the values of the call: the listing (main block
// or integrated-intensity scales, further blocks, propagation vectors), the summary (cell,
// vectors, main block, records; or the scales) and the phase-dependent shifts.
void Write_Profile_Listing_Blocks(const Profile_Report_Data& d);
void Write_Profile_Summary_Blocks(const Profile_Report_Data& d);
void Write_Profile_Phase_Shifts(const Profile_Report_Data& d);
// The multi-axial preferred orientation, the anisotropic shift, strain and size tables and
// the special reflections.
void Write_Profile_Multi_Axial(const Profile_Report_Data& d);
void Write_Profile_Microstructure(const Profile_Report_Data& d);
void Write_Profile_Special_Reflections(const Profile_Report_Data& d);

struct Profile_Report_Hooks_Type {
  // Cell a, b, c, alpha, beta, gamma and their deviations from the refined metric
  // coefficients (slots 6-11); Get_Cell_Covariances with the cycle's solution when not set.
  std::function<void(int pattern, int phase, std::array<float, 6>& cell, std::array<float, 6>& sigma)>
      Cell_Covariances;
  // The report blocks, in the order of the call: listing blocks, summary blocks,
  // phase-dependent shifts, multi-axial preferred orientation, microstructure, special
  // reflections.
  std::function<void(const Profile_Report_Data&)> Listing_Blocks = Write_Profile_Listing_Blocks,
                                                  Summary_Blocks = Write_Profile_Summary_Blocks,
                                                  Phase_Shifts = Write_Profile_Phase_Shifts;
  std::function<void(const Profile_Report_Data&)> Multi_Axial = Write_Profile_Multi_Axial,
                                                  Microstructure = Write_Profile_Microstructure,
                                                  Special_Reflections = Write_Profile_Special_Reflections;
  // The amplitudes of a symmetry-mode or TLS phase (pattern 1); Write_Phase_Amplitudes
  // when not set.
  std::function<void(const Profile_Report_Data&)> Modes;
};
Profile_Report_Hooks_Type& Profile_Report_Hooks();

void Write_Profile_Results(Cycle_Shift_Pass& pass, int pattern, int phase, bool listing, bool final);
// The same, giving back what the report blocks read.
void Write_Profile_Results(Cycle_Shift_Pass& pass, int pattern, int phase, bool listing, bool final,
                           Profile_Report_Data& out);

// The largest number of propagation vectors of a phase whose shifts the report keeps.
inline constexpr int Max_Report_Vectors = 24;

}  // namespace rivano
