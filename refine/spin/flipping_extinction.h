// Extinction of flipping ratios: the factors y+, y- and y_sf of the two spin-state
// intensities and of the spin-flip part of one reflection, with their derivatives with
// respect to the extinction parameters and to the magnetic structure factor.
#pragma once

#include <array>
#include <string>

#include "refine/patterns/mosaic_extinction.h"

namespace rivano {

struct Flipping_Extinction_Input {
  std::array<float, 3> H{};        // the reflection's indices
  float S2 = 0;                    // (sin theta / lambda)^2
  float Lambda = 0;
  int Data_Type = 0;               // the integrated-intensity file's type of data
  int Model = 0;                   // Ext-Model 1..4; any other value: no extinction
  std::array<float, 6> Ext{};      // Ext1..Ext6
  std::array<bool, 2> Refined{};   // Ext1, Ext2 have parameter numbers (models 2 and 3)
  float Q2 = 0;                    // q^2 of the reflection
  Extinction_Reflection_Terms Terms;   // REFS 1..3 of the reflection (t is formed here)
  float FN_re = 0, FN_im = 0, FM_re = 0, FM_im = 0;   // FM times its scale factor
};

struct Flipping_Extinction_Result {
  float Y_Plus = 1, Y_Minus = 1, Y_Sf = 1;
  std::array<std::array<float, 6>, 3> dY{};   // d y(+, -, sf) / d Ext1..Ext6
  std::array<float, 6> B{};                   // d y+/d FM re, im, d y-/.., d y_sf/..
  bool Warning = false;                       // an impossible angle: factors 1
  std::string Message;
};

// A reflection 000, a type of data of 2 or more, or no model gives factors 1 and zero
// derivatives. So does a reflection whose angle cannot be formed (s^2 lambda^2 of 1 or more,
// or below 0, where sin 2 theta vanishes or is not real): it gets the extinction warning,
// noted for the end of the run, instead of a division by zero.
Flipping_Extinction_Result Calc_Flipping_Extinction(const Flipping_Extinction_Input& in);

}  // namespace rivano
