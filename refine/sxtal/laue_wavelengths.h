// The unique reflections of the phases of Laue patterns and the link of every observation
// to the unique reflection it is equivalent to, with the histogram of the observed
// wavelengths ("exp_wavelength_histogram.dat").
//
// Assign_Laue_Wavelengths builds, once per run, the list of unique reflections of every
// phase that contributes to a pattern of data kind 10, between the smallest sin(theta)/lambda
// limit and the largest of those patterns; each list is addressed by the phase's ordinal
// among the phases that take part (1 for the first in phase order). Write_Wavelength_Histogram
// then assigns the fundamental observations of a pattern: KR(slot, pattern) holds the number
// of the unique reflection in its phase's list, 0 when none matched. It also resets the
// per-observation correction arrays that the Laue corrections and intensities fill in the
// cycles.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "refine/dims/dimension_limits.h"

namespace rivano {

struct Laue_Data_Type {
  // Phases that contribute to a pattern of data kind 10, their number, and the ordinal of
  // each one among them (0 for a phase that does not take part).
  std::array<int, NPHT> Laue_Phase_Used{};
  std::array<int, NPHT> Laue_Ordinal{};
  int Laue_Nphases = 0;
  // Unique reflections generated for each phase (by phase number).
  std::array<int, NPHT> Laue_Nuniq{};

  // The lists: first extent Uniq_Extent (F2_Extent for Laue_Uniq_F2), second the ordinal.
  int Uniq_Extent = 0;
  int F2_Extent = 0;
  std::vector<std::array<int, 3>> Laue_Uniq_Hkl;
  std::vector<int> Laue_Uniq_Ivk;
  std::vector<float> Laue_Uniq_Stl;
  std::vector<char> Laue_Uniq_Used;
  std::vector<float> Laue_Uniq_F2;

  std::size_t At(int j, int k) const {
    return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(Uniq_Extent) + static_cast<std::size_t>(j - 1);
  }
  std::array<int, 3>& Uniq_Hkl(int j, int k) { return Laue_Uniq_Hkl[At(j, k)]; }
  int& Uniq_Ivk(int j, int k) { return Laue_Uniq_Ivk[At(j, k)]; }
  float& Uniq_Stl(int j, int k) { return Laue_Uniq_Stl[At(j, k)]; }
  bool Uniq_Used(int j, int k) const { return Laue_Uniq_Used[At(j, k)] != 0; }
  void Set_Uniq_Used(int j, int k) { Laue_Uniq_Used[At(j, k)] = 1; }
  float& Uniq_F2(int j, int k) {
    return Laue_Uniq_F2[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(F2_Extent) +
                        static_cast<std::size_t>(j - 1)];
  }
  // The ordered s of list k (Laue_Nuniq of its phase of them).
  const float* Stl_List(int k) const { return Laue_Uniq_Stl.data() + At(1, k); }

  // Per observation of the pattern handled last (index 1.. in the order the cycles walk them).
  int Laue_Nobs = 0;
  std::vector<float> Laue_Obs_Lambda, Laue_Obs_Flux, Laue_Obs_Eff, Laue_Obs_Ext, Laue_Obs_Abs;
  std::vector<std::array<int, 3>> Laue_Obs_Hkl;

  // The histogram of the pattern handled last.
  std::array<float, 100> Wavelength_Grid{};
  std::array<int, 100> Wavelength_Histogram{};
};

Laue_Data_Type& Laue_Data();
// A new run: every list and array is built again.
void Reset_Laue_Data();

// The largest number of unique-reflection entries of all lists together; a larger estimate
// (a sin(theta)/lambda range or cell far beyond what a crystal gives) stops the run.
inline constexpr int Laue_Uniq_Limit = 4000000;

// Once per run, after every observation reader: the lists, then the histogram of each
// pattern 1 .. number of patterns.
void Assign_Laue_Wavelengths();
// The observations of pattern ipat: their unique reflections, the four count lines of each
// phase on the screen (standard output), and the histogram file.
void Write_Wavelength_Histogram(int ipat);

}  // namespace rivano
