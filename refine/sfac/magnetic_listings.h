// End-of-run outputs of magnetic phases: the magnetic structure-factor file (.mstf) with
// the magnetic structure-factor and interaction vectors of every reflection, the magnetic
// reflection listing with its RF2 factor, and the listing of the crystallographic
// components of the moments' Fourier coefficients.
//
// The routines build the records from prepared reflection and phase data; the caller
// writes them on the unit or file the run chose.
#pragma once

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "refine/sfac/magnetic_structure_factor.h"

namespace rivano {

// One reflection of the pattern as the end of the run leaves it.
struct Mstf_Reflection {
  std::array<int, 3> hkl{};
  int Phase = 1;
  int Nu = 0;              // propagation-vector number, 0 for a fundamental
  double Two_Theta = 0;    // without zero shift
  double D = 0;            // d-spacing
  double FF = 0;           // calculated F^2
  double F2_Obs = 0;       // observed F^2 (held in BSFA at this point)
  int Mlt = 1;
  C3 Mhv{};
};

struct Mstf_Phase {
  int Iph = 1;
  std::string Title;
  std::vector<std::array<double, 3>> Kvectors;   // Nvk vectors
  std::array<double, 3> Abc{1, 1, 1};
  M3 GR{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};       // reciprocal metric
  bool Save_Mag_Strf = false;
};

struct Mstf_Pattern {
  int Ipat = 1;
  double Zero = 0;
  double Thmin = 0, Thmax = 180;
  std::vector<std::pair<double, double>> Excluded;   // (LowT, HighT)
  double Temperature = 0;
  int Header_Integer = 0;
};

// code_phN.mstf: the run's code, "_ph", the phase number, all blanks removed.
std::string Mstf_File_Name(const std::string& code, int iph);

// The records of the .mstf file (empty unless pattern 1 and SAVE_MAG_STRF).
std::vector<std::string> Mstf_Records(const Mstf_Phase& ph, const Mstf_Pattern& pat,
                                      std::span<const Mstf_Reflection> refl);

// The magnetic reflection listing of the phase (the phase's .hkl file), with its RF2.
std::vector<std::string> Magnetic_Reflection_Listing(const Mstf_Phase& ph, const Mstf_Pattern& pat,
                                                     std::span<const Mstf_Reflection> refl, double* rf2 = nullptr);

// The listing of the Fourier coefficients of a phase with spherical moments, and the
// crystallographic components of the real parts of its magnetic atoms with their
// standard deviations (svalx[n] of parameter n; 0 outside the list). Every magnetic atom
// is kept, however many the phase has.
struct Moment_Fourier_Listing {
  std::vector<std::string> Lines;
  std::vector<std::array<double, 3>> Components, Sigmas;
};
Moment_Fourier_Listing Write_Moment_Fourier_Coefficients(const Strf_Mag_Phase& ph,
                                                         const std::vector<std::string>& labels,
                                                         std::span<const float> svalx);

}  // namespace rivano
