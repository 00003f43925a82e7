// Random_Deviates: random numbers from named distributions, drawn from one process-wide
// uniform source of single-precision values in [0, 1). The order in which a sampler draws
// its uniforms is fixed, so a seeded run repeats.
//
// Module state: Random_Error / Random_Error_Message, set by the samplers that check their
// parameters (they clear both on entry), and the saved set-ups of the samplers that take a
// `first` argument: first = true computes and saves the constants of the parameters given,
// first = false reuses them. A sampler called with first = false before any set-up of its
// kind does the set-up anyway.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gemlat {

constexpr std::size_t Random_Error_Message_Length = 150;
extern bool Random_Error;
extern std::string Random_Error_Message;   // 150 characters, blank-padded

void Reset_Random_Error();
void Set_Random_Error(std::string_view msg);

// ---- the uniform source (xoshiro128**, seeded from 4 integers)
float Random_Uniform();                       // next value in [0, 1)
int Random_Seed_Size();                       // number of integers of a seed
void Random_Set_Seed(std::span<const int> seed);   // fewer integers are padded with fixed values
// Prompts on the standard output, reads the seed integers in free format from in_unit
// (default 5) and echoes them to out_unit (default 6).
void Seed_Random_Generator(std::optional<int> in_unit = std::nullopt, std::optional<int> out_unit = std::nullopt);

// ---- normal, Poisson and simple deviates
void Random_Normal(float& z);
void Random_Normal_By_Method(int method, float& z);   // 2 Box-Muller, 3 ratio of uniforms
void Random_Poisson(float mean, int& k);
// Products of uniforms; for a mean whose exp(-mean) is below the smallest normal single,
// where products cannot end, the count comes from Random_Poisson instead.
void Random_Poisson_Product(float mean, int& k);
void Random_Poisson_Normal_Approx(float mean, int method, int form, int& k);
void Random_Exponential(float& x);
void Random_Weibull(float a, float& x);
void Random_Cauchy(float& x);
void Random_Permutation(std::span<int> order, int n);
void Log_Gamma(double x, double& value);
void Binomial_Probability(int n, float p, int r, float& prob);

// ---- continuous distributions with saved set-ups
void Random_Gamma(float s, bool first, float& x);
void Random_Gamma_Shape_Above_One(float s, bool first, float& x);
void Random_Gamma_Shape_Below_One(float s, bool first, float& x);
void Random_Chi_Square(int ndf, bool first, float& x);
void Random_Beta(float aa, float bb, bool first, float& x);
void Random_Student_T(int m, float& x);
void Random_Inverse_Gaussian(float h, float b, bool first, float& x);
// cov: upper triangle packed by columns, n(n+1)/2; factor: the lower Cholesky factor packed
// by columns. status 0, or 1 when cov is not positive semi-definite (a zero pivot with a
// non-zero column below it included).
void Random_Multivariate_Normal(int n, std::span<const float> mean, std::span<const float> cov,
                                std::span<float> factor, bool first, std::span<float> x, int& status);
void random_von_Mises(float k, bool first, float& x);
void Integrate_Exp_Cos(float a, float b, float& result, double k);

// ---- binomial and negative binomial
void Random_Binomial_Modal(int n, float p, bool first, int& r);
void Random_Binomial(int n, float pp, bool first, int& r);
void Random_Negative_Binomial(float sk, float p, int& r);

}  // namespace gemlat
