// The microstructural analysis file (.mic) of a phase and pattern: the explanatory header,
// one line per reflection with the observed and instrumental widths, the sample integral
// breadths and the apparent size and maximum strain derived from them, and the summary of
// the average size and strain.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "refine/profile/instrumental_widths.h"
#include "refine/profile/size_broadening.h"
#include "refine/profile/strain_broadening.h"

namespace rivano {

// What the listing reads of one phase in one pattern; the caller fills it from the model.
struct Mic_Phase_Data {
  int Uni = 0;                  // 0 2theta, 1 time of flight, 2 energy
  float Lambda1 = 0;
  Metric_Matrix GR{};           // from Cell_A .. Cell_F
  float U = 0, X = 0, Y = 0, Xi = 0, GauSiz = 0;
  std::vector<std::array<float, 3>> Kvec;   // the phase's propagation vectors
  Tof_Resolution Tof;           // Sig2_i .. Gamma0_i of time-of-flight patterns
  Strain_Model_Data Strain;
  Size_Model_Data Size;
};

// One reflection as the reflection list holds it.
struct Mic_Reflection {
  int iref = 1;
  int h = 0, k = 0, l = 0;
  int ivk = 0;                  // IHKL: propagation-vector number, 0 for a main reflection
  float Fwhm = 0, Two_Theta = 0, d = 0;   // REFS columns 1, 2, 4
  float HALFG = 0, HALFL = 0, GAM = 0, GGI = 0, CCI = 0;
  float DUS1_ref = 0, DYG2_ref = 0;       // 0 unless the reflection has its own corrections
};

// Running sums of a phase and pattern, zero when the file is opened.
struct Mic_Sums {
  double Size = 0, Size2 = 0, Strain = 0, Strain2 = 0;
  int N_Size = 0, N_Strain = 0;
};

// The header of a 2theta pattern on unit.
void Write_Mic_Header(int unit, int pattern, int phase, std::string_view phase_name, std::string_view code,
                      std::string_view date_time);

// One line for the reflection (none for the normal lines of time-of-flight and energy
// patterns); adds to the sums. no_size and no_strain are set when the reflection adds
// nothing to the average size or strain.
void Write_Mic_Reflection_List(int unit, const Mic_Phase_Data& ph, const Mic_Reflection& r, float Iobs, float Icalc,
                               Mic_Sums& sums, bool& no_size, bool& no_strain);

// Write_Mic_Reflection_List, with the reflection counted in the sums' counters.
void Add_Mic_Reflection(int unit, const Mic_Phase_Data& ph, const Mic_Reflection& r, float Iobs, float Icalc,
                        Mic_Sums& sums);

// The average apparent size and maximum strain with their spread over the reflections.
void Write_Mic_Summary(int unit, const Mic_Sums& sums);

}  // namespace rivano
