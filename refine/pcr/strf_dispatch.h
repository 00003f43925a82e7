// Which member of the structure-factor family computes a reflection of a phase, from the
// phase's job code and descriptions and the reflection's propagation-vector class. Every
// refinement road (the profile modes, single-crystal data, the Monte Carlo search) uses
// this one choice, so a phase gets the same structure factor whichever road it takes.
#pragma once

namespace rivano {

enum class Strf_Member {
  None,               // FF keeps the intensity it holds (profile matching), or nothing here
  Nuclear,
  Magnetic,
  Magnetic_Helix,
  Magnetic_Basis,
  Magnetic_Cone,
  Rigid_Body,         // computed by the rigid-body module
  Modes,
  Modes_Magnetic,     // nuclear and magnetic parts returned apart
  Nuclear_Magnetic,   // nuclear and magnetic parts returned apart
  Modulated,
  Multipole,          // flipping ratios of a magnetic-space-group phase in the searches
  Search_Own          // the search module's own routine (Jbt 0 and 6 in annealing)
};

enum class Strf_Road {
  Refinement,          // least squares in every calculation mode, single crystal, Monte Carlo
  Energy_Dispersive,   // only independent atoms and rigid bodies
  Annealing            // simulated annealing and single-crystal simulation
};

struct Strf_Phase_Codes {
  int Jbt = 0, Hel = 0, Isy = 0;
  int MagMat = 0, Nvk = 0;
  bool Flipping_Ratios = false;   // the phase's integrated data for the pattern (annealing)
};

struct Strf_Job {
  Strf_Member First = Strf_Member::None;    // the nuclear (or only) member
  Strf_Member Second = Strf_Member::None;   // a magnetic member added to the first
  bool Magnetic_Only = false;               // FF is the magnetic intensity alone
  bool Keep_Magnetic_Part = false;          // FF sums a nuclear and a magnetic part
};

// ihkl: the reflection's propagation-vector number (0 for a fundamental); kvec_magnetic:
// for a modulated phase, whether that vector carries magnetic satellites.
Strf_Job Select_Strf_Job(const Strf_Phase_Codes& c, int ihkl, bool kvec_magnetic, Strf_Road road);

}  // namespace rivano
