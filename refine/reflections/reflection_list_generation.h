// Generation of the reflection list of one phase in one powder pattern from its symmetry:
// the range of sin(theta)/lambda that can reach the measured pattern, the reflections of
// the asymmetric unit in that range, their satellites, and for every reflection and
// wavelength one entry of the pattern's reflection arrays with its code, multiplicity,
// position, widths, intensity factor and (profile matching) starting intensity.
//
// What the generation reads of the pattern and the phase is gathered in a Generation_Setup
// record that the run set-up fills from the control-file model and the resolution data.
// The entries go to Dims().Arrays.Reflection_Arrays after those of the earlier phases of
// the pattern (Reflection_Count()); the report goes to the listing (unit 7).
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "lib/cell/cell_types.h"
#include "lib/symmetry/magnetic_group_types.h"
#include "lib/symmetry/space_group_types.h"
#include "refine/profile/anisotropic_shift.h"
#include "refine/profile/instrumental_widths.h"
#include "refine/profile/size_broadening.h"
#include "refine/profile/strain_broadening.h"
#include "refine/profile/intensity_corrections.h"
#include "refine/reflections/lp_factor.h"

namespace rivano {

// The pattern as the generation sees it.
struct Generation_Pattern {
  int Uni = 0;                       // 0 2theta, 1 TOF, 2 energy, 3 Q, 4 d*
  float Xmin = 0, Step = 0, Xmax = 0;
  bool Constant_Step = true;
  std::span<const float> TXV, Y, BK;  // the observed abscissa, counts and background
  std::array<float, 2> Lambda{};
  float Wdt = 8;
  float Dtt1 = 0, Dtt2 = 0, Dtt1t = 0, Dtt2t = 0;
  int Npr = 0;                       // the pattern's profile code (9, 10, 13: TOF rules)
  std::vector<std::array<float, 2>> Excluded;
  // Zero shift (with the instrumental zero), the sample-displacement terms, and whether
  // SyCos multiplies cos(2 theta).
  float Zero = 0, SyCos = 0, SySin = 0;
  bool Cos_2Theta = false;
  // Thermal-neutron calibration (pattern Npr 10): Zerot, x-cross and Width with their
  // instrumental values; Tof_2Theta the pattern parameter 9.
  float Zerot = 0, X_Cross = 0, Width = 0, Tof_2Theta = 0;
  int Res = 0;
  const Resolution_Data* Resolution = nullptr;   // used when Res is not 0
  bool Tabulated_Widths = false;     // TOF: the resolution file tabulates the widths
  std::array<std::array<float, 3>, 2> UVW{};      // Uw, Vw, Ww per wavelength
  float Xp = 0, Yp = 0;
  LP_Settings LP;
};

// One special reflection of a phase: h, k, l and the satellite number.
using Special_Reflection = std::array<int, 4>;

// The phase in the pattern.
struct Generation_Phase {
  int Jbt = 0, Isy = 0, Nat = 0, Irf = 0, Npr = 0;
  // The space group and the symbol text it came from (Isy not 0: the group is built from
  // the text, which "P 1" ... "R 1" can have replaced by the centric symbol).
  gemlat::Space_Group_Type Group;
  std::string Symbol;
  // Isy not 0 and no symbol builds the group of the operators: Group generates instead.
  bool Own_Group = false;
  bool Magnetic_Marker = false;
  const gemlat::Magnetic_Space_Group_Type* Shubnikov = nullptr;
  // Propagation vectors as stored (with their negatives when Minus_K is set).
  std::vector<std::array<float, 3>> K;
  bool Minus_K = false, Eff_Moment = false;
  int Layer_Axis = 0, Layer_Order = 1;   // 0 none, 1 a, 2 b, 3 c
  gemlat::Cell_Type Cell{};
  Metric_Matrix GR{};                // reciprocal metric of the broadening routines
  float Dmin_User = 0;
  std::vector<Special_Reflection> Special;
  int Last_Further_Index = 0;
  // Offsets from the earlier phases: atoms, and five parameters per special reflection.
  int Atom_Offset = 0, Special_Offset = 0;
  // Phase_Pattern_Parameters of the phase in the pattern, index 1 to 63, and the
  // instrumental counterparts of the time-of-flight widths at the same indices.
  std::array<float, 64> P{};
  std::array<float, 64> Inst{};
  // Models of the sample terms and corrections; a missing one contributes nothing
  // (shift 0, strain 0, size 0, CORR 1). A profile-matching phase with atoms gets its
  // starting intensities once the scattering species of the pattern are set, after the
  // generation.
  const Shift_Model_Data* Shift = nullptr;
  const Strain_Model_Data* Strain = nullptr;
  const Size_Model_Data* Size = nullptr;
  const PO_Settings* PO = nullptr;
};

struct Generation_Setup {
  Generation_Pattern Pattern;
  Generation_Phase Phase;
};

// The spaced Laue-class symbol of a Laue text ("m-3m " -> " m -3 m"); " -1" for any other.
std::string Laue_Spaced_Symbol(std::string_view laue_text);

// Generates the entries of phase `phase` (1..16) in pattern `pattern`; max_reflt is the
// run's limit of entries per pattern. Failures (too many reflections, a symmetry the
// library refuses) end the run through the stop box.
void Generate_Reflections_Laue(Generation_Setup& setup, int pattern, int max_reflt, int phase);

// ---- one entry (also used by the reflection-file input)

// The candidate of an entry: its vector, sin(theta)/lambda, wavelength and what it adds to
// the entry's intensity.
struct Entry_Candidate {
  std::array<float, 3> v{};
  float s = 0;
  int w = 1;
  float M = 1;            // intensity multiplier of the phase
  float Rho = 0;          // reflection density per step of the pattern
  int Ihkl = 0;           // satellite number (size model 8)
};

// The position of an entry: X0 (REFS column 2), X (compared with the range), the angle
// terms and the reflection density at the entry; Valid false when the wavelength gives no
// entry (2theta with sin^2(theta) outside [1e-10, 1)).
struct Entry_Position {
  bool Valid = false;
  float X0 = 0, X = 0;
  float Sin2 = 0, Sin = 0, Cos = 1, Tan = 0, Tan2 = 0, D = 0, E0 = 0;
  float Nu = 1;           // thermal mixing of a TOF pattern with Npr 10
  float Density = 0;
};

Entry_Position Reflection_Entry_Position(const Generation_Setup& g, const Entry_Candidate& c, int entry);

// Fills entry n of pattern p (position first): REFS 1-6, HALFG, HALFL, GAM, GGI, CCI,
// ALFI, BETI, SL_I, DL_I, CORR and, for profile matching, FF (starting_intensity false
// leaves CORR and FF to the caller). MLT of the entry must be set. Returns the
// Lorentz-polarization factor. zero_division is set when the starting intensity met a
// zero scale, correction, factor or multiplicity.
float Fill_Reflection_Entry(const Generation_Setup& g, const Entry_Candidate& c, const Entry_Position& pos,
                            int n, int p, int phase, bool& zero_division, bool starting_intensity = true);

// Pieces the reflection-list builders share.
// Builds G from a symbol; a symbol the symmetry library refuses stops the run.
void Build_Generation_Group(std::string_view symbol, gemlat::Space_Group_Type& G);
// The two range lines of a generation report (1/d and d limits; a limit of 0 prints 0).
void Report_Generation_Range(float dmin, float dmax);
// The warning when the library's generation filled the whole work list.
void Warn_Generation_Cap(int generated, int max_reflt);
// Marks entry n of pattern p as a special reflection of the phase when h, k, l and the
// satellite number j match one of its table (SPEC_REF and the number of its first
// profile parameter in ICOD).
void Mark_Special_Reflection(const Generation_Phase& ph, const std::array<int, 3>& hkl, int j, int n, int p);
// The correction (CORR) of a profile-matching reflection from the phase's texture model
// for the kind of pattern; 1 without a model.
float Reflection_PO_Correction(const Generation_Setup& g, const std::array<float, 3>& v, float s,
                               const Entry_Position& pos, int w);

// The margin (degrees of 2theta) by which the reflection list of a profile-matching phase with
// free intensities reaches beyond both ends of a constant-wavelength pattern: half the peak
// window at the end of the pattern, so that the peaks whose tails reach its points are kept.
float Free_Intensity_Margin(const Generation_Pattern& pat, const Generation_Phase& ph);

// The observed point of a pattern at x: int((x - xmin)/step + 1.5) for a constant step,
// else the interval search over TXV; always within 1..npts (npts >= 1).
int Observed_Point_At(const Generation_Pattern& pat, float x);

}  // namespace rivano
