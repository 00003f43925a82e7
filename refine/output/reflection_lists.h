// The final reflection lists of a pattern: the weight fractions of its phases, the
// observed integrated intensity of every reflection apportioned from the observed profile,
// the reflection table of each phase in the listing, the Bragg R-factors, and their summary
// in the listing, the summary file and the .rpa file.
#pragma once

#include <span>
#include <vector>

namespace rivano {

// What the weight fraction of a phase is made of.
struct Weight_Fraction_Input {
  bool Contributes_Anywhere = true;   // contributes to some active pattern
  bool Contributes = true;            // contributes to this pattern
  int Jbt = 0;
  float Brindley = 1, Scale = 0, Scale_Var = 0, Volume = 0, Volume_Var = 0, ATZ = 0;
};

// Fractions in percent and their deviations, one per input; a Brindley factor below 1.0E-4
// is replaced by 1 in the input.
void Weight_Fractions(std::span<Weight_Fraction_Input> ph, std::vector<float>& fraction,
                      std::vector<float>& sigma);

// One point of a reflection's window.
struct Partition_Point {
  float Omega_Step = 0;   // profile value at the point times the step to the next point
  float Y = 0, YC = 0, Back = 0, Var = 0;
};

// The share of the observed profile that goes to one reflection.
struct Partition_Result {
  float C = 0;   // integral of the profile over the window
  float r = 0;   // observed share
  float D = 1;   // sqrt(C / r)
  float v = 0;   // variance of r
  float s = 0;
};
Partition_Result Partition_Reflection(std::span<const Partition_Point> pts, float yobs_max);

// The intensities of one reflection from its partition, scale S, Lorentz factor L, squared
// structure factor FF and correction K.
struct Reflection_Intensity {
  float I0 = 0, Icalc = 0, Iobs = 0, Fcalc = 0, Fobs = 0, Sigma_F = 0, Sigma = 0;
};
Reflection_Intensity Intensity_From_Partition(const Partition_Result& p, float S, float L, float FF, float K);

// The sums of a phase that give its R-factors.
struct Phase_R_Sums {
  double Iobs = 0, Diff_I = 0, Fobs = 0, Diff_F = 0, Chi2 = 0;
  void Add(const Reflection_Intensity& ri);
  float R_Bragg() const;   // percent
  float R_F() const;       // percent
};

// The reflection lists, Bragg R-factors and summary of pattern n (the end-of-run tables are
// filled); fraction and sigma receive the weight fractions of the phases. background: the
// backgrounds of the pattern's points when the caller has them (Get_Point_Backgrounds).
void Write_Final_Reflection_Lists(int n, std::vector<float>& fraction, std::vector<float>& sigma,
                                  const std::vector<float>* background = nullptr);

}  // namespace rivano
