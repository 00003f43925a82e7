// The structure factor of one reflection of one phase, as the peak routines of every
// calculation mode ask for it: the member chosen by Select_Strf_Job, its results stored
// in the run's arrays (ASFA, BSFA, FHASEN, Mhv, FF and the magnetic part kept apart) and
// its derivatives added to DERIV with the slots' and amplitudes' multipliers.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "refine/sfac/magnetic_structure_factor.h"
#include "refine/sfac/mode_structure_factor.h"
#include "refine/sfac/modulated_structure_factor.h"
#include "refine/sfac/nuclear_structure_factor.h"
#include "refine/pcr/strf_dispatch.h"

namespace rivano {

struct Strf_Rigid_Phase;   // refine/rigid

// The prepared descriptions of one phase; only those its job code needs are used.
struct Strf_Phase_Model {
  Strf_Phase_Codes Codes;
  int Irf = 0;                         // for the pattern: 3 or -4, ASFA/BSFA hold a fixed part
  Strf_Phase* Nuclear = nullptr;       // independent atoms (also the nuclear part of +-10)
  Strf_Mag_Phase* Magnetic = nullptr;  // moments, helices, basis functions, cones, groups
  Strf_Mode_Phase* Modes = nullptr;
  Strf_Mode_Magnetic_Phase* Modes_Magnetic = nullptr;
  Strf_Modulated_Phase* Modulated = nullptr;
  Strf_Rigid_Phase* Rigid = nullptr;   // free atoms, rigid groups and TLS groups (Jbt 4)
  std::vector<int> Kvec_Magnetic;      // per vector of a modulated phase
};

struct Strf_Reflection {
  int Ipat = 1, Iref = 1;
  std::array<double, 3> Hkl{};         // indices plus the propagation vector
  std::array<int, 3> Hkl_Int{};        // the fundamental's indices (cones)
  double Ss = 0;
  int Ihkl = 0;                        // propagation-vector number (class code for groups)
};

struct Reflection_Strf_Result {
  bool Computed = false;               // false: profile matching, or a member not here
  double fc2 = 0;                      // what FF receives
  double Magnetic_Part = 0;
  Strf_Job Job;
};

// deriv: the reflection's DERIV (cleared by the caller), empty when no derivatives are
// wanted. When store is true the results go into the run's arrays as well.
Reflection_Strf_Result Calc_Reflection_Strf(Strf_Phase_Model& m, const Strf_Reflection& r, Strf_Road road,
                                            std::span<float> deriv, bool store);

}  // namespace rivano
