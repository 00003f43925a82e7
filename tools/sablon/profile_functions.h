// Normalised peak shapes of one variable and their derivatives: each value function gives
// the shape at a distance x from the peak position for a short parameter array; its twin
// gives the value and, when a derivative array is given, d/dx followed by the derivatives
// with respect to the parameters in their order. Single precision throughout.
#pragma once

#include <span>

namespace sablon {

float Calc_Back_To_Back_Exp(float x, std::span<const float> p);   // alpha, beta
float Calc_Exponential(float x, std::span<const float> p);        // b
float Calc_Gaussian(float x, std::span<const float> p);           // H
float Calc_Hat(float x, std::span<const float> p);                // H
float Calc_Ikeda_Carpenter(float x, std::span<const float> p);    // alpha, beta, R
float Calc_Lorentzian(float x, std::span<const float> p);         // H
float Calc_Pseudo_Voigt(float x, std::span<const float> p);       // H, eta
float Calc_Split_Pseudo_Voigt(float x, std::span<const float> p); // H1, H2, eta1, eta2
float Calc_TCH_Profile(float x, std::span<const float> p);        // H_G, H_L

void Calc_Back_To_Back_Exp_Der(float x, std::span<const float> p, float& v, std::span<float> d = {});
void Calc_Exponential_Der(float x, std::span<const float> p, float& v, std::span<float> d = {});
void Calc_Gaussian_Der(float x, std::span<const float> p, float& v, std::span<float> d = {});
void Calc_Hat_Der(float x, std::span<const float> p, float& v, std::span<float> d = {});
void Calc_Ikeda_Carpenter_Der(float x, std::span<const float> p, float& v, std::span<float> d = {});
void Calc_Lorentzian_Der(float x, std::span<const float> p, float& v, std::span<float> d = {});
void Calc_Pseudo_Voigt_Der(float x, std::span<const float> p, float& v, std::span<float> d = {});
void Calc_Split_Pseudo_Voigt_Der(float x, std::span<const float> p, float& v, std::span<float> d = {});
void Calc_TCH_Profile_Der(float x, std::span<const float> p, float& v, std::span<float> d = {});

// The Thompson-Cox-Hastings width H and mixing eta of Gaussian and Lorentzian widths.
void TCH_Width_And_Mixing(float hg, float hl, float& h, float& eta);

}  // namespace sablon
