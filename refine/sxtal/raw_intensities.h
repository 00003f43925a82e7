// Raw integrated intensities of a pattern of data kind 10 (Laue data, or monochromatic
// single-crystal data), delivered as one or more data sets (files) per pattern.
//
// The observations go to the pattern's reflection arrays from slot MaxREFLX downward, phase
// after phase, like the monochromatic reader's: IREFS, FOBS, SIGM, ICOD, IHKL, Code_ph, the
// data-set number in IWW, sin(theta)/lambda, lambda and 4 d^2/lambda^2 in REFS(., 4), (., 5)
// and (., 3), d in HALFL, Nu in BETI, and the raw columns the cycles do not read in HALFG,
// ALFI, SL_I and DL_I. The counts and sums per phase and pattern are those of
// Integrated_Intensities() (Phase_Reflection_Count is the phase's number of observations).
//
// The data sets of a pattern are read once, by the first phase that asks: its block holds
// every observation, and the later phases of the pattern get an empty block.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/symmetry/space_group_types.h"
#include "refine/dims/dimension_limits.h"

namespace rivano {

// What the reader takes of the model for one phase in one pattern.
struct Raw_Setup {
  std::vector<std::string> Files;       // the pattern's data sets, in order
  float Lambda_Min = 0, Lambda_Max = 0;  // wavelength window of the pattern
  int Iwg = 0;                           // weighting scheme (reported only)
  bool Multiphase = false;               // the last column of a line is the phase code
  int Npts = 0;                          // points of the pattern
  float Dmin = 0;                        // lower d limit of the phase (Angstrom)
  float Rmub = 0;                        // F2 >= Rmub sF2 makes an observation "observed"
  int Jbt = 0, Nvk = 0, Ireps = 0;
  bool Mag_Symmetry = false;             // symmetry given with magnetic (time-reversal) operators
  gemlat::Space_Group_Type Group;
};

Raw_Setup Raw_Setup_From_Model(int ipat, int iph);

// Per pattern: its data sets have been read in this run.
std::array<bool, NPATT>& Raw_Data_Read();
// A new run: every pattern's data sets are to be read again.
void Reset_Raw_Intensities();

// Reads the observations of phase iph (1..16) in pattern ipat (1..80). Too many
// observations for the arrays, none at all, and a data line that cannot be stored (indices
// that do not fit the reflection code, a propagation-vector number the phase does not have,
// a d-spacing or wavelength that is not positive) end the run through the stop box.
void Read_Raw_Intensities(int ipat, int iph);
void Read_Raw_Intensities(int ipat, int iph, const Raw_Setup& setup);

}  // namespace rivano
