// The structure factor of one single-crystal observation (every integrated-intensity kind
// but Laue data): the member of the structure-factor family that the phase's job code
// chooses, the magnetic part added to the nuclear part, averaged over the phase's magnetic
// domains with their populations and mixed over the two chiralities with the chiral
// fraction, the magnetic part kept for the listings, the derivatives with respect to the
// populations and the chiral fraction, and in the first cycle one record per reflection of
// per-domain values in the magnetic-domain file.
//
// The phase's views of the model are built once (Prepare_Sc_Strf_Phase) and then serve
// every reflection of the phase in that pass.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "refine/pcr/pcr_model.h"
#include "refine/sfac/model_strf.h"

namespace rivano {

struct Sc_Strf_Phase {
  int Pattern = 0, Phase = 0;
  int Cycle = 0;                  // the current cycle; 1 writes the magnetic-domain records
  Strf_Phase_Views Views;         // filled in place: do not move the record once prepared
  Strf_Phase_Model Model;
  int Jbt = 0, Isy = 0, Hel = 0;
  int Itypdata = 0;               // 2: flipping ratios
  double Flipping_Cell_Factor = 1.0;   // Jbt 10 with flipping ratios: the phase's factor to one cell
  bool Chirality = false;         // the phase carries a chiral fraction
  float Chiral_Fraction = 0.0f;
  int Chiral_Number = 0;
  bool Has_Domains = false;
  Magnetic_Domain_Set Domains;    // the phase's magnetic-domain record (copied at preparation)
  bool Domain_File = false;       // Hkl 10: the records go to the magnetic-domain file

  // The work area of the last reflection: the domain-weighted magnetic value and, per
  // domain, the values of the first and the second chirality.
  double Domain_Weighted = 0.0;
  std::vector<std::array<double, 2>> Domain_Values;

  Sc_Strf_Phase() = default;
  Sc_Strf_Phase(const Sc_Strf_Phase&) = delete;
  Sc_Strf_Phase& operator=(const Sc_Strf_Phase&) = delete;
};

// The views and switches of phase p in pattern n from the current model.
void Prepare_Sc_Strf_Phase(int n, int p, int cycle, Sc_Strf_Phase& ph);

// What a call leaves beside F^2.
enum class Sc_Strf_Entry {
  Observation,   // the values kept per reflection (ASFA, BSFA, Mhv, the magnetic part) are
                 // those of this reflection
  Companion      // the reflection 2H of a half-wavelength contribution: computed with the
                 // observation's codes but keeping nothing at the observation's slot
};

// F^2 of reflection slot i of the prepared phase, for the integer indices hkl, the
// scattering vector H (indices plus propagation vector) and s^2: the squared structure
// factor, nuclear plus magnetic, or for flipping ratios of a multipole phase the ratio
// itself. A job code that computes nothing (profile matching) leaves F2 as it was. The
// derivatives are added to deriv (the caller clears it; empty: none wanted).
//
// Phases whose member is not part of this program (flipping ratios of a
// multipole phase; a view that the model does not build) leave F2 as it was, and the first
// such reflection of a phase says so once on the screen (Sc_Strf_Refused tells).
void Calc_Sc_Strf(Sc_Strf_Phase& ph, int i, const std::array<int, 3>& hkl, const std::array<float, 3>& H, float s2,
                  float& F2, std::span<float> deriv, Sc_Strf_Entry entry = Sc_Strf_Entry::Observation);

// True once Calc_Sc_Strf refused phase p in this run; Reset_Sc_Strf_Refusals forgets.
bool Sc_Strf_Refused(int p);
void Reset_Sc_Strf_Refusals();

// The magnetic part of observation slot i of pattern n as the dispatcher kept it, from the
// reflections' own store (0 outside it, and where no magnetic part was formed since the
// store was last cleared).
float Sc_Magnetic_Part(int n, int i);

}  // namespace rivano
