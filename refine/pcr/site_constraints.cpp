/*
 * Brings refinement codes into the form that a site's symmetry allows; a code packs a parameter
 * number n and a multiplier m as 10*n + m, with the sign on the whole. Both constraint routines
 * split the codes, number those that carry only a multiplier by raising the caller's
 * maximum_lcode, ask the symmetry library for the relations of the site and repack the codes in
 * place. The isotropic conversion belongs before the beta constraint, which numbers the bare
 * multipliers it leaves.
 */
#include "refine/pcr/site_constraints.h"

#include <cmath>
#include <cstdlib>

#include "lib/math/general_maths.h"
#include "lib/symmetry/site_constraints.h"
#include "lib/symmetry/site_symmetry.h"
#include "refine/pcr/pcr_model.h"

namespace rivano {
namespace {

using gemlat::Mat3i;
using gemlat::Space_Group_Type;
using gemlat::Vec3f;

Site_Stabilizer Stabilizer_Of(const Vec3f& x, const Space_Group_Type& spg, const Site_Stabilizer* given) {
  return gemlat::Site_Stabilizer_Of(x, spg, given);
}

// Splits a code into its parameter number and multiplier.
void Split(float c, int& n, float& m) {
  // A code of -80.5 gives n = 8 and m = -0.5. The bound keeps the cast to int defined: a larger
  // code, or a NaN, gets n = 0.
  const float q = std::fabs(c) / 10.0f;
  n = q < 2.0e9f ? static_cast<int>(q) : 0;
  m = (std::fabs(c) - 10.0f * static_cast<float>(n)) * (c < 0.0f ? -1.0f : 1.0f);
}

float Code(int n, float m, float zero_below) {
  // With zero_below at 0 no multiplier is dropped, however small.
  if (std::fabs(m) < zero_below) return 0.0f;
  return (m < 0.0f ? -1.0f : 1.0f) * (std::fabs(m) + 10.0f * static_cast<float>(n));
}

}  // namespace

void Get_atompos_ctr(const Vec3f& x, const Space_Group_Type& spg, int& maximum_lcode, Vec3f& codes,
                     const Site_Stabilizer* stabilizer, std::array<std::string, 3>* report) {
  const Site_Stabilizer s = Stabilizer_Of(x, spg, stabilizer);
  std::array<int, 3> n{};
  std::array<float, 3> m{};
  for (int i = 0; i < 3; ++i) {
    Split(codes[static_cast<std::size_t>(i)], n[static_cast<std::size_t>(i)], m[static_cast<std::size_t>(i)]);
    // Numbers are taken before the relations are known, so one given to a dependent coordinate
    // stays unused: codes 1, 1, 1 at a site x,x,z with maximum_lcode 7 take 8, 9 and 10 and come
    // out as 81, 81 and 101.
    if (n[static_cast<std::size_t>(i)] == 0 && std::fabs(m[static_cast<std::size_t>(i)]) > 0.001f)
      n[static_cast<std::size_t>(i)] = ++maximum_lcode;
  }
  const gemlat::Site_Relations rel = gemlat::Get_Site_Relations(spg, s);
  std::array<int, 3> nn = n;
  std::array<float, 3> mm = m;
  std::array<std::string, 3> text;
  for (std::size_t i = 0; i < 3; ++i) {
    if (rel.free[i]) {
      text[i] = std::string("  ") + static_cast<char>('a' + i);
      continue;
    }
    // A coordinate that follows one free coordinate takes its parameter; the relations of
    // crystallographic sites never tie one coordinate to two free ones, and such a
    // coordinate would have no single code: it is then fixed.
    int from = -1, count = 0;
    for (std::size_t f = 0; f < 3; ++f)
      if (rel.coeff[i][f] != 0.0) {
        from = static_cast<int>(f);
        ++count;
      }
    if (count == 1) {
      const double c = rel.coeff[i][static_cast<std::size_t>(from)];
      // The coordinate's own code is discarded: with x coded 81 and a coefficient of 2, y becomes
      // 82, and when x is fixed its zero multiplier makes y 0 too.
      nn[i] = n[static_cast<std::size_t>(from)];
      mm[i] = static_cast<float>(c * m[static_cast<std::size_t>(from)]);
      text[i] = gemlat::Site_Coefficient_Text(c, static_cast<char>('a' + from));
    } else {
      nn[i] = 0;
      mm[i] = 0.0f;
      text[i] = "  0";
    }
  }
  for (std::size_t i = 0; i < 3; ++i) codes[i] = Code(nn[i], mm[i], 0.001f);
  if (report) *report = text;
}

void get_atombet_ctr(const Vec3f& x, std::array<float, 6>& betas, const Space_Group_Type& spg, int& maximum_lcode,
                     std::array<float, 6>& codes, const Site_Stabilizer* stabilizer, std::string* report) {
  std::array<int, 6> n{};
  std::array<float, 6> m{};
  float total = 0.0f;
  for (std::size_t j = 0; j < 6; ++j) total += std::fabs(codes[j]);
  for (std::size_t j = 0; j < 6; ++j) {
    Split(codes[j], n[j], m[j]);
    if (n[j] == 0 && std::fabs(m[j]) > 0.01f) n[j] = ++maximum_lcode;
  }
  // No number has been taken when this returns, as each code is then below 0.01 as well; report is
  // left untouched.
  if (total < 0.01f) return;
  const Site_Stabilizer s = Stabilizer_Of(x, spg, stabilizer);
  const gemlat::Beta_Case row = gemlat::Beta_Constraint_Case(spg, s);
  const std::array<float, 6> in_betas = betas;
  for (std::size_t j = 0; j < 6; ++j) {
    const char L = row.text[j];
    if (L == '0') {
      betas[j] = 0.0f;
      codes[j] = 0.0f;
      continue;
    }
    // The letter gives the position of the beta that is followed, 'a' for beta11 to 'f' for
    // beta23. Its value comes from the copy, so the result does not depend on which betas the loop
    // has already rewritten.
    const std::size_t home = static_cast<std::size_t>(L - 'a');
    if (home != j) betas[j] = row.mult[j] * in_betas[home];
    // The beta's own multiplier only decides whether it is refined; the one written is the row's.
    // With beta11 coded 81 and beta12 tied to it by 0.5, a beta12 code of 1 becomes 80.5.
    codes[j] = std::fabs(m[j]) < 0.01f ? 0.0f : Code(n[home], row.mult[j], 0.0f);
  }
  if (report) *report = row.text;
}

void Convert_Biso_To_Betas(int phase, float biso, float biso_code, std::array<float, 6>& betas,
                           std::array<float, 6>& codes) {
  const gemlat::Cell_Type& cell = Pcr_Model_State().Phases[static_cast<std::size_t>(phase - 1)].Cell;
  const auto& G = cell.GR;
  const float g[6] = {G[0][0], G[1][1], G[2][2], G[0][1], G[0][2], G[1][2]};
  for (std::size_t j = 0; j < 6; ++j) betas[j] = biso * g[j] / 4.0f;
  // The 1.0 codes mark the other betas as refined; get_atombet_ctr would fix any left at 0.
  if (std::fabs(biso_code) > 1.0e-5f) codes = {biso_code, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  else codes = {};
}

}  // namespace rivano
