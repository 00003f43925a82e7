// Tools on pattern records: the three writers, background curves and the background-points
// file, peak width and merging, range background and noisy points, multi-bank files.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/patterns/diffraction_patterns.h"

namespace gemlat {

// ------------------------------------------------------------------ writers
// Each writes the file complete under a temporary name and renames it over Filename, so a
// failure leaves no half-written file. excl (one flag per point) and the window are optional.
void Write_Pattern_FreeFormat(std::string_view filename, Diffraction_Pattern_Type& pat,
                              std::span<const bool> excl = {}, std::optional<float> xmin = std::nullopt,
                              std::optional<float> xmax = std::nullopt);
void Write_Pattern_XYSigma(std::string_view filename, Diffraction_Pattern_Type& pat, std::span<const bool> excl = {},
                           std::optional<float> xmin = std::nullopt, std::optional<float> xmax = std::nullopt);
void Write_Pattern_Instrument_Format(std::string_view filename, Diffraction_Pattern_Type& pat,
                                     std::span<const bool> excl = {}, std::optional<float> xmin = std::nullopt,
                                     std::optional<float> xmax = std::nullopt, bool var = false);

// ------------------------------------------------------------------ backgrounds
// bv and bx need room for n + 1 entries (a closing point may be stored).
void Set_Background_From_Points(Diffraction_Pattern_Type& pat, std::span<float> bv, std::span<float> bx, int n);
void Set_Background_Polynomial(Diffraction_Pattern_Type& pat, float x0, std::span<const float> c, int n);
void Read_Background_File(std::string_view filename, std::string_view mode, Diffraction_Pattern_Type& pat);

// ------------------------------------------------------------------ peaks and merging
float Calc_FWHM_Peak(const Diffraction_Pattern_Type& pat, float x, float y, float bgr,
                     std::optional<float> range = std::nullopt);
// Merges the flagged patterns among the first n of the list onto one grid.
void Merge_Active_Patterns(std::span<const Diffraction_Pattern_Type> patterns, int n, std::span<const bool> active,
                           Diffraction_Pattern_Type& pat, std::optional<float> norm = std::nullopt);

// ------------------------------------------------------------------ range background, noise
void Estimate_Range_Background(Diffraction_Pattern_Type& pat, int niter, int np,
                               std::optional<float> xmin = std::nullopt, std::optional<float> xmax = std::nullopt);
// With info, the report NoisyPoints.inf is written in the working folder.
void Replace_Noisy_Points(Diffraction_Pattern_Type& pat, int& nnoisy, bool info = false);

}  // namespace gemlat
