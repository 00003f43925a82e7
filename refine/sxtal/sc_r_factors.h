// The agreement of the observations of one phase in a single-crystal pattern with their
// calculated values after a cycle: RF2, RF2w, RF and Chi2 (with their fundamental and
// satellite parts when the phase has propagation vectors), kept per pattern and phase for
// the cycle driver and for the rescaling of the variances of the next pass, and the largest
// normalised difference of the phase for its bad-reflection list.
//
// The weights are those the intensity pass minimised (the same variance of each scheme), so
// the Chi2 reported and fed back is the sum the cycles minimise. A sum that is zero gives a
// factor of 0, never inf or NaN.
#pragma once

#include <array>
#include <complex>
#include <string>
#include <string_view>
#include <vector>

namespace rivano {

struct Sc_Factors {
  // For flipping ratios RF2 and RF2w are R(1-Flip) and R(1-Flip)W, Chi2 is Chi2(I+/I-).
  float RF2 = 0, RF2w = 0, RF = 0, Chi2 = 0;
  float RFlip = 0, RFlipW = 0;   // flipping ratios: R(Flip), R(Flip)W
  float RF2_Fund = 0, RF2w_Fund = 0, RF_Fund = 0;
  float RF2_Sat = 0, RF2w_Sat = 0, RF_Sat = 0;
  float Max_Delta_Sigma = 0;   // largest |delta/sigma| of the used observations
  int Used = 0;
};

// Mode 2: the statistics of a cycle (nothing printed); mode 0: the same for the cycle report,
// with the factor block on the screen and in .out, keeping the largest normalised difference
// of the phase; mode 1: the final listing of every observation in .out, the factor block in
// .out and .sum, the run's bad-reflection list (CODE_bad_refl.hkl, observations above 0.6
// times that largest difference), the phase's reflection list in the profile file (Prf) and
// its lines in the Fourier file (Fou, unit 9 when the run has opened it). plot_arg is for the
// live plot.
void Calc_Sc_R_Factors(int n, int p, int mode, int plot_arg);

// The unit of the bad-reflection list while a final listing writes it.
inline constexpr int Sc_Bad_Reflection_Unit = 77;

// The factors of the last evaluation of phase p in pattern n (zeros before any).
const Sc_Factors& Sc_R_Factors_Of(int p, int n);
// Keeps the factors of an evaluation of phase p in pattern n (the Laue evaluation's too):
// its Chi2 becomes the phase's, the largest normalised difference of the last cycle report
// stays.
void Keep_Sc_R_Factors(int p, int n, const Sc_Factors& f);
// The number of refined parameters of the phase's atoms (the degrees of freedom of its Chi2).
int& Sc_Npar_Phase(int p);
// Forgets every phase's factors and counts (each run starts afresh).
void Reset_Sc_R_Factors();
// Sets the count of each phase of the model: the distinct parameter numbers among the codes
// of its atoms.
void Count_Sc_Npar_Phases();

// The reflection file of integrated intensities (unit 10, when the run opened it): the head
// of the final list, and one row per observation with F2obs, its deviation, F2calc and
// sin(theta)/lambda (and the wavelength of a Laue observation when lambda > 0).
void Write_Sc_Reflection_File_Head(bool laue);

// The reciprocal metric of a phase (from its 1/d^2 coefficients) and the lengths of its
// direct axes (1 where they cannot be formed); Finite when all of them are.
struct Sc_Phase_Metric {
  std::array<std::array<double, 3>, 3> GR{};
  std::array<double, 3> a{1.0, 1.0, 1.0};
  bool Finite = false;
};
Sc_Phase_Metric Sc_Metric_Of(const std::array<float, 6>& m);
// The magnetic structure factor m of an observation (msf: x, y, z, real and imaginary parts
// apart) and its part perpendicular to the scattering vector H at s = sin(theta)/lambda
// (miv, left as it is when s is not positive), for the final listing.
void Sc_Magnetic_Vectors(const Sc_Phase_Metric& pm, const std::array<std::complex<float>, 3>& m,
                         const std::array<float, 3>& H, float s, std::array<float, 6>& msf, std::array<float, 6>& miv);

// The additional text of a line of the profile list, from the text field after the numbers
// of the observation: two blanks and the field without trailing blanks, cut to 60
// characters, without trailing blanks (empty when nothing is left).
std::string Sc_Prf_Text(std::string_view field);
// The profile list's entries, by sin(theta)/lambda, as a stable sort: each key keeps the
// place of its entry.
struct Sc_Sort_Key {
  float s = 0.0f;
  int Place = 0;
};
void Sc_Stable_Sort_Keys(std::vector<Sc_Sort_Key>& keys);
void Write_Sc_Reflection_File_Row(const std::array<int, 3>& hkl, int ivk, int code, float obs, float sigma, float calc,
                                  float sinl, float lambda = 0.0f);

}  // namespace rivano
