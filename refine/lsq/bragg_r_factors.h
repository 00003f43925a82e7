// Bragg_R_Factors: after a cycle, how well the calculated integrated intensities of every
// phase agree with intensities taken from the observed profile. Each reflection receives a
// share of the observed net counts under its peak in proportion to its own calculated
// contribution at each point; from these shares come the Bragg R-factor (intensities), the
// RF-factor (structure-factor moduli) and, for purely magnetic phases, the magnetic
// R-factor. Profile-matching phases with a constant scale take the shares as their
// intensities for the next cycle. Phases of integrated intensities go to their own routine.
//
// The routine works on prepared records that the caller fills from the model after the
// cycle's profile (the reflection arrays, the points and the phase parameters).
#pragma once

#include <array>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "refine/profile/contributing_reflections.h"

namespace rivano {

// The packed reflection code: phase (1..16), component field (0..7) and Miller indices
// (-128..127).
int Encode_Irefs(int phase, int component, int h, int k, int l);
void Decode_Irefs(int code, int& phase, int& component, std::array<int, 3>& hkl);

struct Rf_Reflection {
  int IREFS = 0;
  // REFS 1..6 at [0..5]: H, position, intensity factor Q, then type-specific values (time
  // of flight: d, alpha, beta; energy: d).
  std::array<float, 6> REFS{};
  float FF = 0.0f;       // squared structure factor, or the free intensity
  float CORR = 1.0f;
  int IHKL = 0;
  float HALFL = 0.0f, SL_I = 0.0f, DL_I = 0.0f, GAM = 0.0f;
  float Magnetic_Part = 0.0f;   // magnetic part of the intensity of nuclear+magnetic phases
};

// Phase p of the run in this pattern.
struct Rf_Phase {
  bool In_Pattern = false;
  int Irf = 0, Npr = 0, Jbt = 0;
  float Scale = 1.0f;
  float Shift_Const = 0.0f, Shift_Cos = 0.0f, Shift_Sin = 0.0f;
  std::array<float, 4> Asym{};          // P1..P4
  float S0 = 0.0f, S1 = 0.0f, S2 = 0.0f; // shape parameters: constant, 2theta and third terms
  float SH = 0.0f;                       // width term of the mixing
  float Eta_Right_A = 0.0f, Eta_Right_B = 0.0f;   // second mixing a + b 2theta (shape 11)
  float AS = 0.0f, AD = 0.0f;            // axial divergence (shapes 7, 12) or triple-peak terms (4)
  float Tof_Extra = 0.0f;                // the pattern's and the phase's extra width terms
  float R_Bragg = 0.0f;                  // left by the call
};

struct Rf_Pattern {
  int Number = 1;
  bool Active = true;
  int Uni = 0;                           // 0 2theta, 1 time of flight, 2 energy
  float Wdt = 8.0f, RLIM = 0.0f, Zero = 0.0f, SyCos = 0.0f, SySin = 0.0f;
  bool Cos2theta_Shift = false;
  float Calib_1 = 0.0f, Calib_2 = 0.0f;   // c1, c2 of the time-of-flight / energy correction
  float Tof_Lambda_Factor = 0.0f;         // the wavelength per d of a time-of-flight bank
  std::vector<std::pair<float, float>> Excluded;
  float Widen = 0.0f;                    // 1 when the excluded regions take the peak tails
  float Ymax_Obs = 0.0f;
  bool Constant_Step = true;
  float X0 = 0.0f, Step = 0.0f;
  std::vector<float> TXV, Y, YC, BK;
  Point_Background Background;
  std::vector<int> KR;                   // first + MaxREFLX * last per point
  int MaxREFLX = 1;
  std::vector<Rf_Reflection> Refl;
  std::vector<Rf_Phase> Phases;          // phase p at [p - 1]; the run's number of phases
};

// The free intensities of a profile-matching phase with a fixed scale never fall below this
// fraction of the phase's mean integrated intensity in the pattern.
inline constexpr float Free_Intensity_Floor = 1.0e-3f;
// The partitions of the free intensities in one cycle's update: at most Free_Intensity_Passes, until no
// intensity moves by a larger fraction than Free_Intensity_Tolerance.
inline constexpr int Free_Intensity_Passes = 20;
inline constexpr float Free_Intensity_Tolerance = 1.0e-4f;
// The partitions of the free intensities extracted from the profile of the current values
// before a cycle, at most.
inline constexpr int Extraction_Free_Intensity_Passes = 200;

// The column of one free intensity in the normal equations: the calculated counts that the
// reflection (with its second-wavelength twin, which shares its intensity) puts at each point
// of its peak, the points 1-based. A column of a pattern's points.
struct Free_Intensity_Column {
  int Pattern = 0;
  std::vector<int> At;
  std::vector<float> Counts;
  std::vector<std::size_t> Reflections;   // the places of its reflections in the pattern's Refl
};

struct Rf_Run {
  std::vector<Rf_Pattern>* Patterns = nullptr;
  int Cry = 0;
  int Listing_Unit = 7;
  // The integrated-intensity phases: (pattern, phase, 0, pass-on value).
  std::function<void(int pattern, int phase, int mode, int pass_on)> Calc_Sc_R_Factors;
  // The partitions of the free intensities in this update, at most.
  int Partition_Passes = Free_Intensity_Passes;
  // When set, the pass only gathers here the columns of the free intensities of the patterns
  // (profile-matching phases with a fixed scale): no R-factor, no update, no line.
  std::vector<Free_Intensity_Column>* Columns = nullptr;
  // The columns' counts per unit of the free intensity (FF) rather than at the intensity the
  // reflection holds.
  bool Unit_Columns = false;
};

// The corrected position of a reflection of phase ph (the stored position with the zero and
// the correction of the pattern's data kind; time-of-flight shape 10 as stored), and the
// tangents of theta and 2theta of the stored position (2theta patterns; tan 2theta = 1e37
// within 1e-5 degrees of 90).
struct Rf_Position {
  float M = 0.0f, Tan_Th = 1.0f, Tan_2Th = 1.0e37f;
  bool Asym = false;            // the Berar-Baldinozzi correction applies
};
Rf_Position Corrected_Position(const Rf_Pattern& pat, const Rf_Phase& ph, const Rf_Reflection& r);

// Sets the shape module's values for the reflection as the profile does (mixing, second
// width, Pearson VII normalisation, axial divergence, triple-peak and time-of-flight
// values). False when the Pearson VII exponent is below 0.6 (the shape module's error set).
bool Set_Reflection_Shape(const Rf_Pattern& pat, const Rf_Phase& ph, int phase, const Rf_Reflection& r,
                          const Rf_Position& at);

// The Berar-Baldinozzi factor at delta (1 when the correction is off; 1e-4 when not
// positive).
float Asymmetry_Factor(const Rf_Phase& ph, const Rf_Position& at, float delta, float H);

struct Cycle_Pattern;
struct Cw_Phase;

// The scale and the peak-shape terms of a phase (asymmetry, shape and mixing, second mixing,
// axial divergence) from its profile values; the shifts and the codes are the caller's.
void Set_Rf_Shape_Terms(Rf_Phase& o, const Cw_Phase& ph);

// The record of a pattern of the cycles, after its profile pass: the reflections with their
// peak data (a second-wavelength reflection has component 2 and takes the intensity of its
// first-wavelength twin in the profile-matching update; IHKL is the propagation vector), the
// points with their contributing reflections and the phase values. Time-of-flight and
// energy-dispersive records give their positions, d-spacings, exponentials and calibration.
// The peaks' intensities carry their corrections; given the corrections of the reflections
// by entry (the model's CORR, index 0 unused), FF is the intensity without them and CORR the
// correction, so that twins of two wavelengths (whose corrections hold their ratio) share
// FF alone.
Rf_Pattern Bragg_R_Pattern(const Cycle_Pattern& p, std::span<const float> corrections = {});

// The R-factors of every phase of every active pattern: listing lines when `listing`, the
// screen lines always. Returns false when a Pearson VII exponent below 0.6 stopped the run
// (listing lines and stop box written).
bool Calc_Bragg_R_Factors(Rf_Run& run, bool listing, int pass_on);

}  // namespace rivano
