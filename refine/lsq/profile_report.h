// The report of the profile parameters of one phase in one powder pattern after a cycle:
// scale, shape, widths, cell, preferred orientation, asymmetry, strain and size, the
// propagation vectors and the phase-dependent shifts, on the listing (value, shift,
// deviation) and the summary (value, deviation), with the run-parameter records of the
// cell, the vectors and the profile. It reads what the shift pass left: the moved slots of
// Phase_Pattern_Parameters with their shifts and deviations, and the cell of the cycle.
#pragma once

#include <array>
#include <vector>

#include "refine/lsq/report_common.h"

namespace rivano {

struct Profile_Report_Input {
  Slot_Source Slots;                    // the 1800 slots of the pattern and phase
  std::array<float, 6> Cell{}, Cell_Shift{}, Cell_Deviation{};
  bool Tof = false;                     // time-of-flight pattern
  int Str = 0, Npr = 0, Jtyp = 0, Jbt = 0;
  bool Integrated = false;              // integrated intensities (Integrated_Intensity_Phase)
  int Nvk = 0;                          // may be negative: no vector is listed
  bool Second_Wavelength_Widths = false;
  int Ph_Shift = 0;
  int Rpa = 0;
  // Per propagation vector: components, shifts, deviations and the K-equivalence flag.
  std::vector<std::array<float, 3>> Vector, Vector_Shift, Vector_Deviation;
  std::vector<int> K_Equivalent;
};

// Listing: the main block and the further blocks (second-wavelength widths, further shape
// or absorption parameters); nothing for an integrated-intensity phase (Integrated, or
// |Jtyp| = 4).
void Write_Powder_Profile_Listing(const Profile_Report_Input& in);
// Listing: the propagation vectors (every pattern type).
void Write_Propagation_Vector_Listing(const Profile_Report_Input& in);
// Summary: cell, its records, the vectors and theirs, the main block and the profile
// record, then the further blocks; nothing for an integrated-intensity phase.
void Write_Powder_Profile_Summary(const Profile_Report_Input& in);
// Listing and summary of the phase-dependent shifts (Ph_Shift != 0).
void Write_Phase_Shift_Report(const Profile_Report_Input& in, const Report_Switches& sw);

// Run-parameter records (unit 2): CELL, SIGM and NNVK; VECK and SIGM per vector; the
// profile record.
void Write_Cell_Records(const Profile_Report_Input& in);
void Write_Vector_Records(const Profile_Report_Input& in);
void Write_Profile_Record(const Profile_Report_Input& in);

}  // namespace rivano
