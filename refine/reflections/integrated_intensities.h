// Input of an integrated-intensity file (.int) for one phase of one pattern: single-crystal
// intensities, flipping ratios and powder intensities of peak clusters. The header is
// echoed to the listing, the run-time format of the reflection lines is checked and
// completed, the propagation vectors are compared with the control file's, and every
// reflection goes to the reflection arrays from the top (MaxREFLT) downwards, phase after
// phase, with the correction terms that the extinction and intensity calculations use.
//
// What the reader needs of the phase and the pattern comes in an Int_Setup record that the
// run set-up fills from the control-file model; what it leaves per phase and pattern is in
// Integrated_Intensities() (counts, sums, wavelength, data type, orientation matrix).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"
#include "refine/dims/dimension_limits.h"

namespace rivano {

// Becker-Coppens angular coefficients, c = cos(2 theta).
float BC_Gaussian_A(float c);
float BC_Gaussian_B(float c);
float BC_Lorentzian_A(float c);
float BC_Lorentzian_B(float c);

// The Becker-Coppens terms of a constant-wavelength reflection of sin(theta)/lambda s in a
// cell of volume V: the kinematic factor Q = 2000 lambda^3 / (V^2 sin(2theta)) and the
// angular coefficients of cos(2theta), those of a Gaussian mosaic for kind 1, of a
// Lorentzian one for kind 2 (A and B 0 for any other kind).
struct Becker_Coppens_Terms {
  float Q = 0, A = 0, B = 0;
};
Becker_Coppens_Terms Becker_Coppens_Terms_Of(float lambda, float s, float V, int kind);

// A single-crystal calculation reads no file of observations: the extinction terms of its
// reflections (REFS columns 1 to 3 of the phase's block at the top of pattern 1, from the
// sin(theta)/lambda of column 4) are those that the extinction switch of a file gives for
// the phase's model, the Lorentzian ones for Ext-Model 3 and the Gaussian ones otherwise.
void Set_Calculation_Extinction_Terms(int phase, int first, int last, float lambda, float V, int ext_model);

// Lorentz-polarization and cylinder-absorption correction of a powder peak cluster.
float Calc_Powder_LP_Absorption(int jtyp, float cos2mono, float polar, float muR, float sin2theta,
                                float costheta);

struct Int_Setup {
  // The file: read from File_Name (the run's reflection file of the phase in the pattern).
  std::string File_Name;
  int Irf = 4, Jtyp = 0, Jbt = 0, Isy = 0, Ireps = 0, Ext_Model = 0;
  float Rmub = 0, Rmuc = 0;
  int Iwg = 0;
  bool Int = false;                 // the pattern's integrated-intensity flag
  std::vector<std::array<float, 3>> K;   // the phase's propagation vectors (Nvk of them)
  float Dmin = 0;
  gemlat::Cell_Type Cell{};
  gemlat::Space_Group_Type Group;
  const gemlat::Magnetic_Space_Group_Type* Mag_Group = nullptr;
  bool Time_Reversal = false;       // the magnetic symmetry uses time-reversal operators
  float X_Lamb1_2 = 0;              // phase parameter x-Lamb1_2
  bool X_Lamb1_2_Refined = false;
  float Chi2_Intens = 0;            // last Chi2(Intens) of the phase
  int Npts = 0;                     // points of the pattern
  // The pattern's abscissa limits, widened to every s read when Int is set.
  float Thmin = 0, Thmax = 0;
};

// Observation counts and sums of one group (all, fundamental, satellite).
struct Int_Sums {
  int N = 0;
  double SumF = 0, SumF2 = 0, SumF2w = 0;
};

struct Int_Phase_Data {
  float Lambda = 0;
  int Itypdata = 0, iPow = 0;
  int UB_Mat = 0;
  std::array<std::array<float, 3>, 3> UB{};
  int Extinction_Switch = 0;
  float Cos2_Mono = 0, Polarization = 0, MuR = 0;
  int Phase_Reflection_Count = 0;
  int Nobs = 0;
  Int_Sums All, Fundamental, Satellite;
  double SumR = 0, SumR2 = 0, Sum_Sigma2 = 0;
  double Mean_Variance = 0;
  std::string Title, Format;
  // What the terms of the phase's reflections that follow from its cell (REFS columns 1 to
  // 4, see Refresh_Integrated_Cell_Terms) were last computed from: the cell and the
  // propagation vectors, the phase's Jtyp in the pattern and the slots of its reflections.
  struct Cell_Terms_Basis {
    bool Set = false;
    gemlat::Cell_Type Cell{};
    std::vector<std::array<float, 3>> K;
    int Jtyp = 0;
    int First = 0, Last = 0;
  } Terms;
};

struct Int_State {
  // The data of (phase 1..NPHT, pattern 1..NPATT), made at its defaults when first reached:
  // a run keeps only those of its own phases and patterns.
  std::array<std::unique_ptr<Int_Phase_Data>, static_cast<std::size_t>(NPHT) * NPATT> Data;
  // Single values of the program: the last file read sets them.
  float Polarp = 0, Polarm = 0;
  int Nuclear_F = 0;
  Int_Phase_Data& operator()(int phase, int pattern) {
    std::unique_ptr<Int_Phase_Data>& d =
        Data[static_cast<std::size_t>(phase - 1) * NPATT + static_cast<std::size_t>(pattern - 1)];
    if (!d) d = std::make_unique<Int_Phase_Data>();
    return *d;
  }
};
Int_State& Integrated_Intensities();
void Reset_Integrated_Intensities();

// Reads the file of phase ph (1..16) in pattern p (1..80) into the reflection arrays
// (Dims()), using Reflection_Count() for the entries of powder phases at the bottom.
// Every failure ends the run through the stop box with its message.
void Read_Integrated_Intensities(int p, int ph, Int_Setup& setup);

// The terms of the reflections of phase ph in pattern p that the reader computed from the
// phase's cell, computed again for the given cell and propagation vectors: sin(theta)/lambda
// (REFS 4), the kinematic factor and angular coefficients that the extinction switch
// computes (REFS 1 to 3), the kinematic factor of time-of-flight reflections (REFS 1, which
// goes with the inverse square of the volume) and the Lorentz-polarisation and absorption
// factor of powder peak clusters (REFS 1). Terms read from the file as they stand are left
// so. The cycles call it before each pass, so that a vector refined on another pattern of
// the run (the cell of an integrated-intensity pattern is never refined, but the call takes
// whatever cell it is given) gives the terms a fresh set-up at its values gives. False when
// nothing moved since the last call (or the reader did not read the phase); a cluster whose
// angle the new values put beyond 90 degrees keeps its factor.
bool Refresh_Integrated_Cell_Terms(int p, int ph, const gemlat::Cell_Type& cell,
                                   const std::vector<std::array<float, 3>>& k);

// The repeat count of F descriptors of a format text, and the format completed to at
// least `required` of them (unchanged when it has enough).
int Count_F_Descriptors(std::string_view format);
std::string Complete_Format(std::string_view format, int have, int required);

}  // namespace rivano
