// Anisotropic displacement codes from the site's stabiliser.
#include "lib/codes/site_codes.h"

#include <cmath>

namespace gemlat {

void get_atombet_ctr(const Vec3f& x, std::array<float, 6>& betas, const Space_Group_Type& spg,
                     int& numcode, std::array<int32_t, 6>& codes, std::array<float, 6>& mults,
                     const Site_Stabilizer* stabilizer, std::string* letters,
                     std::array<std::array<double, 3>, 3>* beta_tot) {
  // New codes are handed out before the site's constraints are known, so numcode also rises for
  // components that are tied or zeroed below. A caller can't take numcode as the number of codes
  // still in use.
  std::array<int32_t, 6> work = codes;
  for (std::size_t k = 0; k < 6; ++k)
    if (codes[k] < 1 && std::fabs(mults[k]) > 0.01f) work[k] = ++numcode;
  const Site_Stabilizer s = Site_Stabilizer_Of(x, spg, stabilizer);
  const Beta_Case row = Beta_Constraint_Case(spg, s, beta_tot);
  // Tied components scale the incoming values, so the copy keeps a component already overwritten
  // in this loop from feeding a later one.
  const std::array<float, 6> in_betas = betas;
  std::array<int32_t, 6> out{};
  for (std::size_t k = 0; k < 6; ++k) {
    const char letter = row.text[k];
    if (letter == '0') {
      betas[k] = 0.0f;
      out[k] = 0;
      continue;
    }
    // The letter names the component to follow: 'a' is index 0, 'd' index 3. A component that
    // names itself keeps its value.
    const std::size_t home = static_cast<std::size_t>(letter - 'a');
    if (home != k) betas[k] = row.mult[k] * in_betas[home];
    out[k] = work[home] > 0 ? work[home] : 0;
  }
  codes = out;
  mults = row.mult;
  if (letters) *letters = row.text;
}

}  // namespace gemlat

namespace gemlat {

void Get_atompos_ctr(const Vec3f& x, const Space_Group_Type& spg, int& numcode,
                     std::array<int32_t, 3>& codes, Vec3f& mults,
                     const Site_Stabilizer* stabilizer) {
  // Later coordinates look up n[f] and m[f] after codes and mults have been partly rewritten,
  // hence the copies.
  std::array<int32_t, 3> n = codes;
  Vec3f m = mults;
  for (std::size_t i = 0; i < 3; ++i)
    if (n[i] < 1 && std::fabs(m[i]) > 0.001f) n[i] = ++numcode;
  const Site_Stabilizer s = Site_Stabilizer_Of(x, spg, stabilizer);
  const Site_Relations rel = Get_Site_Relations(spg, s);
  for (std::size_t i = 0; i < 3; ++i) {
    if (rel.free[i]) {
      codes[i] = n[i] > 0 ? n[i] : 0;
      mults[i] = codes[i] > 0 ? m[i] : 0.0f;
      continue;
    }
    int from = -1, count = 0;
    for (std::size_t f = 0; f < 3; ++f)
      if (rel.coeff[i][f] != 0.0) {
        from = static_cast<int>(f);
        ++count;
      }
    const std::size_t f = static_cast<std::size_t>(from);
    // With no nonzero coefficient, from is still -1 and f is no valid index; testing count first
    // keeps n[f] from being read. A coordinate depending on two free ones gets code 0 too, since
    // one code can't express it.
    if (count == 1 && n[f] > 0) {
      codes[i] = n[f];
      mults[i] = static_cast<float>(rel.coeff[i][f] * m[f]);
    } else {
      codes[i] = 0;
      mults[i] = 0.0f;
    }
  }
}

}  // namespace gemlat
