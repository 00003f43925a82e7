// What every walk over the observations of a single-crystal pattern shares: the block of
// reflection slots of a phase, the phase's reciprocal metric and half-wavelength term, the
// wavelength of each observation, the scattering vector and s^2 of an observation, the
// slot of the half-wavelength companion and the extinction correction of an entry.
//
// The observations of pattern n sit in the reflection arrays from slot MaxREFLX downward,
// phase after phase; a walk goes from the highest slot of a phase's block down, which is
// the order the file was read in.
#pragma once

#include <array>
#include <span>

#include "refine/pcr/parameter_slots.h"
#include "refine/reflections/extinction_correction.h"

namespace rivano {

// The slot of Phase_Pattern_Parameters that holds the scale of observations with scale
// code c = 0..24 (further scale sets, or the twin-domain fractions of twinned crystals).
inline constexpr std::array<int, 25> Scale_Set_Slot = [] {
  std::array<int, 25> s{phase_slot::Scale};
  for (std::size_t c = 1; c < s.size(); ++c) s[c] = phase_slot::Scale_Factor_Slots[c - 1];
  return s;
}();

// The slot for scale code c; codes outside 0..24 take the overall scale.
int Scale_Slot_Of_Code(int c);

// The block of phase p in pattern n: slots First..Last (Last < First when the phase has no
// observation), Total the observations of every phase of the pattern, and the offset of
// the phase's first atom.
struct Sc_Block {
  int First = 1, Last = 0;
  int Total = 0;
  int Atom_Offset = 0;
};
Sc_Block Sc_Phase_Block(int n, int p);

// The values of phase p in pattern n that a walk reads: the 1/d^2 coefficients A..F
// (slots 6 to 11), the half-wavelength coefficient kappa (slot 35) and its parameter
// number, whether the half-wavelength term is active (kappa refined, or above 1e-4), the
// wavelength of the phase's data and whether each observation carries its own (Jtyp -1).
struct Sc_Phase_Terms {
  std::array<float, 6> Metric{};
  float Kappa = 0.0f;
  int Kappa_Number = 0;
  bool Half_Wavelength = false;
  float Lambda = 0.0f;
  bool Own_Wavelength = false;
};
Sc_Phase_Terms Sc_Phase_Terms_Of(int n, int p);

// The wavelength of the observation in slot i.
float Sc_Observation_Lambda(const Sc_Phase_Terms& t, int n, int i);

// The reflection of slot i of pattern n, phase p: its integer indices, its scattering
// vector (the indices plus the propagation vector IHKL when that is not 0) and s^2.
struct Sc_Reflection {
  std::array<int, 3> hkl{};
  std::array<float, 3> H{};
  float S2 = 0.0f;
  int Ivk = 0;
};
Sc_Reflection Sc_Reflection_Of(int n, int i, int p, const Sc_Phase_Terms& t);

// The reflection 2H that the half wavelength adds to an observation.
Sc_Reflection Sc_Companion_Of(const Sc_Reflection& r, const Sc_Phase_Terms& t);

// The slot of the t-th companion (t = 1, 2, ... in walk order) of a pattern with `total`
// observations: below the blocks of every phase. 0 when it would fall outside the arrays.
int Sc_Companion_Slot(int total, int t);

// How a walk takes an observation o with deviation sigma, by the rule of the final listing,
// which the fit and the sums follow alike. Where the data are groups or clusters of
// reflections (clusters: iPow not 0, and Laue data) a negative value marks a member of the
// cluster that the next observation of the walk closes; otherwise an observation below RMub
// sigma, or one that is not usable (no use code, a twin domain the phase does not have), is
// excluded and drops the cluster it would close; every other observation is counted.
enum class Sc_Use { Counted, Excluded, Cluster_Member };
Sc_Use Sc_Observation_Use(float o, float sigma, float rmub, bool clusters, bool usable);

// The extinction correction of entry j of pattern n, phase p, for the reflection H with s^2
// at wavelength lambda: sets CORR(j, n) from FF(j, n), raises a negative isotropic
// parameter to 1e-5 in the model and in the refined values (saying so on the screen and in
// the listing), and, when deriv is not empty, sets deriv at each refined
// extinction parameter to FF d(y)/dq / CORR (what the caller multiplies by the scale and by
// CORR). The warning of a reflection whose angle cannot be formed is kept by the run.
void Sc_Extinction(int n, int j, int p, const std::array<float, 3>& H, float s2, float lambda,
                   std::span<float> deriv);

// The part of that correction that stays the same through a walk of the entries of phase p
// in pattern n: its model, codes and parameters, read once. Sc_Extinction with the terms
// gives each entry what the call above gives, and keeps a raised isotropic parameter in the
// terms as in the model; nothing else may change the phase's extinction during the walk.
struct Sc_Extinction_Terms {
  int n = 0, p = 0;
  bool Valid = false;
  Extinction_Input Phase;   // the entry's values left blank
};
Sc_Extinction_Terms Sc_Extinction_Terms_Of(int n, int p);
void Sc_Extinction(Sc_Extinction_Terms& e, int j, const std::array<float, 3>& H, float s2, float lambda,
                   std::span<float> deriv);

// The extinction terms of the companion in slot j of the observation in slot i (REFS
// columns 1 to 3): 2H at lambda/2 is diffracted at the Bragg angle of H at lambda, so it
// takes the observation's angular coefficients and a kinematic factor that goes with the
// cube of the wavelength (its fourth power for time of flight, whose factor carries
// lambda^4); the factor of a powder peak cluster, its Lorentz-polarisation factor at that
// angle, it takes as it stands. Slots outside the arrays are left alone.
void Sc_Companion_Extinction_Terms(const Sc_Extinction_Terms& e, int i, int j);

// The Fourier file of Fou 5 merged into unique reflections after the last phase of the
// final pass, then closed: the symmetry and the cell are phase 1's, and Friedel mates count
// as equivalent unless the first pattern holds X-ray data (Job 0).
void Merge_Fourier_File_Reflections();

}  // namespace rivano
